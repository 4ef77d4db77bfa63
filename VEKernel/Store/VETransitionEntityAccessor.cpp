/*
 * Maps transition items to and from their store rows. For writing, each item is wrapped in a
 * private segment type so that the base's segment-based writing can handle it; the SegmentPtr
 * overload of updateEntity unwraps it again and passes it to the item overload. For reading, each
 * row of a project becomes an item with two fresh nodes, whose sections are rebuilt through the
 * video accessor and held in readSections_. The video accessor must be set before a read,
 * otherwise the nodes come back with their durations but without sections.
 */
#include "VEKernel/Store/VETransitionEntityAccessor.h"

#include "VEKernel/Film/VEFilmSegment.h"
#include "VEKernel/Film/VETransitionItem.h"
#include "VEKernel/Film/VETransitionNode.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Store/VEStoreModel.h"
#include "VEKernel/Store/VEVideoEntityAccessor.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"

namespace vetransitionaccessor {

// A missing node and a node without a section both give an empty UUID, which sectionForUUID treats
// as no section when the row is read.
std::string sectionUUID(const std::shared_ptr<VETransitionNode>& node) {
    const auto section = node ? node->videoSegment() : nullptr;
    return section ? section->uuid() : std::string();
}

av::Time durationOf(const std::shared_ptr<VETransitionNode>& node) {
    return node ? node->duration() : av::Time::zero();
}

std::string describe(const VETransitionItem& item) {
    return "<VETransitionItem uuid=" + item.uuid() + " style=" + std::to_string(item.style()) + ">";
}

// An item in the shape the base's writing takes (found and pooled by UUID).
class ItemCarrier final : public VEFilmSegment {
public:
    // Needs a non-null item, which writeObjects ensures by dropping nulls. The UUID is taken from
    // item_ because the parameter has been moved from by then.
    explicit ItemCarrier(std::shared_ptr<VETransitionItem> item) : item_(std::move(item)) { setUuid(item_->uuid()); }
    const std::shared_ptr<VETransitionItem>& item() const { return item_; }

private:
    std::shared_ptr<VETransitionItem> item_;
};

}  // namespace vetransitionaccessor

VETransitionEntityAccessor::VETransitionEntityAccessor(std::shared_ptr<ZYRManagedObjectContext> context)
    : VEEntityAccessor(std::move(context), VEStoreModel::kEntityFilmTransition, "uuid") {}

bool VETransitionEntityAccessor::updateEntity(const Entity& entity, const ItemPtr& item) {
    if (!entity) {
        ZYRLog("writeObject - entity == nil | %@", item ? vetransitionaccessor::describe(*item) : std::string("nil"));
        return false;
    }
    // Both checks come before the first set, so a refused call leaves the row as it was.
    if (!item) return false;
    entity->setValueForKey("uuid", item->uuid());
    entity->setValueForKey("uuid_project", item->uuidOfProject());
    entity->setInt32ForKey("style", item->style());
    entity->setValueForKey("uuid_open_node", vetransitionaccessor::sectionUUID(item->openNode()));
    // The last argument must be the same here and in the timeForKey calls of
    // forGenerateOrUpdateSegment, or the timescale is looked up under another key.
    setTimeForKey(*entity, vetransitionaccessor::durationOf(item->openNode()), "duration_open", "scale");
    entity->setValueForKey("uuid_close_node", vetransitionaccessor::sectionUUID(item->closeNode()));
    setTimeForKey(*entity, vetransitionaccessor::durationOf(item->closeNode()), "duration_close", "scale");
    return true;
}

bool VETransitionEntityAccessor::updateEntity(const Entity& entity, const SegmentPtr& segment) {
    // The cast gives null for a null segment and for any segment that is no carrier, so both
    // return false without touching the row.
    const auto* carrier = dynamic_cast<const vetransitionaccessor::ItemCarrier*>(segment.get());
    return carrier && updateEntity(entity, carrier->item());
}

void VETransitionEntityAccessor::writeObjects(const ItemList& items) {
    SegmentList carriers;
    carriers.reserve(items.size());
    for (const auto& item : items)
        if (item) carriers.push_back(std::make_shared<vetransitionaccessor::ItemCarrier>(item));
    VEEntityAccessor::writeObjects(carriers);
}

std::shared_ptr<VEVideoSegment> VETransitionEntityAccessor::sectionForUUID(const std::string& uuid) {
    if (!accessor_ || uuid.empty()) return nullptr;
    const auto entity = accessor_->entityForUUID(uuid);
    // The deletion test has to be made here: objectWithUUID builds a section from whatever row it
    // finds.
    if (!entity || entity->isDeleted()) return nullptr;
    auto section = accessor_->objectWithUUID(uuid);
    // Each call adds a new object, even for a UUID already read. With transitions A-B and B-C,
    // section B is built twice, so compare these sections by UUID and not by pointer.
    if (section) readSections_.push_back(section);
    return section;
}

VETransitionEntityAccessor::ItemPtr VETransitionEntityAccessor::forGenerateOrUpdateSegment(const ItemPtr& item,
                                                                                           const Entity& entity) {
    if (!entity) return nullptr;
    auto out = item ? item : std::make_shared<VETransitionItem>();
    out->setUuid(entity->valueForKey("uuid"));
    out->setUuidOfProject(entity->valueForKey("uuid_project"));
    out->setStyle(entity->int32ForKey("style"));
    // The nodes are replaced even when an existing item is refilled, so a caller still holding an
    // old node does not see the new values.
    auto open = std::make_shared<VETransitionNode>();
    open->setDuration(timeForKey(*entity, "duration_open", "scale"));
    open->setVideoSegment(sectionForUUID(entity->valueForKey("uuid_open_node")));
    out->setOpenNode(std::move(open));
    auto close = std::make_shared<VETransitionNode>();
    close->setDuration(timeForKey(*entity, "duration_close", "scale"));
    close->setVideoSegment(sectionForUUID(entity->valueForKey("uuid_close_node")));
    out->setCloseNode(std::move(close));
    return out;
}

VETransitionEntityAccessor::ItemList VETransitionEntityAccessor::itemsFromEntitiesWithUUIDOfProject(
    const std::string& uuid) {
    // Releases the sections of the previous read, so items from that read must have been linked to
    // other sections by now. A direct call of forGenerateOrUpdateSegment does not clear the list
    // and only adds to it.
    readSections_.clear();
    ItemList out;
    for (const auto& entity : entitiesWithProjectOfUUID(uuid))
        out.push_back(forGenerateOrUpdateSegment(ItemPtr(), entity));
    return out;
}
