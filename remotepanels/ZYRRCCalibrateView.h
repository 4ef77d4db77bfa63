#pragma once
// The stick calibration page of the remote-controller panel. The controller
// calibrates itself; the page asks its state every 0.5 s while shown, steps
// it (record the centre, the limits, leave), and shows the five channels it
// pushes as bars with percentages. The finish button waits until every
// stick axis and the wheel were seen on both sides of the centre. Refuses to
// start while the aircraft's flight controller is connected (known from the
// product manager when the page is built, then from the connection
// notifications). Laid out by "ZYRRCCalibrateView". Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRView.h"
#include "flightkit/ZYROsdParamSettingView.h"
#include "fnd/Observation.h"
#include "fnd/RunLoop.h"
#include "remotepanels/ZYRRCCalibrateProcessView.h"
#include "ui/AlertView.h"

struct RcParamData;

class ZYRRCCalibrateView : public ZYRView, public ZYROsdParamSettingViewProtocol, public ui::AlertViewDelegate {
public:
    static constexpr double kStateInterval = 0.5;
    // Page states: idle, ready (centre instructions), limits asked, recording
    // limits, limits recorded.
    enum State : int { Idle = 0, Ready = 1, LimitsRequested = 2, RecordingLimits = 3, LimitsRecorded = 4 };

    ZYRRCCalibrateView() = default;
    ~ZYRRCCalibrateView() override;
    std::string className() const override { return "ZYRRCCalibrateView"; }
    static std::shared_ptr<ZYRRCCalibrateView> create();
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;
    void adaptAutoLayout() override;
    void layoutSubviews() override;

    // ZYROsdParamSettingViewProtocol
    void setTopSettingView(const std::shared_ptr<ZYROsdParamSettingView>& panel) override { panel_ = panel; }
    void viewWillShowByTopSettingView(ZYROsdParamSettingView& panel) override;
    void viewWillHideByTopSettingView(ZYROsdParamSettingView& panel) override;
    // ui::AlertViewDelegate: "ok" of the start alert records the centre.
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    void readChannelValue();
    void stopReadChannelValue();
    void observeChannelValues();
    void stopObserveChannelValues();
    void getCalibrateState();
    void sendCalibrateRecordCenter();
    void sendCalibrateRecordLimit();
    void sendCalibrateExit();
    void clickCalibrateButton();
    void updateCalibrateState(std::uint8_t state);
    void updateCalibrateButtonState();
    bool checkStickMoved() const;
    void resetChannleMoveState();
    // One push, as the listener takes it (ignored while hidden or transparent).
    void receiveChannels(const RcParamData& channels);
    void updateAileronChannel(int raw);
    void updateElevatorChannel(int raw);
    void updateThrottleChannel(int raw);
    void updateRudderChannel(int raw);
    void updateGYROChannel(int raw);
    void deviceConnectStateChanged();
    void mcDeviceConnected(bool connected);

    int viewState() const { return viewState_; }
    bool mcIsConnected() const { return mcIsConnected_ != 0; }
    bool isPolling() const { return updateCalibrateTimer_ != nullptr; }
    bool isObservingChannels() const { return static_cast<bool>(channelListener_); }
    const std::array<std::uint8_t, 5>& channelValueChangedFlag() const { return channelValueChangedFlag_; }

    std::shared_ptr<ZYRRCCalibrateProcessView> leftHorizontalProcessView() const { return leftHorizontalProcessView_.lock(); }
    std::shared_ptr<ZYRRCCalibrateProcessView> leftVerticalProcessView() const { return leftVerticalProcessView_.lock(); }
    std::shared_ptr<ZYRRCCalibrateProcessView> rightHorizontalProcessView() const { return rightHorizontalProcessView_.lock(); }
    std::shared_ptr<ZYRRCCalibrateProcessView> rightVerticalProcessView() const { return rightVerticalProcessView_.lock(); }
    std::shared_ptr<ZYRRCCalibrateProcessView> gimbalProcessView() const { return gimbalProcessView_.lock(); }
    std::shared_ptr<ZYRLabel> leftStickLeftProcessLabel() const { return leftStickLeftProcessLabel_.lock(); }
    std::shared_ptr<ZYRLabel> leftStickTopProcessLabel() const { return leftStickTopProcessLabel_.lock(); }
    std::shared_ptr<ZYRLabel> leftStickRightProcessLabel() const { return leftStickRightProcessLabel_.lock(); }
    std::shared_ptr<ZYRLabel> leftStickBottomProcessLabel() const { return leftStickBottomProcessLabel_.lock(); }
    std::shared_ptr<ZYRLabel> rightStickLeftProcessLabel() const { return rightStickLeftProcessLabel_.lock(); }
    std::shared_ptr<ZYRLabel> rightStickTopProcessLabel() const { return rightStickTopProcessLabel_.lock(); }
    std::shared_ptr<ZYRLabel> rightStickRightProcessLabel() const { return rightStickRightProcessLabel_.lock(); }
    std::shared_ptr<ZYRLabel> rightStickBottomProcessLabel() const { return rightStickBottomProcessLabel_.lock(); }
    std::shared_ptr<ZYRLabel> gimbalProcessLabel() const { return gimbalProcessLabel_.lock(); }
    std::shared_ptr<ZYRLabel> descriptionLabel() const { return descriptionLabel_.lock(); }
    std::shared_ptr<ZYRButton> calibrateButton() const { return calibrateButton_.lock(); }

private:
    std::weak_ptr<ZYRRCCalibrateView> weakSelf();
    // One stick channel: its flag, its bar and the labels above and at or below the centre.
    void updateStickChannel(int raw, int flagIndex, const std::shared_ptr<ZYRRCCalibrateProcessView>& bar,
                            const std::shared_ptr<ZYRLabel>& above, const std::shared_ptr<ZYRLabel>& atOrBelow);
    float markChannel(int raw, int flagIndex);
    void sendState(std::uint8_t state);
    void deviceDisConnect();
    // Not hidden, and the top page of a shown panel when it has one.
    bool isOnScreen() const;

    int viewState_ = Idle;
    std::uint8_t mcIsConnected_ = 0;
    std::shared_ptr<fnd::Timer> updateCalibrateTimer_;
    // Per channel (aileron, elevator, rudder, throttle, wheel): bit 0 seen
    // below the centre, bit 1 seen above it.
    std::array<std::uint8_t, 5> channelValueChangedFlag_{};
    fnd::Observation channelListener_;
    fnd::Observation connectionObserver_;
    std::weak_ptr<ZYROsdParamSettingView> panel_;

    std::weak_ptr<ZYRRCCalibrateProcessView> leftHorizontalProcessView_, leftVerticalProcessView_,
        rightHorizontalProcessView_, rightVerticalProcessView_, gimbalProcessView_;
    std::weak_ptr<ZYRLabel> leftStickLeftProcessLabel_, leftStickTopProcessLabel_, leftStickRightProcessLabel_,
        leftStickBottomProcessLabel_, rightStickLeftProcessLabel_, rightStickTopProcessLabel_,
        rightStickRightProcessLabel_, rightStickBottomProcessLabel_, gimbalProcessLabel_;
    std::weak_ptr<ZYRLabel> sectionLabel_, descriptionLabel_;
    std::weak_ptr<ui::View> sectionBackgroundView_, contentView_;
    std::weak_ptr<ZYRButton> calibrateButton_;
    // Completions hold this weakly: none runs after the page is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
