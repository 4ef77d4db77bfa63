/*
 * Draws a row of segments, each with a title or an image, and follows a touch across them to
 * change the selection. The geometry starts from segmentWidths(): rectForSegment() adds those
 * widths up for drawing and segmentAtPoint() walks them for touches, so what is seen and what is
 * hit agree. selected_ is an index into segments_, so inserting and removing shift it to stay with
 * its segment. A finished touch sends ControlEventValueChanged, while setting the selection in
 * code does not. Fonts and colours are looked up by state, with Normal as the fallback.
 */
#include "ui/SegmentedControl.h"

#include <algorithm>
#include <cmath>

#include "ui/Canvas.h"
#include "ui/Path.h"
#include "ui/LayoutProperties.h"

namespace ui {

namespace {
constexpr double kDefaultHeight = 29;
constexpr double kPadding = 10;
}

// Segment rectangles depend on the bounds, so a new size needs a new drawing.
SegmentedControl::SegmentedControl() { layer()->setNeedsDisplayOnBoundsChange(true); }

SegmentedControl::SegmentedControl(const std::vector<Item>& items) : SegmentedControl() {
    // A width of 0 marks a segment as automatic; segmentWidths() gives it a share of the free
    // room.
    for (const auto& it : items) segments_.push_back({it, true, 0});
}

SegmentedControl::SegmentedControl(const std::vector<std::string>& titles) : SegmentedControl() {
    for (const auto& t : titles) segments_.push_back({Item{t, nullptr}, true, 0});
}

void SegmentedControl::insertSegmentWithTitle(const std::string& title, int index, bool) {
    // The upper limit is the count, not the last index, so a too large index appends and a
    // negative one puts the segment first.
    index = std::clamp(index, 0, numberOfSegments());
    segments_.insert(segments_.begin() + index, Segment{Item{title, nullptr}, true, 0});
    // Keeps the same segment selected: with 1 selected, an insertion at 0 or 1 makes it 2, and one
    // at 2 leaves it alone.
    if (selected_ >= index) ++selected_;
    setNeedsDisplay();
}

void SegmentedControl::insertSegmentWithImage(ImagePtr image, int index, bool) {
    index = std::clamp(index, 0, numberOfSegments());
    segments_.insert(segments_.begin() + index, Segment{Item{std::nullopt, std::move(image)}, true, 0});
    if (selected_ >= index) ++selected_;
    setNeedsDisplay();
}

void SegmentedControl::removeSegment(int index, bool) {
    // Unlike insertion, removal does not clamp: a wrong index would take out a segment nobody
    // named.
    if (index < 0 || index >= numberOfSegments()) return;
    segments_.erase(segments_.begin() + index);
    // Removing the selected segment clears the selection rather than passing it to a neighbour.
    // With 2 selected, removing 0 makes it 1. No event is sent.
    if (selected_ == index) selected_ = kNoSegment;
    else if (selected_ > index) --selected_;
    setNeedsDisplay();
}

void SegmentedControl::removeAllSegments() {
    segments_.clear();
    selected_ = kNoSegment;
    setNeedsDisplay();
}

void SegmentedControl::setTitle(std::optional<std::string> title, int segment) {
    if (segment < 0 || segment >= numberOfSegments()) return;
    segments_[segment].item.title = std::move(title);
    // A segment shows one or the other, so a real title drops the image. Passing no title only
    // clears the title and leaves an image in place.
    if (segments_[segment].item.title) segments_[segment].item.image.reset();
    setNeedsDisplay();
}

std::optional<std::string> SegmentedControl::titleForSegment(int segment) const {
    if (segment < 0 || segment >= numberOfSegments()) return std::nullopt;
    return segments_[segment].item.title;
}

void SegmentedControl::setImage(ImagePtr image, int segment) {
    if (segment < 0 || segment >= numberOfSegments()) return;
    segments_[segment].item.image = std::move(image);
    // The mirror of setTitle(): a real image drops the title, a null one leaves it.
    if (segments_[segment].item.image) segments_[segment].item.title.reset();
    setNeedsDisplay();
}

ImagePtr SegmentedControl::imageForSegment(int segment) const {
    if (segment < 0 || segment >= numberOfSegments()) return nullptr;
    return segments_[segment].item.image;
}

void SegmentedControl::setEnabledForSegment(bool enabled, int segment) {
    if (segment < 0 || segment >= numberOfSegments()) return;
    segments_[segment].enabled = enabled;
    setNeedsDisplay();
}

bool SegmentedControl::isEnabledForSegment(int segment) const {
    // An index outside the row counts as disabled, so the tracking methods can hand over a miss
    // from segmentAtPoint() unchecked.
    return segment >= 0 && segment < numberOfSegments() && segments_[segment].enabled;
}

void SegmentedControl::setWidth(double width, int segment) {
    if (segment < 0 || segment >= numberOfSegments()) return;
    // A negative width becomes 0 and so means automatic.
    segments_[segment].width = std::max(0.0, width);
    setNeedsDisplay();
}

double SegmentedControl::widthForSegment(int segment) const {
    if (segment < 0 || segment >= numberOfSegments()) return 0;
    return segments_[segment].width;
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
    // An index out of range clears the selection instead of being clamped to the nearest segment.
    if (index < kNoSegment || index >= numberOfSegments()) index = kNoSegment;
    selected_ = index;
    setNeedsDisplay();
}

void SegmentedControl::setTitleFont(const Font& font, unsigned state) {
    for (auto& [s, f] : fonts_) if (s == state) { f = font; setNeedsDisplay(); return; }
    fonts_.emplace_back(state, font);
    setNeedsDisplay();
}

Font SegmentedControl::titleFontForState(unsigned state) const {
    // The state is compared as a whole, not bit by bit: first the exact state, then Normal, then
    // the 13 point system font.
    for (auto& [s, f] : fonts_) if (s == state) return f;
    for (auto& [s, f] : fonts_) if (s == ControlStateNormal) return f;
    return Font::systemFont(13);
}

void SegmentedControl::setTitleColor(std::optional<Color> color, unsigned state) {
    for (auto it = colors_.begin(); it != colors_.end(); ++it) {
        if (it->first == state) {
            // Clearing a colour erases its entry, so lookups for that state fall back to Normal
            // again. The erase invalidates the iterator, so the loop has to be left right after
            // it.
            if (color) it->second = *color; else colors_.erase(it);
            setNeedsDisplay();
            return;
        }
    }
    if (color) colors_.emplace_back(state, *color);
    setNeedsDisplay();
}

std::optional<Color> SegmentedControl::titleColorForState(unsigned state) const {
    for (auto& [s, c] : colors_) if (s == state) return c;
    for (auto& [s, c] : colors_) if (s == ControlStateNormal) return c;
    // With no colour set, drawRect() picks white or the tint itself.
    return std::nullopt;
}

double SegmentedControl::contentWidth(const Segment& s) const {
    if (s.item.image) return s.item.image->size().width + 2 * kPadding;
    // Measured in the Normal font whatever the segment's state, so selecting a segment with
    // another font does not shift the widths.
    if (s.item.title) return titleFontForState(ControlStateNormal).widthOfText(*s.item.title) + 2 * kPadding;
    return 2 * kPadding;
}

std::vector<double> SegmentedControl::segmentWidths() const {
    // Fixed widths are taken first and the automatic segments split what is left. In 300 points
    // with one segment fixed at 100, two automatic ones get 100 each; by content, with content
    // widths 40 and 60, they get 200 * 40 / 100 = 80 and 120.
    std::vector<double> w(segments_.size(), 0);
    if (segments_.empty()) return w;
    double total = bounds().size.width;
    double fixed = 0;
    int autoCount = 0;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        if (segments_[i].width > 0) { w[i] = segments_[i].width; fixed += w[i]; }
        else ++autoCount;
    }
    // With fixed widths alone nothing is stretched, so the row may end before or beyond the
    // bounds.
    if (autoCount == 0) return w;
    // Fixed widths wider than the control leave the automatic segments 0, never a negative width.
    double room = std::max(0.0, total - fixed);
    if (byContent_) {
        double sum = 0;
        for (std::size_t i = 0; i < segments_.size(); ++i) if (segments_[i].width <= 0) sum += contentWidth(segments_[i]);
        for (std::size_t i = 0; i < segments_.size(); ++i)
            if (segments_[i].width <= 0) w[i] = sum > 0 ? room * contentWidth(segments_[i]) / sum : room / autoCount;
    } else {
        for (std::size_t i = 0; i < segments_.size(); ++i) if (segments_[i].width <= 0) w[i] = room / autoCount;
    }
    return w;
}

Rect SegmentedControl::rectForSegment(int segment) const {
    if (segment < 0 || segment >= numberOfSegments()) return {};
    auto w = segmentWidths();
    double x = 0;
    for (int i = 0; i < segment; ++i) x += w[i];
    return {x, 0, w[segment], bounds().size.height};
}

int SegmentedControl::segmentAtPoint(Point p) const {
    Rect b = bounds();
    if (p.y < 0 || p.y > b.size.height || p.x < 0) return kNoSegment;
    auto w = segmentWidths();
    double x = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        // The left edge belongs to the segment and the right edge to the next one: with two widths
        // of 100, x = 100 hits segment 1. A segment of width 0 cannot be hit.
        if (p.x >= x && p.x < x + w[i]) return int(i);
        x += w[i];
    }
    return kNoSegment;
}

bool SegmentedControl::beginTracking(const Touch& touch, const Event* event) {
    Control::beginTracking(touch, event);
    int s = segmentAtPoint(touch.locationInView(this));
    highlighted_ = isEnabledForSegment(s) ? s : kNoSegment;
    setNeedsDisplay();
    // False declines the touch when it starts on a disabled segment or beside the row.
    return highlighted_ != kNoSegment;
}

bool SegmentedControl::continueTracking(const Touch& touch, const Event* event) {
    Control::continueTracking(touch, event);
    int s = segmentAtPoint(touch.locationInView(this));
    int h = isEnabledForSegment(s) ? s : kNoSegment;
    if (h != highlighted_) {
        highlighted_ = h;
        setNeedsDisplay();
    }
    // Tracking goes on even off the segments, so the highlight returns when the finger slides
    // back.
    return true;
}

void SegmentedControl::endTracking(const Touch* touch, const Event* event) {
    Control::endTracking(touch, event);
    // A null touch counts as a miss: the highlight goes and the selection stays.
    int s = touch ? segmentAtPoint(touch->locationInView(this)) : kNoSegment;
    highlighted_ = kNoSegment;
    setNeedsDisplay();
    if (!isEnabledForSegment(s)) return;
    if (momentary_) {
        // A momentary control has a selection only while its handlers run, so they can read which
        // segment was tapped.
        selected_ = s;
        sendActionsForControlEvents(ControlEventValueChanged, event);
        selected_ = kNoSegment;
        return;
    }
    // Tapping the selected segment again sends nothing. The index is stored before the event so
    // that handlers read the new one.
    if (s != selected_) {
        selected_ = s;
        sendActionsForControlEvents(ControlEventValueChanged, event);
    }
}

void SegmentedControl::cancelTracking(const Event* event) {
    Control::cancelTracking(event);
    highlighted_ = kNoSegment;
    setNeedsDisplay();
}

Size SegmentedControl::sizeThatFits(Size) const {
    double w = 0, widest = 0;
    for (const auto& s : segments_) {
        double cw = s.width > 0 ? s.width : contentWidth(s);
        widest = std::max(widest, cw);
        w += cw;
    }
    // Equal segments must each fit the widest content: contents of 40, 60 and 50 ask for 180,
    // against 150 when sized by content.
    if (!byContent_) w = widest * segments_.size();
    return {std::ceil(w), kDefaultHeight};
}

void SegmentedControl::drawRect(Canvas& canvas, const Rect&) {
    // Half a point in, so the outline's 1 point stroke lies wholly inside the bounds.
    Rect b = bounds().insetBy(0.5, 0.5);
    if (b.isNull()) return;
    Color tint = tintColor();
    canvas.save();
    if (!isEnabled()) canvas.setAlpha(0.5);
    Path outline = Path::roundedRect(b, 4);
    // The clip gives the fills of the end segments their rounded corners.
    canvas.clipToPath(outline);
    for (int i = 0; i < numberOfSegments(); ++i) {
        Rect r = rectForSegment(i);
        const Segment& seg = segments_[i];
        bool sel = i == selected_;
        bool hi = i == highlighted_;
        if (sel) canvas.fillRect(r, tint);
        else if (hi) canvas.fillRect(r, tint.withAlpha(0.2));
        // Selected wins over highlighted and disabled over both. The fallback text colour still
        // goes by sel, as a disabled selected segment keeps its tint fill and needs white on it.
        unsigned st = sel ? ControlStateSelected : hi ? ControlStateHighlighted : ControlStateNormal;
        if (!seg.enabled) st = ControlStateDisabled;
        Color fg = titleColorForState(st).value_or(sel ? Color::white() : tint);
        double a = seg.enabled ? 1 : 0.4;
        if (seg.item.image) {
            Size is = seg.item.image->size();
            ImagePtr shown = seg.item.image->tinted(fg);
            // If no tinted copy comes back, the image is drawn in its own colours.
            if (!shown) shown = seg.item.image;
            canvas.drawImage(*shown, {r.midX() - is.width / 2, r.midY() - is.height / 2, is.width, is.height}, a);
        } else if (seg.item.title) {
            Font f = titleFontForState(st);
            double lh = f.lineHeight();
            canvas.drawText(*seg.item.title, {r.origin.x + 2, r.midY() - lh / 2, std::max(0.0, r.size.width - 4), lh}, f,
                            fg.withAlpha(fg.a * a), TextAlignment::Center, LineBreakMode::TruncateTail, 1);
        }
        // Drawn after this segment's fill, which would cover the divider's right half.
        if (i > 0) canvas.fillRect({r.origin.x - 0.5, r.origin.y, 1, r.size.height}, tint);
    }
    // The clip has to end before the outline is stroked, or it would cut off the outer half of the
    // line.
    canvas.restore();
    canvas.setStrokeColor(tint);
    canvas.setLineWidth(1);
    canvas.strokePath(outline);
}

// ---- Layout properties

const LayoutPropertyTable& SegmentedControl::layoutProperties() {
    static const LayoutPropertyTable table =
        LayoutProperties<SegmentedControl>(Control::layoutProperties())
            .custom("segments", [](SegmentedControl& sc, const std::string&, const fnd::Value& v, std::string& why) {
                // Titles, {"title"|"titleKey": …} or {"image": name}.
                if (!v.isArray()) return (why = "not a list of segments", false);
                // This clears the selection too, so a selectedSegmentIndex lasts only if it is
                // applied after the segments. When a later entry fails, the segments added before
                // it stay.
                sc.removeAllSegments();
                for (const auto& e : v.array()) {
                    if (e.isDictionary() && e["image"].isString()) {
                        auto img = layout::decode<ImagePtr>(e["image"], why);
                        if (!img) return false;
                        sc.insertSegmentWithImage(*img, sc.numberOfSegments());
                    } else if (e.isDictionary() && (e["titleKey"].isString() || e["title"].isString())) {
                        // With both present, titleKey wins over title.
                        bool key = e["titleKey"].isString();
                        sc.insertSegmentWithTitle(layout::text(key ? "titleKey" : "title", e[key ? "titleKey" : "title"]),
                                                  sc.numberOfSegments());
                    } else if (e.isString()) {
                        sc.insertSegmentWithTitle(e.string(), sc.numberOfSegments());
                    } else {
                        return (why = "a segment is neither a title nor an image", false);
                    }
                }
                return true;
            })
            .add("selectedSegmentIndex", &SegmentedControl::setSelectedSegmentIndex)
            .add("momentary", &SegmentedControl::setMomentary)
            .table();
    return table;
}

}  // namespace ui
