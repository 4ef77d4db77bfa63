/*
 * Builds music segments from whole songs and splits an existing one in two. The public whole-song
 * entries differ only in what they check first; they all end in the same builder, which opens the
 * song, takes its length and stamps the segment with the current project's UUID. The project is
 * the one piece of shared state and is read and replaced under a lock. A split needs neither the
 * project nor the song: it works from the segment's own times and changes that segment in place.
 */
#include "VEKernel/Film/FilmMusic/VEMusicBuilder.h"

#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Helper/VEHelper.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/Asset.h"
#include "photos/MediaItem.h"

namespace {

// The null pointer type converts to an empty segment pointer, so a check can log, fill the error
// and leave in one return statement. `error` may be null; the log line is written either way.
std::nullptr_t fail(const char* reason, fnd::OptionalError* error) {
    ZYRLog("%@: %@", VEMusicBuilder::kFailureName, reason);
    if (error) *error = fnd::Error{VEMusicBuilder::kFailureName, 0, reason};
    return nullptr;
}

}  // namespace

// Hands out a copy of the pointer made under the lock, so the project stays alive for the caller
// even if another thread replaces it straight after.
std::shared_ptr<VEFilmProject> VEMusicBuilder::project() const {
    std::lock_guard<std::mutex> hold(projectLock_);
    return project_;
}

void VEMusicBuilder::setProject(std::shared_ptr<VEFilmProject> project) {
    std::lock_guard<std::mutex> hold(projectLock_);
    project_ = std::move(project);
}

// The type is judged before the URL, so an item of another type with an empty URL reports the type
// check.
std::shared_ptr<VEMusicSegment> VEMusicBuilder::musicSegmentWithMediaType(unsigned type, const std::string& URL,
                                                                          const std::string& title,
                                                                          fnd::OptionalError* error) const {
    if (type != kMediaTypeMusic) return fail(kTypeCheck, error);
    if (URL.empty()) return fail(kURLCheck, error);
    return wholeSong(URL, title, error);
}

std::shared_ptr<VEMusicSegment> VEMusicBuilder::musicSegmentWithMediaItem(const photos::MediaItem& item,
                                                                          fnd::OptionalError* error) const {
    const auto type = unsigned(item.valueForProperty(photos::MPMediaItemPropertyMediaType).toUInt());
    return musicSegmentWithMediaType(type, item.valueForProperty(photos::MPMediaItemPropertyAssetURL).toString(),
                                     item.valueForProperty(photos::MPMediaItemPropertyTitle).toString(), error);
}

std::shared_ptr<VEMusicSegment> VEMusicBuilder::musicSegmentWithFile(const std::string& file, const std::string& title,
                                                                     fnd::OptionalError* error) const {
    return wholeSong(file, title, error);
}

std::shared_ptr<VEMusicSegment> VEMusicBuilder::wholeSong(const std::string& URL, const std::string& title,
                                                          fnd::OptionalError* error) const {
    // A song that cannot be opened has no audio track either.
    const auto asset = av::Asset::open(URL);
    if (!asset || asset->tracksWithMediaType(av::MediaType::Audio).empty()) return fail(kTrackCheck, error);
    // Duration and source length both start as the song's full length, with the in point at zero;
    // a later split moves them apart.
    auto segment = std::make_shared<VEMusicSegment>();
    segment->setDurationTime(asset->duration());
    segment->setMaxOfDurationTime(asset->duration());
    segment->setURL(URL);
    segment->setUuid(VEHelper::createUUID());
    // Read once into a local, so the null test and the UUID concern the same project even if it is
    // replaced meanwhile. Without a project the segment carries an empty project UUID.
    const auto open = project();
    segment->setUuid_project(open ? open->UUID() : std::string());
    segment->setSplitTime(av::Time::zero());
    segment->setStartTimeInTrack(av::Time::zero());
    segment->setVolume(1.0);
    segment->setIsSilent(false);
    segment->setSongName(title);
    segment->setSampleMax(0);
    return segment;
}

std::shared_ptr<VEMusicSegment> VEMusicBuilder::musicSegmentWithMusicSegment(VEMusicSegment& segment,
                                                                             const av::Time& time) const {
    // Times are value over timescale: 600/600 is 1 s and 1200/600 is 2 s.
    const av::Time one = av::Time::make(600, 600);
    const av::Time two = av::Time::make(1200, 600);
    const av::Time length = segment.durationTime();
    // 1-3. Too short to cut; else both parts at least 1 s.
    if (length < two) return nullptr;
    // At exactly 2 s only one cut leaves 1 s on each side, so the requested time is ignored.
    // Otherwise it is clamped at both ends: in a 5 s segment a cut at 0.2 s moves to 1 s, and one
    // at 4.7 s, which would leave 0.3 s, moves back to 4 s.
    av::Time at = length == two ? one : time;
    if (at < one) at = one;
    const bool pulledBack = length.subtract(at) < one;
    if (pulledBack) at = length.subtract(one);
    // 4.
    const av::Time inPoint = segment.splitTime();
    const av::Time source = segment.maxOfDurationTime();
    auto second = std::make_shared<VEMusicSegment>();
    second->setObserver(segment.observer());
    second->setURL(segment.URL());
    second->setVolume(segment.volume());
    second->setFetching(segment.fetching());
    second->setSongName(segment.songName());
    second->setSampleMax(segment.sampleMax());
    second->setIsSilent(segment.isSilent());
    // The second part gets its own UUID, while the first keeps the one it had.
    second->setUuid(VEHelper::createUUID());
    second->setUuid_project(segment.uuid_project());
    // The cut shifts the in point and the track position by the same amount, so the song plays on
    // without a jump. A segment with in point 10 s, track start 30 s and length 20 s, cut at 5 s,
    // gives a second part with in point 15 s, track start 35 s and length 15 s.
    second->setSplitTime(inPoint.add(at));
    second->setStartTimeInTrack(segment.startTimeInTrack().add(at));
    second->setDurationTime(length.subtract(at));
    second->setMaxOfDurationTime(pulledBack ? source.subtract(at) : source.subtract(inPoint.add(at)));
    // 5.
    segment.setMaxOfDurationTime(inPoint.add(at));
    // The original is shortened last, once the second part has been worked out from its old times.
    segment.setDurationTime(at);
    return second;
}
