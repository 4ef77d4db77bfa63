/*
 * Measures and draws plain or attributed text. Setters that can alter the text's size go through
 * changed(), which also invalidates the layout; colours, alignment and shadow only ask for a
 * redraw. Drawing and displayedLines() use effectiveFont(), which may shrink the font to fit the
 * current bounds, while the size queries measure with font_ at full size. text_ also holds the
 * plain characters of an attributed string, so a check for empty text covers both kinds.
 */
#include "ui/Label.h"

#include <algorithm>
#include <cmath>

#include "ui/AppFonts.h"
#include "ui/Canvas.h"
#include "ui/LayoutProperties.h"

namespace ui {

namespace {
constexpr double kLabelFontSize = 17;
}

Label::Label() : font_(Font::systemFont(kLabelFontSize)) {
    // The application fonts are there before anyone asks a label for one.
    registerApplicationFonts();
    setUserInteractionEnabled(false);
    // The text is laid out anew for a new size instead of having its old picture stretched.
    setContentMode(ContentMode::Redraw);
    layer()->setNeedsDisplayOnBoundsChange(true);
}

Label::Label(const Rect& frame) : Label() { setFrame(frame); }

void Label::changed() {
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
    contentChanged();
}

void Label::setText(std::string text) {
    // The shortcut is for plain text only. Attributed text with the same characters must still
    // lose its attributes.
    if (!attributed_ && text == text_) return;
    attributed_.reset();
    text_ = std::move(text);
    changed();
}

void Label::setAttributedText(std::optional<AttributedString> text) {
    attributed_ = std::move(text);
    // Passing no value leaves the label empty; the earlier plain text does not come back.
    text_ = attributed_ ? attributed_->string() : std::string();
    changed();
}

void Label::setFont(const Font& font) {
    // A null font brings back the 17 point default, so font_ can always be measured and drawn
    // with.
    if (font.isNull()) {
        font_ = Font::systemFont(kLabelFontSize);
    } else {
        font_ = font;
    }
    changed();
}

void Label::setTextColor(Color c) { textColor_ = c; setNeedsDisplay(); }
void Label::setHighlightedTextColor(std::optional<Color> c) { highlightedTextColor_ = c; setNeedsDisplay(); }
void Label::setHighlighted(bool h) {
    if (h == highlighted_) return;
    highlighted_ = h;
    setNeedsDisplay();
}
void Label::setEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    setNeedsDisplay();
}
void Label::setTextAlignment(TextAlignment a) { alignment_ = a; setNeedsDisplay(); }
void Label::setLineBreakMode(LineBreakMode m) { lineBreak_ = m; changed(); }
// Negative counts become 0, so the rest of the code has only 0 and up to deal with.
void Label::setNumberOfLines(int n) { lines_ = std::max(0, n); changed(); }
void Label::setAdjustsFontSizeToFitWidth(bool a) { adjustsFont_ = a; changed(); }
// 0 counts as no factor set; effectiveFont() then uses its own smallest size.
void Label::setMinimumScaleFactor(double s) { minScale_ = std::clamp(s, 0.0, 1.0); changed(); }
void Label::setShadowColor(std::optional<Color> c) { shadowColor_ = c; setNeedsDisplay(); }
void Label::setShadowOffset(Size s) { shadowOffset_ = s; setNeedsDisplay(); }

void Label::setBounds(const Rect& bounds) {
    // The old size must be read before the base class overwrites it. A mere move needs no new
    // drawing.
    bool resized = bounds.size != this->bounds().size;
    View::setBounds(bounds);
    if (resized) {
        setNeedsDisplay();
        contentChanged();
    }
}

void Label::setFrame(const Rect& frame) {
    bool resized = frame.size != this->frame().size;
    View::setFrame(frame);
    if (resized) {
        setNeedsDisplay();
        contentChanged();
    }
}

Color Label::drawColor() const {
    Color c = (highlighted_ && highlightedTextColor_) ? *highlightedTextColor_ : textColor_;
    // Disabled text is drawn at half its alpha, so 0.8 becomes 0.4.
    if (!enabled_) c = c.withAlpha(c.a * 0.5);
    return c;
}

// Shrinks only plain text on a single line. In every other case, or with no width to fit into, the
// font stays as set.
Font Label::effectiveFont() const {
    if (!adjustsFont_ || attributed_ || lines_ != 1 || text_.empty()) return font_;
    double width = bounds().size.width;
    if (width <= 0) return font_;
    double w = font_.widthOfText(text_);
    if (w <= width) return font_;
    // The platform's smallest size when no factor is set.
    double minSize = minScale_ > 0 ? font_.pointSize() * minScale_ : std::min(font_.pointSize(), 4.0);
    // The first guess scales by the width ratio and rounds down to a half point: 17 points, 200
    // wide, in 150 gives 12.75, so 12.5.
    double size = std::max(minSize, std::floor(font_.pointSize() * width / w * 2) / 2);
    Font f = font_.withSize(size);
    // Text width need not follow the font size exactly, so the guess may still be too wide and is
    // lowered by half a point at a time. The loop ends at minSize at the latest, even if the text
    // still doesn't fit.
    while (size > minSize && f.widthOfText(text_) > width) {
        size = std::max(minSize, size - 0.5);
        f = font_.withSize(size);
    }
    return f;
}

Size Label::measure(const Font& font, double width, int lines) const {
    // Attributed text is measured without regard to the line limit or break mode; only its width
    // is capped.
    if (attributed_) {
        Size s = attributed_->measure(font);
        if (width > 0) s.width = std::min(s.width, width);
        return s;
    }
    if (text_.empty()) return {0, 0};
    // A width of 0 is how the size queries ask for the text's own width.
    return font.boundingSize(text_, {width, 0}, lineBreak_, lines);
}

// Places the measured text by alignment across and centred down: 20 high text in 100 high bounds
// starts 40 below the top.
Rect Label::textRectForBounds(const Rect& bounds, int numberOfLines) const {
    Font f = effectiveFont();
    Size s = measure(f, bounds.size.width, numberOfLines);
    s.width = std::min(s.width, bounds.size.width);
    double x = bounds.origin.x;
    switch (alignment_) {
        case TextAlignment::Center: x += (bounds.size.width - s.width) / 2; break;
        case TextAlignment::Right: x += bounds.size.width - s.width; break;
        default: break;
    }
    // Text taller than the bounds starts at the top, as the platform draws it.
    double y = bounds.origin.y + std::max(0.0, (bounds.size.height - s.height) / 2);
    // The height works out as the text's own, even when that is more than the bounds have.
    return {x, y, s.width, std::min(s.height, std::max(bounds.size.height, s.height))};
}

std::vector<std::string> Label::displayedLines() const {
    // Uses the shrunk font and the current width, so the lines match the plain text that drawRect
    // draws.
    if (text_.empty()) return {};
    return effectiveFont().layoutLines(text_, bounds().size.width, lineBreak_, lines_);
}

Size Label::sizeThatFits(Size size) const {
    double width = size.width > 0 ? size.width : 0;
    // The preferred width steps in only for a label that may wrap and was offered no width.
    if (lines_ != 1 && width <= 0 && preferredMaxWidth_ > 0) width = preferredMaxWidth_;
    if (lines_ == 1) width = 0;  // one line: its own width
    // Measured with font_, not effectiveFont(): the shrunk font depends on the current bounds, so
    // a label once squeezed would go on asking for too little room.
    Size s = measure(font_, width, lines_);
    // Rounded up, so that a fraction of a point lost doesn't cut or wrap the text.
    return {std::ceil(s.width), std::ceil(s.height)};
}

Size Label::intrinsicContentSize() const {
    // No size is offered here, so the preferred width is the only limit, and a single line ignores
    // even that.
    double width = lines_ == 1 ? 0 : (preferredMaxWidth_ > 0 ? preferredMaxWidth_ : 0);
    Size s = measure(font_, width, lines_);
    return {std::ceil(s.width), std::ceil(s.height)};
}

void Label::drawRect(Canvas& canvas, const Rect&) {
    if (text_.empty()) return;
    Rect b = bounds();
    Rect r = textRectForBounds(b, lines_);
    // The canvas aligns the text itself, so it gets the full width. Only the vertical place and
    // height of the measured rectangle are kept.
    r.origin.x = b.origin.x;
    r.size.width = b.size.width;
    Font f = effectiveFont();
    Color color = drawColor();
    canvas.save();
    // Set between save and restore, so the shadow doesn't carry over to whatever is drawn next.
    if (shadowColor_ && !shadowColor_->isClear()) canvas.setShadow(shadowOffset_, 0, *shadowColor_);
    if (attributed_) {
        if (!enabled_) canvas.setAlpha(0.5);
        canvas.drawAttributedText(*attributed_, r, f, color, alignment_);
    } else {
        canvas.drawText(text_, r, f, color, alignment_, lineBreak_, lines_);
    }
    canvas.restore();
}

// ---- Layout properties

const LayoutPropertyTable& Label::layoutProperties() {
    // Built once and based on View's table, so a label accepts View's properties as well. Values
    // go through the ordinary setters and get the same clamping and redraws as calls from code.
    static const LayoutPropertyTable table =
        LayoutProperties<Label>(View::layoutProperties())
            .text("text", &Label::setText)
            .add("font", &Label::setFont)
            .add("textColor", &Label::setTextColor)
            .add("highlightedTextColor", &Label::setHighlightedTextColor)
            .add("textAlignment", &Label::setTextAlignment, layout::textAlignments())
            .add("lineBreakMode", &Label::setLineBreakMode, layout::lineBreakModes())
            .add("numberOfLines", &Label::setNumberOfLines)
            .add("adjustsFontSizeToFitWidth", &Label::setAdjustsFontSizeToFitWidth)
            .add("minimumScaleFactor", &Label::setMinimumScaleFactor)
            .add("shadowColor", &Label::setShadowColor)
            .add("shadowOffset", &Label::setShadowOffset)
            .add("enabled", &Label::setEnabled)
            .add("highlighted", &Label::setHighlighted)
            .add("preferredMaxLayoutWidth", &Label::setPreferredMaxLayoutWidth)
            .table();
    return table;
}

}  // namespace ui
