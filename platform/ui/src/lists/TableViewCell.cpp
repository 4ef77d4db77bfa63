/*
 * Builds a table row from stacked views: background, selected background, content view, accessory
 * and separator. The labels and image view are created on first request and live inside the
 * content view, while ensureViews() puts the outer pieces into the cell and is called from
 * getters, setters and layout, so a piece that could not be attached earlier is attached later.
 * Setters such as setEditing() record state and request layout; layoutSubviews() then turns that
 * state into frames according to the cell style. Selection and highlighting both end in
 * updateSelectionViews(), which keeps the selected background, labels and image in step.
 */
#include "ui/TableViewCell.h"

#include <algorithm>

#include "ui/Canvas.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutProperties.h"

namespace ui {

namespace {

constexpr double kAccessoryWidth = 20;
constexpr double kSideMargin = 15;

// The built-in accessories drawn as small vector marks.
class AccessoryMark : public View {
public:
    // Only the two detail types take touches themselves; a touch on a chevron or checkmark is left
    // to the views around it.
    explicit AccessoryMark(TableViewCellAccessoryType t) : type_(t) {
        setFrame({0, 0, kAccessoryWidth, kAccessoryWidth});
        setUserInteractionEnabled(t == TableViewCellAccessoryType::DetailButton ||
                                  t == TableViewCellAccessoryType::DetailDisclosureButton);
    }
    std::string className() const override { return "TableViewCellAccessory"; }
    bool drawsContent() const override { return true; }
    void drawRect(Canvas& c, const Rect&) override {
        Rect b = bounds();
        c.setLineWidth(2);
        switch (type_) {
            case TableViewCellAccessoryType::DisclosureIndicator: {
                c.setStrokeColor(Color::gray(0.78));
                // In the 20 by 20 frame the chevron runs through (7, 4), (13, 10) and (7, 16).
                c.strokeLines({{b.midX() - 3, b.midY() - 6}, {b.midX() + 3, b.midY()}, {b.midX() - 3, b.midY() + 6}});
                break;
            }
            case TableViewCellAccessoryType::Checkmark: {
                c.setStrokeColor(tintColor());
                // In the 20 by 20 frame the tick runs through (4, 10), (9, 15) and (17, 4).
                c.strokeLines({{b.minX() + 4, b.midY()}, {b.midX() - 1, b.maxY() - 5}, {b.maxX() - 3, b.minY() + 4}});
                break;
            }
            case TableViewCellAccessoryType::DetailButton:
            case TableViewCellAccessoryType::DetailDisclosureButton: {
                c.setStrokeColor(tintColor());
                c.setLineWidth(1);
                c.strokeEllipse(b.insetBy(2, 2));
                // The stem spans y 9 to 15 and the dot below spans y 5 to 6.5, so a gap stays
                // between them and the mark reads as an "i" in a circle.
                c.drawLine({b.midX(), b.midY() - 1}, {b.midX(), b.midY() + 5});
                c.fillRect({b.midX() - 0.75, b.midY() - 5, 1.5, 1.5}, tintColor());
                break;
            }
            // None does not arrive here, because makeAccessoryView() builds no mark for it.
            default: break;
        }
    }

private:
    TableViewCellAccessoryType type_;
};

}  // namespace

// Creates the content view and separator without attaching them: no shared_ptr owns the cell
// during construction, so ensureViews() would return at once. The separator stays hidden until
// setSeparator() shows it.
TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : style_(style), reuseId_(std::move(reuseIdentifier)) {
    contentView_ = std::make_shared<View>();
    contentView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    separator_ = std::make_shared<View>();
    separator_->setUserInteractionEnabled(false);
    separator_->setHidden(true);
    setBackgroundColor(Color::white());
    // The content view moves to a negative x while the delete confirmation shows; clipping keeps
    // it from drawing outside the row.
    setClipsToBounds(true);
}

TableViewCell::~TableViewCell() = default;

// Attaches whichever outer pieces are not yet children of this cell. It can be called repeatedly,
// since each piece is checked against its current superview first. Backgrounds are inserted at the
// bottom by index, so one that is set after the content view was attached still ends up behind it.
void TableViewCell::ensureViews() {
    // Without a shared owner nothing is attached; the next call after the cell has one catches up.
    if (weak_from_this().expired()) return;
    if (backgroundView_ && backgroundView_->superviewPtr() != this) insertSubview(backgroundView_, 0);
    if (selectedBackgroundView_ && selectedBackgroundView_->superviewPtr() != this) {
        // Directly above the background view if there is one, otherwise at the very bottom. The
        // clamp below covers an index that comes out negative.
        int at = backgroundView_ ? indexOfSubview(backgroundView_.get()) + 1 : 0;
        insertSubview(selectedBackgroundView_, std::size_t(std::max(0, at)));
    }
    if (contentView_->superviewPtr() != this) addSubview(contentView_);
    // A custom accessory wins over the built-in mark, so at most one of them is attached here.
    View* acc = accessoryView_ ? accessoryView_.get() : builtInAccessory_.get();
    if (acc && acc->superviewPtr() != this) addSubview(accessoryView_ ? accessoryView_ : builtInAccessory_);
    if (separator_->superviewPtr() != this) addSubview(separator_);
}

const std::shared_ptr<View>& TableViewCell::contentView() {
    ensureViews();
    return contentView_;
}

void TableViewCell::moveSubviewsIntoContentView() {
    // Copied before contentView() runs, for two reasons: pieces which that call attaches for the
    // first time are not in the list, and moving views out of the cell does not disturb the loop.
    const auto views = subviews();
    const auto& content = contentView();
    content->setFrame(bounds());
    for (const auto& v : views)
        if (v != content) content->addSubview(v);
}

// Creates the label on first use with the font for the style: 16 points for Subtitle, bold 12 for
// Value2, 17 otherwise. It goes into contentView_ directly, which works even before the cell
// itself can hold subviews.
const std::shared_ptr<Label>& TableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = std::make_shared<Label>();
        textLabel_->setFont(Font::systemFont(style_ == TableViewCellStyle::Subtitle ? 16 : 17));
        if (style_ == TableViewCellStyle::Value2) {
            textLabel_->setFont(Font::boldSystemFont(12));
            textLabel_->setTextAlignment(TextAlignment::Right);
            textLabel_->setTextColor(tintColor());
        }
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    ensureViews();
    return textLabel_;
}

// Returns null for the Default style, so callers must check the result. For the other styles the
// label is created once and then kept.
std::shared_ptr<Label> TableViewCell::detailTextLabel() {
    if (style_ == TableViewCellStyle::Default) return nullptr;
    if (!detailLabel_) {
        detailLabel_ = std::make_shared<Label>();
        switch (style_) {
            case TableViewCellStyle::Value1:
                detailLabel_->setFont(Font::systemFont(17));
                detailLabel_->setTextColor(Color::rgb(142, 142, 147));
                detailLabel_->setTextAlignment(TextAlignment::Right);
                break;
            case TableViewCellStyle::Value2: detailLabel_->setFont(Font::boldSystemFont(14)); break;
            case TableViewCellStyle::Subtitle: detailLabel_->setFont(Font::systemFont(11)); break;
            default: break;
        }
        contentView_->addSubview(detailLabel_);
        setNeedsLayout();
    }
    ensureViews();
    return detailLabel_;
}

const std::shared_ptr<ImageView>& TableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>();
        contentView_->addSubview(imageView_);
        setNeedsLayout();
    }
    ensureViews();
    return imageView_;
}

std::shared_ptr<View> TableViewCell::makeAccessoryView() const {
    if (accessory_ == TableViewCellAccessoryType::None) return nullptr;
    return std::make_shared<AccessoryMark>(accessory_);
}

// Replaces the built-in mark. With a custom accessory view set, the new mark is built but stays
// detached until that view is cleared.
void TableViewCell::setAccessoryType(TableViewCellAccessoryType a) {
    if (a == accessory_) return;
    accessory_ = a;
    if (builtInAccessory_ && builtInAccessory_->superviewPtr() == this) builtInAccessory_->removeFromSuperview();
    builtInAccessory_ = makeAccessoryView();
    ensureViews();
    setNeedsLayout();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> v) {
    if (accessoryView_ && accessoryView_->superviewPtr() == this) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(v);
    // Only a non-null custom view pushes the built-in mark out. Passing null leaves or restores
    // the mark, because ensureViews() then picks builtInAccessory_ again.
    if (builtInAccessory_ && builtInAccessory_->superviewPtr() == this && accessoryView_) builtInAccessory_->removeFromSuperview();
    ensureViews();
    setNeedsLayout();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> v) {
    if (backgroundView_ && backgroundView_->superviewPtr() == this) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    ensureViews();
    setNeedsLayout();
}

// Creates the default selection background lazily: blue for Blue, light gray for the other styles.
// With style None it creates nothing and returns whatever was set before, possibly null.
std::shared_ptr<View> TableViewCell::selectedBackgroundView() {
    if (!selectedBackgroundView_ && selectionStyle_ != TableViewCellSelectionStyle::None) {
        selectedBackgroundView_ = std::make_shared<View>();
        selectedBackgroundView_->setBackgroundColor(selectionStyle_ == TableViewCellSelectionStyle::Blue
                                                        ? Color::rgb(0, 122, 255)
                                                        : Color::rgb(217, 217, 217));
        // The view may be requested while the row is already selected, so its visibility is taken
        // from the current state rather than assumed hidden.
        selectedBackgroundView_->setHidden(!(selected_ || highlighted_));
        ensureViews();
        setNeedsLayout();
    }
    return selectedBackgroundView_;
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> v) {
    if (selectedBackgroundView_ && selectedBackgroundView_->superviewPtr() == this) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(v);
    ensureViews();
    // A caller's view arrives with its own hidden flag; this brings it in line with the selection
    // state.
    updateSelectionViews();
    setNeedsLayout();
}

// Selected and highlighted count alike, so clearing one leaves the row lit while the other is set.
// Style None forces everything off, including a custom selected background.
void TableViewCell::updateSelectionViews() {
    bool on = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
    // Called for its side effect of creating the background when the row first lights up; rows
    // that are never selected never pay for one.
    if (on) selectedBackgroundView();
    if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!on);
    if (textLabel_) textLabel_->setHighlighted(on);
    if (detailLabel_) detailLabel_->setHighlighted(on);
    if (imageView_) imageView_->setHighlighted(on);
}

void TableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    updateSelectionViews();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
    highlighted_ = highlighted;
    updateSelectionViews();
}

void TableViewCell::setEditing(bool editing, bool) {
    editing_ = editing;
    setNeedsLayout();
}

// Stores how far the content slides left, and resets it to 0 when the confirmation is dismissed,
// whatever offset is passed. Layout is forced here instead of being left to the next pass.
void TableViewCell::setShowingDeleteConfirmation(bool s, double offset) {
    showingDelete_ = s;
    actionsOffset_ = s ? offset : 0;
    setNeedsLayout();
    layoutIfNeeded();
}

// The thickness is kept only as the height of the separator's frame; layoutSubviews() reads it
// back from there when the row changes size.
void TableViewCell::setSeparator(bool visible, Color color, double thickness) {
    separator_->setHidden(!visible);
    separator_->setBackgroundColor(color);
    Rect b = bounds();
    separator_->setFrame({b.origin.x + separatorInset_.left, b.size.height - thickness,
                          std::max(0.0, b.size.width - separatorInset_.left - separatorInset_.right), thickness});
    ensureViews();
}

// Resets the transient state only. Texts, image, accessory and editing state survive, so whoever
// reuses the cell must set them again.
void TableViewCell::prepareForReuse() {
    setHighlighted(false, false);
    setSelected(false, false);
    setShowingDeleteConfirmation(false, 0);
    setAlpha(1);
    setHidden(false);
}

// Joining a superview is another chance to attach pieces that were set before the cell had a
// shared owner.
void TableViewCell::didMoveToSuperview() {
    View::didMoveToSuperview();
    ensureViews();
}

void TableViewCell::layoutSubviews() {
    ensureViews();
    View::layoutSubviews();
    Rect b = bounds();
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
    View* acc = accessoryView_ ? accessoryView_.get() : builtInAccessory_.get();
    double right = b.size.width;
    if (acc) {
        Size s = acc->frame().size;
        // Example: in a 320 point row a 20 point checkmark sits at x = 320 - 15 - 20 = 285. A
        // disclosure indicator is moved 5 points further right, to 290.
        acc->setFrame({b.size.width - kSideMargin - s.width + (accessory_ == TableViewCellAccessoryType::DisclosureIndicator ? 5 : 0),
                       (b.size.height - s.height) / 2, s.width, s.height});
        right = acc->frame().origin.x;
        acc->setHidden(editing_);
    }
    // The content ends where the accessory begins. While editing, the accessory is hidden and the
    // content takes the full width. The delete offset changes only x, so the content slides
    // without being narrowed.
    Rect content{-actionsOffset_, 0, acc && !editing_ ? right : b.size.width, b.size.height};
    contentView_->setFrame(content);
    // Style layout inside the content view.
    double x = kSideMargin + indentationLevel_ * indentationWidth_;
    double w = content.size.width;
    // An image view without an image takes no room, so merely asking for imageView() does not
    // indent the text.
    if (imageView_ && imageView_->image()) {
        Size is = imageView_->image()->size();
        imageView_->setFrame({x, (b.size.height - is.height) / 2, is.width, is.height});
        x += is.width + kSideMargin;
    }
    // Example without indentation: content 285 wide and an image 29 wide give x = 15 + 29 + 15 =
    // 59 and 285 - 59 - 15 = 211 points for text. In very narrow rows the result is held at 0.
    double avail = std::max(0.0, w - x - kSideMargin);
    if (textLabel_) {
        Size ts = textLabel_->sizeThatFits({avail, 0});
        switch (style_) {
            case TableViewCellStyle::Default:
                textLabel_->setFrame({x, 0, avail, b.size.height});
                break;
            case TableViewCellStyle::Subtitle: {
                Size ds = detailLabel_ ? detailLabel_->sizeThatFits({avail, 0}) : Size{};
                // Centres both lines as one block: in a 44 point row, heights 20 and 14 give top =
                // 5, and the detail starts at 25. Without a detail label its height is 0 and the
                // title is centred alone.
                double top = (b.size.height - ts.height - ds.height) / 2;
                textLabel_->setFrame({x, top, avail, ts.height});
                if (detailLabel_) detailLabel_->setFrame({x, top + ts.height, avail, ds.height});
                break;
            }
            case TableViewCellStyle::Value1: {
                // The title takes its natural width first and the detail gets what is left after
                // an 8 point gap, possibly nothing.
                double tw = std::min(ts.width, avail);
                textLabel_->setFrame({x, 0, tw, b.size.height});
                if (detailLabel_) detailLabel_->setFrame({x + tw + 8, 0, std::max(0.0, avail - tw - 8), b.size.height});
                break;
            }
            case TableViewCellStyle::Value2: {
                // A fixed title column, so details line up from row to row whatever the title
                // lengths; it shrinks only when less than 67 points are available.
                double tw = std::min(avail, 67.0);
                textLabel_->setFrame({x, 0, tw, b.size.height});
                if (detailLabel_) detailLabel_->setFrame({x + tw + 6, 0, std::max(0.0, avail - tw - 6), b.size.height});
                break;
            }
        }
    } else if (detailLabel_) {
        // With no title label the detail gets the whole text area in every style that has one.
        detailLabel_->setFrame({x, 0, avail, b.size.height});
    }
    Rect sf = separator_->frame();
    separator_->setFrame({separatorInset_.left, b.size.height - sf.size.height,
                          std::max(0.0, b.size.width - separatorInset_.left - separatorInset_.right), sf.size.height});
    // An accessory or background attached later could cover the line, so a visible separator is
    // raised again on each layout pass.
    if (!separator_->isHidden()) bringSubviewToFront(separator_.get());
}

// ---- Layout properties

const LayoutPropertyTable& TableViewCell::layoutProperties() {
    static const LayoutNames<TableViewCellSelectionStyle> selections = {
        {"none", TableViewCellSelectionStyle::None}, {"blue", TableViewCellSelectionStyle::Blue},
        {"gray", TableViewCellSelectionStyle::Gray}, {"default", TableViewCellSelectionStyle::Default}};
    static const LayoutNames<TableViewCellAccessoryType> accessories = {
        {"none", TableViewCellAccessoryType::None},
        {"disclosureindicator", TableViewCellAccessoryType::DisclosureIndicator},
        {"checkmark", TableViewCellAccessoryType::Checkmark},
        {"detailbutton", TableViewCellAccessoryType::DetailButton}};
    // Built once, on the first call. The View table is requested inside the initializer, so the
    // inherited properties exist before the cell's own are added.
    static const LayoutPropertyTable table =
        LayoutProperties<TableViewCell>(View::layoutProperties())
            .add("selectionStyle", &TableViewCell::setSelectionStyle, selections)
            .add("accessoryType", &TableViewCell::setAccessoryType, accessories)
            .table();
    return table;
}

}  // namespace ui
