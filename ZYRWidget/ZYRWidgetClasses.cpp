/*
 * Fills the shared class registry, so that a class name written in a layout can be turned into a
 * view of that class. Both ZYRView constructors call this, which puts the names in place before
 * any such view loads its layout. Most classes are registered by type and name alone, while a few
 * pass a factory that finishes the set-up of the new object.
 */
#include "ZYRWidget/ZYRWidgetClasses.h"

#include "ui/ClassRegistry.h"
#include "ZYRWidget/AdvanceTextField.h"
#include "ZYRWidget/VorqPickerView.h"
#include "ZYRWidget/ZYRAlertView.h"
#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRCirleView.h"
#include "ZYRWidget/ZYRCustomButton.h"
#include "ZYRWidget/ZYRDragView.h"
#include "ZYRWidget/ZYRGroupView.h"
#include "ZYRWidget/ZYRImageAlertView.h"
#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRIncreaseReduceView.h"
#include "ZYRWidget/ZYRIndicatorView.h"
#include "ZYRWidget/ZYRInfoAlertView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRMutexButton.h"
#include "ZYRWidget/ZYRNotifyButton.h"
#include "ZYRWidget/ZYRProgressView.h"
#include "ZYRWidget/ZYRPullDownView.h"
#include "ZYRWidget/ZYRRectView.h"
#include "ZYRWidget/ZYRSegmentedControl.h"
#include "ZYRWidget/ZYRSlideButton.h"
#include "ZYRWidget/ZYRSlider.h"
#include "ZYRWidget/ZYRSortDataButton.h"
#include "ZYRWidget/ZYRStateButton.h"
#include "ZYRWidget/ZYRStretchIntroView.h"
#include "ZYRWidget/ZYRStretchTipsView.h"
#include "ZYRWidget/ZYRStretchView.h"
#include "ZYRWidget/ZYRSwitch.h"
#include "ZYRWidget/ZYRTableView.h"
#include "ZYRWidget/ZYRTableViewCell.h"
#include "ZYRWidget/ZYRTextField.h"
#include "ZYRWidget/ZYRView.h"
#include "ZYRWidget/ZYRWaitingView.h"
#include "ZYRWidget/ZYRWidgetContainerView.h"

void registerZYRWidgetClasses() {
    // Plain static flag with no lock, which fits the kit's use on the main thread.
    static bool done = false;
    if (done) return;
    // Set before the registrations, so a ZYRView constructed while they run comes back here and
    // returns at once instead of starting over.
    done = true;
    auto& r = ui::ClassRegistry::shared();
    // The string is the name layouts use in their "class" entry, and it matches className(), from
    // which the layout candidates are derived. Renaming a class means changing the string,
    // className() and the layouts together.
    r.registerClass<ZYRView>("ZYRView");
    r.registerClass<ZYRWidgetContainerView>("ZYRWidgetContainerView");
    r.registerClass<ZYRGroupView>("ZYRGroupView");
    r.registerClass<ZYRRectView>("ZYRRectView");
    r.registerClass<ZYRImageView>("ZYRImageView");
    r.registerClass<ZYRLabel>("ZYRLabel");
    r.registerClass<ZYRButton>("ZYRButton");
    r.registerClass<ZYRNotifyButton>("ZYRNotifyButton");
    r.registerClass<ZYRSortDataButton>("ZYRSortDataButton");
    r.registerClass<ZYRStateButton>("ZYRStateButton");
    r.registerClass<ZYRMutexButton>("ZYRMutexButton");
    r.registerClass<ZYRCustomButton>("ZYRCustomButton");
    r.registerClass<ZYRSegmentedControl>("ZYRSegmentedControl");
    r.registerClass<ZYRAlertView>("ZYRAlertView");
    r.registerClass<ZYRInfoAlertView>("ZYRInfoAlertView");
    r.registerClass<ZYRImageAlertView>("ZYRImageAlertView");
    r.registerClass<ZYRSlideButton>("ZYRSlideButton");
    r.registerClass<ZYRSwitch>("ZYRSwitch");
    r.registerClass<ZYRSlider>("ZYRSlider");
    // Has no header of its own in the list above; its declaration arrives through another include.
    r.registerClass<ZYRSliderSwitch>("ZYRSliderSwitch");
    // This class needs initialize() after construction, so the factory makes the call before the
    // loader gets the view.
    r.registerClass<VorqPickerView>("VorqPickerView", [] {
        auto v = std::make_shared<VorqPickerView>();
        v->initialize();
        return v;
    });
    r.registerClass<ZYRPullDownView>("ZYRPullDownView");
    r.registerClass<ZYRTextField>("ZYRTextField");
    r.registerClass<AdvanceTextField>("AdvanceTextField");
    r.registerClass<ZYRStretchView>("ZYRStretchView", [] {
        auto v = std::make_shared<ZYRStretchView>();
        // A layout supplies no slices at this point, so the view starts with three null ones.
        v->initSlices(nullptr, nullptr, nullptr);
        return v;
    });
    r.registerClass<ZYRStretchIntroView>("ZYRStretchIntroView");
    // As with the other factories, commonInit() has to run on the finished object, before the view
    // is handed over.
    r.registerClass<ZYRStretchTipsView>("ZYRStretchTipsView", [] {
        auto v = std::make_shared<ZYRStretchTipsView>();
        v->commonInit();
        return v;
    });
    r.registerClass<ZYRDragView>("ZYRDragView");
    r.registerClass<ZYRIndicatorView>("ZYRIndicatorView");
    r.registerClass<ZYRCirleView>("ZYRCirleView");
    r.registerClass<ZYRProgressView>("ZYRProgressView");
    r.registerClass<ZYRWaitingView>("ZYRWaitingView");
    r.registerClass<ZYRIncreaseReduceView>("ZYRIncreaseReduceView");
    r.registerClass<ZYRTableViewCell>("ZYRTableViewCell");
    r.registerClass<ZYRTableView>("ZYRTableView");
}
