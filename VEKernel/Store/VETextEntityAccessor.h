#pragma once
// The store accessor of titles: entity "EntityFilmText", sorted by
// "startInTrack_value"; each loaded title is handed to the style maker.

#include <memory>
#include <string>

#include "VEKernel/Store/VEEntityAccessor.h"

class VETextSegment;
class VETextStyleGenerator;

class VETextEntityAccessor : public VEEntityAccessor {
public:
    // Pools every stored title record.
    explicit VETextEntityAccessor(std::shared_ptr<ZYRManagedObjectContext> context);

    std::shared_ptr<VETextStyleGenerator> generator() const { return generator_.lock(); }
    void setGenerator(std::weak_ptr<VETextStyleGenerator> generator) { generator_ = std::move(generator); }

    // The four times, the UUIDs, text and style; NO ("updateEntity - entity
    // == nil") without a record, NO for a segment that is no title.
    bool updateEntity(const Entity& entity, const SegmentPtr& segment) override;
    // A new `VETextSegment` per record of the project, by start in the track,
    // each drawn by the generator (an empty text too: it decides its look).
    SegmentList objectsFromEntitiesWithUUIDOfProject(const std::string& uuid) override;

private:
    std::weak_ptr<VETextStyleGenerator> generator_;
};
