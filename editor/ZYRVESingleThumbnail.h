#pragma once
// One thumbnail of a clip: the media time it shows (a value over a time
// scale, as the editor's timeline counts), its size and its picture.

#include <cstdint>

#include "ui/Geometry.h"
#include "ui/Image.h"

// A media time: value / timescale seconds (a time scale of 0 is no time).
struct ZYRVEMediaTime {
    std::int64_t value = 0;
    std::int32_t timescale = 0;
    static ZYRVEMediaTime withSeconds(double seconds, std::int32_t timescale);
    double seconds() const { return timescale > 0 ? static_cast<double>(value) / timescale : 0.0; }
    bool operator==(const ZYRVEMediaTime&) const = default;
};

class ZYRVESingleThumbnail {
public:
    const ZYRVEMediaTime& time() const { return time_; }
    void setTime(ZYRVEMediaTime time) { time_ = time; }
    ui::Size thumbnailSize() const { return thumbnailSize_; }
    void setThumbnailSize(ui::Size size) { thumbnailSize_ = size; }
    const ui::ImagePtr& image() const { return image_; }
    void setImage(ui::ImagePtr image) { image_ = std::move(image); }

private:
    ZYRVEMediaTime time_;
    ui::Size thumbnailSize_;
    ui::ImagePtr image_;
};
