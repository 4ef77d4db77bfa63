#pragma once
// Drawing for views and layers (drawRect, display) and for offscreen image
// contexts. Coordinates are points; the canvas maps them to pixels.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Geometry.h"
#include "ui/Image.h"
#include "ui/Path.h"
#include "ui/Text.h"

namespace ui {

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };
enum class BlendMode { Normal, Copy, Clear, Multiply, Screen, SourceIn, DestinationIn, DestinationOut, Plus };

struct GradientStop {
    double location = 0;  // 0..1
    Color color;
};

struct Gradient {
    std::vector<GradientStop> stops;
    // Evenly spaced when `locations` is empty.
    static Gradient make(const std::vector<Color>& colors, const std::vector<double>& locations = {});
};

enum GradientDrawingOptions : unsigned {
    DrawsBeforeStartLocation = 1,
    DrawsAfterEndLocation = 2,
};

class Canvas {
public:
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void save();
    void restore();

    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void rotate(double radians);
    void concat(const AffineTransform& t);
    AffineTransform transform() const;  // in points, relative to the canvas' origin

    void clipToRect(const Rect& r);
    void clipToPath(const Path& p, FillRule rule = FillRule::NonZero);
    Rect clipBounds() const;

    void setFillColor(Color c);
    void setStrokeColor(Color c);
    void setLineWidth(double w);
    void setLineCap(LineCap c);
    void setLineJoin(LineJoin j);
    void setMiterLimit(double m);
    void setLineDash(double phase, const std::vector<double>& lengths);
    void setAlpha(double a);
    void setBlendMode(BlendMode m);
    void setShadow(Size offset, double blur, Color color);
    void clearShadow();
    void setAntialias(bool on);

    void fillRect(const Rect& r);
    void fillRect(const Rect& r, Color c);
    void strokeRect(const Rect& r);
    void clearRect(const Rect& r);
    void fillEllipse(const Rect& r);
    void strokeEllipse(const Rect& r);
    void fillPath(const Path& p, FillRule rule = FillRule::NonZero);
    void strokePath(const Path& p);
    void drawLine(Point a, Point b);
    void strokeLines(const std::vector<Point>& points);

    void drawLinearGradient(const Gradient& g, Point start, Point end, unsigned options = 0);
    void drawRadialGradient(const Gradient& g, Point startCenter, double startRadius, Point endCenter,
                            double endRadius, unsigned options = 0);

    // Resizable images are drawn nine-patch.
    void drawImage(const Image& image, const Rect& rect, double alpha = 1.0);
    void drawImage(const Image& image, Point at, double alpha = 1.0);
    void drawImageTiled(const Image& image, const Rect& rect);

    // One line at `origin` (top-left of the line box).
    void drawText(const std::string& utf8, Point origin, const Font& font, Color color);
    // Laid out in `rect` by the font's rules (wrapping, truncation,
    // alignment); returns the size used.
    Size drawText(const std::string& utf8, const Rect& rect, const Font& font, Color color,
                  TextAlignment alignment = TextAlignment::Left, LineBreakMode mode = LineBreakMode::WordWrap,
                  int maxLines = 0);
    Size drawAttributedText(const AttributedString& text, const Rect& rect, const Font& fallbackFont,
                            Color fallbackColor, TextAlignment alignment = TextAlignment::Left);

    double pixelScale() const;

    struct Impl;
    explicit Canvas(std::unique_ptr<Impl> impl);
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// An offscreen bitmap of a point size at a scale, with a canvas on it.
class ImageContext {
public:
    // scale 0: the main screen's scale.
    ImageContext(Size points, double scale = 0, bool opaque = false);
    ~ImageContext();
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;

    Canvas& canvas();
    // Snapshot of the bitmap so far.
    std::shared_ptr<Image> makeImage() const;
    // Ends the drawing and hands the bitmap over without a copy; the context
    // draws no more afterwards.
    std::shared_ptr<Image> takeImage();
    Size size() const;
    double scale() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Runs `paint`, drawing and nothing else (no views, no run loops, no thread-bound state), on a
// thread of Qt's global pool while the calling thread waits; inline when called on one. Qt splits
// a larger blend or fill among that pool's threads unless the painting thread is one of them, and
// where the machine is loaded or has one core each hand-over costs more than the rows it hands
// over: this makes one hand-over of many. `rows`, the most device rows the painting covers, below
// kHandOverRows (where Qt splits nothing) paints inline: the hand-over would cost more than it saves.
inline constexpr int kHandOverRows = 96;
void paintWithoutHandOvers(const std::function<void()>& paint, int rows = kHandOverRows);

}  // namespace ui
