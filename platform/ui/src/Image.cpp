/*
 * Loads, builds, transforms and encodes pictures. Pixels from files, memory or another picture go
 * through qt::makeImage, which brings them to premultiplied ARGB32 at one fixed density, so the
 * other code can count on four bytes per pixel. Image::named looks in a process-wide cache first,
 * then in the search folders, and where it can it reads just a PNG's header and leaves decoding to
 * the first call of Impl::image. Transforming methods return a new Image and leave the source as
 * it was. Sizes in points are pixels divided by the scale.
 */
#include "ui/Image.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "FontImpl.h"
#include "ImageImpl.h"
#include "JpegDecoding.h"
#include "PixelBuffers.h"
#include "QtSupport.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Data.h"
#include "ui/Screen.h"

namespace ui {

namespace {

// Refused instead of allocating gigabytes.
constexpr qint64 kMaxImagePixels = 16384LL * 16384LL;

// Named pictures: small ones (icons, which screens ask for again and again)
// are kept; a larger one only while someone shows it, so a screen's
// full-size pictures go with the screen.
constexpr qsizetype kKeptImageBytes = 64 * 1024;
// kept is null for a larger picture, while shown is set for both kinds. When shown has expired the
// entry counts as absent and is overwritten by the next load.
struct CachedImage {
    std::shared_ptr<Image> kept;
    std::weak_ptr<Image> shown;
};
std::map<std::string, CachedImage>& cache() {
    static std::map<std::string, CachedImage> c;
    return c;
}
std::vector<std::string>& searchPaths() {
    static std::vector<std::string> p;
    return p;
}

// The density is overwritten whatever the source file claimed. A null image stays null, which
// readLater relies on for its placeholder.
QImage normalise(QImage img) {
    if (img.format() != QImage::Format_ARGB32_Premultiplied)
        img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    img.setDotsPerMeterX(int(std::lround(kDotsPerMeter72)));
    img.setDotsPerMeterY(int(std::lround(kDotsPerMeter72)));
    return img;
}

bool fileExists(const std::string& p) {
    // With an error code, a path that cannot be examined counts as no file instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

double scaleFromName(const std::string& path) {
    auto stem = std::filesystem::path(path).stem().string();
    if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@3x") == 0) return 3;
    if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0) return 2;
    return 1;
}

// Finds the file of an image name: folders, @Nx variants by screen scale, extensions.
std::string findImageFile(const std::string& name, double& scaleOut) {
    // Search paths come before the bundle's folders, and folders form the outer loop below: a
    // plain file in an earlier folder wins over an exact scale match in a later one.
    std::vector<std::string> folders = searchPaths();
    const std::string& res = fnd::bundle::resourcePath();
    if (!res.empty()) {
        folders.push_back(res + "/images");
        folders.push_back(res);
    }
    std::filesystem::path np(name);
    std::string ext = np.extension().string();
    std::string base = name;
    std::vector<std::string> exts;
    if (ext == ".png" || ext == ".jpg" || ext == ".jpeg") {
        base = name.substr(0, name.size() - ext.size());
        exts.push_back(ext);
    } else {
        exts = {".png", ".jpg", ".jpeg"};
    }
    // The order runs from the best match to the worst. At scale 2 it is @2x, plain, @3x; at scale
    // 1 it is plain, @2x, @3x; at scale 3 it is @3x, @2x, plain.
    double screenScale = Screen::main().scale();
    std::vector<std::pair<std::string, double>> variants;
    if (screenScale >= 3) variants.push_back({"@3x", 3});
    if (screenScale >= 2) variants.push_back({"@2x", 2});
    variants.push_back({"", 1});
    if (screenScale < 2) variants.push_back({"@2x", 2});
    if (screenScale < 3) variants.push_back({"@3x", 3});
    for (const auto& folder : folders)
        for (const auto& [suffix, sc] : variants)
            for (const auto& e : exts) {
                std::string p = folder + "/" + base + suffix + e;
                if (fileExists(p)) {
                    scaleOut = sc;
                    return p;
                }
            }
    return {};
}

// The picture `reader` is open on, decoded now; null when it cannot be read
// or is larger than we take.
std::shared_ptr<Image> readNow(QImageReader& reader, const std::string& path, double scale) {
    const QSize sz = reader.size();
    // Checked from the header, before pixels are allocated, and multiplied in 64 bits so that
    // large sides cannot overflow. A format that gives no size in advance goes on to be read.
    if (sz.isValid() && (qint64(sz.width()) * sz.height() > kMaxImagePixels)) return nullptr;
    QImage img = reader.read();
    if (img.isNull()) return nullptr;
    // A scale of zero or less means the caller has none, so the file name decides.
    if (scale <= 0) scale = scaleFromName(path);
    return qt::makeImage(std::move(img), scale, std::filesystem::path(path).stem().string());
}

// A PNG known from its header, its pixels decoded at first use: a hidden
// panel's pictures, icons too, are never drawn (most of the flight screen's
// icons). Null for anything else: another format, one its metadata turns.
std::shared_ptr<Image> readLater(QImageReader& reader, const std::string& path, double scale) {
    const QSize size = reader.size();
    // A picture its metadata turns is left to readNow: Impl::image decodes without applying a
    // transformation, and a quarter turn would swap the sides of the size stored here.
    if (reader.format() != "png" || !size.isValid() || qint64(size.width()) * size.height() > kMaxImagePixels ||
        reader.transformation() != QImageIOHandler::TransformationNone)
        return nullptr;
    // A null picture stands in for the pixels; the path and size needed to decode them are stored
    // in deferred.
    auto img = qt::makeImage(QImage(), scale, std::filesystem::path(path).stem().string());
    auto deferred = std::make_shared<Image::Impl::Deferred>();
    deferred->path = path;
    deferred->size = size;
    img->impl().deferred = std::move(deferred);
    return img;
}

}  // namespace

std::shared_ptr<Image> qt::makeImage(QImage image, double scale, std::string name) {
    auto impl = std::make_unique<Image::Impl>();
    impl->eager = normalise(std::move(image));
    // Guards the divisions by scale in size().
    impl->scale = scale > 0 ? scale : 1;
    impl->name = std::move(name);
    return std::make_shared<Image>(std::move(impl));
}

const QImage& qt::imageOf(const Image& image) { return image.impl().image(); }

const QImage& Image::Impl::image() const {
    // Pictures decoded at creation have no deferred part and are returned directly.
    if (!deferred) return eager;
    Deferred& d = *deferred;
    // Copies made by resizable and withScale share the same Deferred, so the file is decoded once
    // for all of them, and threads asking at the same time wait for that one decode.
    std::call_once(d.once, [&d] {
        QImageReader reader(qt::toQt(d.path));
        QImage img = reader.read();
        // A failed read gives an empty size and lands here too. The replacement has the promised
        // size, so layouts already computed from it stay right.
        if (img.size() != d.size) {
            // Changed or damaged since its size was read: clear, never another size.
            fnd::consoleLog("image: %@ could not be read", d.path);
            img = QImage(d.size, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
        }
        d.decoded = normalise(std::move(img));
    });
    return d.decoded;
}

Image::Image(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Image::~Image() = default;

std::shared_ptr<Image> Image::named(const std::string& name) {
    if (name.empty()) return nullptr;
    double scale = Screen::main().scale();
    // The screen scale is part of the key, because another scale may pick another file for the
    // same name.
    std::string key = name + "@" + std::to_string(scale);
    auto& c = cache();
    if (auto it = c.find(key); it != c.end()) {
        if (it->second.kept) return it->second.kept;
        // A larger picture is shared for as long as someone still holds it.
        if (auto shown = it->second.shown.lock()) return shown;
    }
    double fileScale = 1;
    std::string path = findImageFile(name, fileScale);
    // A miss is not stored, so a file added later is found on the next call.
    if (path.empty()) return nullptr;
    qt::ensureGui();
    QImageReader reader(qt::toQt(path));
    reader.setAutoTransform(true);
    // readLater just queries the reader, so when it declines the same reader can still be used for
    // a full read.
    auto img = readLater(reader, path, fileScale);
    if (!img) img = readNow(reader, path, fileScale);
    if (!img) return nullptr;
    // Replaces the file stem, which may carry a scale suffix, with the name that was asked for.
    img->impl_->name = name;
    auto& entry = c[key];
    entry.shown = img;
    const QSize pixels = img->impl_->pixelSize();
    // Judged by decoded size, four bytes per pixel: 128 by 128 is exactly 65536 bytes and is kept,
    // 129 by 128 is not.
    entry.kept = qsizetype(pixels.width()) * pixels.height() * 4 <= kKeptImageBytes ? img : nullptr;
    return img;
}

// A path that is no file is looked up like an image name. A positive scale from the caller wins
// over that of the variant found. Nothing is cached, so each call decodes again.
std::shared_ptr<Image> Image::fromFile(const std::string& path, double scale) {
    qt::ensureGui();
    std::string p = path;
    if (!fileExists(p)) {
        double s = 1;
        p = findImageFile(path, s);
        if (p.empty()) return nullptr;
        if (scale <= 0) scale = s;
    }
    QImageReader reader(qt::toQt(p));
    reader.setAutoTransform(true);
    return readNow(reader, p, scale);
}

std::shared_ptr<Image> Image::fromData(const std::uint8_t* bytes, std::size_t length, double scale) {
    qt::ensureGui();
    if (!bytes || length == 0 || length > (1u << 30)) return nullptr;
    if (jpeg::isJpeg(bytes, length)) {
        // Straight into the kept format, within the reader's own pixel budget.
        const qint64 limit = QImageReader::allocationLimit() > 0 ? qint64(QImageReader::allocationLimit()) << 20
                                                                  : kMaxImagePixels * 4;
        QImage img = jpeg::decode(bytes, length, kMaxImagePixels, limit);
        if (img.isNull()) return nullptr;
        return qt::makeImage(std::move(img), scale);
    }
    // Wraps the caller's bytes without copying them. They have to last just for this call, as
    // decoding finishes before it returns.
    QByteArray arr = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(length));
    QBuffer buf(&arr);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf);
    QSize sz = reader.size();
    if (sz.isValid() && (qint64(sz.width()) * sz.height() > kMaxImagePixels)) return nullptr;
    QImage img = reader.read();
    if (img.isNull()) return nullptr;
    return qt::makeImage(std::move(img), scale);
}

std::shared_ptr<Image> Image::fromData(const fnd::Data& data, double scale) {
    return fromData(data.bytes(), data.size(), scale);
}

std::shared_ptr<Image> Image::fromRGBA(const std::uint8_t* rgba, int w, int h, int stride, double scale) {
    if (!rgba || w <= 0 || h <= 0 || w > 16384 || h > 16384) return nullptr;
    // The stride is in bytes; zero or less means rows without padding.
    if (stride <= 0) stride = w * 4;
    QImage src(rgba, w, h, stride, QImage::Format_RGBA8888);
    // The source has straight alpha. The conversion makes new pixels, so the caller's buffer is
    // not needed afterwards.
    return qt::makeImage(src.convertToFormat(QImage::Format_ARGB32_Premultiplied), scale);
}

// The permitted width depends on the height: up to 16384 or 2^28 / h, whichever is larger, so a
// strip 1000 high may be 268435 wide. h is tested for zero before the division.
std::shared_ptr<Image> Image::fromARGB32Premultiplied(const std::uint32_t* px, int w, int h, int stride,
                                                      double scale) {
    // The sizes an image context may draw (a long strip is wide and low).
    if (!px || w <= 0 || h <= 0 || h > 16384 || w > std::max(16384, (1 << 28) / h)) return nullptr;
    // Bytes, although px points at 32-bit pixels.
    if (stride <= 0) stride = w * 4;
    QImage src(reinterpret_cast<const uchar*>(px), w, h, stride, QImage::Format_ARGB32_Premultiplied);
    // src merely borrows the caller's memory; the copy gives the result pixels of its own.
    return qt::makeImage(src.copy(), scale);
}

std::shared_ptr<Image> Image::wrapARGB32Premultiplied(std::shared_ptr<const void> owner, const std::uint32_t* px,
                                                      int w, int h, int stride, double scale) {
    if (!owner || !px || w <= 0 || h <= 0 || h > 16384 || w > 16384) return nullptr;
    if (stride <= 0) stride = w * 4;
    // The owner lives on the heap until Qt runs the cleanup function, which happens when the last
    // QImage using this memory lets go. The caller's memory thus outlasts every such picture.
    auto* held = new std::shared_ptr<const void>(std::move(owner));
    // Read-only data: anything that would write to the pixels copies them first.
    QImage wrapped(
        reinterpret_cast<const uchar*>(px), w, h, stride, QImage::Format_ARGB32_Premultiplied,
        [](void* info) { delete static_cast<std::shared_ptr<const void>*>(info); }, held);
    if (wrapped.isNull()) {  // no image took the cleanup
        delete held;
        return nullptr;
    }
    return qt::makeImage(std::move(wrapped), scale);
}

std::shared_ptr<Image> Image::solid(Color color, Size points, double scale) {
    // At least one pixel each way, so an empty size still gives a valid picture. 10.3 points at
    // scale 2 round to 21 pixels.
    int w = std::max(1, int(std::lround(points.width * scale)));
    int h = std::max(1, int(std::lround(points.height * scale)));
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(qt::toQt(color));
    return qt::makeImage(std::move(img), scale);
}

void Image::clearCache() { cache().clear(); }
void Image::setSearchPaths(std::vector<std::string> folders) {
    searchPaths() = std::move(folders);
    // Names may now lead to other files. Pictures that callers already hold stay usable.
    cache().clear();
}

Size Image::size() const {
    const QSize s = impl_->pixelSize();
    return {s.width() / impl_->scale, s.height() / impl_->scale};
}
double Image::scale() const { return impl_->scale; }
int Image::pixelWidth() const { return impl_->pixelSize().width(); }
int Image::pixelHeight() const { return impl_->pixelSize().height(); }
const std::string& Image::name() const { return impl_->name; }
EdgeInsets Image::capInsets() const { return impl_->caps; }
ImageResizingMode Image::resizingMode() const { return impl_->mode; }

std::shared_ptr<Image> Image::resizable(EdgeInsets caps, ImageResizingMode mode) const {
    // Copies the description, while the pixels stay shared with the original.
    auto impl = std::make_unique<Impl>(*impl_);
    impl->caps = caps;
    impl->mode = mode;
    return std::make_shared<Image>(std::move(impl));
}

std::shared_ptr<Image> Image::stretchable(int leftCapWidth, int topCapHeight) const {
    Size s = size();
    // Leaves a middle of exactly one point to stretch: a width of 21 with a left cap of 10 gets a
    // right cap of 10. A cap of 0 sets the opposite one to 0 as well, so the whole side stretches.
    EdgeInsets caps(topCapHeight, leftCapWidth, topCapHeight > 0 ? s.height - topCapHeight - 1 : 0,
                    leftCapWidth > 0 ? s.width - leftCapWidth - 1 : 0);
    return resizable(caps, ImageResizingMode::Stretch);
}

// Changes the size in points and not the pixels: 100 pixels measure 50 points at scale 2 and 100
// at scale 1.
std::shared_ptr<Image> Image::withScale(double scale) const {
    auto impl = std::make_unique<Impl>(*impl_);
    impl->scale = scale > 0 ? scale : 1;
    return std::make_shared<Image>(std::move(impl));
}

std::shared_ptr<Image> Image::cropped(const Rect& r) const {
    // r is in pixels, not points. Fractions grow outwards to whole pixels, so x 0.5 with width 1
    // takes two columns; the part outside the picture is cut off, and nothing left gives null.
    QRect q = QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height).toAlignedRect() &
              impl_->image().rect();
    if (q.isEmpty()) return nullptr;
    return qt::makeImage(impl_->image().copy(q), impl_->scale, impl_->name);
}

std::shared_ptr<Image> Image::replacingPixels(const Image& part, int x, int y) const {
    QImage out = normalise(impl_->image());
    const QImage in = normalise(part.impl_->image());
    // x and y may be negative or reach past the edge. With x at -2 the overlap starts at column 0
    // here and at column 2 of the part, which is what r.left() - x works out.
    const QRect r = QRect(x, y, in.width(), in.height()) & out.rect();
    const auto bytes = std::size_t(r.width()) * 4;
    // scanLine detaches: a plain copy of the rows, never a paint (which may fan out to worker threads).
    for (int row = r.top(); !r.isEmpty() && row <= r.bottom(); ++row)
        std::memcpy(out.scanLine(row) + std::size_t(r.left()) * 4, in.constScanLine(row - y) + std::size_t(r.left() - x) * 4, bytes);
    // Without an overlap no row was written, so the result is separated from the source's pixels
    // here.
    if (r.isEmpty()) out.detach();
    return qt::makeImage(std::move(out), impl_->scale, impl_->name);
}

std::shared_ptr<Image> Image::withOrientation(ImageOrientation o) const {
    // Pixels moved in one pass into a fresh buffer, as whole quarter turns map them.
    return qt::makeImage(pixels::reoriented(impl_->image(), o), impl_->scale, impl_->name);
}

std::shared_ptr<Image> Image::tinted(Color color) const {
    QImage img = impl_->image().copy();
    QPainter p(&img);
    // SourceIn keeps the picture's alpha and replaces its colour, so a half-transparent pixel
    // becomes the tint at half strength.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(img.rect(), qt::toQt(color));
    // The painter has to be finished before the image it draws on is moved away.
    p.end();
    auto out = qt::makeImage(std::move(img), impl_->scale, impl_->name);
    // makeImage starts with default caps and mode, so they are carried over by hand.
    out->impl_->caps = impl_->caps;
    out->impl_->mode = impl_->mode;
    return out;
}

Color Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= impl_->image().width() || y >= impl_->image().height()) return Color::clear();
    QRgb v = impl_->image().pixel(x, y);  // straight alpha
    return Color::fromArgb32(v);
}

std::vector<std::uint8_t> Image::rgbaBytes() const {
    const QImage& img = impl_->image();
    std::vector<std::uint8_t> out(std::size_t(img.width()) * img.height() * 4);
    copyRGBA(out.data());
    return out;
}

// The buffer must hold width * height * 4 bytes. Rows are written without padding, in straight
// alpha.
void Image::copyRGBA(std::uint8_t* into) const {
    const QImage& img = impl_->image();
    const std::size_t rowBytes = std::size_t(img.width()) * 4;
    for (int y = 0; y < img.height(); ++y) {
        // A row of the picture, converted on its own.
        const QImage row(img.constScanLine(y), img.width(), 1, img.bytesPerLine(), img.format());
        const QImage converted = row.convertToFormat(QImage::Format_RGBA8888);
        std::memcpy(into + std::size_t(y) * rowBytes, converted.constScanLine(0), rowBytes);
    }
}

static std::vector<std::uint8_t> encode(const QImage& img, const char* fmt, int quality) {
    QByteArray arr;
    QBuffer buf(&arr);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, fmt, quality);
    return std::vector<std::uint8_t>(arr.begin(), arr.end());
}

std::vector<std::uint8_t> Image::pngData() const {
    qt::ensureGui();
    // A quality of -1 leaves the compression to Qt's default.
    return encode(impl_->image(), "PNG", -1);
}

std::vector<std::uint8_t> Image::jpegData(double quality) const {
    qt::ensureGui();
    // Takes 0 to 1 and clamps what lies outside: 0.85 becomes 85, and 1.5 becomes 100.
    int q = int(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    // JPEG has no alpha channel, so the picture is made opaque before encoding.
    return encode(impl_->image().convertToFormat(QImage::Format_RGB32), "JPEG", q);
}

bool Image::writePng(const std::string& path, PngCompression compression) const {
    qt::ensureGui();
    // Qt's PNG writer takes zlib's level from the quality: (100 - quality) * 9 / 91, 89 giving level 1.
    return impl_->image().save(qt::toQt(path), "PNG", compression == PngCompression::Fast ? 89 : -1);
}

// Encodes as jpegData does but straight to the file; the result tells whether Qt could write it.
bool Image::writeJpeg(const std::string& path, double quality) const {
    qt::ensureGui();
    int q = int(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    return impl_->image().convertToFormat(QImage::Format_RGB32).save(qt::toQt(path), "JPEG", q);
}

}  // namespace ui
