/*
 * Runs the inner settings panel: a GPS switch tied to an aircraft parameter, two confirmed jobs
 * that send chains of requests, and two chart switches passed to the delegate. A job is started by
 * its row, confirmed in an alert, claims the busy word shared by every panel, and queues three
 * synchronous requests. Each completion writes progress into the info row, and the last reply or
 * the first failure releases the word. Run numbers let late completions of an abandoned job be
 * told apart from those of the current one.
 */
#include "flight/ZYRInnerSettingView.h"

#include "fnd/ThreadCheck.h"
#include "fnd/UserDefaults.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRCameraCommands.h"
#include "protocol/commands/ZYRMCParamCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "ui/Strings.h"

namespace inner_setting {

// The system's own texts.
constexpr const char* kNone = "无";
// Only the beginning of the message; bugText appends the stored contact.
constexpr const char* kBug = "App出现Bug，请联系";
constexpr const char* kEnableGPS = "是否启用GPS";
constexpr const char* kResetAll = "初始化所有设置";
constexpr const char* kWaterWave = "相机水波纹测试配置";
constexpr const char* kInfo = "提示信息:";
constexpr const char* kGPSSnr = "开启GPS SNR检测";
constexpr const char* kRCSnr = "开启RC SNR检测";
constexpr const char* kAlertTitle = "提示";
constexpr const char* kResetMessage = "点击后将重置所有参数，请等待提示重置所有参数完成的提示出现再进行其他操作。";
constexpr const char* kWaterWaveMessage = "点击后将自动配置相机为测试水波纹的模式，请等待提示配置完成的提示出现再进行操作。";
constexpr const char* kCancel = "取消";
constexpr const char* kOK = "确定";
// Entry 0 shows when the job starts and entry n + 1 when request n is answered, so the entries
// must stay in the order in which the requests are sent.
constexpr const char* kResetSteps[] = {"正在重置相机参数", "正在重置飞控基础参数", "正在重置飞控感度参数",
                                       "重置所有参数完毕"};
constexpr const char* kResetTimeout = "超时，请再次点击初始化";
constexpr const char* kWaterWaveSteps[] = {"相机正在切换模式", "相机正在切换曝光模式", "相机调整快门速度",
                                           "水波纹测试配置完成"};
constexpr const char* kWaterWaveTimeout = "设置超时请重新点击";

// The rows the reports show again.
constexpr int kRowGPS = 1, kRowProgress = 2;

// Reset by the second request of the full reset, after the camera's own parameters. Names are
// listed here and turned into hashes when the request is built.
constexpr const char* kBasicParams[] = {
    kParam_MC_g_config_advanced_function_avoid_ground_enabled_0,
    kParam_MC_g_config_advanced_function_height_limit_enabled_0,
    kParam_MC_g_config_advanced_function_radius_limit_enabled_0,
    kParam_MC_g_config_flying_limit_max_radius_0,
    kParam_MC_g_config_flying_limit_max_height_0,
    kParam_MC_g_config_flying_limit_min_height_0,
    kParam_MC_g_config_novice_cfg_novice_func_enabled_0,
    kParam_MC_g_config_gps_cfg_gps_enable_0,
    kParam_MC_g_config_go_home_fixed_go_home_altitude_0,
};
// Reset by the third and last request, whose reply also ends the job.
constexpr const char* kGainParams[] = {
    kParam_MC_g_config_control_basic_pitch_0,
    kParam_MC_g_config_control_basic_roll_0,
    kParam_MC_g_config_control_basic_tail_0,
    kParam_MC_g_config_control_tilt_atti_gain_0,
    kParam_MC_g_config_control_tilt_gyro_gain_0,
    kParam_MC_g_config_control_atti_vertical_0,
    kParam_MC_g_config_voltage2_level_1_voltage_0,
    kParam_MC_g_config_voltage2_level_2_voltage_0,
};

// The busy word and the run each bit belongs to. A run is given up when it
// fails or its panel is gone; completions of a run that is not the current
// one are ignored (the synchronous queue completes the requests it drops as
// cancelled, which would otherwise overwrite the time-out text).
struct Busy {
    // One bit per job. As beginJob refuses to start on any non-zero word, the two jobs exclude
    // each other as well as themselves.
    unsigned word = 0;
    unsigned resetRun = 0;
    unsigned waterWaveRun = 0;
    // Counts up over both jobs and is incremented before use, so a started run is numbered from 1
    // and 0 can mean that none is active.
    unsigned lastRun = 0;
};
// One instance for the process, not one per panel: closing the panel and opening another doesn't
// allow a second job while the first still holds the word.
Busy& busy() {
    static Busy b;
    return b;
}

// Builds a request of type T that goes through the synchronous queue; interval is in seconds and
// retries must not be negative, as it is converted to unsigned.
template <class T>
std::shared_ptr<T> syncRequest(double interval, int retries) {
    auto pack = ZYRBasePack::createRequest<T>();
    pack->setRetryType(RetryTypeSync);
    pack->setRetryInterval(interval);
    pack->setRetryTime(static_cast<unsigned>(retries));
    return pack;
}

fnd::Array nameArray(const char* const* names, std::size_t n) {
    fnd::Array out;
    for (std::size_t i = 0; i < n; ++i) out.emplace_back(fnd::Value(std::string(names[i])));
    return out;
}

}  // namespace inner_setting

using namespace inner_setting;

unsigned ZYRInnerSettingView::busyWord() { return busy().word; }
// Clears the word, both runs and the run counter together, so numbering begins at 1 again.
void ZYRInnerSettingView::resetBusyWord() { busy() = Busy{}; }

std::string ZYRInnerSettingView::bugText() {
    return std::string(kBug) + fnd::UserDefaults::standard().stringForKey(kZYRDeveloperContactKey);
}

void ZYRInnerSettingView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYROsdParamSettingView::registerOutlets(outlets);
    outlets.outlet("homeView", homeView_);
}

void ZYRInnerSettingView::viewDidInit() {
    ZYROsdParamSettingView::viewDidInit();
    setTopbarElement(kZYRTopbarElementInnerSetting);
    if (auto title = topBarTitle()) title->setText(ui::localizedString("debug_inner_setting_title"));
    // Assigned directly rather than through setResetInfo, because there is no settings table yet
    // whose row could be refreshed.
    resetInfo_ = kNone;
    if (auto table = homeView()) {
        ZYRSettingsTableStyle style;
        style.deselectsEveryRow = false;
        attachSettingsTable(table, std::dynamic_pointer_cast<ZYRInnerSettingView>(shared_from_this()), sections(), style);
    }
    // The subscription is made before the fetch below, so that the fetched value has a listener
    // when it arrives.
    gpsToken_ = ZYRDataManager::autoRefreshByName(
        kParam_MC_g_config_gps_cfg_gps_enable_0, [this](const std::shared_ptr<ZYRParamValue>& value, ParamState) {
            // A parameter not yet initialised is ignored, leaving the switch as it was.
            if (value && value->isInit()) setIsEnableGPS(value->numberValue().toBool());
        });
    // Asked once, so that the switch shows what the aircraft holds rather than a default.
    ZYRDataManager::fetchByName(kParam_MC_g_config_gps_cfg_gps_enable_0);
}

// Only a real change refreshes the row, so repeated reports of the same value don't redraw it.
void ZYRInnerSettingView::setIsEnableGPS(bool on) {
    if (on == isEnableGPS_) return;
    isEnableGPS_ = on;
    refreshSettingsRow(kRowGPS);
}

void ZYRInnerSettingView::setResetInfo(const std::string& info) {
    resetInfo_ = info;
    refreshSettingsRow(kRowProgress);
}

// Sends the write without changing isEnableGPS_; that flag follows the parameter's reports through
// the subscription made in viewDidInit.
void ZYRInnerSettingView::switchGPS(bool on) {
    ZYRDataManager::writeByName(kParam_MC_g_config_gps_cfg_gps_enable_0, fnd::Value(on), shared_from_this(), nullptr);
}

// ---- The reset and the ripple configuration

namespace inner_setting {

// One of the two jobs: its bit of the busy word, its run, its four progress
// texts (the start and one per reply) and its time-out text.
struct Job {
    unsigned bit;
    // A pointer to member, so that the same begin, end and completion code works on either job's
    // run field in Busy.
    unsigned Busy::*run;
    const char* const* steps;
    const char* timeout;
    bool emptiesQueueOnFailure;
};
// The reset is the one that empties the synchronous queue when it fails. That clears the whole
// queue, not just the reset's own requests.
const Job kResetJob{ZYRInnerSettingView::kBusyReset, &Busy::resetRun, kResetSteps, kResetTimeout, true};
const Job kWaterWaveJob{ZYRInnerSettingView::kBusyWaterWave, &Busy::waterWaveRun, kWaterWaveSteps, kWaterWaveTimeout,
                        false};

// The job's run, or 0 when another job holds the busy word.
unsigned beginJob(const Job& job) {
    auto& b = busy();
    if (b.word != 0) return 0;
    b.word = job.bit;
    // Stores the new number as the job's run and returns it, for the completions to compare with
    // later.
    return b.*job.run = ++b.lastRun;
}

void endJob(const Job& job) {
    auto& b = busy();
    b.word &= ~job.bit;
    // From here on, completions still on their way for this run no longer match and are ignored.
    b.*job.run = 0;
}

// The completion of request `step` (0 to 2) of a run.
ZYRPackCompletion jobCompletion(const Job& job, std::weak_ptr<ZYRInnerSettingView> weak, unsigned run, int step) {
    // The job is captured by reference, so it has to outlive the request; the two constants above
    // do, a local Job would not. The panel is captured weakly, so a pending request doesn't keep
    // it alive.
    return [&job, weak, run, step](const ZYRPackPtr&, unsigned state) {
        if (busy().*job.run != run) return;  // a run given up
        auto self = weak.lock();
        // With the panel gone there is nowhere to show progress, but the busy word still has to be
        // released or no later job could start.
        if (!self) return endJob(job);
        if (state == PackStateReplied) {
            // The reply to request 0 shows text 1, and the reply to request 2 shows text 3, the
            // closing one.
            self->setResetInfo(job.steps[step + 1]);
            if (step == 2) endJob(job);
            return;
        }
        // A time-out has its own text; every other state that isn't a reply shows the bug text
        // with the contact.
        self->setResetInfo(state == PackStateTimeout ? std::string(job.timeout) : ZYRInnerSettingView::bugText());
        endJob(job);
        // Must come after endJob: the dropped requests complete as cancelled, and with the run
        // already 0 they return at the first check instead of replacing the text just shown.
        if (job.emptiesQueueOnFailure) ZYRPackManager::sharedInstance()->clearAllPackInSyncQueue();
    };
}

}  // namespace inner_setting

void ZYRInnerSettingView::resetAllSettings() {
    ZYR_ASSERT_MAIN_THREAD();
    const unsigned run = beginJob(kResetJob);
    // Another job is running, so this one leaves its progress text untouched.
    if (run == 0) return;
    setResetInfo(kResetSteps[0]);
    std::weak_ptr<ZYRInnerSettingView> weak = std::dynamic_pointer_cast<ZYRInnerSettingView>(shared_from_this());
    auto pm = ZYRPackManager::sharedInstance();
    // All three requests are queued now rather than each from the previous reply. The step numbers
    // 0, 1 and 2 have to follow the sending order, since step 2 is what ends the job.
    pm->sendPack(syncRequest<ZYRCameraLoadCameraParamPack>(1.0, kResetRetries), jobCompletion(kResetJob, weak, run, 0));
    const auto hashOf = [](const std::string& name) { return ZYRDataManager::hashByName(name); };
    auto basic = ZYRMCResetHashParamsPack::packWithParams(nameArray(kBasicParams, std::size(kBasicParams)), hashOf);
    auto gains = ZYRMCResetHashParamsPack::packWithParams(nameArray(kGainParams, std::size(kGainParams)), hashOf);
    // These two come from packWithParams instead of syncRequest, so the queueing and retry
    // settings are applied by hand, with 0.5 s between tries rather than the camera request's 1 s.
    for (auto& pack : {basic, gains}) {
        pack->setRetryType(RetryTypeSync);
        pack->setRetryInterval(0.5);
        pack->setRetryTime(kResetRetries);
    }
    pm->sendPack(basic, jobCompletion(kResetJob, weak, run, 1));
    pm->sendPack(gains, jobCompletion(kResetJob, weak, run, 2));
}

// Follows the same pattern as the reset with three camera requests: work mode, exposure mode, then
// shutter speed, in the order of the texts in kWaterWaveSteps.
void ZYRInnerSettingView::resetWaterWave() {
    ZYR_ASSERT_MAIN_THREAD();
    const unsigned run = beginJob(kWaterWaveJob);
    if (run == 0) return;
    setResetInfo(kWaterWaveSteps[0]);
    std::weak_ptr<ZYRInnerSettingView> weak = std::dynamic_pointer_cast<ZYRInnerSettingView>(shared_from_this());
    constexpr double kInterval = 0.7;
    auto mode = syncRequest<ZYRCameraSetModePack>(kInterval, kWaterWaveRetries);
    mode->setU8At(0, 1);
    auto exposure = syncRequest<ZYRCameraSetExposureModePack>(kInterval, kWaterWaveRetries);
    exposure->setU8At(0, 2);
    exposure->setU8At(1, 0);
    auto shutter = syncRequest<ZYRCameraSetShutterSpeedPack>(kInterval, kWaterWaveRetries);
    // 1/2000 s in the shutter record's fraction form (0x87D0).
    CameraShutterSpeedSetting speed{};
    speed.hasValue = 1;
    // 2000 is 0x07D0; the fraction flag adds bit 15 (0x8000), which makes 0x87D0.
    speed.speed.setValue(2000);
    speed.speed.setIsFraction(true);
    speed.speed.decimal = 0;
    shutter->setBody(&speed, sizeof speed);
    auto pm = ZYRPackManager::sharedInstance();
    pm->sendPack(mode, jobCompletion(kWaterWaveJob, weak, run, 0));
    pm->sendPack(exposure, jobCompletion(kWaterWaveJob, weak, run, 1));
    pm->sendPack(shutter, jobCompletion(kWaterWaveJob, weak, run, 2));
}

// ---- Confirmations

void ZYRInnerSettingView::showConfirmation(int tag) {
    auto self = std::dynamic_pointer_cast<ZYRInnerSettingView>(shared_from_this());
    // The alert gets the panel only as a weak delegate, while the panel owns the alert through
    // confirmAlert_, so the two don't keep each other alive.
    confirmAlert_ = std::make_shared<ui::AlertView>(kAlertTitle, tag == kResetAlertTag ? kResetMessage : kWaterWaveMessage,
                                                    std::weak_ptr<ui::AlertViewDelegate>(self), kCancel,
                                                    std::vector<std::string>{kOK});
    confirmAlert_->setTag(tag);
    confirmAlert_->show();
}

void ZYRInnerSettingView::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    // Read before the reset below, which may release the last reference to the alert and leave
    // `alert` dangling.
    const int tag = alert.tag();
    if (confirmAlert_.get() == &alert) confirmAlert_.reset();
    // Index 1 is the OK button, the first after cancel; any other index starts nothing.
    if (buttonIndex != 1) return;
    if (tag == kResetAlertTag) resetAllSettings();
    else if (tag == kWaterWaveAlertTag) resetWaterWave();
}

// ---- Rows

std::vector<ZYRSettingsSection> ZYRInnerSettingView::sections() {
    using Text = ZYRSettingsText;
    // The rows read their state through callbacks each time they are shown, and the two named ones
    // are those that setIsEnableGPS and setResetInfo refresh by number.
    auto aircraft = ZYRSettingsSection::of({
        ZYRSettingsRow::toggle(Text::fixed(kEnableGPS), [this] { return isEnableGPS_; }, [this](bool on) { switchGPS(on); })
            .named(kRowGPS),
        ZYRSettingsRow::button(Text::fixed(kResetAll), [this] { showConfirmation(kResetAlertTag); }),
        ZYRSettingsRow::button(Text::fixed(kWaterWave), [this] { showConfirmation(kWaterWaveAlertTag); }),
        ZYRSettingsRow::info(Text::fixed(kInfo), [this] { return resetInfo_; }).named(kRowProgress),
    });
    // These switches are the panel's own state: nothing is sent to the aircraft from here.
    auto charts = ZYRSettingsSection::of({
        ZYRSettingsRow::toggle(Text::fixed(kGPSSnr), [this] { return isGPSSnrOpen_; },
                               [this](bool on) {
                                   // Stored before the delegate is told, so a delegate that reads
                                   // the panel back sees the new state.
                                   setIsGPSSnrOpen(on);
                                   if (auto d = delegate()) d->didInnerSettingViewShowGPSSnr(*this, on);
                               }),
        ZYRSettingsRow::toggle(Text::fixed(kRCSnr), [this] { return isRCSnrOpen_; },
                               [this](bool on) {
                                   setIsRCSnrOpen(on);
                                   if (auto d = delegate()) d->didInnerSettingViewShowRCSnr(*this, on);
                               }),
    });
    return {std::move(aircraft), std::move(charts)};
}
