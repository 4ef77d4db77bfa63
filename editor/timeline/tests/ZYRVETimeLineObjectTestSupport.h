#pragma once
// Records, sections and music for the timeline object tests.

#include <memory>
#include <string>

#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "editor/ZYRVESingleThumbnail.h"
#include "ui/Image.h"

namespace vetimelineobjtest {

// A record of a solid picture of `size` points at `timeSec`.
inline std::shared_ptr<ZYRVESingleThumbnail> record(int index, double timeSec, ui::Size size = {160, 90},
                                                    ui::Color color = ui::Color(0.2, 0.4, 0.6, 1)) {
    auto t = std::make_shared<ZYRVESingleThumbnail>();
    t->setIndex(index);
    t->setTime(ZYRVEMediaTime::withSeconds(timeSec, ZYRVEMediaTime::kTimescale));
    auto image = ui::Image::solid(color, size);
    t->setImage(image);
    t->setThumbnailSize(size);
    return t;
}

// A section at `start` on the track playing `duration` from `in` of a source `length` long.
inline std::shared_ptr<VEVideoSegment> section(const std::string& uuid, double start, double duration,
                                               double length = 60, double in = 0) {
    auto s = std::make_shared<VEVideoSegment>();
    s->setUuid(uuid);
    s->setStartTimeInTrack(av::Time::makeWithSeconds(start));
    s->setDurationTime(av::Time::makeWithSeconds(duration));
    s->setMaxOfDurationTime(av::Time::makeWithSeconds(length));
    s->setSplitTime(av::Time::makeWithSeconds(in));
    return s;
}

inline std::shared_ptr<VEMusicSegment> music(const std::string& uuid, const std::string& song, double start,
                                             double duration) {
    auto m = std::make_shared<VEMusicSegment>();
    m->setUuid(uuid);
    m->setSongName(song);
    m->setStartTimeInTrack(av::Time::makeWithSeconds(start));
    m->setDurationTime(av::Time::makeWithSeconds(duration));
    return m;
}

}  // namespace vetimelineobjtest
