#pragma once
// The aircraft battery panel of the top bar (element 7): the smart battery's
// live values, its cells and the flight time; the two warning levels set with
// two linked sliders (low 15-50 %, critical 10 % up to the low level) whose
// releases go to the delegate; the self-discharge delay (1-10 days) read from
// and written to the battery; the history page pushed from the warning box.
// Laid out by "ZYRAircraftBatteryNewView". Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRPullDownView.h"
#include "aircraft/battery/ZYRAircraftBatteryHistoryView.h"
#include "aircraft/battery/ZYRBatteryVoltageGroupView.h"
#include "flightkit/ZYROsdParamSettingView.h"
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

class ZYRAircraftBatteryNewView : public ZYROsdParamSettingView, public ZYRPullDownButtonDelegate {
public:
    static constexpr unsigned kSelfDischargeItems = 10;
    // The list's item after a reset: 7 days.
    static constexpr unsigned kSelfDischargeResetIndex = 6;
    static constexpr unsigned kBatteryPackRetries = 3;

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
    // Every value "N/A", the levels unknown (-1), the sliders at 0 and disabled,
    // the history forgotten, the list at 7 days.
    void resetValuesOfUIElements();
    // Showing reads what is not read yet and listens to the battery; hiding stops listening.
    void setIsShow(bool show, bool animated) override;
    // The delay once since the flight controller connected, the history while
    // the page has none, and the battery push's state word for the page.
    void refreshData();
    void stopRefreshData();
    // Selects the item of `days` (1-10; above 10 the last); 0 keeps the selection.
    void updateSelfDischargeDay(std::uint8_t days);
    // 6 cells on the first family, else 4.
    void refreshBatteryType();
    void updateWarningViewWithData(bool warning);
    void historyInfoAction();
    // ZYRPullDownButtonDelegate: item i writes i + 1 days.
    void didPullDownButton(ZYRPullDownView& view, unsigned selectIndex) override;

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
    bool isPressingLowBatterySlider() const { return isPressingLowBatterySlider_; }
    bool isPressingSeriousBatterySlider() const { return isPressingSeriousBatterySlider_; }
    std::uint8_t currentSelfDischargeDay() const { return currentSelfDischargeDay_; }
    bool getSelfDischargeDay() const { return getSelfDischargeDay_; }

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
    std::shared_ptr<ZYRLabel> productDateLabel() const { return productDateLabel_.lock(); }
    std::shared_ptr<ZYRLabel> selfDischareInfoLabel() const { return selfDischareInfoLabel_.lock(); }
    std::shared_ptr<ZYRLabel> warningTitleLabel() const { return warningTitleLabel_.lock(); }
    std::shared_ptr<ZYRImageView> warningIcon() const { return warningIcon_.lock(); }
    std::shared_ptr<ui::View> warningBgView() const { return warningBgView_.lock(); }
    std::shared_ptr<ui::View> warningView() const { return warningView_.lock(); }
    std::shared_ptr<ui::View> batteryStateView() const { return batteryStateView_.lock(); }
    std::shared_ptr<ui::View> batteryDetailView() const { return batteryDetailView_.lock(); }
    std::shared_ptr<ui::View> batteryInfoView() const { return batteryInfoView_.lock(); }
    std::shared_ptr<ui::View> seriousNumBgView() const { return seriousNumBgView_.lock(); }
    std::shared_ptr<ui::View> productDateBgView() const { return productDateBgView_.lock(); }
    std::shared_ptr<ui::View> batteryLeftTimeView() const { return batteryLeftTimeView_.lock(); }
    std::shared_ptr<ui::View> productDateView() const { return productDateView_.lock(); }
    std::shared_ptr<ZYRPullDownView> selfDischargePullDownButton() const { return selfDischargePullDownButton_.lock(); }
    std::shared_ptr<ZYRBatteryVoltageGroupView> batteryGroupView() const { return batteryGroupView_.lock(); }
    std::shared_ptr<ZYRAircraftBatteryHistoryView> batteryHistoryView() const { return batteryHistoryView_.lock(); }
    std::shared_ptr<ZYRLabel> titleLabelNamed(const std::string& outlet) const;
    std::shared_ptr<ui::Slider> lowBatteryWarningSlider() const { return lowBatteryWarningSlider_.lock(); }
    std::shared_ptr<ui::Slider> seriousBatteryWarningSlider() const { return seriousBatteryWarningSlider_.lock(); }

    void updateVoltageWarningSlider();

private:
    void receiveDeviceConnection(bool mcConnected);
    void setupCustomUI();
    void setupPullDownButton();
    void UIElementsLocalizeSetting();
    void showSelfDischargeIndex(unsigned index);
    void requestSelfDischargeDay();
    void requestBatteryHistory();
    std::shared_ptr<ZYRAircraftBatteryNewView> selfPanelPtr();

    int lowBatteryVoltagePercent_ = -1;
    int seriousLowBatteryVoltagePercent_ = -1;
    int changeLowBatteryVoltagePercent_ = -1;
    int changeSeriousLowBatteryVoltagePercent_ = -1;
    bool isPressingLowBatterySlider_ = false;
    bool isPressingSeriousBatterySlider_ = false;
    std::uint8_t currentSelfDischargeDay_ = 0;
    bool getSelfDischargeDay_ = false;
    unsigned shownSelfDischargeIndex_ = kSelfDischargeResetIndex;
    std::weak_ptr<ZYRAircraftBatteryViewDelegate> delegate_;
    std::weak_ptr<ZYRLabel> batteryVoltageLabel_, currentBatteryLabel_, fullBatteryLabel_, batteryLifeLabel_,
        chargingTimesLabel_, batteryTemperatureLabel_, flightTimeLabel_, seriousNumLabel_, lowBatteryWarningLabel_,
        seriousLowBatteryWarningLabel_;
    std::weak_ptr<ZYRLabel> productDateLabel_, selfDischareInfoLabel_, warningTitleLabel_;
    std::weak_ptr<ZYRLabel> batteryVoltageTitleLabel_, currentBatteryTitleLabel_, fullBatteryTitleLabel_,
        batteryLifeTitleLabel_, chargingTimesTitleLabel_, batteryTemperatureTitleLabel_, flightTimeTitleLabel_,
        seriousNumberTitleLabel_, productDateTitleLabel_, lowBatteryWarningTitleLabel_,
        seriousLowBatteryTitleWarningLabel_;
    std::weak_ptr<ZYRImageView> warningIcon_;
    std::weak_ptr<ui::View> warningBgView_, warningView_, batteryStateView_, batteryDetailView_, batteryInfoView_,
        seriousNumBgView_, productDateBgView_, batteryLeftTimeView_, productDateView_;
    std::weak_ptr<ZYRPullDownView> selfDischargePullDownButton_;
    std::weak_ptr<ZYRBatteryVoltageGroupView> batteryGroupView_;
    std::weak_ptr<ZYRAircraftBatteryHistoryView> batteryHistoryView_;
    std::weak_ptr<ui::Slider> lowBatteryWarningSlider_, seriousBatteryWarningSlider_;
    fnd::Observation connectionObservation_, productObservation_, batteryPushObservation_;
};
