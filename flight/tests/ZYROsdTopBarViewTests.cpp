// The top status bar on the manual clock: what the hub's pushes show, the
// warning line the tips centre writes, the battery warning bits, the panel
// marks, the buttons and the touches that pass through to the live view.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRInfoAlertView.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "ZYRWidget/ZYRViewController.h"
#include "analytics/Analytics.h"
#include "flight/ZYRFlightClasses.h"
#include "flight/ZYROsdTopBarView.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "fnd/NotificationCenter.h"
#include "protocol/product/ZYRMC.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRCustomFunctionNotifications.h"
#include "ui/Image.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

// Keeps the button types in call order, so a test can check how often the delegate was called as
// well as with which type.
struct Recorder : ZYROsdTopBarViewDelegate {
    std::vector<unsigned> types;
    void buttonActionInZYROsdTopBarView(ZYROsdTopBarView&, unsigned type) override { types.push_back(type); }
};

// Builds a push with everything zero except the mode, the satellite count and the GPS-valid bit,
// which is state bit 15. Mode and count are cut to 8 bits, so 255 is the largest count a test can
// pass.
ZYROsdStruct osdWith(unsigned mode, unsigned gpsNum, bool gpsValid = true) {
    ZYROsdStruct osd{};
    osd.setMode(std::uint8_t(mode));
    osd.gpsNum = std::uint8_t(gpsNum);
    osd.setStateBits(15, 1, gpsValid ? 1 : 0);
    return osd;
}

bool sameColor(ui::Color a, ui::Color b) {
    // Compares channel by channel with a tolerance of 0.01, because a colour read after an
    // animation need not equal its target exactly.
    return std::abs(a.r - b.r) < 0.01 && std::abs(a.g - b.g) < 0.01 && std::abs(a.b - b.b) < 0.01 &&
           std::abs(a.a - b.a) < 0.01;
}

// Gives each test a fresh bar inside a shown host controller, with a recording delegate. The panel
// record and the bar's shared state outlive a single bar, so SetUp clears them before the bar is
// created; otherwise one test's open panel or lock mode would leak into the next.
class TopBar : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The classes must be registered before `create` builds the bar from its layout.
        ZYRRegisterFlightClasses();
        ZYROsdTopBarView::resetSharedState();
        ZYRFPVModelManager::resetAllFlag();
        ZYRFPVModelManager::sharedInstance()->setTopbarElementIsShown(0);
        host = std::make_shared<ZYRViewController>();
        show(host);
        bar = ZYRView::create<ZYROsdTopBarView>();
        // Stops the set-up here when the layout does not load, and prints the loader's reason
        // instead of crashing on a null bar below.
        ASSERT_TRUE(bar) << ZYRView::lastLayoutError();
        bar->setDelegate(recorder);
        host->view()->addSubview(bar);
        layout();
    }
    void TearDown() override {
        // The bar may already be null here, since ABarThatIsGoneHearsNothing releases it itself.
        if (bar) bar->removeFromSuperview();
        bar.reset();
        host.reset();
        ScreenTest::TearDown();
    }
    // The flight controller's device with a version level (-1 none yet).
    void setHideVersion(int level) {
        // Loads the last product only if none is current, then finds the flight controller among
        // its devices. The assertion below leaves only this helper, not the calling test, though
        // it still marks the test as failed.
        auto manager = ZYRProductManager::sharedInstance();
        if (!ZYRProductManager::currentProduct()) manager->loadLastProduct();
        auto mc = std::dynamic_pointer_cast<ZYRMC>(ZYRProductManager::deviceByName(ZYRMC::typeName()));
        ASSERT_TRUE(mc);
        mc->setHideVersion(level);
    }
    std::shared_ptr<ZYRViewController> host;
    std::shared_ptr<ZYROsdTopBarView> bar;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(TopBar, LoadsEveryOutletAndStretchesToThePhone) {
    EXPECT_TRUE(bar->modeLabel() && bar->iocButton() && bar->gpsSignalView() && bar->rcSignalView() &&
                bar->radioSignalView() && bar->electricLabel() && bar->electricityView() && bar->warningView() &&
                bar->warningLabel() && bar->aeLockButton() && bar->photoNumSuperView() && bar->sdcardErrorView() &&
                bar->settingSelectView() && bar->photoInfoTextField());
    // 667 is the width of the test's default phone and also the layout's own width, so nothing is
    // scaled here.
    EXPECT_EQ(bar->frame().width(), 667);
    EXPECT_TRUE(bar->photoInfoTextField()->isHidden());
    // Texts of the layout are the string table's, never a raw key.
    EXPECT_EQ(bar->modeLabel()->text(), "N/A");
    EXPECT_EQ(bar->rcSignalLabel()->text(), "RC");

    // The caches must be dropped after the screen type changes, so that the new bar is measured
    // for the narrow phone. The fixture's bar stays as it was.
    setScreenType(ui::ScreenType::IPhone5);
    UIDeviceZYRUIKit::resetCaches();
    auto narrow = ZYRView::create<ZYROsdTopBarView>();
    ASSERT_TRUE(narrow);
    EXPECT_DOUBLE_EQ(narrow->frame().width(), 568);
    // Height shrinks by the same factor as width: 568 / 667 is about 0.85, so 50 points become
    // about 42.6.
    EXPECT_NEAR(narrow->frame().height(), 568.0 * 50 / 667, 1e-9);
    // The right edge is compared as a share of the bar's width, 322 / 667 or about 0.48, so the
    // check holds for elements scaled with the bar.
    EXPECT_NEAR(narrow->warningView()->frame().maxX() / 568, 322.0 / 667, 0.01) << "elements keep their proportions";
}

TEST_F(TopBar, SatellitesTable) {
    // Below version level 2 the validity bit does not affect the bars, which the last row of the
    // table relies on.
    setHideVersion(1);
    struct Case {
        unsigned gpsNum;
        bool valid;
        const char* label;
        unsigned level;
    } cases[] = {
        {0, true, "0", 0},  {1, true, "1", 1},   {7, true, "7", 1},   {8, true, "8", 2},   {9, true, "9", 3},
        {10, true, "10", 4}, {11, true, "11", 5}, {49, true, "49", 5}, {50, true, "0", 0}, {255, true, "0", 0},
        {12, false, "12", 5},  // an invalid fix counts bars before level 2
    };
    for (const auto& c : cases) {
        bar->updateDataWithZYROsdStructObject(osdWith(6, c.gpsNum, c.valid));
        EXPECT_EQ(bar->gpsNumLabel()->text(), c.label) << c.gpsNum;
        EXPECT_EQ(bar->gpsSignalView()->signalLevel(), c.level) << c.gpsNum;
    }
    // From this level an invalid fix holds the bars down: the same 12 satellites that gave 5 bars
    // above now give 1, while the label still shows the true count.
    setHideVersion(2);
    bar->updateDataWithZYROsdStructObject(osdWith(6, 12, false));
    EXPECT_EQ(bar->gpsNumLabel()->text(), "12");
    EXPECT_EQ(bar->gpsSignalView()->signalLevel(), 1u);
    bar->updateDataWithZYROsdStructObject(osdWith(6, 0, false));
    EXPECT_EQ(bar->gpsSignalView()->signalLevel(), 0u) << "no satellites: no bars whatever the fix";
}

TEST_F(TopBar, FlightModeTextAndReset) {
    bar->updateDataWithZYROsdStructObject(osdWith(15, 9));
    EXPECT_EQ(bar->modeLabel()->text(), "GoHome");
    // 90 percent lights all five bars, so the level 0 expected after the reset is a real change
    // and not the starting state.
    bar->rcSignalView()->setSignalPercent(90);
    // The two resets split the work: this one covers the flight controller's mode and satellites,
    // the next one the remote's signal.
    bar->resetMCLabel();
    bar->resetRCLabel();
    EXPECT_EQ(bar->modeLabel()->text(), "N/A");
    EXPECT_EQ(bar->gpsNumLabel()->text(), "0");
    EXPECT_EQ(bar->gpsSignalView()->signalLevel(), 0u);
    EXPECT_EQ(bar->rcSignalView()->signalLevel(), 0u);
    EXPECT_TRUE(bar->iocButton()->isHidden());
}

// Runs without the fixture, so it has to register the classes itself before creating a view.
TEST(SignalView, PercentagesToLevelsAndOneImagePerChange) {
    ZYRRegisterFlightClasses();
    auto view = ZYRView::create<ZYRSignalView>();
    ASSERT_TRUE(view && view->signImageView());
    EXPECT_EQ(view->signalLevel(), 0u);
    // Each level covers 20 percent and a started step counts in full: 20 is still level 1 and 21
    // is already level 2. The pairs sit on both sides of each border, and 250 shows that values
    // above 100 stay at level 5.
    const std::pair<unsigned, unsigned> cases[] = {{0, 0},  {1, 1},  {20, 1}, {21, 2}, {40, 2}, {41, 3},
                                                   {60, 3}, {61, 4}, {80, 4}, {81, 5}, {100, 5}, {250, 5}};
    for (auto [percent, level] : cases) {
        view->setSignalPercent(percent);
        EXPECT_EQ(view->signalLevel(), level) << percent;
    }
    // A level set directly is capped at 5 as well.
    view->setSignalLevel(9);
    EXPECT_EQ(view->signalLevel(), 5u);
    EXPECT_EQ(view->signImageView()->image(), ui::Image::named("osd_signal_icon_level5"));
    // The same level again does not load the image again.
    view->signImageView()->setImage(nullptr);
    view->setSignalLevel(5);
    EXPECT_FALSE(view->signImageView()->image());
    view->setSignalLevel(2);
    EXPECT_EQ(view->signImageView()->image(), ui::Image::named("osd_signal_icon_level2"));
    // Proves that all six icons exist. Without this, the comparisons above could pass with a
    // missing image on both sides.
    for (unsigned level = 0; level <= 5; ++level)
        EXPECT_TRUE(ui::Image::named("osd_signal_icon_level" + std::to_string(level))) << level;
}

// Walks the flight mode in and out of the lock modes 2, 7, 8 and 9. Entering one from a mode
// outside the set calls the delegate once; leaving the set closes the panel only if the panel
// record holds 2, the lock's own number.
TEST_F(TopBar, OrientationLockOpensItsPanelOnceAndClosesOnlyItsOwn) {
    auto model = ZYRFPVModelManager::sharedInstance();
    // Counts the panel-change notifications, so the test can tell a panel that was closed from one
    // that was left alone.
    int posts = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRFPVMutexUIElementNotification, [&](const fnd::Notification&) { ++posts; });

    // Mode 2 is the first push of this bar, and coming from no lock mode it counts as an entry.
    bar->updateDataWithZYROsdStructObject(osdWith(2, 9));
    EXPECT_FALSE(bar->iocButton()->isHidden());
    EXPECT_EQ(bar->iocButton()->currentTitle().value_or(""), "CL");
    EXPECT_EQ(recorder->types, std::vector<unsigned>{ZYROsdTopBarButtonIOC});
    bar->updateDataWithZYROsdStructObject(osdWith(7, 9));
    EXPECT_EQ(recorder->types.size(), 1u) << "staying in a lock mode does not open it again";

    model->setTopbarElementIsShown(5);  // another panel is open
    // Mode 3 is no lock mode, so the button goes away. Record 5 belongs to another panel and must
    // survive, with no notification posted.
    bar->updateDataWithZYROsdStructObject(osdWith(3, 9));
    EXPECT_TRUE(bar->iocButton()->isHidden());
    EXPECT_EQ(model->topbarElementIsShown(), 5u);
    EXPECT_EQ(posts, 0);

    // A new entry after mode 3, so the delegate is called a second time.
    bar->updateDataWithZYROsdStructObject(osdWith(8, 9));
    EXPECT_EQ(bar->iocButton()->currentTitle().value_or(""), "HL");
    EXPECT_EQ(recorder->types.size(), 2u);
    // Now the open panel is the lock's own, which sets up the closing case below.
    model->setTopbarElementIsShown(2);
    // Going from 8 to 9 stays within the lock modes: only the title changes and the panel stays
    // open.
    bar->updateDataWithZYROsdStructObject(osdWith(9, 9));
    EXPECT_EQ(bar->iocButton()->currentTitle().value_or(""), "PL");
    // Leaving the lock modes with record 2 resets the record to 0 and posts exactly once.
    bar->updateDataWithZYROsdStructObject(osdWith(0, 9));
    EXPECT_EQ(model->topbarElementIsShown(), 0u);
    EXPECT_EQ(posts, 1);
    EXPECT_FALSE(ZYROsdTopBarView::lastIOCShown());
}

TEST_F(TopBar, WarningLineTextColourAndBlink) {
    auto line = bar->warningView();
    // Without a first text the line stays empty, even though a second text is given.
    bar->updateOsdWarningWithText(std::nullopt, std::string("second"), TopbarWarningColorRed, false);
    EXPECT_EQ(bar->warningLabel()->text(), "");
    // The two texts are joined with nothing in between, so the caller supplies the separator, here
    // the colon.
    bar->updateOsdWarningWithText(std::string("Going home"), std::string(":120M"), TopbarWarningColorRed, false);
    EXPECT_EQ(bar->warningLabel()->text(), "Going home:120M");
    // Gives the colour change time to finish before the background is read; the later steps of
    // 0.35 s do the same.
    step(0.35);
    EXPECT_TRUE(sameColor(*line->backgroundColor(), UIColorZYRUIKit::zyrWarningRed()));
    bar->updateOsdWarningWithText(std::string("Ready"), 0, false);
    step(0.35);
    EXPECT_EQ(bar->warningLabel()->text(), "Ready");
    EXPECT_TRUE(sameColor(*line->backgroundColor(), UIColorZYRUIKit::zyrWarningRed())) << "state 0 keeps the colour";
    bar->updateOsdWarningWithText(std::string("Ready"), TopbarWarningColorGreen, false);
    step(0.35);
    EXPECT_TRUE(sameColor(*line->backgroundColor(), UIColorZYRUIKit::zyrWarningGreen()));

    // Blink: 1.0 -> 0.4 in 0.3 s, back in the next 0.3 s; asking again keeps the one blink.
    bar->updateOsdWarningWithText(std::string("No signal"), TopbarWarningColorRed, true);
    ASSERT_TRUE(line->animationForKey("view_blink"));
    // Stops halfway through the fade and asks again. After the next 0.15 s one continuous blink
    // has reached 0.4, while a restarted one would only be halfway, at about 0.7.
    step(0.15);
    bar->updateOsdWarningWithText(std::string("No signal"), TopbarWarningColorRed, true);
    step(0.15);
    EXPECT_NEAR(line->layer()->presentation().opacity, 0.4, 0.05);
    // At 0.6 s the blink is back at full opacity, and at 0.9 s it is down at 0.4 again, so it
    // repeats.
    step(0.3);
    EXPECT_NEAR(line->layer()->presentation().opacity, 1.0, 0.05);
    step(0.3);
    EXPECT_NEAR(line->layer()->presentation().opacity, 0.4, 0.05);
    EXPECT_TRUE(line->animationForKey("view_blink"));

    // A call without blink has to remove the running animation and bring the line back to full
    // opacity, or it could stay half faded.
    bar->updateOsdWarningWithText(std::string("Ready"), TopbarWarningColorGreen, false);
    EXPECT_FALSE(line->animationForKey("view_blink"));
    step(0.35);
    EXPECT_NEAR(line->alpha(), 1.0, 1e-6);
    // Looks at the presentation layer well after the stop, because the view's own alpha would not
    // reveal an animation still running on the layer.
    step(2.0);
    EXPECT_NEAR(line->layer()->presentation().opacity, 1.0, 1e-6) << "no blink left running";
}

TEST_F(TopBar, WarningLineScrollsTextThatDoesNotFit) {
    // A short text fits and must stand still, which shows that scrolling depends on the text's
    // width.
    bar->updateOsdWarningWithText(std::string("Ready"), TopbarWarningColorGreen, false);
    EXPECT_FALSE(bar->warningLabel()->isScrolling());
    bar->updateOsdWarningWithText(std::string("Compass error, calibrate the compass before you take off again"),
                                  TopbarWarningColorRed, true);
    EXPECT_TRUE(bar->warningLabel()->isScrolling());
    EXPECT_DOUBLE_EQ(bar->warningLabel()->scrollDuration(), 8.0);
    EXPECT_DOUBLE_EQ(bar->warningLabel()->fadeLength(), 25.0);
}

TEST_F(TopBar, BatteryWarningBitsAndTheBatteryThatWentAway) {
    auto label = bar->electricLabel();
    auto button = bar->showBatteryInfoButtonView();
    label->setText("85%");
    // The warnings are bits of one value: 1 and 2 together make 3, and clearing 1 leaves 2. The
    // label stays red and the button selected until the last bit is gone.
    bar->enableWarningType(1);
    bar->enableWarningType(2);
    bar->disableWarningType(1);
    EXPECT_EQ(bar->warningType(), 2);
    EXPECT_TRUE(sameColor(label->textColor(), ui::Color::red())) << "bit 2 still set";
    EXPECT_TRUE(button->isSelected());
    bar->disableWarningType(2);
    EXPECT_TRUE(sameColor(label->textColor(), ui::Color::white()));
    EXPECT_FALSE(button->isSelected());

    // The flight controller's 2-bit warning: 1 and 2 raise bit 2, 0 and 3 clear it.
    for (auto [value, on] : std::vector<std::pair<unsigned, bool>>{{1, true}, {0, false}, {2, true}, {3, false}}) {
        auto osd = osdWith(6, 9);
        // The battery warning is a two-bit field starting at state bit 9.
        osd.setStateBits(9, 2, value);
        bar->updateDataWithZYROsdStructObject(osd);
        EXPECT_EQ((bar->warningType() & 2) != 0, on) << value;
    }

    // A disconnected battery takes its percentage and its warning along.
    bar->enableWarningType(1);
    bar->resetBatterLabel();
    EXPECT_EQ(label->text(), "N/A");
    EXPECT_EQ(bar->warningType(), 0);
    EXPECT_TRUE(sameColor(label->textColor(), ui::Color::white()));
    // With both bits set the reset removes only bit 1: 3 becomes 2, and the label keeps its red
    // although its text is gone.
    bar->enableWarningType(3);
    bar->resetBatterLabel();
    EXPECT_EQ(bar->warningType(), 2) << "the flight controller's warning stays";
    EXPECT_TRUE(sameColor(label->textColor(), ui::Color::red()));
}

TEST_F(TopBar, CameraStatusCountsTimeAndCardStates) {
    ZYRCameraPushStatusInfoStruct s{};
    s.remainPhotoNum = 1234;
    // 3725 s is 1 h, 2 min and 5 s. Below one hour the hours are left out, so 125 s reads 02:05.
    s.remainVideoTimer = 3725;
    s.setHasSDCard(true);
    bar->updateDataWithZYRCameraPushStatusInfoStructObject(s);
    EXPECT_EQ(bar->photoNumLabel()->text(), "1234");
    EXPECT_EQ(bar->videoTimeLabel()->text(), "01:02:05");
    s.remainVideoTimer = 125;
    bar->updateDataWithZYRCameraPushStatusInfoStructObject(s);
    EXPECT_EQ(bar->videoTimeLabel()->text(), "02:05");

    // A missing card wins over the state: no card with state 0 shows the same icon as state 1.
    // States 0 and 7 count as usable, while 8 and 15 give the warning icon.
    struct Case {
        bool card;
        unsigned state;
        const char* icon;  // nullptr: the count shows
    } cases[] = {
        {true, 0, nullptr}, {true, 7, nullptr}, {true, 1, "osd_topbar_no_sdcard_iphone_icon"},
        {false, 0, "osd_topbar_no_sdcard_iphone_icon"}, {true, 8, "osd_topbar_sdcard_warning_iphone_icon"},
        {true, 15, "osd_topbar_sdcard_warning_iphone_icon"},
    };
    for (const auto& c : cases) {
        s.setHasSDCard(c.card);
        s.setSDCardState(std::uint8_t(c.state));
        bar->updateDataWithZYRCameraPushStatusInfoStructObject(s);
        SCOPED_TRACE(std::to_string(c.card) + "/" + std::to_string(c.state));
        // The photo count and the card error share one place, so exactly one of them may be
        // visible.
        EXPECT_EQ(bar->photoNumView()->isHidden(), c.icon != nullptr);
        EXPECT_EQ(bar->sdcardErrorView()->isHidden(), c.icon == nullptr);
        if (c.icon) {
            EXPECT_EQ(bar->sdcardErrorIcon()->image(), ui::Image::named(c.icon));
        }
        // The label is checked for each case, also where the error view is hidden, so a state
        // without a translated text shows up here.
        const std::string& text = bar->sdcardErrorLabel()->text();
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find("topbar_"), std::string::npos) << "a raw key: " << text;
    }
    // The count was 1234 before, so the 0 below comes from the reset.
    bar->resetCameraLabel();
    EXPECT_EQ(bar->photoNumLabel()->text(), "0");
    EXPECT_EQ(bar->isoNumLabel()->text(), "N/A");
    EXPECT_TRUE(bar->colorLabel()->isHidden());
}

TEST_F(TopBar, PadIconsForTheCard) {
    setScreenType(ui::ScreenType::IPad);
    UIDeviceZYRUIKit::resetCaches();
    auto pad = ZYRView::create<ZYROsdTopBarView>();
    ASSERT_TRUE(pad);
    // 667 times 1.5352 is about 1024 points.
    EXPECT_NEAR(pad->frame().width(), 667 * 1.5352, 1e-6) << "the pad keeps the layout's own size";
    ZYRCameraPushStatusInfoStruct s{};
    // The struct is all zero, which means no card. The pad uses its own icon names, without the
    // phone's "iphone" part.
    pad->updateDataWithZYRCameraPushStatusInfoStructObject(s);
    EXPECT_EQ(pad->sdcardErrorIcon()->image(), ui::Image::named("osd_topbar_no_sdcard_icon"));
    s.setHasSDCard(true);
    s.setSDCardState(3);
    pad->updateDataWithZYRCameraPushStatusInfoStructObject(s);
    EXPECT_EQ(pad->sdcardErrorIcon()->image(), ui::Image::named("osd_topbar_sdcard_warning_icon"));
}

TEST_F(TopBar, DialHighlightPulsesThePickedValue) {
    auto iso = bar->isoNumLabel();
    auto blue = UIColorZYRUIKit::zyrBrilliantBlueColor();
    // Parameter 0 is the ISO value and 1 the shutter; 255 stands for no pick.
    bar->changeRemoteControlParam(0);
    EXPECT_EQ(bar->currentRemoteControlParamLabel(), iso);
    EXPECT_TRUE(sameColor(iso->textColor(), blue));
    // The pulse has two halves: the label's scale has grown to 1.2 after the first 0.31 s and is
    // back at 1.0 after the second.
    step(0.31);
    EXPECT_NEAR(iso->transform().a, 1.2, 0.01);
    step(0.31);
    EXPECT_NEAR(iso->transform().a, 1.0, 0.01);
    // Picking the same parameter again must not start a new pulse; a running one would show a
    // scale above 1.0 after 0.15 s.
    bar->changeRemoteControlParam(0);
    step(0.15);
    EXPECT_NEAR(iso->transform().a, 1.0, 1e-6) << "the same pick changes nothing";

    // A new pick turns the old label white before marking the new one, so two values are not blue
    // at once.
    bar->changeRemoteControlParam(1);
    EXPECT_TRUE(sameColor(iso->textColor(), ui::Color::white()));
    EXPECT_TRUE(sameColor(bar->shutterValueLabel()->textColor(), blue));
    // Lets the shutter's pulse run out, so that a scale other than 1.0 further down could only
    // come from a new pulse.
    step(0.7);
    bar->changeRemoteControlParam(255);
    EXPECT_FALSE(bar->currentRemoteControlParamLabel());
    EXPECT_TRUE(sameColor(bar->shutterValueLabel()->textColor(), ui::Color::white()));
    step(0.31);
    EXPECT_NEAR(bar->shutterValueLabel()->transform().a, 1.0, 1e-6);
    // Called directly with no label picked, the pulse must do nothing rather than fall back to the
    // last label.
    bar->highlightCameraParam();
    step(0.15);
    EXPECT_NEAR(bar->shutterValueLabel()->transform().a, 1.0, 1e-6) << "no current label: no pulse";
}

TEST_F(TopBar, AELockFaceAndVisibility) {
    bar->setIsAELock(true);
    EXPECT_EQ(bar->aeLockIcon()->image(), ui::Image::named("camera_controll_aelock_lock"));
    EXPECT_TRUE(sameColor(bar->aeLockTitle()->textColor(), UIColorZYRUIKit::zyrBrilliantBlueColor()));
    bar->setIsAELock(false);
    EXPECT_EQ(bar->aeLockIcon()->image(), ui::Image::named("camera_controll_aelock_unlock"));
    // Button, icon and title are separate views, so all three have to be hidden together.
    bar->setIsShowAELock(false);
    EXPECT_TRUE(bar->aeLockButton()->isHidden() && bar->aeLockIcon()->isHidden() && bar->aeLockTitle()->isHidden());
    bar->setIsShowAELock(true);
    EXPECT_FALSE(bar->aeLockButton()->isHidden());
}

TEST_F(TopBar, ButtonsLogTheirEventThenCallTheDelegate) {
    analytics::RecordingSink sink;
    // Pairs each action with the type the delegate gets and the event it logs. The types run from
    // 0 to 8 in table order, so inserting a button in the middle shifts the numbers the delegate's
    // receiver depends on.
    struct Case {
        void (ZYROsdTopBarView::*action)();
        unsigned type;
        const char* event;
    } cases[] = {
        {&ZYROsdTopBarView::backButtonAction, 0, "FPV_OsdTopBarView_Button_Back"},
        {&ZYROsdTopBarView::iocButtonAction, 1, "FPV_OsdTopBarView_Button_ShowIOC"},
        {&ZYROsdTopBarView::mcButtonAction, 2, "FPV_OsdTopBarView_Button_ShowMC"},
        {&ZYROsdTopBarView::rcSignalButtonAction, 3, "FPV_OsdTopBarView_Button_ShowRC"},
        {&ZYROsdTopBarView::radioSignalButtonAction, 4, "FPV_OsdTopBarView_Button_ShowImageTransmission"},
        {&ZYROsdTopBarView::showBatteryInfoButton, 5, "FPV_OsdTopBarView_Button_ShowBatteryInfo"},
        {&ZYROsdTopBarView::settingButtonAction, 6, "FPV_OsdTopBarView_Button_showSetting"},
        {&ZYROsdTopBarView::testButtonAction, 7, "FPV_OsdTopBarView_Button_showTest"},
        {&ZYROsdTopBarView::showCheckListButtonAction, 8, "FPV_OsdTopBarView_Button_ShowCheckList"},
    };
    for (const auto& c : cases) {
        (bar.get()->*c.action)();
        // Guards the `back()` calls below, which are undefined on an empty list.
        ASSERT_FALSE(sink.events().empty());
        EXPECT_EQ(sink.events().back().name, c.event);
        EXPECT_EQ(recorder->types.back(), c.type);
    }
    // The count is remembered because the last event's name alone would not reveal an extra entry.
    std::size_t logged = sink.events().size();
    bar->aeLockAction();
    EXPECT_EQ(recorder->types.back(), 9u);
    EXPECT_EQ(sink.events().size(), logged) << "the AE lock logs nothing";

    // Through the window: the back mark shows while the finger is down.
    recorder->types.clear();
    // Press and release are sent separately, so the mark can be checked in between; the action
    // itself is reported once for the whole touch.
    touchDown(centerOf(*bar->backButton()));
    EXPECT_FALSE(bar->backSelectView()->isHidden());
    touchUp(centerOf(*bar->backButton()));
    EXPECT_TRUE(bar->backSelectView()->isHidden());
    EXPECT_EQ(recorder->types, std::vector<unsigned>{0});
    tap(centerOf(*bar->settingButton()));
    EXPECT_EQ(recorder->types.back(), 6u);
}

TEST_F(TopBar, PanelMarksFollowThePanelRecord) {
    auto model = ZYRFPVModelManager::sharedInstance();
    // Pairs the panel numbers of the shared record with the view that marks each panel as open.
    const std::pair<uint32_t, std::shared_ptr<ZYRView>> marks[] = {
        {1, bar->MCSelectView()},         {2, bar->iocSelectView()},    {5, bar->rcSignalSelectView()},
        {6, bar->radioSignalSelectView()}, {7, bar->aircraftBatterySelectView()}, {8, bar->settingSelectView()},
    };
    // Panels 3 and 0 have no mark here, so after them all six must be hidden. Going straight from
    // 5 to 8 to 1 also checks that the previous mark goes away.
    for (uint32_t open : {5u, 8u, 1u, 3u, 0u}) {
        // The record has to be set before the post: the notification carries no panel number, so
        // the bar can only learn it from the model.
        model->setTopbarElementIsShown(open);
        fnd::NotificationCenter::defaultCenter().post(kZYRFPVMutexUIElementNotification);
        // Waits for the marks to finish appearing or disappearing before their hidden flags are
        // read.
        step(0.4);
        for (const auto& [id, mark] : marks) EXPECT_EQ(mark->isHidden(), id != open) << open << " mark " << id;
    }
}

TEST_F(TopBar, ShowBatteryFromTheCustomButtonOnlyWhenTheButtonAnswers) {
    // Posts as the remote's custom button would, then moves the clock a little so that a slightly
    // delayed reaction is counted too.
    auto post = [this] {
        fnd::NotificationCenter::defaultCenter().post(kZYRCustomFunctionNotificationNameShowBattery);
        step(0.01);
    };
    post();
    EXPECT_EQ(recorder->types, std::vector<unsigned>{5});

    bar->showBatteryInfoButtonView()->setEnabled(false);
    post();
    EXPECT_EQ(recorder->types.size(), 1u) << "disabled";
    // Enabled again, so that the next refusal can only come from the cover.
    bar->showBatteryInfoButtonView()->setEnabled(true);

    // A plain view of the same size, added after the bar and so lying above it, takes the touches
    // meant for the button.
    auto cover = std::make_shared<ui::View>(frameInWindow(*bar->showBatteryInfoButtonView()));
    host->view()->addSubview(cover);
    post();
    EXPECT_EQ(recorder->types.size(), 1u) << "covered";
    cover->removeFromSuperview();

    auto alert = ZYRInfoAlertView::initWithTitle("Battery", "message", std::weak_ptr<ZYRAlertViewDelegate>{}, {"OK"});
    ASSERT_TRUE(alert);
    alert->show();
    // Makes sure the alert is really up; otherwise the check below would not test the alert case.
    ASSERT_TRUE(ZYRAlertView::visibleAlertView());
    post();
    EXPECT_EQ(recorder->types.size(), 1u) << "an alert is up";
    alert->close();
    // Lets the closing finish before posting again, as an alert still on its way out could block
    // the button.
    settle();
    // With all obstacles gone the button answers again, so none of the refusals left a lasting
    // block.
    post();
    EXPECT_EQ(recorder->types.size(), 2u);
}

TEST_F(TopBar, TouchesPassThroughTheBarButNotItsControls) {
    // The warning line and the background strip take no touch.
    ui::Point warning = centerOf(*bar->warningView());
    // Converting from a null view means from window coordinates. The bar itself gives no hit here,
    // and the window's own search then finds the host's view, which is how touches reach the live
    // view.
    EXPECT_FALSE(bar->hitTest(bar->convertPointFrom(warning, nullptr), nullptr));
    EXPECT_EQ(window().hitTest(warning, nullptr), host->view());
    ui::Point back = bar->convertPointFrom(centerOf(*bar->backButton()), nullptr);
    EXPECT_EQ(bar->hitTest(back, nullptr), bar->backButton());
    ui::Point ae = bar->convertPointFrom(centerOf(*bar->aeLockButton()), nullptr);
    EXPECT_EQ(bar->hitTest(ae, nullptr), bar->aeLockButton());

    // The AE-lock button answers where its area lies outside the bar.
    auto ae2 = bar->aeLockButton();
    auto area = bar->photoNumSuperView();
    // Moves the area 40 points down, so that its AE-lock button leaves the bar. A normal hit test
    // rejects points outside a view's bounds, so the bar needs its own rule for this button.
    area->setFrame(area->frame().offsetBy(0, 40));
    // Must be computed after the move; the next line confirms that the point really lies below the
    // bar.
    ui::Point below = bar->convertPointFrom(centerOf(*ae2), nullptr);
    EXPECT_GT(below.y, bar->bounds().maxY());
    EXPECT_EQ(bar->hitTest(below, nullptr), ae2);
    ui::Point iso = bar->convertPointFrom(centerOf(*bar->isoNumLabel()), nullptr);
    EXPECT_FALSE(bar->hitTest(iso, nullptr)) << "only the AE lock answers out there";
    // Hides only the surrounding area, not the button, so the special rule has to respect hidden
    // parents as well.
    area->setHidden(true);
    EXPECT_FALSE(bar->hitTest(below, nullptr));
}

TEST_F(TopBar, ABarThatIsGoneHearsNothing) {
    // Watches the bar without keeping it alive. A blink is running and notifications are observed,
    // so a strong reference held by either would keep the bar from expiring.
    std::weak_ptr<ZYROsdTopBarView> weak = bar;
    bar->updateOsdWarningWithText(std::string("No signal"), TopbarWarningColorRed, true);
    bar->removeFromSuperview();
    bar.reset();
    EXPECT_TRUE(weak.expired());
    // Both posts would reach the bar if its observers outlived it; the untouched recorder shows
    // that nobody answered.
    fnd::NotificationCenter::defaultCenter().post(kZYRFPVMutexUIElementNotification);
    fnd::NotificationCenter::defaultCenter().post(kZYRCustomFunctionNotificationNameShowBattery);
    step(1.0);
    EXPECT_TRUE(recorder->types.empty());
}

}  // namespace
