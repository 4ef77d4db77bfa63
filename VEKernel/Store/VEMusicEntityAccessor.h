#pragma once
// The store accessor of music segments: entity "EntityFilmMusic", sorted by
// "startInTrack_value".

#include <cstdint>
#include <memory>
#include <string>

#include "VEKernel/Store/VEEntityAccessor.h"

class VEMusicSegment;

class VEMusicEntityAccessor : public VEEntityAccessor {
public:
    // Pools every stored music record.
    explicit VEMusicEntityAccessor(std::shared_ptr<ZYRManagedObjectContext> context);

    // The four times, the UUIDs, url, volume, song_name, sampleMax and
    // isSilent; NO ("updateEntity - entity == nil") without a record, NO for
    // a segment that is no music segment.
    bool updateEntity(const Entity& entity, const SegmentPtr& segment) override;
    // A new `VEMusicSegment` per record of the project, by start in the track.
    SegmentList objectsFromEntitiesWithUUIDOfProject(const std::string& uuid) override;

    // Single values, each logged with what was stored; NO and a log line
    // without a record. The peak stored is the segment's `sampleMax`.
    bool updateEntityMaxSample(const Entity& entity, const VEMusicSegment& segment, std::int32_t maxSample);
    bool updateEntityVolume(const Entity& entity, const VEMusicSegment& segment);
    bool updateEntityIsSilent(const Entity& entity, const VEMusicSegment& segment);
};
