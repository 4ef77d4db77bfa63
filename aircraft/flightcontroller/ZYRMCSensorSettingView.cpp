/*
 * Runs a settings page that shows live gyroscope, accelerometer and compass readings and leads
 * through sensor calibration and the IMU check. Refreshed parameters arrive through syncData() and
 * go on the main queue either to takeSensorValue(), which fills the fields, or to
 * takeCalibrationValue(), which stores the aircraft's report and has updateState() derive the
 * page's own state. updateAppCalibrateState() alone changes that state, and with it the progress
 * display and the cooling timer. Button presses pass through an alert before a command is written.
 * Losing the flight controller discards queued values and returns the page to idle.
 */
#include "aircraft/flightcontroller/ZYRMCSensorSettingView.h"

#include <cmath>
#include <functional>
#include <tuple>

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "aircraft/flightcontroller/ZYRIMUCalibration.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "aircraft/flightcontroller/ZYRMCSettingPages.h"
#include "flightkit/ZYRKeyboardAvoidance.h"
#include "analytics/Analytics.h"
#include "dispatch/Dispatch.h"
#include "fnd/Format.h"
#include "fnd/ThreadCheck.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/product/ZYRMC.h"
#include "protocol/product/ZYRProductManager.h"
#include "ui/Image.h"
#include "ui/Layer.h"
#include "ui/Strings.h"

namespace {

constexpr std::uint32_t kRefreshFrequency = 2;
// Keep the two refresh subscriptions of syncData() in separate groups.
constexpr std::uint32_t kSensorGroup = 0, kCalibrationGroup = 1;
// Both go to the same start-flag parameter, where the number picks the calibration. The advanced
// one is written twice in a run that has to cool: at the request, and again by checkTemp() once
// cooling is done.
constexpr std::uint8_t kStartAdvanced = 1, kStartBasic = 2;
// Both go to the check-flag parameter: sendIMUCheckCmd() opens a check with 1, and checkIMUTimer()
// closes it with 2 after it has read a result.
constexpr std::uint8_t kCheckStart = 1, kCheckEnd = 2;
// Lies outside 1 to 3, the values checkIMUTimer() accepts as a result, so a check under way cannot
// be taken for a finished one.
constexpr unsigned kIMUChecking = 10;
// Seconds, shared by the cooling timer and the poll of the IMU check. checkCount_ rises once per
// tick, so changing this also changes how much time a given count stands for.
constexpr double kTimerInterval = 1.0;
constexpr int kRemoteCheckLevel = 3;  // hideVersion above this checks on the aircraft

std::string text(const std::string& key) { return ui::localizedString(key); }

void setFieldText(const std::shared_ptr<ZYRTextField>& field, const std::string& value) {
    if (field) field->setText(value);
}

}  // namespace

// Built once, on the first call, so the reference stays valid afterwards. The order is free
// because takeSensorValue() matches by name, but a name added here needs a row in the table there,
// or its value reaches no field.
const std::vector<std::string>& ZYRMCSensorSettingView::sensorNames() {
    static const std::vector<std::string> names = {
        kParam_MC_g_real_imu_ax_0, kParam_MC_g_real_imu_ay_0, kParam_MC_g_real_imu_az_0,
        kParam_MC_g_real_imu_wx_0, kParam_MC_g_real_imu_wy_0, kParam_MC_g_real_imu_wz_0,
        kParam_MC_g_real_imu_mx_0, kParam_MC_g_real_imu_my_0, kParam_MC_g_real_imu_mz_0,
    };
    return names;
}

// Each value from this list makes takeCalibrationValue() run updateState(), even one whose name
// has no branch there.
const std::vector<std::string>& ZYRMCSensorSettingView::calibrationNames() {
    static const std::vector<std::string> names = {
        kParam_MC_IMU_Data_gyro_tempX_0, kParam_MC_imu_temp_real_ctl_out_per_0,
        kParam_MC_imu_app_temp_cali_temp_ready_0, kParam_MC_imu_app_temp_cali_state_0,
        kParam_MC_imu_app_temp_cali_cali_cnt_0,
    };
    return names;
}

// The timers repeat until they are invalidated. Their blocks hold the page only weakly, so the
// page can be destroyed while one is still running and has to end it here.
ZYRMCSensorSettingView::~ZYRMCSensorSettingView() {
    if (waitingCoolTimer_) waitingCoolTimer_->invalidate();
    if (getCheckIMUStateTimer_) getCheckIMUStateTimer_->invalidate();
}

// Finishes the page after construction, because awakeFromNib() and syncData() hand out weak
// pointers to it, and these work only once a shared pointer owns the page. Subscribing comes last,
// when the fields to be filled are set up. Returns null if the view could not be created.
std::shared_ptr<ZYRMCSensorSettingView> ZYRMCSensorSettingView::create() {
    auto page = ZYRView::create<ZYRMCSensorSettingView>();
    if (!page) return nullptr;
    page->awakeFromNib();
    page->setDefaults();
    return page;
}

// Lets timers, refresh callbacks and alerts refer to the page without keeping it alive. The result
// is empty once no shared pointer owns the page, so users lock it and test the outcome.
std::weak_ptr<ZYRMCSensorSettingView> ZYRMCSensorSettingView::weakSelf() {
    return std::dynamic_pointer_cast<ZYRMCSensorSettingView>(weak_from_this().lock());
}

// The strings are the keys under which outlets and actions are looked up, unusual spellings
// included, so renaming one means renaming it on the interface side too.
void ZYRMCSensorSettingView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYRView::registerOutlets(outlets);
    outlets.outlet("gyrosopeLabel", gyrosopeLabel_);
    outlets.outlet("acceLabel", acceLabel_);
    outlets.outlet("compassLabel", compassLabel_);
    outlets.outlet("calibrateLabel", calibrateLabel_);
    outlets.outlet("imformationLabel", imformationLabel_);
    outlets.outlet("tipsLabel", tipsLabel_);
    outlets.outlet("gyroscopeXTextFiled", gyroscopeXTextFiled_);
    outlets.outlet("gyroscopeYTextFiled", gyroscopeYTextFiled_);
    outlets.outlet("gyroscopeZTextFiled", gyroscopeZTextFiled_);
    outlets.outlet("gyroscopeModeTextFiled", gyroscopeModeTextFiled_);
    outlets.outlet("acceXTextFiled", acceXTextFiled_);
    outlets.outlet("acceYTextFiled", acceYTextFiled_);
    outlets.outlet("acceZTextFiled", acceZTextFiled_);
    outlets.outlet("acceModeTextFiled", acceModeTextFiled_);
    outlets.outlet("compassXTextFiled", compassXTextFiled_);
    outlets.outlet("compassYTextFiled", compassYTextFiled_);
    outlets.outlet("compassZTextFiled", compassZTextFiled_);
    outlets.outlet("compassModeTextFiled", compassModeTextFiled_);
    outlets.outlet("processTextField", processTextField_);
    outlets.outlet("basicCalibrateButton", basicCalibrateButton_);
    outlets.outlet("advanceCalibrateButton", advanceCalibrateButton_);
    outlets.outlet("checkImuButton", checkImuButton_);
    outlets.outlet("progressStatusView", progressStatusView_);
    outlets.outlet("progressView", progressView_);
    outlets.outlet("scrollView", scrollView_);
    outlets.outlet("contentView", contentView_);
    outlets.action("basicCalibrate:", [this](ui::Control&, const ui::Event*) { basicCalibrate(); });
    outlets.action("advanceCalibrate:", [this](ui::Control&, const ui::Event*) { advanceCalibrate(); });
    outlets.action("checkIMUStatus:", [this](ui::Control&, const ui::Event*) { checkIMUStatus(); });
}

// ---- Setting up

void ZYRMCSensorSettingView::awakeFromNib() {
    ZYRView::awakeFromNib();
    // Has to run before the loop at the end of this method: it gives the text fields a solid white
    // border, which the loop then dims for the twelve reading fields. The percentage field is not
    // in that loop and is only disabled.
    styleControls();
    updateAppCalibrateState(ZYRIMUAppIdle);
    checkTemps_.clear();
    if (auto scroll = scrollView()) scroll->setContentInset({});
    showTexts();
    auto content = contentView();
    if (auto scroll = scrollView()) scroll->setContentSize(content ? content->frame().size : ui::Size(0, 0));
    styleProgressBar();
    auto weak = weakSelf();
    // The page's fields take no typing: the keyboard only ever clears the inset.
    std::tie(keyboardShowObserver_, keyboardHideObserver_) = ZYRKeyboardAvoidance::observe(scrollView(), {});
    connectionObserver_ = ZYRMCPages::observeFlightControllerConnection([weak](bool connected) {
        if (auto page = weak.lock()) page->receiveMCConnectionNotification(connected);
    });
    for (const auto& field :
         {gyroscopeXTextFiled(), gyroscopeYTextFiled(), gyroscopeZTextFiled(), gyroscopeModeTextFiled(),
          acceXTextFiled(), acceYTextFiled(), acceZTextFiled(), acceModeTextFiled(), compassXTextFiled(),
          compassYTextFiled(), compassZTextFiled(), compassModeTextFiled()}) {
        if (!field) continue;
        field->setEnabled(false);
        lightenTextFiledBorderColor(*field);
    }
    if (auto percent = processTextField()) percent->setEnabled(false);
}

void ZYRMCSensorSettingView::styleControls() {
    auto content = contentView();
    if (!content) return;
    // Visits direct subviews only; controls nested in another container keep the look they came
    // with.
    for (const auto& sub : content->subviews()) {
        if (std::dynamic_pointer_cast<ZYRTextField>(sub)) {
            auto layer = sub->layer();
            layer->setBorderColor(ui::Color::white());
            layer->setBorderWidth(1.0);
            layer->setCornerRadius(0);
            layer->setMasksToBounds(true);
        } else if (auto button = std::dynamic_pointer_cast<ZYRButton>(sub)) {
            auto layer = button->layer();
            layer->setBorderColor(ui::Color::clear());
            layer->setBorderWidth(1.0);
            layer->setCornerRadius(0);
            layer->setMasksToBounds(true);
            button->setTitleColor(ui::Color::grayColor(), ui::ControlStateDisabled);
            button->setBackgroundImage(ui::Image::named("button_higlighted_bg"), ui::ControlStateHighlighted);
        }
    }
}

void ZYRMCSensorSettingView::showTexts() {
    auto setLabel = [](const std::weak_ptr<ZYRLabel>& weak, const char* key) {
        if (auto label = weak.lock()) label->setText(text(key));
    };
    setLabel(gyrosopeLabel_, "mc_sensor_gyrosope_title");
    setLabel(acceLabel_, "mc_sensor_acceration_title");
    setLabel(compassLabel_, "mc_sensor_compass_title");
    setLabel(calibrateLabel_, "mc_sensor_calibrate_title");
    setLabel(imformationLabel_, "mc_sensor_information_title");
    const std::pair<std::shared_ptr<ZYRButton>, const char*> buttons[] = {
        {basicCalibrateButton(), "mc_sensor_basic_cali_title"},
        {advanceCalibrateButton(), "mc_sensor_adva_cali_title"},
        {checkImuButton(), "mc_sensor_check_imu_title"},
    };
    for (const auto& [button, key] : buttons) {
        if (!button) continue;
        button->setTitle(text(key));
        button->setBackgroundColor(ui::Color(1, 1, 1, 0.5));
    }
}

void ZYRMCSensorSettingView::styleProgressBar() {
    auto bar = progressView();
    if (!bar) return;
    bar->setTrackColor(ui::Color::grayColor());
    bar->setProgressColor(UIColorZYRUIKit::zyrBrilliantBlueColor());
}

void ZYRMCSensorSettingView::layoutSubviews() {
    ZYRView::layoutSubviews();
    auto scroll = scrollView();
    auto content = contentView();
    // Layout can change the content view's frame, so the scrollable size set in awakeFromNib() is
    // brought up to date after each pass.
    if (scroll && content) scroll->setContentSize(content->frame().size);
}

void ZYRMCSensorSettingView::lightenTextFiledBorderColor(ZYRTextField& field) {
    auto layer = field.layer();
    // White at a tenth of full opacity replaces the solid white from styleControls(); the corner
    // radius set there is left alone.
    layer->setBorderColor(ui::Color(1, 1, 1, 0.1));
    layer->setBorderWidth(1.0);
    layer->setMasksToBounds(true);
}

void ZYRMCSensorSettingView::setDefaults() { syncData(); }

void ZYRMCSensorSettingView::syncData() {
    ZYR_ASSERT_MAIN_THREAD();
    // Each queued value carries the subscription number of its time. If the page subscribed at 0
    // and the connection was then lost, subscription_ is 1 and a block still carrying 0 returns
    // without touching the page.
    const unsigned generation = subscription_;
    auto subscribe = [this, generation](const std::vector<std::string>& names, std::uint32_t group, bool sensors) {
        auto weak = weakSelf();
        return ZYRDataManager::autoRefreshByParamNames(
            names, kRefreshFrequency, group,
            [weak, generation, sensors](const ZYRDataManager::ValuePtr& v, ParamState) {
                if (!v) return;
                // One more turn of the main queue, holding the page weakly.
                dispatch::asyncMain([weak, generation, sensors, v] {
                    auto page = weak.lock();
                    if (!page || page->subscription_ != generation) return;
                    if (sensors) {
                        page->takeSensorValue(v);
                    } else {
                        page->takeCalibrationValue(v);
                    }
                });
            });
    };
    // The handles are kept because the refresh is tied to them: a disconnection ends it by
    // resetting them, and a new call to this method replaces them.
    sensorRefresh_ = subscribe(sensorNames(), kSensorGroup, true);
    calibrationRefresh_ = subscribe(calibrationNames(), kCalibrationGroup, false);
}

void ZYRMCSensorSettingView::receiveMCConnectionNotification(bool connected) {
    if (connected) {
        // Returning to idle before subscribing keeps a calibration state from before the
        // connection from colouring the first values that come in.
        updateAppCalibrateState(ZYRIMUAppIdle);
        syncData();
        setAdvanceEnabled(true);
        return;
    }
    // Resetting the handles cannot recall values already waiting on the main queue; the raised
    // number makes those turn away.
    ++subscription_;
    sensorRefresh_.reset();
    calibrationRefresh_.reset();
    resetState();
}

// ---- Values

void ZYRMCSensorSettingView::takeSensorValue(const std::shared_ptr<ZYRParamValue>& value) {
    const float number = static_cast<float>(value->numberValue().toDouble());
    const std::string& name = value->name();
    struct Target {
        const char* name;
        float* live;
        std::shared_ptr<ZYRTextField> field;
    };
    // Ties each parameter to the member that keeps its number and the field that shows it. The
    // members feed updateMods(), and the accelerations also feed originIMUCheck(), so the number
    // is stored unrounded and only the text is cut to two decimals.
    const Target targets[] = {
        {kParam_MC_g_real_imu_wx_0, &gyroscopex_, gyroscopeXTextFiled()},
        {kParam_MC_g_real_imu_wy_0, &gyroscopey_, gyroscopeYTextFiled()},
        {kParam_MC_g_real_imu_wz_0, &gyroscopez_, gyroscopeZTextFiled()},
        {kParam_MC_g_real_imu_ax_0, &accerationx_, acceXTextFiled()},
        {kParam_MC_g_real_imu_ay_0, &accerationy_, acceYTextFiled()},
        {kParam_MC_g_real_imu_az_0, &accerationz_, acceZTextFiled()},
        {kParam_MC_g_real_imu_mx_0, &compassx_, compassXTextFiled()},
        {kParam_MC_g_real_imu_my_0, &compassy_, compassYTextFiled()},
        {kParam_MC_g_real_imu_mz_0, &compassz_, compassZTextFiled()},
    };
    for (const auto& t : targets) {
        if (name != t.name) continue;
        *t.live = number;
        setFieldText(t.field, fnd::format("%.2f", number));
    }
    updateMods();
}

// One refresh brings one axis, so each length combines the new reading with the latest of the
// other two. Readings of 3, 4 and 0 give sqrt(9 + 16 + 0) = 5, shown as 5.00.
void ZYRMCSensorSettingView::updateMods() {
    auto length = [](float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); };
    setFieldText(gyroscopeModeTextFiled(), fnd::format("%.2f", length(gyroscopex_, gyroscopey_, gyroscopez_)));
    setFieldText(acceModeTextFiled(), fnd::format("%.2f", length(accerationx_, accerationy_, accerationz_)));
    setFieldText(compassModeTextFiled(), fnd::format("%.2f", length(compassx_, compassy_, compassz_)));
}

void ZYRMCSensorSettingView::takeCalibrationValue(const std::shared_ptr<ZYRParamValue>& value) {
    const std::string& name = value->name();
    const fnd::Value number = value->numberValue();
    if (name == kParam_MC_IMU_Data_gyro_tempX_0) {
        currentTemp_ = static_cast<float>(number.toDouble());
    } else if (name == kParam_MC_imu_app_temp_cali_temp_ready_0) {
        isBasicCalibrateReady_ = number.toBool();
    } else if (name == kParam_MC_imu_app_temp_cali_state_0) {
        // Narrowed to a signed byte before it is mapped, so that negative states keep their sign:
        // a raw 255 is read as -1.
        lastCalibrateState_ = static_cast<std::int8_t>(
            ZYRIMUCalibration::codeOfState(static_cast<std::int8_t>(number.toInt())));
    } else if (name == kParam_MC_imu_app_temp_cali_cali_cnt_0) {
        // A percentage held in one byte becomes the fraction the progress calculation works with:
        // 45 gives 0.45.
        caliProcess_ = static_cast<float>(static_cast<std::uint8_t>(number.toUInt()) / 100.0);
    }
    // Comes after the new value is stored, so that the state is derived from this report and not
    // from the previous one.
    updateState();
}

bool ZYRMCSensorSettingView::motorsRunning() const {
    const ZYROsdStruct* osd = ZYRMCLogic::sharedInstance()->osdInfo();
    // Before the first display push there is no record, and the answer is false.
    return osd && osd->isMotorUp();
}

// ---- Calibration state

void ZYRMCSensorSettingView::updateState() {
    // Values are still stored while the page is hidden, but its state stands still; the first
    // calibration value after it is shown again catches up.
    if (isHidden()) return;
    const bool motors = motorsRunning();
    if (motors) setAdvanceEnabled(false);
    // Starts from the page's present state as well as the aircraft's last code and the motors. The
    // outcome is only a proposal, which updateAppCalibrateState() may turn down.
    const unsigned next = ZYRIMUCalibration::nextAppState(
        appCalibrateState_, static_cast<ZYRIMUCalibrateCode>(lastCalibrateState_), motors);
    updateAppCalibrateState(next);
}

// Applies a state change together with its side effects. It is called for each calibration value,
// mostly with the state the page is already in, so a repeated state must not restart anything. The
// guards at the top drop end states that do not belong to a run being followed here.
void ZYRMCSensorSettingView::updateAppCalibrateState(unsigned t) {
    // In idle no run is being followed, so an end state reported now belongs to none started from
    // this page.
    if (appCalibrateState_ == ZYRIMUAppIdle && (t == ZYRIMUAppFinished || t == ZYRIMUAppFailed)) return;
    if (appCalibrateState_ == ZYRIMUAppRequested) {
        // Right after a request the aircraft may still report the end of an earlier run, so
        // Finished counts only after another state has been seen. Failed is let through.
        if (t == ZYRIMUAppFinished) return;
        // Clears what an earlier run left of its cooling. It runs before the switch, so that a
        // move straight into cooling can set the flag again below.
        hasWaitingCool_ = false;
        checkCount_ = 0;
        checkTemps_.clear();
    }
    switch (t) {
        case ZYRIMUAppRequested:
        case ZYRIMUAppAdvancedPhase:
        case ZYRIMUAppBasicPhase:
            setAdvanceEnabled(false);
            showProgressPanel(true);
            appCalibrateState_ = t;
            break;
        case ZYRIMUAppWaitingCool:
            // Only the entry into cooling starts the timer and empties the samples. Repeated
            // reports of the same state skip this, since they would otherwise wipe the samples
            // each time and cooling would never be recognised. It also keeps the timer from
            // starting again after checkTemp() has ended it.
            if (appCalibrateState_ != ZYRIMUAppWaitingCool) {
                hasWaitingCool_ = true;
                if (!waitingCoolTimer_) {
                    auto weak = weakSelf();
                    waitingCoolTimer_ = fnd::Timer::scheduled(kTimerInterval, true, [weak](fnd::Timer&) {
                        if (auto page = weak.lock()) page->checkTemp();
                    });
                }
                checkCount_ = 0;
                checkTemps_.clear();
            }
            setAdvanceEnabled(false);
            showProgressPanel(true);
            appCalibrateState_ = t;
            updateCalibrateStateInfo();
            // Leaves before the stopWaitingTimer() call below the switch, which would end the
            // timer that has just been started.
            return;
        case ZYRIMUAppFinished:
            setAdvanceEnabled(true);
            stopWaitingTimer();
            checkCount_ = 0;
            checkTemps_.clear();
            appCalibrateState_ = t;
            break;
        case ZYRIMUAppFailed:
            setAdvanceEnabled(true);
            appCalibrateState_ = t;
            break;
        default: appCalibrateState_ = t; break;
    }
    // Reached by all states except cooling, so leaving that state by whatever way ends its timer.
    stopWaitingTimer();
    updateCalibrateStateInfo();
}

void ZYRMCSensorSettingView::updateCalibrateStateInfo() {
    const unsigned state = appCalibrateState_;
    // Idle writes nothing, so text and progress from the last run stay until something else clears
    // them, as resetState() does.
    if (state == ZYRIMUAppIdle || state > ZYRIMUAppFailed) return;
    auto tips = tipsLabel();
    if (state == ZYRIMUAppFailed) {
        // Only three codes have a text of their own; for others the key is null and the tip keeps
        // its present wording. The method then returns, so the bar stays where the run broke off.
        const char* key = lastCalibrateState_ == ZYRIMUCodeFlashError   ? "mc_sensor_flash_error_tips"
                          : lastCalibrateState_ == ZYRIMUCodeMoved      ? "mc_sensor_move_imu_tips"
                          : lastCalibrateState_ == ZYRIMUCodeUnknownError ? "mc_sensor_unknown_error_tips"
                                                                         : nullptr;
        if (key && tips) tips->setText(text(key));
        return;
    }
    if (tips) tips->setText(text(state == ZYRIMUAppFinished ? "mc_sensor_adv_finish" : "mc_sensor_calibrating"));
    // hasWaitingCool_ stays set after cooling has ended, so the calculation can still take into
    // account in a later phase that this run included a cooling stage.
    const float p = ZYRIMUCalibration::progress(state, caliProcess_, hasWaitingCool_, checkCount_);
    if (auto bar = progressView()) bar->setProgress(p, state != ZYRIMUAppRequested);
    setFieldText(processTextField(), fnd::format("%d%%", ZYRIMUCalibration::percent(p)));
}

// One tick of the cooling timer. The count is raised first, so coolingTick() sees 1 on the first
// tick, along with the samples so far and the latest gyroscope temperature. Until it reports true,
// only the progress display moves.
void ZYRMCSensorSettingView::checkTemp() {
    ++checkCount_;
    if (!ZYRIMUCalibration::coolingTick(checkTemps_, checkCount_, currentTemp_)) {
        updateCalibrateStateInfo();
        return;
    }
    // Cooling is over, and the start flag is written again to carry on with the advanced
    // calibration, unless the motors have started meanwhile. The page stays in its cooling state
    // until a report from the aircraft moves it on.
    if (!motorsRunning())
        ZYRDataManager::writeByName(kParam_MC_imu_app_temp_cali_start_flag_0, fnd::Value(kStartAdvanced),
                                    paramTarget_, nullptr);
    stopWaitingTimer();
    updateCalibrateStateInfo();
}

void ZYRMCSensorSettingView::stopWaitingTimer() {
    if (!waitingCoolTimer_) return;
    waitingCoolTimer_->invalidate();
    // The pointer has to be cleared too, because updateAppCalibrateState() creates a timer for the
    // next cooling only when it is null.
    waitingCoolTimer_.reset();
}

void ZYRMCSensorSettingView::stopCheckTimer() {
    if (!getCheckIMUStateTimer_) return;
    getCheckIMUStateTimer_->invalidate();
    // An empty pointer also tells a status reply still under way in checkIMUTimer() that the poll
    // is over.
    getCheckIMUStateTimer_.reset();
}

void ZYRMCSensorSettingView::setAdvanceEnabled(bool enabled) {
    if (auto button = advanceCalibrateButton()) setCustomEnable(*button, enabled);
}

void ZYRMCSensorSettingView::setCheckEnabled(bool enabled) {
    if (auto button = checkImuButton()) button->setEnabled(enabled);
}

void ZYRMCSensorSettingView::showProgressPanel(bool shown) {
    if (auto panel = progressStatusView()) panel->setHidden(!shown);
}

void ZYRMCSensorSettingView::resetState() {
    stopWaitingTimer();
    // An absent flight controller answers no poll.
    stopCheckTimer();
    // The poll that would have enabled the button again has just been stopped, so it is done here.
    setCheckEnabled(true);
    checkTemps_.clear();
    hasWaitingCool_ = false;
    checkCount_ = 0;
    updateAppCalibrateState(ZYRIMUAppIdle);
    // Going to idle does not touch the panel, the bar or the tip, so they are put back one by one.
    showProgressPanel(false);
    if (auto bar = progressView()) bar->setProgress(0, false);
    if (auto tips = tipsLabel()) tips->setText("");
    // Stays off until a connection notification turns it on again.
    setAdvanceEnabled(false);
}

// ---- The buttons and their alerts

void ZYRMCSensorSettingView::showAlert(int tag, const std::string& titleKey, const std::string& messageKey,
                                       bool confirm) {
    std::weak_ptr<ui::AlertViewDelegate> delegate;
    // Only a question gets the page as its delegate. A plain notice has none, so closing it never
    // reaches alertViewClickedButtonAtIndex().
    if (confirm) delegate = std::static_pointer_cast<ui::AlertViewDelegate>(weakSelf().lock());
    // A notice uses its cancel button as the only one, titled "ok". A question has "cancel" there
    // and "ok" as its other button, which is why the handler can treat everything but the cancel
    // index as consent.
    auto alert = std::make_shared<ui::AlertView>(text(titleKey), messageKey.empty() ? "" : text(messageKey), delegate,
                                                 text(confirm ? "cancel" : "ok"),
                                                 confirm ? std::vector<std::string>{text("ok")} : std::vector<std::string>{});
    alert->setTag(tag);
    alert->show();
}

void ZYRMCSensorSettingView::basicCalibrate() {
    // Never commanded while the motors run: the aircraft may be flying.
    if (isBasicCalibrateReady_ && !motorsRunning()) {
        // Nothing is commanded yet: the tag leads an "ok" to handleBasicCalibrate(), which looks
        // at the motors once more.
        showAlert(ZYRSensorAlertBasicCalibrate, "mc_sensor_basic_cali_alert_title", "mc_sensor_basic_cali_msg", true);
    } else {
        showAlert(0, "mc_sensor_basic_cali_not_ready", "", false);
    }
}

void ZYRMCSensorSettingView::advanceCalibrate() {
    showAlert(ZYRSensorAlertAdvanceCalibrate, "mc_sensor_adva_cali_alert_title", "mc_sensor_adva_cali_msg", true);
}

void ZYRMCSensorSettingView::checkIMUStatus() {
    auto mc = std::dynamic_pointer_cast<ZYRMC>(ZYRProductManager::deviceByName("MC"));
    // Without a flight controller the level is -1 and the check is done locally. A level of 3 is
    // still local, 4 is the first that asks the aircraft.
    const int level = mc ? mc->hideVersion() : -1;
    if (level > kRemoteCheckLevel) {
        showAlert(ZYRSensorAlertCheckIMU, "Check IMU", "mc_sensor_check_imu_msg", true);
    } else {
        originIMUCheck();
    }
}

void ZYRMCSensorSettingView::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    if (buttonIndex == alert.cancelButtonIndex()) return;
    switch (alert.tag()) {
        case ZYRSensorAlertBasicCalibrate: handleBasicCalibrate(); break;
        case ZYRSensorAlertAdvanceCalibrate:
            // The advanced calibration asks twice: the first "ok" opens a second question under
            // another tag, and only that one's "ok" reaches handleAdvanceCalibrate().
            showAlert(ZYRSensorAlertAdvanceConfirm, "mc_sensor_adva_cali_alert_title",
                      "mc_sensor_adva_cali_confirm_msg", true);
            break;
        case ZYRSensorAlertAdvanceConfirm: handleAdvanceCalibrate(); break;
        case ZYRSensorAlertCheckIMU: sendIMUCheckCmd(); break;
        default: break;
    }
}

void ZYRMCSensorSettingView::handleBasicCalibrate() {
    ZYR_ASSERT_MAIN_THREAD();
    if (motorsRunning()) {  // the motors started while the alert was up
        showAlert(0, "mc_sensor_basic_cali_not_ready", "", false);
        return;
    }
    if (auto bar = progressView()) bar->setProgress(0, false);
    imuState_ = 0;
    analytics::logEvent("FPV_MCSettings_AdvancedSettings_Sensors_Calibrate_Button_Basic");
    ZYRDataManager::writeByName(kParam_MC_imu_app_temp_cali_start_flag_0, fnd::Value(kStartBasic), paramTarget_,
                                nullptr);
}

void ZYRMCSensorSettingView::handleAdvanceCalibrate() {
    ZYR_ASSERT_MAIN_THREAD();
    if (auto bar = progressView()) bar->setProgress(0, false);
    imuState_ = 0;
    // Entered before the write, so that reports arriving after the command already meet the
    // Requested state, where a leftover Finished is ignored.
    updateAppCalibrateState(ZYRIMUAppRequested);
    analytics::logEvent("FPV_MCSettings_AdvancedSettings_Sensors_Calibrate_Button_Advanced");
    ZYRDataManager::writeByName(kParam_MC_imu_app_temp_cali_start_flag_0, fnd::Value(kStartAdvanced), paramTarget_,
                                nullptr);
}

// ---- The IMU check

void ZYRMCSensorSettingView::sendIMUCheckCmd() {
    ZYR_ASSERT_MAIN_THREAD();
    // Disabled for the whole check, so that a second one cannot be started meanwhile. It comes
    // back on when the write fails, when a result is read or when the connection is lost.
    setCheckEnabled(false);
    auto weak = weakSelf();
    ZYRDataManager::writeByName(kParam_MC_imu_check_status_check_flag_0, fnd::Value(kCheckStart), paramTarget_,
                                [weak](const ZYRDataManager::ValuePtr&, ParamState s) {
                                    auto page = weak.lock();
                                    if (!page) return;
                                    // Without a successful write no check has begun, so the button
                                    // is released at once and no poll is started.
                                    if (s != ParamStateSuccess) {
                                        page->setCheckEnabled(true);
                                        return;
                                    }
                                    // Polling starts only after the aircraft has taken the
                                    // command, and the test keeps a second timer from joining one
                                    // that already runs.
                                    if (!page->getCheckIMUStateTimer_) {
                                        page->getCheckIMUStateTimer_ = fnd::Timer::scheduled(
                                            kTimerInterval, true, [weak](fnd::Timer&) {
                                                if (auto p = weak.lock()) p->checkIMUTimer();
                                            });
                                    }
                                    page->imuState_ = kIMUChecking;
                                });
}

void ZYRMCSensorSettingView::checkIMUTimer() {
    // The cached status is cleared before each poll, so that a result from an earlier check does
    // not end this one.
    if (auto cached = ZYRDataManager::paramValueByName(kParam_MC_imu_check_status_status_0)) cached->reset();
    auto weak = weakSelf();
    checkStatusRead_ = ZYRDataManager::readByName(
        kParam_MC_imu_check_status_status_0, [weak](const ZYRDataManager::ValuePtr& v, ParamState s) {
            auto page = weak.lock();
            // A missing timer means the poll has ended, by a result or by a disconnection, and a
            // reply that comes after that is dropped. A failed read is passed over too, and the
            // next tick asks again.
            if (!page || !v || s != ParamStateSuccess || !page->getCheckIMUStateTimer_) return;
            page->imuState_ = static_cast<std::uint8_t>(v->numberValue().toUInt());
            // Only 1, 2 and 3 are results. With 0, for example, the timer goes on and the status
            // is read again a second later.
            if (page->imuState_ < 1 || page->imuState_ > 3) return;
            // Tells the aircraft that the check is closed, then ends the poll and releases the
            // button.
            ZYRDataManager::writeByName(kParam_MC_imu_check_status_check_flag_0, fnd::Value(kCheckEnd),
                                        page->paramTarget_, nullptr);
            page->stopCheckTimer();
            page->setCheckEnabled(true);
        });
}

void ZYRMCSensorSettingView::originIMUCheck() {
    showProgressPanel(false);
    analytics::logEvent("FPV_MCSettings_AdvancedSettings_Sensors_Calibrate_Button_CheckIMU");
    // Judges by the last accelerations takeSensorValue() stored and asks the aircraft nothing. The
    // verdict is passed as a message key, so showAlert() looks it up like its other texts; tag 0
    // and no delegate make it a plain notice.
    showAlert(0, "Check IMU", ZYRIMUCalibration::localVerdict(accerationx_, accerationy_, accerationz_), false);
}
