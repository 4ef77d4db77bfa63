#pragma once
// The firmware upgrade that the aircraft runs: created once at start-up and
// listening from there, never shown itself. It follows the upgrade status
// pushes (0,66) through ZYRUpgradeModel, owns the three popups, which present
// themselves over the top screen, and answers the camera with the upgrade
// actions (0,65).

#include <functional>
#include <memory>

#include "ZYRWidget/ZYRAlertView.h"
#include "ZYRWidget/ZYRViewController.h"
#include "app/upgrade/ZYRUpgradeModel.h"
#include "app/upgrade/ZYRUpgradePopups.h"
#include "fnd/Observation.h"

class ZYRUpgradeViewController : public ZYRViewController,
                                 public ZYRAlertViewDelegate,
                                 private ZYRUpgradeModelSink {
public:
    static constexpr int kConfirmTag = 2000;
    static constexpr int kResultTag = 2001;

    ZYRUpgradeViewController();
    ~ZYRUpgradeViewController() override;
    std::string className() const override { return "ZYRUpgradeViewController"; }

    void startListenEvents();
    void onReceiveUpgradeStatus(fnd::ByteView body);

    void ZYR_alertViewClickedButtonAtIndex(ZYRAlertView& alertView, unsigned index) override;

    const ZYRUpgradeModel& model() const { return model_; }
    std::shared_ptr<ZYRUpgradeMessageView> upgradeMessageView() const { return upgradeMessageView_; }
    std::shared_ptr<ZYRUpgradeConfirmView> upgradeConfirmView() const { return upgradeConfirmView_; }
    std::shared_ptr<ZYRUpgradeProgressView> upgradeProgressView() const { return upgradeProgressView_; }

    // What "unlock the motors" does (the flight-controller logic's unlock by default).
    void setUnlockMotorHandler(std::function<void()> handler) { unlockMotor_ = std::move(handler); }

private:
    void showChecking(const std::string& message) override;
    void showConfirm(const std::string& message) override;
    void showProgress(const std::string& content) override;
    void setProgress(double fraction, const std::string& label) override;
    void showFinished() override;
    void showSuccess() override;
    void showError(const std::string& message) override;
    void setResultMessage(const std::string& message) override;
    void hideAll() override;
    void sendAction(std::uint8_t action) override;
    void unlockMotor() override;

    ZYRUpgradeModel model_;
    std::shared_ptr<ZYRUpgradeMessageView> upgradeMessageView_;
    std::shared_ptr<ZYRUpgradeConfirmView> upgradeConfirmView_;
    std::shared_ptr<ZYRUpgradeProgressView> upgradeProgressView_;
    std::function<void()> unlockMotor_;
    fnd::Observation connectionToken_;
    fnd::Observation statusToken_;
};
