/*
 * Binds the start screen's views from a layout resource and keeps them in step with the state of
 * the link. loadView fills the outlets that render later writes to; viewDidLoad subscribes to two
 * notifications, takes the first state and draws. From then on a notification goes through
 * linkChanged into the model, and the views are written again only when the state differs.
 */
#include "app/start/ZYRStartController.h"

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Label.h"
#include "ui/LayoutResource.h"
#include "ui/Screen.h"
#include "ui/View.h"

namespace {

// The link as it stands now (it may have come up before the screen).
ZYRStartModel::LinkState currentLinkState() {
    // No manager counts as not connected, so the screen starts out waiting.
    auto manager = ZYRServiceManager::existingInstance();
    bool up = manager && manager->hasStatus(ZYRServiceStatusBit::isConnected);
    return up ? ZYRStartModel::LinkState::Connected : ZYRStartModel::LinkState::Connecting;
}

}  // namespace

ZYRStartController::ZYRStartController()
    : model_(fnd::bundle::infoValue("CFBundleDisplayName"), fnd::bundle::infoValue("CFBundleShortVersionString")) {}

void ZYRStartController::loadView() {
    ui::OutletRegistry outlets(this, className());
    outlets.outlet("titleLabel", titleLabel_);
    outlets.outlet("versionLabel", versionLabel_);
    outlets.outlet("linkLabel", linkLabel_);
    outlets.outlet("activityIndicator", activityIndicator_);
    auto layout = ui::LayoutResource::loadForView(className(), &outlets);
    auto content = layout.contentView();
    // On this path outlets may stay null, which is why render tests each one before use.
    if (!content) {
        fnd::consoleLog("ZYRStartController: %@", layout.error ? layout.error->message : "empty layout");
        ZYRViewController::loadView();
        return;
    }
    content->setFrame(ui::Screen::main().bounds());
    setView(content);
}

void ZYRStartController::viewDidLoad() {
    // Observe first, then read the state: a change in between is queued, not lost.
    auto& center = fnd::NotificationCenter::defaultCenter();
    // The callback captures a bare this, so it must not run once the controller is destroyed.
    connectedToken_ = center.addObserver(
        ZYRServiceNotificationSuccess,
        [this](const fnd::Notification&) { linkChanged(ZYRStartModel::LinkState::Connected); },
        fnd::Delivery::MainQueue);
    brokenToken_ = center.addObserver(
        ZYRServiceNotificationBroken,
        [this](const fnd::Notification&) { linkChanged(ZYRStartModel::LinkState::Connecting); },
        fnd::Delivery::MainQueue);
    // The result is ignored on purpose: the model starts as Connecting, so setting Connecting
    // again returns false, yet the labels still need their first texts.
    model_.setLinkState(currentLinkState());
    render();
}

void ZYRStartController::linkChanged(ZYRStartModel::LinkState state) {
    if (model_.setLinkState(state)) render();
}

void ZYRStartController::render() {
    if (titleLabel_) titleLabel_->setText(model_.titleText());
    if (versionLabel_) versionLabel_->setText(model_.versionText());
    if (linkLabel_) linkLabel_->setText(model_.linkText());
    if (activityIndicator_) {
        if (model_.isWaiting()) activityIndicator_->startAnimating();
        else activityIndicator_->stopAnimating();
    }
}
