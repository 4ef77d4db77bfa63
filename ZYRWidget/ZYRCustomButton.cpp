/*
 * Connects the faces and the button of a layout and switches between the normal and the selected
 * face. Both ways of creating the view end in finishSetUp, which needs the outlets connected
 * first.
 */
#include "ZYRWidget/ZYRCustomButton.h"

#include "ZYRWidget/ZYRUIKit.h"

void ZYRCustomButton::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("highlightView", highlightView_);
    r.outlet("normalView", normalView_);
    r.outlet("selectedView", selectedView_);
    r.outlet("buttonView", buttonView_);
    r.outlet("titleLabel", titleLabel_);
    r.outlet("introLabel", introLabel_);
}

// Without a buttonView it stops early, and the faces keep the visibility they had.
void ZYRCustomButton::finishSetUp() {
    auto button = buttonView();
    if (!button) return;
    if (auto h = highlightView()) bindHighlightedView(*button, *h);
    setSelected(false);
}

void ZYRCustomButton::didDecodeFromLayout() {
    ZYRView::didDecodeFromLayout();
    finishSetUp();
}

// Made in code (the gallery and tests): the same set-up as from a layout.
bool ZYRCustomButton::initWithDefaultNib(fnd::Error* error) {
    if (!ZYRView::initWithDefaultNib(error)) return false;
    finishSetUp();
    return true;
}

// The flag changes even if a face is missing, and the highlight face is left alone.
void ZYRCustomButton::setSelected(bool s) {
    selected_ = s;
    if (auto n = normalView()) n->setHidden(s);
    if (auto v = selectedView()) v->setHidden(!s);
}
