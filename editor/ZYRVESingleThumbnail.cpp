/*
 * Makes thumbnail records from movies, photos and sound. In thumbnailFromURL a library URL is
 * looked up first and the asset's type chooses the movie or photo path; other URLs are taken as
 * movies. For a movie, a shared FrameTimes feeds request times to the image generator, and the
 * result handler tells it when the pictures have run out. Sound becomes one waveform picture,
 * drawn on a named queue and delivered on the main thread, while movie frames reach the receiver
 * straight from the generator's handler.
 */
#include "editor/ZYRVESingleThumbnail.h"
#include "editor/ZYRVEMediaURL.h"

#include <atomic>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "VEKernel/Thumbnail/VEThumbnailParameters.h"
#include "ZYRMidware/ZYRDispatch.h"
#include "av/Asset.h"
#include "av/ImageGenerator.h"
#include "dispatch/Dispatch.h"
#include "editor/WaveformImageGenerator.h"
#include "editor/ZYRVEClipModel.h"
#include "photos/PhotoLibrary.h"
#include "ui/Color.h"

namespace {

// In seconds: a duration up to this counts as none and gives a single frame at the start.
constexpr double kShortestDuration = 0.00001;
constexpr const char* kClassName = "ZYRVESingleThumbnail";

// The requested times, made one at a time as the generator asks: the start
// alone for no duration, nothing for no spacing, else n = ⌊duration /
// spacing⌋ steps of duration / n below the end. The end comes early once the
// generator answers a time past the movie's last picture (the times only
// grow), so a length the file overstates costs no more than its pictures.
// It holds the generator until the batch ends: callers that keep no
// generator (the URL and clip forms) still get every frame.
class FrameTimes {
public:
    FrameTimes(double start, double duration, double betweenTime) : value_(start), end_(start + duration) {
        if (duration <= kShortestDuration) {
            single_ = true;
        } else if (betweenTime <= 0) {
            done_ = true;
        } else {
            // Rounding n down stretches the step, so frames are not closer than asked: from 0, a
            // duration of 10 with spacing 4 gives n = 2 and step 5, hence frames at 0 and 5.
            const double n = std::floor(duration / betweenTime);
            // A duration shorter than the spacing gives n = 0. The division below then yields
            // infinity, which take() does not read once single_ is set.
            if (n < 1) single_ = true;
            step_ = duration / n;
        }
    }

    void holdUntilEnd(std::shared_ptr<av::AssetImageGenerator> generator) { generator_ = std::move(generator); }

    // Asked on the generator's thread only.
    std::optional<av::Time> next() {
        std::optional<av::Time> t = take();
        if (!t) generator_.reset();  // may end the generator here, on its own thread, as the batch is done
        return t;
    }
    void markPastEnd() { pastEnd_ = true; }

private:
    std::optional<av::Time> take() {
        if (done_ || pastEnd_.load()) return std::nullopt;
        const double value = value_;
        if (single_) {
            done_ = true;
        } else {
            // The end itself is excluded. Written as a negation, the test also stops on NaN.
            if (!(value < end_)) return std::nullopt;
            value_ = value + step_;
            if (!(value_ > value)) done_ = true;  // a step lost in the value's rounding moves nothing
        }
        return av::Time::makeWithSeconds(value, ZYRVEMediaTime::kTimescale);
    }

    std::shared_ptr<av::AssetImageGenerator> generator_;
    double value_;
    double end_;
    double step_ = 0;
    bool single_ = false;
    bool done_ = false;
    // Atomic because the result handler sets it through markPastEnd(). Once generation runs, the
    // other members are touched by next() alone.
    std::atomic<bool> pastEnd_{false};
};

// Index 0 suits the single pictures of photos and sound; the movie path overwrites it with a value
// taken from the frame's time.
std::shared_ptr<ZYRVESingleThumbnail> recordOf(ui::ImagePtr image, ZYRVEMediaTime time, ui::Size size) {
    auto record = std::make_shared<ZYRVESingleThumbnail>();
    record->setIndex(0);
    record->setTime(time);
    record->setImage(std::move(image));
    record->setThumbnailSize(size);
    return record;
}

}  // namespace

ZYRVEMediaTime ZYRVEMediaTime::withSeconds(double seconds, std::int32_t timescale) {
    // llround gives no usable result for infinity or NaN, so such input yields a default time
    // instead.
    if (timescale <= 0 || !std::isfinite(seconds)) return {};
    // Rounds to the nearest tick: 0.0333 s at 600 is 19.98 and becomes 20.
    return {static_cast<std::int64_t>(std::llround(seconds * timescale)), timescale};
}

ZYRVESingleThumbnail::ZYRVESingleThumbnail(const VEThumbnailParameters& param, ui::Size size, std::string uuid)
    : uuid_(std::move(uuid)), index_(param.index), originSize_(param.originSize), thumbnailSize_(size) {
    // With no data the record keeps a null picture.
    if (!param.originData.empty()) image_ = ui::Image::fromData(param.originData.data(), param.originData.size());
}

// Frames arrive through `out` after the generator has started. A null return means that nothing
// was started and `out` will not be called.
std::shared_ptr<av::AssetImageGenerator> ZYRVESingleThumbnail::MockThumbnailForVideo(const std::string& url,
                                                                                     double start, double duration,
                                                                                     double betweenTime, Out out) {
    if (url.empty()) return nullptr;
    auto asset = ZYRVEOpenMediaURL(url);
    if (!asset) return nullptr;
    auto generator = std::make_shared<av::AssetImageGenerator>(std::move(asset));
    // Applies the track's own rotation, so a movie stored sideways gives upright frames.
    generator->setAppliesPreferredTrackTransform(true);
    generator->setMaximumSize({kMaxFrameWidth, kThumbnailHeight});
    auto times = std::make_shared<FrameTimes>(start, duration, betweenTime);
    // Must come before generation starts, because next() clears this reference on the generator's
    // thread.
    times->holdUntilEnd(generator);
    generator->generateCGImagesAsynchronously(
        [times] { return times->next(); },
        [times, out = std::move(out)](const av::Time&, const ui::ImagePtr& image, const av::Time& actual,
                                      av::AssetImageGenerator::Result result, const fnd::Error& error) {
            // A failed frame is skipped and the batch goes on; only the past-the-end error stops
            // further requests.
            if (result != av::AssetImageGenerator::Result::Succeeded || !image) {
                if (error.code == av::kErrorTimePastEnd) times->markPastEnd();
                return;
            }
            // Takes the actual time, not the requested one, as the generator may answer with a
            // nearby picture.
            auto record = recordOf(image, ZYRVEMediaTime::of(actual), image->size());
            // The low 32 bits, as the timeline keys its pictures.
            record->setIndex(static_cast<std::int32_t>(static_cast<std::uint32_t>(actual.value)));
            if (out) out(std::move(record));
        });
    return generator;
}

void ZYRVESingleThumbnail::MockThumbnailForImage(const photos::Library& library, const photos::Asset& asset,
                                                 const Out& out) {
    MockThumbnailForImage(library.thumbnail(asset), out);
}

void ZYRVESingleThumbnail::MockThumbnailForImage(const ui::ImagePtr& thumbnail, const Out& out) {
    if (!thumbnail) return;  // a photo with no picture that decodes
    const ui::Size size = thumbnail->size();
    // Protects the division by the height below and turns away NaN sizes too.
    if (!(size.width > 0 && size.height > 0)) return;
    // Keeps the proportions at the fixed height: a 400 by 200 picture gets a width of twice
    // kThumbnailHeight. Only the recorded size changes; the picture is passed on as it is.
    const ui::Size fitted{size.width * kThumbnailHeight / size.height, kThumbnailHeight};
    if (out) out(recordOf(thumbnail, ZYRVEMediaTime{0, ZYRVEMediaTime::kTimescale}, fitted));
}

void ZYRVESingleThumbnail::thumbnailFromURL(const std::string& url, double start, double duration,
                                            double betweenTime, Out out) {
    if (!photos::isLibraryURL(url)) {
        MockThumbnailForVideo(url, start, duration, betweenTime, std::move(out));
        return;
    }
    const auto library = photos::Library::shared();
    if (!library) return;
    // The answer comes on the library's queue; a failed lookup gives nothing.
    library->assetForURL(url, [library, url, start, duration, betweenTime, out = std::move(out)](
                                  const std::optional<photos::Asset>& asset, const fnd::OptionalError& error) {
        if (!asset || error) return;
        // The movie branch uses the asset's path in place of the library URL. An asset that is
        // neither video nor photo gives no record.
        if (asset->type == photos::AssetType::Video)
            MockThumbnailForVideo(asset->path, start, duration, betweenTime, out);
        else if (asset->type == photos::AssetType::Photo)
            MockThumbnailForImage(*library, *asset, out);
    });
}

void ZYRVESingleThumbnail::MockThumbnail(const std::string& url, double duration, double betweenTime, Out out) {
    thumbnailFromURL(url, 0, duration, betweenTime, std::move(out));
}

void ZYRVESingleThumbnail::MockThumbnailForClip(const ZYRVEClipModel& clip, double betweenTime, Out out) {
    const auto& source = clip.sourceObject();
    if (!source) return;
    // Requests begin at the clip's start, not at zero: start 4, duration 10 and spacing 4 give
    // frames at 4 and 9.
    thumbnailFromURL(source->veAccessUrl(), clip.clipStartTime(), clip.clipDuration(), betweenTime, std::move(out));
}

void ZYRVESingleThumbnail::MockAudioLog(const std::string& url, float pixelPerSecond, Out out) {
    // Opening happens on the caller's thread; only the drawing moves to the queue.
    std::shared_ptr<const av::Asset> asset = url.empty() ? nullptr : ZYRVEOpenMediaURL(url);
    if (!asset) return;
    const auto queue =
        ZYRDispatch::sharedInstance()->getDispatchQueueWithName(ZYRDispatch::queueNameForClass(kClassName));
    queue->async([asset, pixelPerSecond, out = std::move(out)] {
        WaveformImageGenerator generator;
        generator.setPixelPerSecond(pixelPerSecond);
        generator.setWaveColor(ui::Color::rgb(2, 109, 181));
        ui::ImagePtr picture = generator.renderAudioPictogramLogForAsset(asset);
        // Without a picture nothing is posted, so the receiver gets no call.
        if (!picture) return;
        auto record = recordOf(picture, ZYRVEMediaTime{0, ZYRVEMediaTime::kTimescale}, picture->size());
        dispatch::asyncMain([record, out] {
            if (out) out(record);
        });
    });
}
