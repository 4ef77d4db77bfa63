/*
 * Applies the whole border in both constructors and later refreshes only its colour, as width,
 * radius and clipping do not depend on the tint.
 */
#include "ZYRWidget/ZYRRectView.h"

ZYRRectView::ZYRRectView() { applyBorder(); }
ZYRRectView::ZYRRectView(const ui::Rect& frame) : ZYRView(frame) { applyBorder(); }

void ZYRRectView::applyBorder() {
    layer()->setBorderWidth(1.0);
    layer()->setBorderColor(tintColor());
    layer()->setCornerRadius(5.0);
    layer()->setMasksToBounds(true);
}

void ZYRRectView::tintColorDidChange() { layer()->setBorderColor(tintColor()); }
