/*
 * Draws 2D graphics through a QPainter that is passed in. The painter holds the transform, clip,
 * pen, opacity and blend mode, while the fill colour, stroke colour and shadow sit beside it in
 * Canvas::Impl, so save and restore keep two stacks in step. Fills and path strokes paint their
 * shadow first and then the shape; images go through paintImage, and text is placed by its top
 * edge. ImageContext owns a QImage, a painter on it and a canvas on that painter, which must be
 * taken down in reverse order. paintWithoutHandOvers runs a paint job on a pool thread and waits
 * for it.
 */
#include "ui/Canvas.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QThread>
#include <QThreadPool>

#include <cmath>
#include <condition_variable>
#include <mutex>

#include "CanvasImpl.h"
#include "FontImpl.h"
#include "ImageImpl.h"
#include "QtSupport.h"
#include "fnd/Sanitizers.h"
#include "ui/Screen.h"

namespace ui {

// A colour without a location of its own gets the even spacing of its index: three colours with
// locations {0.2} land at 0.2, 0.5 and 1. A single colour without one sits at 0, which also avoids
// dividing by zero. Surplus locations are ignored.
Gradient Gradient::make(const std::vector<Color>& colors, const std::vector<double>& locations) {
    Gradient g;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        double loc = i < locations.size() ? locations[i]
                     : colors.size() > 1 ? double(i) / double(colors.size() - 1) : 0.0;
        g.stops.push_back({std::clamp(loc, 0.0, 1.0), colors[i]});
    }
    return g;
}

// The canvas keeps only a pointer, so the painter must outlive it. The transform the painter has
// at this moment becomes the base that Canvas::transform() takes out again; a device scale
// therefore has to be applied before this call. The pen is set in full because Qt's own defaults
// are a square cap and a bevel join.
std::unique_ptr<Canvas> makeCanvas(QPainter& painter, double scale) {
    auto impl = std::make_unique<Canvas::Impl>();
    impl->painter = &painter;
    impl->scale = scale;
    impl->base = painter.transform();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QPen pen(Qt::black, 1.0);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::black);
    return std::make_unique<Canvas>(std::move(impl));
}

// Paints one cell of an image, either stretched over dst or repeated across it. Zero caps give
// cells without area, and those are dropped here.
static void drawPart(QPainter& p, const QImage& img, const QRectF& dst, const QRectF& src, bool tile) {
    if (dst.width() <= 0 || dst.height() <= 0 || src.width() <= 0 || src.height() <= 0) return;
    if (!tile) {
        p.drawImage(dst, img, src);
        return;
    }
    // A texture brush repeats a whole image, so the cell is cut out first. toAlignedRect rounds
    // outwards to whole pixels.
    QImage part = img.copy(src.toAlignedRect());
    QBrush brush(part);
    QTransform t;
    double sx = 1.0, sy = 1.0;
    (void)sx; (void)sy;
    // Brushes are anchored at the painter's origin, not at the filled rectangle; without this
    // shift the pattern would not start at the corner of dst.
    t.translate(dst.x(), dst.y());
    brush.setTransform(t);
    p.fillRect(dst, brush);
}

// With cap insets the image is cut into a 3 by 3 grid: the corners keep their size, and the edges
// and centre stretch or tile to fill the rest. The opacity multiplies what the painter already
// has, so it combines with Canvas::setAlpha, and is put back at the end.
void paintImage(QPainter& p, const Image& image, const QRectF& target, double opacity) {
    const QImage& img = image.impl().image();
    if (img.isNull() || target.isEmpty()) return;
    double old = p.opacity();
    if (opacity < 1) p.setOpacity(old * opacity);
    EdgeInsets c = image.capInsets();
    if (c.isZero()) {
        p.drawImage(target, img, QRectF(img.rect()));
    } else {
        // For a 60 pixel wide image at scale 2 with left and right caps of 10, l and r are 20
        // pixels and tl and tr are 10 units.
        double s = image.scale();
        bool tile = image.resizingMode() == ImageResizingMode::Tile;
        double iw = img.width(), ih = img.height();
        // Caps in pixels of the image, clamped to its size.
        double l = std::min(c.left * s, iw), r = std::min(c.right * s, iw - l);
        double t = std::min(c.top * s, ih), b = std::min(c.bottom * s, ih - t);
        // Caps in points of the target, shrunk when the target is smaller.
        double tl = l / s, tr = r / s, tt = t / s, tb = b / s;
        // Both caps shrink by the same factor so that they meet without overlapping: caps of 10
        // and 10 in a target 15 wide become 7.5 each, and the middle column is left with no width.
        if (tl + tr > target.width() && tl + tr > 0) {
            double k = target.width() / (tl + tr);
            tl *= k; tr *= k;
        }
        if (tt + tb > target.height() && tt + tb > 0) {
            double k = target.height() / (tt + tb);
            tt *= k; tb *= k;
        }
        // Four grid lines per axis bound three cells. A 60 pixel image with 20 pixel caps is cut
        // at 0, 20, 40 and 60; on a target from 0 to 100 with caps of 10 these map to 0, 10, 90
        // and 100.
        double sxs[4] = {0, l, iw - r, iw}, sys[4] = {0, t, ih - b, ih};
        double dxs[4] = {target.left(), target.left() + tl, target.right() - tr, target.right()};
        double dys[4] = {target.top(), target.top() + tt, target.bottom() - tb, target.bottom()};
        for (int yi = 0; yi < 3; ++yi)
            for (int xi = 0; xi < 3; ++xi) {
                QRectF src(sxs[xi], sys[yi], sxs[xi + 1] - sxs[xi], sys[yi + 1] - sys[yi]);
                QRectF dst(dxs[xi], dys[yi], dxs[xi + 1] - dxs[xi], dys[yi + 1] - dys[yi]);
                // Caps that use up the whole image leave no source for the middle. One pixel is
                // borrowed there, so the gap in the target is still painted.
                if (src.width() <= 0 && dst.width() > 0) src.setWidth(1);
                if (src.height() <= 0 && dst.height() > 0) src.setHeight(1);
                // Corners, where neither index is 1, are never tiled.
                drawPart(p, img, dst, src, tile && (xi == 1 || yi == 1));
            }
    }
    if (opacity < 1) p.setOpacity(old);
}

Canvas::Canvas(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Canvas::~Canvas() = default;

// The painter's own save does not cover the colours and shadow held in Impl, so they are pushed
// alongside it. Each push here must match one painter save.
void Canvas::save() {
    impl_->painter->save();
    impl_->stack.emplace_back(impl_->fill, impl_->stroke, impl_->shadow);
}

void Canvas::restore() {
    // A restore without a matching save is ignored, and the painter is left alone too, so the two
    // stacks cannot drift apart.
    if (impl_->stack.empty()) return;
    impl_->painter->restore();
    std::tie(impl_->fill, impl_->stroke, impl_->shadow) = impl_->stack.back();
    impl_->stack.pop_back();
}

void Canvas::translate(double dx, double dy) { impl_->painter->translate(dx, dy); }
void Canvas::scale(double sx, double sy) { impl_->painter->scale(sx, sy); }
// QPainter takes degrees.
void Canvas::rotate(double radians) { impl_->painter->rotate(radians * 180.0 / M_PI); }
void Canvas::concat(const AffineTransform& t) { impl_->painter->setTransform(qt::toQt(t), true); }

// Qt composes as local times base, so multiplying by the inverse base on the right leaves what was
// applied since the canvas was made. The result omits any scale the painter already had then.
AffineTransform Canvas::transform() const {
    QTransform rel = impl_->painter->transform() * impl_->base.inverted();
    return qt::fromQtAffine(rel);
}

// Clips only ever narrow, since each one intersects with the last. Widening again takes a restore
// to an earlier save.
void Canvas::clipToRect(const Rect& r) { impl_->painter->setClipRect(qt::toQt(r), Qt::IntersectClip); }
void Canvas::clipToPath(const Path& p, FillRule rule) {
    QPainterPath q = qt::toQt(p);
    q.setFillRule(rule == FillRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    impl_->painter->setClipPath(q, Qt::IntersectClip);
}
// The result is in current user coordinates. Without a clip the whole device is the bound, mapped
// back through the inverse transform; under a rotation that gives the enclosing rectangle, which
// is larger than the visible area.
Rect Canvas::clipBounds() const {
    if (!impl_->painter->hasClipping()) {
        QPaintDevice* d = impl_->painter->device();
        QRectF dev(0, 0, d->width(), d->height());
        return qt::fromQt(impl_->painter->transform().inverted().mapRect(dev));
    }
    return qt::fromQt(impl_->painter->clipBoundingRect());
}

// Leaves the painter's brush alone, because the fills hand this colour over explicitly. The stroke
// colour differs: strokes use the painter's pen, so it has to be written there as well.
void Canvas::setFillColor(Color c) { impl_->fill = qt::toQt(c); }
void Canvas::setStrokeColor(Color c) {
    impl_->stroke = qt::toQt(c);
    QPen pen = impl_->painter->pen();
    pen.setColor(impl_->stroke);
    impl_->painter->setPen(pen);
}
void Canvas::setLineWidth(double w) {
    // The pen refuses widths from 2^15 on (a line in map units at a far zoom
    // asks for such), with a console line each time: clamp, and NaN is 0.
    constexpr double kWidestPen = 32767.0;
    QPen pen = impl_->painter->pen();
    pen.setWidthF(w > 0 ? std::min(w, kWidestPen) : 0.0);
    impl_->painter->setPen(pen);
}
void Canvas::setLineCap(LineCap c) {
    QPen pen = impl_->painter->pen();
    pen.setCapStyle(c == LineCap::Round ? Qt::RoundCap : c == LineCap::Square ? Qt::SquareCap : Qt::FlatCap);
    impl_->painter->setPen(pen);
}
void Canvas::setLineJoin(LineJoin j) {
    QPen pen = impl_->painter->pen();
    pen.setJoinStyle(j == LineJoin::Round ? Qt::RoundJoin : j == LineJoin::Bevel ? Qt::BevelJoin : Qt::MiterJoin);
    impl_->painter->setPen(pen);
}
void Canvas::setMiterLimit(double m) {
    QPen pen = impl_->painter->pen();
    pen.setMiterLimit(m);
    impl_->painter->setPen(pen);
}
// Set the line width before the dashes. The pattern is stored relative to the width at the time of
// this call, so a later setLineWidth stretches it. With width 2, lengths {6, 3} are stored as {3,
// 1.5}. An empty list goes back to a solid line.
void Canvas::setLineDash(double phase, const std::vector<double>& lengths) {
    QPen pen = impl_->painter->pen();
    if (lengths.empty()) {
        pen.setStyle(Qt::SolidLine);
    } else {
        // Qt's dash lengths are in units of the pen width.
        double w = pen.widthF() > 0 ? pen.widthF() : 1;
        QList<qreal> pattern;
        // The floor of 0.01 keeps zero or negative lengths out of the pattern.
        for (double l : lengths) pattern << std::max(l, 0.01) / w;
        // Qt needs dash and gap in pairs, so an odd list is repeated once: {1, 2, 3} becomes {1,
        // 2, 3, 1, 2, 3}.
        if (pattern.size() % 2) pattern << pattern;
        pen.setDashPattern(pattern);
        pen.setDashOffset(phase / w);
    }
    impl_->painter->setPen(pen);
}
// Replaces the current opacity instead of multiplying it; nested alpha has to be multiplied by the
// caller.
void Canvas::setAlpha(double a) { impl_->painter->setOpacity(std::clamp(a, 0.0, 1.0)); }
void Canvas::setBlendMode(BlendMode m) {
    QPainter::CompositionMode q = QPainter::CompositionMode_SourceOver;
    switch (m) {
        case BlendMode::Normal: break;
        case BlendMode::Copy: q = QPainter::CompositionMode_Source; break;
        case BlendMode::Clear: q = QPainter::CompositionMode_Clear; break;
        case BlendMode::Multiply: q = QPainter::CompositionMode_Multiply; break;
        case BlendMode::Screen: q = QPainter::CompositionMode_Screen; break;
        case BlendMode::SourceIn: q = QPainter::CompositionMode_SourceIn; break;
        case BlendMode::DestinationIn: q = QPainter::CompositionMode_DestinationIn; break;
        case BlendMode::DestinationOut: q = QPainter::CompositionMode_DestinationOut; break;
        case BlendMode::Plus: q = QPainter::CompositionMode_Plus; break;
    }
    impl_->painter->setCompositionMode(q);
}
// Offset and blur are in user units: they are applied under the transform in force when a shape is
// drawn, so they scale and rotate with it.
void Canvas::setShadow(Size offset, double blur, Color color) {
    impl_->shadow = {true, QPointF(offset.width, offset.height), blur, qt::toQt(color)};
}
void Canvas::clearShadow() { impl_->shadow.on = false; }
void Canvas::setAntialias(bool on) { impl_->painter->setRenderHint(QPainter::Antialiasing, on); }

namespace {
// A cheap shadow: the shape offset and painted in the shadow colour, with a
// few widening passes for blur.
void shadowFill(Canvas::Impl& c, const QPainterPath& path) {
    // A fully transparent shadow is skipped like one that is off. Callers run this before painting
    // the shape, so that the shape covers its shadow.
    if (!c.shadow.on || c.shadow.color.alpha() == 0) return;
    QPainter& p = *c.painter;
    p.save();
    p.translate(c.shadow.offset);
    int passes = c.shadow.blur > 0 ? 3 : 1;
    QColor col = c.shadow.color;
    // The alpha is shared out because the passes overlap: where all three lie on each other they
    // build up to nearly the wanted strength, and the outer rim, covered once, stays faint.
    col.setAlphaF(col.alphaF() / passes);
    for (int i = 0; i < passes; ++i) {
        // Goes from widest to narrowest. A blur of 6 grows the shape by 3, then 2, then 1. The
        // stroke is twice as wide because half of it falls inside the path.
        double grow = c.shadow.blur * (passes - i) / passes / 2;
        QPainterPathStroker st;
        st.setWidth(grow * 2);
        QPainterPath shape = grow > 0 ? path.united(st.createStroke(path)) : path;
        p.fillPath(shape, col);
    }
    p.restore();
}
}  // namespace

void Canvas::fillRect(const Rect& r) {
    QPainterPath path;
    path.addRect(qt::toQt(r));
    shadowFill(*impl_, path);
    impl_->painter->fillRect(qt::toQt(r), impl_->fill);
}
void Canvas::fillRect(const Rect& r, Color c) {
    // The colour is swapped in temporarily so that the shadow handling of the other overload
    // applies here too. The canvas's fill colour is the same afterwards.
    QColor old = impl_->fill;
    impl_->fill = qt::toQt(c);
    fillRect(r);
    impl_->fill = old;
}
void Canvas::strokeRect(const Rect& r) {
    // drawRect would also fill with the painter's brush, which makeCanvas sets to black. Leaving
    // the brush off does no harm, as the fills in Canvas pass their own.
    impl_->painter->setBrush(Qt::NoBrush);
    impl_->painter->drawRect(qt::toQt(r));
}
void Canvas::clearRect(const Rect& r) {
    // Clear mode erases to transparent, where a normal fill with a transparent colour would change
    // nothing. The previous mode is put back for later drawing.
    auto mode = impl_->painter->compositionMode();
    impl_->painter->setCompositionMode(QPainter::CompositionMode_Clear);
    impl_->painter->fillRect(qt::toQt(r), Qt::transparent);
    impl_->painter->setCompositionMode(mode);
}
void Canvas::fillEllipse(const Rect& r) { fillPath(Path::ellipse(r)); }
void Canvas::strokeEllipse(const Rect& r) { strokePath(Path::ellipse(r)); }
void Canvas::fillPath(const Path& p, FillRule rule) {
    QPainterPath q = qt::toQt(p);
    q.setFillRule(rule == FillRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    shadowFill(*impl_, q);
    impl_->painter->fillPath(q, impl_->fill);
}
void Canvas::strokePath(const Path& p) {
    QPainterPath q = qt::toQt(p);
    if (impl_->shadow.on) {
        // The shadow must follow the stroke, not the enclosed area, so the line is turned into an
        // outline first, with the pen's width, caps, joins and dashes.
        QPainterPathStroker st(impl_->painter->pen());
        shadowFill(*impl_, st.createStroke(q));
    }
    impl_->painter->strokePath(q, impl_->painter->pen());
}
void Canvas::drawLine(Point a, Point b) { impl_->painter->drawLine(qt::toQt(a), qt::toQt(b)); }
void Canvas::strokeLines(const std::vector<Point>& pts) {
    Path p;
    p.addLines(pts);
    strokePath(p);
}

static QGradientStops stopsOf(const Gradient& g) {
    QGradientStops s;
    for (auto& st : g.stops) s.push_back({st.location, qt::toQt(st.color)});
    // Qt gives a gradient without stops a black to white ramp. One transparent stop makes an empty
    // gradient paint nothing visible.
    if (s.isEmpty()) s.push_back({0, Qt::transparent});
    return s;
}

// Fills a band between the lines through start and end, perpendicular to the axis and far longer
// than usual drawings. The options push either edge out along the axis, where PadSpread continues
// the end colours. From (0, 0) to (10, 0) without options it covers x from 0 to 10 only.
void Canvas::drawLinearGradient(const Gradient& g, Point start, Point end, unsigned options) {
    QLinearGradient lg(qt::toQt(start), qt::toQt(end));
    lg.setStops(stopsOf(g));
    lg.setSpread(QGradient::PadSpread);
    double dx = end.x - start.x, dy = end.y - start.y, len = std::hypot(dx, dy);
    constexpr double kBig = 1e5;
    QPainterPath band;
    // Without a direction the unit vector below would divide by zero, so coinciding points draw
    // nothing.
    if (len <= 0) return;
    double ux = dx / len, uy = dy / len, px = -uy * kBig, py = ux * kBig;
    double before = (options & DrawsBeforeStartLocation) ? kBig : 0;
    double after = (options & DrawsAfterEndLocation) ? kBig : 0;
    QPointF s0(start.x - ux * before, start.y - uy * before), e0(end.x + ux * after, end.y + uy * after);
    band.moveTo(s0.x() + px, s0.y() + py);
    band.lineTo(e0.x() + px, e0.y() + py);
    band.lineTo(e0.x() - px, e0.y() - py);
    band.lineTo(s0.x() - px, s0.y() - py);
    band.closeSubpath();
    impl_->painter->fillPath(band, QBrush(lg));
}

void Canvas::drawRadialGradient(const Gradient& g, Point c0, double r0, Point c1, double r1, unsigned options) {
    // Qt takes the end circle first and the starting circle as the focal one, hence the swapped
    // order.
    QRadialGradient rg(qt::toQt(c1), r1, qt::toQt(c0), r0);
    rg.setStops(stopsOf(g));
    QPainterPath area;
    // Painting past the end circle means covering all that is visible; the extra unit on each side
    // keeps the edges of the clip fully covered.
    if (options & DrawsAfterEndLocation) area.addRect(qt::toQt(clipBounds()).adjusted(-1, -1, 1, 1));
    else area.addEllipse(qt::toQt(c1), r1, r1);
    impl_->painter->fillPath(area, QBrush(rg));
}

void Canvas::drawImage(const Image& image, const Rect& rect, double alpha) {
    paintImage(*impl_->painter, image, qt::toQt(rect), alpha);
}
void Canvas::drawImage(const Image& image, Point at, double alpha) {
    drawImage(image, Rect(at, image.size()), alpha);
}
void Canvas::drawImageTiled(const Image& image, const Rect& rect) {
    QBrush brush(image.impl().image());
    QTransform t;
    // Qt applies the later call first: image pixels are scaled down to units, then moved to the
    // corner of rect. A 40 pixel tile at scale 2 repeats every 20 units.
    t.translate(rect.x(), rect.y());
    t.scale(1.0 / image.scale(), 1.0 / image.scale());
    brush.setTransform(t);
    impl_->painter->fillRect(qt::toQt(rect), brush);
}

void Canvas::drawText(const std::string& utf8, Point origin, const Font& font, Color color) {
    if (font.isNull() || utf8.empty()) return;
    QPainter& p = *impl_->painter;
    p.save();
    p.setFont(qt::toQt(font));
    p.setPen(qt::toQt(color));
    // Qt places text by its baseline, so the ascender is added to keep origin at the top of the
    // line.
    p.drawText(QPointF(origin.x, origin.y + font.ascender()), qt::toQt(utf8));
    p.restore();
}

// Lays the text out to the width of rect and returns the size used. A height of zero or less means
// no limit on height. The returned height counts whole lines, so it can exceed rect when the last
// one is cut by the clip.
Size Canvas::drawText(const std::string& utf8, const Rect& rect, const Font& font, Color color,
                      TextAlignment alignment, LineBreakMode mode, int maxLines) {
    if (font.isNull() || utf8.empty()) return {};
    auto lines = font.layoutLines(utf8, rect.width(), mode, maxLines);
    QPainter& p = *impl_->painter;
    p.save();
    p.setFont(qt::toQt(font));
    p.setPen(qt::toQt(color));
    if (mode == LineBreakMode::Clip || rect.height() > 0) p.setClipRect(qt::toQt(rect), Qt::IntersectClip);
    double lh = font.lineHeight(), y = rect.y(), maxW = 0;
    for (const auto& line : lines) {
        // A line is drawn if its top lies inside rect, and the first one in any case. With height
        // 30 and lines of 12, tops at 0, 12 and 24 are drawn and the loop stops at 36. The 0.01
        // absorbs rounding when the lines fit exactly.
        if (rect.height() > 0 && y - rect.y() >= rect.height() - 0.01 && &line != &lines.front()) break;
        double w = font.widthOfText(line);
        maxW = std::max(maxW, w);
        double x = rect.x();
        if (alignment == TextAlignment::Center) x += (rect.width() - w) / 2;
        else if (alignment == TextAlignment::Right) x += rect.width() - w;
        p.drawText(QPointF(x, y + font.ascender()), qt::toQt(line));
        y += lh;
    }
    p.restore();
    return {std::min(maxW, rect.width() > 0 ? rect.width() : maxW), y - rect.y()};
}

// Lines break only at newlines; rect gives the origin and the width for alignment, and its height
// is not used. AttributedString::measure splits and sums in the same way, so change both together.
Size Canvas::drawAttributedText(const AttributedString& text, const Rect& rect, const Font& fallbackFont,
                                Color fallbackColor, TextAlignment alignment) {
    // Lines split at '\n'; each run keeps its font, colour and stroke.
    struct Piece {
        std::string text;
        // Borrowed from the run, so a Piece must not outlive it.
        const TextAttributes* attrs;
    };
    std::vector<std::vector<Piece>> lines(1);
    for (const auto& run : text.runs()) {
        std::size_t start = 0;
        for (;;) {
            auto nl = run.text.find('\n', start);
            // A piece is pushed even when it is empty, so a blank line between newlines takes its
            // height from its run's font. Only a text without runs leaves a line with no pieces.
            lines.back().push_back({run.text.substr(start, nl == std::string::npos ? std::string::npos : nl - start),
                                    &run.attributes});
            if (nl == std::string::npos) break;
            lines.emplace_back();
            start = nl + 1;
        }
    }
    QPainter& p = *impl_->painter;
    p.save();
    double y = rect.y(), maxW = 0;
    for (const auto& line : lines) {
        // The whole line is measured before any of it is drawn: alignment needs the full width,
        // and mixed fonts share one baseline set by the tallest ascender.
        double w = 0, asc = 0, lh = 0;
        for (const auto& pc : line) {
            Font f = pc.attrs->font.value_or(fallbackFont);
            w += f.widthOfText(pc.text) + pc.attrs->kern * double(pc.text.size());
            asc = std::max(asc, f.ascender());
            lh = std::max(lh, f.lineHeight());
        }
        if (line.empty()) lh = fallbackFont.lineHeight(), asc = fallbackFont.ascender();
        maxW = std::max(maxW, w);
        double x = rect.x();
        if (alignment == TextAlignment::Center) x += (rect.width() - w) / 2;
        else if (alignment == TextAlignment::Right) x += rect.width() - w;
        for (const auto& pc : line) {
            Font f = pc.attrs->font.value_or(fallbackFont);
            QColor col = qt::toQt(pc.attrs->color.value_or(fallbackColor));
            double adv = f.widthOfText(pc.text) + pc.attrs->kern * double(pc.text.size());
            if (pc.attrs->backgroundColor)
                p.fillRect(QRectF(x, y, adv, lh), qt::toQt(*pc.attrs->backgroundColor));
            // A positive stroke width draws outlined letters only, a negative one fills them as
            // well. With a 20 point font, a width of 3 gives a pen of 0.6.
            if (pc.attrs->strokeWidth != 0) {
                QPainterPath tp;
                tp.addText(QPointF(x, y + asc), qt::toQt(f), qt::toQt(pc.text));
                if (pc.attrs->strokeWidth < 0) p.fillPath(tp, col);
                // Stroke width is a percentage of the font size.
                QPen pen(qt::toQt(pc.attrs->strokeColor.value_or(pc.attrs->color.value_or(fallbackColor))),
                         std::abs(pc.attrs->strokeWidth) * f.pointSize() / 100.0);
                p.strokePath(tp, pen);
            } else {
                p.setFont(qt::toQt(f));
                p.setPen(col);
                QFont qf = qt::toQt(f);
                if (pc.attrs->kern != 0) {
                    // Set on a copy of the font, so that the spacing Qt draws with matches the
                    // kern added to the advance.
                    qf.setLetterSpacing(QFont::AbsoluteSpacing, pc.attrs->kern);
                    p.setFont(qf);
                }
                p.drawText(QPointF(x, y + asc), qt::toQt(pc.text));
            }
            // Thickness follows the font size with a floor: 2 at 32 points, 0.5 at 8 points and
            // below.
            if (pc.attrs->underline) p.fillRect(QRectF(x, y + asc + 1.5, adv, std::max(0.5, f.pointSize() / 16)), col);
            x += adv;
        }
        y += lh;
    }
    p.restore();
    return {maxW, y - rect.y()};
}

// The scale given at creation; Canvas::scale does not change it.
double Canvas::pixelScale() const { return impl_->scale; }

void AttributedString::append(const AttributedString& other) {
    runs_.insert(runs_.end(), other.runs_.begin(), other.runs_.end());
}

// An empty string still measures one fallback line, and a trailing newline adds a line. The result
// is rounded up so that a box of this size holds the text.
Size AttributedString::measure(const Font& fallback) const {
    double w = 0, h = 0, lineW = 0, lineH = 0;
    auto endLine = [&] {
        w = std::max(w, lineW);
        h += lineH > 0 ? lineH : fallback.lineHeight();
        lineW = lineH = 0;
    };
    for (const auto& run : runs_) {
        Font f = run.attributes.font.value_or(fallback);
        std::size_t start = 0;
        for (;;) {
            auto nl = run.text.find('\n', start);
            std::string part = run.text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            lineW += f.widthOfText(part) + run.attributes.kern * double(part.size());
            lineH = std::max(lineH, f.lineHeight());
            if (nl == std::string::npos) break;
            endLine();
            start = nl + 1;
        }
    }
    endLine();
    return {std::ceil(w), std::ceil(h)};
}

// ---- ImageContext

struct ImageContext::Impl {
    // The order matters: members are destroyed from last to first, so the canvas goes before the
    // painter it points to, and the painter before the image it paints on.
    QImage image;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<Canvas> canvas;
    Size size;
    double scale = 1;
};

ImageContext::ImageContext(Size points, double scale, bool opaque) : impl_(std::make_unique<Impl>()) {
    qt::ensureGui();
    if (scale <= 0) scale = Screen::main().scale();
    // The small subtraction stops rounding noise from adding a pixel: 100.0000001 gives 100, not
    // 101. At least one pixel remains for an empty size.
    int h = std::clamp(int(std::ceil(points.height * scale - 1e-6)), 1, 16384);
    // A long strip (a song's waveform) runs wider than a square: the area is what stays bounded.
    int w = std::clamp(int(std::min(std::ceil(points.width * scale - 1e-6), 1e9)), 1, std::max(16384, (1 << 28) / h));
    impl_->image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    impl_->image.setDotsPerMeterX(int(std::lround(kDotsPerMeter72)));
    impl_->image.setDotsPerMeterY(int(std::lround(kDotsPerMeter72)));
    // A new QImage holds uninitialised pixels, so it is filled before anything is painted.
    impl_->image.fill(opaque ? Qt::black : Qt::transparent);
    impl_->size = points;
    impl_->scale = scale;
    impl_->painter = std::make_unique<QPainter>(&impl_->image);
    // Scaled before makeCanvas, so the factor belongs to the canvas's base and callers draw in
    // points.
    impl_->painter->scale(scale, scale);
    impl_->canvas = makeCanvas(*impl_->painter, scale);
}

ImageContext::~ImageContext() {
    // After takeImage both are already null, and this does nothing.
    impl_->canvas.reset();
    if (impl_->painter) impl_->painter->end();
}

// Must not be called after takeImage, which destroys the canvas.
Canvas& ImageContext::canvas() { return *impl_->canvas; }

std::shared_ptr<Image> ImageContext::makeImage() const {
    // The deep copy detaches the result, so drawing can go on without changing images already
    // handed out.
    return qt::makeImage(impl_->image.copy(), impl_->scale);
}

// Hands over the pixels without copying and ends the drawing. The painter has to finish first,
// since it points at the image being moved away. Only size and scale stay meaningful afterwards.
std::shared_ptr<Image> ImageContext::takeImage() {
    impl_->canvas.reset();
    if (impl_->painter) impl_->painter->end();
    impl_->painter.reset();
    return qt::makeImage(std::move(impl_->image), impl_->scale);
}

Size ImageContext::size() const { return impl_->size; }
double ImageContext::scale() const { return impl_->scale; }

// Returns only once paint has run, whichever thread ran it. The caller blocks meanwhile, so paint
// must not need a lock the caller holds. A caller that is itself a pool thread paints inline;
// waiting there for another could stall when all of them are busy.
void paintWithoutHandOvers(const std::function<void()>& paint, int rows) {
    QThreadPool* pool = QThreadPool::globalInstance();
    // Below Qt's split there is nothing to hand over; the thread checker sees
    // no order through Qt's own queue, so its builds paint inline too.
    if (!pool || pool->contains(QThread::currentThread()) || rows < kHandOverRows || fnd::kThreadSanitizer) {
        paint();
        return;
    }
    // Standard primitives on both sides, so that the order painting needs is the checkers' to see.
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    // Held across the start, so the job cannot get past its first lock until the wait below
    // releases the mutex.
    std::unique_lock lock(mutex);
    // Capturing by reference works because this frame stays alive until done is seen.
    pool->start([&] {
        {
            std::lock_guard started(mutex);  // after everything the caller did before the hand-over
        }
        paint();
        // Notifying while the mutex is held matters: the caller cannot wake, return and destroy cv
        // before notify_one is through with it.
        std::lock_guard finished(mutex);
        done = true;
        cv.notify_one();
    });
    cv.wait(lock, [&] { return done; });
}

}  // namespace ui
