// The on-screen display hub on the manual clock, fed by real frames: its
// layout, the parameter gate, a released hub, visibility, the status-bar
// buttons and the AE lock, the camera displays and the tip balloon, the
// phone's position and the resets of a module's disconnection.
#include "flight/tests/OsdHubFixture.h"

#include <cmath>

#include "ZYRWidget/ZYRAlertView.h"
#include "ZYRWidget/ZYRStretchIntroView.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "aircraft/flightcontroller/ZYRIOCSettingView.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "aircraft/flightcontroller/ZYRMCSettingView.h"
#include "camera/settings/ZYRCameraSettingObject.h"
#include "flightkit/ZYRFPVMutexView.h"
#include "flightkit/ZYRFlyLimitStateView.h"
#include "geo/LocationManager.h"
#include "geo/ManualLocationProvider.h"
#include "protocol/commands/NSString+ZYRPack.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRCenterCommands.h"
#include "protocol/commands/ZYRGimbalCommands.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/params/ZYRParamNames.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "remote/ZYRRCLogic.h"
#include "remotepanels/ZYRRCSignalView.h"
#include "remotepanels/ZYRRadioSignalView.h"

namespace {

using osdhub::OsdHubTest;

// Counts back callbacks, so a test can tell one delivered press from none or two.
struct HubBackRecorder : ZYROsdControllerDelegate {
    int backs = 0;
    void backButtonActionFromOsdController(ZYROsdController&) override { ++backs; }
};

// Adds to the base fixture the ways these tests drive the hub and read it back: a button press by
// type, the shown state of the bar and the instruments, a home record, the frames sent to the
// camera and the balloon's alpha.
class OsdHub : public OsdHubTest {
protected:
    // The location provider is installed through a free function, not owned by the hub, so it is
    // taken out here before the base fixture comes down. Otherwise one test's manual provider
    // would still be installed in the next.
    void TearDown() override {
        geo::installLocationProvider(nullptr);
        OsdHubTest::TearDown();
    }
    // Calls the top bar's delegate method directly, without a touch. That lets a test pass a type
    // no button has, such as 42, and press while the hub's view is out of its container. It
    // settles afterwards, so callers can read the panel state at once.
    void press(unsigned type) {
        hub->buttonActionInZYROsdTopBarView(*hub->osdTopBarView(), type);
        settle(2);
    }
    // The shown state of the two views the visibility rule moves.
    std::pair<bool, bool> shown() {
        // Settling first lets a test change the hub and compare the result in one expression. The
        // pair is top bar, then attitude view, and true means visible, the reverse of isHidden.
        settle(2);
        return {!hub->osdTopBarView()->isHidden(), !hub->attitudeView()->isHidden()};
    }
    // The record holds radians while the tests think in degrees: 22.5 goes in as about 0.3927. The
    // struct is zeroed first, so what is not set here stays zero.
    OsdHomeData homeAt(double latDeg, double lonDeg) {
        OsdHomeData h{};
        h.latitude = latDeg * M_PI / 180;
        h.longitude = lonDeg * M_PI / 180;
        h.setRecordCount(true);
        return h;
    }
    // Returns copies of the frames, so a caller may clear the device and still answer one of them
    // later, as the AE lock test does. The device keeps earlier traffic, so clear it before the
    // action whose writes are to be counted.
    std::vector<paramtest::SentFrame> cameraWrites() {
        std::vector<paramtest::SentFrame> out;
        for (auto& f : device->sent())
            if (f.ext.cmdSet == CommandSetCamera) out.push_back(f);
        return out;
    }
    // The balloon is shown and hidden by its alpha, not by its hidden flag, so this is the value
    // that tells whether a tip is on screen.
    float balloonAlpha() { return static_cast<float>(hub->cameraBar()->cameraIntroLabelView()->alpha()); }
};

// Checks parent, stacking order and frames in the fixture's container, then lays the same hub into
// a second controller to show that its views follow.
TEST_F(OsdHub, LaysItsViewsIntoTheContainerInOrderAndPlace) {
    auto container = host->view();
    // Expected places are worked out from the container's own size, so they hold for whatever
    // screen the fixture sets up.
    const double W = container->bounds().width(), H = container->bounds().height();
    EXPECT_EQ(hub->view()->superview(), container);
    // The hub's own view stays hidden in the container. The display views are looked up below
    // among the container's direct subviews, so hiding this one does not hide them.
    EXPECT_TRUE(hub->view()->isHidden());
    EXPECT_EQ(hub->parent(), host.get());

    // Bottom to top. Only the relative order is checked, so other subviews may lie between these
    // without failing the test.
    const std::vector<std::shared_ptr<ui::View>> order = {hub->attitudeView(),
                                                          hub->flightStatus()->flightTipsView(),
                                                          hub->flightStatus()->flyLimitStateView(),
                                                          hub->osdTopBarView(),
                                                          hub->panels()->gimbalRollAdjustView(),
                                                          hub->batteryLink()->gimbalLeftLimitWarningView(),
                                                          hub->batteryLink()->gimbalRightLimitWarningView(),
                                                          hub->batteryLink()->warningBgImageView(),
                                                          hub->cameraBar()->cameraIntroLabelView()};
    std::vector<std::size_t> positions;
    const auto& subs = container->subviews();
    for (const auto& v : order) {
        // Both checks in this loop must be fatal: a null view would be dereferenced for its class
        // name, and a view that was not found would give a meaningless position.
        ASSERT_TRUE(v);
        auto it = std::find(subs.begin(), subs.end(), v);
        ASSERT_NE(it, subs.end()) << v->className();
        positions.push_back(static_cast<std::size_t>(it - subs.begin()));
    }
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << "later ones lie on top";

    // The instruments sit in the bottom left corner: left edge at 0, lower edge at the container's
    // height.
    const auto att = hub->attitudeView()->frame();
    EXPECT_DOUBLE_EQ(att.x(), 0);
    EXPECT_DOUBLE_EQ(att.maxY(), H);
    EXPECT_DOUBLE_EQ(hub->osdTopBarView()->center().x, W / 2);
    EXPECT_DOUBLE_EQ(hub->osdTopBarView()->frame().y(), 0);
    // Three quarters of the way down: in a container 400 high the centre would be at 300.
    EXPECT_DOUBLE_EQ(hub->panels()->gimbalRollAdjustView()->center().y, 0.75 * H);
    EXPECT_TRUE(hub->panels()->gimbalRollAdjustView()->isHidden());
    EXPECT_GT(hub->batteryLink()->gimbalLeftLimitWarningView()->frame().width(), 0) << "the mark's image is there";
    EXPECT_DOUBLE_EQ(hub->batteryLink()->gimbalLeftLimitWarningView()->frame().x(), 0);
    EXPECT_DOUBLE_EQ(hub->batteryLink()->gimbalRightLimitWarningView()->frame().maxX(), W);
    // The warning picture covers the whole container and lies above the top bar, so it must not
    // take touches, or the bar's buttons would be dead while it is shown.
    EXPECT_EQ(hub->batteryLink()->warningBgImageView()->frame(), ui::Rect(0, 0, W, H));
    EXPECT_TRUE(hub->batteryLink()->warningBgImageView()->isHidden());
    EXPECT_FALSE(hub->batteryLink()->warningBgImageView()->isUserInteractionEnabled());
    EXPECT_TRUE(hub->flightStatus()->flyLimitStateView()->isHidden());
    // The balloon waits at alpha 0 in a fixed phone frame. The pad has a different one, checked in
    // the pad test.
    EXPECT_EQ(hub->cameraBar()->cameraIntroLabelView()->alpha(), 0);
    EXPECT_EQ(hub->cameraBar()->cameraIntroLabelView()->frame(), ui::Rect(210, 100, 50, 15));

    // Laid again into another controller: moved, not copied.
    auto other = std::make_shared<ZYRViewController>();
    // A size of its own for the second controller, so the instruments' lower edge at 300 shows
    // that the frames were worked out again for the new container.
    other->view()->setFrame(ui::Rect(0, 0, 400, 300));
    hub->layoutInController(*other);
    EXPECT_EQ(hub->parent(), other.get());
    EXPECT_EQ(hub->osdTopBarView()->superview(), other->view());
    EXPECT_TRUE(std::find(subs.begin(), subs.end(), hub->osdTopBarView()) == container->subviews().end() ||
                hub->osdTopBarView()->superview() != container);
    EXPECT_DOUBLE_EQ(hub->attitudeView()->frame().maxY(), 300);
}

// The tips centre is a shared instance that reaches the hub's top bar through its osdController.
// It must not keep the hub alive, so that reference has to be empty once the hub is gone.
TEST_F(OsdHub, TheTipsCentreWritesIntoTheHubsTopBar) {
    ASSERT_TRUE(ZYRTipsManager::sharedInstance()->osdController());
    EXPECT_EQ(ZYRTipsManager::sharedInstance()->osdController()->osdTopBarView(), hub->osdTopBarView());
    EXPECT_EQ(hub->osdTopBarView()->warningLabel()->text(), text("topbar_wanring_disconnect"));
    // The registration ends with the hub.
    hub->view()->removeFromSuperview();
    // The container and the parent controller can hold on to the hub as well, so it is detached
    // from both before the fixture's pointer is reset.
    hub->removeFromParent();
    hub.reset();
    EXPECT_FALSE(ZYRTipsManager::sharedInstance()->osdController());
}

// First sends valid values and checks the bar, then lets reads of the same parameters fail and
// checks that the earlier values stay.
TEST_F(OsdHub, ParametersFeedTheTopBarOnlyWhenValid) {
    auto bar = hub->osdTopBarView();
    setParam(kParam_Camera_ImageFormat, fnd::Data{1});
    EXPECT_EQ(bar->captureFormatLabel()->text(), stringForCaptureFormat(1).value());
    // The first two bytes, 2 and 3, are the two arguments of the name lookup. The lookup may have
    // no name for a pair, in which case the label is expected to be empty.
    setParam(kParam_Camera_VideoFormat, fnd::Data{2, 3, 0, 0, 0});
    EXPECT_EQ(bar->videoFormatLabel()->text(), stringForVideoFormat(2, 3).value_or(""));
    setParam(kParam_Camera_AELock, fnd::Data{1});
    EXPECT_TRUE(bar->isAELock());

    // A refused read reaches the subscribers with a value that is not valid: nothing changes.
    const auto format = bar->captureFormatLabel()->text();
    failParam(kParam_Camera_ImageFormat);
    EXPECT_EQ(bar->captureFormatLabel()->text(), format);
    failParam(kParam_Camera_AELock);
    EXPECT_TRUE(bar->isAELock());
    // Mode 6 is set first so that a failed read falling back to zero would be noticed.
    setParam(kParam_Camera_Mode, fnd::Data{6});
    failParam(kParam_Camera_Mode);
    EXPECT_EQ(hub->cameraWorkMode(), 6);
}

TEST_F(OsdHub, RealOsdShowsIsoShutterAndCompensation) {
    // The parameter comes with the capture record (bytes 38-47): bytes 2-4 the
    // shutter record (1/500), 5-8 the ISO, 9 the compensation index.
    const auto shutter = ShutterSpeedValue::make(500, true, 0);
    fnd::Data capture(57);
    // Three bytes of the shutter value land at offsets 40 to 42, directly before the ISO.
    std::memcpy(capture.mutableBytes() + 38 + 2, &shutter, 3);
    // 70000 is 0x00011170, written low byte first at offsets 43 to 46 as 70 11 01 00. A reader
    // that took two bytes would show 4464.
    const std::uint32_t iso = 70000;  // wider than two bytes
    for (int i = 0; i < 4; ++i) capture[38 + 5 + i] = static_cast<std::uint8_t>(iso >> (8 * i));
    // Offset 47, the last byte of the parameter's range. The same index 19 is given to the
    // formatter for the expected text.
    capture[38 + 9] = 19;
    pushBytes<ZYRCameraPushCaptureParamPack>(capture);
    auto bar = hub->osdTopBarView();
    EXPECT_EQ(bar->isoNumLabel()->text(), "70000");
    EXPECT_EQ(bar->shutterValueLabel()->text(), topbarStringWithShutterSpeed(shutter));
    EXPECT_EQ(bar->evValueLabel()->text(), stringWithExposureCompensation(19));
}

// The views are held by the test's own pointers, so they outlive the hub and can show whether a
// later push or parameter still reaches them.
TEST_F(OsdHub, AReleasedHubHearsNothing) {
    auto attitude = hub->attitudeView();
    auto bar = hub->osdTopBarView();
    const auto format = bar->captureFormatLabel()->text();
    host->view()->removeFromSuperview();
    hub->view()->removeFromSuperview();
    hub->removeFromParent();
    hub.reset();
    pushLowFreq(homeAt(22.5, 114.0));
    setParam(kParam_Camera_ImageFormat, fnd::Data{2});
    EXPECT_FALSE(attitude->hasHomePoint());
    EXPECT_EQ(bar->captureFormatLabel()->text(), format);
}

// Follows four kinds of push to what they change on screen: the home record from two senders, the
// remote's GPS, the camera's dial item and the remote's wheel.
TEST_F(OsdHub, PushesReachTheViewsFromRadioAndFlightController) {
    pushLowFreq(homeAt(22.5, 114.0));
    EXPECT_TRUE(hub->attitudeView()->hasHomePoint());
    // Clearing the home point in between makes the next check depend on the flight controller's
    // own push and not on the one before.
    postDevice("MC", false);
    EXPECT_FALSE(hub->attitudeView()->hasHomePoint());
    pushLowFreq(homeAt(10, 20), /*fromMC=*/true);
    EXPECT_TRUE(hub->attitudeView()->hasHomePoint()) << "the flight controller's copy is heard too";

    // The remote controller's position, when its record passes the GPS check.
    RCGPSInfo gps{};
    // Degrees times ten million: 225000000 is read back as 22.5 and 1140000000 as 114.0.
    gps.latitude = 225000000;
    gps.longitude = 1140000000;
    // The coordinates are good from the start, so the missing fix alone is what keeps the position
    // out. The same record with fix 1 is then accepted.
    gps.gpsFix = 0;
    pushRecord<ZYRRCPushGPSInfoPack>(gps);
    EXPECT_FALSE(geo::isValid(hub->attitudeView()->rcCoordinate())) << "no fix";
    gps.gpsFix = 1;
    pushRecord<ZYRRCPushGPSInfoPack>(gps);
    EXPECT_NEAR(hub->attitudeView()->rcCoordinate().latitude, 22.5, 1e-5);
    EXPECT_NEAR(hub->attitudeView()->rcCoordinate().longitude, 114.0, 1e-5);

    // The capture record's dial item (byte 7) picks the label the wheel changes.
    CaptureParamInfo capture{};
    // Item 1 selects the shutter label, which the wheel's change then enlarges.
    capture.rcSelectedMenuValue = 1;
    pushRecord<ZYRCameraPushCaptureParamPack>(capture);
    auto bar = hub->osdTopBarView();
    EXPECT_EQ(bar->currentRemoteControlParamLabel(), bar->shutterValueLabel());
    // The wheel's change bit (byte 10, bit 7) makes it grow for a moment.
    RcParamData channels{};
    channels.wheelByte = 0x80;
    pushRecord<ZYRRCPushChannelParamsPack>(channels);
    // A short step, because the growth passes. It is read from the horizontal scale of the label's
    // transform while that is still above 1.
    step(0.1);
    EXPECT_GT(bar->shutterValueLabel()->transform().a, 1.0);
}

TEST_F(OsdHub, PlaybackAndDownloadHideTheDisplayOverTheLiveViewOnly) {
    // With background 0, modes 2 and 6 or hidden controls take away both views. With background 1,
    // none of these does: mode 6 with hidden controls still expects both to be shown.
    struct Case {
        unsigned bgType;
        int mode;
        bool controlsHidden;
        bool topBar, attitude;
    } cases[] = {
        {0, 0, false, true, true},  {0, 1, false, true, true},  {0, 2, false, false, false},
        {0, 6, false, false, false}, {0, 0, true, false, false}, {1, 2, false, true, true},
        {1, 6, true, true, true},   {1, 0, true, true, true},
    };
    // The rows share one hub and nothing is reset between them, so each row sets all three inputs.
    for (const auto& c : cases) {
        hub->setBgType(c.bgType);
        hub->setControlsHidden(c.controlsHidden);
        hub->setCameraWorkMode(c.mode);
        EXPECT_EQ(shown(), std::make_pair(c.topBar, c.attitude))
            << "bg " << c.bgType << " mode " << c.mode << " hidden " << c.controlsHidden;
    }
    // A phone hides the instruments behind the expanded camera settings (and not on the map).
    auto model = ZYRFPVModelManager::sharedInstance();
    hub->setBgType(0);
    hub->setControlsHidden(false);
    hub->setCameraWorkMode(0);
    // The values 1 and 6 together hide the instruments while the top bar stays. They are set on
    // the shared model and not on the hub, so the hub is then asked to work out its visibility
    // again.
    model->setCameraControlElementIsShown(1);
    model->setExpandedElementIsShown(6);
    hub->updateControllerViewStatus();
    EXPECT_EQ(shown(), std::make_pair(true, false));
    hub->setBgType(1);
    EXPECT_EQ(shown(), std::make_pair(true, true));
    // The model is a shared instance that outlives this test, so the pair 1 and 6 is not left in
    // it.
    model->setCameraControlElementIsShown(2);
    model->setExpandedElementIsShown(0);
    hub->setBgType(0);

    // The map hides the photo count on a phone.
    hub->setBgType(1);
    EXPECT_TRUE(hub->osdTopBarView()->photoNumSuperView()->isHidden());
    hub->setBgType(0);
    EXPECT_FALSE(hub->osdTopBarView()->photoNumSuperView()->isHidden());
}

// Opening a panel hides the bar on a phone, and so does mode 2. Going through both and back to
// mode 0 shows that the closed panel leaves nothing behind that keeps the bar hidden.
TEST_F(OsdHub, PlaybackClosesAnOpenTopBarPanel) {
    press(ZYROsdTopBarButtonRCSignal);
    ASSERT_TRUE(hub->panels()->rcSignalView() && hub->panels()->rcSignalView()->isShow());
    EXPECT_FALSE(shown().first) << "a panel of the bar hides the bar on a phone";
    hub->setCameraWorkMode(2);
    settle(2);
    EXPECT_FALSE(hub->panels()->rcSignalView()->isShow());
    // This state is static and not a member of one panel, so it has to fall together with the
    // panel.
    EXPECT_FALSE(ZYRFPVMutexView::isTopbarViewShow());
    hub->setCameraWorkMode(0);
    EXPECT_EQ(shown(), std::make_pair(true, true));
}

TEST_F(OsdHub, OnThePadOnlyPlaybackAndTheHiddenControlsMoveTheDisplay) {
    // The screen type and the caches that depend on it have to change before the new host and hub
    // are built, because the frames are chosen during layout. The old hub is detached first.
    setScreenType(ui::ScreenType::IPad);
    UIDeviceZYRUIKit::resetCaches();
    hub->view()->removeFromSuperview();
    hub->removeFromParent();
    host = std::make_shared<ZYRViewController>();
    show(host);
    makeHub();
    EXPECT_EQ(hub->cameraBar()->cameraIntroLabelView()->frame(), ui::Rect(0, 150, 50, 20));
    // A panel of the bar leaves the bar and the instruments where they are on the pad.
    press(ZYROsdTopBarButtonRCSignal);
    ASSERT_TRUE(hub->panels()->rcSignalView() && hub->panels()->rcSignalView()->isShow());
    // The phone test expects the bar to be hidden at this same point.
    EXPECT_EQ(shown(), std::make_pair(true, true));
    // On the pad the panel stands 20 points above the middle of the hub's view.
    EXPECT_DOUBLE_EQ(hub->panels()->rcSignalView()->center().y, hub->view()->center().y - 20);
    // Mode 6 has the same effect here as on a phone: both views go and the open panel closes.
    hub->setCameraWorkMode(6);
    EXPECT_EQ(shown(), std::make_pair(false, false));
    EXPECT_FALSE(hub->panels()->rcSignalView()->isShow());
    hub->setCameraWorkMode(0);
    hub->setBgType(1);
    EXPECT_FALSE(hub->osdTopBarView()->photoNumSuperView()->isHidden()) << "the pad keeps the photo count";
}

// A refused mode must leave the hub's mode and display as they were and post exactly one warning.
// Mode 6 is let through, and mode 2 works again once the simulator is off.
TEST_F(OsdHub, CameraModeTwoIsRefusedWhileTheSimulatorRuns) {
    std::vector<std::string> warnings;
    // The token is declared after the vector its block writes to, so it is destroyed first when
    // the test ends.
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        kShowWarningNotification, [&](const fnd::Notification& n) {
            if (auto s = n.objectAs<std::string>()) warnings.push_back(*s);
        });
    ZYRFlightRecordReceiverBinary::sharedInstance()->setSimulatorIsOn(true);
    setParam(kParam_Camera_Mode, fnd::Data{2});
    EXPECT_EQ(hub->cameraWorkMode(), 0);
    EXPECT_EQ(shown(), std::make_pair(true, true));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(text("simulator_playBackNotAllowed")), std::string::npos);
    // Guards the check above it: if the lookup merely handed back its key, a warning containing
    // the raw key would pass as translated text.
    EXPECT_NE(text("simulator_playBackNotAllowed"), "simulator_playBackNotAllowed");
    setParam(kParam_Camera_Mode, fnd::Data{6});
    EXPECT_EQ(hub->cameraWorkMode(), 6) << "download is not refused";
    // Turns the shared recorder's flag off again, which also sets up the last check.
    ZYRFlightRecordReceiverBinary::sharedInstance()->setSimulatorIsOn(false);
    setParam(kParam_Camera_Mode, fnd::Data{2});
    EXPECT_EQ(hub->cameraWorkMode(), 2);
}

TEST_F(OsdHub, ButtonsOpenTheirPanelAndASecondPressClosesIt) {
    struct Case {
        unsigned type;
        std::function<std::shared_ptr<ZYROsdParamSettingView>()> panel;
    };
    // Getters and not panels, because a panel does not exist before its first press. The getter
    // has to be asked again after it.
    const std::vector<Case> cases = {
        {ZYROsdTopBarButtonIOC, [&] { return hub->panels()->iocSettingView(); }},
        {ZYROsdTopBarButtonMC, [&] { return hub->panels()->mcSettingView(); }},
        {ZYROsdTopBarButtonRCSignal, [&] { return hub->panels()->rcSignalView(); }},
        {ZYROsdTopBarButtonRadioSignal, [&] { return hub->panels()->radioSignalView(); }},
        {ZYROsdTopBarButtonBattery, [&] { return hub->panels()->aircraftBatteryNewView(); }},
        {ZYROsdTopBarButtonSetting, [&] { return hub->panels()->settingView(); }},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.panel()) << "made on first use: " << c.type;
        press(c.type);
        auto panel = c.panel();
        ASSERT_TRUE(panel) << c.type;
        EXPECT_TRUE(panel->isShow()) << c.type;
        // Panels are put into the host's container, beside the other display views, not into the
        // hub's hidden view.
        EXPECT_EQ(panel->superview(), host->view());
        press(c.type);
        EXPECT_FALSE(panel->isShow()) << c.type;
        press(c.type);
        EXPECT_EQ(c.panel(), panel) << "the same panel serves the next press";
        EXPECT_TRUE(panel->isShow());
        // The fourth press closes the panel again, so the next button starts with none open.
        press(c.type);
    }
    // The panel taken out of the container goes back on the next press.
    hub->panels()->rcSignalView()->removeFromSuperview();
    press(ZYROsdTopBarButtonRCSignal);
    EXPECT_EQ(hub->panels()->rcSignalView()->superview(), host->view());
    EXPECT_TRUE(hub->panels()->rcSignalView()->isShow());
}

// The restriction needs both conditions, controller type 1 and the function open. It covers the
// flight controller and battery buttons, while the two signal panels still open.
TEST_F(OsdHub, ASlaveControllerWithItsFunctionOpenOpensNoAircraftPanels) {
    auto rc = ZYRRCLogic::sharedInstance();
    rc->setIsSlaverFuncOpen(true);
    rc->setRcType(1);
    advance(0);
    for (unsigned type : {ZYROsdTopBarButtonIOC, ZYROsdTopBarButtonMC, ZYROsdTopBarButtonBattery}) press(type);
    // Panels are made on first use, so a null getter proves that the press was dropped before
    // anything was built.
    EXPECT_FALSE(hub->panels()->iocSettingView() || hub->panels()->mcSettingView() ||
                 hub->panels()->aircraftBatteryNewView());
    press(ZYROsdTopBarButtonRCSignal);
    press(ZYROsdTopBarButtonRadioSignal);
    EXPECT_TRUE(hub->panels()->rcSignalView() && hub->panels()->radioSignalView());
    // A master, or a slave without the function, opens them.
    rc->setRcType(0);
    // Type 0 with the function still open. This panel was refused above and does not exist yet, so
    // finding it now can only come from this press.
    press(ZYROsdTopBarButtonIOC);
    EXPECT_TRUE(hub->panels()->iocSettingView());
    rc->setRcType(1);
    rc->setIsSlaverFuncOpen(false);
    // The other half of the rule: type 1 with the function closed. Again a panel that was refused
    // before is used.
    press(ZYROsdTopBarButtonMC);
    EXPECT_TRUE(hub->panels()->mcSettingView());
}

TEST_F(OsdHub, BackActsAtOnceOtherButtonsNeedTheViewInAContainer) {
    auto recorder = std::make_shared<HubBackRecorder>();
    hub->setDelegate(recorder);
    hub->view()->removeFromSuperview();
    // With the hub's view out of the container this press is dropped, not kept for later: the
    // panel is still missing after the back press. Back itself reaches the delegate.
    press(ZYROsdTopBarButtonRCSignal);
    press(ZYROsdTopBarButtonBack);
    EXPECT_EQ(recorder->backs, 1);
    EXPECT_FALSE(hub->panels()->rcSignalView());
    host->view()->addSubview(hub->view());
    press(42);  // above the last button
    // Neither a number without a button nor the test button opens a panel, so the bar's shared
    // flag stays down.
    press(ZYROsdTopBarButtonTest);
    EXPECT_FALSE(ZYRFPVMutexView::isTopbarViewShow());
    // A real tap on the bar's back button.
    tap(*hub->osdTopBarView()->backButton());
    EXPECT_EQ(recorder->backs, 2);
}

// A set lock is always released by writing 0, whatever the exposure mode. An open lock is set by
// writing 1, provided the exposure mode is known and is not 4. With the lock state unknown nothing
// is sent.
TEST_F(OsdHub, AELockReleasesAlwaysAndLocksOnlyOutsideExposureModeFour) {
    struct Case {
        const char* name;
        std::optional<std::uint8_t> lock;      // nullopt: not valid
        std::optional<std::uint8_t> exposure;  // nullopt: not valid
        std::optional<std::uint8_t> written;   // nullopt: nothing sent
    } cases[] = {
        {"lock off, auto", 0, 1, 1},         {"lock off, mode 4", 0, 4, std::nullopt},
        {"lock on, mode 4", 1, 4, 0},        {"lock on, exposure unknown", 1, std::nullopt, 0},
        {"lock off, exposure unknown", 0, std::nullopt, std::nullopt},
        {"lock unknown", std::nullopt, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        // Tests whether the optional holds a value, not the value itself: a lock of 0 is a valid
        // reading and takes the first branch. The same goes for the exposure mode and the expected
        // write below.
        if (c.lock) setParam(kParam_Camera_AELock, fnd::Data{*c.lock});
        else failParam(kParam_Camera_AELock);
        if (c.exposure) setParam(kParam_Camera_ExposureMode, fnd::Data{*c.exposure, 0});
        else failParam(kParam_Camera_ExposureMode);
        // Drops the traffic of the setup, so the frames counted next come from the press alone.
        device->clear();
        press(ZYROsdTopBarButtonAELock);
        auto writes = cameraWrites();
        if (!c.written) {
            EXPECT_TRUE(writes.empty()) << c.name;
            continue;
        }
        // Fatal, because the first write is read here and answered further down.
        ASSERT_EQ(writes.size(), 1u) << c.name;
        EXPECT_EQ(writes[0].body, fnd::Data{*c.written}) << c.name;
        // While that write is in flight a second press sends nothing.
        device->clear();
        hub->cameraBar()->aelockAction();
        EXPECT_TRUE(cameraWrites().empty()) << c.name;
        // The reply ends the write in flight. Without it the hub would still be waiting and the
        // next case's press would send nothing.
        device->reply(writes[0], 0, {});
        advance(0);
    }
}

// The tip belongs to a crossing between mode 1 and the advanced modes, so it needs an earlier
// reading to compare with. The first reading just sets the flag that allows later tips.
TEST_F(OsdHub, ExposureModeChangesShowTheBalloonOnlyAfterTheFirstReading) {
    setParam(kParam_Camera_ExposureMode, fnd::Data{1, 0});
    step(2);
    EXPECT_EQ(balloonAlpha(), 0) << "automatic as before";
    EXPECT_TRUE(hub->cameraBar()->model().needShowAdvancedSwitchTips());
    // From 1 to 3, the first crossing.
    setParam(kParam_Camera_ExposureMode, fnd::Data{3, 0});
    EXPECT_EQ(hub->cameraBar()->cameraIntroLabelView()->intro(), text("tips_open_camera_advanced_mode"));
    EXPECT_TRUE(hub->cameraBar()->model().isAdvancedMode());
    // In 0.3 s, stays 0.5 s, out in 0.3 s.
    step(0.35);
    // The checks fall at 0.35, 0.75 and 1.15 s: just after the fade-in, shortly before the stay
    // ends at 0.8 s, and after the fade-out ends at 1.1 s.
    EXPECT_NEAR(balloonAlpha(), 1, 0.01);
    step(0.4);
    EXPECT_NEAR(balloonAlpha(), 1, 0.01);
    step(0.4);
    EXPECT_NEAR(balloonAlpha(), 0, 0.01);
    // Advanced to advanced: no tip; back to automatic: the closing text.
    setParam(kParam_Camera_ExposureMode, fnd::Data{2, 0});
    // Long enough for a fade-in to finish, so an alpha of 0 means that no tip was started.
    step(0.3);
    EXPECT_EQ(balloonAlpha(), 0);
    setParam(kParam_Camera_ExposureMode, fnd::Data{1, 0});
    EXPECT_EQ(hub->cameraBar()->cameraIntroLabelView()->intro(), text("tips_close_camera_advanced_mode"));

    // A camera that went away makes the next reading a first one again.
    step(2);
    // The balloon of the last change has run out by now. Going from 1 to 3 would normally show a
    // tip, but after the disconnection 3 counts as a first reading and nothing appears.
    postDevice("Camera", false);
    EXPECT_FALSE(hub->cameraBar()->model().needShowAdvancedSwitchTips());
    setParam(kParam_Camera_ExposureMode, fnd::Data{3, 0});
    step(0.3);
    EXPECT_EQ(balloonAlpha(), 0);
}

// The second tip starts at 0.5 s, so it is in by 0.8 s, stays until 1.3 s and is gone at 1.6 s.
// The checks fall at 0.85, 1.2 and 1.7 s. The one at 1.2 s decides: had the first chain gone on,
// the balloon would have been out since 1.1 s.
TEST_F(OsdHub, AnInterruptedBalloonStepEndsItsChain) {
    hub->cameraBar()->showCameraIntroLabelTips("first");
    step(0.5);  // shown, staying
    hub->cameraBar()->showCameraIntroLabelTips("second");  // replaces the staying step
    step(0.35);
    EXPECT_NEAR(balloonAlpha(), 1, 0.01);
    // The first chain's fade-out (due at 1.1 s) does not come; the second's does at 1.6 s.
    step(0.35);
    EXPECT_NEAR(balloonAlpha(), 1, 0.01);
    step(0.5);
    EXPECT_NEAR(balloonAlpha(), 0, 0.01);
    EXPECT_EQ(hub->cameraBar()->cameraIntroLabelView()->intro(), "second");
}

TEST_F(OsdHub, DigitalFilterNamesTheColourAndHidesTheLabelForTheFirstStyle) {
    auto setting = hub->cameraBar()->model().colorSetting();
    ASSERT_TRUE(setting);
    // Entries 1 and 2 are indexed below, so the list needs at least three.
    ASSERT_GE(setting->values().size(), 3u);
    auto label = hub->osdTopBarView()->colorLabel();
    // The value of list entry 2, then the one of entry 1.
    setParam(kParam_Camera_DigitalFilter, fnd::Data{static_cast<std::uint8_t>(setting->values()[2])});
    EXPECT_EQ(setting->curValue(), 2u);
    EXPECT_EQ(label->text(), text(setting->valueIntro()[2].c_str()));
    EXPECT_FALSE(label->isHidden());
    setParam(kParam_Camera_DigitalFilter, fnd::Data{static_cast<std::uint8_t>(setting->values()[1])});
    // Entry 1 hides the label, yet its text is still brought up to date.
    EXPECT_TRUE(label->isHidden());
    EXPECT_EQ(label->text(), text(setting->valueIntro()[1].c_str()));
}

TEST_F(OsdHub, ThePhonesPositionGoesToTheRadarAndTheFlightRecords) {
    // The hub appeared with its container, before location services existed.
    hub->beginAppearanceTransition(false, false);
    hub->endAppearanceTransition();
    auto provider = geo::makeManualProvider();
    // The provider goes in while the hub is off screen, so the appearance that follows is the one
    // that finds it, and exactly one heading start is expected.
    geo::installLocationProvider(provider);
    hub->beginAppearanceTransition(true, false);
    hub->endAppearanceTransition();
    EXPECT_TRUE(hub->cameraBar()->model().needShowAdvancedSwitchTips());
    EXPECT_EQ(provider->headingStarts, 1);
    geo::Location here;
    here.coordinate = {22.54, 113.95};
    provider->deliver(here);
    geo::Heading heading;
    heading.magneticHeading = 30;
    provider->deliverHeading(heading);
    advance(0);
    // One position reaches two places, the attitude view and the flight records. The heading shows
    // as motion on the attitude view.
    EXPECT_NEAR(hub->attitudeView()->deviceCoordinate().latitude, 22.54, 1e-9);
    ASSERT_TRUE(ZYRFlightRecordReceiverBinary::sharedInstance()->rcLocation());
    EXPECT_NEAR(ZYRFlightRecordReceiverBinary::sharedInstance()->rcLocation()->coordinate.longitude, 113.95, 1e-9);
    EXPECT_TRUE(hub->attitudeView()->hasMotion());

    // Leaving stops the heading only: the records keep the pilot's position.
    hub->beginAppearanceTransition(false, false);
    hub->endAppearanceTransition();
    EXPECT_EQ(provider->headingStops, 1);
    EXPECT_EQ(provider->locationStops, 0);
    // A different position after leaving, so the check proves a new delivery and not the value
    // left from before.
    here.coordinate = {22.60, 113.90};
    provider->deliver(here);
    advance(0);
    EXPECT_NEAR(hub->attitudeView()->deviceCoordinate().latitude, 22.60, 1e-9);
}

// The notification flips the view, so the same post shows it and then hides it. The switch in the
// settings panel states the wanted value instead.
TEST_F(OsdHub, TheRollViewTogglesByNotificationAndBySwitch) {
    auto roll = hub->panels()->gimbalRollAdjustView();
    fnd::NotificationCenter::defaultCenter().post(kGimbalRollCalibrationNotification);
    settle(2);
    EXPECT_FALSE(roll->isHidden());
    fnd::NotificationCenter::defaultCenter().post(kGimbalRollCalibrationNotification);
    settle(2);
    EXPECT_TRUE(roll->isHidden());
    press(ZYROsdTopBarButtonSetting);
    auto panel = hub->panels()->settingView();
    // The switch callback takes the panel by reference and the panel exists only after the press,
    // so a missing one must stop the test here.
    ASSERT_TRUE(panel);
    hub->panels()->didSettingViewSwitchGimbalRollAdjustOn(*panel, true);
    settle(2);
    EXPECT_FALSE(roll->isHidden());
    hub->panels()->didSettingViewSwitchGimbalRollAdjustOn(*panel, false);
    settle(2);
    EXPECT_TRUE(roll->isHidden());
}

// Just the notification is posted and no alert is made: the announcement alone has to close the
// panel and clear the bar's shared flag.
TEST_F(OsdHub, AnAlertAboutToShowClosesTheBarsPanel) {
    press(ZYROsdTopBarButtonRadioSignal);
    ASSERT_TRUE(ZYRFPVMutexView::isTopbarViewShow());
    fnd::NotificationCenter::defaultCenter().post(kZYRAlertViewWillAppearNotification);
    settle(2);
    EXPECT_FALSE(ZYRFPVMutexView::isTopbarViewShow());
    EXPECT_FALSE(hub->panels()->radioSignalView()->isShow());
}

TEST_F(OsdHub, DistanceAndCancelFromTheInstruments) {
    // One callback from the attitude view feeds both the flight tips view and the shared flight
    // controller logic.
    hub->instruments()->attitudeViewDidUpdateDistance(*hub->attitudeView(), 321.5f);
    EXPECT_FLOAT_EQ(hub->flightStatus()->flightTipsView()->distance(), 321.5f);
    EXPECT_FLOAT_EQ(ZYRMCLogic::sharedInstance()->currentDistance(), 321.5f);
}

TEST_F(OsdHub, VoltageSlidersWriteOneByteEach) {
    press(ZYROsdTopBarButtonBattery);
    auto panel = hub->panels()->aircraftBatteryNewView();
    ASSERT_TRUE(panel);
    // Clears what opening the panel may have sent, so the two warning commands can be counted
    // exactly.
    device->clear();
    hub->panels()->didAircraftBatteryViewSetVoltageWarningValue(*panel, 30);
    hub->panels()->didAircraftBatteryViewSetSeriouVoltageWarningValue(*panel, 15);
    advance(0);
    // The flight controller's warning command: type, value, function.
    auto sentWarnings = sent(CommandSetMC, ZYRMCSetVoltageWarningPack::kCmdID);
    // The two settings go out as separate commands in the order they were made, and the values 30
    // and 15 are sent unscaled.
    ASSERT_EQ(sentWarnings.size(), 2u);
    EXPECT_EQ(sentWarnings[0].body, (fnd::Data{1, 30, 1}));
    EXPECT_EQ(sentWarnings[1].body, (fnd::Data{2, 15, 2}));
}

// Fills the models and opens the views first, because on a fresh hub the checks for empty records
// would pass without any reset. The zeroed structs are enough, since the checks ask whether a
// record is present and not what it holds.
TEST_F(OsdHub, ModuleDisconnectionResetsWhatItOwns) {
    // Every record the rules copy, once.
    pushOsd(ZYROsdStruct{});
    pushLowFreq(homeAt(22.5, 114.0));
    pushRecord<ZYRMCPushTripodStatePack>(TripodStateData{});
    pushRecord<ZYRMCPushElectricityDataPack>(PushedBatteryData{});
    pushRecord<ZYRGimbalPushGimbalAttiPack>(GimbalData{});
    pushRecord<ZYRCenterPushBatteryCommonInfoPack>(ZYRCenterPushBatteryCommonInfoStruct{});
    pushRecord<ZYRCameraPushStatusInfoPack>(ZYRCameraPushStatusInfoStruct{});
    hub->flightStatus()->flightTipsView()->setType(1);
    hub->flightStatus()->flightTipsView()->show();
    hub->flightStatus()->flyLimitStateView()->show();
    // Static, and expected to be true after the flight controller goes. Starting from false makes
    // that change visible.
    ZYROsdPreflightPromptsModel::sCheckListWarmUp = false;
    // Connected, or another module: nothing.
    postDevice("MC", true);
    postDevice("Wifi", false);
    EXPECT_TRUE(hub->attitudeView()->hasHomePoint());
    EXPECT_FALSE(ZYROsdPreflightPromptsModel::sCheckListWarmUp);

    postDevice("MC", false);
    EXPECT_FALSE(hub->attitudeView()->hasHomePoint());
    EXPECT_FALSE(hub->flightStatus()->flightTipsView()->isShow());
    EXPECT_FALSE(hub->flightStatus()->flyLimitStateView()->isShow());
    EXPECT_TRUE(ZYROsdPreflightPromptsModel::sCheckListWarmUp);
    EXPECT_FALSE(hub->flightStatus()->model().lastOsd() || hub->flightStatus()->model().lastHome() ||
                 hub->flightStatus()->model().lastLandingGear() || hub->goHomePrompts()->model().lastEnergy());
    EXPECT_FALSE(hub->preflightPrompts()->model().alreadyShowNoviceTips());
    EXPECT_EQ(hub->flightStatus()->model().flightLimitState().enable, 0);

    // The gimbal, the battery and the camera are disconnected one at a time, and after each the
    // record that belongs to it is checked.
    postDevice("Gimbal", false);
    EXPECT_FALSE(hub->batteryLink()->model().lastGimbal());
    postDevice("Battery", false);
    EXPECT_FALSE(ZYRFlightStateModel::sharedInstance()->state().records.smartBattery);
    postDevice("Camera", false);
    EXPECT_FALSE(hub->cameraBar()->model().lastCameraStatus());
    // The flag is static and would carry over into later tests, so the value the disconnection
    // gave it is not left behind.
    ZYROsdPreflightPromptsModel::sCheckListWarmUp = false;
}

}  // namespace
