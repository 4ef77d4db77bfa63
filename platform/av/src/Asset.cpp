/*
 * Answers what a media file holds: its path, its duration and its video and audio tracks.
 * `Asset::open` turns the URL into a path, takes the file's stat signature and asks the shared
 * probe cache. On a miss, `probe` reads the streams through FFmpeg and a copy of the result goes
 * into the cache. Assets from the cache are handed out as copies whose tracks point back to the
 * copy, so callers do not share one object.
 */
#include "av/Asset.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FFmpegHandles.h"
#include "av/AssetProbeCache.h"

namespace av {
namespace {

// Gives -1 for a character that is no hex digit, which lets `filePathOfURL` leave a stray percent
// sign as it stands.
int urlHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Side data a damaged file may claim: a matrix whose numbers are not finite is none.
AffineTransform transformOf(const AVStream& stream) {
    std::size_t size = 0;
    const std::uint8_t* data = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // Nine 32-bit numbers are read below, so shorter side data counts as no matrix and the picture
    // stays unturned.
    if (!data || size < 9 * sizeof(std::int32_t)) return AffineTransform::identity();
    std::int32_t m[9];
    std::memcpy(m, data, sizeof m);
    // 16.16 fixed point for a, b, c, d, tx, ty (the 2.30 column is the projection).
    auto fixed = [](std::int32_t v) { return double(v) / 65536.0; };
    // Entries 2, 5 and 8 are left out as the projection column. A stored 65536 comes out as 1.0
    // and -65536 as -1.0.
    AffineTransform t{fixed(m[0]), fixed(m[1]), fixed(m[3]), fixed(m[4]), fixed(m[6]), fixed(m[7])};
    for (double v : {t.a, t.b, t.c, t.d, t.tx, t.ty})
        if (!std::isfinite(v)) return AffineTransform::identity();
    return t;
}

Time toTime(std::int64_t value, AVRational base) {
    // An unknown or negative length becomes zero, which `probe` takes as the sign to use the
    // container's duration.
    if (value == AV_NOPTS_VALUE || value < 0 || base.num <= 0 || base.den <= 0) return Time::zero();
    // Kept at the stream's own scale when it fits, else at 600 per second.
    if (base.num == 1 && base.den <= INT32_MAX) return Time::make(value, std::int32_t(base.den));
    return Time::makeWithSeconds(double(value) * base.num / base.den);
}

AssetProbeCache::Signature signatureOf(const struct stat& st) {
    // Both change times count: a rewrite that keeps the size and restores the modification time
    // still moves st_ctim, so the signature differs.
    const auto nanos = [](const timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size), nanos(st.st_mtim),
            nanos(st.st_ctim)};
}

fnd::Error error(const char* domain, std::int64_t code, std::string text) {
    return fnd::Error{domain, code, std::move(text)};
}

}  // namespace

std::string filePathOfURL(const std::string& url) {
    if (url.rfind("file:", 0) != 0) return url;
    std::string rest = url.substr(5);
    if (rest.rfind("//", 0) == 0) {
        rest = rest.substr(2);
        if (rest.rfind("localhost", 0) == 0) rest = rest.substr(9);
    }
    std::string out;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        int hi = 0, lo = 0;
        // An escape needs two valid hex digits after it; otherwise the percent sign is copied like
        // an ordinary character. "%41" gives 4 * 16 + 1 = 65, an "A".
        if (rest[i] == '%' && i + 2 < rest.size() && (hi = urlHexDigit(rest[i + 1])) >= 0 &&
            (lo = urlHexDigit(rest[i + 2])) >= 0) {
            out.push_back(char(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(rest[i]);
        }
    }
    return out;
}

std::shared_ptr<Asset> Asset::open(const std::string& url, fnd::Error* err) {
    const std::string path = filePathOfURL(url);
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (err) *err = error(kOSStatusErrorDomain, kErrorFileNotFound, "no such file: " + path);
        return nullptr;
    }
    // Each caller gets an asset of its own (readers tell assets apart), made from the kept probe.
    const AssetProbeCache::Signature signature = signatureOf(st);
    // The signature was taken before probing. If the file changes in between, the result is kept
    // under the old signature, which the next stat no longer yields.
    const auto cache = AssetProbeCache::shared();
    if (const auto kept = cache->find(path, signature)) return copyOf(*kept);
    auto asset = probe(path, err);
    if (asset)
        cache->keep(path, signature, copyOf(*asset));
    else
        cache->forget(path);
    return asset;
}

std::shared_ptr<Asset> Asset::copyOf(const Asset& other) {
    std::shared_ptr<Asset> asset(new Asset());
    asset->path_ = other.path_;
    asset->duration_ = other.duration_;
    asset->tracks_ = other.tracks_;
    // The copied tracks still name the asset they came from, so they are pointed at the new one.
    for (auto& t : asset->tracks_) t.asset = asset;
    return asset;
}

std::shared_ptr<Asset> Asset::probe(const std::string& path, fnd::Error* err) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        if (err) *err = error(kAVErrorDomain, kErrorFileFormatNotRecognized, "not a media file: " + path);
        return nullptr;
    }
    // Owns the context from here on, so the returns below release it; after a failed open FFmpeg
    // has already freed it.
    ffmpeg::Format format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) {
        if (err) *err = error(kAVErrorDomain, kErrorFileFormatNotRecognized, "no readable streams: " + path);
        return nullptr;
    }
    std::shared_ptr<Asset> asset(new Asset());
    asset->path_ = path;
    // IDs count the kept streams and are not container indexes: with a data stream first and a
    // video second, the video gets ID 1.
    std::int32_t nextID = 1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream& s = *format->streams[i];
        const AVMediaType kind = s.codecpar->codec_type;
        if (kind != AVMEDIA_TYPE_VIDEO && kind != AVMEDIA_TYPE_AUDIO) continue;
        if (s.disposition & AV_DISPOSITION_ATTACHED_PIC) continue;  // a cover picture is no track
        AssetTrack t;
        t.trackID = nextID++;
        t.mediaType = kind == AVMEDIA_TYPE_VIDEO ? MediaType::Video : MediaType::Audio;
        t.isDecodable = avcodec_find_decoder(s.codecpar->codec_id) != nullptr;
        if (t.mediaType == MediaType::Video) {
            t.naturalSize = {double(std::max(0, s.codecpar->width)), double(std::max(0, s.codecpar->height))};
            t.preferredTransform = transformOf(s);
            if (s.avg_frame_rate.num > 0 && s.avg_frame_rate.den > 0) t.nominalFrameRate = av_q2d(s.avg_frame_rate);
        }
        Time length = toTime(s.duration, s.time_base);
        // Some containers give no length per stream; the file's overall duration, in AV_TIME_BASE
        // units, stands in.
        if (length.value == 0 && format->duration > 0) length = toTime(format->duration, AVRational{1, AV_TIME_BASE});
        t.timeRange = {Time::make(0, length.timescale), length};
        t.asset = asset;
        // The asset lasts as long as its longest track.
        if (asset->duration_ < length) asset->duration_ = length;
        asset->tracks_.push_back(t);
    }
    return asset;
}

// One track without a decoder makes the whole asset unusable here; an asset with no tracks answers
// true.
bool Asset::isComposable() const {
    return std::all_of(tracks_.begin(), tracks_.end(), [](const AssetTrack& t) { return t.isDecodable; });
}

std::vector<AssetTrack> Asset::tracksWithMediaType(MediaType type) const {
    std::vector<AssetTrack> out;
    for (const auto& t : tracks_)
        if (t.mediaType == type) out.push_back(t);
    return out;
}

}  // namespace av
