#pragma once
// The 3D waypoint editor without GL: the waypoints in scene units (map points
// scaled by 4 over the window's longer side, heights by 2 over the lower
// median, all shifted by −2), the gizmo, the grid and the route's line
// indices, the camera and the projection of each view mode, picking, the
// marker drag in the screen plane, the scene turn and the way back to map
// coordinates and heights. The controller draws what this holds and hands it
// the touches. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "geo/Location.h"
#include "map/ZYRWaypoint.h"
#include "scene/Matrix.h"
#include "ui/Geometry.h"

class ZYRGLEditorModel {
public:
    // view3DMode: 0 perspective, 1 top and 2 front (both the orthographic box).
    enum ViewMode : std::int32_t { k3D = 0, kTop = 1, kFront = 2 };

    static constexpr int kGroundLineCountForOneDirection = 40;
    static constexpr float kGroundY = -1.0f;
    static constexpr float kGroundHalfSpan = 4.0f;
    static constexpr float kCameraDistance = 3.0f;
    static constexpr float kGizmoTurnDegrees = -45.0f;
    static constexpr float kFieldOfViewDegrees = 65.0f;
    static constexpr float kNear = 0.1f, kFar = 100.0f;
    static constexpr float kOrthographicHalfSize = 4.0f;
    // A touch picks a marker within this many points in x and in y.
    static constexpr double kPickDistance = 15.0;
    // Degrees of scene turn per point of horizontal finger movement.
    static constexpr double kTurnDegreesPerPoint = 0.5;
    // The median height that gives the vertical scale when the route's own is unusable.
    static constexpr float kFallbackMiddleHeight = 20.0f;
    // The widest route the 16-bit line indices join.
    static constexpr std::size_t kMaximumJoinedWaypoints = 65536;

    ZYRGLEditorModel();

    // ---- The waypoints (transformWayPointsToGLPoints)
    // Map point of a coordinate, in the map's own space.
    using ToMapPoint = std::function<ui::Point(const geo::Coordinate&)>;
    // Coordinate of a map point; an invalid coordinate keeps the incoming one.
    using ToCoordinate = std::function<geo::Coordinate(ui::Point)>;
    // Keeps a copy of the waypoints as they came and puts them into the
    // scene. `windowLongerSide` is the larger side of the map's window, in points.
    void setWaypoints(const std::vector<ZYREditableWaypoint>& waypoints, const ToMapPoint& toMapPoint,
                      double windowLongerSide);
    int pointsCount() const { return static_cast<int>(pointsData_.size()); }
    const std::vector<scene::Vec3>& pointsData() const { return pointsData_; }
    const scene::Mat4& wayPointToGLTransform() const { return wayPointToGLTransform_; }
    // The lower median height (index (n − 1) / 2 of the sorted heights; not-a-number sorts last).
    static float middleHeight(std::vector<float> heights);
    // m11: 2 / h_mid, or that of a 20 m median when h_mid is not a positive number or the scale is infinite.
    static float verticalScale(float middleHeight);
    // The transform of a route with that median in a window with that longer side.
    static scene::Mat4 transformFor(float middleHeight, double windowLongerSide);

    // ---- Built-in scene data
    // Gizmo: three segments from (0, −1, 0), 6 positions of 3 floats; their colours red, green, blue.
    static const std::vector<float>& coordinateData();
    static const float (&coordinateColors())[3][4];
    // Grid: the lines along x, then those along z, 4 × 40 positions of 3 floats.
    static std::vector<float> createGroundData(int lineCountForOneDirection = kGroundLineCountForOneDirection);
    // Pairs (i, i + 1) joining the route, as 16-bit indices (up to kMaximumJoinedWaypoints).
    static std::vector<std::uint16_t> lineIndices(int pointsCount);
    static constexpr float kClearColor[4] = {0.15f, 0.15f, 0.15f, 1.0f};
    static constexpr float kGroundColor[4] = {0.9f, 0.9f, 0.9f, 1.0f};
    static constexpr float kRouteColor[4] = {0.0f, 1.0f, 1.0f, 1.0f};
    static constexpr float kGizmoLineWidth = 20.0f, kGroundLineWidth = 1.0f, kRouteLineWidth = 5.0f;

    // ---- Camera and projection
    ViewMode view3DMode() const { return view3DMode_; }
    void setView3DMode(ViewMode mode) { view3DMode_ = mode; }
    const scene::Mat4& worldModelViewMatrix() const { return worldModelViewMatrix_; }
    const scene::Mat4& coordinateModelViewMatrix() const { return coordinateModelViewMatrix_; }
    const scene::Mat4& projectionMatrix() const { return projectionMatrix_; }
    // The projection of the current mode for a view of that size in points (update).
    const scene::Mat4& updateProjection(ui::Size viewSize);
    static scene::Mat4 projectionFor(ViewMode mode, ui::Size viewSize);

    // ---- Touches, in view points; `scale` is the view's content scale factor.
    // Picks the first marker within reach (touchesBegan); false: the touch turns the scene.
    bool touchBegan(ui::Point location, ui::Size viewSize, double scale);
    struct Move {
        std::optional<int> movedPoint;  // the marker that moved (its position is in pointsData)
        double turnedRadians = 0;       // a, by which the markers' rotation goes down
    };
    // touchesMoved: drags the picked marker in the screen plane or turns the scene.
    Move touchMoved(ui::Point current, ui::Point previous, ui::Size viewSize, double scale);
    bool isTouchPoint() const { return isTouchPoint_; }
    int currentTouchPointIndex() const { return currentTouchPointIndex_; }
    // x, y in view points, z the depth 0…1.
    const scene::Vec3& currentScreenVector() const { return currentScreenVector_; }
    // Where a scene position shows in the view, in points (x, y) with its depth.
    scene::Vec3 screenVectorOf(const scene::Vec3& position, ui::Size viewSize, double scale) const;

    // ---- The way back (backAction)
    // Every marker as a map coordinate and a height, in route order, numbered
    // from 1. A result that is not finite keeps the incoming coordinate and height.
    std::vector<ZYREditableWaypoint> returnedWaypoints(const ToCoordinate& toCoordinate) const;

    // ---- Conversions between GL window pixels (origin bottom left) and view points (top left)
    static scene::Vec3 flipAndScaleViewPortVector(const scene::Vec3& pixels, double viewHeight, double scale);
    static scene::Vec3 flipAndScaleViewVector(const scene::Vec3& points, double viewHeight, double scale);
    static scene::Vec4 viewPort(ui::Size viewSize, double scale);

private:
    std::vector<ZYREditableWaypoint> incoming_;
    std::vector<scene::Vec3> pointsData_;
    scene::Mat4 wayPointToGLTransform_;
    scene::Mat4 worldModelViewMatrix_;
    scene::Mat4 coordinateModelViewMatrix_;
    scene::Mat4 projectionMatrix_;
    ViewMode view3DMode_ = k3D;
    bool isTouchPoint_ = false;
    int currentTouchPointIndex_ = 0;
    scene::Vec3 currentScreenVector_{};
};
