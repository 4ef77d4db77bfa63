/*
 * Connects a panel's layout to its code: outlets fill the members, awakeFromNib sets the fonts of
 * the labels that are connected, and a button tap is logged and passed to a weakly held delegate.
 * No text or picture is set here; an owner reaches the labels and the image through the accessors.
 */
#include "community/usercenter/ZYRMyAircraftDetailView.h"

#include "ZYRWidget/ZYRUIKitText.h"
#include "analytics/Analytics.h"
#include "fnd/ThreadCheck.h"
#include "ui/ClassRegistry.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

void ZYRMyAircraftDetailView::registerClass() {
    auto& registry = ui::ClassRegistry::shared();
    if (!registry.contains("ZYRMyAircraftDetailView"))
        registry.registerClass<ZYRMyAircraftDetailView>("ZYRMyAircraftDetailView");
}

void ZYRMyAircraftDetailView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("view", view_);
    r.outlet("aircraftImageView", aircraftImageView_);
    r.outlet("modeLabel", modeLabel_);
    r.outlet("warrantyLabel", warrantyLabel_);
    r.outlet("serialCodeLabel", serialCodeLabel_);
    r.outlet("activeTimeLabel", activeTimeLabel_);
    r.outlet("flightTimeLabel", flightTimeLabel_);
    r.action("firmwareUpdateAction:", [this](ui::Control&, const ui::Event*) { firmwareUpdateAction(); });
}

void ZYRMyAircraftDetailView::viewDidInit() {
    // Fits the content to the panel's bounds as they are at this moment; view_ is null when no
    // outlet filled it.
    if (view_) view_->setFrame(bounds());
}

void ZYRMyAircraftDetailView::awakeFromNib() { customUISetting(); }

void ZYRMyAircraftDetailView::customUISetting() {
    for (const auto& weak : {modeLabel_, warrantyLabel_, serialCodeLabel_, activeTimeLabel_, flightTimeLabel_})
        if (auto label = weak.lock()) setFontByCustom(*label, ZYRCustomFontBook, 20);
}

void ZYRMyAircraftDetailView::firmwareUpdateAction() {
    ZYR_ASSERT_MAIN_THREAD();
    analytics::logEvent(kZYRMyAircraftFirmwareUpdateEvent);
    // The event above is logged even without a delegate.
    if (auto d = delegate_.lock()) d->firmwareUpdateButtonActionInZYRMyAircraftDetailView(*this);
}
