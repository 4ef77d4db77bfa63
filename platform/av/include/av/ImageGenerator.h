#pragma once
// Still pictures of a movie file. `copyImageAtTime` is the one-off form for
// a library thumbnail; `AssetImageGenerator` keeps its decoder between
// pictures, so a row of pictures at growing times decodes the clip about
// once (forward from where it stands, seeking only when a later key frame
// is nearer). Files from anywhere may come in: a file that does not decode
// gives no picture and an error, never a crash.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "av/Asset.h"
#include "av/Time.h"
#include "fnd/Error.h"

namespace ui {
class Image;
}

namespace av {

// The picture at `seconds` (0: the first), fitting `maxSide` pixels on its
// longer side (0: full size); none when the file has no picture that decodes.
std::shared_ptr<ui::Image> copyImageAtTime(const std::string& path, double seconds = 0, int maxSide = 0);

// Error codes of the generator (domain kAVErrorDomain).
inline constexpr std::int64_t kErrorDecodeFailed = -11821;
inline constexpr std::int64_t kErrorOperationCancelled = -11819;
inline constexpr std::int64_t kErrorNoVideoTrack = -11800;
// A time past the last picture the file holds (the lazy batch's answer).
inline constexpr std::int64_t kErrorTimePastEnd = -11832;

class AssetImageGenerator {
public:
    enum class Result { Succeeded = 0, Failed = 1, Cancelled = 2 };
    // (requested time, picture or none, the time of the picture given, result, error when not succeeded)
    using CompletionHandler = std::function<void(const Time& requested, const std::shared_ptr<ui::Image>& image,
                                                 const Time& actual, Result result, const fnd::Error& error)>;
    // The next time of a lazy batch, or none when it ends.
    using TimeSource = std::function<std::optional<Time>()>;

    explicit AssetImageGenerator(std::shared_ptr<const Asset> asset);
    ~AssetImageGenerator();
    AssetImageGenerator(const AssetImageGenerator&) = delete;
    AssetImageGenerator& operator=(const AssetImageGenerator&) = delete;

    const std::shared_ptr<const Asset>& asset() const { return asset_; }
    // The box, in pixels, the picture is scaled to fit keeping its aspect
    // (never enlarged); zero on both sides: the natural size.
    void setMaximumSize(const Size& size);
    Size maximumSize() const;
    // Turns the picture by the first video track's preferred transform.
    void setAppliesPreferredTrackTransform(bool applies);
    bool appliesPreferredTrackTransform() const;

    // The picture shown at `requestedTime`: the last one whose time is not
    // after it (the first picture for times before it, the last one for
    // times past the end). Its own time in `actualTime`. None with `error`
    // set when the file has no video track or nothing decodes. Safe from any
    // thread; calls are served one at a time.
    std::shared_ptr<ui::Image> copyCGImageAtTime(const Time& requestedTime, Time* actualTime, fnd::Error* error);
    // One answer per time, in the order given, on a thread of the
    // generator's own; after `cancelAllCGImageGeneration` the times not yet
    // served are answered Cancelled.
    void generateCGImagesAsynchronouslyForTimes(std::vector<Time> requestedTimes, CompletionHandler handler);
    // The same with the times asked of `nextTime` one at a time as the
    // worker comes to them (the next after the answer to the last), so a
    // batch of any length holds one time at once. A time past the last
    // picture the file holds (by its video track's length, and by where its
    // stream was found to end) is answered Failed with kErrorTimePastEnd
    // without decoding. After `cancelAllCGImageGeneration` the source is not
    // asked again and nothing more is answered.
    void generateCGImagesAsynchronously(TimeSource nextTime, CompletionHandler handler);
    void cancelAllCGImageGeneration();

private:
    struct Decoder;
    // Whether `t` lies past the last picture the file holds, as far as known.
    bool isPastEnd(const Time& t);
    struct Batches;
    std::shared_ptr<const Asset> asset_;
    mutable std::mutex settingsMutex_;
    Size maximumSize_;
    bool appliesTransform_ = false;
    std::mutex decodeMutex_;  // one picture at a time
    std::unique_ptr<Decoder> decoder_;
    std::shared_ptr<Batches> batches_;
};

}  // namespace av
