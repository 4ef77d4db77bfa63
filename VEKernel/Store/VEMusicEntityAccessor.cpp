/*
 * Maps music segments to store records and back. updateEntity writes all stored fields when the
 * base's writeObjects calls it, and objectsFromEntitiesWithUUIDOfProject rebuilds segments from
 * the pooled records of a project. Three smaller updates write a single field each. None of them
 * saves, so a change lasts only after save on the context.
 */
#include "VEKernel/Store/VEMusicEntityAccessor.h"

#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Store/VEStoreModel.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"

// The sort key is a field that setTimeForKey builds from the name "startInTrack", so the two names
// must change together.
VEMusicEntityAccessor::VEMusicEntityAccessor(std::shared_ptr<ZYRManagedObjectContext> context)
    : VEEntityAccessor(std::move(context), VEStoreModel::kEntityFilmMusic, "startInTrack_value") {}

bool VEMusicEntityAccessor::updateEntity(const Entity& entity, const SegmentPtr& segment) {
    if (!entity) {
        ZYRLog("updateEntity - entity == nil");
        return false;
    }
    // A null segment or one of another kind is refused before any field is written, leaving the
    // record as it was.
    const auto* music = dynamic_cast<const VEMusicSegment*>(segment.get());
    if (!music) return false;
    setTimeForKey(*entity, music->startTimeInTrack(), "startInTrack");
    setTimeForKey(*entity, music->durationTime(), "duration");
    setTimeForKey(*entity, music->maxOfDurationTime(), "max_duration");
    setTimeForKey(*entity, music->splitTime(), "split");
    // Must be the UUID the record is pooled under: the constructor rebuilds the pool from this
    // field the next time the store is read.
    entity->setValueForKey("uuid", music->uuid());
    entity->setValueForKey("uuid_project", music->uuid_project());
    entity->setValueForKey("url", music->URL());
    entity->setDoubleForKey("volume", music->volume());
    entity->setValueForKey("song_name", music->songName());
    entity->setInt32ForKey("sampleMax", music->sampleMax());
    entity->setBoolForKey("isSilent", music->isSilent());
    return true;
}

// Fills a new VEMusicSegment for each record, in ascending startInTrack_value order, so two calls
// give two separate sets of segments. A field added to updateEntity needs its counterpart here, or
// it is stored but lost on loading.
VEEntityAccessor::SegmentList VEMusicEntityAccessor::objectsFromEntitiesWithUUIDOfProject(const std::string& uuid) {
    SegmentList out;
    for (const auto& entity : entitiesWithProjectOfUUID(uuid)) {
        auto music = std::make_shared<VEMusicSegment>();
        music->setMaxOfDurationTime(timeForKey(*entity, "max_duration"));
        music->setDurationTime(timeForKey(*entity, "duration"));
        music->setVolume(entity->doubleForKey("volume"));
        music->setURL(entity->valueForKey("url"));
        music->setUuid(entity->valueForKey("uuid"));
        music->setUuid_project(entity->valueForKey("uuid_project"));
        music->setSongName(entity->valueForKey("song_name"));
        music->setStartTimeInTrack(timeForKey(*entity, "startInTrack"));
        music->setSplitTime(timeForKey(*entity, "split"));
        music->setSampleMax(entity->int32ForKey("sampleMax"));
        music->setIsSilent(entity->boolForKey("isSilent"));
        out.push_back(std::move(music));
    }
    return out;
}

// Writes the peak alone and leaves the record's other fields untouched, so unsaved edits to the
// segment's times or URL are not carried along.
bool VEMusicEntityAccessor::updateEntityMaxSample(const Entity& entity, const VEMusicSegment& segment,
                                                  std::int32_t /*maxSample: the segment's own peak is stored*/) {
    if (!entity) {
        ZYRLog("updateEntityMaxSample - entity == nil");
        return false;
    }
    entity->setInt32ForKey("sampleMax", segment.sampleMax());
    ZYRLog("save sampleMax :%@", entity->int32ForKey("sampleMax"));
    return true;
}

bool VEMusicEntityAccessor::updateEntityVolume(const Entity& entity, const VEMusicSegment& segment) {
    if (!entity) {
        ZYRLog("updateEntityVolume - entity == nil");
        return false;
    }
    entity->setDoubleForKey("volume", segment.volume());
    // Logs the value read back from the record, not the segment's, so the line shows what the
    // record now holds.
    ZYRLog("save music volume :%@", entity->doubleForKey("volume"));
    return true;
}

bool VEMusicEntityAccessor::updateEntityIsSilent(const Entity& entity, const VEMusicSegment& segment) {
    if (!entity) {
        ZYRLog("updateEntity Silent property - entity == nil");
        return false;
    }
    entity->setBoolForKey("isSilent", segment.isSilent());
    // Reads the flag as an integer, so the log gets a number.
    ZYRLog("save music isSilent :%@", entity->int32ForKey("isSilent"));
    return true;
}
