/*
 * Builds a picture-in-picture segment from what the asset parser reports, then lets the style
 * maker compute its window; a cut instead copies the window to a second segment. Project and style
 * maker are held weakly, so their owner must keep them alive while segments are being made.
 */
#include "VEKernel/Film/VEPIPBuilder.h"

#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VEPIPSegment.h"
#include "VEKernel/Film/VEPIPStyleMaker.h"
#include "VEKernel/Film/VEVideoBuilder.h"
#include "VEKernel/Helper/VEAssetParser.h"
#include "VEKernel/Helper/VEHelper.h"

VEPIPBuilder::VEPIPBuilder() : parser_(VEAssetParser::parser()) {}

std::shared_ptr<VEPIPSegment> VEPIPBuilder::pipSegmentWithAsset(const photos::Asset& asset) {
    return pipSegmentWithAsset(asset, VEPIPSegment::kDefaultStyle);
}

std::shared_ptr<VEPIPSegment> VEPIPBuilder::pipSegmentWithAsset(const photos::Asset& asset, std::int32_t style) {
    // Must come first: the duration, URL, size and type read below are asked of the parser without
    // naming the asset.
    if (!parser_->checkAsset(asset)) return nullptr;
    auto segment = std::make_shared<VEPIPSegment>();
    segment->setStartTimeInTrack(av::Time::zero());
    segment->setDurationTime(parser_->timeDuration());
    segment->setMaxOfDurationTime(parser_->timeDuration());
    segment->setURL(parser_->URL());
    segment->setRenderSize(parser_->naturalSize());
    segment->setUuid(VEHelper::createUUID());
    const auto open = project_.lock();
    // Without a live project the segment is still made, with an empty project UUID.
    segment->setUuid_project(open ? open->UUID() : std::string());
    segment->setType(parser_->type());
    segment->setSplitTime(av::Time::zero());
    segment->setStyle(style);
    // Comes last because the maker reads the style and render size set above. Without a maker the
    // window fields keep their defaults.
    if (const auto maker = styleGenerator_.lock()) maker->makePropertyForSegment(*segment);
    return segment;
}

std::shared_ptr<VEPIPSegment> VEPIPBuilder::pipSegmentWithPIPSegment(VEPIPSegment& segment,
                                                                  const av::Time& time) const {
    const av::Time offset = VEVideoBuilder::cutOffset(segment.durationTime(), time);
    // Checked before anything is written, so a refused cut leaves the segment's times alone.
    if (!offset.isValid()) return nullptr;

    auto second = std::make_shared<VEPIPSegment>();
    second->setUuid(VEHelper::createUUID());
    second->setStyle(segment.style());
    // Copied rather than computed anew, so both parts show in the same window even if it was moved
    // by hand.
    second->setWindowScale(segment.windowScale());
    second->setPosition(segment.position());
    second->setVisibleRect(segment.visibleRect());
    second->setIsPortrait(segment.isPortrait());
    second->setThumbH(segment.thumbH());
    second->setURL(segment.URL());
    second->setUuid_project(segment.uuid_project());
    second->setRenderSize(segment.renderSize());
    second->setDidMuteSound(segment.didMuteSound());
    second->setType(segment.type());
    VEVideoBuilder::cutTimes(segment, *second, offset);
    return second;
}
