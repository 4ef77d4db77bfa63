// The hub's pre-flight prompts, fed by real frames: the check list's
// automatic opening (first look, IMU warm-up, the flight controller's
// reconnection), the beginner alert once per connection, and the compass
// calibration alert following the flight controller's steps, with its
// buttons' commands read back from the fake device.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZYRWidget/ZYRUIKit.h"
#include "aircraft/checklist/ZYRCheckListView.h"
#include "aircraft/checklist/ZYRCompassAdjustAlertView.h"
#include "remotepanels/ZYRRCSignalMasterChannelView.h"
#include "flightkit/ZYRNewbieAlertView.h"
#include "flight/tests/OsdHubFixture.h"

namespace {

using osdhub::flyingOsd;

// The OSD record on the ground with the motors off, the IMU warming or warm.
ZYROsdStruct groundOsd(bool imuWarm) {
    ZYROsdStruct r = flyingOsd();
    r.setIsMotorUp(false);
    r.setGroundOrSky(1);
    r.setStateBits(12, 1, imuWarm ? 1 : 0);
    return r;
}

// The low-frequency record: the home point, beginner mode, a calibration step.
OsdHomeData homeData(bool homeRecorded, bool beginner = false, std::optional<std::uint8_t> compassStep = std::nullopt) {
    OsdHomeData h{};
    h.setRecordCount(homeRecorded);
    std::uint8_t flags = 0;
    if (compassStep) flags |= static_cast<std::uint8_t>((*compassStep & 0x3) | 0x4);
    if (beginner) flags |= 0x8;
    h.flags1 = flags;
    return h;
}

class PreflightPrompts : public osdhub::PromptsTest {
protected:
    std::shared_ptr<ZYRCheckListView> list() const { return hub->preflightPrompts()->checkListView(); }
    bool listShown() const {
        auto l = list();
        auto parent = hub->view()->superview();
        return l && parent && checkIsExsitView(*parent, l.get()) && l->isShow();
    }
    int listsInParent() const {
        int n = 0;
        for (const auto& v : hub->view()->superview()->subviews())
            n += dynamic_cast<ZYRCheckListView*>(v.get()) != nullptr;
        return n;
    }
    // The pilot closes the list.
    void closeList() {
        ASSERT_TRUE(list());
        list()->setIsShow(false, true);
        settle();
    }
    // The function-control bodies sent (21 cancels the calibration, 9 starts it).
    std::vector<std::string> functions() const { return sentBodies(3, 42); }
};

TEST_F(PreflightPrompts, TheCheckListOpensOnceOnTheFirstLookDuringTheWarmUp) {
    pushOsd(groundOsd(false));
    ASSERT_TRUE(listShown());
    EXPECT_FALSE(list()->IMUOK());
    pushOsd(groundOsd(false));
    EXPECT_EQ(listsInParent(), 1);
    EXPECT_EQ(hub->view()->superview()->viewWithTag(kZYRCheckListDimmingViewTag) != nullptr, true);

    // The IMU warms up: its row is marked, the list stays open.
    pushOsd(groundOsd(true));
    EXPECT_TRUE(listShown());
    EXPECT_TRUE(list()->IMUOK());

    // Later warm pushes leave the rows alone: a finger's tap across one still opens the stick-mode page.
    settle();
    auto table = list()->checkListTableView();
    ASSERT_TRUE(table);
    const ui::IndexPath rcMode{1, 5};
    ASSERT_EQ(list()->checkItems()[1][5].title, ui::localizedString("check_list_rc_mode_title"));
    table->scrollToRowAtIndexPath(rcMode, ui::TableViewScrollPosition::Middle, false);
    layout();
    auto row = table->cellForRowAtIndexPath(rcMode);
    ASSERT_TRUE(row);
    const ui::Point at = centerOf(*row);
    touchDown(at);
    pushOsd(groundOsd(true));
    touchUp(at);
    settle();
    EXPECT_EQ(list()->currentView(), std::static_pointer_cast<ui::View>(list()->channelView()));
    list()->popView();
    settle();

    // Closed by the pilot, the list is released; a later warm-up opens a new one.
    closeList();
    EXPECT_FALSE(list());
    pushOsd(groundOsd(true));
    EXPECT_FALSE(list());
    pushOsd(groundOsd(false));
    ASSERT_TRUE(listShown());
    EXPECT_FALSE(list()->IMUOK());
}

TEST_F(PreflightPrompts, AFirstLookInFlightOpensNothingAndUsesTheChance) {
    ZYROsdStruct warming = flyingOsd();
    warming.setStateBits(12, 1, 0);
    pushOsd(flyingOsd());
    EXPECT_FALSE(list());
    pushOsd(groundOsd(true));
    EXPECT_FALSE(list());
    // Warming with the motors running opens nothing either.
    pushOsd(warming);
    EXPECT_FALSE(list());
}

// The flight controller reconnecting while its IMU still warms opens nothing.
TEST_F(PreflightPrompts, AReconnectionDuringTheWarmUpOpensNothing) {
    pushOsd(groundOsd(false));
    ASSERT_TRUE(listShown());
    closeList();
    postDevice("MC", false);
    pushOsd(groundOsd(false));
    EXPECT_FALSE(list());
    // Its end and a new warm-up open it again.
    pushOsd(groundOsd(true));
    pushOsd(groundOsd(false));
    EXPECT_TRUE(listShown());
}

TEST_F(PreflightPrompts, TheBeginnerAlertShowsOnceAConnectionWithAHomePointOutsideAttitudeModes) {
    struct Case {
        const char* name;
        bool osd;
        std::uint8_t mode;
        bool home;
        bool beginner;
        bool shows;
    };
    const Case cases[] = {
        {"no OSD record yet", false, 6, true, true, false},
        {"not beginner", true, 6, true, false, false},
        {"no home point", true, 6, false, true, false},
        {"attitude mode", true, 1, true, true, false},
        {"attitude mode 23", true, 23, true, true, false},
        {"GPS, home, beginner", true, 6, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        postDevice("MC", false);
        if (c.osd) {
            ZYROsdStruct r = flyingOsd();
            r.setMode(c.mode);
            pushOsd(r);
        }
        pushLowFreq(homeData(c.home, c.beginner));
        EXPECT_EQ(showing(preflight->noviceAlert()), c.shows);
        if (auto a = preflight->noviceAlert()) a->close();
        settle();
    }
    // Once per connection: closed, it does not come back until the flight controller reconnects.
    pushLowFreq(homeData(true, true));
    EXPECT_FALSE(showing(preflight->noviceAlert()));
    postDevice("MC", false);
    pushOsd(flyingOsd());
    pushLowFreq(homeData(true, true));
    EXPECT_TRUE(showing(preflight->noviceAlert()));
}

TEST_F(PreflightPrompts, TheCompassAlertFollowsTheCalibrationSteps) {
    pushLowFreq(homeData(false, false, 2));
    auto alert = preflight->compassAlert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(showing(alert));
    EXPECT_EQ(alert->adjustState(), ZYRCompassAdjustStart);  // step 2 first: nothing set
    EXPECT_EQ(alert->productType(), 1u);
    struct Step {
        std::uint8_t compassState;
        std::uint32_t shown;
    };
    const Step steps[] = {{0, ZYRCompassAdjustFirst}, {1, ZYRCompassAdjustSecond}, {2, ZYRCompassAdjustSecond},
                          {3, ZYRCompassAdjustFailed}, {2, ZYRCompassAdjustFailed}, {0, ZYRCompassAdjustFirst}};
    for (const auto& s : steps) {
        pushLowFreq(homeData(false, false, s.compassState));
        EXPECT_EQ(alert->adjustState(), s.shown) << int(s.compassState);
        EXPECT_TRUE(showing(alert));
    }
    pushLowFreq(homeData(false));
    EXPECT_FALSE(showing(alert));
    // The same alert serves the next calibration.
    pushLowFreq(homeData(false, false, 1));
    EXPECT_EQ(preflight->compassAlert(), alert);
    EXPECT_TRUE(showing(alert));
}

TEST_F(PreflightPrompts, TheCompassButtonsCancelOrRestartTheCalibration) {
    // Recalibrate on the failed page: cancel (21), then 0.3 s later start (9).
    pushLowFreq(homeData(false, false, 3));
    auto alert = preflight->compassAlert();
    ASSERT_TRUE(alert);
    settle();
    tap(*alert->failedReTryButton());
    step(0);
    EXPECT_FALSE(showing(alert));
    EXPECT_EQ(functions(), std::vector<std::string>{"15"});
    step(0.29);
    EXPECT_EQ(functions(), std::vector<std::string>{"15"});
    step(0.01);
    auto sentNow = functions();
    ASSERT_EQ(sentNow.size(), 2u);
    EXPECT_EQ(sentNow[1], "09");

    // Cancel: only 21, however long one waits (resends of it aside).
    step(2.0);  // the unanswered commands' resends end
    device->clear();
    pushLowFreq(homeData(false, false, 0));
    ASSERT_TRUE(showing(alert));
    settle();
    tap(*alert->cancelButton());
    step(1.0);
    EXPECT_FALSE(showing(alert));
    ASSERT_FALSE(functions().empty());
    for (const auto& body : functions()) EXPECT_EQ(body, "15");

    // With the link down a button only closes the alert.
    step(2.0);  // the unanswered commands' resends end
    device->clear();
    pushLowFreq(homeData(false, false, 3));
    ASSERT_TRUE(showing(alert));
    ZYRLinkState::setConnectedOverride(false);
    settle();
    tap(*alert->failedReTryButton());
    step(1.0);
    EXPECT_FALSE(showing(alert));
    EXPECT_TRUE(functions().empty());
}

}  // namespace
