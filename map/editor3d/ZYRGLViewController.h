#pragma once
// The 3D waypoint editor: a full-screen GL view of the route, numbered
// markers over a grid, joined by lines, beside an axes gizmo. A drag that
// starts on a marker moves it in the screen plane (its height changes), a
// drag elsewhere turns the scene, "top" and "front" switch to the
// orthographic box, and "back" writes every marker back into the caller's
// list as a coordinate, a height and its route position, then closes.
// The model decides; this controller draws what it holds. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "map/ZYRWaypoint.h"
#include "map/editor3d/ZYRGLEditorModel.h"
#include "scene/BaseEffect.h"
#include "scene/GLViewController.h"

namespace geo {
class MapView;
}
namespace gl {
class VertexArray;
}
namespace ui {
class Button;
}
class ZYR3DModel;
class ZYRGSPointNode;

class ZYRGLViewController : public scene::GLViewController {
public:
    ZYRGLViewController();
    ~ZYRGLViewController() override;
    std::string className() const override { return "ZYRGLViewController"; }

    // The map of every conversion, held weakly; set before the waypoints.
    void setMapView(std::shared_ptr<geo::MapView> mapView);
    // The caller's own list: read now, rewritten by backAction.
    void setEditableWaypoints(std::shared_ptr<std::vector<ZYREditableWaypoint>> waypoints);

    void viewDidLoad() override;
    void update() override;
    void drawInRect(const ui::Rect& rect) override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void didReceiveMemoryWarning() override;

    // The buttons' actions.
    void backAction();
    void changeToTop() { model_.setView3DMode(ZYRGLEditorModel::kTop); }
    void changeToFront() { model_.setView3DMode(ZYRGLEditorModel::kFront); }
    void changeTo3D() { model_.setView3DMode(ZYRGLEditorModel::k3D); }

    // Needs the view's context current; each does nothing without one.
    void setupGL();
    void tearDownGL();

    // ---- What the editor holds (tests, the benchmark)
    const ZYRGLEditorModel& model() const { return model_; }
    const std::vector<std::shared_ptr<ZYRGSPointNode>>& pointNodes() const { return pointNodes_; }
    const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
    const std::shared_ptr<ui::Button>& topButton() const { return topButton_; }
    const std::shared_ptr<ui::Button>& frontButton() const { return frontButton_; }
    // Bytes given to the GL buffers since setupGL: the route's vertices and all the others.
    std::uint64_t routeBytesUploaded() const { return routeBytesUploaded_; }
    std::uint64_t staticBytesUploaded() const { return staticBytesUploaded_; }
    // The route lines the last frame drew.
    int routeLinesDrawn() const { return routeLinesDrawn_; }
    bool isGLSetUp() const { return glSetUp_; }

    static constexpr float kButtonWidth = 60, kButtonHeight = 48, kButtonY = 60;
    static constexpr float kBackButtonX = 30, kTopButtonRightInset = 80, kFrontButtonRightInset = 140;

private:
    void transformWayPointsToGLPoints();
    void makeButtons();
    void makePointNodes();
    void uploadRoute();
    void pushModelViewToNodes();
    void pushProjectionToNodes();
    ui::Size viewSize();
    double viewScale();
    void drawCoordinate();
    void drawGround();
    void drawLines();
    void drawPoints();

    ZYRGLEditorModel model_;
    std::weak_ptr<geo::MapView> mapView_;
    std::shared_ptr<std::vector<ZYREditableWaypoint>> editableWaypoints_;

    scene::BaseEffect effect_;
    std::unique_ptr<gl::VertexArray> coordinateVertexArray_, groundVertexArray_, pointsVertexArray_;
    GLuint coordinateVertexBuffer_ = 0, groundVertexBuffer_ = 0, pointsVertexBuffer_ = 0, linesElementsBuffer_ = 0;
    std::vector<std::uint16_t> linesElementsData_;
    std::size_t pointsBufferCount_ = 0;
    std::vector<float> groundData_;
    bool glSetUp_ = false;

    std::shared_ptr<ZYR3DModel> pointModel_;
    std::vector<std::shared_ptr<ZYRGSPointNode>> pointNodes_;
    std::shared_ptr<ui::Button> backButton_, topButton_, frontButton_;

    std::uint64_t routeBytesUploaded_ = 0, staticBytesUploaded_ = 0;
    int routeLinesDrawn_ = 0;
};
