#pragma once
// The store accessor of transition items: entity "EntityFilmTransition",
// sorted by "uuid"; the node durations keep their timescale under "_scale".
// Items are no segments, so their writing and reading have their own
// signatures beside the base's.

#include <memory>
#include <string>
#include <vector>

#include "VEKernel/Store/VEEntityAccessor.h"

class VETransitionItem;
class VEVideoEntityAccessor;
class VEVideoSegment;

class VETransitionEntityAccessor : public VEEntityAccessor {
public:
    using ItemPtr = std::shared_ptr<VETransitionItem>;
    using ItemList = std::vector<ItemPtr>;

    // Pools every stored transition row.
    explicit VETransitionEntityAccessor(std::shared_ptr<ZYRManagedObjectContext> context);

    using VEEntityAccessor::forGenerateOrUpdateSegment;
    using VEEntityAccessor::writeObjects;

    // The eleven attributes, numbers as 32-bit integers; NO, logged
    // "writeObject - entity == nil | %@" with the item, without a row.
    bool updateEntity(const Entity& entity, const ItemPtr& item);
    // The base's writing hands the items over in segments of its own.
    bool updateEntity(const Entity& entity, const SegmentPtr& segment) override;
    // Each item's row (inserted and pooled when there is none) gets the item.
    void writeObjects(const ItemList& items);
    // Fills the item (a new one when null) from the row, with fresh nodes
    // whose sections come from the video accessor by UUID; null without a row.
    ItemPtr forGenerateOrUpdateSegment(const ItemPtr& item, const Entity& entity);
    // One new item per row of the project, in the base's order.
    ItemList itemsFromEntitiesWithUUIDOfProject(const std::string& uuid);

    const std::shared_ptr<VEVideoEntityAccessor>& accessor() const { return accessor_; }
    void setAccessor(std::shared_ptr<VEVideoEntityAccessor> v) { accessor_ = std::move(v); }

private:
    // The section a node names: none without the video accessor, for an
    // empty UUID, or when its row is missing or deleted.
    std::shared_ptr<VEVideoSegment> sectionForUUID(const std::string& uuid);

    std::shared_ptr<VEVideoEntityAccessor> accessor_;
    // The sections made for the nodes read last: a node holds its section
    // weakly, so something must keep them until the manager re-links the
    // items to the track's own sections.
    std::vector<std::shared_ptr<VEVideoSegment>> readSections_;
};
