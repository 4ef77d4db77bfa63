#include "map/groundstation/ZYRGSLocateExpandedView.h"

#include "flightkit/ZYRFPVMutexView.h"

void ZYRGSLocateExpandedView::viewDidInit() {
    ZYRExpandedView::viewDidInit();
    setControllerType(1);
    setExpandedElement(kZYRExpandedElementGSLocate);
    roundAndForwardPresses(&ZYRGSLocateExpandedView::pressButton);
}

void ZYRGSLocateExpandedView::pressButton(unsigned index) {
    // A layout with more buttons than actions: the extra ones stay silent.
    if (index != kZYRGSLocateActionHomePoint && index != kZYRGSLocateActionAircraft) return;
    if (auto d = delegate()) d->gsLocateExpandedViewTriggerAction(*this, index);
}
