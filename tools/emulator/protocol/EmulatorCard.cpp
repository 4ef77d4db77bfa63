#include "tools/emulator/protocol/EmulatorCard.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <list>
#include <map>
#include <utility>

#include "crypto/Md5.h"
#include "fnd/Files.h"
#include "fnd/Format.h"
#include "tools/emulator/video/EmulatorBlockText.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

namespace emulator {

namespace cardmake {

// Raised whenever the made files' bytes change, so that an old manifest no
// longer vouches for them.
constexpr int kGeneratorVersion = 1;
constexpr const char* kManifestName = ".zyr-card-manifest";
constexpr const char* kCardFolder = "/DCIM/100MEDIA/";
// Pictures larger than this are not decoded (a file anyone may put on a card).
constexpr std::int64_t kMaxPixels = 64LL * 1000 * 1000;
constexpr int kMaxSide = 16384;
constexpr std::size_t kMaxPhotoBytes = 96u << 20;
constexpr std::size_t kCacheBytes = 96u << 20;

constexpr int kClipWidth = 1280, kClipHeight = 720, kClipFps = 15;
constexpr double kClipSeconds = 2.0;
constexpr int kAudioRate = 24000;

std::optional<CardFile::Kind> kindOfName(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "jpg" || ext == "jpeg") return CardFile::Kind::Photo;
    if (ext == "mp4" || ext == "mov") return CardFile::Kind::Video;
    if (ext == "dng") return CardFile::Kind::RawPhoto;
    return std::nullopt;
}

// ---- TIFF structures (the EXIF block and the DNG) ----

enum TiffType : std::uint16_t { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, Undefined = 7, SRational = 10 };

struct TiffEntry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::vector<std::uint8_t> value;  // little-endian
};

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

TiffEntry ascii(std::uint16_t tag, const std::string& text) {
    std::vector<std::uint8_t> v(text.begin(), text.end());
    v.push_back(0);
    return {tag, Ascii, std::uint32_t(v.size()), v};
}
TiffEntry bytes(std::uint16_t tag, std::uint16_t type, std::vector<std::uint8_t> v) {
    const auto n = std::uint32_t(v.size());
    return {tag, type, n, std::move(v)};
}
TiffEntry shorts(std::uint16_t tag, std::initializer_list<std::uint32_t> values) {
    std::vector<std::uint8_t> v;
    for (auto x : values) put16(v, x);
    return {tag, Short, std::uint32_t(values.size()), v};
}
TiffEntry longs(std::uint16_t tag, std::initializer_list<std::uint32_t> values) {
    std::vector<std::uint8_t> v;
    for (auto x : values) put32(v, x);
    return {tag, Long, std::uint32_t(values.size()), v};
}
TiffEntry rationals(std::uint16_t tag, std::initializer_list<std::pair<std::int64_t, std::uint32_t>> values,
                    bool isSigned = false) {
    std::vector<std::uint8_t> v;
    for (auto [num, den] : values) {
        put32(v, std::uint32_t(num));
        put32(v, den);
    }
    return {tag, std::uint16_t(isSigned ? SRational : Rational), std::uint32_t(values.size()), v};
}

// Appends one IFD (entries sorted by tag) with its out-of-line values after
// it; offsets count from out[0], the TIFF header. Returns the IFD's offset.
std::uint32_t appendIfd(std::vector<std::uint8_t>& out, std::vector<TiffEntry> entries, std::uint32_t next = 0) {
    std::sort(entries.begin(), entries.end(), [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
    if (out.size() % 2) out.push_back(0);
    const auto at = std::uint32_t(out.size());
    std::uint32_t data = at + 2 + 12 * std::uint32_t(entries.size()) + 4;
    std::vector<std::uint8_t> tail;
    put16(out, std::uint32_t(entries.size()));
    for (const auto& e : entries) {
        put16(out, e.tag);
        put16(out, e.type);
        put32(out, e.count);
        if (e.value.size() <= 4) {
            std::vector<std::uint8_t> inl = e.value;
            inl.resize(4, 0);
            out.insert(out.end(), inl.begin(), inl.end());
        } else {
            put32(out, data + std::uint32_t(tail.size()));
            tail.insert(tail.end(), e.value.begin(), e.value.end());
            if (tail.size() % 2) tail.push_back(0);
        }
    }
    put32(out, next);
    out.insert(out.end(), tail.begin(), tail.end());
    return at;
}

// A bounds-checked reader of either byte order.
class TiffReader {
public:
    explicit TiffReader(fnd::ByteView tiff) : t_(tiff) {
        if (t_.size() >= 8 && ((t_[0] == 'I' && t_[1] == 'I') || (t_[0] == 'M' && t_[1] == 'M'))) {
            big_ = t_[0] == 'M';
            ok_ = u16(2) == 42;
        }
    }
    bool ok() const { return ok_; }
    std::uint32_t firstIfd() const { return u32(4); }
    std::uint16_t u16(std::size_t at) const {
        if (at + 2 > t_.size()) return 0;
        return big_ ? std::uint16_t(t_[at] << 8 | t_[at + 1]) : std::uint16_t(t_[at] | t_[at + 1] << 8);
    }
    std::uint32_t u32(std::size_t at) const {
        if (at + 4 > t_.size()) return 0;
        return big_ ? std::uint32_t(u16(at)) << 16 | u16(at + 2) : std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16;
    }
    struct Entry {
        std::uint16_t type = 0;
        std::uint32_t count = 0;
        std::size_t valueAt = 0;  // where the values start, inside the view
    };
    // The entries of the IFD at `offset` (empty when it lies outside).
    std::map<std::uint16_t, Entry> ifd(std::uint32_t offset) const {
        std::map<std::uint16_t, Entry> out;
        if (offset < 8 || std::size_t(offset) + 2 > t_.size()) return out;
        const std::uint16_t n = u16(offset);
        if (std::size_t(offset) + 2 + std::size_t(n) * 12 > t_.size()) return out;
        for (std::uint16_t i = 0; i < n; ++i) {
            const std::size_t at = std::size_t(offset) + 2 + std::size_t(i) * 12;
            Entry e;
            e.type = u16(at + 2);
            e.count = u32(at + 4);
            const std::size_t unit = e.type == Short ? 2 : (e.type == Long ? 4 : (e.type == Rational || e.type == SRational ? 8 : 1));
            const std::uint64_t size = std::uint64_t(unit) * e.count;
            e.valueAt = size <= 4 ? at + 8 : u32(at + 8);
            if (e.valueAt + size > t_.size()) continue;
            out[u16(at)] = e;
        }
        return out;
    }
    // The i-th value of a BYTE, SHORT or LONG entry.
    std::uint32_t value(const Entry& e, std::uint32_t i = 0) const {
        if (i >= e.count) return 0;
        switch (e.type) {
            case Byte:
            case Undefined: return t_[e.valueAt + i];
            case Short: return u16(e.valueAt + 2 * std::size_t(i));
            case Long: return u32(e.valueAt + 4 * std::size_t(i));
            default: return 0;
        }
    }

private:
    fnd::ByteView t_;
    bool big_ = false;
    bool ok_ = false;
};

std::uint32_t tagValue(const TiffReader& r, const std::map<std::uint16_t, TiffReader::Entry>& ifd, std::uint16_t tag,
                       std::uint32_t fallback = 0) {
    auto it = ifd.find(tag);
    return it == ifd.end() || it->second.count == 0 ? fallback : r.value(it->second);
}

// ---- JPEG markers ----

struct JpegInfo {
    int width = 0, height = 0;  // as stored
    int orientation = 1;
    bool hasExif = false;
};

JpegInfo readJpegInfo(fnd::ByteView b) {
    JpegInfo info;
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return info;
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF) break;
        const std::uint8_t marker = b[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        const std::size_t length = std::size_t(b[at + 2]) << 8 | b[at + 3];
        if (length < 2 || at + 2 + length > b.size()) break;
        const std::size_t body = at + 4, bodyLength = length - 2;
        if (marker == 0xE1 && bodyLength > 14 && std::memcmp(b.data() + body, "Exif\0\0", 6) == 0) {
            TiffReader r(b.subspan(body + 6, bodyLength - 6));
            if (r.ok()) {
                info.hasExif = true;
                const auto ifd0 = r.ifd(r.firstIfd());
                const std::uint32_t o = tagValue(r, ifd0, 0x0112, 1);
                info.orientation = o >= 1 && o <= 8 ? int(o) : 1;
            }
        } else if ((marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 && marker != 0xCC &&
                   bodyLength >= 5) {
            info.height = b[body + 1] << 8 | b[body + 2];
            info.width = b[body + 3] << 8 | b[body + 4];
            break;
        } else if (marker == 0xDA) {
            break;
        }
        at += 2 + length;
    }
    return info;
}

struct ExifFields {
    std::string description;
    int orientation = 1;
    int storedWidth = 0, storedHeight = 0;
    std::uint32_t exposureDenominator = 500;  // 1/500 s
    std::uint32_t fNumberTenths = 28;
    int iso = 100;
    double latitude = 0, longitude = 0, altitude = 0;
};

std::vector<std::uint8_t> exifSegment(const ExifFields& f) {
    auto degreesMinutesSeconds = [](double degrees, std::uint32_t& d, std::uint32_t& m, std::uint32_t& s100) {
        degrees = std::fabs(degrees);
        d = std::uint32_t(degrees);
        const double minutes = (degrees - d) * 60;
        m = std::uint32_t(minutes);
        s100 = std::uint32_t(std::lround((minutes - m) * 60 * 100));
    };
    std::vector<std::uint8_t> t = {'I', 'I', 42, 0, 0, 0, 0, 0};
    const std::uint32_t exifIfd =
        appendIfd(t, {rationals(0x829A, {{1, f.exposureDenominator}}), rationals(0x829D, {{f.fNumberTenths, 10}}),
                      shorts(0x8822, {2}), shorts(0x8827, {std::uint32_t(f.iso)}),
                      bytes(0x9000, Undefined, {'0', '2', '3', '0'}), longs(0xA002, {std::uint32_t(f.storedWidth)}),
                      longs(0xA003, {std::uint32_t(f.storedHeight)})});
    std::uint32_t latD, latM, latS, lonD, lonM, lonS;
    degreesMinutesSeconds(f.latitude, latD, latM, latS);
    degreesMinutesSeconds(f.longitude, lonD, lonM, lonS);
    const std::uint32_t gpsIfd = appendIfd(
        t, {bytes(0x0000, Byte, {2, 3, 0, 0}), ascii(0x0001, f.latitude < 0 ? "S" : "N"),
            rationals(0x0002, {{latD, 1}, {latM, 1}, {latS, 100}}), ascii(0x0003, f.longitude < 0 ? "W" : "E"),
            rationals(0x0004, {{lonD, 1}, {lonM, 1}, {lonS, 100}}), bytes(0x0005, Byte, {std::uint8_t(f.altitude < 0)}),
            rationals(0x0006, {{std::lround(std::fabs(f.altitude) * 10), 10}})});
    const std::uint32_t ifd0 =
        appendIfd(t, {ascii(0x010E, f.description), ascii(0x010F, "ZYR"), ascii(0x0110, "ZYR Camera"),
                      shorts(0x0112, {std::uint32_t(f.orientation)}), rationals(0x011A, {{72, 1}}),
                      rationals(0x011B, {{72, 1}}), shorts(0x0128, {2}), longs(0x8769, {exifIfd}), longs(0x8825, {gpsIfd})});
    set32(t, 4, ifd0);
    std::vector<std::uint8_t> seg = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    seg.insert(seg.end(), t.begin(), t.end());
    const std::size_t length = seg.size() - 2;
    seg[2] = std::uint8_t(length >> 8);
    seg[3] = std::uint8_t(length);
    return seg;
}

// ---- The scenes ----

CardPicture makePicture(int w, int h) {
    CardPicture p;
    p.width = w;
    p.height = h;
    p.y.assign(std::size_t(w) * std::size_t(h), 16);
    p.u.assign(std::size_t(w / 2) * std::size_t(h / 2), 128);
    p.v.assign(std::size_t(w / 2) * std::size_t(h / 2), 128);
    return p;
}

// Maps a pixel (x, y) of an upright picture of w × h to where an array
// stored under an EXIF orientation holds it.
void storedPosition(int orientation, int x, int y, int w, int h, int& sx, int& sy) {
    switch (orientation) {
        case 2: sx = w - 1 - x, sy = y; break;
        case 3: sx = w - 1 - x, sy = h - 1 - y; break;
        case 4: sx = x, sy = h - 1 - y; break;
        case 5: sx = y, sy = x; break;
        case 6: sx = y, sy = w - 1 - x; break;
        case 7: sx = h - 1 - y, sy = w - 1 - x; break;
        case 8: sx = h - 1 - y, sy = x; break;
        default: sx = x, sy = y; break;
    }
}

// Rectangles in upright coordinates into planes stored under an EXIF
// orientation (a rectangle stays one), in limited or full range.
struct SceneCanvas {
    blocktext::Planes stored;
    int width = 0, height = 0;  // upright
    int orientation = 1;
    bool fullRange = false;

    void fill(int x, int y, int w, int h, std::uint8_t luma, std::uint8_t cb = 128, std::uint8_t cr = 128) const {
        const int x0 = std::max(0, x), y0 = std::max(0, y);
        const int x1 = std::min(width, x + w), y1 = std::min(height, y + h);
        if (x0 >= x1 || y0 >= y1) return;
        int ax, ay, bx, by;
        storedPosition(orientation, x0, y0, width, height, ax, ay);
        storedPosition(orientation, x1 - 1, y1 - 1, width, height, bx, by);
        if (fullRange) {
            luma = std::uint8_t(std::clamp((luma - 16) * 255 / 219, 0, 255));
            cb = std::uint8_t(std::clamp(128 + (cb - 128) * 255 / 224, 0, 255));
            cr = std::uint8_t(std::clamp(128 + (cr - 128) * 255 / 224, 0, 255));
        }
        blocktext::fillRect(stored, std::min(ax, bx), std::min(ay, by), std::abs(ax - bx) + 1, std::abs(ay - by) + 1, luma,
                            cb, cr);
    }
};

SceneCanvas canvasOf(CardPicture& p) {
    return {{p.y.data(), p.width, p.u.data(), p.v.data(), p.width / 2, p.width, p.height}, p.width, p.height, 1, false};
}

// A numbered scene: a sky whose colour the number picks, a bright horizon,
// banded ground, a white marker in the top-left corner (shows the picture's
// way up) and the number (or `label`) large in blocks. `phase` in [0, 1]
// moves a sun along the horizon (clips); below 0 it stands.
void drawScene(const SceneCanvas& c, int number, double phase, const std::string* label = nullptr) {
    static const std::uint8_t kSky[8][2] = {{165, 105}, {95, 175}, {160, 150}, {150, 85},
                                            {135, 170}, {70, 145},  {140, 120}, {95, 95}};
    const auto& sky = kSky[std::size_t(std::max(0, number - 1)) % 8];
    const int w = c.width, h = c.height;
    const int horizon = (h * 62 / 100) & ~1, band = std::max(2, h / 64) & ~1, stripe = std::max(2, h / 20) & ~1;
    // The sky's gradient in bands of one luma each.
    auto skyLuma = [&](int r) { return std::uint8_t(60 + 130 * r / std::max(1, horizon)); };
    for (int r = 0; r < horizon;) {
        int end = r + 1;
        while (end < horizon && skyLuma(end) == skyLuma(r)) ++end;
        c.fill(0, r, w, end - r, skyLuma(r), sky[0], sky[1]);
        r = end;
    }
    c.fill(0, horizon, w, band, 225);
    const auto groundV = std::uint8_t(110 + 8 * (number % 3));
    for (int r = horizon + band, i = 0; r < h; r += stripe, ++i) c.fill(0, r, w, stripe, i % 2 ? 70 : 92, 105, groundV);
    const int side = std::min(w, h);
    const int sun = side / 8;
    const int sunX = phase < 0 ? w * 3 / 4 : int(phase * double(w - sun));
    c.fill(sunX, horizon - sun - side / 40, sun, sun, 210, 60, 175);
    const int marker = side / 12, margin = side / 40;
    c.fill(margin, margin, marker, marker, 235);
    const std::string text = label ? *label : std::to_string(number);
    const int block = std::max(1, std::min(h * 45 / 100 / 5, w * 8 / 10 / std::max(1, blocktext::textWidth(text, 1))));
    blocktext::drawTextWith([&c](int x, int y, int bw, int bh, std::uint8_t l) { c.fill(x, y, bw, bh, l); }, text,
                            (w - blocktext::textWidth(text, block)) / 2, (h - blocktext::textHeight(block)) / 2, block);
}

// ---- Encoding ----

struct CodecContext {
    AVCodecContext* c = nullptr;
    ~CodecContext() { avcodec_free_context(&c); }
};
struct Frame {
    AVFrame* f = av_frame_alloc();
    ~Frame() { av_frame_free(&f); }
};
struct Packet {
    AVPacket* p = av_packet_alloc();
    ~Packet() { av_packet_free(&p); }
};

// The upright picture of a stored one under an EXIF orientation (each plane
// mapped the same way).
CardPicture applyOrientation(const CardPicture& stored, int orientation) {
    if (orientation <= 1 || orientation > 8) return stored;
    const bool swap = orientation >= 5;
    const int w = swap ? stored.height : stored.width, h = swap ? stored.width : stored.height;
    CardPicture out = makePicture(w, h);
    // Along an upright row the stored position moves by a fixed step.
    auto map = [&](const std::vector<std::uint8_t>& src, int sw, std::vector<std::uint8_t>& dst, int dw, int dh) {
        for (int y = 0; y < dh; ++y) {
            int ax, ay, bx, by;
            storedPosition(orientation, 0, y, dw, dh, ax, ay);
            storedPosition(orientation, std::min(1, dw - 1), y, dw, dh, bx, by);
            const std::ptrdiff_t base = std::ptrdiff_t(ay) * sw + ax, step = std::ptrdiff_t(by) * sw + bx - base;
            const std::uint8_t* s = src.data() + base;
            std::uint8_t* d = dst.data() + std::size_t(y) * std::size_t(dw);
            for (int x = 0; x < dw; ++x) d[x] = s[std::ptrdiff_t(x) * step];
        }
    };
    map(stored.y, stored.width, out.y, w, h);
    map(stored.u, stored.width / 2, out.u, w / 2, h / 2);
    map(stored.v, stored.width / 2, out.v, w / 2, h / 2);
    return out;
}

// A JPEG of the numbered scene of w × h (upright), stored under
// `orientation` (its EXIF, when given, goes right after the start marker).
std::optional<std::vector<std::uint8_t>> encodeJpeg(int number, int w, int h, int orientation,
                                                    const std::optional<ExifFields>& exif) {
    const bool swap = orientation >= 5;
    const int sw = swap ? h : w, sh = swap ? w : h;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec) return std::nullopt;
    CodecContext cc;
    cc.c = avcodec_alloc_context3(codec);
    if (!cc.c) return std::nullopt;
    AVCodecContext* c = cc.c;
    c->width = sw;
    c->height = sh;
    c->pix_fmt = AV_PIX_FMT_YUVJ420P;
    c->color_range = AVCOL_RANGE_JPEG;
    c->time_base = {1, 25};
    c->thread_count = 1;
    c->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_BITEXACT;
    c->global_quality = FF_QP2LAMBDA * 5;
    // A JFIF header (written for a known aspect ratio) only on a file without EXIF.
    c->sample_aspect_ratio = exif ? AVRational{0, 1} : AVRational{1, 1};
    if (avcodec_open2(c, codec, nullptr) < 0) return std::nullopt;
    Frame frame;
    Packet packet;
    if (!frame.f || !packet.p) return std::nullopt;
    AVFrame* f = frame.f;
    f->format = c->pix_fmt;
    f->width = sw;
    f->height = sh;
    if (av_frame_get_buffer(f, 0) < 0) return std::nullopt;
    // The scene fills whole 2×2 cells: an odd side's last chroma column starts set.
    for (int plane = 0; plane < 3; ++plane)
        std::memset(f->data[plane], plane ? 128 : 16, std::size_t(f->linesize[plane]) * std::size_t(plane ? (sh + 1) / 2 : sh));
    drawScene({{f->data[0], f->linesize[0], f->data[1], f->data[2], f->linesize[1], sw, sh}, w, h, orientation, true},
              number, -1);
    f->pts = 0;
    f->quality = c->global_quality;
    if (avcodec_send_frame(c, f) < 0 || avcodec_send_frame(c, nullptr) < 0) return std::nullopt;
    if (avcodec_receive_packet(c, packet.p) < 0 || packet.p->size < 4) return std::nullopt;
    std::vector<std::uint8_t> out(packet.p->data, packet.p->data + packet.p->size);
    if (exif) {
        auto seg = exifSegment(*exif);
        out.insert(out.begin() + 2, seg.begin(), seg.end());
    }
    return out;
}

// An AVIOContext that writes into memory and seeks within it (the MP4 and
// MOV muxers go back to fill in sizes).
struct MemoryOutput {
    std::vector<std::uint8_t> bytes;
    std::int64_t position = 0;
    AVIOContext* io = nullptr;

#if LIBAVFORMAT_VERSION_MAJOR >= 61
    static int write(void* opaque, const std::uint8_t* buf, int size) {
#else
    static int write(void* opaque, std::uint8_t* buf, int size) {
#endif
        auto* self = static_cast<MemoryOutput*>(opaque);
        const auto end = std::size_t(self->position) + std::size_t(size);
        if (end > self->bytes.size()) self->bytes.resize(end);
        std::memcpy(self->bytes.data() + self->position, buf, std::size_t(size));
        self->position = std::int64_t(end);
        return size;
    }
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto* self = static_cast<MemoryOutput*>(opaque);
        const auto size = std::int64_t(self->bytes.size());
        if (whence & AVSEEK_SIZE) return size;
        std::int64_t to = offset;
        if ((whence & 3) == SEEK_CUR) to = self->position + offset;
        else if ((whence & 3) == SEEK_END) to = size + offset;
        if (to < 0) return -1;
        self->position = to;
        return to;
    }
    bool open() {
        auto* buffer = static_cast<unsigned char*>(av_malloc(65536));
        if (!buffer) return false;
        io = avio_alloc_context(buffer, 65536, 1, this, nullptr, &MemoryOutput::write, &MemoryOutput::seek);
        if (!io) av_free(buffer);
        return io != nullptr;
    }
    ~MemoryOutput() {
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

struct OutputContext {
    AVFormatContext* oc = nullptr;
    ~OutputContext() { avformat_free_context(oc); }
};

// What a clip shows and how it is stored.
struct ClipPlan {
    const char* format = "mp4";  // "mp4", "mov"
    int number = 1;              // the scene's
    int width = kClipWidth, height = kClipHeight;  // as stored
    int fps = kClipFps;
    int frames = int(kClipSeconds * kClipFps);
    bool sound = true;
    int turn = 0;          // degrees clockwise, in the display matrix
    bool counter = false;  // each picture's number, and the sound cut to the pictures' length
};

// The EXIF orientation whose stored picture a clockwise turn shows upright.
int orientationOfTurn(int turn) { return turn == 90 ? 6 : turn == 180 ? 3 : turn == 270 ? 8 : 1; }

// The picture's number in cells across the bottom eighth (see ClipSpec).
void drawCounter(const SceneCanvas& c, int number) {
    const int top = (c.height * 7 / 8) & ~1;
    for (int bit = 0; bit < ClipSpec::kCounterBits; ++bit) {
        const int x0 = bit * c.width / ClipSpec::kCounterBits, x1 = (bit + 1) * c.width / ClipSpec::kCounterBits;
        const bool on = (number >> (ClipSpec::kCounterBits - 1 - bit)) & 1;
        c.fill(x0, top, x1 - x0, c.height - top, on ? 235 : 16);
    }
}

// An H.264 clip (and AAC sound when with sound) in the plan's container: the
// numbered scene with its sun going across.
std::optional<std::vector<std::uint8_t>> encodeClip(const ClipPlan& plan) {
    const char* format = plan.format;
    const bool withSound = plan.sound;
    MemoryOutput memory;
    OutputContext out;
    if (avformat_alloc_output_context2(&out.oc, nullptr, format, nullptr) < 0 || !out.oc || !memory.open())
        return std::nullopt;
    AVFormatContext* oc = out.oc;
    oc->pb = memory.io;
    oc->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
    const bool globalHeader = (oc->oformat->flags & AVFMT_GLOBALHEADER) != 0;

    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264) return std::nullopt;
    CodecContext video;
    video.c = avcodec_alloc_context3(h264);
    if (!video.c) return std::nullopt;
    AVCodecContext* vc = video.c;
    vc->width = plan.width;
    vc->height = plan.height;
    vc->pix_fmt = AV_PIX_FMT_YUV420P;
    vc->time_base = {1, plan.fps};
    vc->framerate = {plan.fps, 1};
    vc->sample_aspect_ratio = {1, 1};
    vc->gop_size = plan.fps;
    vc->max_b_frames = 0;
    vc->thread_count = 1;
    vc->flags |= AV_CODEC_FLAG_BITEXACT;
    if (globalHeader) vc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(vc->priv_data, "preset", "ultrafast", 0);
    av_opt_set(vc->priv_data, "crf", "30", 0);
    av_opt_set(vc->priv_data, "x264-params", "threads=1:lookahead-threads=1:sliced-threads=0:scenecut=0", 0);
    if (avcodec_open2(vc, h264, nullptr) < 0) return std::nullopt;
    AVStream* vs = avformat_new_stream(oc, nullptr);
    if (!vs || avcodec_parameters_from_context(vs->codecpar, vc) < 0) return std::nullopt;
    vs->time_base = vc->time_base;
    if (plan.turn != 0) {
        auto* matrix = reinterpret_cast<std::int32_t*>(
            av_stream_new_side_data(vs, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
        if (!matrix) return std::nullopt;
        av_display_rotation_set(matrix, plan.turn);
    }

    CodecContext audio;
    AVStream* as = nullptr;
    if (withSound) {
        const AVCodec* aac = avcodec_find_encoder_by_name("aac");
        if (!aac) return std::nullopt;
        audio.c = avcodec_alloc_context3(aac);
        if (!audio.c) return std::nullopt;
        AVCodecContext* ac = audio.c;
        ac->sample_fmt = AV_SAMPLE_FMT_FLTP;
        ac->sample_rate = kAudioRate;
        av_channel_layout_default(&ac->ch_layout, 1);
        ac->bit_rate = 64000;
        ac->time_base = {1, kAudioRate};
        ac->thread_count = 1;
        ac->flags |= AV_CODEC_FLAG_BITEXACT;
        if (globalHeader) ac->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(ac->priv_data, "aac_coder", "fast", 0);
        if (avcodec_open2(ac, aac, nullptr) < 0) return std::nullopt;
        as = avformat_new_stream(oc, nullptr);
        if (!as || avcodec_parameters_from_context(as->codecpar, ac) < 0) return std::nullopt;
        as->time_base = ac->time_base;
    }
    if (avformat_write_header(oc, nullptr) < 0) return std::nullopt;

    Packet packet;
    auto drain = [&](AVCodecContext* c, AVStream* st) {
        while (avcodec_receive_packet(c, packet.p) == 0) {
            // Each picture lasts its frame, so that the track ends with the last one's end.
            if (plan.counter && c == vc && packet.p->duration <= 0) packet.p->duration = 1;
            av_packet_rescale_ts(packet.p, c->time_base, st->time_base);
            packet.p->stream_index = st->index;
            if (av_interleaved_write_frame(oc, packet.p) < 0) return false;
        }
        return true;
    };
    Frame vframe, aframe;
    vframe.f->format = vc->pix_fmt;
    vframe.f->width = vc->width;
    vframe.f->height = vc->height;
    if (av_frame_get_buffer(vframe.f, 0) < 0) return std::nullopt;
    if (as) {
        aframe.f->format = audio.c->sample_fmt;
        aframe.f->nb_samples = audio.c->frame_size > 0 ? audio.c->frame_size : 1024;
        aframe.f->sample_rate = kAudioRate;
        if (av_channel_layout_copy(&aframe.f->ch_layout, &audio.c->ch_layout) < 0 || av_frame_get_buffer(aframe.f, 0) < 0)
            return std::nullopt;
    }
    const int frames = plan.frames;
    const std::int64_t totalSamples = std::int64_t(frames) * kAudioRate / plan.fps;
    const int frameSamples = aframe.f->nb_samples;
    const int orientation = orientationOfTurn(plan.turn);
    const bool sideways = orientation >= 5;
    std::int64_t samples = 0;
    for (int i = 0; i < frames; ++i) {
        if (av_frame_make_writable(vframe.f) < 0) return std::nullopt;
        AVFrame* f = vframe.f;
        const SceneCanvas canvas{{f->data[0], f->linesize[0], f->data[1], f->data[2], f->linesize[1], f->width, f->height},
                                 sideways ? f->height : f->width, sideways ? f->width : f->height, orientation, false};
        const double phase = frames > 1 ? double(i) / double(frames - 1) : 0;
        if (plan.counter) {
            const std::string label = std::to_string(i);
            drawScene(canvas, plan.number, phase, &label);
            drawCounter(canvas, i);
        } else {
            drawScene(canvas, plan.number, phase);
        }
        f->pts = i;
        if (avcodec_send_frame(vc, f) < 0 || !drain(vc, vs)) return std::nullopt;
        // The sound up to the end of this picture, a 440 Hz tone (the last
        // piece cut short when it is to end with the pictures).
        while (as && samples < totalSamples && samples * plan.fps < std::int64_t(i + 1) * kAudioRate) {
            aframe.f->nb_samples =
                plan.counter ? int(std::min<std::int64_t>(frameSamples, totalSamples - samples)) : frameSamples;
            if (av_frame_make_writable(aframe.f) < 0) return std::nullopt;
            auto* data = reinterpret_cast<float*>(aframe.f->data[0]);
            for (int s = 0; s < aframe.f->nb_samples; ++s)
                data[s] = 0.25f * float(std::sin(2.0 * M_PI * 440.0 * double(samples + s) / kAudioRate));
            aframe.f->pts = samples;
            samples += aframe.f->nb_samples;
            if (avcodec_send_frame(audio.c, aframe.f) < 0 || !drain(audio.c, as)) return std::nullopt;
        }
    }
    if (avcodec_send_frame(vc, nullptr) < 0 || !drain(vc, vs)) return std::nullopt;
    if (as && (avcodec_send_frame(audio.c, nullptr) < 0 || !drain(audio.c, as))) return std::nullopt;
    if (av_write_trailer(oc) < 0) return std::nullopt;
    avio_flush(memory.io);
    return std::move(memory.bytes);
}

// ---- The DNG ----

constexpr int kDngWidth = 256, kDngHeight = 192;

// Linear RGB, 8 bits, one strip: the numbered scene.
std::vector<std::uint8_t> encodeDng(int number) {
    CardPicture scene = makePicture(kDngWidth, kDngHeight);
    drawScene(canvasOf(scene), number, -1);
    std::vector<std::uint8_t> t = {'I', 'I', 42, 0, 0, 0, 0, 0};
    const auto strip = std::uint32_t(t.size());
    for (int y = 0; y < kDngHeight; ++y)
        for (int x = 0; x < kDngWidth; ++x) {
            const double Y = (scene.y[std::size_t(y) * kDngWidth + std::size_t(x)] - 16) * 255.0 / 219.0;
            const std::size_t c = std::size_t(y / 2) * (kDngWidth / 2) + std::size_t(x / 2);
            const double U = (scene.u[c] - 128) * 255.0 / 224.0, V = (scene.v[c] - 128) * 255.0 / 224.0;
            for (double value : {Y + 1.402 * V, Y - 0.344 * U - 0.714 * V, Y + 1.772 * U})
                t.push_back(std::uint8_t(std::clamp(std::lround(value), 0L, 255L)));
        }
    const auto stripBytes = std::uint32_t(t.size()) - strip;
    // The colour matrix takes XYZ to the (linear sRGB) camera space.
    const std::uint32_t ifd0 = appendIfd(
        t, {longs(0x00FE, {0}), longs(0x0100, {kDngWidth}), longs(0x0101, {kDngHeight}), shorts(0x0102, {8, 8, 8}),
            shorts(0x0103, {1}), shorts(0x0106, {34892}), ascii(0x010E, "ZYR raw " + std::to_string(number)),
            ascii(0x010F, "ZYR"), ascii(0x0110, "ZYR Camera"), longs(0x0111, {strip}), shorts(0x0112, {1}),
            shorts(0x0115, {3}), longs(0x0116, {kDngHeight}), longs(0x0117, {stripBytes}), shorts(0x011C, {1}),
            bytes(0xC612, Byte, {1, 4, 0, 0}), bytes(0xC613, Byte, {1, 1, 0, 0}), ascii(0xC614, "ZYR Camera"),
            longs(0xC61D, {255}),
            rationals(0xC621,
                      {{32406, 10000}, {-15372, 10000}, {-4986, 10000}, {-9689, 10000}, {18758, 10000}, {415, 10000},
                       {557, 10000}, {-2040, 10000}, {10570, 10000}},
                      true),
            shorts(0xC65A, {21})});
    set32(t, 4, ifd0);
    return t;
}

struct DngInfo {
    int width = 0, height = 0;
    int bits = 0, samples = 0, photometric = 0, compression = 0, planar = 1;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> strips;  // offset, length
    std::uint32_t rowsPerStrip = 0;
    std::uint32_t whiteLevel = 0;
};

// The main picture's IFD: IFD0, or a SubIFD that is not a preview.
DngInfo readDngInfo(fnd::ByteView b) {
    DngInfo info;
    TiffReader r(b);
    if (!r.ok()) return info;
    auto ifd = r.ifd(r.firstIfd());
    if (tagValue(r, ifd, 0x00FE) & 1) {
        auto sub = ifd.find(0x014A);
        if (sub != ifd.end()) {
            for (std::uint32_t i = 0; i < std::min<std::uint32_t>(sub->second.count, 8); ++i) {
                auto candidate = r.ifd(r.value(sub->second, i));
                if (!(tagValue(r, candidate, 0x00FE) & 1)) {
                    ifd = std::move(candidate);
                    break;
                }
            }
        }
    }
    info.width = int(std::min<std::uint32_t>(tagValue(r, ifd, 0x0100), kMaxSide + 1));
    info.height = int(std::min<std::uint32_t>(tagValue(r, ifd, 0x0101), kMaxSide + 1));
    info.bits = int(tagValue(r, ifd, 0x0102, 1));
    info.compression = int(tagValue(r, ifd, 0x0103, 1));
    info.photometric = int(tagValue(r, ifd, 0x0106));
    info.samples = int(tagValue(r, ifd, 0x0115, 1));
    info.planar = int(tagValue(r, ifd, 0x011C, 1));
    info.rowsPerStrip = tagValue(r, ifd, 0x0116, std::uint32_t(info.height));
    info.whiteLevel = tagValue(r, ifd, 0xC61D);
    auto offsets = ifd.find(0x0111), counts = ifd.find(0x0117);
    if (offsets != ifd.end() && counts != ifd.end() && offsets->second.count == counts->second.count &&
        offsets->second.count <= 65536)
        for (std::uint32_t i = 0; i < offsets->second.count; ++i)
            info.strips.emplace_back(r.value(offsets->second, i), r.value(counts->second, i));
    return info;
}

// An uncompressed DNG's picture (RGB, grey or a 2×2 colour mosaic, 8 or 16
// bits); nullopt for any other kind.
std::optional<CardPicture> decodeDng(fnd::ByteView b) {
    const DngInfo d = readDngInfo(b);
    if (d.width < 2 || d.height < 2 || d.width > kMaxSide || d.height > kMaxSide) return std::nullopt;
    if (std::int64_t(d.width) * d.height > kMaxPixels || d.compression != 1 || d.planar != 1) return std::nullopt;
    if ((d.bits != 8 && d.bits != 16) || (d.samples != 1 && d.samples != 3)) return std::nullopt;
    const std::size_t sampleBytes = std::size_t(d.bits / 8);
    const std::size_t rowBytes = std::size_t(d.width) * std::size_t(d.samples) * sampleBytes;
    // The strips joined, each checked to lie inside the file.
    std::vector<std::uint8_t> pixels;
    pixels.reserve(rowBytes * std::size_t(d.height));
    for (auto [offset, length] : d.strips) {
        if (std::uint64_t(offset) + length > b.size()) return std::nullopt;
        const std::size_t want = rowBytes * std::size_t(d.height) - pixels.size();
        pixels.insert(pixels.end(), b.begin() + offset, b.begin() + offset + std::min<std::size_t>(length, want));
        if (pixels.size() >= rowBytes * std::size_t(d.height)) break;
    }
    if (pixels.size() < rowBytes * std::size_t(d.height)) return std::nullopt;
    const double white = d.whiteLevel ? double(d.whiteLevel) : double((1u << d.bits) - 1);
    auto sample = [&](int x, int y, int s) {
        const std::size_t at = std::size_t(y) * rowBytes + (std::size_t(x) * std::size_t(d.samples) + std::size_t(s)) * sampleBytes;
        const double v = sampleBytes == 1 ? pixels[at] : double(pixels[at] | pixels[at + 1] << 8);
        return std::clamp(v * 255.0 / white, 0.0, 255.0);
    };
    const int w = d.width & ~1, h = d.height & ~1;
    CardPicture p = makePicture(w, h);
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2) {
            double rgb[4][3];
            for (int k = 0; k < 4; ++k) {
                const int px = x + (k & 1), py = y + (k >> 1);
                if (d.samples == 3) {
                    for (int s = 0; s < 3; ++s) rgb[k][s] = sample(px, py, s);
                } else if (d.photometric == 32803) {
                    // An RGGB mosaic: the 2×2 cell gives the colour of all four.
                    const double r = sample(x, y, 0), g = (sample(x + 1, y, 0) + sample(x, y + 1, 0)) / 2,
                                 bl = sample(x + 1, y + 1, 0);
                    rgb[k][0] = r, rgb[k][1] = g, rgb[k][2] = bl;
                } else {
                    rgb[k][0] = rgb[k][1] = rgb[k][2] = sample(px, py, 0);
                }
            }
            double us = 0, vs = 0;
            for (int k = 0; k < 4; ++k) {
                const double R = rgb[k][0], G = rgb[k][1], B = rgb[k][2];
                const double Y = 0.299 * R + 0.587 * G + 0.114 * B;
                p.y[std::size_t(y + (k >> 1)) * std::size_t(w) + std::size_t(x + (k & 1))] =
                    std::uint8_t(std::lround(16 + Y * 219 / 255));
                us += (B - Y) / 1.772;
                vs += (R - Y) / 1.402;
            }
            const std::size_t c = std::size_t(y / 2) * std::size_t(w / 2) + std::size_t(x / 2);
            p.u[c] = std::uint8_t(std::clamp(std::lround(128 + us / 4 * 224 / 255), 16L, 240L));
            p.v[c] = std::uint8_t(std::clamp(std::lround(128 + vs / 4 * 224 / 255), 16L, 240L));
        }
    return p;
}

// ---- Decoding ----

// A decoded 4:2:0, 4:2:2, 4:4:4 (or grey, NV12) frame in limited-range 4:2:0.
std::optional<CardPicture> pictureOfFrame(const AVFrame* f) {
    const int w = f->width & ~1, h = f->height & ~1;
    if (w < 2 || h < 2 || w > kMaxSide || h > kMaxSide) return std::nullopt;
    int cw = 0, ch = 0;  // chroma subsampling shifts
    bool full = f->color_range == AVCOL_RANGE_JPEG, grey = false, nv12 = false;
    switch (f->format) {
        case AV_PIX_FMT_YUVJ420P: full = true; [[fallthrough]];
        case AV_PIX_FMT_YUV420P: cw = ch = 1; break;
        case AV_PIX_FMT_YUVJ422P: full = true; [[fallthrough]];
        case AV_PIX_FMT_YUV422P: cw = 1; break;
        case AV_PIX_FMT_YUVJ444P: full = true; [[fallthrough]];
        case AV_PIX_FMT_YUV444P: break;
        case AV_PIX_FMT_YUVJ440P: full = true; [[fallthrough]];
        case AV_PIX_FMT_YUV440P: ch = 1; break;
        case AV_PIX_FMT_GRAY8: grey = true; break;
        case AV_PIX_FMT_NV12: nv12 = true, cw = ch = 1; break;
        default: return std::nullopt;
    }
    CardPicture p = makePicture(w, h);
    std::uint8_t luma[256], chroma[256];
    for (int i = 0; i < 256; ++i) {
        luma[i] = full ? std::uint8_t(16 + i * 219 / 255) : std::uint8_t(i);
        chroma[i] = full ? std::uint8_t(128 + (i - 128) * 224 / 255) : std::uint8_t(i);
    }
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = f->data[0] + std::ptrdiff_t(y) * f->linesize[0];
        std::uint8_t* d = p.y.data() + std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x) d[x] = luma[s[x]];
    }
    if (grey) return p;
    for (int y = 0; y < h / 2; ++y) {
        const int sy = (y * 2) >> ch;
        for (int x = 0; x < w / 2; ++x) {
            const int sx = (x * 2) >> cw;
            std::uint8_t cu, cv;
            if (nv12) {
                const std::uint8_t* row = f->data[1] + std::ptrdiff_t(sy) * f->linesize[1];
                cu = row[2 * sx], cv = row[2 * sx + 1];
            } else {
                cu = f->data[1][std::ptrdiff_t(sy) * f->linesize[1] + sx];
                cv = f->data[2][std::ptrdiff_t(sy) * f->linesize[2] + sx];
            }
            p.u[std::size_t(y) * std::size_t(w / 2) + std::size_t(x)] = chroma[cu];
            p.v[std::size_t(y) * std::size_t(w / 2) + std::size_t(x)] = chroma[cv];
        }
    }
    return p;
}

std::optional<CardPicture> decodeJpeg(const fnd::Data& file) {
    const JpegInfo info = readJpegInfo(file.view());
    if (info.width <= 0 || info.height <= 0 || info.width > kMaxSide || info.height > kMaxSide ||
        std::int64_t(info.width) * info.height > kMaxPixels)
        return std::nullopt;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (!codec) return std::nullopt;
    CodecContext cc;
    cc.c = avcodec_alloc_context3(codec);
    if (!cc.c) return std::nullopt;
    cc.c->thread_count = 1;
    if (avcodec_open2(cc.c, codec, nullptr) < 0) return std::nullopt;
    Packet packet;
    Frame frame;
    if (!packet.p || !frame.f || av_new_packet(packet.p, int(file.size())) < 0) return std::nullopt;
    std::memcpy(packet.p->data, file.bytes(), file.size());
    if (avcodec_send_packet(cc.c, packet.p) < 0) return std::nullopt;
    avcodec_send_packet(cc.c, nullptr);
    if (avcodec_receive_frame(cc.c, frame.f) < 0) return std::nullopt;
    auto stored = pictureOfFrame(frame.f);
    if (!stored) return std::nullopt;
    return applyOrientation(*stored, info.orientation);
}

// One clip kept open while it plays: pictures asked in order decode forward
// from the last; a jump back or far ahead seeks.
class ClipReader {
public:
    ~ClipReader() {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&decoder_);
        avformat_close_input(&format_);
    }
    bool open(const std::string& path) {
        path_ = path;
        if (avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0) return false;
        if (avformat_find_stream_info(format_, nullptr) < 0) return false;
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream_ < 0) return false;
        const AVStream* st = format_->streams[stream_];
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        if (!codec || st->codecpar->width > kMaxSide || st->codecpar->height > kMaxSide) return false;
        decoder_ = avcodec_alloc_context3(codec);
        if (!decoder_ || avcodec_parameters_to_context(decoder_, st->codecpar) < 0) return false;
        decoder_->thread_count = 1;
        if (avcodec_open2(decoder_, codec, nullptr) < 0) return false;
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        timeBase_ = av_q2d(st->time_base);
        start_ = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
        return frame_ && packet_;
    }
    const std::string& path() const { return path_; }

    // The picture shown at `seconds`: the last one that starts by then (the
    // first before the first, the last past the end). One picture ahead is
    // kept decoded to know when the shown one ends.
    std::shared_ptr<const CardPicture> frameAt(double seconds) {
        constexpr double kSlack = 1e-3;
        seconds = std::max(0.0, seconds);
        if (!shown_ || seconds < shownTime_ - kSlack || seconds > shownTime_ + 1.0) {
            const auto ts = std::int64_t(seconds / timeBase_) + start_;
            av_seek_frame(format_, stream_, ts, AVSEEK_FLAG_BACKWARD);
            avcodec_flush_buffers(decoder_);
            drained_ = ended_ = false;
            shown_.reset();
            ahead_.reset();
        }
        // Bounded: a broken file ends the search rather than looping.
        for (int guard = 0; guard < 2000; ++guard) {
            if (!ahead_) {
                if (ended_ || !decodeNext()) {
                    ended_ = true;
                    break;
                }
                auto picture = pictureOfFrame(frame_);
                const std::int64_t pts =
                    frame_->best_effort_timestamp == AV_NOPTS_VALUE ? start_ : frame_->best_effort_timestamp;
                aheadTime_ = double(pts - start_) * timeBase_;
                av_frame_unref(frame_);
                if (!picture) {
                    ended_ = true;
                    break;
                }
                ahead_ = std::make_shared<const CardPicture>(std::move(*picture));
            }
            if (shown_ && aheadTime_ > seconds + kSlack) break;
            shown_ = std::move(ahead_);
            shownTime_ = aheadTime_;
            ahead_.reset();
        }
        return shown_;
    }

private:
    bool decodeNext() {
        for (int guard = 0; guard < 100000; ++guard) {
            const int r = avcodec_receive_frame(decoder_, frame_);
            if (r == 0) return true;
            if (r != AVERROR(EAGAIN) || drained_) return false;
            if (av_read_frame(format_, packet_) < 0) {
                avcodec_send_packet(decoder_, nullptr);
                drained_ = true;
                continue;
            }
            if (packet_->stream_index == stream_) avcodec_send_packet(decoder_, packet_);
            av_packet_unref(packet_);
        }
        return false;
    }

    std::string path_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int stream_ = -1;
    double timeBase_ = 0;
    std::int64_t start_ = 0;
    bool drained_ = false, ended_ = false;
    std::shared_ptr<const CardPicture> shown_, ahead_;
    double shownTime_ = 0, aheadTime_ = 0;
};

// The EXIF orientation that shows a clip's stored pictures as its display
// matrix does: a quarter, half or three-quarter turn; 1 for none or any other.
int turnOrientation(const AVStream& st) {
    std::size_t size = 0;
    const std::uint8_t* data = av_stream_get_side_data(&st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(std::int32_t)) return 1;
    std::int32_t m[9];
    std::memcpy(m, data, sizeof m);
    if (double(m[0]) * m[4] - double(m[1]) * m[3] <= 0) return 1;  // a mirror, or nothing
    const double clockwise = -av_display_rotation_get(m);
    const long quarters = std::lround(clockwise / 90);
    if (!std::isfinite(clockwise) || std::fabs(clockwise - 90.0 * double(quarters)) > 1) return 1;
    return orientationOfTurn(int((quarters % 4 + 4) % 4) * 90);
}

// ---- The made card ----

struct MadeFile {
    std::string name;
    CardFile::Kind kind;
};

const std::vector<MadeFile>& madeFiles() {
    static const std::vector<MadeFile> kFiles = {
        {"ZYR_0001.JPG", CardFile::Kind::Photo}, {"ZYR_0002.JPG", CardFile::Kind::Photo},
        {"ZYR_0003.JPG", CardFile::Kind::Photo}, {"ZYR_0004.JPG", CardFile::Kind::Photo},
        {"ZYR_0005.MP4", CardFile::Kind::Video}, {"ZYR_0006.MOV", CardFile::Kind::Video},
        {"ZYR_0007.DNG", CardFile::Kind::RawPhoto}};
    return kFiles;
}

ExifFields exifFor(int number, int storedWidth, int storedHeight, int orientation) {
    ExifFields f;
    f.description = "ZYR photo " + std::to_string(number);
    f.orientation = orientation;
    f.storedWidth = storedWidth;
    f.storedHeight = storedHeight;
    f.exposureDenominator = 250u * std::uint32_t(number);
    f.iso = 100 * number;
    f.latitude = 46.5 + 0.001 * number;
    f.longitude = 7.25 + 0.001 * number;
    f.altitude = 512.5 + number;
    return f;
}

// The bytes of made file `index` (0-based, card order).
std::optional<std::vector<std::uint8_t>> makeFile(std::size_t index) {
    const int number = int(index) + 1;
    switch (index) {
        case 0: return encodeJpeg(number, 4000, 3000, 1, exifFor(number, 4000, 3000, 1));
        case 1: return encodeJpeg(number, 3000, 4000, 6, exifFor(number, 4000, 3000, 6));
        case 2: return encodeJpeg(number, 1920, 1080, 1, std::nullopt);
        case 3: return encodeJpeg(number, 640, 480, 1, exifFor(number, 640, 480, 1));
        case 4: return encodeClip({"mp4", number});
        case 5: return encodeClip({"mov", number, kClipWidth, kClipHeight, kClipFps, int(kClipSeconds * kClipFps), false});
        case 6: return encodeDng(number);
        default: return std::nullopt;
    }
}

// name → MD5 and length, when the manifest is of this generator version.
std::map<std::string, std::pair<crypto::Md5Digest, std::uint64_t>> readManifest(const std::string& folder) {
    std::map<std::string, std::pair<crypto::Md5Digest, std::uint64_t>> out;
    auto data = fnd::files::readRegularFile(fnd::files::join(folder, kManifestName), 64 * 1024);
    if (!data) return out;
    const std::string text = data->toString();
    std::size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (first) {
            if (line != "zyr-card " + std::to_string(kGeneratorVersion)) return {};
            first = false;
            continue;
        }
        const auto a = line.find(' '), b = line.rfind(' ');
        if (a == std::string::npos || b == a) continue;
        auto digest = crypto::fromHex(line.substr(a + 1, b - a - 1));
        if (!digest) continue;
        out[line.substr(0, a)] = {*digest, std::strtoull(line.c_str() + b + 1, nullptr, 10)};
    }
    return out;
}

}  // namespace cardmake

struct EmulatorCard::Pictures {
    std::mutex mutex;
    struct Entry {
        std::string key;
        std::shared_ptr<const CardPicture> picture;
        std::size_t bytes = 0;
    };
    std::list<Entry> entries;  // most recent first
    std::size_t bytes = 0;
    std::unique_ptr<cardmake::ClipReader> clip;

    std::shared_ptr<const CardPicture> find(const std::string& key) {
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->key == key) {
                entries.splice(entries.begin(), entries, it);
                return entries.front().picture;
            }
        return nullptr;
    }
    void keep(const std::string& key, std::shared_ptr<const CardPicture> picture) {
        const std::size_t size = picture->y.size() + picture->u.size() + picture->v.size();
        entries.push_front({key, std::move(picture), size});
        bytes += size;
        while (entries.size() > 1 && bytes > cardmake::kCacheBytes) {
            bytes -= entries.back().bytes;
            entries.pop_back();
        }
    }
};

EmulatorCard::EmulatorCard() : pictures_(std::make_shared<Pictures>()) {}

std::shared_ptr<EmulatorCard> EmulatorCard::make(const std::string& folder, std::string* error) {
    using namespace cardmake;
    av_log_set_level(AV_LOG_QUIET);
    if (!fnd::files::createDirectories(folder) && !fnd::files::isDirectory(folder)) {
        if (error) *error = "cannot create the card folder " + folder;
        return nullptr;
    }
    auto manifest = readManifest(folder);
    const auto& made = madeFiles();
    auto card = std::shared_ptr<EmulatorCard>(new EmulatorCard());
    card->folder_ = folder;
    card->owned_ = true;
    std::string lines = "zyr-card " + std::to_string(kGeneratorVersion) + "\n";
    bool manifestChanged = manifest.size() != made.size();
    for (std::size_t i = 0; i < made.size(); ++i) {
        const std::string path = fnd::files::join(folder, made[i].name);
        auto length = fnd::files::size(path);
        auto digest = length ? crypto::md5OfFile(path) : std::nullopt;
        auto listed = manifest.find(made[i].name);
        const bool vouched = listed != manifest.end() && digest && *digest == listed->second.first &&
                             *length == listed->second.second;
        if (!vouched) {
            auto bytes = makeFile(i);
            if (!bytes) {
                if (error) *error = "cannot make " + made[i].name + " (encoder missing?)";
                return nullptr;
            }
            const auto want = crypto::md5(fnd::ByteView(*bytes));
            if (!digest || *digest != want || *length != bytes->size()) {
                if (!fnd::files::writeAtomically(path, fnd::ByteView(*bytes), false)) {
                    if (error) *error = "cannot write " + path;
                    return nullptr;
                }
            }
            digest = want;
            length = bytes->size();
            manifestChanged = true;
        }
        CardFile f;
        f.cameraPath = kCardFolder + made[i].name;
        f.localPath = path;
        f.kind = made[i].kind;
        f.length = *length;
        f.md5 = *digest;
        probe(f);
        card->files_.push_back(std::move(f));
        lines += made[i].name + " " + crypto::toHex(*digest) + " " + std::to_string(*length) + "\n";
    }
    if (manifestChanged) fnd::files::writeAtomically(fnd::files::join(folder, kManifestName), fnd::Data::fromString(lines), false);
    return card;
}

std::shared_ptr<EmulatorCard> EmulatorCard::open(const std::string& folder, std::string* error) {
    if (!fnd::files::isDirectory(folder)) {
        if (error) *error = "no card folder at " + folder;
        return nullptr;
    }
    av_log_set_level(AV_LOG_QUIET);
    auto card = std::shared_ptr<EmulatorCard>(new EmulatorCard());
    card->folder_ = folder;
    for (const auto& name : fnd::files::list(folder)) {
        auto kind = cardmake::kindOfName(name);
        if (!kind) continue;
        const std::string path = fnd::files::join(folder, name);
        auto length = fnd::files::size(path);
        auto digest = crypto::md5OfFile(path);
        if (!length || !digest) continue;
        CardFile f;
        f.cameraPath = cardmake::kCardFolder + name;
        f.localPath = path;
        f.kind = *kind;
        f.length = *length;
        f.md5 = *digest;
        probe(f);
        card->files_.push_back(std::move(f));
    }
    return card;
}

void EmulatorCard::probe(CardFile& f) {
    using namespace cardmake;
    if (f.kind == CardFile::Kind::Photo) {
        // The markers sit at the start; 1 MiB holds them for any camera's file.
        fnd::files::ReadFailure failure{};
        auto head = fnd::files::readRegularFile(f.localPath, std::size_t(1) << 20, &failure);
        fnd::Data data;
        if (!head) {
            if (failure != fnd::files::ReadFailure::tooLarge) return;
            std::FILE* file = std::fopen(f.localPath.c_str(), "rb");
            if (!file) return;
            data.resize(std::size_t(1) << 20);
            data.resize(std::fread(data.mutableBytes(), 1, data.size(), file));
            std::fclose(file);
        } else {
            data = std::move(*head);
        }
        const JpegInfo info = readJpegInfo(data.view());
        f.orientation = info.orientation;
        const bool swap = info.orientation >= 5;
        f.width = swap ? info.height : info.width;
        f.height = swap ? info.width : info.height;
    } else if (f.kind == CardFile::Kind::RawPhoto) {
        auto data = fnd::files::readRegularFile(f.localPath, kMaxPhotoBytes);
        if (!data) return;
        const DngInfo d = readDngInfo(data->view());
        f.width = d.width & ~1;
        f.height = d.height & ~1;
    } else {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, f.localPath.c_str(), nullptr, nullptr) < 0) return;
        if (avformat_find_stream_info(format, nullptr) >= 0) {
            const int s = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
            if (s >= 0) {
                const AVStream* st = format->streams[s];
                f.orientation = turnOrientation(*st);
                const bool sideways = f.orientation >= 5;
                f.width = (sideways ? st->codecpar->height : st->codecpar->width) & ~1;
                f.height = (sideways ? st->codecpar->width : st->codecpar->height) & ~1;
                if (format->duration > 0) f.duration = double(format->duration) / AV_TIME_BASE;
                else if (st->duration > 0) f.duration = double(st->duration) * av_q2d(st->time_base);
            }
        }
        avformat_close_input(&format);
    }
}

std::vector<CardFile> EmulatorCard::files() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_;
}

std::size_t EmulatorCard::count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return files_.size();
}

std::optional<CardFile> EmulatorCard::file(std::size_t index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= files_.size()) return std::nullopt;
    return files_[index];
}

fnd::Data EmulatorCard::bytes(std::size_t index) const {
    auto f = file(index);
    if (!f) return {};
    auto data = fnd::files::readAll(f->localPath);
    return data ? std::move(*data) : fnd::Data{};
}

bool EmulatorCard::remove(std::size_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= files_.size()) return false;
    if (owned_) fnd::files::remove(files_[index].localPath);
    files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

void EmulatorCard::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.clear();
}

std::shared_ptr<const CardPicture> EmulatorCard::picture(std::size_t index, double seconds) const {
    using namespace cardmake;
    auto f = file(index);
    if (!f) return nullptr;
    std::lock_guard<std::mutex> lock(pictures_->mutex);
    // The file's identity, so that a file removed and another in its place never share a picture.
    const std::string key = f->localPath + "#" + crypto::toHex(f->md5);
    if (f->kind == CardFile::Kind::Video) {
        if (seconds <= 0) {
            if (auto kept = pictures_->find(key)) return kept;
        }
        auto& clip = pictures_->clip;
        if (!clip || clip->path() != f->localPath) {
            clip = std::make_unique<ClipReader>();
            if (!clip->open(f->localPath)) {
                clip.reset();
                return nullptr;
            }
        }
        auto picture = clip->frameAt(seconds);
        if (picture && f->orientation != 1)
            picture = std::make_shared<const CardPicture>(applyOrientation(*picture, f->orientation));
        if (picture && seconds <= 0) pictures_->keep(key, picture);
        return picture;
    }
    if (auto kept = pictures_->find(key)) return kept;
    auto data = fnd::files::readRegularFile(f->localPath, kMaxPhotoBytes);
    if (!data) return nullptr;
    auto decoded = f->kind == CardFile::Kind::Photo ? decodeJpeg(*data) : decodeDng(data->view());
    if (!decoded) return nullptr;
    auto picture = std::make_shared<const CardPicture>(std::move(*decoded));
    pictures_->keep(key, picture);
    return picture;
}

// ---- Made on command ----

int ClipSpec::frames() const { return std::max(1, int(std::lround(seconds * fps))); }

std::optional<std::string> ClipSpec::fault() const {
    if (!(seconds > 0 && seconds <= kMostSeconds)) return fnd::format("SECONDS more than 0 and at most %g", kMostSeconds);
    if (width % 2 || height % 2 || width < kMinSide || width > kMostWidth || height < kMinSide || height > kMostHeight)
        return fnd::format("WxH even, %d-%d x %d-%d", kMinSide, kMostWidth, kMinSide, kMostHeight);
    if (fps < 1 || fps > kMostFps) return fnd::format("fps 1-%d", kMostFps);
    if (turn != 0 && turn != 90 && turn != 180 && turn != 270) return std::string("turn 0, 90, 180 or 270");
    if (seconds * fps * width * height > kMostPixels)
        return std::string("at most 60 s of 1920x1080 at 30 fps: SECONDS x fps x W x H");
    return std::nullopt;
}

std::optional<std::string> PhotoSpec::fault() const {
    if (width < kMinSide || width > kMostSide || height < kMinSide || height > kMostSide)
        return fnd::format("W and H %d-%d", kMinSide, kMostSide);
    if (orientation < 1 || orientation > 8) return std::string("orientation 1-8");
    return std::nullopt;
}

bool EmulatorCard::isFileName(const std::string& name) {
    return !name.empty() && name.size() <= kMostNameLength &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
}

namespace cardmake {

// The scene's number (its sky) of a made file: from its name, so that the same name looks the same.
int numberOfName(const std::string& name) {
    unsigned sum = 0;
    for (unsigned char c : name) sum += c;
    return 1 + int(sum % 8);
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A camera path's file name without its extension.
std::string stemOf(const std::string& cameraPath) {
    std::string name = cameraPath.substr(cameraPath.rfind('/') + 1);
    return name.substr(0, name.rfind('.'));
}

}  // namespace cardmake

std::optional<std::vector<std::uint8_t>> EmulatorCard::clipBytes(const std::string& name, const ClipSpec& spec) {
    if (!isFileName(name) || spec.fault()) return std::nullopt;
    cardmake::ClipPlan plan;
    plan.format = spec.sound ? "mp4" : "mov";
    plan.number = cardmake::numberOfName(name);
    plan.width = spec.width;
    plan.height = spec.height;
    plan.fps = spec.fps;
    plan.frames = spec.frames();
    plan.sound = spec.sound;
    plan.turn = spec.turn;
    plan.counter = true;
    return cardmake::encodeClip(plan);
}

std::optional<std::vector<std::uint8_t>> EmulatorCard::photoBytes(const std::string& name, const PhotoSpec& spec) {
    using namespace cardmake;
    if (!isFileName(name) || spec.fault()) return std::nullopt;
    const int number = numberOfName(name);
    const bool sideways = spec.orientation >= 5;
    ExifFields exif = exifFor(number, sideways ? spec.height : spec.width, sideways ? spec.width : spec.height,
                              spec.orientation);
    exif.description = "ZYR photo " + name;
    return encodeJpeg(number, spec.width, spec.height, spec.orientation, exif);
}

bool EmulatorCard::setClipCache(const std::string& folder, std::string* error) {
    if (!folder.empty() && !fnd::files::createDirectories(folder)) {
        if (error) *error = "cannot make " + folder;
        return false;
    }
    std::lock_guard lock(mutex_);
    clipCache_ = folder;
    return true;
}

std::string EmulatorCard::clipCache() const {
    std::lock_guard lock(mutex_);
    return clipCache_;
}

namespace cardmake {

// Bumped whenever encodeClip makes other bytes for the same spec.
constexpr const char* kClipMakerVersion = "card clip 1";
// Larger than any clip the limits allow (60 s of 1080p30 is about 2 MB).
constexpr std::size_t kMostKeptClipBytes = std::size_t(256) << 20;

}  // namespace cardmake

std::string EmulatorCard::clipCacheName(const std::string& name, const ClipSpec& spec) {
    // What encodeClip's bytes depend on: the scene's number, not the name itself.
    const std::string key = std::string(cardmake::kClipMakerVersion) + " " + LIBAVCODEC_IDENT + " " +
                            std::to_string(avcodec_version()) + " scene " +
                            std::to_string(cardmake::numberOfName(name)) + " " + std::to_string(spec.width) + "x" +
                            std::to_string(spec.height) + " " + std::to_string(spec.frames()) + "/" +
                            std::to_string(spec.fps) + (spec.sound ? " sound" : " silent") + " turn " +
                            std::to_string(spec.turn);
    return "clip-" + crypto::toHex(crypto::md5(fnd::Data::fromString(key).view())) + (spec.sound ? ".MP4" : ".MOV");
}

std::optional<std::vector<std::uint8_t>> EmulatorCard::keptOrMadeClip(const std::string& name, const ClipSpec& spec) const {
    const std::string cache = clipCache();
    if (cache.empty()) return clipBytes(name, spec);
    const std::string path = fnd::files::join(cache, clipCacheName(name, spec));
    if (auto kept = fnd::files::readRegularFile(path, cardmake::kMostKeptClipBytes)) {
        // Taken only when it reads as the clip the line asks for: its picture upright, turn and length.
        CardFile f;
        f.localPath = path;
        f.kind = CardFile::Kind::Video;
        probe(f);
        const bool sideways = spec.turn == 90 || spec.turn == 270;
        const double seconds = double(spec.frames()) / spec.fps;
        if (f.width == (sideways ? spec.height : spec.width) && f.height == (sideways ? spec.width : spec.height) &&
            f.orientation == cardmake::orientationOfTurn(spec.turn) && std::abs(f.duration - seconds) <= 1.0 / spec.fps + 0.05)
            return std::vector<std::uint8_t>(kept->bytes(), kept->bytes() + kept->size());
    }
    auto made = clipBytes(name, spec);
    if (made) (void)fnd::files::writeAtomically(path, fnd::ByteView(*made), false);
    return made;
}

std::optional<CardFile> EmulatorCard::addClip(const std::string& name, const ClipSpec& spec, std::string* error) {
    return add(name, spec.sound ? ".MP4" : ".MOV", CardFile::Kind::Video, spec.fault(),
               [&] { return keptOrMadeClip(name, spec); }, error);
}

std::optional<CardFile> EmulatorCard::addPhoto(const std::string& name, const PhotoSpec& spec, std::string* error) {
    return add(name, ".JPG", CardFile::Kind::Photo, spec.fault(), [&] { return photoBytes(name, spec); }, error);
}

std::optional<CardFile> EmulatorCard::add(const std::string& name, const std::string& extension, CardFile::Kind kind,
                                          const std::optional<std::string>& fault,
                                          const std::function<std::optional<std::vector<std::uint8_t>>()>& make,
                                          std::string* error) {
    using namespace cardmake;
    auto refuse = [error](std::string why) -> std::optional<CardFile> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (!isFileName(name))
        return refuse(fnd::format("a NAME is 1-%d letters, digits, _ or -", static_cast<int>(kMostNameLength)));
    if (fault) return refuse(*fault);
    std::lock_guard adding(addMutex_);
    for (const auto& f : files())
        if (lowerCase(stemOf(f.cameraPath)) == lowerCase(name)) return refuse(f.cameraPath + " is on the card already");
    const std::string path = fnd::files::join(folder_, name + extension);
    // A folder given with `--card` is someone's: nothing in it is written over.
    if (!owned_ && fnd::files::exists(path)) return refuse(path + " is in the card's folder already");
    auto bytes = make();
    if (!bytes) return refuse("cannot make " + name + extension + " (encoder missing?)");
    if (!fnd::files::writeAtomically(path, fnd::ByteView(*bytes), false)) return refuse("cannot write " + path);
    CardFile f;
    f.cameraPath = kCardFolder + name + extension;
    f.localPath = path;
    f.kind = kind;
    f.length = bytes->size();
    f.md5 = crypto::md5(fnd::ByteView(*bytes));
    probe(f);
    std::lock_guard lock(mutex_);
    files_.push_back(f);
    return f;
}

}  // namespace emulator
