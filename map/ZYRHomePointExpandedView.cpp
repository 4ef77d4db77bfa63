/*
 * Turns presses in a three-button home-point group into calls on its delegate: the base forwards a
 * press with its index, the index picks an action or a tracking request, and the press is dropped
 * when the delegate has gone.
 */
#include "map/ZYRHomePointExpandedView.h"

#include "flightkit/ZYRFPVMutexView.h"
#include "fnd/ThreadCheck.h"

void ZYRHomePointExpandedView::viewDidInit() {
    ZYRExpandedView::viewDidInit();
    isTracking_ = false;
    setExpandedElement(kZYRExpandedElementHomePoint);
    roundAndForwardPresses(&ZYRHomePointExpandedView::pressButton);
}

void ZYRHomePointExpandedView::setControllerType(unsigned type) {
    ZYRExpandedView::setControllerType(type);
    setExpandedElement(type == 1 ? kZYRExpandedElementGSHomePoint : kZYRExpandedElementHomePoint);
}

void ZYRHomePointExpandedView::setIsTracking(bool tracking, bool animated) {
    (void)animated;
    ZYR_ASSERT_MAIN_THREAD();
    if (tracking != isTracking_) isTracking_ = tracking;
}

void ZYRHomePointExpandedView::pressButton(unsigned index) {
    auto d = delegate();
    if (!d) return;
    switch (index) {
        // Asks for the opposite of the stored state and leaves that state as it is, so the
        // button's own press changes nothing here.
        case kTrackingIndex: d->homePointExpandedViewSwitchToTracking(*this, !isTracking_); break;
        case kAircraftIndex: d->homePointExpandedViewTriggerAction(*this, kZYRHomePointActionAircraft); break;
        case kRemoteControllerIndex:
            d->homePointExpandedViewTriggerAction(*this, kZYRHomePointActionRemoteController);
            break;
        default: break;
    }
}
