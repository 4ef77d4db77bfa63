#pragma once
// The sensors page of the flight-controller settings panel: the live
// gyroscope, accelerometer and compass readings with their vector lengths,
// and the IMU calibrations (basic, and advanced with the page's own wait for
// the IMU to cool) and the IMU check. Everything comes through two refresh
// groups of the parameter store; a loss of the flight controller ends them
// and resets the calibration, its return renews them. Laid out by
// "ZYRMCSensorSettingView". Main thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRProgressView.h"
#include "ZYRWidget/ZYRTextField.h"
#include "ZYRWidget/ZYRView.h"
#include "fnd/Observation.h"
#include "fnd/RunLoop.h"
#include "protocol/params/ZYRParamValue.h"
#include "ui/AlertView.h"
#include "ui/ScrollView.h"

// The tags of the page's confirmation alerts.
enum ZYRMCSensorAlertTag : int {
    ZYRSensorAlertBasicCalibrate = 11,
    ZYRSensorAlertAdvanceCalibrate = 12,
    ZYRSensorAlertAdvanceConfirm = 13,
    ZYRSensorAlertCheckIMU = 14,
};

class ZYRMCSensorSettingView : public ZYRView, public ui::AlertViewDelegate {
public:
    ZYRMCSensorSettingView() = default;
    ~ZYRMCSensorSettingView() override;
    std::string className() const override { return "ZYRMCSensorSettingView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    // Loaded from its layout, set up and subscribed (what the class registry makes).
    static std::shared_ptr<ZYRMCSensorSettingView> create();

    void awakeFromNib() override;
    void layoutSubviews() override;
    // Starts the subscriptions.
    void setDefaults();
    void syncData();
    void receiveMCConnectionNotification(bool connected);
    void updateMods();
    static void lightenTextFiledBorderColor(ZYRTextField& field);

    // The layout's actions.
    void basicCalibrate();
    void advanceCalibrate();
    void checkIMUStatus();
    // ui::AlertViewDelegate
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    void handleBasicCalibrate();
    void handleAdvanceCalibrate();
    void updateState();
    void updateAppCalibrateState(unsigned state);
    void updateCalibrateStateInfo();
    void checkTemp();
    void sendIMUCheckCmd();
    void checkIMUTimer();
    void originIMUCheck();
    void resetState();

    // ---- live values and calibration state
    float gyroscopex() const { return gyroscopex_; }
    float gyroscopey() const { return gyroscopey_; }
    float gyroscopez() const { return gyroscopez_; }
    float accerationx() const { return accerationx_; }
    float accerationy() const { return accerationy_; }
    float accerationz() const { return accerationz_; }
    float compassx() const { return compassx_; }
    float compassy() const { return compassy_; }
    float compassz() const { return compassz_; }
    float currentTemp() const { return currentTemp_; }
    std::int8_t lastCalibrateState() const { return lastCalibrateState_; }
    bool isBasicCalibrateReady() const { return isBasicCalibrateReady_; }
    float caliProcess() const { return caliProcess_; }
    unsigned appCalibrateState() const { return appCalibrateState_; }
    bool hasWaitingCool() const { return hasWaitingCool_; }
    bool isWaitingCool() const { return waitingCoolTimer_ != nullptr; }
    unsigned checkCount() const { return checkCount_; }
    const std::deque<float>& checkTemps() const { return checkTemps_; }
    unsigned imuState() const { return imuState_; }
    bool isPollingIMUCheck() const { return getCheckIMUStateTimer_ != nullptr; }

    // ---- outlets
    std::shared_ptr<ZYRTextField> gyroscopeXTextFiled() const { return gyroscopeXTextFiled_.lock(); }
    std::shared_ptr<ZYRTextField> gyroscopeYTextFiled() const { return gyroscopeYTextFiled_.lock(); }
    std::shared_ptr<ZYRTextField> gyroscopeZTextFiled() const { return gyroscopeZTextFiled_.lock(); }
    std::shared_ptr<ZYRTextField> gyroscopeModeTextFiled() const { return gyroscopeModeTextFiled_.lock(); }
    std::shared_ptr<ZYRTextField> acceXTextFiled() const { return acceXTextFiled_.lock(); }
    std::shared_ptr<ZYRTextField> acceYTextFiled() const { return acceYTextFiled_.lock(); }
    std::shared_ptr<ZYRTextField> acceZTextFiled() const { return acceZTextFiled_.lock(); }
    std::shared_ptr<ZYRTextField> acceModeTextFiled() const { return acceModeTextFiled_.lock(); }
    std::shared_ptr<ZYRTextField> compassXTextFiled() const { return compassXTextFiled_.lock(); }
    std::shared_ptr<ZYRTextField> compassYTextFiled() const { return compassYTextFiled_.lock(); }
    std::shared_ptr<ZYRTextField> compassZTextFiled() const { return compassZTextFiled_.lock(); }
    std::shared_ptr<ZYRTextField> compassModeTextFiled() const { return compassModeTextFiled_.lock(); }
    std::shared_ptr<ZYRButton> basicCalibrateButton() const { return basicCalibrateButton_.lock(); }
    std::shared_ptr<ZYRButton> advanceCalibrateButton() const { return advanceCalibrateButton_.lock(); }
    std::shared_ptr<ZYRButton> checkImuButton() const { return checkImuButton_.lock(); }
    std::shared_ptr<ui::View> progressStatusView() const { return progressStatusView_.lock(); }
    std::shared_ptr<ZYRProgressView> progressView() const { return progressView_.lock(); }
    std::shared_ptr<ZYRTextField> processTextField() const { return processTextField_.lock(); }
    std::shared_ptr<ZYRLabel> tipsLabel() const { return tipsLabel_.lock(); }
    std::shared_ptr<ui::ScrollView> scrollView() const { return scrollView_.lock(); }
    std::shared_ptr<ui::View> contentView() const { return contentView_.lock(); }

    // The two refresh groups, in the order they are subscribed.
    static const std::vector<std::string>& sensorNames();
    static const std::vector<std::string>& calibrationNames();

private:
    // The awake's parts: the fields' and buttons' borders, the texts, the bar.
    void styleControls();
    void showTexts();
    void styleProgressBar();
    std::weak_ptr<ZYRMCSensorSettingView> weakSelf();
    void takeSensorValue(const std::shared_ptr<ZYRParamValue>& value);
    void takeCalibrationValue(const std::shared_ptr<ZYRParamValue>& value);
    bool motorsRunning() const;
    void setAdvanceEnabled(bool enabled);
    void setCheckEnabled(bool enabled);
    void showProgressPanel(bool shown);
    void stopWaitingTimer();
    void stopCheckTimer();
    void showAlert(int tag, const std::string& titleKey, const std::string& messageKey, bool confirm);

    float gyroscopex_ = 0, gyroscopey_ = 0, gyroscopez_ = 0;
    float accerationx_ = 0, accerationy_ = 0, accerationz_ = 0;
    float compassx_ = 0, compassy_ = 0, compassz_ = 0;
    float currentTemp_ = 0;
    std::int8_t lastCalibrateState_ = 0;
    bool isBasicCalibrateReady_ = false;
    float caliProcess_ = 0;
    unsigned appCalibrateState_ = 0;
    bool hasWaitingCool_ = false;
    std::shared_ptr<fnd::Timer> waitingCoolTimer_;
    unsigned checkCount_ = 0;
    std::deque<float> checkTemps_;
    unsigned imuState_ = 0;
    std::shared_ptr<fnd::Timer> getCheckIMUStateTimer_;
    // Bumped when the subscriptions end, so a value already on its way is dropped.
    unsigned subscription_ = 0;

    std::weak_ptr<ZYRLabel> gyrosopeLabel_, acceLabel_, compassLabel_, calibrateLabel_, imformationLabel_, tipsLabel_;
    std::weak_ptr<ZYRTextField> gyroscopeXTextFiled_, gyroscopeYTextFiled_, gyroscopeZTextFiled_,
        gyroscopeModeTextFiled_, acceXTextFiled_, acceYTextFiled_, acceZTextFiled_, acceModeTextFiled_,
        compassXTextFiled_, compassYTextFiled_, compassZTextFiled_, compassModeTextFiled_, processTextField_;
    std::weak_ptr<ZYRButton> basicCalibrateButton_, advanceCalibrateButton_, checkImuButton_;
    std::weak_ptr<ui::View> progressStatusView_, contentView_;
    std::weak_ptr<ZYRProgressView> progressView_;
    std::weak_ptr<ui::ScrollView> scrollView_;
    fnd::Observation connectionObserver_, keyboardShowObserver_, keyboardHideObserver_;
    // The two refresh groups and the check's status read.
    fnd::Observation sensorRefresh_, calibrationRefresh_, checkStatusRead_;
    // The target of the store's writes.
    std::shared_ptr<int> paramTarget_ = std::make_shared<int>(0);
};
