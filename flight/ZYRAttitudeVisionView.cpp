/*
 * Binds the panel's height label, gives it the demi font after loading, and writes each new height
 * into it as attributed text.
 */
#include "flight/ZYRAttitudeVisionView.h"

#include "ZYRWidget/ZYRUIKitText.h"
#include "flight/ZYRAttitudeReadouts.h"

ZYRAttitudeVisionView::ZYRAttitudeVisionView() = default;
ZYRAttitudeVisionView::ZYRAttitudeVisionView(const ui::Rect& frame) : ZYRView(frame) {}

void ZYRAttitudeVisionView::registerOutlets(ui::OutletRegistry& r) { r.outlet("heightLabel", heightLabel_); }

void ZYRAttitudeVisionView::initUI() {
    if (auto label = heightLabel()) setFontByCustom(*label, ZYRCustomFontDemi);
}

void ZYRAttitudeVisionView::setVisionHeight(float metres) {
    // Stored even when the label is not bound, so visionHeight() stays current.
    visionHeight_ = metres;
    if (auto label = heightLabel()) label->setAttributedText(attitudeMeterReadout(metres, attitudeReadoutSizes()));
}
