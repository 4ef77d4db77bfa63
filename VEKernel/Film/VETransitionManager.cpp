/*
 * Keeps transition items in step with the order of the video sections. The lead-in is held here
 * and every other item by the section before its cut, so lookups try the lead-in first and then
 * walk the sections. Attaching hands items to sections by UUID, and arranging then points the
 * items' nodes at the neighbouring sections; arrange again after the section order changes.
 * Without a video manager the track counts as empty.
 */
#include "VEKernel/Film/VETransitionManager.h"

#include <map>

#include "VEKernel/Film/VETransitionItem.h"
#include "VEKernel/Film/VETransitionNode.h"
#include "VEKernel/Film/VEVideoManager.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"

namespace {

using Sections = std::vector<std::shared_ptr<VEVideoSegment>>;

// Keeps track order and drops segments of other classes, so neighbours in the result are
// neighbouring video sections. The list also holds the sections alive while a caller works on
// them.
Sections sectionsOf(const std::shared_ptr<VEVideoManager>& manager) {
    Sections out;
    if (!manager) return out;
    out.reserve(manager->segments().size());
    for (const auto& s : manager->segments())
        if (auto section = std::dynamic_pointer_cast<VEVideoSegment>(s)) out.push_back(std::move(section));
    return out;
}

void name(const std::shared_ptr<VETransitionNode>& node, const std::shared_ptr<VEVideoSegment>& section) {
    if (node) node->setVideoSegment(section);
}

std::shared_ptr<VEVideoSegment> sectionOf(const std::shared_ptr<VETransitionNode>& node) {
    return node ? node->videoSegment() : nullptr;
}

}  // namespace

// Renames the sections on every node from the current track order; styles, durations and UUIDs
// stay. With sections A and B, the lead-in closes on A, A's item runs from A to B, and B's item
// opens on B and closes on none.
void VETransitionManager::arrangeObjects() {
    const Sections sections = sectionsOf(videoMgr());
    if (sections.empty()) {
        // With no sections there is nothing to lead into; dropping the item also makes
        // transitions() answer an empty list.
        firstObject_ = nullptr;
        return;
    }
    if (firstObject_) {
        name(firstObject_->openNode(), nullptr);
        name(firstObject_->closeNode(), sections.front());
    }
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const auto& item = sections[i]->transition();
        if (!item) continue;
        name(item->openNode(), sections[i]);
        // The last section has no neighbour, so its close node is cleared of any section it named
        // before.
        name(item->closeNode(), i + 1 < sections.size() ? sections[i + 1] : nullptr);
    }
}

VETransitionManager::ItemList VETransitionManager::transitions() const {
    ItemList items;
    if (!firstObject_) return items;
    const Sections sections = sectionsOf(videoMgr());
    items.reserve(sections.size() + 1);
    items.push_back(firstObject_);
    for (const auto& section : sections)
        if (section->transition()) items.push_back(section->transition());
    return items;
}

VETransitionManager::ItemPtr VETransitionManager::itemForUUID(const std::string& uuid) const {
    if (firstObject_ && firstObject_->uuid() == uuid) return firstObject_;
    for (const auto& section : sectionsOf(videoMgr()))
        if (section->transition() && section->transition()->uuid() == uuid) return section->transition();
    return nullptr;
}

// Ranges are computed from the sections' present times. The copies have their own style but share
// their node objects with the originals, so changing a copy's node changes the track's item too.
VETransitionManager::ItemList VETransitionManager::displayItemsInTimeRange(const av::TimeRange& range) const {
    ItemList items;
    // Only the close node is tested, because a lead-in has no section before the cut.
    if (firstObject_ && firstObject_->closeNodeTimeRange().overlaps(range)) items.push_back(firstObject_->copy());
    for (const auto& section : sectionsOf(videoMgr())) {
        const auto& item = section->transition();
        if (item && (item->openNodeTimeRange().overlaps(range) || item->closeNodeTimeRange().overlaps(range)))
            items.push_back(item->copy());
    }
    return items;
}

VETransitionManager::ItemPtr VETransitionManager::transitionItemWithOpenNodeUUID(const std::string& uuid,
                                                                                 const ItemList& items) {
    for (const auto& item : items) {
        const auto section = item ? sectionOf(item->openNode()) : nullptr;
        if (section && section->uuid() == uuid) return item;
    }
    return nullptr;
}

// Matches by section UUID, not by object, so the items' nodes may name other copies of the track's
// sections. The nodes are left as they are; arrangeObjects points them at the track's own
// sections.
void VETransitionManager::attachTransitionsToVideos(const ItemList& items) {
    for (const auto& item : items) {
        // A lead-in is known by its nodes: no section before the cut, but one after it. The first
        // such item wins, and without one the present lead-in stays.
        if (item && !sectionOf(item->openNode()) && sectionOf(item->closeNode())) {
            firstObject_ = item;
            break;
        }
    }
    // The first item per open-node section, as transitionItemWithOpenNodeUUID
    // answers it, without a walk of the items per section.
    std::map<std::string, ItemPtr> byOpenSection;
    for (const auto& item : items)
        if (const auto section = item ? sectionOf(item->openNode()) : nullptr)
            byOpenSection.emplace(section->uuid(), item);
    for (const auto& section : sectionsOf(videoMgr())) {
        const auto it = byOpenSection.find(section->uuid());
        // A section that no item opens on loses the transition it had.
        section->setTransition(it == byOpenSection.end() ? nullptr : it->second);
    }
}

// Changes the item held by the track itself, and at most one; an unknown UUID changes nothing.
void VETransitionManager::changeTransitionStyle(std::int32_t style, const std::string& uuid) {
    if (firstObject_ && firstObject_->uuid() == uuid) {
        firstObject_->setStyle(style);
        ZYRLog("chang first transition：%@", uuid);
        return;
    }
    for (const auto& section : sectionsOf(videoMgr())) {
        const auto& item = section->transition();
        if (item && item->uuid() == uuid) {
            item->setStyle(style);
            ZYRLog("chang  transition UUID:%@", uuid);
            return;
        }
    }
}
