/*
 * Builds the image transmission settings as a table whose rows read mirror fields through
 * closures. Parameter subscriptions fill the mirrors, and their setters redraw a row or the whole
 * table. User actions go the other way: they write parameters or call ZYRRadioLogic, and the
 * mirrors normally follow when the parameter reports its new value. Which rows and sections show
 * is decided by closures over the channel mode, the controller's role and the product, so a change
 * of role or product needs a full reload. The page must already be owned by a shared pointer when
 * viewDidInit runs.
 */
#include "remotepanels/ZYRRadioSignalView.h"

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "analytics/Analytics.h"
#include "flightkit/ZYROsdTopBarSwitchCell.h"
#include "preferences/ZYRAppSettings.h"
#include "fnd/Format.h"
#include "fnd/NotificationCenter.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/product/ZYROrivane1.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRCustomFunctionNotifications.h"
#include "remote/ZYRRCLogic.h"
#include "remote/ZYRRadioLogic.h"
#include "remotepanels/ZYRRadioSignalViewCell.h"
#include "ui/ClassRegistry.h"
#include "ui/Strings.h"

namespace {

// The custom channel's default quality: "6Mbps(2km)".
constexpr unsigned kCustomChannelMCS = 2;

std::string radioText(const char* key) { return ui::localizedString(key); }

// With no current product the cast gives null, so the answer is false.
bool isOrivane() { return std::dynamic_pointer_cast<ZYROrivane1>(ZYRProductManager::currentProduct()) != nullptr; }

bool isPadScreen() { return UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad; }


}  // namespace

// Gives an empty pointer, without throwing, when no shared pointer owns the page.
std::weak_ptr<ZYRRadioSignalView> ZYRRadioSignalView::weakSelf() {
    return std::dynamic_pointer_cast<ZYRRadioSignalView>(weak_from_this().lock());
}

void ZYRRadioSignalView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYROsdParamSettingView::registerOutlets(outlets);
    outlets.outlet("settingTableView", settingTableView_);
}

// Unit 0 gives miles, any other unit kilometres. Both lists must keep the same order, because the
// position selects the quality: position 1 is 6 Mbps in either list.
std::vector<std::string> ZYRRadioSignalView::qualityItems(unsigned unit) {
    if (unit == 0) return {"4Mbps(1.86mi)", "6Mbps(1.24mi)", "8Mbps(0.93mi)", "10Mbps(0.43mi)"};
    return {"4Mbps(3km)", "6Mbps(2km)", "8Mbps(1.5km)", "10Mbps(0.7km)"};
}

// The texts count from 1 while the pickup row's index counts from 0, so "1" in the list stands for
// index 0.
std::vector<std::string> ZYRRadioSignalView::channelItems() {
    std::vector<std::string> items;
    const std::string name = radioText("radio_channel");
    for (int n = 1; n <= kZYRRadioChannelCount; ++n) items.push_back(fnd::format("%@ %d", name, n));
    return items;
}

void ZYRRadioSignalView::viewDidInit() {
    analytics::logEvent("FPV_ImageTransmissionSettings");
    ZYROsdParamSettingView::viewDidInit();
    setTopbarElement(kZYRTopbarElementRadioSetting);
    if (auto title = topBarTitle()) title->setText(radioText("radio_settings"));
    // The mirrors need their starting values before the table is attached, since the rows read
    // them. They are assigned directly because the setters have effects: setMcs(0) would send a
    // quality command. Starting as automatic keeps the channel and quality rows hidden until a
    // report says otherwise.
    isAuto_ = true;
    channel_ = kZYRRadioNoChannel;
    mcs_ = 0;
    isHDMIDisplayOSD_ = isDualOutput_ = isMetric_ = false;
    unit_ = 1;
    if (auto table = settingTableView()) {
        table->setBackgroundColor(ui::Color::clear());
        table->setCanCancelContentTouches(false);
        // A root view that is already set is kept.
        if (!rootView()) setRootView(table);
        ZYRSettingsTableStyle style;
        style.rowHeight = kZYRRadioRowHeight;
        style.headerHeight = kZYRRadioHeaderHeight;
        style.footerHeight = kZYRRadioFooterHeight;
        style.extraCells = {kZYRRadioSignalViewCell};
        style.fallbackCell = kZYROsdTopBarSwitchCell;
        attachSettingsTable(table, std::dynamic_pointer_cast<ZYRSettingsTable>(weak_from_this().lock()), sections(), style);
    }
    bindData();

    auto& centre = fnd::NotificationCenter::defaultCenter();
    // The notification blocks hold the page weakly, so one delivered after the page is gone does
    // nothing.
    auto weak = weakSelf();
    auto reload = [weak](const fnd::Notification&) {
        if (auto s = weak.lock()) s->reloadData();
    };
    // The link posts on its own thread; the reads and the table belong to the main one.
    observations_.push_back(centre.addObserver(
        ZYRServiceNotificationSuccess,
        [weak](const fnd::Notification&) {
            // The parameters are read again when this notification arrives; the answers reach the
            // mirrors through the subscriptions of bindData.
            if (auto s = weak.lock()) s->syncData();
        },
        fnd::Delivery::MainQueue));
    // Role and product are read by the shownWhen closures, so whole rows and sections can come or
    // go and a single-row refresh would not do.
    observations_.push_back(centre.addObserver(kZYRRCTypeChangeNotification, reload, fnd::Delivery::MainQueue));
    observations_.push_back(centre.addObserver(kZYRProductChangeNotification, reload, fnd::Delivery::MainQueue));
}

void ZYRRadioSignalView::bindData() {
    // Dropping the old subscriptions first keeps a second call from applying each report twice.
    subscriptions_.clear();
    auto watch = [this](const char* name, void (*apply)(ZYRRadioSignalView&, const fnd::Value&)) {
        subscriptions_.push_back(
            ZYRDataManager::autoRefreshByName(name, [this, apply](const std::shared_ptr<ZYRParamValue>& v, ParamState) {
                // A value not yet initialised is skipped, so the mirror keeps its starting value
                // instead of taking a meaningless one.
                if (v && v->isInit()) apply(*this, v->numberValue());
            }));
    };
    watch(kParam_OFDM_IsAuto, [](ZYRRadioSignalView& s, const fnd::Value& v) { s.setIsAuto(v.toBool()); });
    watch(kParam_OFDM_Channel,
          [](ZYRRadioSignalView& s, const fnd::Value& v) { s.setChannel(static_cast<std::uint8_t>(v.toUInt())); });
    watch(kParam_OFDM_MCS, [](ZYRRadioSignalView& s, const fnd::Value& v) { s.setMcs(static_cast<std::uint8_t>(v.toUInt())); });
    watch(kParam_DM368_DualOutput, [](ZYRRadioSignalView& s, const fnd::Value& v) { s.setIsDualOutput(v.toBool()); });
    watch(kParam_DM368_IsDisplayOsd, [](ZYRRadioSignalView& s, const fnd::Value& v) { s.setIsHDMIDisplayOSD(v.toBool()); });
    watch(kParam_DM368_IsMetric, [](ZYRRadioSignalView& s, const fnd::Value& v) { s.setIsMetric(v.toBool()); });
    // The quality texts depend on the unit; the reload makes the slider row ask for its items
    // again.
    subscriptions_.push_back(ZYRAppSettings::instance()->observeUnit([this](unsigned) { reloadData(); }));
}

// Only asks for the values. No result is handled here, so bindData has to run first for the
// answers to reach the mirrors.
void ZYRRadioSignalView::syncData() {
    for (const char* name : {kParam_OFDM_IsAuto, kParam_OFDM_Channel, kParam_OFDM_MCS, kParam_DM368_DualOutput,
                             kParam_DM368_IsDisplayOsd, kParam_DM368_IsMetric})
        ZYRDataManager::fetchByName(name);
}

void ZYRRadioSignalView::setIsShow(bool show, bool animated) {
    // Repeated calls with the same state stop here, so the parameters are not fetched again and
    // the RSSI push is not switched again.
    if (show == isShow()) return;
    ZYROsdParamSettingView::setIsShow(show, animated);
    if (show) syncData();
    // The push follows visibility: on while the page shows, off once it hides.
    ZYRRadioLogic::sharedInstance()->controlRssiPush(show);
}

void ZYRRadioSignalView::reloadData() { reloadSettingsTable(); }

// Both conditions are needed: a controller of type 1 does not count as a slave while the slave
// function is closed.
bool ZYRRadioSignalView::isSlave() {
    auto rc = ZYRRCLogic::sharedInstance();
    return rc->isSlaverFuncOpen() && rc->rcType() == 1;
}

// ---- Mirrors: a slave's table shows none of them

void ZYRRadioSignalView::setIsAuto(bool on) {
    isAuto_ = on;
    // The mode decides whether the channel and quality rows exist at all, so the whole table is
    // reloaded rather than one row.
    if (!isSlave()) reloadData();
}

void ZYRRadioSignalView::setChannel(std::uint32_t channel) {
    channel_ = channel;
    // The new channel changes one row only, found by its id.
    if (!isSlave()) refreshSettingsRow(static_cast<int>(Row::ChannelList));
}

void ZYRRadioSignalView::setMcs(std::uint32_t mcs) {
    mcs_ = mcs;
    // Quality numbers start at 1, so a reported 0 is answered by sending 1. The mirror holds 0
    // until the next report, and the slider shows that as its first position.
    if (mcs == 0) ZYRRadioLogic::sharedInstance()->setRadioMCS(1);
    if (!isSlave()) refreshSettingsRow(static_cast<int>(Row::Quality));
}

void ZYRRadioSignalView::setIsDualOutput(bool on) {
    isDualOutput_ = on;
    if (!isSlave()) refreshSettingsRow(static_cast<int>(Row::DualOutput));
}

void ZYRRadioSignalView::setIsHDMIDisplayOSD(bool on) {
    isHDMIDisplayOSD_ = on;
    if (!isSlave()) refreshSettingsRow(static_cast<int>(Row::HDMIDisplayOSD));
}

void ZYRRadioSignalView::setIsMetric(bool on) {
    isMetric_ = on;
    if (!isSlave()) refreshSettingsRow(static_cast<int>(Row::Metric));
}

// ---- Rows: the channel mode (a master's), the channel, the HDMI output

ZYRRadioSignalView::Row ZYRRadioSignalView::rowAt(int section, int row) const {
    // The id was given by named() when the row was built. A position without a row gives
    // Row::None.
    const auto found = settingsRowAt(ui::IndexPath(section, row));
    return found ? static_cast<Row>(found->id) : Row::None;
}

// Builds the three HDMI switches with a visibility rule chosen by the caller, since two sections
// use them. The helper captures shown by reference, which is fine because it is used only before
// this function returns; each row is handed the rule itself.
std::vector<ZYRSettingsRow> ZYRRadioSignalView::videoRows(std::function<bool()> shown) {
    auto row = [&shown](const char* title, Row name, std::function<bool()> on, std::function<void(bool)> switched) {
        return ZYRSettingsRow::toggle(title, std::move(on), std::move(switched))
            .named(static_cast<int>(name))
            .shownWhen(shown)
            .withoutHighlight();
    };
    return {
        row("radio_hdmi_double", Row::DualOutput, [this] { return isDualOutput_; }, [this](bool on) { switchDualOutput(on); }),
        row("radio_hdmi_osd", Row::HDMIDisplayOSD, [this] { return isHDMIDisplayOSD_; },
            [this](bool on) { switchHDMIDisplayOSD(on); }),
        row("radio_hdmi_metric", Row::Metric, [this] { return isMetric_; }, [this](bool on) { switchMetric(on); }),
    };
}

ZYRSettingsSection ZYRRadioSignalView::channelSection() {
    // Read each time the table asks, not once at construction, so the rows follow the current
    // mode.
    auto custom = [this] { return !isAuto_; };
    auto chart = ZYRSettingsRow::custom(kZYRRadioSignalViewCell, [this](ui::TableViewCell& cell) {
        // The cell is checked by type before use. Illegal points are shown in the custom mode
        // only.
        if (auto* c = dynamic_cast<ZYRRadioSignalViewCell*>(&cell))
            if (auto snr = c->snrView()) snr->setShowIllegalPoints(!isAuto_);
    });
    // The pickup row's index is the channel value itself, in both directions, with no offset.
    auto list = ZYRSettingsRow::pickup("radio_select_channel", channelItems, [this] { return std::int64_t{channel_}; },
                                       [this](std::uint32_t index) { selectChannel(index); });
    // The slider's position is the quality number less one: MCS 2 sits at position 1, and
    // selectQuality adds the one back. A quality of 0 is also placed at position 0 instead of
    // going below the range.
    auto quality = ZYRSettingsRow::slider(
        "radio_select_mcs",
        [this] {
            // The unit is read afresh each time the items are requested, so a reload after a unit
            // change shows the right distances.
            unit_ = static_cast<int>(ZYRAppSettings::instance()->unit());
            return qualityItems(static_cast<unsigned>(unit_));
        },
        [this] { return std::int64_t{mcs_ >= 1 ? mcs_ - 1 : 0}; }, [this](std::uint32_t index) { selectQuality(index); });
    return ZYRSettingsSection::of({
                                      std::move(chart)
                                          .named(static_cast<int>(Row::Chart))
                                          .tall([] { return isPadScreen() ? kZYRRadioChartRowHeightPad : kZYRRadioChartRowHeight; })
                                          .withoutHighlight(),
                                      std::move(list).named(static_cast<int>(Row::ChannelList)).shownWhen(custom).withoutHighlight(),
                                      std::move(quality)
                                          .named(static_cast<int>(Row::Quality))
                                          .shownWhen(custom)
                                          .tall([] { return kZYRRadioQualityRowHeight; })
                                          .withoutHighlight(),
                                  })
        .shownWhen([] { return !(isSlave() && isOrivane()); });
}

// The first section holds the mode selector for a master and the HDMI switches for a slave. A
// master on an Orivane1 product gets the switches in a section of their own at the end. The two
// sets of switches share their row ids, but their conditions exclude each other, so at most one
// set is visible.
std::vector<ZYRSettingsSection> ZYRRadioSignalView::sections() {
    auto mode = ZYRSettingsRow::select("radio_channel", {"radio_channel_auto", "radio_channel_custom"},
                                       [this] { return isAuto_ ? 0 : 1; },
                                       [this](std::uint32_t index) { selectChannelMode(index); })
                    .named(static_cast<int>(Row::ChannelMode))
                    .shownWhen([] { return !isSlave(); })
                    .withoutHighlight();
    std::vector<ZYRSettingsRow> first = videoRows(isSlave);
    first.insert(first.begin(), std::move(mode));
    auto video = ZYRSettingsSection::of(videoRows([] { return true; })).shownWhen([] { return isOrivane() && !isSlave(); });
    return {ZYRSettingsSection::of(std::move(first)), channelSection(), std::move(video)};
}

// ---- Actions

void ZYRRadioSignalView::write(const char* name, const fnd::Value& value) {
    // The page is passed as the target and no completion is given, so a new value comes back only
    // through the subscriptions.
    ZYRDataManager::writeByName(name, value, weak_from_this().lock(), nullptr);
}

// Automatic is written at once. Custom only opens a question here; nothing is sent until
// alertViewClickedButtonAtIndex receives the agreement.
void ZYRRadioSignalView::selectChannelMode(std::uint32_t index) {
    if (index == 0) {
        analytics::logEvent("FPV_ImageTransmissionSettings_Channel_Button_Auto");
        write(kParam_OFDM_IsAuto, fnd::Value(1));
        return;
    }
    analytics::logEvent("FPV_ImageTransmissionSettings_Channel_Button_Custom");
    auto alert = std::make_shared<ui::AlertView>(radioText("radio_channel_custom_warning_title"),
                                                 radioText("radio_channel_custom_warning"),
                                                 std::dynamic_pointer_cast<ui::AlertViewDelegate>(weakSelf().lock()),
                                                 radioText("disagree"), std::vector<std::string>{radioText("agree")});
    // The tag is how the delegate method recognises this alert.
    alert->setTag(kZYRRadioCustomChannelAlertTag);
    alert->show();
}

void ZYRRadioSignalView::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    if (alert.tag() != kZYRRadioCustomChannelAlertTag) return;
    if (buttonIndex == 0) {
        // Refused: nothing is written. Setting the mirror reloads a master's table, so the
        // selector, which reads isAuto_, stands on automatic again.
        setIsAuto(true);
        return;
    }
    // Agreed: the automatic mode is switched off first, then the default quality is sent. The
    // mirror is not set here, so the custom rows appear once the parameter reports the change.
    write(kParam_OFDM_IsAuto, fnd::Value(0));
    ZYRRadioLogic::sharedInstance()->setRadioMCS(kCustomChannelMCS);
}

void ZYRRadioSignalView::selectChannel(std::uint32_t index) {
    analytics::logEvent("FPV_ImageTransmissionSettings_PullDownView_SelectChannel");
    write(kParam_OFDM_Channel, fnd::Value(static_cast<unsigned long long>(index)));
}

void ZYRRadioSignalView::selectQuality(std::uint32_t index) {
    analytics::logEvent("FPV_ImageTransmissionSettings_Slider_ImageTransmissionQuality");
    // Positions count from 0 and qualities from 1: choosing the third item, index 2, sends 3.
    ZYRRadioLogic::sharedInstance()->setRadioMCS(index + 1);
}

void ZYRRadioSignalView::switchDualOutput(bool on) {
    analytics::logEvent(on ? "FPV_ImageTransmissionSettings_Switcher_DualOutput_ON"
                           : "FPV_ImageTransmissionSettings_Switcher_DualOutput_OFF");
    // Unlike the other two switches, this one also tells ZYRRadioLogic, before the parameter is
    // written.
    ZYRRadioLogic::sharedInstance()->setDualOutput(on);
    write(kParam_DM368_DualOutput, fnd::Value(on));
}

void ZYRRadioSignalView::switchHDMIDisplayOSD(bool on) {
    analytics::logEvent(on ? "FPV_ImageTransmissionSettings_Switcher_DisplayOSDOnHDMIOutput_ON"
                           : "FPV_ImageTransmissionSettings_Switcher_DisplayOSDOnHDMIOutput_OFF");
    write(kParam_DM368_IsDisplayOsd, fnd::Value(on));
}

void ZYRRadioSignalView::switchMetric(bool on) { write(kParam_DM368_IsMetric, fnd::Value(on)); }
