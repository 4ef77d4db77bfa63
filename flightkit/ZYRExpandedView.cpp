/*
 * Runs a button group that opens and closes by changing its own size. viewDidInit wires the
 * buttons, records the open size in originFrame_ and then forces the group into its collapsed,
 * shown state. After that a trigger press goes through setIsExpanded, which updates the base class
 * first, then the strip's visibility, then the frame. Presses on the strip's buttons change
 * nothing here and are passed on as an index.
 */
#include "flightkit/ZYRExpandedView.h"

#include <algorithm>

#include "fnd/ThreadCheck.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ui/Layer.h"

namespace {
constexpr float kExpandedGroupSeconds = 0.3f;
}  // namespace

void ZYRExpandedView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYRFPVMutexView::registerOutlets(outlets);
    outlets.outletCollection("expandedButtons", expandedButtons_);
    outlets.outlet("expandedView", expandedView_);
    outlets.outlet("triggerButton", triggerButton_);
    outlets.outlet("triggerView", triggerView_);
    outlets.outlet("expandedBackgroundImageView", expandedBackgroundImageView_);
}

void ZYRExpandedView::viewDidInit() {
    ZYRFPVMutexView::viewDidInit();
    for (const auto& button : expandedButtons_)
        button->addTarget(this, "expandedButtonsAction",
                          [this](ui::Control& c, const ui::Event*) { expandedButtonsAction(c); },
                          ui::ControlEventTouchUpInside);
    if (auto trigger = triggerButton())
        trigger->addTarget(this, "triggerButtonAction",
                           [this](ui::Control& c, const ui::Event*) { triggerButtonAction(c); },
                           ui::ControlEventTouchUpInside);
    // The layout must be settled before the frames are read, as originFrame_ fixes the open size
    // for all later expansions.
    layoutIfNeeded();
    const ui::Rect own = frameByBounds(*this);
    const auto strip = expandedView();
    originFrame_ = ui::Rect(own.origin, strip ? frameByBounds(*strip).size : own.size);
    // The setters return early when the state is unchanged. Storing the opposite state first makes
    // the calls below do their full work, so the frame really shrinks and the view is really
    // shown.
    storeIsExpanded(true);
    setAutoresizesSubviews(false);
    setIsExpanded(false);
    storeIsShow(false);
    setIsShow(true);
    setControllerType(0);
    setCameraControlElement(kZYRCameraControlElementControlBar);
}

void ZYRExpandedView::roundToTrigger() {
    if (auto trigger = triggerView()) layer()->setCornerRadius(trigger->frame().size.height / 2);
    setClipsToBounds(true);
}

void ZYRExpandedView::setControllerType(unsigned type) {
    controllerType_ = type;
    if (type == 0) {
        setCameraControlElement(kZYRCameraControlElementControlBar);
    } else {
        // Bit 0 first: showing a ground-station group leaves the record alone.
        setCameraControlElement(0);
        setIsShow(true);
    }
}

void ZYRExpandedView::setIsShow(bool show, bool animated) {
    if (show == isShow()) return;
    ZYRFPVMutexView::setIsShow(show, animated);
    if (animated) ::setHidden(*this, !show, ZYRPopTransitionLeft);
    else ::setHidden(*this, !show, 0.0, ZYRPopTransitionLeft, {});
}

void ZYRExpandedView::setIsExpanded(bool expanded, bool animated) {
    if (expanded == isExpanded()) return;
    ZYRFPVMutexView::setIsExpanded(expanded, animated);
    if (auto strip = expandedView()) {
        if (animated) ::setHidden(*strip, !expanded, ZYRPopTransitionFade);
        else strip->setHidden(!expanded);
    }
    const ui::Rect now = frameByBounds(*this);
    ui::Size size = originFrame_.size;
    // Only the size changes, the origin stays. With a 200 x 40 strip and a 40 x 40 trigger view,
    // collapsing gives 40 x 40 and expanding 200 x 40 again; without a trigger view the open size
    // is kept.
    if (!expanded) {
        if (auto trigger = triggerView()) size = trigger->frame().size;
    }
    const ui::Rect target(now.origin, size);
    if (animated) animateFrameByBoundsTo(*this, target, kExpandedGroupSeconds);
    else setFrameByBounds(*this, target);
}

void ZYRExpandedView::triggerButtonAction(ui::Control&) {
    setIsExpanded(!isExpanded(), true);
    if (expandCompletion_) {
        // Called through a copy, so a callback that replaces or clears expandCompletion_ does not
        // destroy the function while it runs.
        auto completion = expandCompletion_;
        completion(isExpanded());
    }
}

void ZYRExpandedView::expandedButtonsAction(ui::Control& button) {
    // The index is the button's place in the outlet collection, found by identity: the third
    // button reports 2.
    auto it = std::find_if(expandedButtons_.begin(), expandedButtons_.end(),
                           [&](const std::shared_ptr<ui::Button>& b) { return b.get() == &button; });
    if (it == expandedButtons_.end() || !pressCompletion_) return;
    auto completion = pressCompletion_;
    completion(static_cast<unsigned>(it - expandedButtons_.begin()));
}
