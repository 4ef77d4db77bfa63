/*
 * Drops hits on the container itself, while hits on subviews still count.
 */
#include "ZYRWidget/ZYRWidgetContainerView.h"

std::shared_ptr<ui::View> ZYRWidgetContainerView::hitTest(ui::Point p, const ui::Event* event) {
    auto hit = ZYRView::hitTest(p, event);
    if (hit.get() == this) return nullptr;
    return hit;
}
