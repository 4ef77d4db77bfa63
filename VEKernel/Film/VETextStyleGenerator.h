#pragma once
// The project's title style maker. Titles reach the film through the title
// step's own layers, so both operations leave a title's layer as it is.

#include <memory>
#include <vector>

class VEFilmProject;
class VETextSegment;

class VETextStyleGenerator {
public:
    explicit VETextStyleGenerator(const std::shared_ptr<VEFilmProject>& project) : project_(project) {}
    virtual ~VETextStyleGenerator() = default;

    virtual void generateStyleForSegment(VETextSegment&) {}
    virtual void rebuildAnimationForSegments(const std::vector<std::shared_ptr<VETextSegment>>&) {}

    std::shared_ptr<VEFilmProject> project() const { return project_.lock(); }

private:
    std::weak_ptr<VEFilmProject> project_;
};
