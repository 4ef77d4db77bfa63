#pragma once
// One thumbnail of a media item: its picture and size, the media time it
// shows, its ordering key and the timeline object it belongs to. The class
// operations make such records for a movie's frames, a library photo, an
// editor clip and the sound of an asset, handing each to `out` as it is
// ready; none reports a failure (nothing comes instead).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "av/Time.h"
#include "ui/Geometry.h"
#include "ui/Image.h"

struct VEThumbnailParameters;
class ZYRVEClipModel;
namespace av {
class AssetImageGenerator;
}
namespace photos {
class Library;
struct Asset;
}  // namespace photos

// A media time: value / timescale seconds (a time scale of 0 is no time).
struct ZYRVEMediaTime {
    // The editor's times are made from seconds at this scale.
    static constexpr std::int32_t kTimescale = 600;
    std::int64_t value = 0;
    std::int32_t timescale = 0;
    static ZYRVEMediaTime withSeconds(double seconds, std::int32_t timescale);
    static ZYRVEMediaTime of(const av::Time& time) {
        return time.isValid() ? ZYRVEMediaTime{time.value, time.timescale} : ZYRVEMediaTime{};
    }
    double seconds() const { return timescale > 0 ? static_cast<double>(value) / timescale : 0.0; }
    bool operator==(const ZYRVEMediaTime&) const = default;
};

class ZYRVESingleThumbnail {
public:
    using Out = std::function<void(std::shared_ptr<ZYRVESingleThumbnail>)>;
    // The largest picture of a movie frame, in pixels, and a photo's height.
    static constexpr double kMaxFrameWidth = 320;
    static constexpr double kThumbnailHeight = 87;

    ZYRVESingleThumbnail() = default;
    // From the engine's cached thumbnail: its index and source size, the
    // picture decoded from its JPEG bytes (none when they do not decode).
    ZYRVESingleThumbnail(const VEThumbnailParameters& param, ui::Size size, std::string uuid);

    const std::string& uuid() const { return uuid_; }
    void setUuid(std::string uuid) { uuid_ = std::move(uuid); }
    std::int32_t index() const { return index_; }
    void setIndex(std::int32_t index) { index_ = index; }
    const ui::ImagePtr& image() const { return image_; }
    void setImage(ui::ImagePtr image) { image_ = std::move(image); }
    double timeSec() const { return timeSec_; }
    ui::Size originSize() const { return originSize_; }
    void setOriginSize(ui::Size size) { originSize_ = size; }
    ui::Size thumbnailSize() const { return thumbnailSize_; }
    void setThumbnailSize(ui::Size size) { thumbnailSize_ = size; }
    const ZYRVEMediaTime& time() const { return time_; }
    void setTime(ZYRVEMediaTime time) {
        time_ = time;
        timeSec_ = time.seconds();
    }

    // Frames from `start` for `duration` seconds, one each `betweenTime`,
    // at most 320 × 87 pixels, each record on the generator's thread. The
    // generator runs the batch (cancel it to stop); none without a URL or
    // an asset. The times are made as the generator comes to them and end
    // at the movie's last picture, whatever length the caller was told.
    static std::shared_ptr<av::AssetImageGenerator> MockThumbnailForVideo(const std::string& url, double start,
                                                                          double duration, double betweenTime,
                                                                          Out out);
    // A library photo's thumbnail, before the call returns.
    static void MockThumbnailForImage(const photos::Library& library, const photos::Asset& asset, const Out& out);
    // The same from the thumbnail picture itself.
    static void MockThumbnailForImage(const ui::ImagePtr& thumbnail, const Out& out);
    // A library URL ("assets-library") looked up: a video's frames, a
    // photo's thumbnail; any other URL is a movie's frames from 0.
    static void MockThumbnail(const std::string& url, double duration, double betweenTime, Out out);
    // The frames of the clip's own stretch of its source.
    static void MockThumbnailForClip(const ZYRVEClipModel& clip, double betweenTime, Out out);
    // A waveform picture of the asset's sound, drawn on the class's queue,
    // handed over on the main queue; nothing when no picture comes out.
    static void MockAudioLog(const std::string& url, float pixelPerSecond, Out out);

private:
    static void thumbnailFromURL(const std::string& url, double start, double duration, double betweenTime, Out out);

    std::string uuid_;
    std::int32_t index_ = 0;
    ui::ImagePtr image_;
    double timeSec_ = 0;
    ui::Size originSize_;
    ui::Size thumbnailSize_;
    ZYRVEMediaTime time_;
};
