/*
 * Shows the aircraft battery's readings, warning levels, self-discharge delay and history, and
 * passes changed settings on. viewDidInit prepares the look, clears the values and starts the
 * observers; setIsShow starts and stops the battery push, and refreshData asks for what has not
 * been read yet. Losing the MC connection puts the readings back to unknown. Both warning levels
 * are held twice, as last reported and as being chosen, with -1 for unknown. A slider's methods
 * run in the order down, drag, up, and the up step gives the chosen level to the delegate.
 */
#include "aircraft/battery/ZYRAircraftBatteryNewView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "analytics/Analytics.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/NSString+ZYRCenterPack.h"
#include "protocol/commands/ZYRCenterCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/product/ZYROrivane1.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRLinkState.h"
#include "ui/AttributedFormat.h"
#include "ui/Control.h"
#include "ui/Layer.h"
#include "ui/Strings.h"

namespace {

// The low level runs from 15 to 50 percent. The critical one starts at 10 and has no fixed upper
// end: it reaches up to the low level, so its slider's scale changes with the other slider.
constexpr int kBatteryLowMin = 15, kBatteryLowMax = 50, kBatterySeriousMin = 10;
constexpr const char* kBatteryUnknown = "N/A";
constexpr std::uint32_t kBatteryCellsFirstFamily = 6, kBatteryCellsOther = 4;
constexpr double kBatteryBoxRadius = 5.0, kBatteryTrackCap = 4.0;
constexpr float kBatteryWarningFade = 0.3f;

// The arguments must match the format exactly, as with printf. Text beyond 63 characters is cut
// off, which the short numbers formatted here do not reach.
template <class... A>
std::string batteryFormat(const char* format, A... args) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

void batterySetText(const std::shared_ptr<ZYRLabel>& label, const std::string& text) {
    if (label) label->setText(text);
}

// A value in white and its unit in grey, larger on the pad.
void batterySetValue(const std::shared_ptr<ZYRLabel>& label, const std::string& value, const char* unit) {
    if (!label) return;
    const float valueSize = UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad ? 25.f : 18.f;
    label->setAttributedText(NSAttributedStringZYRUIKit::getValueUnitStringWithValueString(
        value, unit, ui::Color::white(), UIColorZYRUIKit::colorWithR(171, 171, 171, 1), valueSize, 15.f));
}

// The cached one-byte level of the parameter store, when valid.
std::optional<std::uint8_t> batteryCachedLevel(const std::string& name) {
    auto v = ZYRDataManager::paramValueByName(name);
    if (!v || !v->isInit()) return std::nullopt;
    // A value that does not convert becomes -1 and is dropped with everything else that does not
    // fit a byte: 300 gives no level instead of wrapping round to 44.
    const long long n = v->numberValue().toInt(-1);
    if (n < 0 || n > 255) return std::nullopt;
    return static_cast<std::uint8_t>(n);
}

// The number and word font sizes of the delay list by screen type.
std::pair<float, float> batteryDayFontSizes() {
    switch (UIDeviceZYRUIKit::currentScreen()) {
    case ZYRScreenTypeIPhone5: return {17.f, 10.f};
    case ZYRScreenTypeIPhone6: return {19.f, 12.f};
    case ZYRScreenTypeIPhone6Plus: return {21.f, 14.f};
    // Covers the pad and any screen type not listed above.
    default: return {20.f, 13.f};
    }
}

void batteryBox(const std::shared_ptr<ui::View>& box, bool clips) {
    if (!box) return;
    box->layer()->setBorderWidth(1.0);
    box->layer()->setBorderColor(ui::Color::white().withAlpha(0.2));
    box->layer()->setCornerRadius(kBatteryBoxRadius);
    // Clipping makes the box's content follow the rounded corners; without it only the box's own
    // background and border are rounded.
    if (clips) box->setClipsToBounds(true);
}

void batterySliderImages(const std::shared_ptr<ui::Slider>& slider, const char* below) {
    if (!slider) return;
    const ui::EdgeInsets caps{0, kBatteryTrackCap, 0, kBatteryTrackCap};
    slider->setThumbImage(ui::Image::named("osd_aircraftBattery_slider_thumb_icon.png"));
    // An image that is not found is skipped, since resizable is called on it. The caps keep the
    // track's rounded ends from being stretched with its middle.
    if (auto white = ui::Image::named("osd_aircraftBattery_slider_trackImage_white.png"))
        slider->setMaximumTrackImage(white->resizable(caps));
    if (auto track = ui::Image::named(below)) slider->setMinimumTrackImage(track->resizable(caps));
}

}  // namespace

// The strings are the names by which a layout reaches the members and handlers, so a change to one
// has to be made in the layout too. The base class registers its own outlets first.
void ZYRAircraftBatteryNewView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYROsdParamSettingView::registerOutlets(outlets);
    outlets.outlet("batteryVoltageLabel", batteryVoltageLabel_);
    outlets.outlet("currentBatteryLabel", currentBatteryLabel_);
    outlets.outlet("fullBatteryLabel", fullBatteryLabel_);
    outlets.outlet("batteryLifeLabel", batteryLifeLabel_);
    outlets.outlet("chargingTimesLabel", chargingTimesLabel_);
    outlets.outlet("batteryTemperatureLabel", batteryTemperatureLabel_);
    outlets.outlet("flightTimeLabel", flightTimeLabel_);
    outlets.outlet("seriousNumLabel", seriousNumLabel_);
    outlets.outlet("productDateLabel", productDateLabel_);
    outlets.outlet("lowBatteryWarningLabel", lowBatteryWarningLabel_);
    outlets.outlet("seriousLowBatteryWarningLabel", seriousLowBatteryWarningLabel_);
    outlets.outlet("batteryVoltageTitleLabel", batteryVoltageTitleLabel_);
    outlets.outlet("currentBatteryTitleLabel", currentBatteryTitleLabel_);
    outlets.outlet("fullBatteryTitleLabel", fullBatteryTitleLabel_);
    outlets.outlet("batteryLifeTitleLabel", batteryLifeTitleLabel_);
    outlets.outlet("chargingTimesTitleLabel", chargingTimesTitleLabel_);
    outlets.outlet("batteryTemperatureTitleLabel", batteryTemperatureTitleLabel_);
    outlets.outlet("flightTimeTitleLabel", flightTimeTitleLabel_);
    outlets.outlet("seriousNumberTitleLabel", seriousNumberTitleLabel_);
    outlets.outlet("productDateTitleLabel", productDateTitleLabel_);
    outlets.outlet("lowBatteryWarningTitleLabel", lowBatteryWarningTitleLabel_);
    outlets.outlet("seriousLowBatteryTitleWarningLabel", seriousLowBatteryTitleWarningLabel_);
    outlets.outlet("selfDischareInfoLabel", selfDischareInfoLabel_);
    outlets.outlet("selfDischargePullDownButton", selfDischargePullDownButton_);
    outlets.outlet("batteryGroupView", batteryGroupView_);
    outlets.outlet("batteryHistoryView", batteryHistoryView_);
    outlets.outlet("batteryStateView", batteryStateView_);
    outlets.outlet("batteryDetailView", batteryDetailView_);
    outlets.outlet("batteryInfoView", batteryInfoView_);
    outlets.outlet("warningView", warningView_);
    outlets.outlet("seriousNumBgView", seriousNumBgView_);
    outlets.outlet("productDateBgView", productDateBgView_);
    outlets.outlet("warningBgView", warningBgView_);
    outlets.outlet("warningIcon", warningIcon_);
    outlets.outlet("warningTitleLabel", warningTitleLabel_);
    outlets.outlet("batteryLeftTimeView", batteryLeftTimeView_);
    outlets.outlet("productDateView", productDateView_);
    outlets.outlet("lowBatteryWarningSlider", lowBatteryWarningSlider_);
    outlets.outlet("seriousBatteryWarningSlider", seriousBatteryWarningSlider_);
    outlets.action("handleLowBatteryWarningSlider:", [this](ui::Control&, const ui::Event*) { handleLowBatteryWarningSlider(); });
    outlets.action("handleSeriousBatteryWarningSlider:",
                   [this](ui::Control&, const ui::Event*) { handleSeriousBatteryWarningSlider(); });
    outlets.action("lowBatteryWarningSliderDown:", [this](ui::Control&, const ui::Event*) { lowBatteryWarningSliderDown(); });
    outlets.action("seriousBatteryWarningSliderDown:",
                   [this](ui::Control&, const ui::Event*) { seriousBatteryWarningSliderDown(); });
    outlets.action("lowBatteryWarningSliderUp:", [this](ui::Control&, const ui::Event*) { lowBatteryWarningSliderUp(); });
    outlets.action("seriousBatteryWarningSliderUp:", [this](ui::Control&, const ui::Event*) { seriousBatteryWarningSliderUp(); });
    outlets.action("historyInfoAction:", [this](ui::Control&, const ui::Event*) { historyInfoAction(); });
}

// Looks a title label up by its outlet name, so that UIElementsLocalizeSetting can pair names with
// text keys in one table. The entries point to the members, so the label is the one connected at
// the time of the call. An unknown name and an unconnected label both give null.
std::shared_ptr<ZYRLabel> ZYRAircraftBatteryNewView::titleLabelNamed(const std::string& outlet) const {
    const std::pair<const char*, const std::weak_ptr<ZYRLabel>*> titles[] = {
        {"batteryVoltageTitleLabel", &batteryVoltageTitleLabel_},
        {"currentBatteryTitleLabel", &currentBatteryTitleLabel_},
        {"fullBatteryTitleLabel", &fullBatteryTitleLabel_},
        {"batteryLifeTitleLabel", &batteryLifeTitleLabel_},
        {"chargingTimesTitleLabel", &chargingTimesTitleLabel_},
        {"batteryTemperatureTitleLabel", &batteryTemperatureTitleLabel_},
        {"flightTimeTitleLabel", &flightTimeTitleLabel_},
        {"seriousNumberTitleLabel", &seriousNumberTitleLabel_},
        {"productDateTitleLabel", &productDateTitleLabel_},
        {"lowBatteryWarningTitleLabel", &lowBatteryWarningTitleLabel_},
        {"seriousLowBatteryTitleWarningLabel", &seriousLowBatteryTitleWarningLabel_},
    };
    for (const auto& [name, label] : titles)
        if (outlet == name) return label->lock();
    return nullptr;
}

// Gives null until a shared pointer owns the panel, so it is of no use in a constructor. The cast
// is needed because the weak pointer comes from a base class.
std::shared_ptr<ZYRAircraftBatteryNewView> ZYRAircraftBatteryNewView::selfPanelPtr() {
    return std::dynamic_pointer_cast<ZYRAircraftBatteryNewView>(weak_from_this().lock());
}

// The order matters: the delay list gets its items before the reset selects one of them, and the
// reset comes before the cached levels, which it would otherwise wipe out.
void ZYRAircraftBatteryNewView::viewDidInit() {
    ZYROsdParamSettingView::viewDidInit();
    analytics::logEvent("FPV_AircraftBattery");
    setTopbarElement(kZYRTopbarElementAircraftBattery);
    setupCustomUI();
    setupPullDownButton();
    UIElementsLocalizeSetting();
    updateWarningViewWithData(false);
    resetValuesOfUIElements();
    refreshBatteryType();
    // Delivered on the main queue because the handler changes views and calls refreshData, which
    // asserts the main thread. The returned observation is kept in a member, as its lifetime
    // decides how long the panel listens.
    connectionObservation_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRDeviceConnectionNotification,
        [this](const fnd::Notification& note) {
            const auto* name = note.objectAs<std::string>();
            // The notification serves several devices; one without a name or for a device other
            // than "MC" is ignored.
            if (!name || *name != "MC") return;
            const fnd::Value* connected = note.userInfo.find("isConnected");
            // A notification without the isConnected entry counts as a lost connection.
            receiveDeviceConnection(connected && connected->toBool(false));
        },
        fnd::Delivery::MainQueue);
    productObservation_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRProductChangeNotification, [this](const fnd::Notification&) { refreshBatteryType(); },
        fnd::Delivery::MainQueue);
    // Nothing is drawn after the first of these two calls, because updateVoltageWarningSlider
    // waits until both levels are known; the second call draws both. Without a link both calls
    // return early and the sliders stay disabled.
    if (auto serious = batteryCachedLevel(kParam_MC_SeriousVoltageWarning)) updateSeriousVoltageWarningValue(*serious);
    if (auto low = batteryCachedLevel(kParam_MC_VoltageWarning)) updateVoltageWarningValue(*low);
}

void ZYRAircraftBatteryNewView::setupCustomUI() {
    for (const auto& label : {chargingTimesLabel(), lowBatteryWarningLabel(), seriousLowBatteryWarningLabel(),
                              flightTimeLabel()})
        if (label) setFontByCustom(*label, ZYRCustomFontDemi);
    for (const auto& label : {seriousNumLabel(), productDateLabel()})
        if (label) setFontByCustom(*label, ZYRCustomFontBook);
    batteryBox(batteryStateView(), false);
    batteryBox(batteryDetailView(), false);
    batteryBox(batteryInfoView(), false);
    // The only box that clips, so that the coloured background inside it does not stick out at the
    // corners.
    batteryBox(warningView(), true);
    for (const auto& bg : {seriousNumBgView(), productDateBgView()})
        if (bg) bg->layer()->setCornerRadius(kBatteryBoxRadius);
    batterySliderImages(lowBatteryWarningSlider(), "osd_aircraftBattery_slider_trackImage_yellow.png");
    batterySliderImages(seriousBatteryWarningSlider(), "osd_aircraftBattery_slider_trackImage_red.png");
    isPressingLowBatterySlider_ = isPressingSeriousBatterySlider_ = false;
}

// Builds the list of days. The entry at index 0 reads 1 day, so index plus one is the number of
// days; updateSelfDischargeDay and didPullDownButton both rely on this.
void ZYRAircraftBatteryNewView::setupPullDownButton() {
    auto list = selfDischargePullDownButton();
    if (!list) return;
    const auto [numberSize, wordSize] = batteryDayFontSizes();
    const std::string word = ui::localizedString("ZYRAircraftBatteryView_Day");
    std::vector<ZYRPullDownItem> items;
    for (unsigned i = 0; i < kSelfDischargeItems; ++i) {
        ui::TextAttributes number, unit;
        number.font = UIFontZYRUIKit::fontWithCustom(ZYRCustomFontDemi, numberSize);
        number.color = ui::Color::white();
        unit.font = UIFontZYRUIKit::fontWithCustom(ZYRCustomFontDemi, wordSize);
        unit.color = UIColorZYRUIKit::colorWithR(155, 155, 155, 1);
        items.push_back(ui::attributedFormat("%@ %@", {ui::AttributedString(batteryFormat("%d", int(i + 1)), number),
                                                      ui::AttributedString(word, unit)}));
    }
    list->setItems(std::move(items));
    // The list gets a weak pointer, so it does not keep the panel alive.
    list->setDelegate(std::weak_ptr<ZYRPullDownButtonDelegate>(selfPanelPtr()));
}

void ZYRAircraftBatteryNewView::UIElementsLocalizeSetting() {
    if (auto title = topBarTitle()) title->setText(ui::localizedString("ZYRAircraftBatteryView_title"));
    const std::pair<const char*, const char*> texts[] = {
        {"batteryVoltageTitleLabel", "ZYRAircraftBatteryView_batteryVoltage"},
        {"currentBatteryTitleLabel", "ZYRAircraftBatteryView_currentBattery"},
        {"fullBatteryTitleLabel", "ZYRAircraftBatteryView_fullBattery"},
        {"batteryLifeTitleLabel", "ZYRAircraftBatteryView_batteryLife"},
        {"lowBatteryWarningTitleLabel", "ZYRAircraftBatteryView_lowBatteryWarning"},
        {"flightTimeTitleLabel", "ZYRAircraftBatteryView_flightTime"},
        {"seriousLowBatteryTitleWarningLabel", "ZYRAircraftBatteryView_seriousLowBatteryWarning"},
        {"batteryTemperatureTitleLabel", "ZYRAircraftBatteryView_Temperature"},
        {"chargingTimesTitleLabel", "ZYRAircraftBatteryView_ChargingTimes"},
        {"seriousNumberTitleLabel", "ZYRAircraftBatteryView_SeriousNumber"},
        {"productDateTitleLabel", "ZYRAircraftBatteryView_ProductDate"},
    };
    for (const auto& [outlet, key] : texts) batterySetText(titleLabelNamed(outlet), ui::localizedString(key));
    batterySetText(selfDischareInfoLabel(), ui::localizedString("ZYRAircraftBatteryView_SelfDischarge"));
}

// Switches between the discharge warning and the plain state. Background, icon and title change
// together, so a caller needs only the one flag.
void ZYRAircraftBatteryNewView::updateWarningViewWithData(bool warning) {
    if (auto bg = warningBgView())
        animateBgColorTo(*bg, warning ? ui::Color::rgb(128, 0, 0, 0.3) : ui::Color::white().withAlpha(0.5),
                         kBatteryWarningFade);
    if (auto icon = warningIcon()) icon->setHidden(!warning);
    batterySetText(warningTitleLabel(), ui::localizedString(warning ? "ZYRAircraftBatteryView_DischargeWarning"
                                                                    : "ZYRAircraftBatteryView_WarningButton"));
}

// Runs at setup and again at each product change. The cast also accepts classes derived from
// ZYROrivane1, which get 6 cells; any other product, or none at all, gives 4.
void ZYRAircraftBatteryNewView::refreshBatteryType() {
    const bool firstFamily = std::dynamic_pointer_cast<ZYROrivane1>(ZYRProductManager::currentProduct()) != nullptr;
    if (auto group = batteryGroupView()) group->setSingleBatteryNum(firstFamily ? kBatteryCellsFirstFamily : kBatteryCellsOther);
}

void ZYRAircraftBatteryNewView::setIsShow(bool show, bool animated) {
    // A repeated call with the same state must not start or stop the refresh a second time.
    if (show == isShow()) return;
    ZYROsdParamSettingView::setIsShow(show, animated);
    if (show) refreshData();
    else stopRefreshData();
}

// Can be called repeatedly, on showing and on reconnecting: each of its three parts first checks
// whether its work is already done.
void ZYRAircraftBatteryNewView::refreshData() {
    ZYR_ASSERT_MAIN_THREAD();
    // The flag is set only by a good reply, so after a failed request the next refresh asks again.
    if (!getSelfDischargeDay_) requestSelfDischargeDay();
    if (auto history = batteryHistoryView(); history && !history->isInitHistoryInfo()) requestBatteryHistory();
    // Without this check a second call would replace the running observation with a new one.
    if (!batteryPushObservation_) {
        batteryPushObservation_ = ZYRPackManager::sharedInstance()->listenPackClass<ZYRCenterPushBatteryCommonInfoPack>(
            [this](const std::shared_ptr<ZYRCenterPushBatteryCommonInfoPack>& pack) {
                const auto info = pack->requestRecord();
                // With the push's own connection state, so a connection fault stays shown.
                if (auto history = batteryHistoryView()) history->updateBatteryCurrentInfo(info.state.word, info.connectState);
            });
    }
}

// Dropping the observation ends the push. The reset also lets the next refreshData listen again.
void ZYRAircraftBatteryNewView::stopRefreshData() { batteryPushObservation_.reset(); }

void ZYRAircraftBatteryNewView::requestSelfDischargeDay() {
    auto pack = ZYRCenterBatterySelfDischargePack::packOfRequestData();
    pack->setRetryTime(kBatteryPackRetries);
    // The reply can arrive after the panel is gone, so the callback holds a weak pointer and does
    // nothing when it no longer locks.
    std::weak_ptr<ZYRAircraftBatteryNewView> weak = selfPanelPtr();
    ZYRPackManager::sharedInstance()->sendPack(pack, [weak](const ZYRPackPtr& reply, unsigned state) {
        auto self = weak.lock();
        // Only a reply that carries the days counts as read.
        if (!self || state != PackStateReplied || !reply || reply->result() != 0 || reply->bodyLength() < 1) return;
        const std::uint8_t days = reply->u8At(0);
        self->updateSelfDischargeDay(days);
        // Kept as the last confirmed value, to which didPullDownButton returns when a later
        // setting fails.
        self->currentSelfDischargeDay_ = days;
        self->getSelfDischargeDay_ = true;
    });
}

// Reads the whole history record in one request. The arrival mark belongs to the history page and
// is set by its update method, so a failed request leaves it clear.
void ZYRAircraftBatteryNewView::requestBatteryHistory() {
    auto pack = ZYRBasePack::createRequest<ZYRCenterRequestBatteryHistoryStatePack>();
    pack->setRetryTime(kBatteryPackRetries);
    std::weak_ptr<ZYRAircraftBatteryNewView> weak = selfPanelPtr();
    ZYRPackManager::sharedInstance()->sendPack(pack, [weak](const ZYRPackPtr& reply, unsigned state) {
        auto self = weak.lock();
        // A short record is no history: the next opening asks again.
        if (!self || state != PackStateReplied || !reply || reply->result() != 0 ||
            reply->bodyLength() < static_cast<int>(sizeof(BatteryHistoryInfo)))
            return;
        BatteryHistoryInfo history{};
        // The length was checked above, so the copy stays within the reply's body.
        std::memcpy(&history, reply->body(), sizeof history);
        if (auto page = self->batteryHistoryView()) page->updateBatteryHistoryInfo(history);
    });
}

// Selects an entry and remembers it. An index outside the list, or a missing list, changes neither
// the selection nor the remembered index.
void ZYRAircraftBatteryNewView::showSelfDischargeIndex(unsigned index) {
    auto list = selfDischargePullDownButton();
    if (!list || index >= kSelfDischargeItems) return;
    list->setSelectedIndex(index);
    shownSelfDischargeIndex_ = index;
}

void ZYRAircraftBatteryNewView::updateSelfDischargeDay(std::uint8_t days) {
    // Zero has no entry in the list and would underflow in the subtraction below, so the selection
    // stays as it is.
    if (days == 0) return;
    // 3 days select index 2; more days than the list offers select its last entry.
    showSelfDischargeIndex(days > kSelfDischargeItems ? kSelfDischargeItems - 1 : days - 1u);
}

// Sends the chosen number of days and shows what the reply reports, which need not be the number
// asked for. shownSelfDischargeIndex_ is left alone until then, so it still holds the earlier
// entry if the request fails.
void ZYRAircraftBatteryNewView::didPullDownButton(ZYRPullDownView&, unsigned selectIndex) {
    analytics::logEvent("FPV_AircraftBattery_PullDownView_TimeToDischarge");
    if (selectIndex >= kSelfDischargeItems) return;
    // The first entry, index 0, is sent as 1 day.
    auto pack = ZYRCenterBatterySelfDischargePack::packOfSettingData(static_cast<std::uint8_t>(selectIndex + 1));
    pack->setRetryTime(kBatteryPackRetries);
    std::weak_ptr<ZYRAircraftBatteryNewView> weak = selfPanelPtr();
    ZYRPackManager::sharedInstance()->sendPack(pack, [weak](const ZYRPackPtr& reply, unsigned state) {
        auto self = weak.lock();
        if (!self) return;
        // The length is checked before the byte is read; a reply with an error result or without
        // the days is handled like no reply.
        if (state == PackStateReplied && reply && reply->result() == 0 && reply->bodyLength() >= 1) {
            const std::uint8_t days = reply->u8At(0);
            self->updateSelfDischargeDay(days);
            self->currentSelfDischargeDay_ = days;
            return;
        }
        // Back to what the battery confirmed last, or to what was shown before the choice.
        if (self->currentSelfDischargeDay_ != 0) self->updateSelfDischargeDay(self->currentSelfDischargeDay_);
        else self->showSelfDischargeIndex(self->shownSelfDischargeIndex_);
    });
}

void ZYRAircraftBatteryNewView::historyInfoAction() {
    analytics::logEvent("FPV_AircraftBattery_Button_History");
    // Without a history page nothing is pushed, though the event above is still logged.
    if (auto page = batteryHistoryView()) pushView(page, ui::localizedString("ZYRAircraftBatteryView_HistoryInfoTitle"));
}

// Reacts to the flight controller coming or going. A reconnection reads again only what the reset
// marked as missing.
void ZYRAircraftBatteryNewView::receiveDeviceConnection(bool mcConnected) {
    if (mcConnected) {
        refreshData();
        return;
    }
    resetValuesOfUIElements();
    // Makes the refresh after the next connection ask for the days again, since a different
    // battery may be fitted by then.
    getSelfDischargeDay_ = false;
}

// Returns the panel to the state before any data, both at setup and when the connection is lost.
void ZYRAircraftBatteryNewView::resetValuesOfUIElements() {
    // The production date and the cells too: nothing of the lost battery stays shown.
    for (const auto& label : {batteryVoltageLabel(), currentBatteryLabel(), fullBatteryLabel(), batteryLifeLabel(),
                              chargingTimesLabel(), batteryTemperatureLabel(), flightTimeLabel(), seriousNumLabel(),
                              productDateLabel(), lowBatteryWarningLabel(), seriousLowBatteryWarningLabel()})
        batterySetText(label, kBatteryUnknown);
    if (auto group = batteryGroupView()) {
        for (const auto& label : group->singleVoltageLabels()) label->setText(kBatteryUnknown);
        // The gauge has no unknown state, so its lowest voltage stands for empty.
        for (const auto& gauge : group->singleBatteryViews()) gauge->setCurrentVoltage(gauge->minVoltage());
    }
    // -1 lies outside any percentage and marks a level as unknown. The slider methods test for it
    // before they draw, enable or send.
    lowBatteryVoltagePercent_ = seriousLowBatteryVoltagePercent_ = -1;
    changeLowBatteryVoltagePercent_ = changeSeriousLowBatteryVoltagePercent_ = -1;
    for (const auto& slider : {lowBatteryWarningSlider(), seriousBatteryWarningSlider()}) {
        if (!slider) continue;
        slider->setValue(0);
        // Stays disabled until updateVoltageWarningValue or updateSeriousVoltageWarningValue
        // brings a level for it.
        setCustomEnable(*slider, false);
    }
    if (auto history = batteryHistoryView()) {
        // The cleared mark makes the history rows read N/A and lets the next refreshData request
        // the record again. The reload has to follow it, or the old rows would stay visible.
        history->setIsInitHistoryInfo(false);
        if (auto table = history->tableView()) table->reloadData();
    }
    // Also replaces the remembered index, so a failed setting cannot bring back an entry from
    // before the reset.
    showSelfDischargeIndex(kSelfDischargeResetIndex);
}

// Spreads one battery push over the labels, the history page and the cell gauges. Main thread
// only.
void ZYRAircraftBatteryNewView::updateDataWithZYRCenterPushBatteryCommonInfoStruct(ZYRCenterPushBatteryCommonInfoStruct info) {
    ZYR_ASSERT_MAIN_THREAD();
    // The push carries thousandths of a volt: 15200 is shown as 15.2 V.
    batterySetValue(batteryVoltageLabel(), batteryFormat("%0.1f", info.currentVoltage / 1000.0), "V");
    batterySetValue(currentBatteryLabel(), batteryFormat("%d", int(info.currentCapacity)), "mAH");
    batterySetValue(fullBatteryLabel(), batteryFormat("%d", int(info.fullCapacity)), "mAH");
    batterySetValue(batteryLifeLabel(), batteryFormat("%d", int(info.batteryLife)), "%");
    batterySetValue(batteryTemperatureLabel(), batteryFormat("%.1f", info.temperatureCelsius()), "˚C");
    batterySetText(chargingTimesLabel(), batteryFormat("%d", int(info.batteryCircleTime)));
    // Padded with zeros to six digits: 1234 becomes 001234. Longer numbers are shown in full.
    batterySetText(seriousNumLabel(), batteryFormat("%06u", unsigned(info.serialNum)));
    batterySetText(productDateLabel(), stringWithBatteryProductDate(info.productDate));
    if (auto history = batteryHistoryView()) history->updateBatteryCurrentInfo(info.state.word, info.connectState);
    if (auto group = batteryGroupView()) {
        const auto& gauges = group->singleBatteryViews();
        const auto& labels = group->singleVoltageLabels();
        // Stops at the shortest of the three lists, so a group with fewer cells than the record,
        // or with more, is never read past its end. A cell value of 3850 gives 3.85V.
        for (std::size_t i = 0; i < gauges.size() && i < labels.size() && i < std::size(info.singleBatterys); ++i) {
            const float volts = info.singleBatterys[i] / 1000.0f;
            gauges[i]->setCurrentVoltage(volts);
            labels[i]->setText(batteryFormat("%.2fV", volts));
        }
    }
}

// Takes tenths of a second and shows minutes and seconds: 7545 gives 7545 / 600 = 12 and 754 % 60
// = 34, so 12:34. The largest input, 65535, gives 109:13, as minutes are not carried into hours.
void ZYRAircraftBatteryNewView::updateFlightTime(std::uint16_t tenths) {
    batterySetText(flightTimeLabel(), batteryFormat("%02d:%02d", tenths / 600, (tenths / 10) % 60));
}

// Takes a reported low level. Without a link the report is dropped, so the display stays as the
// reset left it.
void ZYRAircraftBatteryNewView::updateVoltageWarningValue(std::uint8_t percent) {
    if (!ZYRLinkState::isConnected()) return;
    lowBatteryVoltagePercent_ = percent;
    // During a press on either slider only the reported level is stored; redrawing would move the
    // thumb under the finger.
    if (isPressingLowBatterySlider_ || isPressingSeriousBatterySlider_) return;
    // With the chosen level equal to the reported one, a release without a drag hands over the
    // level already in force.
    changeLowBatteryVoltagePercent_ = percent;
    if (auto slider = lowBatteryWarningSlider()) setCustomEnable(*slider, true);
    updateVoltageWarningSlider();
}

// The critical level's counterpart of updateVoltageWarningValue, with the same link and press
// checks. It enables only its own slider; the redraw covers both.
void ZYRAircraftBatteryNewView::updateSeriousVoltageWarningValue(std::uint8_t percent) {
    if (!ZYRLinkState::isConnected()) return;
    seriousLowBatteryVoltagePercent_ = percent;
    if (isPressingLowBatterySlider_ || isPressingSeriousBatterySlider_) return;
    changeSeriousLowBatteryVoltagePercent_ = percent;
    if (auto slider = seriousBatteryWarningSlider()) setCustomEnable(*slider, true);
    updateVoltageWarningSlider();
}

// Draws both labels and sliders from the reported levels. With 30 and 15 percent the low slider
// goes to (30 - 15) / 35 = 0.43 and the critical one to (15 - 10) / (30 - 10) = 0.25.
void ZYRAircraftBatteryNewView::updateVoltageWarningSlider() {
    const int low = lowBatteryVoltagePercent_, serious = seriousLowBatteryVoltagePercent_;
    // The two levels are reported separately, so one can be missing or the pair can be crossed for
    // a moment. The last good display then stays.
    if (low < 0 || serious < 0 || low < serious) return;
    batterySetText(lowBatteryWarningLabel(), batteryFormat("%d%%", low));
    batterySetText(seriousLowBatteryWarningLabel(), batteryFormat("%d%%", serious));
    if (auto s = lowBatteryWarningSlider()) s->setValue(double(low - kBatteryLowMin) / (kBatteryLowMax - kBatteryLowMin));
    // Both at 10 %: the critical slider has no range left, it sits at its start.
    if (auto s = seriousBatteryWarningSlider())
        s->setValue(low > kBatterySeriousMin ? double(serious - kBatterySeriousMin) / (low - kBatterySeriousMin) : 0.0);
}

// Turns the low slider's position into a percentage while it is dragged and keeps the critical
// display in step. Only the chosen levels change here; nothing is sent before the release.
void ZYRAircraftBatteryNewView::handleLowBatteryWarningSlider() {
    auto slider = lowBatteryWarningSlider();
    if (!slider) return;
    const double x = slider->value();
    // Rounded down to whole percents: position 0.5 gives 35 * 0.5 + 15 = 32.5, so 32.
    changeLowBatteryVoltagePercent_ =
        std::clamp(int(std::floor((kBatteryLowMax - kBatteryLowMin) * x + kBatteryLowMin)), kBatteryLowMin, kBatteryLowMax);
    batterySetText(lowBatteryWarningLabel(), batteryFormat("%u%%", unsigned(changeLowBatteryVoltagePercent_)));
    if (seriousLowBatteryVoltagePercent_ < 0) return;
    // The critical level may not lie above the low one, so it is taken along. With a critical
    // level of 20 and the low slider at 18, both labels read 18.
    if (changeLowBatteryVoltagePercent_ <= seriousLowBatteryVoltagePercent_) {
        changeSeriousLowBatteryVoltagePercent_ = changeLowBatteryVoltagePercent_;
        batterySetText(seriousLowBatteryWarningLabel(), batteryFormat("%u%%", unsigned(changeSeriousLowBatteryVoltagePercent_)));
    }
    // The critical slider ends at the low level, so its thumb has to move although its own level
    // does not: 21 against a low level of 32 gives 11 / 22 = 0.5. The chosen low level is at least
    // 15, so the divisor is at least 5.
    if (auto s = seriousBatteryWarningSlider())
        s->setValue(double(seriousLowBatteryVoltagePercent_ - kBatterySeriousMin) /
                    (changeLowBatteryVoltagePercent_ - kBatterySeriousMin));
}

// The reverse calculation for the critical slider. It needs a known low level, since that sets the
// upper end: with low at 30, position 0.5 gives 0.5 * 20 + 10 = 20.
void ZYRAircraftBatteryNewView::handleSeriousBatteryWarningSlider() {
    auto slider = seriousBatteryWarningSlider();
    if (!slider || lowBatteryVoltagePercent_ < 0) return;
    const double x = slider->value();
    // A reported low level under 10 would put the upper bound below the lower one, which
    // std::clamp does not allow. With low at 8 the bound becomes 10 and so does the result.
    const int top = std::max(lowBatteryVoltagePercent_, kBatterySeriousMin);
    changeSeriousLowBatteryVoltagePercent_ =
        std::clamp(int(std::floor(x * (lowBatteryVoltagePercent_ - kBatterySeriousMin) + kBatterySeriousMin)),
                   kBatterySeriousMin, top);
    batterySetText(seriousLowBatteryWarningLabel(), batteryFormat("%u%%", unsigned(changeSeriousLowBatteryVoltagePercent_)));
}

// Starts a press. The flag holds back redraws from reports, and the other slider is disabled
// because each one's scale or level depends on the other; two drags at once would work against
// each other.
void ZYRAircraftBatteryNewView::lowBatteryWarningSliderDown() {
    isPressingLowBatterySlider_ = true;
    if (auto other = seriousBatteryWarningSlider()) setCustomEnable(*other, false);
}

// Same as for the low slider, with the roles exchanged.
void ZYRAircraftBatteryNewView::seriousBatteryWarningSliderDown() {
    isPressingSeriousBatterySlider_ = true;
    if (auto other = lowBatteryWarningSlider()) setCustomEnable(*other, false);
}

// Ends the press and hands the chosen levels to the delegate. The flag is cleared first, so later
// reports are drawn again.
void ZYRAircraftBatteryNewView::lowBatteryWarningSliderUp() {
    isPressingLowBatterySlider_ = false;
    auto d = delegate();
    // With an unknown critical level the other slider stays disabled and there is nothing to
    // compare.
    if (seriousLowBatteryVoltagePercent_ >= 0) {
        if (auto other = seriousBatteryWarningSlider()) setCustomEnable(*other, true);
        // Sent only if the drag took the critical level along, and before the low level. With 20
        // reported and the low slider released at 18, the delegate gets 18 as the critical level
        // and then 18 as the low one.
        if (d && changeSeriousLowBatteryVoltagePercent_ >= 0 &&
            changeSeriousLowBatteryVoltagePercent_ != seriousLowBatteryVoltagePercent_)
            d->didAircraftBatteryViewSetSeriouVoltageWarningValue(*this, std::uint8_t(changeSeriousLowBatteryVoltagePercent_));
    }
    // A release before any drag or report has no level to write.
    if (d && changeLowBatteryVoltagePercent_ >= 0)
        d->didAircraftBatteryViewSetVoltageWarningValue(*this, std::uint8_t(changeLowBatteryVoltagePercent_));
}

// Ends the press on the critical slider. The low level is not sent, because this drag cannot
// change it.
void ZYRAircraftBatteryNewView::seriousBatteryWarningSliderUp() {
    isPressingSeriousBatterySlider_ = false;
    // The low slider comes back only if its level is known; otherwise it stays disabled as after a
    // reset.
    if (lowBatteryVoltagePercent_ >= 0)
        if (auto other = lowBatteryWarningSlider()) setCustomEnable(*other, true);
    // An unknown level is -1 and would turn into 255 in the cast to a byte, so it is not sent.
    if (auto d = delegate(); d && changeSeriousLowBatteryVoltagePercent_ >= 0)
        d->didAircraftBatteryViewSetSeriouVoltageWarningValue(*this, std::uint8_t(changeSeriousLowBatteryVoltagePercent_));
}
