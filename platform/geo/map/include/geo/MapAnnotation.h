#pragma once
// What the map shows at a coordinate: annotations (the model) and the views
// that draw them. The map asks its delegate for a view per annotation, keeps
// views only for annotations near the visible rect and hands views with a
// reuse identifier back through dequeueReusableAnnotationView.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "geo/Location.h"
#include "ui/View.h"

namespace ui {
class Image;
}

namespace geo {

class MapView;

class MapAnnotation : public std::enable_shared_from_this<MapAnnotation> {
public:
    MapAnnotation() = default;
    explicit MapAnnotation(Coordinate c) : coordinate_(c) {}
    virtual ~MapAnnotation();
    MapAnnotation(const MapAnnotation&) = delete;
    MapAnnotation& operator=(const MapAnnotation&) = delete;

    Coordinate coordinate() const { return coordinate_; }
    // Stores the coordinate and moves the annotation's view on every map that
    // shows it (main thread).
    virtual void setCoordinate(Coordinate c);
    virtual std::string title() const { return {}; }
    virtual std::string subtitle() const { return {}; }
    // An annotation drawn as a part of another (its shadow, its label): on a
    // crowded map it keeps a view exactly when that one does.
    virtual const MapAnnotation* thinnedWith() const { return nullptr; }

private:
    friend class MapView;
    Coordinate coordinate_;
    std::vector<MapView*> maps_;  // the maps it is on; they unregister themselves
};

// The phone's position as the map's own annotation (showsUserLocation).
class MapUserLocation final : public MapAnnotation {
public:
    std::optional<Location> location() const { return location_; }
    std::optional<Heading> heading() const { return heading_; }
    bool isUpdating() const { return updating_; }
    std::string title() const override { return "Current Location"; }

private:
    friend class MapView;
    std::optional<Location> location_;
    std::optional<Heading> heading_;
    bool updating_ = false;
};

enum class AnnotationDragState { None = 0, Starting = 1, Dragging = 2, Canceling = 3, Ending = 4 };

// A view placed with its centre (plus centreOffset) on the annotation's point.
// Views are ordered on the map by zPosition (layer depth), then by addition.
class MapAnnotationView : public ui::View {
public:
    MapAnnotationView(std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier);
    ~MapAnnotationView() override;
    std::string className() const override { return "MapAnnotationView"; }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    std::shared_ptr<MapAnnotation> annotation() const { return annotation_; }
    virtual void setAnnotation(std::shared_ptr<MapAnnotation> annotation);
    // Before the map hands the view out again from the reuse queue.
    virtual void prepareForReuse() {}

    // Drawn centred; setting it sizes the bounds to the image.
    std::shared_ptr<ui::Image> image() const { return image_; }
    virtual void setImage(std::shared_ptr<ui::Image> image);
    // In points, from the annotation's point to the view's centre.
    ui::Point centerOffset() const { return centerOffset_; }
    void setCenterOffset(ui::Point offset);

    bool isDraggable() const { return draggable_; }
    void setDraggable(bool d) { draggable_ = d; }
    // A disabled view is drawn but never selected nor dragged, and lets touches through.
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated);

    // Layer depth among the map's annotation views (the map reorders on change).
    double zPosition() const;
    void setZPosition(double z);

    AnnotationDragState dragState() const { return dragState_; }
    // The map moves it through the states of a drag; subclasses may animate
    // and must end Starting in Dragging and Canceling/Ending in None.
    virtual void setDragState(AnnotationDragState state, bool animated);

    // The map this view is on (null when queued for reuse or not shown).
    MapView* mapView() const { return map_; }

    bool drawsContent() const override { return image_ != nullptr; }
    void drawRect(ui::Canvas& canvas, const ui::Rect& rect) override;
    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event* event) override;
    // The map's drag recogniser begins only on a draggable, enabled view, its tap only on an enabled one.
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer& g) override;

private:
    friend class MapView;
    std::shared_ptr<ui::GestureRecognizer> dragRecognizer_;  // the map's, while it shows the view
    std::shared_ptr<ui::GestureRecognizer> selectRecognizer_;  // a tap selects
    std::shared_ptr<MapAnnotation> annotation_;
    std::string reuseIdentifier_;
    std::shared_ptr<ui::Image> image_;
    ui::Point centerOffset_;
    bool draggable_ = false, enabled_ = true, selected_ = false;
    AnnotationDragState dragState_ = AnnotationDragState::None;
    MapView* map_ = nullptr;
};

// The map's own dot for the user location when its delegate gives no view.
class MapUserLocationView final : public MapAnnotationView {
public:
    explicit MapUserLocationView(std::shared_ptr<MapAnnotation> annotation);
    std::string className() const override { return "MapUserLocationView"; }
    bool drawsContent() const override { return true; }
    void drawRect(ui::Canvas& canvas, const ui::Rect& rect) override;
};

}  // namespace geo
