/*
 * Shows one product record in a detail panel and logs taps on the support buttons. The constructor
 * registers view classes, and viewDidLoad later styles the labels, makes this page the panel's
 * delegate and puts the record's name and picture into the panel. Setting a record does not
 * redraw, so it has to be set before viewDidLoad, or updateAircraftDetailViewData called again
 * afterwards.
 */
#include "community/usercenter/ZYRMyAircraftViewController.h"

#include "ZYRWidget/ZYRUIKitText.h"
#include "analytics/Analytics.h"
#include "community/usercenter/ZYRMyAircraftDetailView.h"
#include "community/usercenter/ZYRProductCell.h"
#include "fnd/ThreadCheck.h"
#include "ui/Animation.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/Strings.h"

ZYRMyAircraftViewController::ZYRMyAircraftViewController() {
    // Registered this early so that the class names are known before the page's layout is loaded.
    ZYRMyAircraftDetailView::registerClass();
    ZYRProductCell::registerClass();
}

void ZYRMyAircraftViewController::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("myAircraftDetailView", myAircraftDetailView_);
    r.outlet("supportLabel", supportLabel_);
    r.outlet("userManualLabel", userManualLabel_);
    r.outlet("bbsLabel", bbsLabel_);
    r.outlet("techSpecLabel", techSpecLabel_);
    r.outlet("serviceLabel", serviceLabel_);
    r.action("userManualButtonAction:", [this](ui::Control&, const ui::Event*) { userManualButtonAction(); });
    r.action("bbsButtonAction:", [this](ui::Control&, const ui::Event*) { bbsButtonAction(); });
    r.action("techSpecButtonAction:", [this](ui::Control&, const ui::Event*) { techSpecButtonAction(); });
    r.action("serviceButtonAction:", [this](ui::Control&, const ui::Event*) { serviceButtonAction(); });
    r.action("backButtonAction:", [this](ui::Control&, const ui::Event*) { backButtonAction(); });
}

void ZYRMyAircraftViewController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    setupUserInterface();
    updateAircraftDetailViewData();
}

void ZYRMyAircraftViewController::setupUserInterface() {
    if (auto label = supportLabel_.lock()) {
        setFontByCustom(*label, ZYRCustomFontDemi, 16);
        label->setText(ui::localizedString("support_Label_Text"));
        // Comes last because the fitted size depends on both the font and the text.
        label->sizeToFit();
    }
    for (const auto& weak : {userManualLabel_, bbsLabel_, techSpecLabel_, serviceLabel_})
        if (auto label = weak.lock()) setFontByCustom(*label, ZYRCustomFontBook, 20);
}

void ZYRMyAircraftViewController::updateAircraftDetailViewData() {
    ZYR_ASSERT_MAIN_THREAD();
    auto detail = myAircraftDetailView_.lock();
    if (!detail) return;
    // shared_from_this needs a page that is already owned by a shared_ptr, so this method cannot
    // run from the constructor.
    auto me = std::static_pointer_cast<ZYRMyAircraftViewController>(shared_from_this());
    detail->setDelegate(std::weak_ptr<ZYRMyAircraftDetailViewDelegate>(me));
    // Without a record the name becomes empty and the picture null, so nothing of an earlier
    // product stays on the panel.
    if (auto label = detail->modeLabel()) label->setText(productInfoModel_ ? productInfoModel_->productName : "");
    if (auto image = detail->aircraftImageView()) image->setImage(productInfoModel_ ? productInfoModel_->productImage : nullptr);
}

void ZYRMyAircraftViewController::userManualButtonAction() { analytics::logEvent(kZYRMyAircraftUserManualEvent); }
void ZYRMyAircraftViewController::bbsButtonAction() { analytics::logEvent(kZYRMyAircraftBbsEvent); }
void ZYRMyAircraftViewController::techSpecButtonAction() { analytics::logEvent(kZYRMyAircraftTechSpecEvent); }
void ZYRMyAircraftViewController::serviceButtonAction() { analytics::logEvent(kZYRMyAircraftServiceEvent); }

void ZYRMyAircraftViewController::backButtonAction() {
    ZYR_ASSERT_MAIN_THREAD();
    analytics::logEvent(kZYRMyAircraftBackEvent);
    const auto& v = view();
    // The view is hidden but not removed, so showing the page again means clearing this flag. The
    // transition covers the change from shown to hidden and takes 0.5 seconds.
    v->setHidden(true);
    v->layer()->addAnimation(ui::Transition::make(ui::TransitionType::Push, ui::TransitionSubtype::FromLeft,
                                                  kZYRMyAircraftPushInDuration, ui::TimingFunction::easeInEaseOut()),
                             kZYRMyAircraftPushInKey);
}

void ZYRMyAircraftViewController::firmwareUpdateButtonActionInZYRMyAircraftDetailView(ZYRMyAircraftDetailView&) {}
