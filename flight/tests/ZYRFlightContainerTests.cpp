// The flight screen's container from its storyboards on the manual clock: its
// plain rules, loading with both contents embedded, the animated switch that
// drops a second request, the widget's visibility from the camera's
// "Camera_Mode" pushes through the real decoder, the fold of the small content
// into the widget's button, the ground station's bottom controls, leaving
// after a simulator run, and the home screen's fly and ground-station buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRWidget/ZYRButton.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRViewController.h"
#include "analytics/Analytics.h"
#include "app/ZYRLinkStartup.h"
#include "app/ZYRTutorialManager.h"
#include "app/home/ZYRHomeModel.h"
#include "app/home/ZYRRootController.h"
#include "community/account/ZYRLoginView.h"
#include "flight/ZYRFPVContentController.h"
#include "flight/ZYRFPVController.h"
#include "flight/ZYRFlightClasses.h"
#include "flight/ZYRFlightContainerModel.h"
#include "flight/ZYRMainController.h"
#include "flight/ZYRMapWidgetView.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "flightkit/ZYRErrorTipsGroupView.h"
#include "flightkit/ZYRFPVMutexView.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "fnd/NotificationCenter.h"
#include "map/LXMapScaleView.h"
#include "map/ZYRGSController.h"
#include "map/editor3d/ZYRGLViewController.h"
#include "map/groundstation/ZYRGSCompassController.h"
#include "map/groundstation/ZYRGSControlsView.h"
#include "map/groundstation/ZYRGSLeftBarController.h"
#include "map/groundstation/ZYRGSWaypointBarController.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "ui/Gestures.h"
#include "ui/Storyboard.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace containerRules = ZYRFlightContainerModel;

namespace {

bool near(const ui::Rect& a, const ui::Rect& b, double eps = 1e-6) {
    return std::abs(a.origin.x - b.origin.x) < eps && std::abs(a.origin.y - b.origin.y) < eps &&
           std::abs(a.size.width - b.size.width) < eps && std::abs(a.size.height - b.size.height) < eps;
}

// ---------------------------------------------------------------- the rules

TEST(ZYRFlightContainerModel, FramesModesVisibilityFoldAndBottomControls) {
    EXPECT_EQ(containerRules::smallContainerFrame({8, 257, 180, 110}), ui::Rect(9, 258, 178, 108));

    struct ModeCase {
        bool valid;
        std::uint64_t value;
        bool simulator;
        std::optional<int> mode;
    } modes[] = {
        {true, 0, false, 0}, {true, 1, false, 1}, {true, 2, false, 2}, {true, 6, false, 6},
        {true, 2, true, std::nullopt},  // the simulator's playback is not the camera's
        {true, 6, true, 6},   {true, 1, true, 1}, {false, 2, false, std::nullopt},
        {true, 0x1FF, false, std::nullopt},
    };
    for (const auto& c : modes)
        EXPECT_EQ(containerRules::cameraWorkModeFrom(c.valid, c.value, c.simulator), c.mode) << c.value << c.simulator;

    struct ShownCase {
        int mode;
        unsigned type;
        bool pad, capture, shown;
    } shown[] = {
        {0, 0, false, false, true},  {1, 0, false, false, true},  {2, 0, false, false, false},
        {6, 1, false, false, false}, {2, 1, true, false, false},  {0, 0, false, true, false},
        {0, 1, false, true, true},   {0, 0, true, true, true},    {3, 0, false, false, true},
    };
    for (const auto& c : shown)
        EXPECT_EQ(containerRules::isWidgetShown(c.mode, c.type, c.pad, c.capture), c.shown)
            << c.mode << " " << c.type << " " << c.pad << " " << c.capture;

    // The container, centred on the widget, lands on the button in the bottom-right corner.
    const ui::Size widget{180, 110}, button{26, 26}, container{178, 108};
    const auto t = containerRules::foldTransform(widget, button, container);
    const ui::Point centre = t.apply(ui::Point{0, 0});  // about the container's centre
    EXPECT_DOUBLE_EQ(centre.x, (180 - 26) / 2.0);
    EXPECT_DOUBLE_EQ(centre.y, (110 - 26) / 2.0);
    const ui::Point corner = t.apply(ui::Point{178 / 2.0, 108 / 2.0});
    EXPECT_DOUBLE_EQ(corner.x, 180 / 2.0);
    EXPECT_DOUBLE_EQ(corner.y, 110 / 2.0);
    EXPECT_TRUE(containerRules::foldTransform(widget, button, {0, 0}).isIdentity());

    EXPECT_DOUBLE_EQ(containerRules::widgetY({8, 257, 180, 110}, true), 257);
    EXPECT_DOUBLE_EQ(containerRules::widgetY({8, 257, 180, 110}, false), 257 - 118);

    // Risen 118 points; aside, left of the scale bar, only where the risen frame would cover it.
    struct FrameCase {
        ui::Rect original;
        bool hidden;
        ui::Rect scaleBar;
        ui::Rect frame;
    } frames[] = {
        {{266, 220, 150, 92}, false, {370, 140, 100, 30}, {216, 102, 150, 92}},  // the 480-point phone
        {{354, 220, 150, 92}, false, {458, 140, 100, 30}, {304, 102, 150, 92}},  // the 568-point phone
        {{372, 257, 180, 110}, false, {557, 140, 100, 30}, {372, 139, 180, 110}},  // clear already
        {{266, 220, 150, 92}, true, {370, 140, 100, 30}, {266, 220, 150, 92}},  // lowered: its own place
        {{266, 220, 150, 92}, false, {}, {266, 102, 150, 92}},                   // no scale bar
        {{266, 220, 150, 92}, false, {100, 140, 100, 30}, {266, 102, 150, 92}},  // no room left of it
    };
    for (const auto& c : frames)
        EXPECT_EQ(containerRules::widgetFrame(c.original, c.hidden, c.scaleBar), c.frame)
            << c.original.origin.x << " " << c.hidden << " " << c.scaleBar.origin.x;
}

// ---------------------------------------------------------------- the screen

class FlightContainer : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterFlightClasses();
        ZYRFPVModelManager::resetAllFlag();
        ZYRTutorialManager::sharedInstance()->setLinkConnectedProvider([] { return false; });
    }
    void TearDown() override {
        container.reset();
        host.reset();
        ScreenTest::TearDown();
    }
    // The container from the screen type's storyboard, presented over a host, in layout 0.
    std::shared_ptr<ZYRMainController> present(unsigned type = 0) {
        auto board = ui::Storyboard::load(ZYRHomeModel::flightStoryboardName(UIDeviceZYRUIKit::currentScreen()));
        EXPECT_TRUE(board);
        if (!board) return nullptr;
        container = std::dynamic_pointer_cast<ZYRMainController>(board->instantiateInitialViewController());
        EXPECT_TRUE(container);
        if (!container) return nullptr;
        host = std::make_shared<ZYRViewController>();
        show(host);
        host->present(container, false);
        container->switchToType(type);
        layout();
        return container;
    }
    void useScreen(ui::ScreenType type) {
        setScreenType(type);
        UIDeviceZYRUIKit::resetCaches();
    }
    // A fresh container on that screen type.
    std::shared_ptr<ZYRMainController> presentOn(ui::ScreenType type) {
        container.reset();
        host.reset();
        useScreen(type);
        return present();
    }
    ZYRGSController& gs() { return *container->gsController()->gsController(); }
    ZYRMapWidgetView& widget() { return *container->widgetView(); }
    ui::View& root() { return *container->view(); }
    bool hasCall(const std::string& call) {
        for (const auto& c : gs().calls())
            if (c == call) return true;
        return false;
    }
    // A camera status push with the work mode in byte 4, through the real decoder.
    void pushCameraMode(std::uint8_t mode) {
        fnd::Data body(34);
        body.mutableBytes()[4] = mode;
        device.push(1, 2, 128, body);
        step(0.01);
    }
    void postMutex() {
        fnd::NotificationCenter::defaultCenter().post(kZYRFPVMutexUIElementNotification);
        step(0.01);
    }
    // What a pilot sees: each shown view's class and frame in the window, in drawing order.
    std::vector<std::string> shownLayout() { return shownLayout(*windowPtr()); }
    std::vector<std::string> shownLayout(const ui::View& top) {
        std::vector<std::string> out;
        const std::function<void(const ui::View&)> walk = [&](const ui::View& v) {
            if (v.isHidden() || v.alpha() < 0.01) return;
            const ui::Rect f = frameInWindow(v);
            char line[160];
            std::snprintf(line, sizeof line, "%s %.1f,%.1f %.1fx%.1f", v.className().c_str(), f.origin.x, f.origin.y,
                          f.size.width, f.size.height);
            out.push_back(line);
            for (const auto& child : v.subviews()) walk(*child);
        };
        walk(top);
        return out;
    }

    paramtest::Device device;
    std::shared_ptr<ZYRViewController> host;
    std::shared_ptr<ZYRMainController> container;
};

TEST_F(FlightContainer, EachStoryboardEmbedsBothContentsAndLaysTheMapInTheWidget) {
    for (auto type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        SCOPED_TRACE(int(type));
        ASSERT_TRUE(presentOn(type));
        ASSERT_TRUE(container->fpvController() && container->gsController());
        ASSERT_TRUE(container->fpvController()->videoController());
        ASSERT_TRUE(container->osdController());
        EXPECT_EQ(container->osdController()->delegate().get(),
                  static_cast<ZYROsdControllerDelegate*>(container.get()));
        EXPECT_EQ(container->fpvController()->videoController()->osdController(), container->osdController());
        EXPECT_EQ(container->fpvController()->videoController()->mainControllerView(), container->view());
        EXPECT_EQ(widget().delegate().get(), static_cast<ZYRMapWidgetViewDelegate*>(container.get()));
        EXPECT_EQ(container->type(), 0u);
        EXPECT_FALSE(container->isSwitching());

        // The live view fills the screen; the map sits inset in the widget, under its frame.
        const ui::Rect original = container->originalSmallViewFrame();
        EXPECT_EQ(original, container->widgetContainerView()->frame());
        EXPECT_TRUE(near(container->fpvContainerView()->frame(), root().bounds()));
        EXPECT_TRUE(near(container->gsContainerView()->frame(), containerRules::smallContainerFrame(original)));
        // Bottom right, beside the hub's attitude view.
        EXPECT_GT(original.minX(), root().bounds().width() / 2);
        EXPECT_GT(original.minY(), root().bounds().height() / 2);
        // The 480-point screen is too narrow for both side by side: there the widget covers the readouts' edge.
        auto attitude = container->osdController()->attitudeView();
        if (attitude && type != ui::ScreenType::IPhone4) {
            EXPECT_GE(original.minX(), attitude->frame().maxX());
        }
        EXPECT_EQ(root().indexOfSubview(container->fpvContainerView().get()), 0);
        EXPECT_LT(root().indexOfSubview(container->gsContainerView().get()),
                  root().indexOfSubview(container->widgetContainerView().get()));
        EXPECT_TRUE(near(widget().frame(), {0, 0, original.width(), original.height()}));
        EXPECT_TRUE(widget().isShowMap());
        // Nothing of the hub lies over the widget's window.
        {
            const ui::Point p = centerOf(*widget().view());
            auto hit = windowPtr()->hitTest(p, nullptr);
            ASSERT_TRUE(hit);
            EXPECT_TRUE(hit->isDescendantOf(container->widgetView().get()))
                << hit->className() << " " << hit->frame().origin.x << "," << hit->frame().origin.y << " "
                << hit->frame().size.width << "x" << hit->frame().size.height;
        }
        EXPECT_TRUE(hasCall("setOsdController"));
        EXPECT_TRUE(hasCall("setControlsHidden YES NO"));
        EXPECT_TRUE(hasCall("setBottomControlsShinkHandler"));
        EXPECT_TRUE(hasCall("switchToWidget"));
        EXPECT_EQ(gs().mapGestureView(), container->widgetView());
        writeScreenshot("container-" + std::to_string(int(type)));
    }
}

TEST_F(FlightContainer, AWidgetTapSwitchesAnimatedAndASecondRequestMeanwhileIsDropped) {
    ASSERT_TRUE(present());
    gs().clearCalls();
    tap(*widget().view());
    ASSERT_TRUE(container->isSwitching());
    EXPECT_FALSE(container->widgetContainerView()->isUserInteractionEnabled());
    EXPECT_EQ(container->type(), 1u);
    EXPECT_EQ(ZYRFPVModelManager::sharedInstance()->mainControllerTopControllerType(), 1u);
    EXPECT_EQ(container->osdController()->bgType(), 1u);
    EXPECT_EQ(container->fpvController()->videoController()->controllerType(), 1u);
    EXPECT_FALSE(widget().isShowMap());
    EXPECT_EQ(ZYRTutorialManager::sharedInstance()->currentViewType(), unsigned(ZYRTutorialManager::ViewGroundStation));

    bool refusedFinished = true;
    int refusedCalls = 0;
    container->switchToType(0, true, [&](bool finished) {
        refusedFinished = finished;
        ++refusedCalls;
    });
    EXPECT_EQ(refusedCalls, 1);
    EXPECT_FALSE(refusedFinished);
    EXPECT_EQ(container->type(), 1u);

    step(0.5);
    // The ground station is full screen at the back; the live view fades into the widget.
    EXPECT_EQ(root().indexOfSubview(container->gsContainerView().get()), 0);
    EXPECT_TRUE(near(container->gsContainerView()->frame(), root().bounds()));
    EXPECT_TRUE(near(container->fpvContainerView()->frame(),
                     containerRules::smallContainerFrame(container->originalSmallViewFrame())));
    EXPECT_LT(container->fpvContainerView()->layer()->presentation().opacity, 0.5);  // fading in
    EXPECT_TRUE(container->isSwitching());
    EXPECT_TRUE(widget().isSwitchingContainor());
    step(0.2);
    EXPECT_DOUBLE_EQ(container->fpvContainerView()->alpha(), 1.0);
    EXPECT_FALSE(container->isSwitching());
    EXPECT_TRUE(container->widgetContainerView()->isUserInteractionEnabled());
    EXPECT_FALSE(widget().isSwitchingContainor());
    EXPECT_EQ(container->type(), 1u);
    EXPECT_EQ(gs().calls(), (std::vector<std::string>{"willSwitchToGS", "updateMapViewFrameWithSuperViewSize 667x375",
                                                      "setWidgetButtonHidden YES YES", "setControlsHidden NO YES",
                                                      "switchToGroundStation"}));
    EXPECT_EQ(ZYRErrorTipsGroupView::shared()->superview(), gs().errorTipsPlaceView());

    // And back: the map returns to the widget with its gestures on the widget view.
    gs().clearCalls();
    tap(*widget().view());
    settle();
    EXPECT_EQ(container->type(), 0u);
    EXPECT_EQ(root().indexOfSubview(container->fpvContainerView().get()), 0);
    EXPECT_TRUE(widget().isShowMap());
    EXPECT_EQ(gs().calls(), (std::vector<std::string>{"willSwitchToWidget", "addMapGestureToView", "switchToWidget",
                                                      "setControlsHidden YES NO", "setWidgetButtonHidden NO YES"}));
    EXPECT_EQ(ZYRTutorialManager::sharedInstance()->currentViewType(), unsigned(ZYRTutorialManager::ViewFPV));
}

TEST_F(FlightContainer, TheTopBarPanelIsClosedBeforeAWidgetSwap) {
    ASSERT_TRUE(present());
    ZYRFPVModelManager::sharedInstance()->setTopbarElementIsShown(kZYRTopbarElementMCSetting);
    container->switchActionToBigViewController(widget(), [] {});
    EXPECT_EQ(ZYRFPVModelManager::sharedInstance()->topbarElementIsShown(), 0u);
    settle();
    EXPECT_EQ(container->type(), 1u);
}

TEST_F(FlightContainer, PlaybackAndDownloadHideTheWidgetExceptInTheSimulator) {
    ASSERT_TRUE(present());
    auto wc = container->widgetContainerView();
    auto small = container->gsContainerView();
    auto big = container->fpvContainerView();
    struct Case {
        std::uint8_t mode;
        bool simulator;
        int expectedMode;
        double alpha;
    } cases[] = {
        {2, false, 2, 0}, {0, false, 0, 1}, {6, false, 6, 0}, {1, false, 1, 1},
        {2, true, 1, 1},  // ignored while the simulator runs
        {6, true, 6, 0},
    };
    for (const auto& c : cases) {
        ZYRFlightRecordReceiverBinary::sharedInstance()->setSimulatorIsOn(c.simulator);
        pushCameraMode(c.mode);
        step(0.3);
        EXPECT_EQ(container->cameraWorkMode(), c.expectedMode) << int(c.mode) << c.simulator;
        EXPECT_DOUBLE_EQ(widget().alpha(), c.alpha) << int(c.mode) << c.simulator;
        EXPECT_DOUBLE_EQ(wc->alpha(), c.alpha);
        EXPECT_DOUBLE_EQ(small->alpha(), c.alpha);
        EXPECT_DOUBLE_EQ(big->alpha(), 1.0);
    }
    ZYRFlightRecordReceiverBinary::sharedInstance()->setSimulatorIsOn(false);

    // The playback screen's return button sets the mode back to capture.
    pushCameraMode(2);
    step(0.3);
    container->setCameraWorkMode(0);
    step(0.3);
    EXPECT_DOUBLE_EQ(widget().alpha(), 1.0);

    // Phones hide it while the capture settings are open over the live view.
    ZYRFPVModelManager::sharedInstance()->setExpandedElementIsShown(kZYRExpandedElementCaptureSetting);
    postMutex();
    step(0.3);
    EXPECT_DOUBLE_EQ(widget().alpha(), 0.0);
    ZYRFPVModelManager::sharedInstance()->setExpandedElementIsShown(0);
    postMutex();
    step(0.3);
    EXPECT_DOUBLE_EQ(widget().alpha(), 1.0);

    // A push after the container is gone reaches nobody.
    std::weak_ptr<ZYRMainController> weak = container;
    host->dismiss(false);
    container.reset();
    settle();
    EXPECT_TRUE(weak.expired());
    pushCameraMode(2);
    postMutex();
}

TEST_F(FlightContainer, AFoldedWidgetShrinksTheSmallContentAndPlaybackFadesOnlyTheButton) {
    ASSERT_TRUE(present());
    auto small = container->gsContainerView();
    auto wc = container->widgetContainerView();
    tap(*widget().controlButton());
    step(0.5);
    ASSERT_TRUE(widget().isHideMapWidgetView());
    EXPECT_DOUBLE_EQ(small->alpha(), 0.0);
    // Shrunk onto the button in the widget's bottom-right corner.
    const ui::Rect button = widget().controlButton()->frame();
    const ui::Rect shrunk = small->frame();
    const ui::Rect target = widget().convertRectTo(button, &root());
    EXPECT_TRUE(near(shrunk, target, 1.01)) << shrunk.origin.x << "," << shrunk.origin.y << " " << shrunk.size.width;

    pushCameraMode(2);
    step(0.3);
    EXPECT_DOUBLE_EQ(widget().alpha(), 0.0);
    EXPECT_DOUBLE_EQ(wc->alpha(), 1.0);
    EXPECT_DOUBLE_EQ(small->alpha(), 0.0);
    pushCameraMode(0);
    step(0.3);
    EXPECT_DOUBLE_EQ(widget().alpha(), 1.0);
    EXPECT_DOUBLE_EQ(small->alpha(), 0.0);

    tap(*widget().controlButton());
    step(0.5);
    EXPECT_DOUBLE_EQ(small->alpha(), 1.0);
    EXPECT_TRUE(small->transform().isIdentity());
    EXPECT_TRUE(near(small->frame(), containerRules::smallContainerFrame(container->originalSmallViewFrame())));
}

TEST_F(FlightContainer, TheGroundStationsBottomControlsMoveTheWidget) {
    ASSERT_TRUE(present());
    const ui::Rect original = container->originalSmallViewFrame();
    const auto& handler = gs().bottomControlsShinkHandler();
    ASSERT_TRUE(handler);
    handler(false, 0.3);
    step(0.3);
    EXPECT_DOUBLE_EQ(container->widgetContainerView()->frame().origin.y, original.origin.y - 118);
    EXPECT_DOUBLE_EQ(container->widgetContainerView()->frame().origin.x, original.origin.x);
    EXPECT_DOUBLE_EQ(container->gsContainerView()->frame().origin.y, original.origin.y - 118 + 1);
    EXPECT_DOUBLE_EQ(container->gsContainerView()->frame().size.height, original.height() - 2);
    handler(true, 0.3);
    step(0.3);
    EXPECT_EQ(container->widgetContainerView()->frame(), original);
    EXPECT_TRUE(near(container->gsContainerView()->frame(), containerRules::smallContainerFrame(original)));
}

// The 3D editor, opened from the station's bottom bar and left by "back", gives the flight screen back as
// it was: the bar over the attitude view's place, the waypoint buttons and the distance readable.
TEST_F(FlightContainer, TheLayoutAfterTheThreeDEditorsBackIsTheLayoutBeforeIt) {
    ASSERT_TRUE(present());
    container->switchToType(1);
    settle();
    auto& left = *gs().parts().leftBar->panel();
    auto& bottom = *gs().parts().waypointBar->panel();
    tap(*left.addPointsButton());
    settle();
    for (const ui::Point p : {ui::Point{300, 200}, ui::Point{320, 120}}) {
        tap(p);
        step(ui::TapGestureRecognizer::kMaximumTapInterval + 0.05);
        settle();
    }
    ASSERT_FALSE(bottom.isHidden());
    auto attitude = container->osdController()->attitudeView();
    ASSERT_TRUE(attitude);
    ASSERT_TRUE(attitude->isHidden()) << "the bar takes the attitude view's place";
    const auto before = shownLayout();
    writeScreenshot("before-editor");

    tap(*bottom.threeDButton());
    settle();
    auto editor = std::dynamic_pointer_cast<ZYRGLViewController>(gs().parts().waypointBar->presentedViewController());
    ASSERT_TRUE(editor);
    tap(*editor->backButton());
    settle();
    ASSERT_FALSE(gs().parts().waypointBar->presentedViewController());

    EXPECT_TRUE(attitude->isHidden());
    EXPECT_EQ(shownLayout(), before);
    writeScreenshot("after-editor");
}

// The live view comes back from the corner widget as it left: its camera bar stays where it was, clear of
// the top bar's camera strip.
TEST_F(FlightContainer, TheLiveViewAfterASwapThereAndBackIsLaidOutAsBefore) {
    ASSERT_TRUE(present());
    settle();
    auto& live = *container->fpvContainerView();
    const auto before = shownLayout(live);
    writeScreenshot("live-before");
    for (int swap = 0; swap < 2; ++swap) {
        tap(*widget().view());
        settle();
    }
    ASSERT_EQ(container->type(), 0u);
    EXPECT_EQ(shownLayout(live), before);
    writeScreenshot("live-after");
}

// While the station's bottom bar shows, the widget stands above it in the corner's column: clear of the
// scale bar at its widest and of the right panel, whose pop-ups open towards the edge, so each answers
// its own touches. On the 320-point-high phones the scale bar stands where the risen widget would, so
// there the widget also moves left of it, still clear of the left bar and the error tips' place.
TEST_F(FlightContainer, TheRaisedWidgetLeavesTheScaleBarAndTheMapTypeMenusFree) {
    for (auto type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone5, ui::ScreenType::IPhone6,
                      ui::ScreenType::IPhone6Plus, ui::ScreenType::IPad}) {
        SCOPED_TRACE(int(type));
        ASSERT_TRUE(presentOn(type));
        container->switchToType(1);
        settle();
        tap(*gs().parts().leftBar->panel()->addPointsButton());
        settle();
        const ui::Rect original = container->originalSmallViewFrame();
        const ui::Rect raised = container->widgetContainerView()->frame();
        ASSERT_DOUBLE_EQ(raised.minY(), original.minY() - 118);
        EXPECT_EQ(raised.size, original.size);
        EXPECT_LE(raised.minX(), original.minX());
        EXPECT_TRUE(near(container->fpvContainerView()->frame(), containerRules::smallContainerFrame(raised)))
            << "the live view follows its frame";

        const auto& scale = *gs().parts().scaleView;
        ui::Rect widest = frameInWindow(scale);
        widest.origin.x = widest.maxX() - scale.maxWidth();
        widest.size.width = scale.maxWidth();
        EXPECT_FALSE(raised.intersects(widest)) << "the scale bar";
        EXPECT_FALSE(raised.intersects(frameInWindow(*gs().parts().leftBar->panel()))) << "the left bar";
        EXPECT_FALSE(raised.intersects(frameInWindow(*gs().errorTipsPlaceView()))) << "the error tips";
        EXPECT_FALSE(raised.intersects(frameInWindow(*gs().parts().waypointBar->panel()))) << "the waypoint bar";

        auto& right = *gs().parts().compass->panel();
        const ui::Rect topMenu = frameInWindow(*right.topMenuView());
        EXPECT_FALSE(raised.intersects(topMenu)) << "the right panel";
        EXPECT_LE(topMenu.maxY(), root().bounds().height()) << "the right panel's buttons on the screen";
        EXPECT_FALSE(topMenu.intersects(frameInWindow(*gs().parts().waypointBar->panel()))) << "the right panel";
        auto& waypointBar = *gs().parts().waypointBar->panel();
        const auto opens = [&](const std::string& name, ZYRButton& button, const std::shared_ptr<ui::View>& menu,
                               std::initializer_list<std::shared_ptr<ZYRButton>> choices) {
            tap(button);
            settle();
            ASSERT_FALSE(menu->isHidden());
            EXPECT_FALSE(raised.intersects(frameInWindow(*menu)));
            for (const auto& choice : choices) {
                auto hit = windowPtr()->hitTest(centerOf(*choice), nullptr);
                EXPECT_EQ(hit.get(), choice.get()) << (hit ? hit->className() : "nothing");
                // Clear of the waypoint bar's buttons: of its OK button, below the last choice, by a point.
                const ui::Rect c = frameInWindow(*choice);
                for (const std::shared_ptr<ZYRButton>& bar : {waypointBar.OKButton(), waypointBar.deleteButton(),
                                                              waypointBar.allSelectButton(), waypointBar.threeDButton()}) {
                    const double gap = bar == waypointBar.OKButton() ? 1 : -0.5;
                    const ui::Rect b = frameInWindow(*bar).insetBy(-gap, -gap);
                    EXPECT_FALSE(!bar->isHidden() && c.intersects(b))
                        << name << ": a choice at " << c.origin.x << "," << c.origin.y << " " << c.size.width << "x"
                        << c.size.height << " against " << b.origin.x << "," << b.origin.y;
                }
            }
            render();
            writeScreenshot("raised-widget-" + std::to_string(int(type)) + "-" + name);
            tap({20, root().bounds().height() - 15});  // a touch anywhere closes it
            settle();
        };
        opens("map-types", *right.mapTypeSelectionButton(), right.mapTypeSelectionView(),
              {right.standardMapTypeButton(), right.satelliteMapTypeButton(), right.hybirdMapTypeButton()});
        opens("locations", *right.locationSelectionButton(), right.locationSelectionView(),
              {right.homePositionButton(), right.aircraftPositionButton()});
        // Every button of the right panel answers its own touch.
        for (const std::shared_ptr<ZYRButton>& button : {right.mapTypeSelectionButton(), right.locationSelectionButton(),
                                                         right.searchButton(), right.compassButton()}) {
            auto hit = windowPtr()->hitTest(centerOf(*button), nullptr);
            EXPECT_EQ(hit.get(), button.get()) << (hit ? hit->className() : "nothing");
        }

        // The bar hidden again, the widget is back in its corner.
        gs().bottomControlsShinkHandler()(true, 0.3);
        settle();
        EXPECT_EQ(container->widgetContainerView()->frame(), original);
        EXPECT_TRUE(near(container->fpvContainerView()->frame(), containerRules::smallContainerFrame(original)));
    }
}

TEST_F(FlightContainer, LeavingAfterASimulatorRunEndsItOnceAndPostsItsEnd) {
    analytics::RecordingSink sink;
    int ends = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        kSimulatorEndNotification, [&](const fnd::Notification&) { ++ends; });
    ASSERT_TRUE(present());
    auto receiver = ZYRFlightRecordReceiverBinary::sharedInstance();
    receiver->setSimulatorIsOn(true);
    container->backButtonActionFromOsdController(*container->osdController());
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(receiver->simulatorIsOn());
    EXPECT_FALSE(host->presentedViewController());
    ASSERT_FALSE(sink.events().empty());
    EXPECT_EQ(sink.events().back().name, "FPV_OsdTopBarView_Button_BackHome");

    // Without the simulator: dismissed with animation, nothing posted.
    container.reset();
    settle();
    ASSERT_TRUE(present());
    container->backButtonActionFromOsdController(*container->osdController());
    settle();
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_EQ(ends, 1);
}

TEST_F(FlightContainer, TheLinkComingUpLaysTheTutorialOfTheScreenOnTop) {
    // Shared: the manager outlives the test's body (the teardown's panel reset asks it again).
    auto linked = std::make_shared<bool>(false);
    auto tutorial = ZYRTutorialManager::sharedInstance();
    tutorial->setLinkConnectedProvider([linked] { return *linked; });
    ASSERT_TRUE(present(1));
    EXPECT_TRUE(tutorial->currentTutorialKey().empty());  // no link yet
    *linked = true;
    // Posted on the link's thread; laid out on the main queue.
    std::thread([] { fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationSuccess); }).join();
    step(0.01);
    EXPECT_EQ(tutorial->currentTutorialKey(), kZYRFinishShownGroundStationTutorial);
    ASSERT_TRUE(tutorial->bgView());
    EXPECT_EQ(tutorial->bgView()->superview(), container->view());
}

TEST_F(FlightContainer, TheAlbumBlockRunsWhenSet) {
    ASSERT_TRUE(present());
    container->backToShowAlbum();  // none set: nothing
    int runs = 0;
    container->setShowAlbumBlock([&] { ++runs; });
    container->backToShowAlbum();
    EXPECT_EQ(runs, 1);
}

// ---------------------------------------------------------------- from the home screen

class HomeToFlight : public FlightContainer {
protected:
    void SetUp() override {
        FlightContainer::SetUp();
        // System-given ports: no lock on the fixed ones.
        ZYRServiceManager::Configuration config;
        config.usbPort = 0;
        config.usbVideoPort = 0;
        createServiceManager(config);
    }
    void TearDown() override {
        root.reset();
        stopDeviceLinks();
        FlightContainer::TearDown();
        ZYRServiceManager::setDefaultConfiguration(ZYRServiceManager::Configuration{});
    }
    std::shared_ptr<ZYRMainController> presented() {
        return std::dynamic_pointer_cast<ZYRMainController>(root->presentedViewController());
    }
    std::shared_ptr<ZYRRootController> root;
};

TEST_F(HomeToFlight, FlyAndGroundStationPresentTheContainerInTheirLayouts) {
    for (auto type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        SCOPED_TRACE(int(type));
        root.reset();
        useScreen(type);
        root = std::make_shared<ZYRRootController>();
        show(root);
        step(0.01);

        tap(*root->fpvButton());
        settle();
        auto fly = presented();
        ASSERT_TRUE(fly);
        EXPECT_EQ(fly->type(), 0u);
        EXPECT_EQ(fly->view()->indexOfSubview(fly->fpvContainerView().get()), 0);
        writeScreenshot("home-fly-" + std::to_string(int(type)));
        fly->backButtonActionFromOsdController(*fly->osdController());
        settle();
        EXPECT_FALSE(root->presentedViewController());

        tap(*root->gsButton());
        settle();
        auto station = presented();
        ASSERT_TRUE(station);
        EXPECT_NE(station, fly);
        EXPECT_EQ(station->type(), 1u);
        EXPECT_EQ(station->view()->indexOfSubview(station->gsContainerView().get()), 0);
        EXPECT_TRUE(near(station->gsContainerView()->frame(), station->view()->bounds()));
        EXPECT_TRUE(station->gsController()->gsController()->isGroundStation());
        writeScreenshot("home-gs-" + std::to_string(int(type)));

        // The album from the flight screen: nobody signed in, so the sign-in overlay for the flight screen.
        station->backToShowAlbum();
        ASSERT_TRUE(root->loginView());
        EXPECT_EQ(root->loginView()->tag(), ZYRHomeModel::kLoginFromFlightTag);
        station->backButtonActionFromOsdController(*station->osdController());
        settle();
    }
}

}  // namespace
