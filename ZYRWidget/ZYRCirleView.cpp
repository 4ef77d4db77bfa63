/*
 * Cuts a view to a centred circle with a shape mask built from its bounds.
 */
#include "ZYRWidget/ZYRCirleView.h"

#include <algorithm>

#include "ui/Layer.h"

void ZYRCirleView::applyMask() {
    ui::Rect b = bounds();
    // Bounds of 100 by 60 at the origin give d = 60 and a circle starting at x 20, y 0.
    double d = std::min(b.width(), b.height());
    auto mask = ui::ShapeLayer::make();
    mask->setFrame(b);
    mask->setPath(ui::Path::ellipse({b.x() + (b.width() - d) / 2, b.y() + (b.height() - d) / 2, d, d}));
    layer()->setMask(mask);
    layer()->setMasksToBounds(true);
}

void ZYRCirleView::didDecodeFromLayout() {
    ZYRView::didDecodeFromLayout();
    applyMask();  // the frame is known only now
}
