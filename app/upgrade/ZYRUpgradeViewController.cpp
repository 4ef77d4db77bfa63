/*
 * Joins the upgrade model to the rest of the app. Status pushes and lost-device notifications go
 * into the model, which calls back through the private sink methods to create, fill and close
 * popups and to send actions. Each show method builds a new popup, and hideAll closes and drops
 * the current ones. A tap on the confirmation returns through the alert delegate. Device losses
 * are followed from construction, but status pushes arrive only after startListenEvents.
 */
#include "app/upgrade/ZYRUpgradeViewController.h"

#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "fnd/NotificationCenter.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/product/ZYRProductManager.h"

// The model only stores the reference here, so it may be given the controller while that is still
// being built.
ZYRUpgradeViewController::ZYRUpgradeViewController() : model_(*this) {
    unlockMotor_ = [] { ZYRMCLogic::sharedInstance()->startUnlockMotor(); };
    connectionToken_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRDeviceConnectionNotification,
        [this](const fnd::Notification& note) {
            const fnd::Value* connected = note.userInfo.find("isConnected");
            const auto* name = note.objectAs<std::string>();
            // Only a notification with "isConnected" false and a device name counts as a loss; one
            // that lacks either is ignored.
            if (!connected || connected->toBool() || !name) return;
            model_.deviceLost(*name);
        },
        fnd::Delivery::MainQueue);
}

// Popups on screen are also held by the view they were added to, so dropping the pointers alone
// would leave them there.
ZYRUpgradeViewController::~ZYRUpgradeViewController() { hideAll(); }

void ZYRUpgradeViewController::startListenEvents() {
    statusToken_ = ZYRPackManager::sharedInstance()->listenPackClass<ZYRCommonUpgradePushStatusPack>(
        [this](const std::shared_ptr<ZYRCommonUpgradePushStatusPack>& pack) {
            if (!pack->body()) return;
            onReceiveUpgradeStatus(fnd::ByteView(pack->body(), static_cast<std::size_t>(pack->bodyLength())));
        });
}

void ZYRUpgradeViewController::onReceiveUpgradeStatus(fnd::ByteView body) { model_.receiveStatus(body); }

void ZYRUpgradeViewController::ZYR_alertViewClickedButtonAtIndex(ZYRAlertView& alertView, unsigned index) {
    // The result popup has this delegate too, but its tag is kResultTag, so its taps send no
    // action.
    if (alertView.tag() != kConfirmTag) return;
    model_.confirmButtonTapped(index);
    // The popup closes itself after a tap, so only the pointer is dropped here, without a call to
    // close.
    upgradeConfirmView_.reset();
}

// ---- what the model says

void ZYRUpgradeViewController::hideAll() {
    if (upgradeProgressView_) upgradeProgressView_->close();
    if (upgradeConfirmView_) upgradeConfirmView_->close();
    if (upgradeMessageView_) {
        // The message popup has no willClose hook to stop its spinner as the progress popup does,
        // so it is stopped here.
        upgradeMessageView_->hideWaitingProgress();
        upgradeMessageView_->close();
    }
    upgradeProgressView_.reset();
    upgradeConfirmView_.reset();
    upgradeMessageView_.reset();
}

void ZYRUpgradeViewController::showChecking(const std::string& message) {
    upgradeMessageView_ = ZYRView::create<ZYRUpgradeMessageView>();
    if (!upgradeMessageView_) return;
    if (auto l = upgradeMessageView_->messageLabel()) l->setText(message);
    upgradeMessageView_->show();
    upgradeMessageView_->showWaitingProgress();
}

void ZYRUpgradeViewController::showConfirm(const std::string& message) {
    upgradeConfirmView_ = ZYRView::create<ZYRUpgradeConfirmView>();
    if (!upgradeConfirmView_) return;
    if (auto l = upgradeConfirmView_->messageLabel()) l->setText(message);
    upgradeConfirmView_->setDelegate(std::dynamic_pointer_cast<ZYRUpgradeViewController>(self()));
    // Tag and delegate are set before show, so that the first tap is already recognised.
    upgradeConfirmView_->setTag(kConfirmTag);
    upgradeConfirmView_->show();
}

void ZYRUpgradeViewController::showProgress(const std::string& content) {
    upgradeProgressView_ = ZYRView::create<ZYRUpgradeProgressView>();
    if (!upgradeProgressView_) return;
    if (auto l = upgradeProgressView_->contentLabel()) l->setText(content);
    upgradeProgressView_->show();
}

void ZYRUpgradeViewController::setProgress(double fraction, const std::string& label) {
    // The model sends progress without knowing whether the popup could be created, so a missing
    // popup or outlet is passed over.
    if (!upgradeProgressView_) return;
    if (auto p = upgradeProgressView_->progressView()) p->setProgress(fraction);
    if (auto l = upgradeProgressView_->progressLabel()) l->setText(label);
}

// The popup opens without text or image of its own; showSuccess, showError or setResultMessage
// fills it right after, once the result is known.
void ZYRUpgradeViewController::showFinished() {
    upgradeMessageView_ = ZYRView::create<ZYRUpgradeMessageView>();
    if (!upgradeMessageView_) return;
    upgradeMessageView_->setTag(kResultTag);
    upgradeMessageView_->setDelegate(std::dynamic_pointer_cast<ZYRUpgradeViewController>(self()));
    upgradeMessageView_->show();
}

void ZYRUpgradeViewController::showSuccess() {
    if (upgradeMessageView_) upgradeMessageView_->showUpgradeSuccessed();
}

void ZYRUpgradeViewController::showError(const std::string& message) {
    if (!upgradeMessageView_) return;
    upgradeMessageView_->showUpgradeError();
    if (auto l = upgradeMessageView_->messageLabel()) l->setText(message);
}

// Called for each second of the countdown, and with an empty string to clear the text when a
// result has no message.
void ZYRUpgradeViewController::setResultMessage(const std::string& message) {
    if (!upgradeMessageView_) return;
    if (auto l = upgradeMessageView_->messageLabel()) l->setText(message);
}

void ZYRUpgradeViewController::sendAction(std::uint8_t action) {
    // Sent once; a reply or its absence changes nothing here.
    ZYRPackManager::sharedInstance()->sendPack(ZYRCommonUpgradeSetActionPack::createWithAction(action));
}

void ZYRUpgradeViewController::unlockMotor() {
    // The handler can be replaced from outside, and calling an empty std::function would throw.
    if (unlockMotor_) unlockMotor_();
}
