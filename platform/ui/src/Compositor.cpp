// The compositor: draws a layer tree with QPainter into a bitmap, software
// only, and redraws only what changed since the last frame.
#include "ui/Compositor.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <typeinfo>
#include <utility>

#include "CanvasImpl.h"
#include "FontImpl.h"
#include "ImageImpl.h"
#include "LayerInternal.h"
#include "QtSupport.h"
#include "ui/Animation.h"
#include "ui/ExternalContentLayer.h"
#include "ui/Layer.h"
#include "ui/Screen.h"

namespace ui {

namespace {

QImage newBitmap(int w, int h) {
    QImage img(std::max(1, w), std::max(1, h), QImage::Format_ARGB32_Premultiplied);
    img.setDotsPerMeterX(int(std::lround(kDotsPerMeter72)));
    img.setDotsPerMeterY(int(std::lround(kDotsPerMeter72)));
    img.fill(Qt::transparent);
    return img;
}

// Three box blurs approximate a gaussian of sigma; alpha only.
void blurAlpha(std::vector<std::uint8_t>& a, int w, int h, double sigma) {
    if (sigma < 0.3) return;
    int r = std::max(1, int(std::lround(std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0) / 2.0)));
    std::vector<std::uint8_t> tmp(a.size());
    auto pass = [&](std::vector<std::uint8_t>& src, std::vector<std::uint8_t>& dst, bool horizontal) {
        int n = horizontal ? w : h, lines = horizontal ? h : w;
        int step = horizontal ? 1 : w, lineStep = horizontal ? w : 1;
        int div = 2 * r + 1;
        for (int l = 0; l < lines; ++l) {
            const std::uint8_t* s = src.data() + std::size_t(l) * lineStep;
            std::uint8_t* d = dst.data() + std::size_t(l) * lineStep;
            int sum = 0;
            for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < n) ? s[i * step] : 0;
            for (int i = 0; i < n; ++i) {
                d[i * step] = std::uint8_t(sum / div);
                int add = i + r + 1, rem = i - r;
                if (add < n) sum += s[add * step];
                if (rem >= 0) sum -= s[rem * step];
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(a, tmp, true);
        pass(tmp, a, false);
    }
}

double transformScale(const QTransform& t) {
    double det = std::abs(t.m11() * t.m22() - t.m12() * t.m21());
    return std::max(0.01, std::sqrt(det));
}

QRectF contentsRectFor(const Image& img, const Rect& b, ContentsGravity g) {
    Size s = img.size();
    double w = s.width, h = s.height;
    double x = b.x(), y = b.y(), bw = b.width(), bh = b.height();
    switch (g) {
        case ContentsGravity::Resize: return {x, y, bw, bh};
        case ContentsGravity::ResizeAspect:
        case ContentsGravity::ResizeAspectFill: {
            if (w <= 0 || h <= 0) return {x, y, bw, bh};
            double k = g == ContentsGravity::ResizeAspect ? std::min(bw / w, bh / h) : std::max(bw / w, bh / h);
            return {x + (bw - w * k) / 2, y + (bh - h * k) / 2, w * k, h * k};
        }
        case ContentsGravity::Center: return {x + (bw - w) / 2, y + (bh - h) / 2, w, h};
        case ContentsGravity::Top: return {x + (bw - w) / 2, y, w, h};
        case ContentsGravity::Bottom: return {x + (bw - w) / 2, y + bh - h, w, h};
        case ContentsGravity::Left: return {x, y + (bh - h) / 2, w, h};
        case ContentsGravity::Right: return {x + bw - w, y + (bh - h) / 2, w, h};
        case ContentsGravity::TopLeft: return {x, y, w, h};
        case ContentsGravity::TopRight: return {x + bw - w, y, w, h};
        case ContentsGravity::BottomLeft: return {x, y + bh - h, w, h};
        case ContentsGravity::BottomRight: return {x + bw - w, y + bh - h, w, h};
    }
    return {x, y, bw, bh};
}

}  // namespace

struct LayerRenderer {
    QPainter* painter = nullptr;
    double scale = 1;
    bool pres = true;
    fnd::Micros now = 0;
    const QRegion* region = nullptr;  // cull against (device pixels) at top level
    QRect regionBounds;               // its bounding rect
    const std::vector<QRect>* pieces = nullptr;  // the region's rects
    int innerClips = 0;                          // clips inside the region's that are not whole-pixel boxes
    std::optional<QRect> clipBox;                // the whole-pixel boxes' intersection, in device pixels
    RenderStats* stats = nullptr;
    Layer* skipTransitionOn = nullptr;
    Layer* rasterizing = nullptr;  // drawn into its own cache: its opacity comes later
    // A frame composed around a live picture (`Compositor::Impl::path`: the root down to it) in
    // passes: what is drawn before the picture, the picture alone, and what is drawn after it.
    enum class Pass { All, Below, Picture, Above };
    Pass pass = Pass::All;
    const std::vector<Layer*>* path = nullptr;
    std::size_t pathAt = 0;  // layers of the path being drawn

    // A renderer drawing with `p` (antialiased, images smoothed) at `scale`, as of now.
    static LayerRenderer on(QPainter& p, double scale, bool pres) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        LayerRenderer r;
        r.painter = &p;
        r.scale = scale;
        r.pres = pres;
        r.now = fnd::Clock::current().now();
        return r;
    }

    static const LayerProps& values(const Layer& l, bool pres) { return pres ? l.presentation() : l.model(); }

    static std::vector<Layer*> ordered(const Layer& l, bool pres) {
        std::vector<Layer*> out;
        out.reserve(l.sublayers().size());
        bool sorted = true;
        double last = -1e300;
        for (auto& s : l.sublayers()) {
            double z = values(*s, pres).zPosition;
            if (z < last) sorted = false;
            last = z;
            out.push_back(s.get());
        }
        if (!sorted)
            std::stable_sort(out.begin(), out.end(), [pres](Layer* a, Layer* b) {
                return values(*a, pres).zPosition < values(*b, pres).zPosition;
            });
        return out;
    }

    static bool hasVisibleSublayers(const Layer& l, bool pres) {
        for (auto& s : l.sublayers()) {
            const auto& v = values(*s, pres);
            if (!v.hidden && v.opacity > 0) return true;
        }
        return false;
    }

    const RunningAnimation* transitionOf(Layer& l) const {
        if (!pres || &l == skipTransitionOn) return nullptr;
        for (auto& ra : l.internal().animations)
            if (dynamic_cast<const Transition*>(ra.anim.get()) && ra.snapshot) return &ra;
        return nullptr;
    }

    // Turned away from the viewer: the mapped corners wind the other way.
    static bool backFacing(const QTransform& t, const Rect& b) {
        QPointF a = t.map(QPointF(b.minX(), b.minY())), c = t.map(QPointF(b.maxX(), b.minY())),
                d = t.map(QPointF(b.minX(), b.maxY()));
        double cross = (c.x() - a.x()) * (d.y() - a.y()) - (c.y() - a.y()) * (d.x() - a.x());
        return cross < 0;
    }

    static QTransform childTransform(Layer& child, const QTransform& parentToDevice, bool pres) {
        return qt::toQt(child.localToParent(pres)) * parentToDevice;
    }

    // Nothing of the subtree reaches the damage: its measured rect misses the region.
    bool culled(Layer& l) const {
        const Rect& sub = l.internal().nextSub;
        if (sub.isNull()) return true;
        QRect dev = QRectF(sub.x() * scale, sub.y() * scale, sub.width() * scale, sub.height() * scale)
                        .toAlignedRect()
                        .adjusted(-1, -1, 1, 1);
        // The bounding box first: most layers lie apart from a small damage.
        return !regionBounds.intersects(dev) || !region->intersects(dev);
    }

    // `l` is the next layer of the path.
    bool nextOnPath(const Layer& l) const { return path && pathAt < path->size() && (*path)[pathAt] == &l; }
    // The sublayer of `l` that the path goes through, when `l` is on it (entered).
    Layer* pathChildOf(const Layer& l) const {
        return path && pathAt > 0 && pathAt < path->size() && (*path)[pathAt - 1] == &l ? (*path)[pathAt] : nullptr;
    }
    // The layers the passes split at draw nothing of their own after their sublayers, so that
    // everything drawn after the picture is what lies above it.
    static bool splitsCleanly(const Layer& l, const LayerProps& v) {
        const bool subs = hasVisibleSublayers(l, true);
        return !l.mask() && !l.shouldRasterize() && !(v.opacity < 0.999 && subs) &&
               !(v.masksToBounds && v.cornerRadius > 0 && subs) && (v.borderWidth <= 0 || v.borderColor.a <= 0);
    }

    void drawLayer(Layer& l, const QTransform& toDevice, double opacity, bool topLevel) {
        if (path && nextOnPath(l)) {
            if (pathAt + 1 == path->size() && pass != Pass::Picture) return;  // the picture itself
            ++pathAt;
            drawLayerOf(l, toDevice, opacity, topLevel);
            --pathAt;
            return;
        }
        drawLayerOf(l, toDevice, opacity, topLevel);
    }

    void drawLayerOf(Layer& l, const QTransform& toDevice, double opacity, bool topLevel) {
        if (stats) ++stats->layersVisited;
        // Culled before anything else is worked out for it (a frame looks at every layer near the damage).
        if (topLevel && region && culled(l)) return;
        if (auto tr = transitionOf(l)) {
            drawTransition(l, *tr, toDevice, opacity);
            return;
        }
        const LayerProps& v = values(l, pres);
        double own = &l == rasterizing ? 1.0 : v.opacity;
        if (v.hidden || own <= 0.002 || opacity <= 0.002) return;
        if (!v.doubleSided && backFacing(toDevice, v.bounds)) return;
        if (l.shouldRasterize() && &l != rasterizing && !onlyARectangle(l, v)) {
            drawRasterized(l, v, toDevice, opacity);
            return;
        }
        bool subs = hasVisibleSublayers(l, pres);
        bool rounded = v.cornerRadius > 0;
        bool needsGroup = (own < 0.999 && subs) || l.mask() || (v.masksToBounds && rounded && subs);
        if (!needsGroup) {
            drawContent(*painter, l, v, toDevice, opacity * own, topLevel);
            return;
        }
        // Offscreen group over the device area of the subtree.
        QRectF area = toDevice.mapRect(qt::toQt(v.masksToBounds ? v.bounds : localSubtreeBounds(l)));
        QRect devRect = area.toAlignedRect().adjusted(-2, -2, 2, 2) & QRect(0, 0, painter->device()->width(), painter->device()->height());
        if (region) devRect &= region->boundingRect();
        if (devRect.isEmpty()) return;
        QImage tmp = newBitmap(devRect.width(), devRect.height());
        QTransform shifted = toDevice * QTransform::fromTranslate(-devRect.x(), -devRect.y());
        {
            QPainter tp(&tmp);
            QPainter* saved = painter;
            const QRegion* savedRegion = region;
            painter = &tp;
            region = nullptr;
            drawContent(tp, l, v, shifted, 1.0, false, /*skipBorder=*/true);
            if (v.masksToBounds && rounded) {
                QImage maskImg = newBitmap(devRect.width(), devRect.height());
                QPainter mp(&maskImg);
                mp.setRenderHint(QPainter::Antialiasing, true);
                mp.setTransform(shifted);
                QPainterPath rr;
                rr.addRoundedRect(qt::toQt(v.bounds), v.cornerRadius, v.cornerRadius);
                mp.fillPath(rr, Qt::black);
                mp.end();
                tp.resetTransform();
                tp.setOpacity(1);
                tp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                tp.drawImage(0, 0, maskImg);
                tp.setCompositionMode(QPainter::CompositionMode_SourceOver);
            }
            if (auto m = l.mask()) {
                QImage maskImg = newBitmap(devRect.width(), devRect.height());
                QPainter mp(&maskImg);
                painter = &mp;
                // The mask sits in the layer's own coordinates.
                Projection mt = m->localToParent(pres);
                // localToParent of a mask has no superlayer: it is placed by its own frame.
                drawLayer(*m, qt::toQt(mt) * shifted, 1.0, false);
                mp.end();
                painter = &tp;
                tp.resetTransform();
                tp.setOpacity(1);
                tp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                tp.drawImage(0, 0, maskImg);
                tp.setCompositionMode(QPainter::CompositionMode_SourceOver);
            }
            drawBorder(tp, v, shifted, 1.0);
            tp.end();
            painter = saved;
            region = savedRegion;
        }
        painter->save();
        painter->resetTransform();
        painter->setOpacity(std::clamp(opacity * own, 0.0, 1.0));
        painter->drawImage(devRect.topLeft(), tmp);
        painter->restore();
    }

    // A plain layer whose whole drawing is one rectangle of a colour (its background, or a border
    // that fills it, such as a line): a cached bitmap of it would only be resampled on every frame,
    // at an angle through Qt's slowest path, for the same rectangle.
    static bool onlyARectangle(const Layer& l, const LayerProps& v) {
        return typeid(l) == typeid(Layer) && l.sublayers().empty() && !l.mask() && !l.contents() &&
               !l.drawsContent() && v.cornerRadius <= 0 && v.shadowOpacity <= 0 &&
               (v.borderWidth <= 0 || v.borderColor.a <= 0 || fillsBounds(v));
    }
    static bool fillsBounds(const LayerProps& v) {
        return v.cornerRadius <= 0 && v.borderWidth * 2 >= std::min(v.bounds.width(), v.bounds.height());
    }

    // A layer's clip to its bounds, inside the region's: kept as a box where it is one on whole
    // pixels. Returns what `popClip` takes back.
    std::optional<QRect> pushClip(QPainter& p, const QRectF& bounds) {
        std::optional<QRect> saved = clipBox;
        p.setClipRect(bounds, Qt::IntersectClip);
        const QTransform& t = p.transform();
        QRect px;
        if (t.type() <= QTransform::TxScale && t.m11() > 0 && t.m22() > 0 && wholePixels(t.mapRect(bounds), px))
            clipBox = clipBox ? (*clipBox & px) : px;
        else
            ++innerClips;
        return saved;
    }
    void popClip(const std::optional<QRect>& saved, bool wasBox) {
        if (!wasBox) --innerClips;
        clipBox = saved;
    }
    static bool wholePixels(const QRectF& dev, QRect& px) {
        const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
        if (!whole(dev.left()) || !whole(dev.top()) || !whole(dev.right()) || !whole(dev.bottom())) return false;
        px = QRect(int(std::lround(dev.left())), int(std::lround(dev.top())), int(std::lround(dev.width())),
                   int(std::lround(dev.height())));
        return true;
    }

    // Under a region of many rects Qt draws span by span, clipping every line, and hands larger work
    // to its worker threads. A fill or an image that lands on whole device pixels is drawn straight
    // into each of the region's rects it reaches instead (the clip is off meanwhile: the rects are
    // the clip); `draw(part, px)` draws the part `part` of `px`, the target in device pixels.
    template <class Draw>
    bool inPieces(QPainter& p, const QRectF& target, Draw&& draw) {
        if (!region || !pieces || innerClips > 0) return false;
        const QTransform t = p.transform();
        if (t.type() > QTransform::TxScale || t.m11() <= 0 || t.m22() <= 0) return false;
        QRect px;
        if (!wholePixels(t.mapRect(target), px)) return false;
        const QRect within = clipBox ? (px & *clipBox) : px;
        if (within.isEmpty() || !regionBounds.intersects(within)) return true;
        p.resetTransform();
        p.setClipping(false);
        for (const QRect& r : *pieces)
            if (const QRect part = r & within; !part.isEmpty()) draw(part, px);
        p.setClipping(true);
        p.setTransform(t);
        return true;
    }

    void fillRect(QPainter& p, const QRectF& r, const QColor& c) {
        if (!inPieces(p, r, [&](const QRect& part, const QRect&) { p.fillRect(part, c); })) p.fillRect(r, c);
    }

    // `q` one to one at device pixel `at`, nothing to smooth: blended straight, into each of the
    // region's rects it reaches when there is one.
    void blit(QPainter& p, const QImage& q, QPoint at) {
        const QTransform t = p.transform();
        const bool smooth = p.testRenderHint(QPainter::SmoothPixmapTransform);
        p.resetTransform();
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        if (region && pieces && innerClips == 0) {
            const QRect px(at, q.size());
            const QRect within = clipBox ? (px & *clipBox) : px;
            if (!within.isEmpty() && regionBounds.intersects(within)) {
                p.setClipping(false);
                for (const QRect& r : *pieces)
                    if (const QRect part = r & within; !part.isEmpty())
                        p.drawImage(part.topLeft(), q, part.translated(-at));
                p.setClipping(true);
            }
        } else {
            p.drawImage(at, q);
        }
        p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        p.setTransform(t);
    }

    // `src` of a layer's contents into `target`. Shown one to one on whole pixels, it is blitted.
    // Shown stretched and drawn again as it was (a map tile, not a new picture every frame), it is
    // resampled once onto the device pixels it covers and kept with the layer while the image and
    // its place stay; frames blit it from there. A part redrawn comes out as a full redraw draws it
    // (Qt steps through the source from the first pixel of each run it draws, so a part resampled
    // on its own can come out a shade apart); the first frame of an image draws it directly.
    bool drawContents(QPainter& p, Layer& l, const Image& img, const QRectF& target, const QRectF& src) {
        const QImage& q = img.impl().image();
        if (q.isNull() || !img.capInsets().isZero()) return false;
        const QTransform& t = p.transform();
        if (t.type() > QTransform::TxScale || t.m11() <= 0 || t.m22() <= 0) return false;
        const QRectF dev = t.mapRect(target);
        QRect px;
        if (src == QRectF(q.rect()) && std::abs(dev.width() - q.width()) < 1e-6 &&
            std::abs(dev.height() - q.height()) < 1e-6 && wholePixels(dev, px)) {
            blit(p, q, px.topLeft());
            return true;
        }
        const QRect box = dev.toAlignedRect() & QRect(0, 0, p.device()->width(), p.device()->height());
        if (box.isEmpty()) return true;
        if (qint64(box.width()) * box.height() > 4096LL * 4096LL) return false;
        auto& in = l.internal();
        // Where it lies within its box, not where the box lies: moved by whole pixels (a map
        // panned), the resampled picture is the same and is blitted at the new place.
        const auto quantised = [](double v) { return std::round(v * 1024) / 1024; };
        const QRectF within(quantised(dev.x() - box.x()), quantised(dev.y() - box.y()), quantised(dev.width()),
                            quantised(dev.height()));
        const Layer::Internal::Stretch now{q.cacheKey(), src, within, box.size()};
        auto& drawn = in.drawnCaches();
        if (drawn.stretched.isNull() || drawn.stretchedFor != now) {
            if (drawn.shown != now) {
                drawn.shown = now;
                drawn.stretched = QImage();
                return false;
            }
            QImage s(box.size(), QImage::Format_ARGB32_Premultiplied);
            s.fill(Qt::transparent);
            {
                QPainter sp(&s);
                sp.setRenderHints(p.renderHints());
                sp.setTransform(t * QTransform::fromTranslate(-box.x(), -box.y()));
                sp.drawImage(target, q, src);
            }
            drawn.stretched = std::move(s);
            drawn.stretchedFor = now;
        }
        blit(p, drawn.stretched, box.topLeft());
        return true;
    }

    // The subtree cached as one bitmap in local points, redrawn only when
    // something inside changes or the scale it is shown at does.
    void drawRasterized(Layer& l, const LayerProps& v, const QTransform& toDevice, double opacity) {
        auto& in = l.internal();
        double ps = std::clamp(transformScale(toDevice), 0.25, 8.0);
        if (!in.raster || std::abs(in.rasterScale - ps) > 0.01 * ps) {
            Rect area = localSubtreeBounds(l).integral();
            int w = std::max(1, int(std::ceil(area.width() * ps))), h = std::max(1, int(std::ceil(area.height() * ps)));
            if (qint64(w) * h > 4096LL * 4096LL) {
                Layer* saved = rasterizing;
                rasterizing = &l;
                drawLayer(l, toDevice, opacity * v.opacity, false);
                rasterizing = saved;
                return;
            }
            QImage img = newBitmap(w, h);
            {
                QPainter ip(&img);
                LayerRenderer sub = *this;
                sub.painter = &ip;
                sub.region = nullptr;
                sub.rasterizing = &l;
                sub.path = nullptr;
                sub.pass = Pass::All;
                sub.drawLayer(l, QTransform::fromTranslate(-area.x(), -area.y()) * QTransform::fromScale(ps, ps), 1.0,
                              false);
            }
            in.raster = qt::makeImage(std::move(img), ps);
            in.rasterArea = area;
            in.rasterScale = ps;
        }
        painter->save();
        painter->setTransform(toDevice);
        painter->setOpacity(std::clamp(opacity * v.opacity, 0.0, 1.0));
        painter->drawImage(qt::toQt(in.rasterArea), in.raster->impl().image());
        painter->restore();
    }

    // Bounds of the layer and its visible sublayers in its own coordinates.
    Rect localSubtreeBounds(Layer& l) {
        const LayerProps& v = values(l, pres);
        Rect r = v.bounds;
        if (v.shadowOpacity > 0) r = r.united(r.offsetBy(v.shadowOffset.width, v.shadowOffset.height).insetBy(-v.shadowRadius * 2, -v.shadowRadius * 2));
        if (v.masksToBounds) return r;
        for (auto& s : l.sublayers()) {
            const auto& sv = values(*s, pres);
            if (sv.hidden) continue;
            Rect child = localSubtreeBounds(*s);
            r = r.united(s->localToParent(pres).mapRect(child));
        }
        return r;
    }

    void drawShadow(QPainter& p, Layer& l, const LayerProps& v, const QTransform& toDevice, double opacity) {
        if (v.shadowOpacity <= 0 || v.shadowColor.a <= 0 || v.masksToBounds) return;
        auto& in = l.internal();
        double ps = transformScale(toDevice);
        // The shape casting the shadow.
        QPainterPath shape;
        const QImage* alphaSource = nullptr;
        QRectF alphaRect;
        if (l.shadowPath()) {
            shape = qt::toQt(*l.shadowPath());
        } else if (auto sl = dynamic_cast<ShapeLayer*>(&l); sl && sl->path()) {
            shape = qt::toQt(*sl->path());
        } else if (!v.backgroundColor.isClear() || l.contents()) {
            shape.addRoundedRect(qt::toQt(v.bounds), v.cornerRadius, v.cornerRadius);
        } else if (in.backing) {
            alphaSource = &in.backing->impl().image();
            alphaRect = qt::toQt(v.bounds);
        } else {
            return;
        }
        QRectF src = alphaSource ? alphaRect : shape.boundingRect();
        double margin = v.shadowRadius * 1.6 + 1;
        QRectF area = src.adjusted(-margin, -margin, margin, margin);
        char key[256];
        std::snprintf(key, sizeof key, "%.3f|%.3f|%.3f|%.3f|%.3f|%.3f|%p|%p|%zu", area.width(), area.height(), ps,
                      v.shadowRadius, v.cornerRadius, v.bounds.width(), (const void*)alphaSource,
                      (const void*)(l.contents().get()), std::size_t(shape.elementCount()));
        auto& drawn = in.drawnCaches();
        if (drawn.shadowKey != key) {
            int w = std::max(1, int(std::ceil(area.width() * ps))), h = std::max(1, int(std::ceil(area.height() * ps)));
            if (qint64(w) * h > 4096LL * 4096LL) return;
            QImage a = newBitmap(w, h);
            {
                QPainter ap(&a);
                ap.setRenderHint(QPainter::Antialiasing, true);
                ap.scale(ps, ps);
                ap.translate(-area.x(), -area.y());
                if (alphaSource) ap.drawImage(alphaRect, *alphaSource);
                else ap.fillPath(shape, Qt::black);
            }
            std::vector<std::uint8_t> alpha(std::size_t(w) * h);
            for (int y = 0; y < h; ++y) {
                const QRgb* row = reinterpret_cast<const QRgb*>(a.constScanLine(y));
                for (int x = 0; x < w; ++x) alpha[std::size_t(y) * w + x] = std::uint8_t(qAlpha(row[x]));
            }
            blurAlpha(alpha, w, h, v.shadowRadius * ps / 2.0);
            QImage out = newBitmap(w, h);
            for (int y = 0; y < h; ++y) {
                QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
                for (int x = 0; x < w; ++x) {
                    int al = alpha[std::size_t(y) * w + x];
                    row[x] = qRgba(0, 0, 0, al);  // premultiplied black
                }
            }
            drawn.shadowImage = std::move(out);
            drawn.shadowKey = key;
            drawn.shadowOrigin = area.topLeft();
        }
        QImage colored = drawn.shadowImage;
        if (v.shadowColor.r != 0 || v.shadowColor.g != 0 || v.shadowColor.b != 0) {
            colored = drawn.shadowImage.copy();
            QPainter cp(&colored);
            cp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            cp.fillRect(colored.rect(), qt::toQt(v.shadowColor.withAlpha(1)));
        }
        p.save();
        p.setTransform(toDevice);
        p.setOpacity(std::clamp(opacity * v.shadowOpacity * v.shadowColor.a, 0.0, 1.0));
        QRectF target(drawn.shadowOrigin.x() + v.shadowOffset.width, drawn.shadowOrigin.y() + v.shadowOffset.height,
                      colored.width() / ps, colored.height() / ps);
        p.drawImage(target, colored);
        p.restore();
    }

    void drawImageIn(QPainter& p, const Image& img, const QRectF& target, const LayerProps& v, bool clipRounded) {
        if (clipRounded) {
            // Antialiased rounded clip: fill the rounded rect with the image as brush.
            const QImage& q = img.impl().image();
            QBrush brush(q);
            QTransform bt;
            bt.translate(target.x(), target.y());
            bt.scale(target.width() / std::max(1, q.width()), target.height() / std::max(1, q.height()));
            brush.setTransform(bt);
            QPainterPath rr;
            rr.addRoundedRect(qt::toQt(v.bounds), v.cornerRadius, v.cornerRadius);
            p.fillPath(rr, brush);
            return;
        }
        paintImage(p, img, target);
    }

    void drawBorder(QPainter& p, const LayerProps& v, const QTransform& toDevice, double opacity) {
        if (v.borderWidth <= 0 || v.borderColor.a <= 0) return;
        p.save();
        p.setTransform(toDevice);
        p.setOpacity(std::clamp(opacity, 0.0, 1.0));
        p.setRenderHint(QPainter::Antialiasing, true);
        if (fillsBounds(v)) {
            // A border that meets itself is its rectangle: filled, not stroked along a ring of no inside.
            fillRect(p, qt::toQt(v.bounds), qt::toQt(v.borderColor));
            p.restore();
            return;
        }
        double bw = std::min(v.borderWidth, std::min(v.bounds.width(), v.bounds.height()) / 2);
        QRectF r = qt::toQt(v.bounds).adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
        QPen pen(qt::toQt(v.borderColor), bw);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        if (v.cornerRadius > 0) {
            double rad = std::max(0.0, v.cornerRadius - bw / 2);
            p.drawRoundedRect(r, rad, rad);
        } else {
            p.drawRect(r);
        }
        p.restore();
    }

    void drawContent(QPainter& p, Layer& l, const LayerProps& v, const QTransform& toDevice, double opacity,
                     bool topLevel, bool skipBorder = false) {
        Layer* const pathChild = pathChildOf(l);
        // In the picture's pass and above it, the layers on its path only place and clip what they hold.
        if (pathChild && (pass == Pass::Picture || pass == Pass::Above)) {
            p.setTransform(toDevice);
            p.setOpacity(std::clamp(opacity, 0.0, 1.0));
            drawSublayers(p, l, v, toDevice, opacity, topLevel, pathChild);
            return;
        }
        if (stats) ++stats->layersDrawn;
        drawShadow(p, l, v, toDevice, opacity);
        p.setTransform(toDevice);
        p.setOpacity(std::clamp(opacity, 0.0, 1.0));
        bool rounded = v.cornerRadius > 0;
        if (!v.backgroundColor.isClear()) {
            if (rounded) {
                p.setRenderHint(QPainter::Antialiasing, true);
                QPainterPath rr;
                rr.addRoundedRect(qt::toQt(v.bounds), v.cornerRadius, v.cornerRadius);
                p.fillPath(rr, qt::toQt(v.backgroundColor));
            } else {
                fillRect(p, qt::toQt(v.bounds), qt::toQt(v.backgroundColor));
            }
        }
        bool clipRounded = v.masksToBounds && rounded;
        if (const auto& img = l.contents(); img && !img->isEmpty()) {
            QRectF target = contentsRectFor(*img, v.bounds, l.contentsGravity());
            bool clip = v.masksToBounds && !clipRounded && !qt::toQt(v.bounds).contains(target);
            std::optional<QRect> savedBox;
            const int clipsBefore = innerClips;
            if (clip) {
                p.save();
                savedBox = pushClip(p, qt::toQt(v.bounds));
            }
            const Rect& cr = v.contentsRect;
            if (cr != Rect(0, 0, 1, 1) && !img->isResizable()) {
                const QImage& q = img->impl().image();
                QRectF srcRect(cr.x() * q.width(), cr.y() * q.height(), cr.width() * q.width(), cr.height() * q.height());
                if (!drawContents(p, l, *img, target, srcRect)) p.drawImage(target, q, srcRect);
            } else if (v.contentsCenter != Rect(0, 0, 1, 1) && !img->isResizable()) {
                // Stretch only the centre rect: a resizable copy with caps from it.
                Size s = img->size();
                const Rect& cc = v.contentsCenter;
                EdgeInsets caps(cc.y() * s.height, cc.x() * s.width, (1 - cc.maxY()) * s.height,
                                (1 - cc.maxX()) * s.width);
                auto r = img->resizable(caps);
                drawImageIn(p, *r, qt::toQt(v.bounds), v, clipRounded);
            } else if (clipRounded || !drawContents(p, l, *img, target, QRectF(img->impl().image().rect()))) {
                drawImageIn(p, *img, target, v, clipRounded);
            }
            if (clip) {
                p.restore();
                popClip(savedBox, innerClips == clipsBefore);
            }
        }
        auto& in = l.internal();
        if (in.backing) drawImageIn(p, *in.backing, qt::toQt(v.bounds), v, clipRounded);
        if (l.hasOwnContent()) {
            p.save();
            if (v.masksToBounds) {
                if (rounded) {
                    QPainterPath rr;
                    rr.addRoundedRect(qt::toQt(v.bounds), v.cornerRadius, v.cornerRadius);
                    p.setClipPath(rr, Qt::IntersectClip);
                } else {
                    p.setClipRect(qt::toQt(v.bounds), Qt::IntersectClip);
                }
            }
            auto canvas = makeCanvas(p, scale);
            l.renderContent(*canvas, v);
            canvas.reset();
            p.restore();
            p.setTransform(toDevice);
        }
        drawSublayers(p, l, v, toDevice, opacity, topLevel, pathChild);
        if (!skipBorder) drawBorder(p, v, toDevice, opacity);
    }

    // The sublayers in order; on the picture's path, those before the path's one below the picture,
    // that one alone for the picture, and from it on above it.
    void drawSublayers(QPainter& p, Layer& l, const LayerProps& v, const QTransform& toDevice, double opacity,
                       bool topLevel, const Layer* pathChild) {
        if (l.sublayers().empty()) return;
        bool clip = v.masksToBounds;
        std::optional<QRect> savedBox;
        const int clipsBefore = innerClips;
        if (clip) {
            p.save();
            p.setTransform(toDevice);
            savedBox = pushClip(p, qt::toQt(v.bounds));
        }
        bool passed = false;
        for (Layer* s : ordered(l, pres)) {
            if (pathChild) {
                if (passed && pass != Pass::Above) break;
                if (s == pathChild) passed = true;
                else if (!passed && pass != Pass::Below) continue;
            }
            if (topLevel && region && culled(*s)) {
                if (stats) ++stats->layersVisited;
                continue;
            }
            drawLayer(*s, childTransform(*s, toDevice, pres), opacity, topLevel);
        }
        if (clip) {
            p.restore();
            popClip(savedBox, innerClips == clipsBefore);
        }
    }

    void drawTransition(Layer& l, const RunningAnimation& ra, const QTransform& toDevice, double opacity) {
        const auto& tr = static_cast<const Transition&>(*ra.anim);
        double t = anim::transitionProgress(ra, now);
        const LayerProps& v = values(l, pres);
        // The new state, rendered as it is now without this transition.
        Layer* savedSkip = skipTransitionOn;
        skipTransitionOn = &l;
        QRectF b = qt::toQt(v.bounds);
        double ps = scale * transformScale(toDevice) / std::max(scale, 0.01);
        ps = std::max(ps, 0.25);
        QImage fresh;
        {
            int w = std::max(1, int(std::ceil(b.width() * ps))), h = std::max(1, int(std::ceil(b.height() * ps)));
            if (qint64(w) * h <= 8192LL * 8192LL) {
                fresh = newBitmap(w, h);
                QPainter fp(&fresh);
                QPainter* saved = painter;
                const QRegion* savedRegion = region;
                painter = &fp;
                region = nullptr;
                QTransform local = QTransform::fromTranslate(-b.x(), -b.y()) * QTransform::fromScale(ps, ps);
                drawLayer(l, local, 1.0, false);
                fp.end();
                painter = saved;
                region = savedRegion;
            }
        }
        skipTransitionOn = savedSkip;
        const QImage& old = ra.snapshot->impl().image();
        QPainter& p = *painter;
        p.save();
        p.setTransform(toDevice);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        double w = b.width(), h = b.height();
        auto draw = [&](const QImage& img, double dx, double dy, double alpha) {
            if (img.isNull() || alpha <= 0) return;
            p.setOpacity(std::clamp(opacity * alpha, 0.0, 1.0));
            p.drawImage(QRectF(b.x() + dx, b.y() + dy, w, h), img);
        };
        double sx = 0, sy = 0;  // direction the new content comes from
        switch (tr.subtype) {
            case TransitionSubtype::FromLeft: sx = -1; break;
            case TransitionSubtype::FromRight: case TransitionSubtype::None: sx = 1; break;
            case TransitionSubtype::FromTop: sy = -1; break;
            case TransitionSubtype::FromBottom: sy = 1; break;
        }
        switch (tr.type) {
            case TransitionType::Push:
                draw(old, -sx * w * t, -sy * h * t, 1);
                draw(fresh, sx * w * (1 - t), sy * h * (1 - t), 1);
                break;
            case TransitionType::MoveIn:
                draw(old, 0, 0, 1);
                draw(fresh, sx * w * (1 - t), sy * h * (1 - t), 1);
                break;
            case TransitionType::Reveal:
                draw(fresh, 0, 0, 1);
                draw(old, -sx * w * t, -sy * h * t, 1);
                break;
            case TransitionType::FlipFromLeft:
            case TransitionType::FlipFromRight: {
                double dir = tr.type == TransitionType::FlipFromLeft ? 1 : -1;
                if (tr.subtype == TransitionSubtype::FromRight) dir = -1;
                bool first = t < 0.5;
                double angle = first ? t * M_PI : (t - 1) * M_PI;
                Transform3D m = Transform3D::translation(-b.center().x(), -b.center().y(), 0)
                                    .concat(Transform3D::rotation(dir * angle, 0, 1, 0));
                Transform3D persp;
                persp.m34 = -1.0 / std::max(500.0, w * 2);
                m = m.concat(persp).concat(Transform3D::translation(b.center().x(), b.center().y(), 0));
                p.setTransform(qt::toQt(Projection::fromTransform(m)) * toDevice);
                p.setOpacity(std::clamp(opacity, 0.0, 1.0));
                const QImage& img = first ? old : fresh;
                if (!img.isNull()) p.drawImage(b, img);
                break;
            }
            default:  // fade, and the curl and iris kinds drawn as fades
                draw(old, 0, 0, 1 - t);
                draw(fresh, 0, 0, t);
                break;
        }
        p.restore();
    }
};

struct Compositor::Impl {
    QImage target;
    double scale = 0;
    Size size;
    bool full = true;
    // A live picture the frame is composed around: what lies below it (`below`, over the background)
    // and what lies above it (`above`, over transparency) are kept composed apart; a frame copies
    // the one, draws the picture and blends the other over it, so a new picture alone draws only
    // itself. Every frame with the picture is composed so, a full redraw too. Below an opaque
    // picture nothing is kept: only what shows beside it is drawn, straight on the target.
    std::weak_ptr<Layer> picture;
    std::vector<Layer*> path;  // the root down to the picture, this frame
    QImage below, above;
};

Compositor::Compositor() : impl_(std::make_unique<Impl>()) {}
Compositor::~Compositor() = default;

void Compositor::invalidate() { impl_->full = true; }

namespace {

// A subtree hidden this long gives back what it drew (a picture shown once, then hidden for good: megabytes);
// one hidden and shown again sooner (a blinking mark) keeps it.
constexpr fnd::Micros kHiddenKeepsPixels = 1000000;

// Drops the pixels a subtree drew and the caches made from them; the layers draw them again when shown.
void releaseDrawn(Layer& l) {
    auto& in = l.internal();
    in.backing.reset();
    in.raster.reset();
    in.drawn.reset();
    for (auto& s : l.sublayers()) releaseDrawn(*s);
    if (auto m = l.mask()) releaseDrawn(*m);
}

void displayPass(Layer& l, double scale, fnd::Micros now) {
    auto& in = l.internal();
    // A hidden subtree is drawn when it is shown: it keeps its needs-display
    // marks until then (a strip of many tiles off screen costs nothing).
    if (l.isHidden()) {
        if (in.hiddenSince < 0) {
            in.hiddenSince = now;
        } else if (!in.hiddenReleased && now - in.hiddenSince >= kHiddenKeepsPixels && in.animations.empty()) {
            // Not while an animation of its own runs: a transition still draws it.
            releaseDrawn(l);
            in.hiddenReleased = true;
        }
        return;
    }
    in.hiddenSince = -1;
    in.hiddenReleased = false;
    if (in.renderScale != scale) {
        in.renderScale = scale;
        if (l.drawsContent() && l.contentsScale() <= 0) l.setNeedsDisplay();
    }
    if (l.needsDisplay()) l.displayIfNeeded();
    else if (!in.backing && l.drawsContent() && l.bounds().size.width > 0 && l.bounds().size.height > 0) l.display();
    for (auto& s : l.sublayers()) displayPass(*s, scale, now);
    if (auto m = l.mask()) displayPass(*m, scale, now);
}

// A subtree taken off the tree (a page the screen keeps for later) is no longer visited: kept off as
// long as a hidden one, it gives back what it drew, and draws it again if it comes back.
void releaseRemoved(Layer& root, fnd::Micros now) {
    std::erase_if(root.internal().removedLayers, [&](const Layer::Internal::Removed& r) {
        const auto l = r.layer.lock();
        if (!l || l->superlayer()) return true;  // gone, or placed again: its next removal counts anew
        if (now - r.since < kHiddenKeepsPixels) return false;
        releaseDrawn(*l);
        return true;
    });
}

constexpr std::size_t kMaxDamageStrips = 48;
constexpr double kDamageStripSide = 16;  // points along the longer side

// The part of `clip` a convex quad (a rotated layer) covers, in strips across
// its longer side; empty when its box `box` is about as good.
std::vector<Rect> quadStrips(const Point (&q)[4], const Rect& box, const Rect& clip) {
    std::vector<Rect> out;
    const bool alongX = box.width() >= box.height();
    const double lo = alongX ? box.minX() : box.minY(), hi = alongX ? box.maxX() : box.maxY();
    const int n = std::clamp(int(std::ceil((hi - lo) / kDamageStripSide)), 1, int(kMaxDamageStrips));
    if (n < 3) return out;
    double area = 0;
    for (int k = 0; k < n; ++k) {
        const double a = lo + (hi - lo) * k / n, b = k + 1 == n ? hi : lo + (hi - lo) * (k + 1) / n;
        double mn = INFINITY, mx = -INFINITY;
        // The quad inside the slab [a, b]: its edges cut to the slab give its cross range.
        for (int e = 0; e < 4; ++e) {
            const Point& p = q[e];
            const Point& r = q[(e + 1) % 4];
            const double pu = alongX ? p.x : p.y, pv = alongX ? p.y : p.x;
            const double ru = alongX ? r.x : r.y, rv = alongX ? r.y : r.x;
            double t0 = 0, t1 = 1;
            if (pu == ru) {
                if (pu < a || pu > b) continue;
            } else {
                double ta = (a - pu) / (ru - pu), tb = (b - pu) / (ru - pu);
                if (ta > tb) std::swap(ta, tb);
                t0 = std::max(0.0, ta);
                t1 = std::min(1.0, tb);
                if (t0 > t1) continue;
            }
            for (double t : {t0, t1}) {
                const double v = pv + t * (rv - pv);
                mn = std::min(mn, v);
                mx = std::max(mx, v);
            }
        }
        if (mn > mx) continue;
        Rect s = (alongX ? Rect(a, mn, b - a, mx - mn) : Rect(mn, a, mx - mn, b - a)).intersection(clip);
        if (s.isNull() || s.isEmpty()) continue;
        area += s.width() * s.height();
        out.push_back(s);
    }
    if (area > box.width() * box.height() / 2) out.clear();
    return out;
}

// Root-space rects of this frame; returns the subtree rect. Below a layer that
// did not change, nor any of its ancestors (`all` false), a sublayer with
// nothing changed in its subtree keeps last frame's rects: it is placed and
// clipped as then.
Rect measure(Layer& l, const Projection& toRoot, const Rect& clip, bool pres, std::vector<Layer*>& visited,
             bool all) {
    const LayerProps& v = pres ? l.presentation() : l.model();
    auto& in = l.internal();
    all = all || in.changed;
    in.changed = in.belowChanged = false;
    visited.push_back(&l);
    in.nextStrips.clear();
    bool transition = false;
    for (auto& ra : in.animations)
        if (dynamic_cast<const Transition*>(ra.anim.get())) transition = true;
    bool visible = transition || (!v.hidden && v.opacity > 0.002);
    Rect own = Rect::null();
    if (visible) {
        Rect local = v.bounds;
        if (v.shadowOpacity > 0 && !v.masksToBounds) {
            double m = v.shadowRadius * 1.6 + 2;
            local = local.united(local.offsetBy(v.shadowOffset.width, v.shadowOffset.height).insetBy(-m, -m));
        }
        if (transition) local = local.insetBy(-v.bounds.width(), -v.bounds.height());
        own = toRoot.mapRect(local).intersection(clip);
        if (own.isNull() && !toRoot.mapRect(local).isNull()) own = Rect::null();
    }
    // Only a part of its contents changed: that part, where the layer is now.
    in.nextPart = in.partDamaged && !own.isNull() ? toRoot.mapRect(in.damagedPart).intersection(own) : Rect::null();
    Rect sub = own;
    bool childStrips = false;
    if (visible) {
        Rect childClip = clip;
        if (v.masksToBounds) childClip = clip.intersection(toRoot.mapRect(v.bounds));
        if (!childClip.isNull())
            for (auto& s : l.sublayers()) {
                const auto& sin = s->internal();
                // Its next rects are still the committed ones.
                Rect r = !all && !sin.changed && !sin.belowChanged
                             ? sin.nextSub
                             : measure(*s, s->localToParent(pres).concat(toRoot), childClip, pres, visited, all);
                sub = sub.united(r);
                childStrips = childStrips || !sin.nextStrips.empty();
            }
    }
    // A long layer at an angle damages strips along itself, not its whole box; its
    // ancestors pass the strips on with their own rects.
    if (!own.isNull() && !own.isEmpty() && l.sublayers().empty() && !l.mask() && !transition &&
        v.shadowOpacity <= 0 && toRoot.isAffine() && (toRoot.m12 != 0 || toRoot.m21 != 0)) {
        const Rect& b = v.bounds;
        const Point corners[4] = {{b.minX(), b.minY()}, {b.maxX(), b.minY()}, {b.maxX(), b.maxY()}, {b.minX(), b.maxY()}};
        Point q[4];
        bool mapped = true;
        for (int i = 0; i < 4; ++i) mapped = toRoot.map(corners[i], q[i]) && mapped;
        if (mapped) in.nextStrips = quadStrips(q, toRoot.mapRect(b), clip);
    } else if (childStrips) {
        // A plain layer with nothing of its own to draw (a view that only places its sublayers) adds nothing.
        const bool drawsNothing = typeid(l) == typeid(Layer) && v.backgroundColor.a <= 0 &&
                                  (v.borderWidth <= 0 || v.borderColor.a <= 0) && !l.contents() && !l.drawsContent() &&
                                  !l.mask() && v.shadowOpacity <= 0;
        if (!own.isNull() && !own.isEmpty() && !drawsNothing) in.nextStrips.push_back(own);
        for (auto& s : l.sublayers()) {
            const auto& sin = s->internal();
            if (!sin.nextStrips.empty()) in.nextStrips.insert(in.nextStrips.end(), sin.nextStrips.begin(), sin.nextStrips.end());
            else if (!sin.nextSub.isNull() && !sin.nextSub.isEmpty()) in.nextStrips.push_back(sin.nextSub);
            if (in.nextStrips.size() > kMaxDamageStrips) break;
        }
        if (in.nextStrips.size() > kMaxDamageStrips) in.nextStrips.clear();
    }
    in.nextOwn = own;
    in.nextSub = sub;
    return sub;
}

}  // namespace

namespace {

qint64 boxArea(const QRect& r) { return qint64(r.width()) * r.height(); }

bool inTransition(Layer& l) {
    for (auto& ra : l.internal().animations)
        if (dynamic_cast<const Transition*>(ra.anim.get()) && ra.snapshot) return true;
    return false;
}

// The path from `root` down to `picture` when a frame can be composed around it: a leaf, and
// every layer above it on the path drawing nothing after its sublayers, in no group of its own.
bool pathToPicture(Layer& root, Layer& picture, std::vector<Layer*>& path) {
    path.clear();
    if (!picture.sublayers().empty() || picture.mask() || picture.shouldRasterize() || inTransition(picture))
        return false;
    for (Layer* l = &picture;;) {
        path.push_back(l);
        if (l == &root) break;
        auto up = l->superlayer();
        if (!up) return false;
        l = up.get();
        if (!LayerRenderer::splitsCleanly(*l, l->presentation()) || inTransition(*l)) return false;
    }
    std::reverse(path.begin(), path.end());
    return true;
}

// Adds to `cover` where the subtree of `l` draws: its rect, or those of its sublayers when it
// draws nothing itself (a view that only holds others), a few levels down.
template <class DeviceRect>
void coverOf(Layer& l, const DeviceRect& deviceRect, QRegion& cover, int depth = 0) {
    auto& in = l.internal();
    const LayerProps& v = l.presentation();
    if (in.subtreeRect.isNull() || in.subtreeRect.isEmpty()) return;
    // A shape layer without a path draws nothing (a grid switched off).
    const bool plain = typeid(l) == typeid(Layer) ||
                       (typeid(l) == typeid(ShapeLayer) && !static_cast<const ShapeLayer&>(l).path());
    const bool holdsOnly = plain && v.backgroundColor.a <= 0 &&
                           (v.borderWidth <= 0 || v.borderColor.a <= 0) && !l.contents() && !l.drawsContent() &&
                           !l.mask() && v.shadowOpacity <= 0 && !l.shouldRasterize() &&
                           !inTransition(l) && in.strips.empty();
    if (!holdsOnly || depth >= 6 || cover.rectCount() > 64) {
        if (QRect dev = deviceRect(in.subtreeRect); !dev.isEmpty()) cover += dev;
        return;
    }
    for (auto& s : l.sublayers()) coverOf(*s, deviceRect, cover, depth + 1);
}

// The picture a frame is composed around: the last one while its path still allows it, else a
// live picture whose contents changed in this frame.
std::shared_ptr<Layer> pictureFor(Layer& root, const std::shared_ptr<Layer>& last, std::vector<Layer*>& path) {
    if (last && pathToPicture(root, *last, path)) return last;
    for (auto& w : root.internal().damageList) {
        auto l = w.lock();
        if (l && l != last && dynamic_cast<ExternalContentLayer*>(l.get()) && l->contents() &&
            pathToPicture(root, *l, path))
            return l;
    }
    path.clear();
    return nullptr;
}

// The target's pixels an opaque picture hides whole (none when it is not
// opaque, or turned on the way): nothing below it shows there.
QRect hiddenByPicture(Layer& picture, const std::vector<Layer*>& path, double scale, const QRect& target) {
    const LayerProps& v = picture.presentation();
    if (!picture.isOpaque() || !picture.contents() || picture.contentsGravity() != ContentsGravity::Resize ||
        v.opacity < 0.999 || v.cornerRadius > 0)
        return {};
    // Every step down the path keeps rects upright, so the clipped rect is exact.
    for (std::size_t d = 1; d < path.size(); ++d) {
        const Projection step = path[d]->localToParent(true);
        if (!step.isAffine() || step.m12 != 0 || step.m21 != 0) return {};
    }
    const Rect r = picture.internal().ownRect;
    if (r.isNull() || r.isEmpty()) return {};
    constexpr double kSlack = 1e-6;
    const int x0 = int(std::ceil(r.x() * scale - kSlack)), y0 = int(std::ceil(r.y() * scale - kSlack));
    const int x1 = int(std::floor((r.x() + r.width()) * scale + kSlack));
    const int y1 = int(std::floor((r.y() + r.height()) * scale + kSlack));
    if (x1 <= x0 || y1 <= y0) return {};
    return QRect(x0, y0, x1 - x0, y1 - y0) & target;
}

// Adds `r` to at most kDamageBoxes boxes: into a box it overlaps or whose
// union wastes little, else as a box of its own, else into the box that
// grows least. Every damaged pixel stays inside a box.
void addDamageBox(std::vector<QRect>& boxes, const QRect& r) {
    constexpr std::size_t kDamageBoxes = 8;
    std::size_t best = boxes.size();
    qint64 bestGrowth = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const QRect u = boxes[i].united(r);
        const qint64 growth = boxArea(u) - boxArea(boxes[i]);
        // Joined when the union is hardly bigger than its parts.
        if (boxes[i].intersects(r) || boxArea(u) <= (boxArea(boxes[i]) + boxArea(r)) * 5 / 4) {
            boxes[i] = u;
            // The grown box may now take in others.
            for (std::size_t j = 0; j < boxes.size();) {
                if (j != i && boxes[j].intersects(boxes[i])) {
                    boxes[i] = boxes[i].united(boxes[j]);
                    boxes.erase(boxes.begin() + std::ptrdiff_t(j));
                    if (j < i) --i;
                    j = 0;
                } else {
                    ++j;
                }
            }
            return;
        }
        if (best == boxes.size() || growth < bestGrowth) {
            best = i;
            bestGrowth = growth;
        }
    }
    if (boxes.size() < kDamageBoxes) boxes.push_back(r);
    else boxes[best] = boxes[best].united(r);
}

}  // namespace

RenderStats Compositor::render(Layer& root, double scale) {
    qt::ensureGui();
    if (scale <= 0) scale = Screen::main().scale();
    RenderStats st;
    Animator::tick();
    root.layoutIfNeeded();
    const fnd::Micros now = fnd::Clock::current().now();
    displayPass(root, scale, now);
    releaseRemoved(root, now);
    Size size = root.bounds().size;
    int pw = std::max(1, int(std::lround(size.width * scale))), ph = std::max(1, int(std::lround(size.height * scale)));
    auto& I = *impl_;
    if (I.target.isNull() || I.target.width() != pw || I.target.height() != ph || I.scale != scale) {
        I.target = newBitmap(pw, ph);
        I.scale = scale;
        I.size = size;
        I.full = true;
    }
    // Root-space placement: the root's bounds origin maps to the bitmap origin.
    Projection rootToRoot = Projection::fromAffine(AffineTransform::translation(-root.bounds().x(), -root.bounds().y()));
    std::vector<Layer*> visited;
    Rect screen(0, 0, size.width, size.height);
    measure(root, rootToRoot, screen, true, visited, I.full);
    // A new picture to compose around, or none any more: everything is drawn again.
    const auto picture = pictureFor(root, I.picture.lock(), I.path);
    if (picture != I.picture.lock() || (picture && I.above.size() != I.target.size())) I.full = true;
    I.picture = picture;
    if (!picture) {
        I.below = I.above = QImage();
    } else if (I.above.size() != I.target.size()) {
        I.above = newBitmap(pw, ph);
    }
    // Damage: old and new rects of every changed layer's subtree; the picture's own apart.
    auto& rin = root.internal();
    std::vector<Rect> rects, strips, pictureRects;
    if (!rin.removedDamage.isNull()) rects.push_back(rin.removedDamage);
    strips.swap(rin.removedStrips);
    for (auto& w : rin.damageList) {
        auto l = w.lock();
        if (!l) continue;
        auto& in = l->internal();
        in.damaged = false;
        if (l.get() != &root && !l->isDescendantOf(&root)) {
            // A mask's change damages its owner; others belong to another tree.
            continue;
        }
        // A layer with nothing below it, where it was, whose contents changed in a part: that part only.
        const bool partOnly = in.partDamaged && l->sublayers().empty() && in.strips.empty() &&
                              in.nextStrips.empty() && !in.subtreeRect.isNull() && in.subtreeRect == in.nextSub;
        in.partDamaged = false;
        const Rect part = std::exchange(in.nextPart, Rect::null());
        auto& into = l == picture ? pictureRects : rects;
        auto& intoStrips = l == picture ? pictureRects : strips;
        if (partOnly) {
            if (!part.isNull() && !part.isEmpty()) into.push_back(part);
            continue;
        }
        if (!in.strips.empty()) intoStrips.insert(intoStrips.end(), in.strips.begin(), in.strips.end());
        else if (!in.subtreeRect.isNull() && !in.subtreeRect.isEmpty()) into.push_back(in.subtreeRect);
        if (!in.nextStrips.empty()) intoStrips.insert(intoStrips.end(), in.nextStrips.begin(), in.nextStrips.end());
        else if (!in.nextSub.isNull() && !in.nextSub.isEmpty()) into.push_back(in.nextSub);
    }
    rin.damageList.clear();
    rin.removedDamage = Rect::null();
    for (Layer* l : visited) {
        auto& in = l->internal();
        in.ownRect = in.nextOwn;
        in.subtreeRect = in.nextSub;
        in.strips = in.nextStrips;
    }
    // Under an opaque picture nothing below it is kept: what shows beside it
    // (a fitted picture's fraction of a pixel at the sides) is drawn in each frame.
    const QRect hidden = picture ? hiddenByPicture(*picture, I.path, scale, I.target.rect()) : QRect();
    if (!picture || !hidden.isEmpty()) {
        I.below = QImage();
    } else if (I.below.size() != I.target.size()) {
        I.below = newBitmap(pw, ph);
        I.full = true;
    }
    // The damage in a few boxes: rects that lie apart (the top bar and a
    // corner instrument) stay apart instead of one box spanning the screen.
    // Strips join the region as they are: merged into boxes they would be the box again.
    std::vector<QRect> boxes;
    QRegion region;
    const auto deviceRect = [&](const Rect& r0) {
        Rect r = r0.intersection(screen);
        if (r.isNull() || r.isEmpty()) return QRect();
        return QRectF(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale)
                   .toAlignedRect()
                   .adjusted(-1, -1, 1, 1) &
               I.target.rect();
    };
    for (const Rect& r0 : rects)
        if (QRect dev = deviceRect(r0); !dev.isEmpty()) addDamageBox(boxes, dev);
    for (const QRect& b : boxes) region += b;
    // A strip of the layer's old place and one of its new place that overlap become their union when
    // it is no bigger than the two: a line moved a little damages each strip once, and the region
    // (whose every addition costs as it grows) has half the rects.
    std::vector<QRect> stripBoxes;
    for (const Rect& r0 : strips) {
        const QRect dev = deviceRect(r0);
        if (dev.isEmpty()) continue;
        auto joined = std::find_if(stripBoxes.begin(), stripBoxes.end(), [&](const QRect& b) {
            return b.intersects(dev) && boxArea(b.united(dev)) <= boxArea(b) + boxArea(dev);
        });
        if (joined != stripBoxes.end()) *joined = joined->united(dev);
        else stripBoxes.push_back(dev);
    }
    for (const QRect& b : stripBoxes) region += b;
    const auto regionArea = [](const QRegion& g) {
        qint64 area = 0;
        for (const QRect& r : g) area += boxArea(r);
        return area;
    };
    bool full = I.full || !partial_ || regionArea(region) > qint64(pw) * ph * 7 / 10;
    if (full) region = QRegion(I.target.rect());
    I.full = false;
    // Below and above the picture only the others' damage is drawn again; the picture's joins it on the target.
    QRegion others;
    bool fullUnder = full;
    if (picture) {
        others = region;
        std::vector<QRect> pictureBoxes;
        for (const Rect& r0 : pictureRects)
            if (QRect dev = deviceRect(r0); !dev.isEmpty()) addDamageBox(pictureBoxes, dev);
        for (const QRect& b : pictureBoxes) region += b;
        fullUnder = full || regionArea(region) > qint64(pw) * ph * 7 / 10;
        if (fullUnder) region = QRegion(I.target.rect());
    }
    if (region.isEmpty()) {
        st.redrawnRect = Rect::null();
        stats_ = st;
        return st;
    }
    const std::vector<QRect> pieces(region.begin(), region.end()), otherPieces(others.begin(), others.end());
    const QRegion under = picture && I.below.isNull() ? region - hidden : QRegion();
    const std::vector<QRect> underPieces(under.begin(), under.end());
    int rows = 0;
    for (const QRect& q : pieces) rows += q.height();
    for (const QRect& q : otherPieces) rows += (I.below.isNull() ? 1 : 2) * q.height();
    for (const QRect& q : underPieces) rows += q.height();
    // Where what lies above the picture is blended: the rects of what is drawn after it.
    QRegion aboveCover;
    if (picture) {
        for (std::size_t d = 0; d + 1 < I.path.size(); ++d) {
            bool passed = false;
            for (Layer* s : LayerRenderer::ordered(*I.path[d], true)) {
                if (passed) coverOf(*s, deviceRect, aboveCover);
                passed = passed || s == I.path[d + 1];
            }
        }
        aboveCover &= region;
    }
    const QTransform toDevice = qt::toQt(rootToRoot) * QTransform::fromScale(scale, scale);
    // One pass of the tree, redrawing `g` (all of it when `whole`), over `fill` when one is given.
    const auto paint = [&](QImage& img, const QRegion& g, const std::vector<QRect>& gPieces, bool whole,
                           std::optional<QColor> fill, LayerRenderer::Pass pass) {
        QPainter p(&img);
        // The background into each rect before the clip: filled straight, not line by line through it.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : gPieces)
            if (fill) p.fillRect(r, *fill);
            else if (!I.below.isNull()) p.drawImage(r.topLeft(), I.below, r);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setClipRegion(g);
        LayerRenderer r = LayerRenderer::on(p, scale, true);
        r.region = whole ? nullptr : &g;
        r.regionBounds = g.boundingRect();
        r.pieces = whole ? nullptr : &gPieces;
        r.stats = &st;
        r.pass = pass;
        r.path = picture ? &I.path : nullptr;
        r.drawLayer(root, toDevice, 1.0, true);
        if (pass == LayerRenderer::Pass::Picture) {
            p.setClipping(false);
            p.resetTransform();
            p.setOpacity(1);
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            for (const QRect& q : aboveCover) p.drawImage(q.topLeft(), I.above, q);
        }
    };
    // Painted in one hand-over (about 800 context switches a full redraw of the dressed map before);
    // small damage (a badge, a label) inline.
    paintWithoutHandOvers([&] {
        if (!picture) {
            paint(I.target, region, pieces, full, qt::toQt(background_), LayerRenderer::Pass::All);
            return;
        }
        if (!others.isEmpty()) {
            if (!I.below.isNull())
                paint(I.below, others, otherPieces, full, qt::toQt(background_), LayerRenderer::Pass::Below);
            paint(I.above, others, otherPieces, full, QColor(Qt::transparent), LayerRenderer::Pass::Above);
        }
        if (!under.isEmpty())
            paint(I.target, under, underPieces, false, qt::toQt(background_), LayerRenderer::Pass::Below);
        // What lies below, the picture over it, and what lies above blended over both.
        paint(I.target, region, pieces, fullUnder, std::nullopt, LayerRenderer::Pass::Picture);
    }, rows);
    QRect bb = region.boundingRect();
    st.redrawnRect = {bb.x() / scale, bb.y() / scale, bb.width() / scale, bb.height() / scale};
    st.redrawnArea = double(regionArea(region)) / (scale * scale);
    st.fullRedraw = full;
    st.aboveBlendedArea = double(regionArea(aboveCover)) / (scale * scale);
    stats_ = st;
    return st;
}

const QImage& qt::targetOf(Compositor& compositor) { return compositor.impl().target; }

std::shared_ptr<Image> Compositor::image() const {
    if (impl_->target.isNull()) return nullptr;
    return qt::makeImage(impl_->target.copy(), impl_->scale > 0 ? impl_->scale : 1);
}

std::shared_ptr<Image> Compositor::renderLayer(Layer& layer, double scale, bool pres) {
    qt::ensureGui();
    if (scale <= 0) scale = Screen::main().scale();
    layer.layoutIfNeeded();
    displayPass(layer, scale, fnd::Clock::current().now());
    const LayerProps& v = pres ? layer.presentation() : layer.model();
    Rect b = v.bounds;
    int w = std::max(1, int(std::ceil(b.width() * scale - 1e-6))), h = std::max(1, int(std::ceil(b.height() * scale - 1e-6)));
    if (qint64(w) * h > 8192LL * 8192LL) return nullptr;
    QImage img = newBitmap(w, h);
    QPainter p(&img);
    LayerRenderer r = LayerRenderer::on(p, scale, pres);
    r.skipTransitionOn = &layer;  // a snapshot shows the layer as it is
    QTransform toDevice = QTransform::fromTranslate(-b.x(), -b.y()) * QTransform::fromScale(scale, scale);
    r.drawLayer(layer, toDevice, 1.0, false);
    p.end();
    return qt::makeImage(std::move(img), scale);
}

}  // namespace ui
