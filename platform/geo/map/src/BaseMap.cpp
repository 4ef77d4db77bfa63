/*
 * Draws 256-pixel map tiles from two local files: an equirectangular picture of the world, and a
 * compact list of country rings and named places. The picture is decoded into a pyramid of halved
 * levels, written to a cache file and mapped back, so later runs skip the decoding. A tile is made
 * in two steps: renderWithoutNames paints the ground from the picture, the vectors or both, then
 * addingNames puts the labels over a copy. Vectors are parsed before the map is made, while the
 * default map loads its picture at the first satellite or hybrid tile. Label widths and the places
 * chosen for each zoom are kept between calls, and labels are chosen for the whole zoom, so
 * neighbouring tiles agree on them.
 */
#include "geo/BaseMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "geo/TileSources.h"
#include "ui/Canvas.h"
#include "ui/Image.h"

namespace geo {

namespace {

constexpr char kVectorsMagic[8] = {'Z', 'Y', 'R', 'N', 'E', '1', '1', '0'};
constexpr std::uint16_t kVectorsVersion = 1;
// File coordinates are whole numbers of this step, so 18000000 units are 180° and 9000000 are 90°,
// the limits parse checks.
constexpr double kVectorsDegreesPerUnit = 1e-5;
constexpr double kLabelFontSize = 11;
constexpr double kPlaceDotRadius = 2;
constexpr double kClipMargin = 8;  // px outside the tile: clip edges never show

// Failure is sticky: once a read runs short, ok() stays false, so a caller can read several fields
// in a row and check once.
class VectorsReader {
public:
    explicit VectorsReader(fnd::ByteView b) : b_(b) {}
    bool ok() const { return ok_; }
    std::size_t remaining() const { return b_.size() - pos_; }
    template <class T>
    T read() {
        T v{};
        if (remaining() < sizeof(T)) {
            // A short read also jumps to the end, so later fixed-size reads of one byte or more
            // fail too, and the caller gets zero instead of stray bytes.
            ok_ = false;
            pos_ = b_.size();
            return v;
        }
        // Copied rather than cast because fields follow names of any length and so may lie at
        // unaligned addresses.
        std::memcpy(&v, b_.data() + pos_, sizeof(T));  // the file is little-endian, as is every target
        pos_ += sizeof(T);
        return v;
    }
    // One length byte, then that many bytes of text without a terminator, so a name holds at most
    // 255 bytes.
    std::string name() {
        const std::size_t n = read<std::uint8_t>();
        if (remaining() < n) {
            ok_ = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(b_.data() + pos_), n);
        pos_ += n;
        return s;
    }

private:
    fnd::ByteView b_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// The file stores longitude before latitude, while a coordinate takes latitude first, hence the
// swap.
MapPoint pointOfUnits(std::int64_t lon, std::int64_t lat) {
    return mapPointForCoordinate({double(lat) * kVectorsDegreesPerUnit, double(lon) * kVectorsDegreesPerUnit});
}

// Tile pixels of a map point at the key's zoom.
struct TilePixelFrame {
    // At zoom z the world is 256 × 2^z pixels wide. For key z 2, x 1, the world is 1024 pixels and
    // ox is 256, so a point a quarter of the way across lands at 1024 × 0.25 − 256 = 0, the tile's
    // left edge.
    double scale, ox, oy;
    explicit TilePixelFrame(TileKey k)
        : scale(double(kTileSize) * std::ldexp(1.0, k.z) / kMapWorldSize),
          ox(double(k.x) * kTileSize),
          oy(double(k.y) * kTileSize) {}
    ui::Point operator()(MapPoint p) const { return {p.x * scale - ox, p.y * scale - oy}; }
    // The inverse of the call operator for the tile's square, grown by `margin` pixels on each
    // side: a margin of 8 gives a square of 272 pixels, in map points.
    MapRect mapRect(double margin) const {
        return {{(ox - margin) / scale, (oy - margin) / scale},
                {(kTileSize + 2 * margin) / scale, (kTileSize + 2 * margin) / scale}};
    }
};

// Sutherland–Hodgman against the square [lo, hi]²: keeps huge coordinates of
// deep zooms away from the painter and fills exactly inside.
std::vector<ui::Point> clipRingToSquare(const std::vector<ui::Point>& in, double lo, double hi) {
    // Each pass cuts the ring against one side (left, right, top, bottom) and hands its result to
    // the next. A ring wholly beyond one side becomes empty and ends the loop early.
    std::vector<ui::Point> cur = in, next;
    for (int edge = 0; edge < 4 && !cur.empty(); ++edge) {
        auto inside = [&](const ui::Point& p) {
            switch (edge) {
                case 0: return p.x >= lo;
                case 1: return p.x <= hi;
                case 2: return p.y >= lo;
                default: return p.y <= hi;
            }
        };
        auto cross = [&](const ui::Point& a, const ui::Point& b) {
            // Called only when one end is inside and the other is not, so the two differ along
            // this axis and the divisor is not zero. With lo −8, going from x −20 to x 4 gives t =
            // 12 / 24 = 0.5.
            const bool vertical = edge < 2;
            const double bound = (edge % 2 == 0) ? lo : hi;
            const double t = vertical ? (bound - a.x) / (b.x - a.x) : (bound - a.y) / (b.y - a.y);
            return ui::Point{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        };
        next.clear();
        for (std::size_t i = 0; i < cur.size(); ++i) {
            const ui::Point& a = cur[i];
            // The last point pairs with the first, so rings need no repeated closing point.
            const ui::Point& b = cur[(i + 1) % cur.size()];
            const bool ia = inside(a), ib = inside(b);
            // Points keep their order: first `a` if it is inside, then the crossing if the edge
            // leaves or enters. Two points outside add nothing.
            if (ia) next.push_back(a);
            if (ia != ib) next.push_back(cross(a, b));
        }
        std::swap(cur, next);
    }
    return cur;
}

// The imagery's decoded copy: a header (magic, width, height) and the pixels of every level.
constexpr std::uint8_t kImageryMagic[8] = {'Z', 'Y', 'R', 'E', 'Q', 'R', 'G', '2'};
// Eight bytes of magic, then width and height of four bytes each; the pixels of the first level
// follow directly.
constexpr std::size_t kImageryHeaderBytes = 16;
constexpr std::uint64_t kMaxImageryPixels = 16384ull * 8192ull;
constexpr const char* kImageryCachePrefix = "basemap-imagery-";

// The base map's files are ours, but a damaged install must not make us read without bound.
std::optional<fnd::Data> readBaseMapFile(const std::string& path) {
    constexpr std::uint64_t kMaxBaseMapFileBytes = 64u << 20;
    auto size = fnd::files::size(path);
    // The size is checked before anything is read; a file whose size is unknown is refused like
    // one that is too large.
    if (!size || *size > kMaxBaseMapFileBytes) return std::nullopt;
    return fnd::files::readAll(path);
}

}  // namespace

// ---------------------------------------------------------------- vectors

std::optional<BaseMapVectors> BaseMapVectors::parse(fnd::ByteView bytes) {
    // Layout after the magic: a 16-bit version, a 32-bit country count, then for each country its
    // name, a 16-bit ring count and its rings, and last a 32-bit place count with the places. The
    // result is all or nothing: any damage gives null.
    if (bytes.size() < sizeof kVectorsMagic || std::memcmp(bytes.data(), kVectorsMagic, sizeof kVectorsMagic) != 0)
        return std::nullopt;
    VectorsReader r(bytes.subspan(sizeof kVectorsMagic));
    if (r.read<std::uint16_t>() != kVectorsVersion) return std::nullopt;
    BaseMapVectors v;
    const std::uint32_t countries = r.read<std::uint32_t>();
    // Testing ok() each round stops a damaged count from looping on long after the bytes have run
    // out.
    for (std::uint32_t c = 0; c < countries && r.ok(); ++c) {
        Country country;
        country.name = r.name();
        const std::uint16_t rings = r.read<std::uint16_t>();
        for (std::uint16_t k = 0; k < rings && r.ok(); ++k) {
            const std::uint32_t n = r.read<std::uint32_t>();
            // A point takes two 32-bit numbers, eight bytes. The product is taken in 64 bits so
            // that a huge count cannot wrap and pass; once it passes, the reads in this ring
            // cannot run short.
            if (std::uint64_t(n) * 8 > r.remaining()) return std::nullopt;  // before allocating
            std::vector<MapPoint> ring;
            ring.reserve(n);
            // The sums restart for every ring, so its first pair is an absolute position and the
            // others are steps from the point before. Longitudes 1000000 then 5 give 10° and
            // 10.00005°.
            std::int64_t lon = 0, lat = 0;
            for (std::uint32_t i = 0; i < n; ++i) {
                lon += r.read<std::int32_t>();
                lat += r.read<std::int32_t>();
                if (std::llabs(lon) > 18000000 || std::llabs(lat) > 9000000) return std::nullopt;
                ring.push_back(pointOfUnits(lon, lat));
                // Each point joins as a rectangle of no size; drawVectors uses the result to skip
                // countries away from the tile.
                country.bounds = mapRectUnion(country.bounds, MapRect{ring.back(), {0, 0}});
            }
            country.rings.push_back(std::move(ring));
        }
        v.countries.push_back(std::move(country));
    }
    const std::uint32_t places = r.read<std::uint32_t>();
    for (std::uint32_t p = 0; p < places && r.ok(); ++p) {
        Place place;
        place.name = r.name();
        // Unlike ring points, places hold absolute positions.
        const std::int32_t lon = r.read<std::int32_t>(), lat = r.read<std::int32_t>();
        if (std::abs(lon) > 18000000 || std::abs(lat) > 9000000) return std::nullopt;
        place.point = pointOfUnits(lon, lat);
        v.places.push_back(std::move(place));
    }
    // Bytes left over mean the counts and the content disagree, so they are refused as well.
    if (!r.ok() || r.remaining() != 0) return std::nullopt;
    return v;
}

std::optional<BaseMapVectors> BaseMapVectors::load(const std::string& path) {
    auto bytes = readBaseMapFile(path);
    if (!bytes) return std::nullopt;
    return parse(bytes->view());
}

// ---------------------------------------------------------------- imagery

std::optional<EquirectangularImage> EquirectangularImage::load(const std::string& path) {
    auto bytes = readBaseMapFile(path);
    if (!bytes) return std::nullopt;
    auto image = ui::Image::fromData(*bytes);
    // The encoded bytes are let go before the large pixel buffer is allocated, to keep the peak of
    // memory down.
    bytes.reset();
    if (!image || image->isEmpty()) return std::nullopt;
    EquirectangularImage e;
    e.width = image->pixelWidth();
    e.height = image->pixelHeight();
    // Every level in one buffer, the picture's rows written straight into the
    // first: a few times less memory at a time than copies (32 MiB for the
    // world's imagery, before).
    e.rgba.resize(bytesOf(e.width, e.height));
    image->copyRGBA(e.rgba.data());
    image.reset();
    // Each smaller level the mean of two by two of the one before: a tile far out reads that.
    for (int index = 1; index < levelsOf(e.width, e.height); ++index) {
        // Both levels point into e.rgba, which already has its full size; resizing it inside this
        // loop would leave them dangling.
        const Level from = e.level(index - 1), next = e.level(index);
        auto* to = const_cast<std::uint8_t*>(next.pixels);
        const std::size_t fromRow = std::size_t(from.width) * 4;
        for (int y = 0; y < next.height; ++y)
            for (int x = 0; x < next.width; ++x)
                for (int c = 0; c < 4; ++c) {
                    // The top left of the two by two source pixels: two rows down per y, two
                    // pixels of four bytes across per x.
                    const std::uint8_t* q = from.pixels + std::size_t(y) * 2 * fromRow + std::size_t(x) * 8 + c;
                    // Adding 2 before dividing by 4 rounds to nearest: 10, 11, 12 and 14 sum to
                    // 47, and 49 / 4 gives 12.
                    to[(std::size_t(y) * next.width + x) * 4 + c] =
                        std::uint8_t((q[0] + q[4] + q[fromRow] + q[fromRow + 4] + 2) / 4);
                }
    }
    return e;
}

// Halving stops at 256 pixels of width or at the first odd side, so each two by two block is
// whole. 8192 × 4096 gives six levels, down to 256 × 128; 5400 × 2700 gives three, as 675 rows
// cannot be halved.
int EquirectangularImage::levelsOf(int w, int h) {
    int n = 1;
    for (; w > kTileSize && w % 2 == 0 && h % 2 == 0 && h >= 2; w /= 2, h /= 2) ++n;
    return n;
}

// Must halve exactly as level() does, since the buffer size and the check of the cached file rest
// on it. 512 × 256 has two levels: 524288 + 131072 = 655360 bytes.
std::size_t EquirectangularImage::bytesOf(int w, int h) {
    std::size_t bytes = 0;
    for (int level = levelsOf(w, h); level > 0; --level, w /= 2, h /= 2) bytes += std::size_t(w) * std::size_t(h) * 4;
    return bytes;
}

int EquirectangularImage::levels() const {
    // loadMapped accepts a file only when its size matches all its levels, so a mapped picture has
    // them all.
    if (mapped) return levelsOf(width, height);
    if (rgba.empty()) return 0;
    // A picture made by hand may hold its first level only.
    return rgba.size() < bytesOf(width, height) ? 1 : levelsOf(width, height);
}

// Levels lie one after another, largest first, so the walk steps over each larger one. An index
// past the end gives the smallest level. The pixels are borrowed and last only as long as the
// image's buffer or mapping.
EquirectangularImage::Level EquirectangularImage::level(int index) const {
    Level l{mapped ? mapped->bytes().data() + kImageryHeaderBytes : rgba.data(), width, height};
    for (index = std::min(index, levels() - 1); index > 0; --index) {
        l.pixels += std::size_t(l.width) * std::size_t(l.height) * 4;
        l.width /= 2;
        l.height /= 2;
    }
    return l;
}

// Tries the cached copy first; without a usable one it decodes the source, stores it and maps the
// stored file. The source must exist even when a copy does, because its size and time make the
// copy's name.
std::optional<EquirectangularImage> EquirectangularImage::loadMapped(const std::string& path,
                                                                     const std::string& cacheFolder) {
    const auto sourceSize = fnd::files::size(path);
    const auto sourceTime = fnd::files::modificationTime(path);
    if (!sourceSize || !sourceTime) return std::nullopt;
    // Named by the source's size and time: a changed source is decoded again.
    const std::string name = fnd::format("%@%@-%@.rgba", kImageryCachePrefix, *sourceSize, *sourceTime);
    const std::string cached = fnd::files::join(cacheFolder, name);
    const auto mappedImage = [&]() -> std::optional<EquirectangularImage> {
        // Every level together is under 4/3 of the first's four bytes a pixel.
        auto file = fnd::files::MappedFile::open(cached, kImageryHeaderBytes + kMaxImageryPixels * 6,
                                                 fnd::files::MappedFile::Access::Random);
        if (!file) return std::nullopt;
        const fnd::ByteView bytes = file->bytes();
        std::uint32_t w = 0, h = 0;
        // The length is tested first, so the header reads below stay inside the mapping.
        if (bytes.size() < kImageryHeaderBytes || std::memcmp(bytes.data(), kImageryMagic, sizeof kImageryMagic) != 0)
            return std::nullopt;
        std::memcpy(&w, bytes.data() + 8, 4);
        std::memcpy(&h, bytes.data() + 12, 4);
        // The product is taken in 64 bits, and its limit also keeps both sides within int. The
        // exact length match is what lets level() walk the mapping without checks of its own; a
        // truncated copy fails here and is made again.
        if (w == 0 || h == 0 || std::uint64_t(w) * h > kMaxImageryPixels ||
            bytes.size() != kImageryHeaderBytes + bytesOf(int(w), int(h)))
            return std::nullopt;
        EquirectangularImage e;
        e.width = int(w);
        e.height = int(h);
        e.mapped = std::move(file);
        return e;
    };
    if (auto e = mappedImage()) return e;
    auto decoded = load(path);
    if (!decoded) return std::nullopt;
    // Written in the order mappedImage reads it back: width at byte 8, height at byte 12.
    const std::uint32_t size[2] = {std::uint32_t(decoded->width), std::uint32_t(decoded->height)};
    // Older copies, of a source since changed, go.
    for (const auto& other : fnd::files::listUnsorted(cacheFolder))
        if (other != name && other.rfind(kImageryCachePrefix, 0) == 0) fnd::files::remove(fnd::files::join(cacheFolder, other));
    // On the disk before its pages are let go: a map reads a few of them.
    if (fnd::files::createDirectories(cacheFolder) && fnd::files::writeAtomically(cached,
                                     {fnd::ByteView(kImageryMagic, sizeof kImageryMagic),
                                      fnd::ByteView(reinterpret_cast<const std::uint8_t*>(size), sizeof size),
                                      fnd::ByteView(decoded->rgba.data(), decoded->rgba.size())},
                                     true)) {
        fnd::files::forgetCachedPages(cached);
        // Returning the mapped copy frees the decoded buffer, so the picture no longer takes its
        // full size in allocated memory.
        if (auto e = mappedImage()) return e;
    }
    // The copy could not be written or mapped: the decoded pixels serve this run, and the next one
    // tries again.
    return decoded;
}

// Blends the four pixels around the position, weighted by distance; wraps east to west and stops
// at the poles.
void EquirectangularImage::Level::sample(double longitude, double latitude, std::uint8_t out[4]) const {
    // Pixel centres lie at half steps, hence the −0.5. Longitude −180 gives u −0.5, so x0 becomes
    // the last column and x1 column 0, blended half and half, and no seam shows at the date line.
    const double u = (longitude + 180.0) / 360.0 * width - 0.5;
    // Rows do not wrap: above the first row's centre or below the last one's, the edge row is used
    // alone.
    const double v = std::clamp((90.0 - latitude) / 180.0 * height - 0.5, 0.0, double(height - 1));
    const double fu = std::floor(u), fv = std::floor(v);
    const double tu = u - fu, tv = v - fv;
    const int x0 = ((int(fu) % width) + width) % width, x1 = (x0 + 1) % width;
    const int y0 = int(fv), y1 = std::min(y0 + 1, height - 1);
    const std::uint8_t* px = pixels;
    const auto* p00 = &px[(std::size_t(y0) * width + x0) * 4];
    const auto* p01 = &px[(std::size_t(y0) * width + x1) * 4];
    const auto* p10 = &px[(std::size_t(y1) * width + x0) * 4];
    const auto* p11 = &px[(std::size_t(y1) * width + x1) * 4];
    for (int c = 0; c < 4; ++c) {
        const double top = p00[c] + (p01[c] - p00[c]) * tu;
        const double bottom = p10[c] + (p11[c] - p10[c]) * tu;
        out[c] = std::uint8_t(top + (bottom - top) * tv + 0.5);
    }
}

// ---------------------------------------------------------------- tiles

BaseMap::BaseMap(std::optional<EquirectangularImage> imagery, std::optional<BaseMapVectors> vectors)
    : imagery_(std::move(imagery)), vectors_(std::move(vectors)), labelFont_(ui::Font::systemFont(kLabelFontSize)) {}

// Keeps only the loader, so making the map costs no decoding; imagery() runs it at the first need.
BaseMap::BaseMap(std::function<std::optional<EquirectangularImage>()> loadImagery,
                 std::optional<BaseMapVectors> vectors)
    : loadImagery_(std::move(loadImagery)), vectors_(std::move(vectors)),
      labelFont_(ui::Font::systemFont(kLabelFontSize)) {}

// Threads that arrive during the load wait for it. A loader that returns null is not asked again,
// so the picture then stays absent for this object's life. The pointer lasts as long as the map.
const EquirectangularImage* BaseMap::imagery() const {
    std::call_once(imageryLoaded_, [this] {
        if (loadImagery_) imagery_ = loadImagery_();
    });
    return imagery_ ? &*imagery_ : nullptr;
}

std::shared_ptr<BaseMap> BaseMap::createDefault() {
    auto loadImagery = [] {
        auto imagery = EquirectangularImage::loadMapped(kBaseMapImageryPath, fnd::container::cachesPath());
        if (!imagery) fnd::consoleLog("map: no imagery at %@ (scripts/setup installs it)", kBaseMapImageryPath);
        return imagery;
    };
    const std::string vectorsPath = fnd::files::join(fnd::bundle::resourcePath(), kBaseMapVectorsResource);
    // Loaded here rather than later. Without vectors the map is still made: standard tiles are
    // then plain sea, with no borders or names.
    auto vectors = BaseMapVectors::load(vectorsPath);
    if (!vectors) fnd::consoleLog("map: the base map's vectors %@ are missing or damaged", vectorsPath);
    return std::make_shared<BaseMap>(std::move(loadImagery), std::move(vectors));
}

// Works backwards from each tile pixel: its centre gives a longitude and latitude, which are
// looked up in the picture.
std::shared_ptr<ui::Image> BaseMap::renderImagery(const EquirectangularImage& imagery, TileKey key) const {
    std::vector<std::uint8_t> px(std::size_t(kTileSize) * kTileSize * 4);
    const double world = double(kTileSize) * std::ldexp(1.0, key.z);
    // The level with about one of its pixels to one of the tile's: far out the whole world is a few
    // tiles, which read a small copy of it (evenly, instead of a pixel in eight of the whole).
    int index = 0;
    while (index + 1 < imagery.levels() && double(imagery.width >> (index + 1)) >= world) ++index;
    // An 8192-wide picture at zoom 3, where the world is 2048 pixels, uses level 2, which is 2048
    // wide. When the world is wider than the picture, level 0 is magnified.
    const EquirectangularImage::Level level = imagery.level(index);
    // Longitude depends on the column alone, so it is worked out once for all rows; latitude, with
    // its costlier functions, once a row.
    std::vector<double> longitudes(kTileSize);
    for (int i = 0; i < kTileSize; ++i)
        longitudes[i] = (double(key.x) * kTileSize + i + 0.5) / world * 360.0 - 180.0;
    for (int j = 0; j < kTileSize; ++j) {
        // The inverse Mercator formula: n runs from about π at the world's top row, near 85.05°
        // north, through 0 at the equator, to −π at the bottom.
        const double n = M_PI * (1.0 - 2.0 * (double(key.y) * kTileSize + j + 0.5) / world);
        const double latitude = std::atan(std::sinh(n)) * 180.0 / M_PI;
        for (int i = 0; i < kTileSize; ++i) {
            std::uint8_t* out = &px[(std::size_t(j) * kTileSize + i) * 4];
            level.sample(longitudes[i], latitude, out);
            // The tile is opaque whatever alpha the picture has.
            out[3] = 255;
        }
    }
    // A zoom from the world down to the aircraft reads much of the picture
    // once (5 MiB), and nothing of it again: the tiles keep what they show.
    if (imagery.mapped) imagery.mapped->letGoOfPages();
    return ui::Image::fromRGBA(px.data(), kTileSize, kTileSize);
}

// Needs vectors_ to be present, which the caller checks. When `fill` is set, the caller must have
// set the fill colour too, as only the stroke is set here.
void BaseMap::drawVectors(ui::Canvas& canvas, TileKey key, bool fill, ui::Color border, double borderWidth) const {
    const TilePixelFrame frame(key);
    const MapRect visible = frame.mapRect(kClipMargin);
    const double lo = -kClipMargin, hi = kTileSize + kClipMargin;
    canvas.setStrokeColor(border);
    canvas.setLineWidth(borderWidth);
    canvas.setLineJoin(ui::LineJoin::Round);
    for (const auto& country : vectors_->countries) {
        if (!mapRectIntersects(country.bounds, visible)) continue;
        ui::Path path;
        std::vector<ui::Point> ring;
        for (const auto& mapRing : country.rings) {
            ring.clear();
            for (const auto& p : mapRing) ring.push_back(frame(p));
            auto clipped = clipRingToSquare(ring, lo, hi);
            // Fewer than three points means the ring lies outside the tile or has shrunk to
            // nothing there.
            if (clipped.size() < 3) continue;
            path.moveTo(clipped[0]);
            for (std::size_t i = 1; i < clipped.size(); ++i) path.lineTo(clipped[i]);
            path.close();
        }
        // All rings of a country share one path, so under the even-odd rule a ring inside another
        // is a hole. The stroke follows, or the fill would cover the inner half of the border.
        if (fill) canvas.fillPath(path, ui::FillRule::EvenOdd);
        canvas.strokePath(path);
    }
}

// The box around dot, gap and text, in the pixel frame of `at`. With a text width of 40 at (100,
// 50) it starts at (98, 42.85) and is 46 wide. labelWidths_ must be filled first, which
// placesShown does.
ui::Rect BaseMap::labelBox(std::size_t place, ui::Point at) const {
    const double width = labelWidths_[place];
    const double top = at.y - kLabelFontSize * 0.65;
    return {at.x - kPlaceDotRadius, top, 2 * kPlaceDotRadius + 2 + width, std::max(labelFont_.lineHeight(), 2 * kPlaceDotRadius)};
}

const std::vector<bool>& BaseMap::placesShown(int z) const {
    if (labelWidths_.empty()) {
        for (const auto& place : vectors_->places) labelWidths_.push_back(labelFont_.widthOfText(place.name));
    }
    auto [it, fresh] = shownByZoom_.try_emplace(z);
    // Later calls for the same zoom reuse the stored choice, so the overlap search runs once per
    // zoom.
    if (!fresh) return it->second;
    // The file lists the places from the least to the most important: from
    // its end, each label that overlaps none chosen before it, in the world
    // pixels of this zoom, so every tile of the zoom agrees.
    const TilePixelFrame world(TileKey{z, 0, 0});
    std::vector<ui::Rect> chosen;
    auto& shown = it->second;
    shown.assign(vectors_->places.size(), false);
    // Counts from the last index down to 0; with no places the body does not run.
    for (std::size_t i = vectors_->places.size(); i-- > 0;) {
        const ui::Rect box = labelBox(i, world(vectors_->places[i].point));
        // The comparisons are strict, so boxes that only touch both stay: 10 to 50 and 50 to 90 do
        // not overlap.
        const bool free = std::none_of(chosen.begin(), chosen.end(), [&](const ui::Rect& r) {
            return box.x() < r.x() + r.width() && r.x() < box.x() + box.width() && box.y() < r.y() + r.height() &&
                   r.y() < box.y() + box.height();
        });
        if (!free) continue;
        shown[i] = true;
        chosen.push_back(box);
    }
    return shown;
}

void BaseMap::drawNames(ui::Canvas& canvas, TileKey key, ui::Color text, ui::Color halo) const {
    const TilePixelFrame frame(key);
    // Must come before labelBox, which reads the widths this call measures.
    const auto& shown = placesShown(key.z);
    for (std::size_t i = 0; i < vectors_->places.size(); ++i) {
        if (!shown[i]) continue;
        const auto& place = vectors_->places[i];
        const ui::Point at = frame(place.point);
        const ui::Rect box = labelBox(i, at);
        // A label reaching over an edge passes this test in both tiles, and each draws its own
        // part.
        if (box.x() > kTileSize || box.x() + box.width() < 0 || box.y() > kTileSize || box.y() + box.height() < 0)
            continue;
        canvas.setFillColor(text);
        canvas.fillEllipse({at.x - kPlaceDotRadius, at.y - kPlaceDotRadius, 2 * kPlaceDotRadius, 2 * kPlaceDotRadius});
        // The same offsets as in labelBox; changing one without the other would let labels
        // overlap.
        const ui::Point origin{at.x + kPlaceDotRadius + 2, at.y - kLabelFontSize * 0.65};
        canvas.setShadow({0, 0}, 2, halo);
        canvas.drawText(place.name, origin, labelFont_, text);
        // Without this the next place's dot would get the halo as well.
        canvas.clearShadow();
    }
}

std::shared_ptr<ui::Image> BaseMap::renderWithoutNames(MapType type, TileKey key) const {
    if (!isValidTileKey(key)) return nullptr;
    // Standard tiles do not ask for the picture, so a map that shows nothing else does not load
    // it.
    const EquirectangularImage* imagery = type != MapType::Standard ? this->imagery() : nullptr;
    std::shared_ptr<ui::Image> base = imagery ? renderImagery(*imagery, key) : nullptr;
    if (base && (type == MapType::Satellite || !vectors_)) return base;

    ui::ImageContext context({double(kTileSize), double(kTileSize)}, 1, true);
    auto& canvas = context.canvas();
    if (base) {
        canvas.drawImage(*base, ui::Rect{0, 0, double(kTileSize), double(kTileSize)});
        // Over the picture only the borders are drawn, half transparent, so the ground stays
        // visible.
        drawVectors(canvas, key, false, ui::Color(1, 1, 1, 0.55), 1);
    } else {
        // Standard, or imagery missing: the vector map, darker for satellite and hybrid.
        const bool dark = type != MapType::Standard;
        canvas.fillRect({0, 0, double(kTileSize), double(kTileSize)},
                        dark ? ui::Color::hex(0x1B3A5C) : kBaseMapSeaColor);
        if (vectors_) {
            // Set before drawVectors, which fills with the canvas's current colour.
            canvas.setFillColor(dark ? ui::Color::hex(0x4F6B3A) : kBaseMapLandColor);
            drawVectors(canvas, key, true, dark ? ui::Color::hex(0x3D5230) : kBaseMapBorderColor, 1);
        }
    }
    return context.takeImage();
}

bool BaseMap::hasNames(MapType type, TileKey key) const {
    return vectors_ && type != MapType::Satellite && key.z >= kBaseMapPlaceNamesZoom;
}

// Draws into a new image and leaves `tile` unchanged, so a caller may keep the nameless one. With
// nothing to add, the same image comes back; null stays null.
std::shared_ptr<ui::Image> BaseMap::addingNames(const std::shared_ptr<ui::Image>& tile, MapType type, TileKey key) const {
    if (!tile || !hasNames(type, key)) return tile;
    ui::ImageContext context({double(kTileSize), double(kTileSize)}, 1, true);
    auto& canvas = context.canvas();
    canvas.drawImage(*tile, ui::Rect{0, 0, double(kTileSize), double(kTileSize)});
    if (type == MapType::Hybrid) {
        drawNames(canvas, key, ui::Color(1, 1, 1), ui::Color(0, 0, 0, 0.8));
    } else {
        drawNames(canvas, key, ui::Color::hex(0x333333), ui::Color(1, 1, 1, 0.9));
    }
    return context.takeImage();
}

// An invalid key gives null from the first step, and the second passes it on.
std::shared_ptr<ui::Image> BaseMap::render(MapType type, TileKey key) const {
    return addingNames(renderWithoutNames(type, key), type, key);
}

}  // namespace geo
