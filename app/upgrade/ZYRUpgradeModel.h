#pragma once
// The phase machine of the aircraft-driven firmware upgrade, without UI code:
// it reads the upgrade status pushes (phase, percent, result), decides which
// popup is on screen and what it says, which action goes to the camera, and
// runs the 5-second countdown to the reboot action on the main run loop.
// The controller executes what the sink is told.

#include <cstdint>
#include <memory>
#include <string>

#include "fnd/Data.h"

namespace fnd {
class Timer;
}

class ZYRUpgradeModelSink {
public:
    virtual ~ZYRUpgradeModelSink() = default;
    virtual void showChecking(const std::string& message) = 0;
    virtual void showConfirm(const std::string& message) = 0;
    virtual void showProgress(const std::string& content) = 0;
    virtual void setProgress(double fraction, const std::string& label) = 0;
    virtual void showFinished() = 0;
    virtual void showSuccess() = 0;
    virtual void showError(const std::string& message) = 0;
    virtual void setResultMessage(const std::string& message) = 0;
    virtual void hideAll() = 0;
    virtual void sendAction(std::uint8_t action) = 0;
    virtual void unlockMotor() = 0;
};

class ZYRUpgradeModel {
public:
    enum class Popup { None, Message, Confirm, Progress };
    static constexpr std::uint8_t kActionCancel = 0;
    static constexpr std::uint8_t kActionConfirm = 1;
    static constexpr std::uint8_t kActionReboot = 5;
    static constexpr int kCountdownSeconds = 5;

    static constexpr const char* kCheckingKey = "upgrade_checking_message";
    static constexpr const char* kConfirmKey = "upgrade_confirm_message";
    static constexpr const char* kInProgressKey = "upgrade_in_progress";
    static constexpr const char* kCompletedKey = "upgrade_completed";
    static constexpr const char* kOkKey = "ok";
    static constexpr const char* kCancelKey = "cancel";

    explicit ZYRUpgradeModel(ZYRUpgradeModelSink& sink);
    ~ZYRUpgradeModel();

    // One upgrade status push body.
    void receiveStatus(fnd::ByteView body);
    // The confirmation popup's buttons: index 0 ok, any other cancel.
    void confirmButtonTapped(unsigned index);
    // "ZYRDeviceConnectionNotification" with "isConnected" NO.
    void deviceLost(const std::string& name);
    void reset();

    std::uint8_t currentPhase() const { return phase_; }
    bool isRebooting() const { return rebooting_; }
    bool isCountingDown() const { return timer_ != nullptr; }
    int secondsLeft() const { return tick_; }
    Popup popup() const { return popup_; }

    // The result texts' keys (empty: the message is cleared).
    static std::string resultKey(unsigned result);
    // Every key this screen shows.
    static const char* const* allKeys();

private:
    void showChecking();
    void showConfirm();
    void showProgress();
    void updateProgress(int percent);
    void showFinished();
    void updateResult(unsigned result);
    void hideAll();
    void tick();
    void stopTimer();
    void reboot();

    ZYRUpgradeModelSink& sink_;
    std::uint8_t phase_ = 0;
    bool rebooting_ = false;
    int tick_ = 0;
    Popup popup_ = Popup::None;
    std::shared_ptr<fnd::Timer> timer_;
};
