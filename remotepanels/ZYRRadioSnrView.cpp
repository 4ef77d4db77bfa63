/*
 * Binds the chart row's outlets, gives the scroll view the drawing's size and switches the
 * drawing's range. The outlets have to be bound before viewDidInit runs, since it reads them to
 * size the content and set the fonts.
 */
#include "remotepanels/ZYRRadioSnrView.h"

#include <numbers>

#include "ZYRWidget/ZYRUIKitText.h"
#include "fnd/ThreadCheck.h"
#include "ui/Strings.h"

namespace {
constexpr const char* kRadioSnrKey = "radio_snr";
constexpr float kIntroFontSize = 14;
}  // namespace

void ZYRRadioSnrView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("scrollContainer", scrollContainer_);
    outlets.outletCollection("scaleYLabels", scaleYLabels_);
    outlets.outlet("introLabel", introLabel_);
    outlets.outlet("drawView", drawView_);
}

void ZYRRadioSnrView::viewDidInit() {
    showIllegalPoints_ = true;
    if (drawView_ && scrollContainer_) {
        drawView_->setContainerRect(scrollContainer_->frame());
        scrollContainer_->setContentSize(drawView_->frame().size);
    }
    if (introLabel_) {
        introLabel_->setTransform(ui::AffineTransform::rotation(std::numbers::pi / 2));
        introLabel_->setText(ui::localizedString(kRadioSnrKey));
        setFontByCustom(*introLabel_, ZYRCustomFontBook, kIntroFontSize);
    }
    for (auto& l : scaleYLabels_) setFontByCustom(*l, ZYRCustomFontBook);
}

void ZYRRadioSnrView::setShowIllegalPoints(bool show) {
    ZYR_ASSERT_MAIN_THREAD();
    if (show == showIllegalPoints_) return;
    showIllegalPoints_ = show;
    // The flag is already stored here, so without these outlets only the getter changes.
    if (!drawView_ || !scrollContainer_) return;
    scrollContainer_->setContentOffset({0, 0});
    drawView_->setShowIllegalPoints(show);
    // Read after the switch, so that the content takes the size the drawing has in its new mode.
    scrollContainer_->setContentSize(drawView_->frame().size);
    setNeedsDisplay();
}
