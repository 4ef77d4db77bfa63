#pragma once
// Lays a picture-in-picture segment out from its style. This stand-in keeps
// the project and leaves the window fields as they are.

#include <memory>

class VEFilmProject;
class VEPIPSegment;

class VEPIPStyleMaker {
public:
    static std::shared_ptr<VEPIPStyleMaker> generatorWithProject(const std::shared_ptr<VEFilmProject>& project);

    void makePropertyForSegment(VEPIPSegment& segment);

    const std::shared_ptr<VEFilmProject>& project() const { return project_; }
    void setProject(std::shared_ptr<VEFilmProject> project) { project_ = std::move(project); }

private:
    std::shared_ptr<VEFilmProject> project_;
};
