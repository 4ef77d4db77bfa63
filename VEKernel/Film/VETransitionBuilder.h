#pragma once
// Makes the transition items of a batch of new sections.

#include <memory>
#include <vector>

class VEFilmProject;
class VETransitionItem;
class VEVideoSegment;

class VETransitionBuilder {
public:
    // One item per new section (each section's `transition` set to it),
    // after a lead-in when `count` (sections already there) is 0.
    std::vector<std::shared_ptr<VETransitionItem>> transitionsWithVideoSegments(
        const std::vector<std::shared_ptr<VEVideoSegment>>& sections, unsigned count) const;

    std::shared_ptr<VEFilmProject> project() const { return project_.lock(); }
    void setProject(const std::shared_ptr<VEFilmProject>& project) { project_ = project; }

private:
    std::weak_ptr<VEFilmProject> project_;
};
