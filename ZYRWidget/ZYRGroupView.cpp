#include "ZYRWidget/ZYRGroupView.h"

std::shared_ptr<ui::View> ZYRGroupView::hitTest(ui::Point p, const ui::Event* event) {
    if (isHidden()) return nullptr;
    // Back-most first, as the kit has always asked them.
    for (const auto& sub : subviews()) {
        ui::Point o = sub->frame().origin;
        if (auto hit = sub->hitTest({p.x - o.x, p.y - o.y}, event)) return hit;
    }
    return nullptr;
}
