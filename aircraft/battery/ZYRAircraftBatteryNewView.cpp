#include "aircraft/battery/ZYRAircraftBatteryNewView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ZYRWidget/ZYRUIKit.h"
#include "analytics/Analytics.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRLinkState.h"
#include "ui/Control.h"
#include "ui/Strings.h"

namespace {

constexpr int kBatteryLowMin = 15, kBatteryLowMax = 50, kBatterySeriousMin = 10;
constexpr const char* kBatteryUnknown = "N/A";

template <class... A>
std::string batteryFormat(const char* format, A... args) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

void batterySetText(const std::shared_ptr<ZYRLabel>& label, const std::string& text) {
    if (label) label->setText(text);
}

// The cached one-byte level of the parameter store, when valid.
std::optional<std::uint8_t> batteryCachedLevel(const std::string& name) {
    auto v = ZYRDataManager::paramValueByName(name);
    if (!v || !v->isInit()) return std::nullopt;
    const long long n = v->numberValue().toInt(-1);
    if (n < 0 || n > 255) return std::nullopt;
    return static_cast<std::uint8_t>(n);
}

}  // namespace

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
    outlets.outlet("lowBatteryWarningLabel", lowBatteryWarningLabel_);
    outlets.outlet("seriousLowBatteryWarningLabel", seriousLowBatteryWarningLabel_);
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
}

void ZYRAircraftBatteryNewView::viewDidInit() {
    ZYROsdParamSettingView::viewDidInit();
    analytics::logEvent("FPV_AircraftBattery");
    setTopbarElement(kZYRTopbarElementAircraftBattery);
    if (auto title = topBarTitle()) title->setText(ui::localizedString("ZYRAircraftBatteryView_title"));
    resetValuesOfUIElements();
    connectionObservation_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRDeviceConnectionNotification,
        [this](const fnd::Notification& note) {
            const auto* name = note.objectAs<std::string>();
            if (!name || *name != "MC") return;
            const fnd::Value* connected = note.userInfo.find("isConnected");
            receiveDeviceConnection(connected && connected->toBool(false));
        },
        fnd::Delivery::MainQueue);
    if (auto serious = batteryCachedLevel(kParam_MC_SeriousVoltageWarning)) updateSeriousVoltageWarningValue(*serious);
    if (auto low = batteryCachedLevel(kParam_MC_VoltageWarning)) updateVoltageWarningValue(*low);
}

void ZYRAircraftBatteryNewView::receiveDeviceConnection(bool mcConnected) {
    if (!mcConnected) resetValuesOfUIElements();
}

void ZYRAircraftBatteryNewView::resetValuesOfUIElements() {
    for (const auto& label : {batteryVoltageLabel(), currentBatteryLabel(), fullBatteryLabel(), batteryLifeLabel(),
                              chargingTimesLabel(), batteryTemperatureLabel(), flightTimeLabel(), seriousNumLabel(),
                              lowBatteryWarningLabel(), seriousLowBatteryWarningLabel()})
        batterySetText(label, kBatteryUnknown);
    lowBatteryVoltagePercent_ = seriousLowBatteryVoltagePercent_ = -1;
    changeLowBatteryVoltagePercent_ = changeSeriousLowBatteryVoltagePercent_ = -1;
    for (const auto& slider : {lowBatteryWarningSlider(), seriousBatteryWarningSlider()}) {
        if (!slider) continue;
        slider->setValue(0);
        setCustomEnable(*slider, false);
    }
}

void ZYRAircraftBatteryNewView::updateDataWithZYRCenterPushBatteryCommonInfoStruct(ZYRCenterPushBatteryCommonInfoStruct info) {
    ZYR_ASSERT_MAIN_THREAD();
    batterySetText(batteryVoltageLabel(), batteryFormat("%0.1fV", info.currentVoltage / 1000.0));
    batterySetText(currentBatteryLabel(), batteryFormat("%dmAH", int(info.currentCapacity)));
    batterySetText(fullBatteryLabel(), batteryFormat("%dmAH", int(info.fullCapacity)));
    batterySetText(batteryLifeLabel(), batteryFormat("%d%%", int(info.batteryLife)));
    batterySetText(batteryTemperatureLabel(), batteryFormat("%.1f˚C", info.temperatureCelsius()));
    batterySetText(chargingTimesLabel(), batteryFormat("%d", int(info.batteryCircleTime)));
    batterySetText(seriousNumLabel(), batteryFormat("%06u", unsigned(info.serialNum)));
}

void ZYRAircraftBatteryNewView::updateFlightTime(std::uint16_t tenths) {
    batterySetText(flightTimeLabel(), batteryFormat("%02d:%02d", tenths / 600, (tenths / 10) % 60));
}

void ZYRAircraftBatteryNewView::updateVoltageWarningValue(std::uint8_t percent) {
    if (!ZYRLinkState::isConnected()) return;
    lowBatteryVoltagePercent_ = percent;
    if (isPressingLowBatterySlider_ || isPressingSeriousBatterySlider_) return;
    changeLowBatteryVoltagePercent_ = percent;
    if (auto slider = lowBatteryWarningSlider()) setCustomEnable(*slider, true);
    updateVoltageWarningSlider();
}

void ZYRAircraftBatteryNewView::updateSeriousVoltageWarningValue(std::uint8_t percent) {
    if (!ZYRLinkState::isConnected()) return;
    seriousLowBatteryVoltagePercent_ = percent;
    if (isPressingLowBatterySlider_ || isPressingSeriousBatterySlider_) return;
    changeSeriousLowBatteryVoltagePercent_ = percent;
    if (auto slider = seriousBatteryWarningSlider()) setCustomEnable(*slider, true);
    updateVoltageWarningSlider();
}

void ZYRAircraftBatteryNewView::updateVoltageWarningSlider() {
    const int low = lowBatteryVoltagePercent_, serious = seriousLowBatteryVoltagePercent_;
    if (low < 0 || serious < 0 || low < serious) return;
    batterySetText(lowBatteryWarningLabel(), batteryFormat("%d%%", low));
    batterySetText(seriousLowBatteryWarningLabel(), batteryFormat("%d%%", serious));
    if (auto s = lowBatteryWarningSlider()) s->setValue(double(low - kBatteryLowMin) / (kBatteryLowMax - kBatteryLowMin));
    // Both at 10 %: the critical slider has no range left, it sits at its start.
    if (auto s = seriousBatteryWarningSlider())
        s->setValue(low > kBatterySeriousMin ? double(serious - kBatterySeriousMin) / (low - kBatterySeriousMin) : 0.0);
}

void ZYRAircraftBatteryNewView::handleLowBatteryWarningSlider() {
    auto slider = lowBatteryWarningSlider();
    if (!slider) return;
    const double x = slider->value();
    changeLowBatteryVoltagePercent_ =
        std::clamp(int(std::floor((kBatteryLowMax - kBatteryLowMin) * x + kBatteryLowMin)), kBatteryLowMin, kBatteryLowMax);
    batterySetText(lowBatteryWarningLabel(), batteryFormat("%u%%", unsigned(changeLowBatteryVoltagePercent_)));
    if (seriousLowBatteryVoltagePercent_ < 0) return;
    if (changeLowBatteryVoltagePercent_ <= seriousLowBatteryVoltagePercent_) {
        changeSeriousLowBatteryVoltagePercent_ = changeLowBatteryVoltagePercent_;
        batterySetText(seriousLowBatteryWarningLabel(), batteryFormat("%u%%", unsigned(changeSeriousLowBatteryVoltagePercent_)));
    }
    if (auto s = seriousBatteryWarningSlider())
        s->setValue(double(seriousLowBatteryVoltagePercent_ - kBatterySeriousMin) /
                    (changeLowBatteryVoltagePercent_ - kBatterySeriousMin));
}

void ZYRAircraftBatteryNewView::handleSeriousBatteryWarningSlider() {
    auto slider = seriousBatteryWarningSlider();
    if (!slider || lowBatteryVoltagePercent_ < 0) return;
    const double x = slider->value();
    const int top = std::max(lowBatteryVoltagePercent_, kBatterySeriousMin);
    changeSeriousLowBatteryVoltagePercent_ =
        std::clamp(int(std::floor(x * (lowBatteryVoltagePercent_ - kBatterySeriousMin) + kBatterySeriousMin)),
                   kBatterySeriousMin, top);
    batterySetText(seriousLowBatteryWarningLabel(), batteryFormat("%u%%", unsigned(changeSeriousLowBatteryVoltagePercent_)));
}

void ZYRAircraftBatteryNewView::lowBatteryWarningSliderDown() {
    isPressingLowBatterySlider_ = true;
    if (auto other = seriousBatteryWarningSlider()) setCustomEnable(*other, false);
}

void ZYRAircraftBatteryNewView::seriousBatteryWarningSliderDown() {
    isPressingSeriousBatterySlider_ = true;
    if (auto other = lowBatteryWarningSlider()) setCustomEnable(*other, false);
}

void ZYRAircraftBatteryNewView::lowBatteryWarningSliderUp() {
    isPressingLowBatterySlider_ = false;
    auto d = delegate();
    if (seriousLowBatteryVoltagePercent_ >= 0) {
        if (auto other = seriousBatteryWarningSlider()) setCustomEnable(*other, true);
        if (d && changeSeriousLowBatteryVoltagePercent_ >= 0 &&
            changeSeriousLowBatteryVoltagePercent_ != seriousLowBatteryVoltagePercent_)
            d->didAircraftBatteryViewSetSeriouVoltageWarningValue(*this, std::uint8_t(changeSeriousLowBatteryVoltagePercent_));
    }
    // A release before any drag or report has no level to write.
    if (d && changeLowBatteryVoltagePercent_ >= 0)
        d->didAircraftBatteryViewSetVoltageWarningValue(*this, std::uint8_t(changeLowBatteryVoltagePercent_));
}

void ZYRAircraftBatteryNewView::seriousBatteryWarningSliderUp() {
    isPressingSeriousBatterySlider_ = false;
    if (lowBatteryVoltagePercent_ >= 0)
        if (auto other = lowBatteryWarningSlider()) setCustomEnable(*other, true);
    if (auto d = delegate(); d && changeSeriousLowBatteryVoltagePercent_ >= 0)
        d->didAircraftBatteryViewSetSeriouVoltageWarningValue(*this, std::uint8_t(changeSeriousLowBatteryVoltagePercent_));
}
