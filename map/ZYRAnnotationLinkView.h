#pragma once
// A straight line between two annotations, as a plain view placed in the
// first one's background twin: the view spans the two points (its centre
// half the way back to the second one from the first), and the line is a
// layer along the segment, its border filling it. The geometry is fixed at
// creation; when the map moves or zooms the owner makes a new one, unless
// `sameAs` says the new one would draw the very same pixels.

#include <memory>
#include <string>

#include "map/ZYRAnnotation.h"
#include "ui/Color.h"
#include "ui/Layer.h"
#include "ZYRWidget/ZYRView.h"

class ZYRAnnotationLinkView : public ZYRView {
public:
    // initWithAnnotationView:toOther:color:lineWidth:mapView: — null when an
    // annotation is missing, has no valid coordinate or no view yet.
    static std::shared_ptr<ZYRAnnotationLinkView> create(const std::shared_ptr<ZYRAnnotation>& first,
                                                         const std::shared_ptr<ZYRAnnotation>& other, ui::Color color,
                                                         float lineWidth, const std::shared_ptr<geo::MapView>& mapView);
    std::string className() const override { return "ZYRAnnotationLinkView"; }

    ui::Color strokColor() const { return strokColor_; }
    float lineWidth() const { return lineWidth_; }
    // Held weakly: the link sits inside the map's own annotation views, and a
    // strong hold would keep the map alive through them.
    std::shared_ptr<geo::MapView> mapView() const { return mapView_.lock(); }
    // The layer drawn along the segment and its rotation (radians, 0 … 2π).
    const std::shared_ptr<ui::Layer>& lineLayer() const { return line_; }
    double angle() const { return angle_; }

    // True when create() with these arguments would give this view's line:
    // same annotations' views, colour, width and the same span between them.
    bool sameAs(const std::shared_ptr<ZYRAnnotation>& first, const std::shared_ptr<ZYRAnnotation>& other,
                ui::Color color, float lineWidth, const std::shared_ptr<geo::MapView>& mapView) const;

    // The rotation that lays a line from p1 towards p2 (with d = p1 − p2).
    static double angleFor(ui::Point p1, ui::Point p2);

    ZYRAnnotationLinkView() = default;

private:
    ui::Color strokColor_;
    float lineWidth_ = 0;
    std::weak_ptr<geo::MapView> mapView_;
    std::shared_ptr<ui::Layer> line_;
    double angle_ = 0;
    ui::Point span_;  // p1 − p2 at creation
    std::weak_ptr<ui::View> firstView_, otherView_;
};
