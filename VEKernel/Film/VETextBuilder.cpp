/*
 * Builds a title for a project, setting its text, style, UUIDs and times before handing it to the
 * style generator.
 */
#include "VEKernel/Film/VETextBuilder.h"

#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VETextSegment.h"
#include "VEKernel/Film/VETextStyleGenerator.h"
#include "VEKernel/Helper/VEHelper.h"
#include "av/Time.h"

std::shared_ptr<VETextSegment> VETextBuilder::textSegmentWithStyle(std::int32_t style, const std::string& text,
                                                                   const std::string& uuidOfProject) const {
    if (uuidOfProject.empty()) return nullptr;
    auto title = std::make_shared<VETextSegment>();
    title->setText(text);
    title->setStyle(style);
    title->setUuid_project(uuidOfProject);
    title->setUuid(VEHelper::createUUID());
    title->setSplitTime(av::Time::zero());
    title->setStartTimeInTrack(av::Time::zero());
    // 1800 / 600 is 3 s; the maximum below is the same, so a new title starts at its longest.
    title->setDurationTime(av::Time::make(1800, 600));
    title->setMaxOfDurationTime(av::Time::make(1800, 600));
    if (!text.empty()) {
        // The generator is held weakly: once it is gone, the title is still returned, without this
        // step.
        if (const auto generator = generator_.lock()) generator->generateStyleForSegment(*title);
    }
    return title;
}
