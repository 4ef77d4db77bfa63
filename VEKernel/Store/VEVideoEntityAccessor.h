#pragma once
// The store accessor of video sections: entity "EntityFilmVideo", sorted by
// "startInTrack_value". The out-point, the filter and the transition of a
// section are not in its row.

#include <memory>
#include <string>

#include "VEKernel/Store/VEEntityAccessor.h"

class VEVideoSegment;

class VEVideoEntityAccessor : public VEEntityAccessor {
public:
    // Pools every stored section row.
    explicit VEVideoEntityAccessor(std::shared_ptr<ZYRManagedObjectContext> context);

    // The UUIDs, url, asset_type, the four times, render size, mute, thumbW/H,
    // volume and isSilent; NO ("writeObject - entity == nil") without a row,
    // NO for a segment that is no video section.
    bool updateEntity(const Entity& entity, const SegmentPtr& segment) override;
    // A new `VEVideoSegment` per row of the project, by start in the track.
    SegmentList objectsFromEntitiesWithUUIDOfProject(const std::string& uuid) override;
    // Fills the given section (a new one when null or no video section) from
    // the row; null without a row.
    SegmentPtr forGenerateOrUpdateSegment(const SegmentPtr& segment, const Entity& entity) override;
    // A new section from the pooled row, or null.
    std::shared_ptr<VEVideoSegment> objectWithUUID(const std::string& uuid);

    // Single values, each logged ("save video volume :%@" with the row's
    // volume); NO and "... entity == nil" without a row.
    bool updateEntityVolume(const Entity& entity, const VEVideoSegment& segment);
    bool updateEntityIsSilent(const Entity& entity, const VEVideoSegment& segment);

    // The section's fields read from a row, in the store's order.
    static void readSegment(VEVideoSegment& segment, const ZYRManagedObject& entity);
};
