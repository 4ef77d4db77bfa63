#pragma once
// A movie or sound file as an asset: its tracks by media type with their
// natural size, preferred transform and time range, and its duration, read
// by probing the file (its first pictures are decoded to learn the streams;
// the probe is kept in AssetProbeCache, so an unchanged file is probed
// once). Files from anywhere may come in: a missing file answers the error
// -43, one that is no media file an error of its own; neither throws.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "av/Time.h"
#include "fnd/Error.h"

namespace av {

inline constexpr const char* kOSStatusErrorDomain = "NSOSStatusErrorDomain";
inline constexpr std::int64_t kErrorFileNotFound = -43;
inline constexpr const char* kAVErrorDomain = "AVFoundationErrorDomain";
inline constexpr std::int64_t kErrorFileFormatNotRecognized = -11828;

enum class MediaType { Video, Audio };

// The affine map a track's pictures are shown through (x' = a·x + c·y + tx, y' = b·x + d·y + ty).
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static AffineTransform identity() { return {}; }
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

struct Size {
    double width = 0, height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

class Asset;

struct AssetTrack {
    std::int32_t trackID = 0;  // 1-based, in the file's order
    MediaType mediaType = MediaType::Video;
    Size naturalSize;           // pixels; zero for sound
    AffineTransform preferredTransform;
    TimeRange timeRange;        // from zero, the track's own length
    double nominalFrameRate = 0;
    bool isDecodable = false;   // a decoder here reads its samples
    std::weak_ptr<const Asset> asset;
};

class Asset : public std::enable_shared_from_this<Asset> {
public:
    // A path or a file URL ("file://", percent escapes allowed); none with
    // `error` set when it cannot be read. Every call gives a new asset.
    static std::shared_ptr<Asset> open(const std::string& url, fnd::Error* error = nullptr);

    const std::string& path() const { return path_; }
    const std::vector<AssetTrack>& tracks() const { return tracks_; }
    std::vector<AssetTrack> tracksWithMediaType(MediaType type) const;
    // The longest track's end (the container's duration when it says more).
    const Time& duration() const { return duration_; }
    bool isPlayable() const { return !tracks_.empty(); }
    // Every video and sound track can be decoded, so a composition reads it
    // (true for a file holding neither).
    bool isComposable() const;

private:
    Asset() = default;
    static std::shared_ptr<Asset> probe(const std::string& path, fnd::Error* error);
    // The same description with its tracks pointing at the copy.
    static std::shared_ptr<Asset> copyOf(const Asset& other);
    std::string path_;
    std::vector<AssetTrack> tracks_;
    Time duration_ = Time::zero();
};

// The path of a "file:" URL ("file:///a%20b.mov", "file://localhost/…", escapes
// decoded); anything else stays as it is.
std::string filePathOfURL(const std::string& url);

}  // namespace av
