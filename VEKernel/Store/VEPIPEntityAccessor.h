#pragma once
// The store accessor of picture-in-picture segments: entity
// "EntityFilmPIP", sorted by "startInTrack_value". A segment's four times,
// UUIDs, URL, sizes, style, window geometry, type, orientation and
// thumbnail size are in its row; its volume, silence and layer are not.

#include <memory>
#include <string>

#include "VEKernel/Store/VEEntityAccessor.h"

class VEPIPSegment;

class VEPIPEntityAccessor : public VEEntityAccessor {
public:
    // Pools every stored picture-in-picture row.
    explicit VEPIPEntityAccessor(std::shared_ptr<ZYRManagedObjectContext> context);

    // Every mapped field into the row: YES. NO ("writeObject - entity ==
    // nil") without a row, NO for a segment that is no picture-in-picture
    // segment. A failure while writing is logged and still answers YES.
    bool updateEntity(const Entity& entity, const SegmentPtr& segment) override;
    // A new `VEPIPSegment` per row of the project, by start in the track.
    SegmentList objectsFromEntitiesWithUUIDOfProject(const std::string& uuid) override;
    // Fills the given segment (a new one when null or no picture-in-picture
    // segment) from the row; null without a row.
    SegmentPtr forGenerateOrUpdateSegment(const SegmentPtr& segment, const Entity& entity) override;

    static void readSegment(VEPIPSegment& segment, const ZYRManagedObject& entity);
    static void writeSegment(ZYRManagedObject& entity, const VEPIPSegment& segment);
};
