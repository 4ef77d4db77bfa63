// The ground-station stand-in inside its content screen: the calls it
// records in order, the presentations it keeps, the square map, the
// air-line default; the simulator screen's calls and its paged tips.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fnd/UserDefaults.h"
#include "map/ZYRFlySimulatorViewController.h"
#include "map/ZYRGSController.h"
#include "map/ZYRMapView.h"
#include "ui/testing/ScreenTest.h"

namespace {

class GSControllerTest : public ui::testing::ScreenTest {};

struct FakeOsd : ZYRGSOsdControllerInterface {
    void setAttitudeViewHiddenByGroundStation(bool hidden, bool) override { attitudeHidden = hidden; }
    bool attitudeHidden = false;
};

TEST_F(GSControllerTest, TheContentScreenEmbedsOneMapController) {
    auto content = std::make_shared<ZYRGSContentController>();
    show(content);
    const auto& gs = content->gsController();
    ASSERT_NE(gs, nullptr);
    EXPECT_EQ(gs->parent(), content.get());
    EXPECT_EQ(gs->view()->superview(), content->view());
    EXPECT_EQ(gs->view()->frame(), content->view()->bounds());
    EXPECT_NE(gs->errorTipsPlaceView(), nullptr);
    content->setControlsHidden(false, false);
    EXPECT_EQ(gs->calls(), (std::vector<std::string>{"setControlsHidden NO NO"}));
    // The class's first use keeps the flown track drawn.
    EXPECT_TRUE(fnd::UserDefaults::standard().boolForKey(kZYRGSControlsAirLineSettingKeyName));
}

TEST_F(GSControllerTest, TheContainersSwitchIsRecordedInOrder) {
    auto gs = std::make_shared<ZYRGSController>();
    show(gs);
    auto osd = std::make_shared<FakeOsd>();
    auto widgetWindow = std::make_shared<ui::View>(ui::Rect{0, 0, 120, 80});
    bool shrinkHidden = false;
    gs->setOsdController(osd);
    gs->setBottomControlsShinkHandler([&](bool hidden, double) { shrinkHidden = hidden; });
    gs->setControlsHidden(true, false);
    // To the ground station, animated.
    gs->willSwitchToGS();
    gs->updateMapViewFrameWithSuperViewSize({667, 375});
    gs->setWidgetButtonHidden(true);
    gs->setControlsHidden(false, true);
    gs->switchToGroundStation();
    EXPECT_TRUE(gs->isGroundStation());
    EXPECT_FALSE(gs->controlsHidden());
    // Back to the widget, without animation.
    gs->willSwitchToWidget();
    gs->addMapGestureToView(widgetWindow);
    gs->setWidgetButtonHidden(false, false);
    gs->switchToWidget();
    EXPECT_FALSE(gs->isGroundStation());
    EXPECT_TRUE(gs->controlsHidden());
    EXPECT_FALSE(gs->widgetButtonHidden());
    EXPECT_EQ(gs->mapGestureView(), widgetWindow);
    EXPECT_EQ(gs->osdController(), osd);
    gs->bottomControlsShinkHandler()(true, 0.3);
    EXPECT_TRUE(shrinkHidden);
    const std::vector<std::string> expected = {
        "setOsdController", "setBottomControlsShinkHandler", "setControlsHidden YES NO", "willSwitchToGS",
        "updateMapViewFrameWithSuperViewSize 667x375", "setWidgetButtonHidden YES YES", "setControlsHidden NO YES",
        "switchToGroundStation", "willSwitchToWidget", "addMapGestureToView", "setWidgetButtonHidden NO NO",
        "switchToWidget", "setControlsHidden YES NO"};
    EXPECT_EQ(gs->calls(), expected);
}

TEST_F(GSControllerTest, TheMapIsASquareOverTheDiagonal) {
    auto gs = std::make_shared<ZYRGSController>();
    show(gs);
    gs->updateMapViewFrameWithSuperViewSize({300, 400});
    EXPECT_EQ(gs->mapFrame(), (ui::Rect{-100, -50, 500, 500}));
    ASSERT_NE(gs->mapView(), nullptr);
    EXPECT_EQ(gs->mapView()->frame(), gs->mapFrame());
}

TEST_F(GSControllerTest, TheSimulatorScreenRecordsItsCalls) {
    auto sim = std::make_shared<ZYRFlySimulatorViewController>();
    show(sim);
    sim->simulatorDidEnterBackground();
    EXPECT_TRUE(sim->isBackground());
    sim->simulatorWillEnterForeground();
    sim->stopAnimation();
    EXPECT_FALSE(sim->isAnimating());
    sim->restartButtonClicked();
    EXPECT_TRUE(sim->isAnimating());
    EXPECT_EQ(sim->calls(), (std::vector<std::string>{"simulatorDidEnterBackground", "simulatorWillEnterForeground",
                                                      "stopAnimation", "restartButtonClicked"}));
}

TEST_F(GSControllerTest, TheSimulatorTipsHaveNinePages) {
    auto tips = ZYRView::create<ZYRFlySimulatorTipsView>();
    ASSERT_NE(tips, nullptr);
    showView(tips);
    auto scroll = tips->tipsScrollView();
    ASSERT_NE(scroll, nullptr);
    const double w = scroll->frame().size.width;
    ASSERT_EQ(tips->pages().size(), 9u);
    EXPECT_EQ(tips->pages()[3]->frame().origin.x, 3 * w);
    EXPECT_NE(dynamic_cast<ZYRFlySimulatorRCTipsView*>(tips->pages()[8].get()), nullptr);
    EXPECT_EQ(scroll->contentSize().width, 9 * w);
    EXPECT_EQ(tips->pageControl()->numberOfPages(), 9);
    scroll->setContentOffset({2.5 * w, 0});
    EXPECT_EQ(tips->pageControl()->currentPage(), 2);
    tips->existMoment();
    EXPECT_TRUE(tips->isHidden());
    EXPECT_TRUE(tips->pages().empty());
}

}  // namespace
