/*
 * Installs a pan recognizer at construction and turns its states into a layer translation and
 * delegate calls. The frame origin does not change during a drag, so the drop point is that origin
 * plus the total translation.
 */
#include "ZYRWidget/ZYRDragView.h"

#include "ZYRWidget/ZYRUIKit.h"

ZYRDragView::ZYRDragView(const ui::Rect& frame) : ZYRImageView(frame) { initGesture(); }

void ZYRDragView::initGesture() {
    setUserInteractionEnabled(true);
    // Reached through the recognizer's view: the view is not yet owned here.
    dragGesture_ = std::make_shared<ui::PanGestureRecognizer>([](ui::GestureRecognizer& g) {
        if (auto* v = dynamic_cast<ZYRDragView*>(g.view())) v->dragAction(static_cast<ui::PanGestureRecognizer&>(g));
    });
    addGestureRecognizer(dragGesture_);
}

void ZYRDragView::dragAction(ui::PanGestureRecognizer& g) {
    // A view outside any superview has no frame origin worth reporting, so the gesture is ignored.
    if (!superview()) return;
    ui::Point t = g.translationInView(this);
    // The origin of the untransformed frame: the translation is the drag's own.
    ui::Point o = frameByBounds(*this).origin;
    switch (g.state()) {
        case ui::GestureState::Began:
            // The delegate hears of the lift before the first translation is applied.
            if (auto d = delegate()) d->didDragViewDrapUpInPoint(*this, o);
            layer()->setTransform(ui::Transform3D::translation(t.x, t.y, 0));
            break;
        case ui::GestureState::Changed: layer()->setTransform(ui::Transform3D::translation(t.x, t.y, 0)); break;
        case ui::GestureState::Ended:
            // The transform is reset before the delegate is told, so a delegate that sets a new
            // frame does so on an untransformed view. With origin (10, 20) and translation (30, 5)
            // it receives (40, 25).
            layer()->setTransform(ui::Transform3D::identity());
            if (auto d = delegate()) d->didDragViewDropDownInPoint(*this, {o.x + t.x, o.y + t.y});
            break;
        default: break;
    }
}

// Widens the touch area by 20 on each side, edges included: a width of 50 from x 0 accepts x from
// -20 to 70.
bool ZYRDragView::pointInside(ui::Point p, const ui::Event*) const {
    ui::Rect b = bounds();
    return p.x >= b.minX() - 20 && p.x <= b.maxX() + 20 && p.y >= b.minY() - 20 && p.y <= b.maxY() + 20;
}
