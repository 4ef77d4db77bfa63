/*
 * Maps a route into a small scene, lets touches move its markers or turn the view, and maps the
 * markers back. setWaypoints stores the incoming route and one transform built from its median
 * height and the window size; returnedWaypoints inverts that same transform, so the two must stay
 * a pair. Picking and dragging go through the world matrix and the stored projection, which
 * updateProjection has to refresh first. A drag starts in touchBegan, whose result and screen
 * position touchMoved carries on from.
 */
#include "map/editor3d/ZYRGLEditorModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "fnd/ThreadCheck.h"

namespace {

constexpr double kEditorRadiansPerDegree = std::numbers::pi / 180.0;

// The vertical axis of the screen in the space of that model-view.
scene::Vec3 screenVerticalAxis(const scene::Mat4& modelView) {
    bool invertible = false;
    const auto inverse = scene::invert(modelView, &invertible);
    // The screen's up direction, carried back through the inverse, is the axis that a rotation
    // appended to this model-view needs.
    return scene::normalize(scene::multiplyVector3(inverse, {0, 1, 0}));
}

}  // namespace

// Until the first updateProjection the projection is the perspective one for a square view.
ZYRGLEditorModel::ZYRGLEditorModel()
    : wayPointToGLTransform_(scene::Mat4::identity()),
      worldModelViewMatrix_(scene::translation(0, 0, -kCameraDistance)),
      coordinateModelViewMatrix_(scene::rotate(scene::translation(0, 0, -kCameraDistance),
                                               static_cast<float>(kGizmoTurnDegrees * kEditorRadiansPerDegree),
                                               {0, 1, 0})),
      projectionMatrix_(projectionFor(k3D, {1, 1})) {}

// ---------------------------------------------------------------- the waypoints

float ZYRGLEditorModel::middleHeight(std::vector<float> heights) {
    if (heights.empty()) return 0;
    // Not-a-number last, so that the sort has an order to follow.
    std::sort(heights.begin(), heights.end(), [](float a, float b) {
        if (std::isnan(a)) return false;
        if (std::isnan(b)) return true;
        return a < b;
    });
    // Four heights 10, 20, 30, 40 give index 1, so 20. Not-a-number entries still count: one
    // number and two of them give not-a-number, which verticalScale replaces by its fallback.
    return heights[(heights.size() - 1) / 2];
}

float ZYRGLEditorModel::verticalScale(float middleHeight) {
    if (std::isfinite(middleHeight) && middleHeight > 0) {
        // A median of 40 gives 0.05, which puts that height at 2 before the shift and at 0 after
        // it. A tiny positive median can overflow the division, hence the second check.
        const float scale = 2.0f / middleHeight;
        if (std::isfinite(scale)) return scale;
    }
    return 2.0f / kFallbackMiddleHeight;
}

scene::Mat4 ZYRGLEditorModel::transformFor(float middleHeight, double windowLongerSide) {
    // Without a window to measure, map points stay as they are.
    const double k = windowLongerSide > 0 && std::isfinite(windowLongerSide) ? 4.0 / windowLongerSide : 1.0;
    const auto horizontal = static_cast<float>(k);
    // The shift is applied after the scaling, so it stays 2 scene units whatever the scale. With a
    // longer side of 800 the factor is 0.005, and map points 0 to 800 land on −2 to 2.
    return scene::scale(scene::translation(-2, -2, -2), horizontal, verticalScale(middleHeight), horizontal);
}

void ZYRGLEditorModel::setWaypoints(const std::vector<ZYREditableWaypoint>& waypoints, const ToMapPoint& toMapPoint,
                                    double windowLongerSide) {
    ZYR_ASSERT_MAIN_THREAD();
    incoming_ = waypoints;
    pointsData_.clear();
    // An empty route clears the markers but leaves the last transform in place.
    if (waypoints.empty()) return;
    std::vector<float> heights;
    heights.reserve(waypoints.size());
    for (const auto& w : waypoints) heights.push_back(w.height);
    wayPointToGLTransform_ = transformFor(middleHeight(std::move(heights)), windowLongerSide);
    pointsData_.reserve(waypoints.size());
    for (const auto& w : waypoints) {
        const ui::Point p = toMapPoint ? toMapPoint(w.coordinate) : ui::Point{};
        // Map x and y span the scene's floor as x and z, and the height becomes the scene's y.
        // returnedWaypoints reads them back in the same order.
        const scene::Vec3 v{static_cast<float>(p.x), w.height, static_cast<float>(p.y)};
        pointsData_.push_back(scene::multiplyPoint3(wayPointToGLTransform_, v));
    }
}

// ---------------------------------------------------------------- built-in scene data

const std::vector<float>& ZYRGLEditorModel::coordinateData() {
    static const std::vector<float> data = {
        0, -1, 0, 2, -1, 0,  // x, red
        0, -1, 0, 0, 2,  0,  // y, green
        0, -1, 0, 0, -1, 2,  // z, blue
    };
    return data;
}

const float (&ZYRGLEditorModel::coordinateColors())[3][4] {
    static const float colors[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    return colors;
}

std::vector<float> ZYRGLEditorModel::createGroundData(int lineCountForOneDirection) {
    const int n = std::max(0, lineCountForOneDirection);
    std::vector<float> data;
    // Two directions, two ends per line and three floats per end make 12 floats for each step.
    data.reserve(static_cast<std::size_t>(n) * 12);
    if (n == 0) return data;
    const float step = 2 * kGroundHalfSpan / static_cast<float>(n);
    const float h = kGroundHalfSpan;
    for (int i = 0; i < n; ++i) {
        // With 40 lines the step is 0.2 and the lines run from −4 to 3.8; none is drawn at 4.
        const float at = step * static_cast<float>(i) - h;
        data.insert(data.end(), {-h, kGroundY, at, h, kGroundY, at});
    }
    for (int i = 0; i < n; ++i) {
        const float at = step * static_cast<float>(i) - h;
        data.insert(data.end(), {at, kGroundY, -h, at, kGroundY, h});
    }
    return data;
}

std::vector<std::uint16_t> ZYRGLEditorModel::lineIndices(int pointsCount) {
    const auto joined =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(0, pointsCount)), kMaximumJoinedWaypoints);
    std::vector<std::uint16_t> indices;
    if (joined < 2) return indices;
    indices.reserve(2 * (joined - 1));
    // Three points give 0, 1, 1, 2. The cap of 65536 points keeps the highest index at 65535, the
    // largest a 16-bit value holds.
    for (std::size_t i = 0; i + 1 < joined; ++i) {
        indices.push_back(static_cast<std::uint16_t>(i));
        indices.push_back(static_cast<std::uint16_t>(i + 1));
    }
    return indices;
}

// ---------------------------------------------------------------- camera and projection

scene::Mat4 ZYRGLEditorModel::projectionFor(ViewMode mode, ui::Size viewSize) {
    if (mode == k3D) {
        // A view without height, as before layout, counts as square rather than dividing by zero.
        const double aspect = viewSize.height != 0 ? std::fabs(viewSize.width / viewSize.height) : 1.0;
        return scene::perspective(static_cast<float>(kFieldOfViewDegrees * kEditorRadiansPerDegree),
                                  static_cast<float>(aspect), kNear, kFar);
    }
    // The box ignores the view's proportions and is the same for top and front.
    const float s = kOrthographicHalfSize;
    return scene::orthographic(-s, s, -s, s, kNear, kFar);
}

// Call it after a change of mode or view size: setView3DMode alone leaves the old matrix, and
// touches are measured with the stored one.
const scene::Mat4& ZYRGLEditorModel::updateProjection(ui::Size viewSize) {
    projectionMatrix_ = projectionFor(view3DMode_, viewSize);
    return projectionMatrix_;
}

// ---------------------------------------------------------------- touches

scene::Vec4 ZYRGLEditorModel::viewPort(ui::Size viewSize, double scale) {
    return {0, 0, static_cast<float>(viewSize.width * scale), static_cast<float>(viewSize.height * scale)};
}

scene::Vec3 ZYRGLEditorModel::flipAndScaleViewPortVector(const scene::Vec3& pixels, double viewHeight, double scale) {
    // In a view 600 points high at scale 2, pixel y 200 becomes 600 − 100 = 500.
    // flipAndScaleViewVector undoes it: 2 × (600 − 500) = 200. The depth passes through both
    // unchanged.
    return {static_cast<float>(pixels.x / scale), static_cast<float>(viewHeight - pixels.y / scale), pixels.z};
}

scene::Vec3 ZYRGLEditorModel::flipAndScaleViewVector(const scene::Vec3& points, double viewHeight, double scale) {
    return {static_cast<float>(points.x * scale), static_cast<float>(scale * (viewHeight - points.y)), points.z};
}

scene::Vec3 ZYRGLEditorModel::screenVectorOf(const scene::Vec3& position, ui::Size viewSize, double scale) const {
    const auto window = scene::project(position, worldModelViewMatrix_, projectionMatrix_, viewPort(viewSize, scale));
    return flipAndScaleViewPortVector(window, viewSize.height, scale);
}

// Where markers overlap, the first in route order wins, not the nearest. The reach is a square, 15
// points to each side with the edge included.
bool ZYRGLEditorModel::touchBegan(ui::Point location, ui::Size viewSize, double scale) {
    ZYR_ASSERT_MAIN_THREAD();
    isTouchPoint_ = false;
    for (std::size_t i = 0; i < pointsData_.size(); ++i) {
        const auto screen = screenVectorOf(pointsData_[i], viewSize, scale);
        if (std::fabs(screen.x - location.x) <= kPickDistance && std::fabs(screen.y - location.y) <= kPickDistance) {
            isTouchPoint_ = true;
            currentTouchPointIndex_ = static_cast<int>(i);
            // The depth kept here is what lets touchMoved turn a flat finger position back into a
            // scene position.
            currentScreenVector_ = screen;
            break;
        }
    }
    return isTouchPoint_;
}

ZYRGLEditorModel::Move ZYRGLEditorModel::touchMoved(ui::Point current, ui::Point previous, ui::Size viewSize,
                                                    double scale) {
    ZYR_ASSERT_MAIN_THREAD();
    Move move;
    if (isTouchPoint_) {
        const auto index = static_cast<std::size_t>(currentTouchPointIndex_);
        // setWaypoints does not end a drag, so the picked index may lie beyond a shorter new
        // route.
        if (index >= pointsData_.size()) return move;
        // Only the finger's step is added, so a marker grabbed 10 points off its centre stays 10
        // points off instead of jumping under the finger. The unchanged depth keeps it in a plane
        // parallel to the screen.
        const scene::Vec3 screen{static_cast<float>(currentScreenVector_.x + (current.x - previous.x)),
                                 static_cast<float>(currentScreenVector_.y + (current.y - previous.y)),
                                 currentScreenVector_.z};
        const auto position = scene::unproject(flipAndScaleViewVector(screen, viewSize.height, scale),
                                               worldModelViewMatrix_, projectionMatrix_, viewPort(viewSize, scale));
        // A singular projection gives no position: the marker stays where it was.
        if (!scene::isFinite(position)) return move;
        pointsData_[index] = position;
        // Advanced only together with the marker, so a rejected step leaves the two in agreement.
        currentScreenVector_ = screen;
        move.movedPoint = currentTouchPointIndex_;
        return move;
    }
    // A finger going 20 points to the left gives 10 degrees, about 0.175 radians. A purely
    // vertical movement gives 0 and turns nothing.
    const double a = (previous.x - current.x) * kTurnDegreesPerPoint * kEditorRadiansPerDegree;
    if (a == 0) return move;
    // The gizmo turns along with the scene. Its matrix starts 45 degrees apart from the world's,
    // so each needs the vertical axis worked out in its own space.
    for (auto* matrix : {&worldModelViewMatrix_, &coordinateModelViewMatrix_}) {
        const auto axis = screenVerticalAxis(*matrix);
        if (!scene::isFinite(axis)) continue;
        *matrix = scene::rotate(*matrix, static_cast<float>(-a), axis);
    }
    move.turnedRadians = a;
    return move;
}

// ---------------------------------------------------------------- the way back

std::vector<ZYREditableWaypoint> ZYRGLEditorModel::returnedWaypoints(const ToCoordinate& toCoordinate) const {
    bool invertible = false;
    const auto inverse = scene::invert(wayPointToGLTransform_, &invertible);
    std::vector<ZYREditableWaypoint> out;
    out.reserve(pointsData_.size());
    for (std::size_t i = 0; i < pointsData_.size(); ++i) {
        ZYREditableWaypoint w;
        // Starting from the incoming waypoint gives the values to fall back on, and keeps any
        // field not set below.
        if (i < incoming_.size()) w = incoming_[i];
        // What came in not a number goes back as a new waypoint's height.
        if (!std::isfinite(w.height)) w.height = ZYREditableWaypoint{}.height;
        const auto v = scene::multiplyPoint3(inverse, pointsData_[i]);
        if (invertible && scene::isFinite(v)) {
            const geo::Coordinate c = toCoordinate ? toCoordinate({v.x, v.z}) : geo::kInvalidCoordinate;
            // The coordinate and the height are settled separately: when the map gives no valid
            // coordinate, the old one stays but the marker's new height is still taken.
            if (geo::isValid(c)) w.coordinate = c;
            w.height = v.y;
        }
        w.index = static_cast<std::uint32_t>(i + 1);
        out.push_back(w);
    }
    return out;
}
