#pragma once
// The engineers' inner debug panel (top-bar element 4): the aircraft's GPS
// switch, the reset of the flight controller's and camera's main parameters,
// the camera's ripple test configuration, and the switches of the two
// signal-to-noise charts the display hub draws. Its labels are the system's
// fixed Chinese texts. The reset and the configuration share one busy word
// with every inner panel; the progress row is their only report. Laid out by
// "ZYRInnerSettingView". Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRTableView.h"
#include "flightkit/ZYROsdParamSettingView.h"
#include "flightkit/ZYRSettingsTable.h"
#include "fnd/Observation.h"
#include "ui/AlertView.h"
#include "ui/TableView.h"

class ZYRInnerSettingView;

// The setting that follows "App出现Bug，请联系" (empty: the text alone).
inline constexpr const char* kZYRDeveloperContactKey = "ZYRDeveloperContact";

class ZYRInnerSettingViewDelegate {
public:
    virtual ~ZYRInnerSettingViewDelegate() = default;
    virtual void didInnerSettingViewShowGPSSnr(ZYRInnerSettingView& view, bool show) = 0;
    virtual void didInnerSettingViewShowRCSnr(ZYRInnerSettingView& view, bool show) = 0;
};

class ZYRInnerSettingView : public ZYROsdParamSettingView, public ZYRSettingsTable, public ui::AlertViewDelegate {
public:
    // The busy word's bits.
    static constexpr unsigned kBusyReset = 1u << 0;
    static constexpr unsigned kBusyWaterWave = 1u << 1;
    static constexpr int kResetAlertTag = 9876;
    static constexpr int kWaterWaveAlertTag = 9999;
    static constexpr int kResetRetries = 10;
    static constexpr int kWaterWaveRetries = 10;

    using ZYROsdParamSettingView::ZYROsdParamSettingView;
    std::string className() const override { return "ZYRInnerSettingView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    std::shared_ptr<ZYRTableView> homeView() const { return homeView_.lock(); }
    std::shared_ptr<ZYRInnerSettingViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZYRInnerSettingViewDelegate> d) { delegate_ = std::move(d); }

    bool isEnableGPS() const { return isEnableGPS_; }
    void setIsEnableGPS(bool on);
    bool isGPSSnrOpen() const { return isGPSSnrOpen_; }
    void setIsGPSSnrOpen(bool on) { isGPSSnrOpen_ = on; }
    bool isRCSnrOpen() const { return isRCSnrOpen_; }
    void setIsRCSnrOpen(bool on) { isRCSnrOpen_ = on; }
    const std::string& resetInfo() const { return resetInfo_; }
    void setResetInfo(const std::string& info);

    void resetAllSettings();
    void resetWaterWave();
    // The confirmation of row 0.1 or 0.2 on screen, or null.
    const std::shared_ptr<ui::AlertView>& confirmAlert() const { return confirmAlert_; }

    // The busy word shared by every inner panel (0 while nothing runs).
    static unsigned busyWord();
    // Forgets the busy word and every run (a fresh application in tests).
    static void resetBusyWord();
    // "App出现Bug，请联系" followed by the developer contact setting.
    static std::string bugText();

    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

private:
    // The aircraft's rows (GPS, reset, ripple test, progress), then the charts'.
    std::vector<ZYRSettingsSection> sections();
    void showConfirmation(int tag);
    void switchGPS(bool on);

    std::weak_ptr<ZYRTableView> homeView_;
    std::weak_ptr<ZYRInnerSettingViewDelegate> delegate_;
    bool isEnableGPS_ = false;
    bool isGPSSnrOpen_ = false;
    bool isRCSnrOpen_ = false;
    std::string resetInfo_;
    std::shared_ptr<ui::AlertView> confirmAlert_;
    fnd::Observation gpsToken_;
};
