/*
 * Stores titles in their rows and rebuilds them on loading, when a style generator also prepares
 * each one. The generator is held weakly, so this accessor does not keep it alive, and it has to
 * be set before objectsFromEntitiesWithUUIDOfProject is called to have an effect. updateEntity
 * fills the row but does not save it.
 */
#include "VEKernel/Store/VETextEntityAccessor.h"

#include "VEKernel/Film/VETextSegment.h"
#include "VEKernel/Film/VETextStyleGenerator.h"
#include "VEKernel/Store/VEStoreModel.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"

VETextEntityAccessor::VETextEntityAccessor(std::shared_ptr<ZYRManagedObjectContext> context)
    : VEEntityAccessor(std::move(context), VEStoreModel::kEntityFilmText, "startInTrack_value") {}

bool VETextEntityAccessor::updateEntity(const Entity& entity, const SegmentPtr& segment) {
    if (!entity) {
        ZYRLog("updateEntity - entity == nil");
        return false;
    }
    // A null segment fails this cast just as one of another class does, so nothing is written in
    // either case.
    const auto* title = dynamic_cast<const VETextSegment*>(segment.get());
    if (!title) return false;
    setTimeForKey(*entity, title->startTimeInTrack(), "startInTrack");
    setTimeForKey(*entity, title->durationTime(), "duration");
    setTimeForKey(*entity, title->maxOfDurationTime(), "max_duration");
    setTimeForKey(*entity, title->splitTime(), "split");
    entity->setValueForKey("uuid", title->uuid());
    entity->setValueForKey("uuid_project", title->uuid_project());
    entity->setValueForKey("text", title->text());
    entity->setInt32ForKey("style", title->style());
    return true;
}

VEEntityAccessor::SegmentList VETextEntityAccessor::objectsFromEntitiesWithUUIDOfProject(const std::string& uuid) {
    SegmentList out;
    for (const auto& entity : entitiesWithProjectOfUUID(uuid)) {
        auto title = std::make_shared<VETextSegment>();
        title->setStyle(entity->int32ForKey("style"));
        title->setText(entity->valueForKey("text"));
        title->setUuid(entity->valueForKey("uuid"));
        title->setUuid_project(entity->valueForKey("uuid_project"));
        title->setStartTimeInTrack(timeForKey(*entity, "startInTrack"));
        title->setDurationTime(timeForKey(*entity, "duration"));
        title->setMaxOfDurationTime(timeForKey(*entity, "max_duration"));
        title->setSplitTime(timeForKey(*entity, "split"));
        // The generator comes last so that it sees the title with its text, style and times
        // already filled in. If it is unset or already gone, the title is still returned, only
        // without this step.
        if (auto generator = generator_.lock()) generator->generateStyleForSegment(*title);
        out.push_back(std::move(title));
    }
    return out;
}
