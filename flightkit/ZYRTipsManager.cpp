/*
 * Keeps one 32-bit set of warning bits and draws the most urgent of them as the top bar's warning
 * line; it also turns text keys and numeric codes into tip cards, notifications and voice prompts.
 * Callers and the observed notifications change topbarWarningState_, and each real change goes
 * through flashTopbarState, which queues a render on the main queue. The render picks a row of the
 * priority table for the state it was given and writes to the display of the attached host. The
 * state lives here and not in the screen, so changes made without a host are kept but not drawn.
 * Code that changes the state must run on the main thread.
 */
#include "flightkit/ZYRTipsManager.h"

#include <cmath>
#include <utility>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRMidware/ZYRTool/ZYRLocaleTool.h"
#include "preferences/ZYRAppSettings.h"
#include "dispatch/Dispatch.h"
#include "flightkit/ZYRErrorTipsGroupView.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "flightkit/ZYRVoiceManager.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Format.h"
#include "fnd/NotificationCenter.h"
#include "fnd/PropertyList.h"
#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"
#include "protocol/product/ZYRProductManager.h"
#include "ui/Strings.h"
#include "video/VideoPreviewer.h"

namespace {

using TipsSecond = ZYRTopbarWarningRow::Second;

// The voices of the three battery states, spoken when the state is newly set.
struct TipsVoiceOnSet {
    // Compared for equality with the whole argument of showTopbarState, so an entry has to be the
    // exact value callers pass, here a single bit.
    uint32_t bits;
    // Base name without language or extension: voiceFileName turns "tips_voice_seriou_low_power"
    // into "tips_voice_seriou_low_power_en.aac" in the default case.
    const char* prompt;
};
constexpr TipsVoiceOnSet kTipsVoicesOnSet[] = {
    {TopbarWarningSmartLowBattery, "tips_voice_smart_seriou_low_battery"},
    {TopbarWarningSeriousLowVoltage, "tips_voice_seriou_low_voltage"},
    {TopbarWarningSeriousLowBattery, "tips_voice_seriou_low_power"},
};

std::string tipsTextOf(const std::string& keyOrText) { return ui::localizedString(keyOrText); }

}  // namespace

// ---- Tables ---------------------------------------------------------------------------

const std::vector<ZYRTopbarWarningRow>& ZYRTipsManager::priorityTable() {
    // Row order is the priority, not the bit value: moving a row changes which warning hides
    // which. The row with bit 0 must stay last, because renderForState falls back to table.back().
    // TopbarWarningLanding has no row of its own; it only adds a second text to the three rows
    // marked Landing, so a state of just 0x2000 shows the normal row.
    static const std::vector<ZYRTopbarWarningRow> table = {
        {TopbarWarningDisconnect, "topbar_wanring_disconnect", nullptr, TipsSecond::None, TopbarWarningColorGray, false},
        {TopbarWarningNoSignal, "topbar_warning_no_signal", nullptr, TipsSecond::None, TopbarWarningColorRed, false},
        {TopbarWarningMCDataError, "topbar_warning_mc_data_error", nullptr, TipsSecond::None, TopbarWarningColorRed, false},
        {TopbarWarningIMUNeedCalibration, "topbar_warning_imu_need_calibration", nullptr, TipsSecond::None,
         TopbarWarningColorRed, false},
        {TopbarWarningMCReadSDMode, "topbar_warning_mc_read_sd_mode", nullptr, TipsSecond::None, TopbarWarningColorYellow,
         false},
        {TopbarWarningCompassError, "topbar_warning_compass_error", nullptr, TipsSecond::None, TopbarWarningColorRed, true},
        {TopbarWarningBatteryBroken, "topbar_warning_battery_broken", nullptr, TipsSecond::None, TopbarWarningColorRed, true},
        {TopbarWarningBatteryOverCurrent, "topbar_warning_battery_over_current", nullptr, TipsSecond::None,
         TopbarWarningColorRed, true},
        {TopbarWarningBatteryOverTemperature, "topbar_warning_battery_over_temperature", nullptr, TipsSecond::None,
         TopbarWarningColorRed, true},
        {TopbarWarningBatteryLowTemperature, "topbar_warning_battery_low_temperature", nullptr, TipsSecond::None,
         TopbarWarningColorRed, true},
        {TopbarWarningAircraftWarmingUp, "topbar_warning_aircraft_warning_up", nullptr, TipsSecond::None,
         TopbarWarningColorYellow, true},
        {TopbarWarningSeriousLowVoltage, "topbar_warning_seriou_low_voltage", nullptr, TipsSecond::Landing,
         TopbarWarningColorRed, true},
        {TopbarWarningSeriousLowBattery, "topbar_warning_seriou_low_battery", nullptr, TipsSecond::Landing,
         TopbarWarningColorRed, true},
        {TopbarWarningSmartLowBattery, "topbar_warning_smart_low_battery", nullptr, TipsSecond::Landing,
         TopbarWarningColorRed, true},
        {TopbarWarningFirmwareNoMatch, "topbar_warning_firmware_no_match", nullptr, TipsSecond::None, TopbarWarningColorRed,
         true},
        {TopbarWarningGoHomeFailed, "topbar_warning_gohome_failed", nullptr, TipsSecond::None, TopbarWarningColorRed, false},
        {TopbarWarningFailsafe, "topbar_warning_failsafe", "topbar_warning_failsafe_gohome",
         TipsSecond::DistanceWhileGoingHome, TopbarWarningColorRed, true},
        {TopbarWarningLowBattery, "topbar_warning_low_battery", "topbar_warning_low_battery_gohome",
         TipsSecond::DistanceWhileGoingHome, TopbarWarningColorRed, true},
        {TopbarWarningRCLowBattery, "topbar_warning_rc_low_battery", nullptr, TipsSecond::None, TopbarWarningColorRed, true},
        {TopbarWarningRCWeakSignal, "topbar_warning_rc_weak_signal", nullptr, TipsSecond::None, TopbarWarningColorRed, true},
        {TopbarWarningRadioWeakSignal, "topbar_warning_radio_weak_signal", nullptr, TipsSecond::None, TopbarWarningColorRed,
         true},
        {TopbarWarningSafeFlyNonGPS, "topbar_warning_safe_fly_non_gps", nullptr, TipsSecond::None, TopbarWarningColorYellow,
         false},
        {TopbarWarningAtti, "topbar_warning_atti", nullptr, TipsSecond::None, TopbarWarningColorYellow, false},
        {TopbarWarningGoingHome, "topbar_warning_going_home", nullptr, TipsSecond::Distance, TopbarWarningColorGreen, false},
        {0, "topbar_warning_normal", nullptr, TipsSecond::None, TopbarWarningColorGreen, false},
    };
    return table;
}

// There is no entry for 22, and a code without an entry shows no tip, so a new reason stays silent
// until it is added here.
const std::map<int, const char*>& ZYRTipsManager::takeoffFailReasons() {
    static const std::map<int, const char*> table = {
        {1, "takeoff_failed_tips_compass_error"},
        {2, "takeoff_failed_tips_assistant_protected"},
        {3, "takeoff_failed_tips_device_locked"},
        {4, "takeoff_failed_tips_distance_limit"},
        {5, "takeoff_failed_tips_imu_need_calibration"},
        {6, "takeoff_failed_tips_imu_sn_error"},
        {7, "takeoff_failed_tips_imu_warming"},
        {8, "takeoff_failed_tips_compass_calibrating"},
        {9, "takeoff_failed_tips_atti_error"},
        {10, "takeoff_failed_tips_novice_protected"},
        {11, "takeoff_failed_tips_battery_cell_error"},
        {12, "takeoff_failed_tips_battery_communite_error"},
        {13, "takeoff_failed_tips_seriou_low_voltage"},
        {14, "takeoff_failed_tips_seriou_low_power"},
        {15, "takeoff_failed_tips_low_voltage"},
        {16, "takeoff_failed_tips_tempure_vol_low"},
        {17, "takeoff_failed_tips_smart_low_to_land"},
        {18, "takeoff_failed_tips_battery_not_ready"},
        {19, "takeoff_failed_tips_simulator_mode"},
        {20, "takeoff_failed_tips_pack_mode"},
        {21, "takeoff_failed_tips_attitude_limit"},
        {23, "takeoff_failed_tips_in_fly_limit_zone"},
        {24, "takeoff_failed_tips_bias_limit"},
        {25, "takeoff_failed_tips_esc_error"},
        {26, "takeoff_failed_tips_imu_initing"},
    };
    return table;
}

const std::map<int, const char*>& ZYRTipsManager::flightActionReasons() {
    static const std::map<int, const char*> table = {
        {1, "flight_action_tips_warning_power_gohome"},
        {2, "flight_action_tips_warning_power_landing"},
        {3, "flight_action_tips_smart_power_gohome"},
        {4, "flight_action_tips_smart_power_landing"},
        {5, "flight_action_tips_low_voltage_gohome"},
        {6, "flight_action_tips_low_voltage_landing"},
        {7, "flight_action_tips_seriou_low_voltage_landing"},
        {8, "flight_action_tips_rc_onekey_gohome"},
        {9, "flight_action_tips_rc_assistant_takeoff"},
        {10, "flight_action_tips_rc_onekey_takeoff"},
        {11, "flight_action_tips_rc_onekey_landing"},
        {12, "flight_action_tips_app_auto_gohome"},
        {13, "flight_action_tips_app_auto_landing"},
        {14, "flight_action_tips_app_auto_takeoff"},
        {15, "flight_action_tips_out_of_contorl_gohome"},
        {16, "flight_action_tips_api_auto_takeoff"},
        {17, "flight_action_tips_api_auto_landing"},
        {18, "flight_action_tips_api_auto_gohome"},
        {19, "flight_action_avoid_ground_auto_landing"},
        {20, "flight_action_fly_limit_zone_landing"},
    };
    return table;
}

// Works on its argument alone, without reading the manager's state. For 0x1040 (going home and low
// battery) the low-battery row comes before the going-home row and wins; as going home is also
// set, the key becomes "topbar_warning_low_battery_gohome" and the second text is the distance.
// For 0x40 alone the key is "topbar_warning_low_battery" with no second text.
ZYRTopbarWarningRender ZYRTipsManager::renderForState(uint32_t state) {
    const auto& table = priorityTable();
    // Starts at the normal row, so a state of 0, or one whose bits have no row, still gives a
    // valid row. The pointer leads into the static table and stays usable after the return.
    const ZYRTopbarWarningRow* row = &table.back();
    for (const auto& r : table) {
        if (r.bit != 0 && (state & r.bit)) {
            row = &r;
            break;
        }
    }
    // Tested on the whole state and not on the chosen row, since going home usually matters here
    // as an addition to a more urgent warning.
    const bool goingHome = (state & TopbarWarningGoingHome) != 0;
    ZYRTopbarWarningRender render;
    render.row = row;
    render.textKey = (goingHome && row->goingHomeTextKey) ? row->goingHomeTextKey : row->textKey;
    // Needs both the row and the bit: 0xA000 (smart low battery and landing) gives the landing
    // text, while 0x2200 (compass error and landing) does not.
    render.landingSecondText = row->second == TipsSecond::Landing && (state & TopbarWarningLanding);
    render.distanceSecondText =
        row->second == TipsSecond::Distance || (row->second == TipsSecond::DistanceWhileGoingHome && goingHome);
    return render;
}

// The value is converted before it is rounded to a whole number, and the unit comes from the same
// settings class, so number and unit match.
std::string ZYRTipsManager::distanceText(float metres) {
    return fnd::format(":%.0f%@", double(ZYRAppSettings::autoConvertMeter(metres)), ZYRAppSettings::autoMeterUnit());
}

// ---- Life --------------------------------------------------------------------------------

std::shared_ptr<ZYRTipsManager> ZYRTipsManager::sharedInstance() { return fnd::singleton<ZYRTipsManager>(); }

// The starting state is set before the observers are added, so a handler finds a complete state to
// change. Nothing is drawn here, as no host is attached yet.
ZYRTipsManager::ZYRTipsManager() {
    loadErrorList();
    // The link counts as down until connectSuccess clears the bit; only the picture is checked at
    // the start.
    topbarWarningState_ = TopbarWarningDisconnect | (previewerHasImage() ? 0u : uint32_t(TopbarWarningNoSignal));
    observe();
}

ZYRTipsManager::~ZYRTipsManager() = default;

// A missing or unreadable list is not fatal: errorDict_ stays empty, tipsForErrorCode then returns
// nullopt for each code, and the rest of the manager works as usual.
void ZYRTipsManager::loadErrorList() {
    const std::string path = fnd::bundle::pathForResource("ErrorList", "plist");
    if (path.empty()) {
        fnd::consoleLog("tips: no ErrorList.plist; result codes show no tips");
        return;
    }
    auto list = fnd::plist::readFile(path);
    if (!list || !list->isDictionary()) {
        fnd::consoleLog("tips: ErrorList.plist is unreadable; result codes show no tips");
        return;
    }
    for (const auto& [code, key] : list->dictionary()) {
        // An entry whose value is not a string is skipped, so its code behaves like an unknown
        // one.
        if (key.isString()) errorDict_[code] = key.string();
    }
}

// Having no previewer counts as having no picture, which makes the constructor and
// resetTopbarState raise the no-signal bit.
bool ZYRTipsManager::previewerHasImage() {
    // Asks the previewer only when it exists: the tips centre does not start the video.
    if (!fnd::SingletonRegistry::instance().exists<VideoPreviewer>()) return false;
    return (VideoPreviewer::instance()->status() & hasImage) != 0;
}

void ZYRTipsManager::observe() {
    // The handlers capture a plain this, and the handles go into observations_, so the
    // registrations are held by the object they call back into.
    auto& center = fnd::NotificationCenter::defaultCenter();
    // Link and picture events come on their threads: every handler runs on the main queue.
    observations_.push_back(center.addObserver(
        ZYRServiceNotificationSuccess, [this](const fnd::Notification&) { connectSuccess(); },
        fnd::Delivery::MainQueue));
    observations_.push_back(center.addObserver(
        ZYRServiceNotificationBroken, [this](const fnd::Notification&) { connectBroken(); },
        fnd::Delivery::MainQueue));
    observations_.push_back(center.addObserver(
        kVideoPreviewEventNotification,
        [this](const fnd::Notification& n) {
            // An event without a number is dropped here, so it can't be taken for event 0, which
            // means no signal.
            if (const auto* v = n.objectAs<fnd::Value>(); v && v->isNumber()) {
                receivePreviewEven(static_cast<unsigned>(v->toUInt(~0ull)));
            }
        },
        fnd::Delivery::MainQueue));
    observations_.push_back(center.addObserver(
        kZYRDeviceConnectionNotification, [this](const fnd::Notification& n) { receiveDeviceNotification(n); },
        fnd::Delivery::MainQueue));
    observations_.push_back(center.addObserver(
        kVersionCheckDidMCLockStateChanged,
        [this](const fnd::Notification& n) {
            if (const auto* v = n.objectAs<fnd::Value>()) receiveMCLockState(v->toBool());
        },
        fnd::Delivery::MainQueue));
}

// Attaching a host draws nothing by itself: a new screen shows the current state only after the
// next flashTopbarState.
void ZYRTipsManager::setOsdController(std::weak_ptr<ZYRTopbarWarningHost> host) {
    ZYR_ASSERT_MAIN_THREAD();
    osdController_ = std::move(host);
}

// Replaces the earlier source. It is called during each render that shows a distance, on the main
// thread, so it should return quickly.
void ZYRTipsManager::setDistanceSource(std::function<float()> source) {
    sharedInstance()->distanceSource_ = std::move(source);
}

// ---- Tips --------------------------------------------------------------------------------

void ZYRTipsManager::showWarning(const std::string& key) {
    showWarningWithTitle(std::string("warning"), key);
}

void ZYRTipsManager::showTips(const std::string& key) { showTipsWithTitle(std::string("tips"), key); }

// Without a title there is neither a card nor a notification; without content, both carry the
// title alone. Title and content are each passed through the localized lookup before use.
void ZYRTipsManager::showWarningWithTitle(const std::optional<std::string>& title,
                                          const std::optional<std::string>& content) {
    if (!title) return;
    const std::string t = tipsTextOf(*title);
    const std::optional<std::string> c = content ? std::optional<std::string>(tipsTextOf(*content)) : std::nullopt;
    ZYRErrorTipsGroupView::pushErrorTips(t, c);
    // The notification carries one joined string: title A and content B give "A:B", and A alone
    // gives "A".
    fnd::NotificationCenter::defaultCenter().post(kShowWarningNotification, std::string(c ? t + ":" + *c : t));
}

void ZYRTipsManager::showTipsWithTitle(const std::optional<std::string>& title,
                                       const std::optional<std::string>& content) {
    if (!title) return;
    const std::string t = tipsTextOf(*title);
    const std::optional<std::string> c = content ? std::optional<std::string>(tipsTextOf(*content)) : std::nullopt;
    ZYRErrorTipsGroupView::pushNotifyTips(t, c);
    // Joined by two underscores, not the colon used for warnings, so an observer that splits the
    // string must know which notification it handles.
    fnd::NotificationCenter::defaultCenter().post(kShowTipsNotification, std::string(c ? t + "__" + *c : t));
}

// The text of the code becomes the card's title, with no content. Unlike showWarning, this posts
// no notification, and an unknown code shows nothing.
void ZYRTipsManager::showErrorCode(unsigned code) {
    if (auto text = tipsForErrorCode(code)) ZYRErrorTipsGroupView::pushErrorTips(*text, std::nullopt);
}

std::optional<std::string> ZYRTipsManager::tipsForErrorCode(unsigned code) {
    const auto& dict = sharedInstance()->errorDict_;
    // The plist keys are strings, so the number is looked up in its plain decimal form: code 12 is
    // found under "12", not under "012".
    auto it = dict.find(fnd::format("%u", code));
    if (it == dict.end()) return std::nullopt;
    return tipsTextOf(it->second);
}

// Refusals appear as warnings, while flight actions below go out as ordinary tips. A reason
// missing from the table is ignored.
void ZYRTipsManager::showTipsWithTakeoffFailReason(int reason) {
    const auto& table = takeoffFailReasons();
    if (auto it = table.find(reason); it != table.end()) showWarning(it->second);
}

void ZYRTipsManager::showTipsWithFlightActionReason(int reason) {
    const auto& table = flightActionReasons();
    if (auto it = table.find(reason); it != table.end()) showTips(it->second);
}

// ---- Voice -------------------------------------------------------------------------------

std::string ZYRTipsManager::voiceFileName(const std::string& name) {
    switch (currentLanguage()) {
        case ZYRLanguageChinese: return name + "_zh.aac";
        case ZYRLanguageJapanese: return name + "_ja.aac";
        default: return name + "_en.aac";
    }
}

void ZYRTipsManager::playTipsVoiceByName(const std::string& name) {
    ZYRVoiceManager::playOnlyOneVoice(voiceFileName(name));
}

// ---- Top-bar warning -----------------------------------------------------------------------

uint32_t ZYRTipsManager::currentState() { return sharedInstance()->topbarWarningState_; }

// Adds bits only when none of them is set yet. A single overlap makes the call a repeat: with
// state 0x1, passing 0x3 does not add 0x2. Callers with several bits should therefore use
// applyTopbarBits, which passes them one at a time.
void ZYRTipsManager::showTopbarState(uint32_t bits) {
    ZYR_ASSERT_MAIN_THREAD();
    if (bits == 0) return;
    auto self = sharedInstance();
    if (self->topbarWarningState_ & bits) {
        // Repeats re-render only to keep the going-home distance current.
        if (self->topbarWarningState_ == TopbarWarningGoingHome ||
            (bits == TopbarWarningGoingHome && self->needUpdateDistance_)) {
            flashTopbarState();
        }
        return;
    }
    self->topbarWarningState_ |= bits;
    for (const auto& voice : kTipsVoicesOnSet) {
        // Reached only for newly set bits, so repeats stay silent, but hiding a bit and showing it
        // again speaks again. A combined value such as 0xC000 equals no entry and is not spoken.
        if (bits == voice.bits) playTipsVoiceByName(voice.prompt);
    }
    flashTopbarState();
}

// Clearing comes first, so a bit present in both masks ends up set.
void ZYRTipsManager::applyTopbarBits(const ZYRTopbarBits& bits) {
    if (bits.clear) hideTopbarState(bits.clear);
    // rest & (~rest + 1) isolates the lowest set bit and rest & (rest - 1) removes it. For 0x4100
    // the calls are 0x100, then 0x4000, then the loop ends; each gets its own check for repeats
    // and its own prompt.
    for (uint32_t rest = bits.set; rest; rest &= rest - 1) showTopbarState(rest & (~rest + 1));
}

// Clears all the given bits if at least one is set; if none is, nothing is redrawn.
void ZYRTipsManager::hideTopbarState(uint32_t bits) {
    ZYR_ASSERT_MAIN_THREAD();
    auto self = sharedInstance();
    if (!(self->topbarWarningState_ & bits)) return;
    self->topbarWarningState_ &= ~bits;
    flashTopbarState();
}

// Rebuilds the state instead of clearing single bits: disconnect is always set, no signal is asked
// afresh, and only the SD-mode bit is carried over. From 0x401040 the result is 0x400001 with a
// picture and 0x400003 without one.
void ZYRTipsManager::resetTopbarState() {
    ZYR_ASSERT_MAIN_THREAD();
    auto self = sharedInstance();
    const uint32_t old = self->topbarWarningState_;
    uint32_t state = TopbarWarningDisconnect;
    if (!previewerHasImage()) state |= TopbarWarningNoSignal;
    state |= old & TopbarWarningMCReadSDMode;
    self->topbarWarningState_ = state;
    // Resetting an already reset state queues no redraw.
    if (state != old) flashTopbarState();
}

// Queues a draw and changes no state. Without a host, or before its top bar exists, the request is
// dropped and not remembered.
void ZYRTipsManager::flashTopbarState() {
    ZYR_ASSERT_MAIN_THREAD();
    auto self = sharedInstance();
    auto host = self->osdController_.lock();
    if (!host || !host->osdTopBarView()) return;
    // The state as it is now; the render runs later on the main queue.
    const uint32_t state = self->topbarWarningState_;
    // The queued block holds the manager weakly, so a pending draw does not keep it alive.
    std::weak_ptr<ZYRTipsManager> weak = self;
    dispatch::asyncMain([weak, state] {
        if (auto me = weak.lock()) me->render(state);
    });
}

// Looks the host up again, because the screen may have gone between the request and this call. It
// draws the state passed in, which may be older than topbarWarningState_; a later change has
// queued its own draw.
void ZYRTipsManager::render(uint32_t state) {
    auto host = osdController_.lock();
    auto display = host ? host->osdTopBarView() : nullptr;
    if (!display) return;
    const ZYRTopbarWarningRender r = renderForState(state);
    std::optional<std::string> second;
    // The two second texts can't both apply, since they depend on different values of the same row
    // field.
    if (r.landingSecondText) second = ui::localizedString("topbar_warning_landing");
    if (r.distanceSecondText) {
        // Read at drawing time, so a repeated draw of an unchanged state still shows a fresh
        // distance. With no source installed the distance counts as 0.
        const float metres = distanceSource_ ? distanceSource_() : 0.0f;
        // A distance not known (NaN, infinite) shows no number rather than "nan".
        if (std::isfinite(metres)) second = distanceText(metres);
    }
    // Follows the row and not the number: it is true even when the distance was not finite, so
    // later going-home repeats keep redrawing and can show the number once it is known.
    needUpdateDistance_ = r.distanceSecondText;
    display->updateOsdWarningWithText(ui::localizedString(r.textKey), second, r.row->color, r.row->blink);
}

// ---- Handlers ------------------------------------------------------------------------------

void ZYRTipsManager::connectSuccess() { hideTopbarState(TopbarWarningDisconnect); }

// Drops nearly the whole state, whereas connectSuccess clears just the disconnect bit; after a
// reconnection the other warnings return only when they are set again.
void ZYRTipsManager::connectBroken() { resetTopbarState(); }

// Event 0 raises the no-signal warning and 1 removes it; other events leave the state alone.
void ZYRTipsManager::receivePreviewEven(unsigned event) {
    if (event == 0) showTopbarState(TopbarWarningNoSignal);
    else if (event == 1) hideTopbarState(TopbarWarningNoSignal);
}

// Acts only on a notification whose object is "MC" and whose isConnected entry is present and
// reads as false.
void ZYRTipsManager::receiveDeviceNotification(const fnd::Notification& note) {
    const auto* name = note.objectAs<std::string>();
    if (!name || *name != "MC") return;
    const fnd::Value* connected = note.userInfo.find("isConnected");
    if (!connected || connected->toBool(true)) return;
    // The mask keeps disconnect, no signal, both weak-signal bits, the RC battery and SD mode,
    // plus the high bits that have no name. State 0x1050 becomes 0x10: going home and low battery
    // go, the weak RC signal stays.
    const uint32_t state = topbarWarningState_ & kZYRTopbarKeptWithoutMC;
    if (state == topbarWarningState_) return;
    topbarWarningState_ = state;
    flashTopbarState();
}

// Unlocking clears nothing here. Once set, the bit goes through hideTopbarState, a reset, or the
// loss of the MC, whose mask does not keep it.
void ZYRTipsManager::receiveMCLockState(bool locked) {
    if (locked) showTopbarState(TopbarWarningFirmwareNoMatch);
}
