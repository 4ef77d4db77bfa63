#pragma once
// The signal-to-noise charts of the debug panels: the GPS and GLONASS
// satellites the flight controller pushes once asked (an enable packet, 0.5 s
// and 3 retries), and the remote controller's radio channels polled every
// 0.3 s, laid into the flight screen's container below the inner panel. The
// inner panel's delegate. Debug data asked for on demand, not the flight
// state: it keeps its own request and push listener. Charts drawn in code.

#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRViewController.h"
#include "flight/ZYRInnerSettingView.h"

class ZYROsdHubPlace;
class ZYRSNRView;
namespace fnd {
class Timer;
}

class ZYROsdSnrController : public ZYRViewController, public ZYRInnerSettingViewDelegate {
public:
    static std::shared_ptr<ZYROsdSnrController> create(std::shared_ptr<ZYROsdHubPlace> place);
    ~ZYROsdSnrController() override;
    std::string className() const override { return "ZYROsdSnrController"; }

    // The panel the charts stay below (the inner panel, when it is in the container).
    void setPanelAboveCharts(std::function<std::shared_ptr<ui::View>()> panel) { panelAbove_ = std::move(panel); }
    void didInnerSettingViewShowGPSSnr(ZYRInnerSettingView& view, bool show) override;
    void didInnerSettingViewShowRCSnr(ZYRInnerSettingView& view, bool show) override;

    void startUpdateGPSSnr();
    void stopUpdateGPSSnr();
    void startRCSnrRequest();
    void stopRCSnrRequest();
    void requestRCSnr();
    std::shared_ptr<ZYRSNRView> gpsSnrView() const { return gpsSnrView_; }
    std::shared_ptr<ZYRSNRView> glonassSnrView() const { return glonassSnrView_; }
    std::shared_ptr<ZYRSNRView> rcSnrView() const { return rcSnrView_; }
    std::shared_ptr<fnd::Timer> rcSnrTimer() const { return rcSnrTimer_; }
    static constexpr double kSnrEnableRetryInterval = 0.5;
    static constexpr unsigned kSnrEnableRetries = 3;
    static constexpr double kRCSnrPollInterval = 0.3;

private:
    // A chart made when missing (frame, bar width 12, a 5-row grid of 32 columns).
    static void makeSnrView(std::shared_ptr<ZYRSNRView>& slot, const ui::Rect& frame);
    // Into the container below the inner panel; false when it was there already.
    bool insertSnrView(const std::shared_ptr<ZYRSNRView>& chart);

    std::shared_ptr<ZYROsdHubPlace> place_;
    std::function<std::shared_ptr<ui::View>()> panelAbove_;
    std::shared_ptr<ZYRSNRView> gpsSnrView_, glonassSnrView_, rcSnrView_;
    std::shared_ptr<fnd::Timer> rcSnrTimer_;
};
