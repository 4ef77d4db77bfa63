#pragma once
// Lays a picture-in-picture segment out from its style, against the
// playback view's size (points) and the project's render size (pixels):
// 0 the horizontal split, 1 the vertical split, 2 the movable window at the
// top left, any other the fixed window at the bottom right.

#include <cstdint>
#include <memory>

class VEFilmProject;
class VEPIPSegment;

class VEPIPStyleMaker {
public:
    static constexpr std::int32_t kHorizontalSplit = 0;
    static constexpr std::int32_t kVerticalSplit = 1;
    // The window whose position and scale the pilot may change.
    static constexpr std::int32_t kPIPStyle_WithIn = 2;
    // The movable window's longer side and its shortest side, and the fixed
    // window's width and margin, in playback points.
    static constexpr double kWindowSide = 120;
    static constexpr double kWindowMinimumSide = 30;
    static constexpr double kWindowMargin = 20;

    static std::shared_ptr<VEPIPStyleMaker> generatorWithProject(const std::shared_ptr<VEFilmProject>& project);

    // One of the four below, by the segment's style. A size a layout divides
    // by that is empty (no playback size, a segment of no size, no project
    // for the fixed window) leaves the segment's geometry as it was.
    void makePropertyForSegment(VEPIPSegment& segment);
    // `visibleRect` (x, y, 1, 1): how far the fitted picture overhangs its
    // half of the view, as fractions; the scale and position untouched.
    void makeHorizontalSplitStyleForSegment(VEPIPSegment& segment);
    void makeVerticalSplitStyleForSegment(VEPIPSegment& segment);
    // `windowScale` and `position` as fractions of the playback view; the
    // window may come out wider than the view (a very wide picture).
    void makeLeftTopStyleForSegment(VEPIPSegment& segment);
    // `windowScale` from the segment's size to the window's; `visibleRect`
    // and `position` in pixels of the render size.
    void makeRightBottomStyleForSegment(VEPIPSegment& segment);

    const std::shared_ptr<VEFilmProject>& project() const { return project_; }
    void setProject(std::shared_ptr<VEFilmProject> project) { project_ = std::move(project); }

private:
    std::shared_ptr<VEFilmProject> project_;
};
