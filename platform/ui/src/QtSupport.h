#pragma once
// Private bridge between our types and Qt's (never included by public headers).

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <string>

#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Geometry.h"
#include "ui/Image.h"
#include "ui/Path.h"

namespace ui {
class Compositor;
}

namespace ui::qt {

// Creates the process' QGuiApplication when there is none (fonts and image
// codecs need it); offscreen unless a platform was chosen.
void ensureGui();

inline QPointF toQt(Point p) { return {p.x, p.y}; }
inline QRectF toQt(const Rect& r) { return {r.origin.x, r.origin.y, r.size.width, r.size.height}; }
inline QSizeF toQt(Size s) { return {s.width, s.height}; }
inline Point fromQt(const QPointF& p) { return {p.x(), p.y()}; }
inline Rect fromQt(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }
inline QColor toQt(const Color& c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a)); }
inline Color fromQt(const QColor& c) { return {c.redF(), c.greenF(), c.blueF(), c.alphaF()}; }
inline QTransform toQt(const AffineTransform& t) { return {t.a, t.b, t.c, t.d, t.tx, t.ty}; }
inline QTransform toQt(const Projection& p) {
    return {p.m11, p.m12, p.m13, p.m21, p.m22, p.m23, p.m31, p.m32, p.m33};
}
inline AffineTransform fromQtAffine(const QTransform& t) { return {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()}; }
inline QString toQt(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
inline std::string fromQt(const QString& s) { return s.toStdString(); }

QPainterPath toQt(const Path& p);
const QFont& toQt(const Font& f);

// The bitmap behind an image (premultiplied ARGB32).
const QImage& imageOf(const Image& image);
// The compositor's bitmap itself, valid until its next render (hosts draw it).
const QImage& targetOf(Compositor& compositor);
std::shared_ptr<Image> makeImage(QImage image, double scale, std::string name = {});

}  // namespace ui::qt
