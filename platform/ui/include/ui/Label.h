#pragma once
// A label: plain or attributed text, drawn by the same font rules that
// measure it (wrapping, truncation, number of lines, alignment).

#include <optional>
#include <string>
#include <vector>

#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Text.h"
#include "ui/View.h"

namespace ui {

class Label : public View {
public:
    Label();
    explicit Label(const Rect& frame);
    std::string className() const override { return "Label"; }
    static const LayoutPropertyTable& layoutProperties();

    const std::string& text() const { return text_; }
    void setText(std::string text);
    // Attributed text replaces the plain text while set; text() then reads its characters.
    const std::optional<AttributedString>& attributedText() const { return attributed_; }
    void setAttributedText(std::optional<AttributedString> text);

    const Font& font() const { return font_; }
    void setFont(const Font& font);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    std::optional<Color> highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::optional<Color> c);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e);

    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    LineBreakMode lineBreakMode() const { return lineBreak_; }
    void setLineBreakMode(LineBreakMode m);
    // 0: as many lines as the text needs.
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int n);

    // Shrinks the font (down to minimumScaleFactor of its size) until one line fits the width.
    bool adjustsFontSizeToFitWidth() const { return adjustsFont_; }
    void setAdjustsFontSizeToFitWidth(bool a);
    double minimumScaleFactor() const { return minScale_; }
    void setMinimumScaleFactor(double s);

    std::optional<Color> shadowColor() const { return shadowColor_; }
    void setShadowColor(std::optional<Color> c);
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size s);

    // Wrapping width for multi-line labels inside constraint layouts (0: the bounds width).
    double preferredMaxLayoutWidth() const { return preferredMaxWidth_; }
    void setPreferredMaxLayoutWidth(double w) { preferredMaxWidth_ = w; }

    // The font actually drawn (smaller than font() when adjusting to the width).
    Font effectiveFont() const;
    // The rect the text occupies within `bounds` (vertically centred, as drawn),
    // limited to `numberOfLines` lines (0: no limit).
    Rect textRectForBounds(const Rect& bounds, int numberOfLines) const;
    // The lines drawn in the current bounds (plain text only).
    std::vector<std::string> displayedLines() const;

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;

    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool drawsContent() const override { return true; }
    void setBounds(const Rect& bounds) override;
    void setFrame(const Rect& frame) override;

protected:
    // After the text, its look or the size changed (subclasses that draw it their own way).
    virtual void contentChanged() {}

private:
    void changed();
    Color drawColor() const;
    Size measure(const Font& font, double width, int lines) const;

    std::string text_;
    std::optional<AttributedString> attributed_;
    Font font_;
    Color textColor_ = Color::black();
    std::optional<Color> highlightedTextColor_;
    bool highlighted_ = false;
    bool enabled_ = true;
    TextAlignment alignment_ = TextAlignment::Left;
    LineBreakMode lineBreak_ = LineBreakMode::TruncateTail;
    int lines_ = 1;
    bool adjustsFont_ = false;
    double minScale_ = 0;
    std::optional<Color> shadowColor_;
    Size shadowOffset_{0, -1};
    double preferredMaxWidth_ = 0;
};

using LabelPtr = std::shared_ptr<Label>;

}  // namespace ui
