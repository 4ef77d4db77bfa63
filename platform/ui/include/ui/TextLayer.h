#pragma once
// A layer that draws an attributed string: each run with its font, colour and
// stroke (a negative stroke width fills and outlines the glyphs, a positive
// one only outlines them), aligned and optionally wrapped to the bounds' width,
// from the top of the bounds down. It is drawn contents: rasterised at the
// contents scale (the render scale when 0) and composited like any layer.

#include <memory>
#include <string>
#include <vector>

#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Layer.h"
#include "ui/Text.h"

namespace ui {

enum class TextTruncation { None, Start, Middle, End };

// The text set as one typeset line: the advance of all its runs, the largest
// ascent, descent and leading of their fonts (`fallback` where a run has none).
LineBounds typographicBounds(const AttributedString& text, const Font& fallback);

class TextLayer : public Layer {
public:
    TextLayer();
    static std::shared_ptr<TextLayer> make() { return std::make_shared<TextLayer>(); }

    const AttributedString& string() const { return string_; }
    void setString(AttributedString text);
    // Plain text in the layer's font and foreground colour.
    void setString(const std::string& text) { setString(AttributedString(text)); }
    // For runs without a font or colour of their own.
    const Font& font() const { return font_; }
    void setFont(Font font);
    Color foregroundColor() const { return foreground_; }
    void setForegroundColor(Color c);

    TextAlignment alignmentMode() const { return alignment_; }
    void setAlignmentMode(TextAlignment a);
    bool isWrapped() const { return wrapped_; }
    void setWrapped(bool w);
    // Applies to a line wider than the bounds when not wrapped.
    TextTruncation truncationMode() const { return truncation_; }
    void setTruncationMode(TextTruncation t);

    // One laid-out line: its text, its box (x and width of the ink advance,
    // y at the top of the line) and its baseline, in the bounds' coordinates.
    struct Line {
        std::string text;
        Rect frame;
        double baseline = 0;
    };
    // The lines as drawing lays them out in the current bounds.
    std::vector<Line> layoutLines() const;

    bool drawsContent() const override;
    void drawInCanvas(Canvas& canvas) override;

private:
    void changed();

    AttributedString string_;
    Font font_;
    Color foreground_ = Color::white();
    TextAlignment alignment_ = TextAlignment::Natural;
    bool wrapped_ = false;
    TextTruncation truncation_ = TextTruncation::None;
};

}  // namespace ui
