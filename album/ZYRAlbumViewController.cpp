#include "album/ZYRAlbumViewController.h"

#include "fnd/ThreadCheck.h"
#include "ui/LayoutResource.h"

ZYRAlbumViewController::ZYRAlbumViewController() { initWithDefaultNib(); }

void ZYRAlbumViewController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("editButtonsView", editButtonsView_);
    outlets.outlet("shareSyncButtonsView", shareSyncButtonsView_);
    outlets.outlet("homeButton", homeButton_);
    outlets.outlet("backLabelButton", backLabelButton_);
    outlets.action("backButtonAction", [this](ui::Control&, const ui::Event*) { backButtonAction(); });
}

void ZYRAlbumViewController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    if (auto back = backLabelButton()) back->setHidden(true);
    if (homeButtonActionOverride_) setHomeButtonReplace();
}

void ZYRAlbumViewController::setHomeButtonActionOverride(Action action) {
    homeButtonActionOverride_ = std::move(action);
    if (homeButtonActionOverride_ && isViewLoaded()) setHomeButtonReplace();
}

void ZYRAlbumViewController::setHomeButtonReplace() {
    auto home = homeButton();
    auto back = backLabelButton();
    if (!home || !back || home == back) return;
    home->setHidden(true);
    back->setHidden(false);
    homeButton_ = back;
}

void ZYRAlbumViewController::backButtonAction() {
    ZYR_ASSERT_MAIN_THREAD();
    if (homeButtonActionOverride_) homeButtonActionOverride_();
    else if (backHomeAction_) backHomeAction_();
}
