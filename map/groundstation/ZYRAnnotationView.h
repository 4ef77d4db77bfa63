#pragma once
// The waypoint marker: a numbered pin with its shadow, a distance badge
// beside it and a larger one above it while it is dragged, laid out by
// constraints in one container. Its one-finger drag reports to panHandler;
// the widget's inPanningState lets only one marker be dragged at a time, so
// a drag that starts on a second marker is not reported at all. Main thread.

#include <functional>
#include <memory>
#include <string>

#include "geo/Location.h"
#include "geo/MapAnnotation.h"
#include "ui/GestureRecognizer.h"
#include "ui/Gestures.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutConstraint.h"

class ZYRMapView;

inline constexpr const char* kZYRAnnotationShadowImage = "gs_annotation_shadow";
inline constexpr const char* kZYRAnnotationPinImage = "gs_annotation_image_purple";
inline constexpr const char* kZYRAnnotationDistanceImage = "gs_annocation_distance_background";
inline constexpr const char* kZYRAnnotationTopDistanceImage = "gs_annocation_top_distance_background";
inline constexpr const char* kZYRAnnotationFont = "BebasNeue";

class ZYRAnnotationView : public geo::MapAnnotationView {
public:
    using PanHandler = std::function<void(ui::GestureState, ui::Point)>;
    using LongPressHandler = std::function<void(ui::GestureState)>;

    // A bare view (background twins, zones): no subviews, no gesture.
    ZYRAnnotationView(std::shared_ptr<geo::MapAnnotation> annotation, std::string reuseIdentifier);
    // The marker with its subviews and drag; `size` is the pin's, `centerOffset` lifts it.
    ZYRAnnotationView(std::shared_ptr<geo::MapAnnotation> annotation, std::string reuseIdentifier, ui::Size size,
                      ui::Point centerOffset);
    std::string className() const override { return "ZYRAnnotationView"; }

    // Also shows the annotation's waypoint number.
    void setAnnotation(std::shared_ptr<geo::MapAnnotation> annotation) override;
    void setDistanceIndicatorHidden(bool hidden);
    void setTopDistanceIndicatorHidden(bool hidden);
    // Both badges read the distance from `c` to this marker, "%.1lfM".
    void updateDistanceWithCoordinate(const geo::Coordinate& c);
    // The pin drops in: down by 5 % and squeezed, then back, 0.25 s.
    void animateDrop();
    void panAction(ui::GestureRecognizer& g);
    // The container fills the view (its resizing from a zero frame would not).
    void layoutSubviews() override;

    bool inPanningState() const { return inPanningState_; }
    std::shared_ptr<ZYRMapView> mapWidget() const { return mapWidget_.lock(); }
    void setMapWidget(std::weak_ptr<ZYRMapView> w) { mapWidget_ = std::move(w); }
    void setPanHandler(PanHandler h) { panHandler_ = std::move(h); }
    // Kept for the map; the marker has no long press and never calls it.
    void setLongPressHandler(LongPressHandler h) { longPressHandler_ = std::move(h); }
    const LongPressHandler& longPressHandler() const { return longPressHandler_; }

    const std::shared_ptr<ui::View>& containerView() const { return containerView_; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::ImageView>& shadowImageView() const { return shadowImageView_; }
    const std::shared_ptr<ui::Label>& indexLabel() const { return indexLabel_; }
    const std::shared_ptr<ui::ImageView>& distanceBackgroundImageView() const { return distanceBackgroundImageView_; }
    const std::shared_ptr<ui::Label>& distanceLabel() const { return distanceLabel_; }
    const std::shared_ptr<ui::ImageView>& topDistanceBackgroundImageView() const {
        return topDistanceBackgroundImageView_;
    }
    const std::shared_ptr<ui::Label>& topDistanceLabel() const { return topDistanceLabel_; }
    const std::shared_ptr<ui::PanGestureRecognizer>& panGestureRecognizer() const { return panGestureRecognizer_; }
    ui::Size preferedSize() const { return preferedSize_; }
    ui::Point preferedCenterOffset() const { return preferedCenterOffset_; }

private:
    void setupDefaults();

    bool inPanningState_ = false;
    std::shared_ptr<ui::ImageView> imageView_;
    std::weak_ptr<ZYRMapView> mapWidget_;
    PanHandler panHandler_;
    LongPressHandler longPressHandler_;
    std::shared_ptr<ui::View> containerView_;
    std::shared_ptr<ui::ImageView> shadowImageView_;
    std::shared_ptr<ui::Label> indexLabel_;
    std::shared_ptr<ui::ImageView> distanceBackgroundImageView_;
    std::shared_ptr<ui::Label> distanceLabel_;
    std::shared_ptr<ui::ImageView> topDistanceBackgroundImageView_;
    std::shared_ptr<ui::Label> topDistanceLabel_;
    std::shared_ptr<ui::PanGestureRecognizer> panGestureRecognizer_;
    std::shared_ptr<ui::GestureRecognizerDelegate> simultaneous_;  // the drag runs beside the map's gestures
    ui::Size preferedSize_;
    ui::Point preferedCenterOffset_;
    std::shared_ptr<ui::LayoutConstraint> distanceBadgeWidth_, distanceBadgeHeight_, topBadgeWidth_, topBadgeHeight_;
};
