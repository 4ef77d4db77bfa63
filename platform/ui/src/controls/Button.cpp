/*
 * Implements a button that keeps titles, colours and images per control state and shows them
 * through a label and two image views. Setters change the maps and call refresh(), which also runs
 * on state and tint changes; it resolves the values for the current state, pushes them to the
 * subviews and requests layout. Layout and sizing then measure what refresh() left in the label,
 * together with the current image. Lookups fall back to the normal state.
 */
#include "ui/Button.h"

#include <algorithm>
#include <cmath>

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutProperties.h"

namespace ui {

namespace {
constexpr double kSystemFontSize = 15;
}

// The subviews are created here but not attached, which refresh() does later. Only the Custom type
// gets a stored title colour; other types start from the tint.
Button::Button(ButtonType type) : type_(type) {
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(Font::systemFont(kSystemFontSize));
    titleLabel_->setLineBreakMode(LineBreakMode::TruncateMiddle);
    titleLabel_->setTextAlignment(TextAlignment::Center);
    imageView_ = std::make_shared<ImageView>();
    imageView_->setContentMode(ContentMode::Center);
    backgroundView_ = std::make_shared<ImageView>();
    backgroundView_->setContentMode(ContentMode::ScaleToFill);
    if (type_ == ButtonType::Custom) {
        titleColors_[ControlStateNormal] = Color::white();
    }
}

Button::Button(const Rect& frame, ButtonType type) : Button(type) { setFrame(frame); }

std::shared_ptr<Button> Button::make(ButtonType type) { return std::make_shared<Button>(type); }

// Matches the whole state value, then Normal. A combined state is not split: highlighted plus
// another bit does not find the highlighted entry and goes straight to Normal.
template <class T>
std::optional<T> Button::lookup(const std::map<unsigned, T>& m, unsigned state) {
    auto it = m.find(state);
    if (it != m.end()) return it->second;
    it = m.find(ControlStateNormal);
    if (it != m.end()) return it->second;
    return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, unsigned state) {
    // No value removes the entry, so the state falls back to Normal again. An empty string is
    // stored and gives that state a blank title.
    if (title) titles_[state] = std::move(*title); else titles_.erase(state);
    refresh();
}
std::optional<std::string> Button::titleForState(unsigned state) const { return lookup(titles_, state); }

void Button::setTitleColor(std::optional<Color> color, unsigned state) {
    if (color) titleColors_[state] = *color; else titleColors_.erase(state);
    refresh();
}
std::optional<Color> Button::titleColorForState(unsigned state) const { return lookup(titleColors_, state); }

void Button::setTitleShadowColor(std::optional<Color> color, unsigned state) {
    if (color) shadowColors_[state] = *color; else shadowColors_.erase(state);
    refresh();
}
std::optional<Color> Button::titleShadowColorForState(unsigned state) const { return lookup(shadowColors_, state); }

void Button::setAttributedTitle(std::optional<AttributedString> title, unsigned state) {
    if (title) attributedTitles_[state] = std::move(*title); else attributedTitles_.erase(state);
    refresh();
}
std::optional<AttributedString> Button::attributedTitleForState(unsigned state) const {
    return lookup(attributedTitles_, state);
}

void Button::setImage(ImagePtr image, unsigned state) {
    // A null image removes the entry, so a state can't be set to show no image while Normal has
    // one.
    if (image) images_[state] = std::move(image); else images_.erase(state);
    refresh();
}
ImagePtr Button::imageForState(unsigned state) const { return lookup(images_, state).value_or(nullptr); }

void Button::setBackgroundImage(ImagePtr image, unsigned state) {
    if (image) backgrounds_[state] = std::move(image); else backgrounds_.erase(state);
    refresh();
}
ImagePtr Button::backgroundImageForState(unsigned state) const {
    return lookup(backgrounds_, state).value_or(nullptr);
}

// A stored colour, including one borrowed from Normal, beats the tint. Without one, disabled is
// tested before highlighted, so a button in both states turns grey.
Color Button::currentTitleColor() const {
    if (auto c = titleColorForState(state())) {
        // A system button without a colour of its own for the state dims when disabled.
        if (!isEnabled() && type_ != ButtonType::Custom && !titleColors_.count(state()))
            return c->withAlpha(c->a * 0.35);
        return *c;
    }
    Color tint = tintColor();
    if (!isEnabled()) return Color::gray(0.5, 0.8);
    if (isHighlighted()) return tint.withAlpha(tint.a * 0.2);
    return tint;
}

// Only the content insets enter sizeThatFits(), which is why they alone invalidate the intrinsic
// size; the other two just move things within the content.
void Button::setContentEdgeInsets(EdgeInsets i) { contentInsets_ = i; setNeedsLayout(); invalidateIntrinsicContentSize(); }
void Button::setTitleEdgeInsets(EdgeInsets i) { titleInsets_ = i; setNeedsLayout(); }
void Button::setImageEdgeInsets(EdgeInsets i) { imageInsets_ = i; setNeedsLayout(); }

void Button::stateDidChange() {
    Control::stateDidChange();
    refresh();
}

void Button::tintColorDidChange() { refresh(); }

void Button::refresh() {
    // Subviews join once the button is owned (the tree needs its shared self).
    if (!weak_from_this().expired()) {
        // The parent checks let this run on each refresh without adding a view twice. Index 0
        // keeps the background behind the image and title.
        if (backgroundView_->superviewPtr() != this) insertSubview(backgroundView_, 0);
        if (imageView_->superviewPtr() != this) addSubview(imageView_);
        if (titleLabel_->superviewPtr() != this) addSubview(titleLabel_);
    }
    unsigned s = state();
    // An attributed title wins over a plain one, even when it comes from Normal and the plain
    // title was set for this very state.
    if (auto at = attributedTitleForState(s)) {
        titleLabel_->setAttributedText(*at);
    } else {
        titleLabel_->setText(titleForState(s).value_or(""));
    }
    titleLabel_->setTextColor(currentTitleColor());
    titleLabel_->setShadowColor(titleShadowColorForState(s));
    // Reads the text back from the label, so it must follow the assignments above.
    titleLabel_->setHidden(titleLabel_->text().empty());

    ImagePtr img = currentImage();
    imageView_->setImage(img);
    imageView_->setHidden(!img);
    // Tests the exact state, without the fallback. With only a Normal image, a highlighted button
    // darkens it; an image set for the highlighted state is shown as it is. Dimming to half when
    // disabled follows the same rule, as does the background below.
    bool ownImage = images_.count(s) != 0;
    imageView_->setDarkened(isHighlighted() && adjustsHighlighted_ && !ownImage);
    imageView_->setImageAlpha(!isEnabled() && adjustsDisabled_ && !ownImage ? 0.5 : 1.0);

    ImagePtr bg = currentBackgroundImage();
    backgroundView_->setImage(bg);
    backgroundView_->setHidden(!bg);
    bool ownBg = backgrounds_.count(s) != 0;
    backgroundView_->setDarkened(isHighlighted() && adjustsHighlighted_ && !ownBg);
    backgroundView_->setImageAlpha(!isEnabled() && adjustsDisabled_ && !ownBg ? 0.5 : 1.0);
    setNeedsLayout();
}

// Measures the label's present text, so the result is right only after refresh() has applied the
// current state.
Size Button::titleSize() const {
    if (titleLabel_->text().empty()) return {0, 0};
    return titleLabel_->sizeThatFits({0, 0});
}

Size Button::imageSize() const {
    ImagePtr img = currentImage();
    return img ? img->size() : Size{0, 0};
}

Rect Button::backgroundRectForBounds(const Rect& bounds) const { return bounds; }

Rect Button::contentRectForBounds(const Rect& bounds) const { return contentInsets_.apply(bounds); }

// Places image and title side by side as one group. For 100x44 content, a 20x20 image, a 50x18
// title and centred alignment, the group is 70 wide and starts at 15: the image lands at (15, 12)
// and the title at (35, 13). Either output may be null.
void Button::layoutRects(const Rect& content, Rect* imageOut, Rect* titleOut) const {
    Size is = imageSize();
    Size ts = titleSize();
    // The title shrinks (and truncates) when image and title do not fit.
    double titleRoom = std::max(0.0, content.size.width - is.width - titleInsets_.left - titleInsets_.right);
    ts.width = std::min(ts.width, titleRoom);
    ts.height = std::min(ts.height, std::max(0.0, content.size.height - titleInsets_.top - titleInsets_.bottom));
    // Uses the title width after shrinking and leaves the insets out, so they shift an element
    // without moving the group. The image keeps its full size.
    double groupW = is.width + ts.width;
    auto h = contentHorizontalAlignment();
    auto v = contentVerticalAlignment();
    double x0 = content.origin.x;
    if (h == ControlContentHorizontalAlignment::Center || h == ControlContentHorizontalAlignment::Fill)
        x0 += (content.size.width - groupW) / 2;
    else if (h == ControlContentHorizontalAlignment::Right)
        x0 += content.size.width - groupW;

    // Fill is treated like Center on both axes; nothing is stretched. When centred, a left title
    // inset of 10 with a right one of 0 moves the title by 5, from 35 to 40 in the example above.
    auto place = [&](Size s, double x, const EdgeInsets& in) {
        double y = content.origin.y;
        if (v == ControlContentVerticalAlignment::Center || v == ControlContentVerticalAlignment::Fill)
            y += (content.size.height - s.height) / 2;
        else if (v == ControlContentVerticalAlignment::Bottom)
            y += content.size.height - s.height;
        // Insets move the element: centred content by half of each pair.
        double dx = (h == ControlContentHorizontalAlignment::Left) ? in.left
                    : (h == ControlContentHorizontalAlignment::Right) ? -in.right
                                                                     : (in.left - in.right) / 2;
        double dy = (v == ControlContentVerticalAlignment::Top) ? in.top
                    : (v == ControlContentVerticalAlignment::Bottom) ? -in.bottom
                                                                     : (in.top - in.bottom) / 2;
        return Rect{x + dx, y + dy, s.width, s.height};
    };
    if (imageOut) *imageOut = place(is, x0, imageInsets_);
    if (titleOut) *titleOut = place(ts, x0 + is.width, titleInsets_);
}

// Shares layoutRects() with layoutSubviews(), so the answer matches the frame set for the same
// content rectangle.
Rect Button::titleRectForContentRect(const Rect& contentRect) const {
    Rect t;
    layoutRects(contentRect, nullptr, &t);
    return t;
}

Rect Button::imageRectForContentRect(const Rect& contentRect) const {
    Rect i;
    layoutRects(contentRect, &i, nullptr);
    return i;
}

void Button::layoutSubviews() {
    Control::layoutSubviews();
    Rect b = bounds();
    backgroundView_->setFrame(backgroundRectForBounds(b));
    // The background covers the rectangle from backgroundRectForBounds(), while the content insets
    // apply to image and title alone.
    Rect content = contentRectForBounds(b);
    Rect img, title;
    layoutRects(content, &img, &title);
    imageView_->setFrame(img);
    titleLabel_->setFrame(title);
}

// Ignores the proposed size. A background image sets a minimum, and a System button with a title
// is at least 30x30: a 22.4x18 title without insets gives 30x30, but 23x18 for a Custom button.
// Rounding up avoids cutting off a fraction of a point.
Size Button::sizeThatFits(Size) const {
    Size is = imageSize();
    Size ts = titleSize();
    double w = is.width + ts.width + contentInsets_.left + contentInsets_.right;
    double h = std::max(is.height, ts.height) + contentInsets_.top + contentInsets_.bottom;
    if (ImagePtr bg = currentBackgroundImage()) {
        w = std::max(w, bg->size().width);
        h = std::max(h, bg->size().height);
    }
    if (type_ == ButtonType::System && ts.height > 0) {
        w = std::max(w, 30.0);
        h = std::max(h, 30.0);
    }
    return {std::ceil(w), std::ceil(h)};
}

Size Button::intrinsicContentSize() const { return sizeThatFits({0, 0}); }

// ---- Layout properties

const LayoutPropertyTable& Button::layoutProperties() {
    // One handler serves the four title keys; the key is passed on to layout::text() along with
    // the value.
    auto titles = [](Button& b, const std::string& key, const fnd::Value& v, std::string& why) {
        return layout::forEachState(v, [&](unsigned state, const fnd::Value& x) {
            b.setTitle(layout::text(key, x), state);
            return true;
        }, why);
    };
    // Built once, on top of Control's properties. Singular and plural keys lead to the same
    // setters, and the per-state entries pass the state through. Font and line break mode go
    // straight to the label and last, because refresh() does not touch them.
    static const LayoutPropertyTable table =
        LayoutProperties<Button>(Control::layoutProperties())
            .custom("title", titles).custom("titleKey", titles).custom("titles", titles).custom("titlesKey", titles)
            .perState<Color>("titleColor", [](Button& b, Color c, unsigned st) { b.setTitleColor(c, st); })
            .perState<Color>("titleColors", [](Button& b, Color c, unsigned st) { b.setTitleColor(c, st); })
            .perState<ImagePtr>("image", [](Button& b, ImagePtr i, unsigned st) { b.setImage(i, st); })
            .perState<ImagePtr>("images", [](Button& b, ImagePtr i, unsigned st) { b.setImage(i, st); })
            .perState<ImagePtr>("backgroundImage", [](Button& b, ImagePtr i, unsigned st) { b.setBackgroundImage(i, st); })
            .perState<ImagePtr>("backgroundImages", [](Button& b, ImagePtr i, unsigned st) { b.setBackgroundImage(i, st); })
            .add<Font>("font", [](Button& b, Font f) { b.titleLabel()->setFont(f); })
            .add("contentEdgeInsets", &Button::setContentEdgeInsets)
            .add("titleEdgeInsets", &Button::setTitleEdgeInsets)
            .add("imageEdgeInsets", &Button::setImageEdgeInsets)
            .add("adjustsImageWhenHighlighted", &Button::setAdjustsImageWhenHighlighted)
            .add("adjustsImageWhenDisabled", &Button::setAdjustsImageWhenDisabled)
            .add("lineBreakMode", layout::lineBreakModes(),
                 [](Button& b, LineBreakMode m) { b.titleLabel()->setLineBreakMode(m); })
            .table();
    return table;
}

}  // namespace ui
