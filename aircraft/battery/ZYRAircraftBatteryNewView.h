#pragma once
// The aircraft battery panel of the top bar (element 7): the smart battery's
// live values and the flight time, and the two warning levels set with two
// linked sliders (low 15-50 %, critical 10 % up to the low level) whose
// releases go to the delegate. So far these members; the cells, the
// self-discharge delay and the history page come with the aircraft settings.
// Laid out by "ZYRAircraftBatteryNewView". Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRLabel.h"
#include "flight/kit/ZYROsdParamSettingView.h"
#include "fnd/Observation.h"
#include "protocol/commands/ZYRCenterRecords.h"
#include "ui/Slider.h"

class ZYRAircraftBatteryNewView;

class ZYRAircraftBatteryViewDelegate {
public:
    virtual ~ZYRAircraftBatteryViewDelegate() = default;
    virtual void didAircraftBatteryViewSetVoltageWarningValue(ZYRAircraftBatteryNewView& view, std::uint8_t percent) {
        (void)view;
        (void)percent;
    }
    virtual void didAircraftBatteryViewSetSeriouVoltageWarningValue(ZYRAircraftBatteryNewView& view,
                                                                     std::uint8_t percent) {
        (void)view;
        (void)percent;
    }
};

class ZYRAircraftBatteryNewView : public ZYROsdParamSettingView {
public:
    using ZYROsdParamSettingView::ZYROsdParamSettingView;
    std::string className() const override { return "ZYRAircraftBatteryNewView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    // Top-bar element 7, the texts, every value "N/A", then the cached
    // warning levels of the parameter store.
    void viewDidInit() override;

    std::shared_ptr<ZYRAircraftBatteryViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRAircraftBatteryViewDelegate> d) { delegate_ = std::move(d); }

    void updateDataWithZYRCenterPushBatteryCommonInfoStruct(ZYRCenterPushBatteryCommonInfoStruct info);
    // Tenths of a second: "mm:ss".
    void updateFlightTime(std::uint16_t tenths);
    // The flight controller's levels; taken only while the link is up, and
    // shown on the sliders unless a finger is on one.
    void updateVoltageWarningValue(std::uint8_t percent);
    void updateSeriousVoltageWarningValue(std::uint8_t percent);
    // Every value "N/A", the levels unknown (-1), the sliders at 0 and disabled.
    void resetValuesOfUIElements();

    // Slider actions (the layout connects them).
    void handleLowBatteryWarningSlider();
    void handleSeriousBatteryWarningSlider();
    void lowBatteryWarningSliderDown();
    void seriousBatteryWarningSliderDown();
    void lowBatteryWarningSliderUp();
    void seriousBatteryWarningSliderUp();

    int lowBatteryVoltagePercent() const { return lowBatteryVoltagePercent_; }
    int seriousLowBatteryVoltagePercent() const { return seriousLowBatteryVoltagePercent_; }
    int changeLowBatteryVoltagePercent() const { return changeLowBatteryVoltagePercent_; }
    int changeSeriousLowBatteryVoltagePercent() const { return changeSeriousLowBatteryVoltagePercent_; }

    std::shared_ptr<ZYRLabel> batteryVoltageLabel() const { return batteryVoltageLabel_.lock(); }
    std::shared_ptr<ZYRLabel> currentBatteryLabel() const { return currentBatteryLabel_.lock(); }
    std::shared_ptr<ZYRLabel> fullBatteryLabel() const { return fullBatteryLabel_.lock(); }
    std::shared_ptr<ZYRLabel> batteryLifeLabel() const { return batteryLifeLabel_.lock(); }
    std::shared_ptr<ZYRLabel> chargingTimesLabel() const { return chargingTimesLabel_.lock(); }
    std::shared_ptr<ZYRLabel> batteryTemperatureLabel() const { return batteryTemperatureLabel_.lock(); }
    std::shared_ptr<ZYRLabel> flightTimeLabel() const { return flightTimeLabel_.lock(); }
    std::shared_ptr<ZYRLabel> seriousNumLabel() const { return seriousNumLabel_.lock(); }
    std::shared_ptr<ZYRLabel> lowBatteryWarningLabel() const { return lowBatteryWarningLabel_.lock(); }
    std::shared_ptr<ZYRLabel> seriousLowBatteryWarningLabel() const { return seriousLowBatteryWarningLabel_.lock(); }
    std::shared_ptr<ui::Slider> lowBatteryWarningSlider() const { return lowBatteryWarningSlider_.lock(); }
    std::shared_ptr<ui::Slider> seriousBatteryWarningSlider() const { return seriousBatteryWarningSlider_.lock(); }

private:
    void updateVoltageWarningSlider();
    void receiveDeviceConnection(bool mcConnected);

    int lowBatteryVoltagePercent_ = -1;
    int seriousLowBatteryVoltagePercent_ = -1;
    int changeLowBatteryVoltagePercent_ = -1;
    int changeSeriousLowBatteryVoltagePercent_ = -1;
    bool isPressingLowBatterySlider_ = false;
    bool isPressingSeriousBatterySlider_ = false;
    std::weak_ptr<ZYRAircraftBatteryViewDelegate> delegate_;
    std::weak_ptr<ZYRLabel> batteryVoltageLabel_, currentBatteryLabel_, fullBatteryLabel_, batteryLifeLabel_,
        chargingTimesLabel_, batteryTemperatureLabel_, flightTimeLabel_, seriousNumLabel_, lowBatteryWarningLabel_,
        seriousLowBatteryWarningLabel_;
    std::weak_ptr<ui::Slider> lowBatteryWarningSlider_, seriousBatteryWarningSlider_;
    fnd::Observation connectionObservation_;
};
