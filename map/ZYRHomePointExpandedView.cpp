#include "map/ZYRHomePointExpandedView.h"

#include "flight/kit/ZYRFPVMutexView.h"
#include "fnd/ThreadCheck.h"
#include "ui/Layer.h"

void ZYRHomePointExpandedView::viewDidInit() {
    ZYRExpandedView::viewDidInit();
    isTracking_ = false;
    setExpandedElement(kZYRExpandedElementHomePoint);
    if (auto trigger = triggerView()) layer()->setCornerRadius(trigger->frame().size.height / 2);
    setClipsToBounds(true);
    std::weak_ptr<ui::Responder> weak = weak_from_this();
    setPressCompletion([weak](unsigned index) {
        if (auto self = std::dynamic_pointer_cast<ZYRHomePointExpandedView>(weak.lock())) self->pressButton(index);
    });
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
        case kTrackingIndex: d->homePointExpandedViewSwitchToTracking(*this, !isTracking_); break;
        case kAircraftIndex: d->homePointExpandedViewTriggerAction(*this, kZYRHomePointActionAircraft); break;
        case kRemoteControllerIndex:
            d->homePointExpandedViewTriggerAction(*this, kZYRHomePointActionRemoteController);
            break;
        default: break;
    }
}
