/*
 * Makes video sections from checked sources and cuts existing ones in two. Both source entry
 * points let a parser check the source first and then share one method that reads the parser's
 * results. A cut first settles a legal offset, then divides the times between the two parts. New
 * sections and second parts carry a default transition whose nodes name no section until they are
 * linked to the track.
 */
#include "VEKernel/Film/VEVideoBuilder.h"

#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VETransitionItem.h"
#include "VEKernel/Film/VETransitionNode.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Helper/VEAssetParser.h"
#include "VEKernel/Helper/VEHelper.h"

std::shared_ptr<VETransitionItem> VEVideoBuilder::defaultTransitionItem(const std::string& projectUUID) {
    auto item = std::make_shared<VETransitionItem>();
    item->setUuid(VEHelper::createUUID());
    item->setUuidOfProject(projectUUID);
    item->setStyle(0);
    auto openNode = std::make_shared<VETransitionNode>();
    openNode->setDuration(av::Time::make(300, 600));
    auto closeNode = std::make_shared<VETransitionNode>();
    closeNode->setDuration(av::Time::make(300, 600));
    item->setOpenNode(std::move(openNode));
    item->setCloseNode(std::move(closeNode));
    return item;
}

std::shared_ptr<VEVideoSegment> VEVideoBuilder::videoSegmentWithAsset(const photos::Asset& asset) const {
    const auto parser = VEAssetParser::parser();
    // The check must come first, since the section is filled from what the parser holds after it.
    return parser->checkAsset(asset) ? videoSegmentWithPaser(*parser) : nullptr;
}

std::shared_ptr<VEVideoSegment> VEVideoBuilder::videoSegmentWithAVAsset(const std::shared_ptr<av::Asset>& asset) const {
    const auto parser = VEAssetParser::parser();
    return parser->checkURLAsset(asset) ? videoSegmentWithPaser(*parser) : nullptr;
}

std::shared_ptr<VEVideoSegment> VEVideoBuilder::videoSegmentWithPaser(const VEAssetParser& parser) const {
    auto section = std::make_shared<VEVideoSegment>();
    section->setDurationTime(parser.timeDuration());
    // Nothing is trimmed yet: the in-point is zero and the whole source is both the duration and
    // its bound.
    section->setMaxOfDurationTime(parser.timeDuration());
    section->setURL(parser.URL());
    section->setType(parser.type());
    section->setRenderSize(parser.naturalSize());
    section->setUuid(VEHelper::createUUID());
    section->setUuid_project(projectUUID());
    section->setSplitTime(av::Time::zero());
    section->setSplitEndTime(av::Time::zero());
    section->setStartTimeInTrack(av::Time::zero());
    section->setDidMuteSound(false);
    section->setVolume(1.0);
    section->setIsSilent(false);
    section->setTransition(defaultTransitionItem(section->uuid_project()));
    return section;
}

// Moves the requested time into the range from 1 s to 1 s before the end. For a section of 5 s,
// 0.3 s becomes 1 s, 4.8 s becomes 4 s, and 3 s stays.
av::Time VEVideoBuilder::cutOffset(const av::Time& duration, const av::Time& time) {
    const av::Time one = minimumPartDuration();
    const av::Time two = one.add(one);
    // Under 2 s no cut leaves both parts 1 s long. This check also keeps the upper limit below
    // from falling under 1 s.
    if (duration < two) return av::Time::invalid();
    // Exactly 2 s allows a single cut, in the middle, whatever time was asked for.
    av::Time offset = duration == two ? one : time;
    if (offset < one) offset = one;
    if (duration.subtract(offset) < one) offset = duration.subtract(one);
    return offset;
}

// Example: a section at 10 s on the track, lasting 6 s, with in-point 2 s and bound 20 s, is cut
// at 4 s. The second part starts at 14 s, lasts 2 s, and has in-point 6 s and bound 20 s; the
// first lasts 4 s with bound 6 s.
void VEVideoBuilder::cutTimes(VEVideoSegment& first, VEVideoSegment& second, const av::Time& offset) {
    const av::Time duration = first.durationTime();
    const av::Time inPoint = first.splitTime();
    second.setStartTimeInTrack(first.startTimeInTrack().add(offset));
    second.setDurationTime(duration.subtract(offset));
    second.setSplitTime(inPoint.add(offset));
    // Must be read before the first part's bound is overwritten below.
    second.setMaxOfDurationTime(first.maxOfDurationTime());
    first.setDurationTime(offset);
    first.setMaxOfDurationTime(inPoint.add(offset));
}

std::shared_ptr<VEVideoSegment> VEVideoBuilder::videoSegmentWithVideoSegment(VEVideoSegment& section,
                                                                              const av::Time& time) const {
    const av::Time offset = cutOffset(section.durationTime(), time);
    // Returns before anything is written, so a refused cut leaves the section unchanged.
    if (!offset.isValid()) return nullptr;
    auto second = std::make_shared<VEVideoSegment>();
    second->setUuid(VEHelper::createUUID());
    second->setUuid_project(section.uuid_project());
    second->setURL(section.URL());
    second->setRenderSize(section.renderSize());
    second->setDidMuteSound(section.didMuteSound());
    second->setType(section.type());
    second->setVolume(section.volume());
    second->setIsSilent(section.isSilent());
    second->setThumbH(section.thumbH());
    // Changes the passed section as well: from here on it is the first part, with its UUID and
    // transition item kept.
    cutTimes(section, *second, offset);
    second->setSplitEndTime(av::Time::zero());
    second->setTransition(defaultTransitionItem(second->uuid_project()));
    return second;
}

// Empty once the project is gone; sections are still made then, whereas VETextBuilder refuses an
// empty project UUID.
std::string VEVideoBuilder::projectUUID() const {
    const auto open = project_.lock();
    return open ? open->UUID() : std::string();
}
