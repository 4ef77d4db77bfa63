#pragma once
// The flight simulator screen, least: made from its layout, it shows a plain
// view with a notice until the simulator comes, and records the calls the
// flight screen makes of it (so the flight screen's tests can check them).
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRView.h"
#include "ZYRWidget/ZYRViewController.h"
#include "ui/Label.h"
#include "ui/PageControl.h"
#include "ui/ScrollView.h"

class ZYRFlySimulatorViewController : public ZYRViewController {
public:
    ZYRFlySimulatorViewController();
    std::string className() const override { return "ZYRFlySimulatorViewController"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;

    // Ends the simulation's streams and stops the scene.
    void stopAnimation();
    void restartButtonClicked();
    void simulatorDidEnterBackground();
    void simulatorWillEnterForeground();

    const std::vector<std::string>& calls() const { return calls_; }
    bool isAnimating() const { return animating_; }
    bool isBackground() const { return background_; }

private:
    std::vector<std::string> calls_;
    bool animating_ = true;
    bool background_ = false;
};

// The ninth page of the simulator's tips: the remote controller's buttons and dials.

class ZYRFlySimulatorRCTipsView : public ZYRView {
public:
    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRFlySimulatorRCTipsView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    // Each label gets the text of its key.
    void viewDidInit() override;
    std::shared_ptr<ui::Label> gimbalDial() const { return gimbalDial_.lock(); }

private:
    std::weak_ptr<ui::Label> gimbalDial_, recording_, flightModeSwitch_, cameraSettingDial_, shutter_, playBack_, FAP_;
};

// The simulator's paged tips: eight pages of a picture and a text, then the
// remote controller's page.
class ZYRFlySimulatorTipsView : public ZYRView, public ui::ScrollViewDelegate {
public:
    static constexpr int kTotalNum = 8;

    using ZYRView::ZYRView;
    std::string className() const override { return "ZYRFlySimulatorTipsView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;
    void awakeFromNib() override;

    int totalNum() const { return totalNum_; }
    std::shared_ptr<ui::ScrollView> tipsScrollView() const { return tipsScrollView_.lock(); }
    std::shared_ptr<ui::PageControl> pageControl() const { return pageControl_.lock(); }
    // Builds the nine pages (again) for the scroll view's size.
    void loadPages();
    // Hides a shown view and takes its pages away.
    void existMoment();
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    const std::vector<std::shared_ptr<ui::View>>& pages() const { return pages_; }

private:
    void setUp();
    void removePages();
    int totalNum_ = 0;
    std::vector<std::shared_ptr<ui::View>> pages_;
    bool setUpDone_ = false;
    std::weak_ptr<ui::ScrollView> tipsScrollView_;
    std::weak_ptr<ui::PageControl> pageControl_;
};
