/*
 * Maps the gimbal buttons to work modes and shows the mode in force. A press goes through the
 * press block to the delegate and leaves the selection alone; the selection moves when a reported
 * mode comes in through setSelectWorkType. Both directions use the same index constants, so a
 * change of the button order must be made in those and in the layout together.
 */
#include "aircraft/gimbal/ZYRGimbalExpandedView.h"

#include "ZYRWidget/ZYRPopAnimation.h"
#include "flightkit/ZYRFPVMutexView.h"
#include "fnd/ThreadCheck.h"
#include "ui/Control.h"
#include "ui/Layer.h"

namespace {
constexpr float kHighlightSeconds = 0.3f;
constexpr unsigned kTriggerIconTransition = 2;
}  // namespace

void ZYRGimbalExpandedView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYRExpandedView::registerOutlets(outlets);
    outlets.outlet("triggerIcon", triggerIcon_);
    outlets.outlet("triggerBackgroundImageView", triggerBackgroundImageView_);
    outlets.outlet("selectHighlightedView", selectHighlightedView_);
}

void ZYRGimbalExpandedView::viewDidInit() {
    ZYRExpandedView::viewDidInit();
    setExpandedElement(kZYRExpandedElementGimbal);
    if (auto trigger = triggerView()) layer()->setCornerRadius(trigger->frame().size.height / 2);
    setClipsToBounds(true);
    // Index 0 is already the initial value, so this call returns early and leaves the highlight
    // and icon as the layout placed them.
    setSelectedModeIndex(0);
    // The view stores this block itself, so a strong pointer in it would keep the view alive for
    // good.
    std::weak_ptr<ui::Responder> weak = weak_from_this();
    setPressCompletion([weak](unsigned index) {
        if (auto self = std::dynamic_pointer_cast<ZYRGimbalExpandedView>(weak.lock())) self->pressButton(index);
    });
}

// Indexes and modes run in opposite order: index 0 is mode 2, index 2 is mode 0. On false the
// output is left untouched.
bool ZYRGimbalExpandedView::workTypeForIndex(unsigned index, unsigned* workType) {
    switch (index) {
        case kFollowIndex: *workType = kZYRGimbalWorkTypeFollow; return true;
        case kFPVIndex: *workType = kZYRGimbalWorkTypeFPV; return true;
        case kFreeIndex: *workType = kZYRGimbalWorkTypeFree; return true;
        default: return false;
    }
}

void ZYRGimbalExpandedView::pressButton(unsigned index) {
    auto d = delegate();
    if (!d) return;
    unsigned mode = 0;
    if (workTypeForIndex(index, &mode)) d->gimbalExpandedViewSelectWorkType(*this, mode);
    else if (index == kCenterIndex) d->gimbalExpandedViewTriggerTurnMiddle(*this);
}

void ZYRGimbalExpandedView::setSelectWorkType(unsigned workType) {
    switch (workType) {
        case kZYRGimbalWorkTypeFree: setSelectedModeIndex(kFreeIndex, true); break;
        case kZYRGimbalWorkTypeFPV: setSelectedModeIndex(kFPVIndex, true); break;
        case kZYRGimbalWorkTypeFollow: setSelectedModeIndex(kFollowIndex, true); break;
        default: break;
    }
}

unsigned ZYRGimbalExpandedView::workType() const {
    if (selectedModeIndex_ == kFreeIndex) return kZYRGimbalWorkTypeFree;
    if (selectedModeIndex_ == kFPVIndex) return kZYRGimbalWorkTypeFPV;
    return kZYRGimbalWorkTypeFollow;
}

void ZYRGimbalExpandedView::setSelectedModeIndex(unsigned index, bool animated) {
    ZYR_ASSERT_MAIN_THREAD();
    if (index == selectedModeIndex_) return;
    // Stored before the button lookup, so workType() is right even where the layout lacks that
    // button.
    selectedModeIndex_ = index;
    const auto& buttons = expandedButtons();
    if (index >= buttons.size()) return;  // a layout without that button: nothing to show
    const auto& button = buttons[index];
    auto highlight = selectHighlightedView();
    auto icon = triggerIcon();
    if (animated) {
        // The button's centre is used unconverted, so the highlight and the buttons must share one
        // coordinate space.
        if (highlight) animateCenterTo(*highlight, button->center(), kHighlightSeconds);
        if (icon) changeImage(*icon, button->imageForState(ui::ControlStateNormal), kTriggerIconTransition);
    } else {
        if (highlight) highlight->setCenter(button->center());
        if (icon) icon->setImage(button->imageForState(ui::ControlStateNormal));
    }
}
