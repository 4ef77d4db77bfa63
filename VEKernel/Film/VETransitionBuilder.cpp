/*
 * Links a batch of sections with transition items, each item opening on its own section and
 * closing on the next one. The loop fills in a close node one step late, when the following
 * section is known, so the last item's close node names none. Items already on the track are not
 * touched here; VETransitionManager::arrangeObjects links nodes across the whole track.
 */
#include "VEKernel/Film/VETransitionBuilder.h"

#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VETransitionItem.h"
#include "VEKernel/Film/VETransitionNode.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Helper/VEHelper.h"

namespace {

const av::Time kNodeDuration = av::Time::make(300, 600);

std::shared_ptr<VETransitionNode> node(const std::shared_ptr<VEVideoSegment>& section) {
    auto n = std::make_shared<VETransitionNode>();
    n->setDuration(kNodeDuration);
    n->setVideoSegment(section);
    return n;
}

std::shared_ptr<VETransitionItem> item(const std::string& projectUUID) {
    auto i = std::make_shared<VETransitionItem>();
    i->setUuid(VEHelper::createUUID());
    i->setUuidOfProject(projectUUID);
    i->setStyle(0);
    return i;
}

}  // namespace

std::vector<std::shared_ptr<VETransitionItem>> VETransitionBuilder::transitionsWithVideoSegments(
    const std::vector<std::shared_ptr<VEVideoSegment>>& sections, unsigned count) const {
    const auto project = project_.lock();
    const std::string projectUUID = project ? project->UUID() : std::string();
    std::vector<std::shared_ptr<VETransitionItem>> items;
    items.reserve(sections.size() + 1);
    std::shared_ptr<VETransitionItem> previous;
    if (count == 0) {
        // The lead-in: no section before it, so no open node at all.
        previous = item(projectUUID);
        // The loop's first pass replaces this null with the first section.
        previous->setCloseNode(node(nullptr));
        items.push_back(previous);
    }
    for (const auto& section : sections) {
        // Null only for the first section of a batch added to a non-empty track. Sections A and B
        // with a count of 0 give three items: none to A, A to B, B to none.
        if (previous) previous->closeNode()->setVideoSegment(section);
        auto next = item(projectUUID);
        next->setOpenNode(node(section));
        next->setCloseNode(node(nullptr));
        section->setTransition(next);
        items.push_back(next);
        previous = std::move(next);
    }
    return items;
}
