/*
 * Builds the rows of the general settings panel as data and carries out what they ask for. Row
 * closures read their current value from user defaults, an app singleton or a member that mirrors
 * a camera parameter, and their actions write back to the same places. Camera values return
 * through parameter subscriptions and callbacks into the setters, which store the value and
 * refresh the named row. Steps that need consent go through showAlert, whose tag leads the answer
 * back to the right action in alertViewClickedButtonAtIndex. Setup has to run before the
 * subscriptions start, since it resets a mirrored field.
 */
#include "flight/ZYROsdTopBarSettingView.h"

#include <vector>

#include "ZYRWidget/ZYRUIKit.h"
#include "analytics/Analytics.h"
#include "app/ZYRAppDelegate.h"
#include "app/ZYRTutorialManager.h"
#include "preferences/ZYRAppSettings.h"
#include "camera/controller/ZYRCameraController.h"
#include "camera/logic/ZYRCameraLogic.h"
#include "flightkit/ZYROsdTopBarSelectCell.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Format.h"
#include "fnd/ThreadCheck.h"
#include "fnd/UserDefaults.h"
#include "map/ZYRGSController.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRGimbalCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "video/VideoPreviewer.h"

namespace {

// A percentage kept as an integer in user defaults, where 0 means off. switchOverExposedWarning
// divides it by 100, so 90 reaches the previewer as 0.9.
constexpr int kOverExposedWarningOn = 90;

// The rows whose value the device's reports show again.
enum RowName { RowVideoCaption = 1, RowAntiFlicker, RowVideoStandard };

std::string text(const char* key) { return ui::localizedString(key); }

// The suffix becomes part of the event name, so a base "X" is logged as "X_ON" or "X_OFF".
void logOnOff(const std::string& base, bool on) { analytics::logEvent(base + (on ? "_ON" : "_OFF")); }

// Guards the subscription and read callbacks: a null value, or one whose init flag is not set yet,
// must not overwrite a mirrored field.
bool paramValid(const std::shared_ptr<ZYRParamValue>& v) { return v && (v->flag() & ZYRParamFlagIsInit) != 0; }

// A list's index kept in user defaults; none (the list keeps its own) when
// never stored or past the list.
std::optional<std::int64_t> storedIndex(const char* key, std::int64_t count) {
    // For a list of 3, stored indexes 0 to 2 are returned, while 3 or -1 gives nullopt. The key is
    // tested first so that a missing entry is not mistaken for a stored 0.
    auto& defaults = fnd::UserDefaults::standard();
    if (!defaults.hasKey(key)) return std::nullopt;
    const std::int64_t index = defaults.integerForKey(key);
    if (index < 0 || index >= count) return std::nullopt;
    return index;
}

// The rows call this from inside a closure, so the strings are looked up when the list is asked
// for and not when the sections are built.
std::vector<std::string> localizedTexts(std::initializer_list<const char*> keys) {
    std::vector<std::string> out;
    for (const char* key : keys) out.push_back(text(key));
    return out;
}

// The position in the list equals the duration in seconds: 0 is "Off", 3 is "3 s", 10 is "10 s".
// chooseQuickReview relies on this when it passes the index on as the time, and the list's 11
// entries match the count given to storedIndex.
std::vector<std::string> quickReviewItems() {
    std::vector<std::string> items = {text("Off")};
    for (int s = 1; s <= 10; ++s) items.push_back(fnd::format("%d s", s));
    return items;
}

// A switch kept in user defaults, with its event and what else it does.
ZYRSettingsRow defaultsSwitch(const char* title, const char* key, const char* event, std::function<void()> then = {}) {
    // The closures keep the bare key and event pointers, so callers must pass strings that outlive
    // the row, such as literals or constants.
    return ZYRSettingsRow::toggle(
        title, [key] { return fnd::UserDefaults::standard().boolForKey(key); },
        [key, event, then](bool on) {
            logOnOff(event, on);
            // Stored before the follow-up runs, so that an observer told by the notification
            // already reads the new setting.
            fnd::UserDefaults::standard().setBool(key, on);
            if (then) then();
        });
}

// Returns a closure instead of posting at once; it fits the last argument of defaultsSwitch and
// keeps only the pointer to the name.
std::function<void()> postNotice(const char* notification) {
    return [notification] { fnd::NotificationCenter::defaultCenter().post(notification); };
}

}  // namespace

// Used by callbacks that may come after the panel is gone: they lock the result and do nothing
// when it is empty. The pointer is also empty while no shared_ptr owns the view.
std::weak_ptr<ZYROsdTopBarSettingView> ZYROsdTopBarSettingView::weakSelf() {
    return std::dynamic_pointer_cast<ZYROsdTopBarSettingView>(weak_from_this().lock());
}

// The names must match those in the layout. Both outlets are held weakly, so code that uses them
// has to cope with a null table or about view.
void ZYROsdTopBarSettingView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYROsdParamSettingView::registerOutlets(outlets);
    outlets.outlet("settingTableView", settingTableView_);
    outlets.outlet("aboutView", aboutView_);
    outlets.action("backButtonAction:", [this](ui::Control&, const ui::Event*) { backButtonAction(); });
}

void ZYROsdTopBarSettingView::viewDidInit() {
    ZYROsdParamSettingView::viewDidInit();
    analytics::logEvent("FPV_GeneralSettings");
    // Must come before the subscriptions below: it sets antiFlickerType_ to 0 and would wipe a
    // value they had already delivered.
    setupCustomUI();
    // Followed for as long as the panel lives (the tokens are members).
    videoStandardRefresh_ = ZYRDataManager::autoRefreshByName(
        kParam_Camera_NTSCPAL, [this](const std::shared_ptr<ZYRParamValue>& v, ParamState) {
            // Goes through the setter, which ignores values it does not know and refreshes the
            // row.
            if (paramValid(v)) setNTSC_PAL_mode(static_cast<std::uint8_t>(v->numberValue().toInt()));
        });
    antiFlickerRefresh_ = ZYRDataManager::autoRefreshByName(
        kParam_Camera_AntiFlicker, [this](const std::shared_ptr<ZYRParamValue>& v, ParamState) {
            if (paramValid(v)) setAntiFlickerType(static_cast<std::int32_t>(v->numberValue().toInt()));
        });
    setNeedsLayout();
    layoutIfNeeded();
}

// Needs the view to be owned by a shared_ptr already, because the table is attached with a pointer
// obtained from weak_from_this. Without a table outlet, the element, the fields and the title are
// still set, but no rows are built.
void ZYROsdTopBarSettingView::setupCustomUI() {
    setTopbarElement(kZYRTopbarElementGeneralSetting);
    isGimbalRollAdjustViewVisible_ = false;
    antiFlickerType_ = 0;
    if (auto title = topBarTitle()) title->setText(text("general_setting"));
    auto table = settingTableView();
    if (!table) return;
    table->setBackgroundColor(ui::Color::clear());
    table->setSeparatorColor(ui::Color(1, 1, 1, 0.3));
    // A root view that is already set is kept; the table takes that role only when there is none.
    if (!rootView()) setRootView(table);
    attachSettingsTable(table, std::dynamic_pointer_cast<ZYRSettingsTable>(weak_from_this().lock()), sections());
}

void ZYROsdTopBarSettingView::setIsShow(bool show, bool animated) {
    // Repeated calls with the same state stop here, so the caption is read again only on a real
    // change from hidden to shown.
    if (show == isShow()) return;
    ZYROsdParamSettingView::setIsShow(show, animated);
    if (!show) return;
    // The returned token is kept in a member, so a later showing replaces the token of the earlier
    // read.
    videoCaptionRead_ = ZYRDataManager::readByName(
        kParam_Camera_VideoCaption, [this](const std::shared_ptr<ZYRParamValue>& v, ParamState) {
            if (!paramValid(v)) return;
            // Starts at 0 so that the caption counts as off if no byte is copied.
            std::uint8_t first = 0;
            v->readBytesValue(&first, 1);
            // Only the lowest bit is the switch: a byte of 3 gives on, a byte of 2 gives off.
            setCameraVideoCaption((first & 1) != 0);
        });
}

void ZYROsdTopBarSettingView::backButtonAction() {
    analytics::logEvent("FPV_ZYROsdTopBarSettingView_backButtonAction");
    removeFromSuperview();
}

// ---- Mirrors of the camera's parameters

void ZYROsdTopBarSettingView::setNTSC_PAL_mode(std::uint8_t mode) {
    // The mode doubles as the index into the two-entry PAL/NTSC row, so only 0 and 1 may be
    // stored. An ignored value leaves both the field and the row as they were.
    if (mode >= 2) return;
    NTSC_PAL_mode_ = mode;
    refreshSettingsRow(RowVideoStandard);
}

void ZYROsdTopBarSettingView::setCameraVideoCaption(bool on) {
    cameraVideoCaption_ = on;
    refreshSettingsRow(RowVideoCaption);
}

void ZYROsdTopBarSettingView::setAntiFlickerType(std::int32_t type) {
    // Stored without a range check; the row's closure turns a value outside 0 to 2 into "no index"
    // when it reads the field.
    antiFlickerType_ = type;
    refreshSettingsRow(RowAntiFlicker);
}

// ---- Rows: units, camera, gimbal, map, other

std::vector<ZYRSettingsSection> ZYROsdTopBarSettingView::sections() {
    // Index 0 is Imperial and 1 is Metric. Any nonzero stored unit shows as Metric, and the choice
    // is written back as exactly 0 or 1.
    auto units = ZYRSettingsRow::select(
        "ParameterUnit", {"Imperial", "Metric"}, [] { return ZYRAppSettings::instance()->unit() != 0 ? 1 : 0; },
        [](std::uint32_t i) {
            analytics::logEvent(i == 1 ? "FPV_GeneralSettings_Units_UnitsOfMeasurement_Button_Metric"
                                       : "FPV_GeneralSettings_Units_UnitsOfMeasurement_Button_Imperial");
            ZYRAppSettings::instance()->setUnit(i == 1 ? 1 : 0);
        });
    auto gimbal = ZYRSettingsSection::of({
        ZYRSettingsRow::button("gimbal_roll_adjust", [this] { adjustGimbalRoll(); }),
        ZYRSettingsRow::button("gimbal_auto_calibration", [this] {
            // Logged when the button is pressed, before the question is answered, unlike the
            // format and reset events, which are logged only on confirmation.
            analytics::logEvent("FPV_GeneralSettings_Camera_Button_GimbalAutoCalibration");
            showAlert(ZYRSettingAlertGimbalCalibration, text("tips"), text("gimbal_auto_calibration_tips"),
                      text("cancel"), text("ok"));
        }),
    });
    std::vector<ZYRSettingsSection> all = {ZYRSettingsSection::of({std::move(units)}), cameraSection(),
                                           std::move(gimbal), mapSection(), otherSection()};
    // Matched to the sections by position, so a section that is added, removed or moved above
    // needs the same change here. With more sections than titles the loop would read past the end
    // of this array.
    const char* const titles[] = {"Units", "CAMERA", "GIMBAL", "MAP", "OTHER"};
    for (std::size_t s = 0; s < all.size(); ++s) all[s].header = ZYRSettingsSectionEdge::titled(titles[s]);
    return all;
}

ZYRSettingsSection ZYROsdTopBarSettingView::cameraSection() {
    // Makes the press handler for a button that must be confirmed first. The handler only shows
    // the alert; the work is started by the answer, found by the tag. The title is kept as a
    // pointer, so it has to be a literal.
    auto confirm = [this](int tag, const char* title) {
        return [this, tag, title] { showAlert(tag, text(title), "", text("Cancel"), text("OK")); };
    };
    // Rows given a name with named() are the ones refreshSettingsRow and settingsCellOf look up
    // later. The others take their value from user defaults or are plain buttons, and nothing here
    // refreshes them by name.
    return ZYRSettingsSection::of({
        ZYRSettingsRow::toggle(
            "ShowOverExposedWarning",
            [] { return fnd::UserDefaults::standard().integerForKey(kZYRGSControlsEnableOverExposedWarningKey) != 0; },
            [this](bool on) { switchOverExposedWarning(on); })
            .withoutHighlight(),
        ZYRSettingsRow::toggle("camera_setting_video_caption", [this] { return cameraVideoCaption_; },
                               [this](bool on) { switchVideoCaption(on); })
            .named(RowVideoCaption)
            .withoutHighlight(),
        ZYRSettingsRow::pickup(
            "ShowGrid", [] { return localizedTexts({"Off", "GridLine", "GridWithDiagonal"}); },
            [] { return storedIndex(kZYRGSShowGridKey, 3); }, [this](std::uint32_t i) { chooseGrid(i); })
            .withoutHighlight(),
        ZYRSettingsRow::pickup(
            "Anti-Flicker", [] { return std::vector<std::string>{text("topbar_auto"), "60Hz", "50Hz"}; },
            [this]() -> std::optional<std::int64_t> {
                // The field can hold whatever number the camera reported, so a value without a
                // matching entry selects nothing. For example, 2 selects "50Hz", while 3 returns
                // nullopt.
                if (antiFlickerType_ < 0 || antiFlickerType_ > 2) return std::nullopt;
                return antiFlickerType_;
            },
            [this](std::uint32_t i) { chooseAntiFlicker(i); })
            .named(RowAntiFlicker)
            .withoutHighlight(),
        ZYRSettingsRow::pickup("QuickReview", quickReviewItems, [] { return storedIndex(kSelectQuickViewDurationKey, 11); },
                               [this](std::uint32_t i) { chooseQuickReview(i); })
            .withoutHighlight(),
        ZYRSettingsRow::select("VideoStandard", {"PAL", "NTSC"}, [this] { return NTSC_PAL_mode_; },
                               [this](std::uint32_t i) { chooseVideoStandard(i); })
            .named(RowVideoStandard),
        ZYRSettingsRow::button("ResetCameraSetting", confirm(ZYRSettingAlertConfirmResetCamera, "ConfirmResetCamera")),
        ZYRSettingsRow::button("FormatSDCard", confirm(ZYRSettingAlertConfirmFormat, "ConfirmFormat")),
    });
}

ZYRSettingsSection ZYROsdTopBarSettingView::mapSection() {
    // The air line and cache switches also post a notification after storing their value; the
    // coordinate switch only stores it. Clearing the air line goes through a confirming alert.
    return ZYRSettingsSection::of({
        defaultsSwitch("ShowAirLine", kZYRGSControlsAirLineSettingKeyName, "FPV_GeneralSettings_Map_Switcher_ShowFlightRoute",
                       postNotice(kZYRGSControlsAirLineSettingChangeNotification)),
        defaultsSwitch("CalibrateCoordinate", kZYRMapCoordinateAdjustKey,
                       "FPV_GeneralSettings_Map_Switcher_CalibrateMapCoordinates(ForChinaMainland)"),
        defaultsSwitch("CacheMapView", kZYRCacheEnableKey, "FPV_GeneralSettings_Map_Switcher _CacheMapInTheBackground",
                       postNotice(kZYRChangeCacheMapEnableNotificationName)),
        ZYRSettingsRow::button("ClearAirLine", [this] {
            showAlert(ZYRSettingAlertConfirmClearAirLine, text("ConfirmClearAirLine"), "", text("Cancel"), text("OK"));
        }),
    });
}

ZYRSettingsSection ZYROsdTopBarSettingView::otherSection() {
    // The switch reads as on while the tutorial has not been shown yet, hence the negation. Its
    // state belongs to the tutorial manager, not to a user default handled here.
    auto tutorial = ZYRSettingsRow::toggle(
        "Tutorial", [] { return !ZYRTutorialManager::sharedInstance()->checkIfShownTutorial(); },
        [](bool on) {
            logOnOff("FPV_GeneralSettings_Other_Switcher_Tutorial", on);
            if (on) ZYRTutorialManager::sharedInstance()->enableTutorial();
            else ZYRTutorialManager::sharedInstance()->disableTutorial();
        });
    return ZYRSettingsSection::of({std::move(tutorial), ZYRSettingsRow::enter("Rate", {}),
                                   ZYRSettingsRow::enter("About", [this] { openAbout(); })});
}

void ZYROsdTopBarSettingView::adjustGimbalRoll() {
    analytics::logEvent("FPV_GeneralSettings_Gimbal_Button_AdjustGimbalRoll");
    // Set before the delegate is called, so the delegate finds the flag already true if it asks
    // the view. The panel then hides itself, but the flag stays set; nothing in the hiding path
    // clears it.
    isGimbalRollAdjustViewVisible_ = true;
    if (auto d = delegate()) d->didSettingViewSwitchGimbalRollAdjustOn(*this, true);
    setIsShow(false, true);
}

void ZYROsdTopBarSettingView::openAbout() {
    analytics::logEvent("FPV_GeneralSettings_Other_About");
    auto about = aboutView();
    if (!about) return;
    // Reloaded before it is pushed, so that the page opens with current rows.
    if (auto aboutTable = about->settingTableView()) aboutTable->reloadData();
    pushView(about, text("ABOUT"));
}

// An empty "other" text gives an alert with a single button, which is how the format result is
// shown. The tag is set before the alert appears because the answer is told apart by it alone.
void ZYROsdTopBarSettingView::showAlert(int tag, const std::string& title, const std::string& message,
                                        const std::string& cancel, const std::string& other) {
    std::vector<std::string> others;
    if (!other.empty()) others.push_back(other);
    auto alert = std::make_shared<ui::AlertView>(
        title, message, std::dynamic_pointer_cast<ui::AlertViewDelegate>(weak_from_this().lock()), cancel, others);
    alert->setTag(tag);
    alert->show();
}

void ZYROsdTopBarSettingView::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    const int tag = alert.tag();
    if (tag == ZYRSettingAlertVideoStandard) {
        // Handled ahead of the general check for button 1, because a cancelled choice also needs
        // work: the row already shows the new standard and has to be put back.
        answerVideoStandard(buttonIndex == 1);
        return;
    }
    // Index 1 is the confirming button, the one passed as "other". The one-button result alerts
    // have no such button, so dismissing them ends here.
    if (buttonIndex != 1) return;
    switch (tag) {
    case ZYRSettingAlertConfirmFormat:
        analytics::logEvent("FPV_GeneralSettings_Camera_Button_FormatSDCard");
        formatSDCard();
        break;
    case ZYRSettingAlertConfirmResetCamera:
        analytics::logEvent("FPV_GeneralSettings_Camera_Button_ResetCameraSettings");
        resetCameraSettings();
        break;
    case ZYRSettingAlertConfirmClearAirLine:
        analytics::logEvent("FPV_GeneralSettings_Map_Button_ClearFlightRoute");
        fnd::NotificationCenter::defaultCenter().post(kZYRGSControlsAirLineClearNotification);
        break;
    case ZYRSettingAlertGimbalCalibration: calibrateGimbal(); break;
    default: break;
    }
}

// ---- Row actions

void ZYROsdTopBarSettingView::switchOverExposedWarning(bool on) {
    logOnOff("FPV_GeneralSettings_Camera_Switcher_OverExposureWarning", on);
    // Stored as 90 or 0 instead of a boolean; the row's closure treats any nonzero number as on.
    const int value = on ? kOverExposedWarningOn : 0;
    fnd::UserDefaults::standard().setInteger(kZYRGSControlsEnableOverExposedWarningKey, value);
    auto previewer = VideoPreviewer::instance();
    // The -1 stands for "no previewer" and fails the test below, which also keeps the null pointer
    // from being used. In modes other than 0 and 1 the setting is only stored, not applied to the
    // previewer.
    const int mode = previewer ? previewer->currentCameraMode() : -1;
    if (mode == 0 || mode == 1) previewer->enableOverExposedWarning(static_cast<float>(value) / 100.0f);
}

void ZYROsdTopBarSettingView::switchVideoCaption(bool on) {
    logOnOff("FPV_GeneralSettings_Camera_Switcher_VideoCaption", on);
    auto weak = weakSelf();
    ZYRCameraLogic::sharedInstance()->setCameraVideoCaption(on, [weak, on](const ZYRPackPtr&, unsigned state) {
        // Without a reply the switch goes back to the opposite of what was asked. If turning it on
        // times out, for example, the field becomes false again and the refreshed row shows off.
        if (auto self = weak.lock()) self->setCameraVideoCaption(state == PackStateReplied ? on : !on);
    });
}

void ZYROsdTopBarSettingView::chooseGrid(std::uint32_t index) {
    static const char* const kEvents[] = {"FPV_GeneralSettings_Camera_PullDownView_ShowGrid_OFF",
                                          "FPV_GeneralSettings_Camera_PullDownView_ShowGrid_GridLines",
                                          "FPV_GeneralSettings_Camera_PullDownView_ShowGrid_Grid+Diagnoals"};
    // Protects the lookup in kEvents, which has entries for 0 to 2 only. These are also the
    // positions of the row's three items.
    if (index > 2) return;
    analytics::logEvent(kEvents[index]);
    // Carries the new index itself and goes out before the default is stored. An observer that
    // runs during the post must use this value, since the stored one is still the old.
    fnd::NotificationCenter::defaultCenter().post(kGridSwitchNotification, fnd::Value(static_cast<long long>(index)));
    fnd::UserDefaults::standard().setInteger(kZYRGSShowGridKey, index);
}

void ZYROsdTopBarSettingView::chooseAntiFlicker(std::uint32_t index) {
    static const char* const kEvents[] = {"FPV_GeneralSettings_Camera_PullDownView_Anti-Flicker_Auto",
                                          "FPV_GeneralSettings_Camera_PullDownView_Anti-Flicker_60Hz",
                                          "FPV_GeneralSettings_Camera_PullDownView_Anti-Flicker_50Hz"};
    if (index > 2) return;
    analytics::logEvent(kEvents[index]);
    // No completion handler is given and antiFlickerType_ is left alone here; the field and the
    // row follow when the subscription made in viewDidInit reports the value.
    ZYRDataManager::writeByName(kParam_Camera_AntiFlicker, fnd::Value(static_cast<long long>(index)),
                                weak_from_this().lock(), nullptr);
}

void ZYROsdTopBarSettingView::chooseQuickReview(std::uint32_t index) {
    // The highest index is 10, the last entry of quickReviewItems. The index is the duration in
    // seconds and is used unchanged for the event, the camera and the stored default, so choosing
    // "5 s" passes 5 to them.
    if (index > 10) return;
    analytics::logEvent("FPV_GeneralSettings_Camera_PullDownView_QuickReview", {{"Duration", std::to_string(index)}});
    ZYRCameraLogic::sharedInstance()->setQuickViewTime(index);
    fnd::UserDefaults::standard().setInteger(kSelectQuickViewDurationKey, index);
}

// Only asks; nothing is written until answerVideoStandard gets the answer. Until then the new
// choice exists in the row's cell alone and NTSC_PAL_mode_ keeps the old one.
void ZYROsdTopBarSettingView::chooseVideoStandard(std::uint32_t index) {
    if (index > 1) return;
    const char* standard = index == 0 ? "PAL" : "NTSC";
    analytics::logEvent(std::string("FPV_GeneralSettings_Camera_Button_NTSC/PAL_") + standard);
    showAlert(ZYRSettingAlertVideoStandard, fnd::format(text("ntsc_pal_warning"), std::string(standard)),
              text("ntsc_pal_warning_title"), text("Cancel"), text("OK"));
}

void ZYROsdTopBarSettingView::answerVideoStandard(bool ok) {
    auto cell = std::dynamic_pointer_cast<ZYROsdTopBarSelectCell>(settingsCellOf(RowVideoStandard));
    // The choice is read from the cell, so without one there is nothing to write or to put back.
    if (!cell) return;
    if (!ok) {
        // Puts the row back to the last known mode. With PAL (0) in effect and NTSC (1) tapped,
        // cancelling selects 0 again.
        cell->setSelectedIndex(NTSC_PAL_mode_);
        return;
    }
    // Copied now and captured by value, so the callback reports the standard that was sent even if
    // the cell changes in the meantime.
    const std::uint32_t chosen = cell->selectedIndex();
    auto weak = weakSelf();
    ZYRDataManager::writeByName(
        kParam_Camera_NTSCPAL, fnd::Value(static_cast<long long>(chosen)), weak_from_this().lock(),
        [weak, chosen](const std::shared_ptr<ZYRParamValue>& v, ParamState state) {
            auto self = weak.lock();
            if (!self) return;
            // On success the chosen index becomes the mode. On failure or timeout the value handed
            // to the callback is used instead, if there is one, which moves the row off the
            // rejected choice. Other states change nothing.
            if (state == ParamStateSuccess) self->setNTSC_PAL_mode(static_cast<std::uint8_t>(chosen));
            else if (v && (state == ParamStateFailed || state == ParamStateTimeout))
                self->setNTSC_PAL_mode(static_cast<std::uint8_t>(v->numberValue().toInt() & 0xFF));
        });
}

void ZYROsdTopBarSettingView::formatSDCard() {
    auto weak = weakSelf();
    ZYRPackManager::sharedInstance()->sendPack(
        ZYRBasePack::createRequest<ZYRCameraFormatSDCardPack>(), 1, [weak](const ZYRPackPtr& reply, unsigned state) {
            auto self = weak.lock();
            if (!self) return;
            // Stays null for states that are neither a timeout nor a reply, and then no alert is
            // shown. A timeout gives "FormatTimeout", a reply with result 1 "FormatFailed", both
            // under the failure tag; a reply with result 0 gives "FormatSuccess".
            const char* key = nullptr;
            int tag = ZYRSettingAlertFormatFailure;
            if (state == PackStateTimeout) key = "FormatTimeout";
            // A reply without its result byte is no success either.
            else if (state == PackStateReplied && (!reply || reply->result() != 0)) key = "FormatFailed";
            else if (state == PackStateReplied) {
                key = "FormatSuccess";
                tag = ZYRSettingAlertFormatSuccess;
            }
            if (key) self->showAlert(tag, text(key), "", text("OK"), "");
        });
}

void ZYROsdTopBarSettingView::resetCameraSettings() {
    // Sent without a reply handler, so the user is not told the outcome. Rows that mirror
    // subscribed parameters change only when the camera reports new values.
    ZYRPackManager::sharedInstance()->sendPack(ZYRCameraLoadCameraParamPack::packWithType(0), 1, nullptr);
}

// Reached only after the calibration alert is confirmed. The request goes out with no handler, so
// nothing here waits for the calibration or reports its end.
void ZYROsdTopBarSettingView::calibrateGimbal() {
    ZYRPackManager::sharedInstance()->sendPack(ZYRBasePack::createRequest<ZYRGimbalAutoCalibrationPack>());
}
