/*
 * Keeps the GL side of the waypoint editor in step with model_, which holds the points and
 * matrices. Waypoints pass through the map's coordinate conversion into model_, and from there
 * into the route buffer and one marker node per point; a drag changes model_ first and then the
 * copies that depend on it, and backAction() runs the conversion the other way. glSetUp_ tells
 * whether the buffers and vertex arrays exist. setupGL() has to run before makePointNodes() when
 * the view loads, because the latter relies on the context the former leaves current.
 */
#include "map/editor3d/ZYRGLViewController.h"

#include <algorithm>

#include "fnd/ThreadCheck.h"
#include "geo/MapView.h"
#include "gl/Capabilities.h"
#include "gl/VertexArray.h"
#include "map/editor3d/ZYR3DModel.h"
#include "map/editor3d/ZYRGSPointNode.h"
#include "ui/Button.h"
#include "ui/Screen.h"
#include "ui/Strings.h"
#include "ui/Window.h"

namespace {

// Three 4-byte floats make 12 bytes a point, so a route of 5 points fills 60 bytes.
constexpr std::uint64_t kBytesPerRoutePosition = 3 * sizeof(float);

scene::Vec4 rgbaOf(const float (&c)[4]) { return {c[0], c[1], c[2], c[3]}; }

// Leaves the target unbound on return. The element array binding is part of the bound vertex
// array's state, so an index buffer should be made while no vertex array is bound; otherwise the
// last bind would detach that array's own indices.
GLuint makeGLBuffer(GLenum target, const void* data, std::size_t bytes, GLenum usage) {
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(target, name);
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, usage);
    glBindBuffer(target, 0);
    return name;
}

// Takes the name by reference and zeroes it, so a second call on the same buffer deletes nothing.
void deleteGLBuffer(GLuint& name) {
    if (name) glDeleteBuffers(1, &name);
    name = 0;
}

void destroyVertexArray(std::unique_ptr<gl::VertexArray>& array) {
    if (array) array->destroy();
    array.reset();
}

// GL calls act on whichever context is current on the thread, so it is not enough for the view to
// have one: it must be the current one before names are made or deleted.
bool editorContextCurrent(const std::shared_ptr<scene::GLView>& view) {
    return view && view->context() && view->context()->isCurrent();
}

}  // namespace

ZYRGLViewController::ZYRGLViewController() = default;

ZYRGLViewController::~ZYRGLViewController() {
    // The view's context goes with the view; made current here, the names go now.
    if (isViewLoaded())
        if (auto view = std::dynamic_pointer_cast<scene::GLView>(this->view()); view && view->context()) {
            // tearDownGL() returns early unless this context is current, so it has to run inside
            // this scope.
            gl::ScopedCurrent current(*view->context());
            if (current.ok()) tearDownGL();
        }
}

// ---------------------------------------------------------------- the route in

void ZYRGLViewController::setMapView(std::shared_ptr<geo::MapView> mapView) { mapView_ = mapView; }

// The pointer is shared, not the contents copied, so backAction() can write into the same list
// later. A null pointer counts as an empty route.
void ZYRGLViewController::setEditableWaypoints(std::shared_ptr<std::vector<ZYREditableWaypoint>> waypoints) {
    ZYR_ASSERT_MAIN_THREAD();
    editableWaypoints_ = std::move(waypoints);
    transformWayPointsToGLPoints();
}

// Refills model_ from the list, then refreshes what was built from it. Without a map each point
// becomes ui::Point{}. The extent handed to model_ is the longer side of the map's window, or of
// the screen if there is none: 1024 x 768 gives 1024.
void ZYRGLViewController::transformWayPointsToGLPoints() {
    auto map = mapView_.lock();
    const ui::View* mapSpace = map.get();
    ui::Rect window = ui::Screen::main().bounds();
    if (map && map->window()) window = map->window()->bounds();
    const auto toPoint = [&](const geo::Coordinate& c) {
        return map ? map->convertCoordinateToPoint(c, mapSpace) : ui::Point{};
    };
    static const std::vector<ZYREditableWaypoint> none;
    model_.setWaypoints(editableWaypoints_ ? *editableWaypoints_ : none, toPoint,
                        std::max(window.width(), window.height()));
    // Before the view is loaded only model_ is filled; viewDidLoad() builds the buffers and nodes
    // from it.
    if (!isViewLoaded()) return;
    // A route given to a loaded editor replaces the drawn one.
    if (auto view = glView(); view->context() && view->context()->makeCurrent()) uploadRoute();
    // Comes after makeCurrent(), since makePointNodes() checks for a current context but does not
    // make one current itself.
    makePointNodes();
}

// ---------------------------------------------------------------- set-up

void ZYRGLViewController::viewDidLoad() {
    GLViewController::viewDidLoad();
    auto view = glView();
    view->setDrawableDepthFormat(scene::DrawableDepthFormat::Format24);
    // The line indices and the grid must be filled before setupGL(), which uploads both vectors as
    // they stand.
    linesElementsData_ = ZYRGLEditorModel::lineIndices(model_.pointsCount());
    groundData_ = ZYRGLEditorModel::createGroundData();
    setupGL();
    makeButtons();
    makePointNodes();
}

void ZYRGLViewController::makeButtons() {
    auto view = this->view();
    // A view 1024 wide puts "top" at 944 to 1004 and "front" at 884 to 944, so the two touch and
    // leave 20 free at the right edge.
    const double width = view->bounds().width();
    const auto make = [&](const char* key, double x, void (ZYRGLViewController::*action)()) {
        auto button =
            std::make_shared<ui::Button>(ui::Rect{x, kButtonY, kButtonWidth, kButtonHeight}, ui::ButtonType::System);
        button->setTitle(ui::localizedString(key), ui::ControlStateNormal);
        // The action is captured by value because make's parameters are gone by the time the
        // button is tapped.
        button->addTarget(
            this, key, [this, action](ui::Control&, const ui::Event*) { (this->*action)(); },
            ui::ControlEventTouchUpInside);
        view->addSubview(button);
        return button;
    };
    backButton_ = make("back", kBackButtonX, &ZYRGLViewController::backAction);
    topButton_ = make("top", width - kTopButtonRightInset, &ZYRGLViewController::changeToTop);
    frontButton_ = make("front", width - kFrontButtonRightInset, &ZYRGLViewController::changeToFront);
    // They keep their distance from the right edge when the view is resized.
    topButton_->setAutoresizingMask(ui::FlexibleLeftMargin);
    frontButton_->setAutoresizingMask(ui::FlexibleLeftMargin);
}

// Rebuilds the markers from model_. The nodes share one mesh model, while each keeps its own
// number texture, location and effect. Without a current context the nodes still exist, but the
// number textures and the mesh's GL set-up are left out.
void ZYRGLViewController::makePointNodes() {
    const bool current = editorContextCurrent(glView());
    if (pointModel_ && current) pointModel_->tearDownGL();
    pointNodes_.clear();
    pointModel_ = ZYRGSPointNode::makeMarkerModel();
    for (int i = 0; i < model_.pointsCount(); ++i) {
        auto node = std::make_shared<ZYRGSPointNode>();
        node->setModel(pointModel_);
        node->setLocation(model_.pointsData()[static_cast<std::size_t>(i)]);
        // pushModelViewToNodes() runs only when a drag turns the scene, so a new node has to start
        // with the present matrix.
        node->setModelViewMatrix(model_.worldModelViewMatrix());
        node->setProjectionMatrix(model_.projectionMatrix());
        // Markers are numbered from 1 and vector positions from 0, so pointNodes_[0] shows "1".
        // The number must be set before updateIndexTextrue(), which paints it.
        node->setNodeIndex(static_cast<std::uint32_t>(i + 1));
        if (current) node->updateIndexTextrue();
        pointNodes_.push_back(std::move(node));
    }
    if (current) pointModel_->setupGL();
}

// Makes the context current and leaves it so. The glSetUp_ test keeps a second call from creating
// new names over the ones still in use.
void ZYRGLViewController::setupGL() {
    auto view = glView();
    if (glSetUp_ || !view->context() || !view->context()->makeCurrent()) return;
    // Set-up can run again after a memory warning has dropped the view, so the effect starts
    // afresh instead of carrying state over from the earlier context.
    effect_ = scene::BaseEffect();
    effect_.setUseConstantColor(true);
    glEnable(GL_DEPTH_TEST);

    const auto& gizmo = ZYRGLEditorModel::coordinateData();
    coordinateVertexBuffer_ = makeGLBuffer(GL_ARRAY_BUFFER, gizmo.data(), gizmo.size() * sizeof(float), GL_STATIC_DRAW);
    coordinateVertexArray_ = std::make_unique<gl::VertexArray>();
    coordinateVertexArray_->setAttribute(scene::VertexAttribPosition, coordinateVertexBuffer_, 3, GL_FLOAT, GL_FALSE, 0,
                                         0);

    // The route buffer is dynamic because each drag step rewrites it, while the gizmo and grid
    // never change after this upload.
    const auto routeBytes = static_cast<std::size_t>(model_.pointsCount()) * kBytesPerRoutePosition;
    pointsVertexBuffer_ = makeGLBuffer(GL_ARRAY_BUFFER, model_.pointsData().data(), routeBytes, GL_DYNAMIC_DRAW);
    linesElementsBuffer_ = makeGLBuffer(GL_ELEMENT_ARRAY_BUFFER, linesElementsData_.data(),
                                        linesElementsData_.size() * sizeof(std::uint16_t), GL_STATIC_DRAW);
    pointsVertexArray_ = std::make_unique<gl::VertexArray>();
    pointsVertexArray_->setAttribute(scene::VertexAttribPosition, pointsVertexBuffer_, 3, GL_FLOAT, GL_FALSE, 0, 0);
    // The vertex array remembers its index buffer, which lets drawLines() bind the array alone.
    pointsVertexArray_->setElementBuffer(linesElementsBuffer_);

    groundVertexBuffer_ =
        makeGLBuffer(GL_ARRAY_BUFFER, groundData_.data(), groundData_.size() * sizeof(float), GL_STATIC_DRAW);
    groundVertexArray_ = std::make_unique<gl::VertexArray>();
    groundVertexArray_->setAttribute(scene::VertexAttribPosition, groundVertexBuffer_, 3, GL_FLOAT, GL_FALSE, 0, 0);

    staticBytesUploaded_ +=
        (gizmo.size() + groundData_.size()) * sizeof(float) + linesElementsData_.size() * sizeof(std::uint16_t);
    // The route bytes just uploaded are left out of this counter; it adds up what uploadRoute()
    // sends afterwards.
    routeBytesUploaded_ = 0;
    pointsBufferCount_ = static_cast<std::size_t>(model_.pointsCount());
    glSetUp_ = true;
}

// Unlike setupGL(), this does not make the context current, so callers do that first. It asks
// isViewLoaded() before view(), which would otherwise build a view just to tear it down.
void ZYRGLViewController::tearDownGL() {
    auto view = isViewLoaded() ? std::dynamic_pointer_cast<scene::GLView>(this->view()) : nullptr;
    if (!glSetUp_ || !editorContextCurrent(view)) return;
    // The arrays go before the buffers, because a buffer still attached to a vertex array keeps
    // its storage until the array lets go of it.
    for (auto* array : {&coordinateVertexArray_, &groundVertexArray_, &pointsVertexArray_}) destroyVertexArray(*array);
    for (auto* buffer : {&coordinateVertexBuffer_, &groundVertexBuffer_, &pointsVertexBuffer_, &linesElementsBuffer_})
        deleteGLBuffer(*buffer);
    // setupGL() does not bring the marker mesh back; makePointNodes() does, so both are needed
    // after a tear-down.
    if (pointModel_) pointModel_->tearDownGL();
    glSetUp_ = false;
}

void ZYRGLViewController::didReceiveMemoryWarning() {
    GLViewController::didReceiveMemoryWarning();
    // Only a view out of every window is dropped; the next view() builds it again.
    if (!isViewLoaded() || view()->window()) return;
    if (auto view = glView(); view->context() && view->context()->makeCurrent()) {
        // The names are deleted first, while the context is still current; doneCurrent() must stay
        // last.
        tearDownGL();
        view->deleteDrawable();
        view->context()->doneCurrent();
    }
    // model_ is kept, so points already moved survive, and viewDidLoad() builds the nodes and
    // buffers from them again.
    pointNodes_.clear();
    pointModel_.reset();
    backButton_ = topButton_ = frontButton_ = nullptr;
    setView(nullptr);
}

// ---------------------------------------------------------------- frames

ui::Size ZYRGLViewController::viewSize() { return view()->bounds().size; }

// A drawable scale of 0 or less falls back to the screen's scale, so the touch calculations get a
// usable factor.
double ZYRGLViewController::viewScale() {
    const double scale = glView()->drawableScale();
    return scale > 0 ? scale : ui::Screen::main().scale();
}

void ZYRGLViewController::pushProjectionToNodes() {
    for (const auto& node : pointNodes_) node->setProjectionMatrix(model_.projectionMatrix());
}

void ZYRGLViewController::pushModelViewToNodes() {
    for (const auto& node : pointNodes_) node->setModelViewMatrix(model_.worldModelViewMatrix());
}

// A resize or a change of mode needs no handling of its own: the projection model_ computes for
// the present size is copied to the nodes and effect_ here.
void ZYRGLViewController::update() {
    model_.updateProjection(viewSize());
    pushProjectionToNodes();
    effect_.transform().projectionMatrix = model_.projectionMatrix();
}

void ZYRGLViewController::drawInRect(const ui::Rect&) {
    const auto& clear = ZYRGLEditorModel::kClearColor;
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The draw methods below use the vertex arrays without a null check, so they may run only
    // after setupGL(). The clear above still gives an empty frame.
    if (!glSetUp_) return;
    // Labels leave blending on; the lines and markers draw opaque.
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    drawCoordinate();
    drawGround();
    drawLines();
    drawPoints();
}

void ZYRGLViewController::drawCoordinate() {
    effect_.transform().modelviewMatrix = model_.coordinateModelViewMatrix();
    gl::setLineWidth(ZYRGLEditorModel::kGizmoLineWidth);
    coordinateVertexArray_->bind();
    const auto& colors = ZYRGLEditorModel::coordinateColors();
    // Each axis owns two vertices: axis 0 starts at vertex 0, axis 1 at 2 and axis 2 at 4. The
    // colour belongs to the effect, not the vertices, so each axis needs its own prepareToDraw()
    // and draw call.
    for (int axis = 0; axis < 3; ++axis) {
        effect_.setConstantColor(rgbaOf(colors[axis]));
        if (effect_.prepareToDraw()) glDrawArrays(GL_LINES, 2 * axis, 2);
    }
    coordinateVertexArray_->unbind();
}

void ZYRGLViewController::drawGround() {
    effect_.transform().modelviewMatrix = model_.worldModelViewMatrix();
    effect_.setConstantColor(rgbaOf(ZYRGLEditorModel::kGroundColor));
    gl::setLineWidth(ZYRGLEditorModel::kGroundLineWidth);
    groundVertexArray_->bind();
    // The vector counts floats and the call wants vertices: 120 floats are 40 vertices, or 20
    // lines.
    if (effect_.prepareToDraw()) glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(groundData_.size() / 3));
    groundVertexArray_->unbind();
}

void ZYRGLViewController::drawLines() {
    // Reset first, so a frame that returns early or fails to prepare the effect reports 0 lines.
    routeLinesDrawn_ = 0;
    if (linesElementsData_.empty()) return;
    effect_.transform().modelviewMatrix = model_.worldModelViewMatrix();
    effect_.setConstantColor(rgbaOf(ZYRGLEditorModel::kRouteColor));
    gl::setLineWidth(ZYRGLEditorModel::kRouteLineWidth);
    pointsVertexArray_->bind();
    if (effect_.prepareToDraw()) {
        // With an index buffer bound, nullptr means offset 0 into it. The type must match the
        // 16-bit elements of linesElementsData_, and two indices make a line, so 8 indices count
        // as 4 lines.
        glDrawElements(GL_LINES, static_cast<GLsizei>(linesElementsData_.size()), GL_UNSIGNED_SHORT, nullptr);
        routeLinesDrawn_ = static_cast<int>(linesElementsData_.size() / 2);
    }
    pointsVertexArray_->unbind();
}

void ZYRGLViewController::drawPoints() {
    for (const auto& node : pointNodes_) node->draw();
}

// Sends the points of model_ to the route buffer. The line indices depend on the point count
// alone, so a different route of the same length needs only new positions; a changed count resizes
// both buffers and remakes the indices.
void ZYRGLViewController::uploadRoute() {
    if (!glSetUp_ || !editorContextCurrent(glView())) return;
    const auto count = model_.pointsData().size();
    const auto bytes = count * kBytesPerRoutePosition;
    glBindBuffer(GL_ARRAY_BUFFER, pointsVertexBuffer_);
    if (count != pointsBufferCount_) {
        // Another route: the buffers take its size and its lines.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), model_.pointsData().data(), GL_DYNAMIC_DRAW);
        linesElementsData_ = ZYRGLEditorModel::lineIndices(static_cast<int>(count));
        // The buffer keeps its name and only its storage is replaced, so pointsVertexArray_ stays
        // valid without being set up again.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, linesElementsBuffer_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(linesElementsData_.size() * sizeof(std::uint16_t)),
                     linesElementsData_.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        staticBytesUploaded_ += linesElementsData_.size() * sizeof(std::uint16_t);
        pointsBufferCount_ = count;
    } else if (bytes > 0) {
        // During a drag only the positions change.
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), model_.pointsData().data());
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    routeBytesUploaded_ += bytes;
}

// ---------------------------------------------------------------- touches

void ZYRGLViewController::touchesBegan(const ui::TouchSet& touches, const ui::Event&) {
    // Only the first touch of the set is followed, here and in touchesMoved().
    if (touches.empty() || !isViewLoaded()) return;
    const auto location = touches.front()->locationInView(view().get());
    model_.touchBegan(location, viewSize(), viewScale());
}

void ZYRGLViewController::touchesMoved(const ui::TouchSet& touches, const ui::Event&) {
    if (touches.empty() || !isViewLoaded()) return;
    const auto& touch = *touches.front();
    const auto* space = view().get();
    const auto move =
        model_.touchMoved(touch.locationInView(space), touch.previousLocationInView(space), viewSize(), viewScale());
    if (move.movedPoint) {
        const auto index = static_cast<std::size_t>(*move.movedPoint);
        // The marker and the line buffer hold separate copies of the position. Both must be
        // updated, or the marker would part from the end of its line.
        if (index < pointNodes_.size()) pointNodes_[index]->setLocation(model_.pointsData()[index]);
        auto view = glView();
        if (view->context() && view->context()->makeCurrent()) uploadRoute();
    } else if (move.turnedRadians != 0) {
        // The grid and lines read this matrix from model_ in each frame, but the nodes keep their
        // own copy.
        pushModelViewToNodes();
        // The nodes' rotation runs against the scene's: a turn of 0.2 radians takes 0.2 off each.
        for (const auto& node : pointNodes_)
            node->setRotation(node->rotation() - static_cast<float>(move.turnedRadians));
    }
}

// ---------------------------------------------------------------- the way back

void ZYRGLViewController::backAction() {
    ZYR_ASSERT_MAIN_THREAD();
    auto map = mapView_.lock();
    const ui::View* mapSpace = map.get();
    // Uses the same map space as transformWayPointsToGLPoints(), so the conversion undoes the one
    // made on the way in.
    auto returned = model_.returnedWaypoints(
        [&](ui::Point p) { return map ? map->convertPointToCoordinate(p, mapSpace) : geo::kInvalidCoordinate; });
    // Assigns through the pointer, so the caller sees the result in the list it handed over; this
    // has to happen before the editor closes.
    if (editableWaypoints_) *editableWaypoints_ = std::move(returned);
    dismiss(true);
}
