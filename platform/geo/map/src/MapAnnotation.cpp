/*
 * Holds the state of map annotations and their views, and passes on to the map the changes that
 * affect its layout. Moving an annotation or changing a view's offset goes through
 * annotationDidMove, and a new depth through annotationViewDepthChanged. A view without a map just
 * stores the value. The enabled flag governs both touches and gestures.
 */
#include "geo/MapAnnotation.h"

#include <algorithm>

#include "geo/MapView.h"
#include "ui/Canvas.h"
#include "ui/Image.h"

namespace geo {

MapAnnotation::~MapAnnotation() = default;

void MapAnnotation::setCoordinate(Coordinate c) {
    coordinate_ = c;
    // A map may drop itself from the list while it moves the view.
    const auto maps = maps_;
    for (MapView* m : maps) m->annotationDidMove(*this);
}

MapAnnotationView::MapAnnotationView(std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier)
    : annotation_(std::move(annotation)), reuseIdentifier_(std::move(reuseIdentifier)) {}

MapAnnotationView::~MapAnnotationView() = default;

void MapAnnotationView::setAnnotation(std::shared_ptr<MapAnnotation> annotation) { annotation_ = std::move(annotation); }

void MapAnnotationView::setImage(std::shared_ptr<ui::Image> image) {
    image_ = std::move(image);
    // The bounds take the image's size while the centre is read before and put back after, so the
    // view grows around its place on the map. A null image leaves the old bounds.
    if (image_) {
        const ui::Point c = center();
        const ui::Size s = image_->size();
        setBounds({0, 0, s.width, s.height});
        setCenter(c);
    }
    setNeedsDisplay();
}

void MapAnnotationView::setCenterOffset(ui::Point offset) {
    centerOffset_ = offset;
    // A new offset shifts the view just as a move would, so the map is told the same way.
    if (map_ && annotation_) map_->annotationDidMove(*annotation_);
}

void MapAnnotationView::setSelected(bool selected, bool animated) {
    (void)animated;
    selected_ = selected;
}

double MapAnnotationView::zPosition() const { return layer()->zPosition(); }

void MapAnnotationView::setZPosition(double z) {
    layer()->setZPosition(z);
    // Told after the layer has changed, so the map reads the new depth.
    if (map_) map_->annotationViewDepthChanged(*this);
}

void MapAnnotationView::setDragState(AnnotationDragState state, bool animated) {
    (void)animated;
    // The plain view has no drag animation: the passing states settle at once.
    if (state == AnnotationDragState::Starting) state = AnnotationDragState::Dragging;
    if (state == AnnotationDragState::Canceling || state == AnnotationDragState::Ending)
        state = AnnotationDragState::None;
    // Starting, Canceling and Ending have been replaced by now and are not stored.
    dragState_ = state;
}

void MapAnnotationView::drawRect(ui::Canvas& canvas, const ui::Rect& rect) {
    (void)rect;
    if (image_) canvas.drawImage(*image_, bounds());
}

std::shared_ptr<ui::View> MapAnnotationView::hitTest(ui::Point p, const ui::Event* event) {
    // A null result lets the touch go on to whatever lies behind this view.
    if (!enabled_) return nullptr;
    return ui::View::hitTest(p, event);
}

bool MapAnnotationView::gestureRecognizerShouldBegin(ui::GestureRecognizer& g) {
    if (dragRecognizer_ && &g == dragRecognizer_.get()) return draggable_ && enabled_;
    if (selectRecognizer_ && &g == selectRecognizer_.get()) return enabled_;
    return ui::View::gestureRecognizerShouldBegin(g);
}

MapUserLocationView::MapUserLocationView(std::shared_ptr<MapAnnotation> annotation)
    : MapAnnotationView(std::move(annotation), "MapUserLocationView") {
    // In 22 by 22 the white disc is 18 across and the blue one 12, which leaves a white ring 3
    // wide. Being disabled, the dot takes no touches.
    setBounds({0, 0, 22, 22});
    setEnabled(false);
}

void MapUserLocationView::drawRect(ui::Canvas& canvas, const ui::Rect& rect) {
    (void)rect;
    const ui::Rect b = bounds();
    canvas.setFillColor(ui::Color(1, 1, 1, 1));
    canvas.fillEllipse(b.insetBy(2, 2));
    canvas.setFillColor(ui::Color(0.0, 0.48, 1.0, 1));
    canvas.fillEllipse(b.insetBy(5, 5));
}

}  // namespace geo
