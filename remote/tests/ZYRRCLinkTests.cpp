// The remote-controller logic against the emulated remote controller in
// process (real frames both ways, the manual clock): the link-up sequence
// and its bytes, the reset, the reports, the custom buttons, stick modes,
// search, lists, linking and the gimbal-control right.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "fnd/Date.h"
#include "fnd/NotificationCenter.h"
#include "fnd/testing/Testing.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/params/tests/emulator/EmulatorPackLink.h"
#include "remote/ZYRCustomFunctionNotifications.h"
#include "remote/ZYRCustomFunctions.h"
#include "remote/ZYRLinkState.h"
#include "remote/ZYRRCLogic.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/protocol/EmulatorRemote.h"

namespace {

using emulator::EmulatorProtocolDevice;
using emulator::EmulatorRemote;

// The command set of the controller's requests; the helpers below use it to leave out the requests
// of other sets.
constexpr std::uint8_t kRC = 6;
// The notifications the fixture records: those of the custom buttons and the one for a role
// change. A name missing here would go unnoticed by the checks that nothing was posted.
const char* const kAllFunctions[] = {
    kZYRCustomFunctionNotificationNameCameraSetting,  kZYRCustomFunctionNotificationNameGimbalReset,
    kZYRCustomFunctionNotificationNameGimbalSwitchMode, kZYRCustomFunctionNotificationNameSwitchFPVGS,
    kZYRCustomFunctionNotificationNameClearLine,      kZYRCustomFunctionNotificationNameShowBattery,
    kZYRCustomFunctionNotificationNameSwitchWheelGimbalControl, kZYRRCTypeChangeNotification};

// Joins the real logic and parameter store to an emulated device through the shared pack manager.
// Tests change the emulated side with run, deliver its state with push, and read back what the
// logic sent from the device's request list. Replies and reports arrive when the main queue is
// pumped, so a check made before a pump sees the state before the reply.
class RCLinkTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_shared<EmulatorProtocolDevice>();
        table = emulator::EmulatorParameterTable::create();
        emulator::installParameterTable(*device, table);
        remote = EmulatorRemote::install(*device);
        emulatortest::linkToSharedPackManager(*device);
        store = ZYRDataManager::sharedInstance();
        logic = ZYRRCLogic::sharedInstance();
        auto& center = fnd::NotificationCenter::defaultCenter();
        // The lambda keeps the pointer from the static array, which outlives the observers. Names
        // are added as they are posted, so tests can check order and repeats.
        for (const char* name : kAllFunctions)
            observations.push_back(center.addObserver(name, [this, name](const fnd::Notification&) { posted.push_back(name); }));
        // Lets work queued during the setup run before the test body starts counting.
        fnd::testing::pumpMain();
    }
    void TearDown() override {
        // The observers go first because their lambdas write to this fixture.
        observations.clear();
        ZYRLinkState::setConnectedOverride(std::nullopt);
        logic.reset();
        store.reset();
        // The subscriptions, the push sink, the pack writer and the device's output are cut one by
        // one, so that nothing can still call into the emulator once it is released. The base
        // class's teardown comes last.
        table->stopSubscriptions();
        table->setPushSink(nullptr);
        ZYRPackManager::sharedInstance()->setPackWriter(nullptr);
        device->setOutput(nullptr);
        remote.reset();
        AppTest::TearDown();
    }
    // The link's notification, as the service manager posts it; then the replies arrive.
    void link(bool up) {
        // The override is set before the notification goes out, so that its observers already find
        // the new link state.
        ZYRLinkState::setConnectedOverride(up);
        fnd::NotificationCenter::defaultCenter().post(up ? ZYRServiceNotificationSuccess : ZYRServiceNotificationBroken);
        // Two turns, because replies handled in the first may queue work for the second.
        fnd::testing::pumpMain();
        fnd::testing::pumpMain();
    }
    // The ASSERT leaves this helper alone; the test goes on after a refused command, though it is
    // marked as failed.
    void run(const std::string& command) { ASSERT_TRUE(remote->perform(command)) << command; }
    // One channel push of the emulated controller.
    void push() {
        device->pushAll();
        fnd::testing::pumpMain();
    }
    // Moves the manual clock, so no real time passes, then runs what became due.
    void wait(double seconds) {
        advance(seconds);
        fnd::testing::pumpMain();
    }
    // The command ids in the order the device received them, with repeats kept. Tests use it to
    // check the sequence of a link-up.
    std::vector<std::uint8_t> rcCommands() const {
        std::vector<std::uint8_t> ids;
        for (const auto& r : device->requests())
            if (r.ext.cmdSet == kRC) ids.push_back(r.ext.cmdID);
        return ids;
    }
    // The whole requests of one command, so that a test can count them and compare their bodies.
    std::vector<EmulatorProtocolDevice::Request> requestsOf(std::uint8_t id) const {
        std::vector<EmulatorProtocolDevice::Request> out;
        for (const auto& r : device->requests())
            if (r.ext.cmdSet == kRC && r.ext.cmdID == id) out.push_back(r);
        return out;
    }

    std::shared_ptr<EmulatorProtocolDevice> device;
    std::shared_ptr<emulator::EmulatorParameterTable> table;
    std::shared_ptr<EmulatorRemote> remote;
    std::shared_ptr<ZYRDataManager> store;
    std::shared_ptr<ZYRRCLogic> logic;
    // Keeps the observers registered; clearing it in the teardown ends them.
    std::vector<fnd::Observation> observations;
    // The recorded names in posting order. Tests clear it to begin a new count.
    std::vector<std::string> posted;
};

TEST_F(RCLinkTest, LinkUpReadsTheControllerInOrderAndSetsItsClock) {
    // A fixed local time makes the bytes of the clock request predictable.
    clock().setWallNow(fnd::Date::fromLocal(2015, 7, 4, 13, 5, 9).timeIntervalSince1970());
    run("rc-name PILOT1");
    run("rc-password 42");
    run("rc-func on");
    run("rc-master 305419896 BOSS 1234");
    link(true);

    const std::vector<std::uint8_t> ids = rcCommands();
    // Seven reads back to back, the stick modes and gimbal values of the store, then the clock.
    ASSERT_GE(ids.size(), 12u);
    // Just the first seven ids have a fixed order here. The four reads after them are checked by
    // count, so their order may change, but the clock must stay last.
    EXPECT_EQ(std::vector<std::uint8_t>(ids.begin(), ids.begin() + 7), (std::vector<std::uint8_t>{18, 7, 9, 11, 16, 13, 46}));
    for (std::uint8_t read : {42, 26, 54, 52}) EXPECT_EQ(requestsOf(read).size(), 1u) << int(read);
    EXPECT_EQ(ids.back(), 49);
    ASSERT_EQ(requestsOf(49).size(), 1u);
    // The body is 13, 5, 9 for the time, the year with its low byte first (0x07df is 2015), then
    // month 7 and day 4.
    EXPECT_EQ(requestsOf(49)[0].body.toHex(true), "0d 05 09 df 07 07 04");
    EXPECT_EQ(remote->clockText(), std::optional<std::string>("2015-07-04 13:05:09"));

    EXPECT_TRUE(logic->isSlaverFuncOpen());
    EXPECT_EQ(logic->rcName(), std::optional<std::string>("PILOT1"));
    // The password was given as the number 42 and reads back padded to four digits.
    EXPECT_EQ(logic->rcPassword(), std::optional<std::string>("0042"));
    ASSERT_TRUE(logic->connectedRC());
    EXPECT_EQ(logic->connectedRC()->ID, 305419896u);
    EXPECT_EQ(logic->connectedRC()->name, std::optional<std::string>("BOSS"));
    EXPECT_EQ(logic->connectedRC()->password, std::optional<std::string>("1234"));
    EXPECT_EQ(logic->customFunctionIndexOfButton1(), 3);
    EXPECT_EQ(logic->customFunctionIndexOfButton2(), 4);
    EXPECT_TRUE(store->paramValueByName(kParam_RC_ControlMode)->isInit());

    // Each link-up reads everything again and sets the clock again.
    device->clearRequests();
    // No broken link comes in between: a second success notification alone must run the whole
    // sequence again.
    link(true);
    EXPECT_EQ(requestsOf(49).size(), 1u);
    EXPECT_EQ(requestsOf(13).size(), 1u);
}

TEST_F(RCLinkTest, ABrokenLinkResetsAndReportsOnlyRealChanges) {
    std::vector<std::optional<std::string>> names;
    std::vector<bool> opens;
    std::vector<bool> hasSlaves;
    // Each registration also reports the current value once, which is the first entry in each of
    // the three vectors.
    logic->syncRCName([&](const std::optional<std::string>& n) { names.push_back(n); });
    logic->syncIsSlaverFuncOpen([&](bool open) { opens.push_back(open); });
    logic->syncSlaverRCList([&](const ZYRRCLogic::RCList& l) { hasSlaves.push_back(l.has_value()); });
    fnd::testing::pumpMain();
    EXPECT_EQ(names, (std::vector<std::optional<std::string>>{std::nullopt}));

    // Nothing changes at a link loss before any link: nothing is reported.
    link(false);
    // Still one entry each: resetting values that are already at their defaults is no change.
    EXPECT_EQ(names.size(), 1u);
    EXPECT_EQ(opens.size(), 1u);
    EXPECT_TRUE(posted.empty());

    run("rc-slaves 7:S1:80:16");
    link(true);
    // The slave list is asked for explicitly, so that the link loss below has a list to clear.
    logic->refreshRCList();
    fnd::testing::pumpMain();
    device->pushAll();  // the controller's GPS
    fnd::testing::pumpMain();
    ASSERT_NE(logic->gpsInfo(), nullptr);
    EXPECT_NEAR(logic->rcCoordinate().latitude, device->model().pilotLatitude, 1e-6);
    ASSERT_TRUE(logic->slaverRCList());
    EXPECT_EQ(names.back(), std::optional<std::string>("EMU-RC"));

    link(false);
    EXPECT_EQ(logic->gpsInfo(), nullptr);
    EXPECT_EQ(logic->rcCoordinate().latitude, geo::kInvalidCoordinate.latitude);
    // The lists must be missing after the loss, not merely empty; the interface can then tell
    // unknown from none.
    EXPECT_FALSE(logic->slaverRCList());
    EXPECT_FALSE(logic->masterRCList());
    EXPECT_FALSE(logic->connectedRC());
    EXPECT_EQ(logic->customFunctionIndexOfButton1(), ZYRCustomFunctionIndexNotSet);
    // One report for the registration, one for the name read at link-up and one for the loss.
    EXPECT_EQ(names, (std::vector<std::optional<std::string>>{std::nullopt, std::string("EMU-RC"), std::nullopt}));
    // Without a list at registration, with one after the refresh, and without one again after the
    // loss.
    EXPECT_EQ(hasSlaves, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(opens.size(), 1u);  // the function was off throughout
}

TEST_F(RCLinkTest, TheRoleChangeIsPostedOnlyOnceTheLinkingTableListens) {
    std::vector<std::uint32_t> topBar;
    // The registration's first call is queued. By the time it runs, the role has already become 1,
    // so both calls report 1 and the old role is not seen.
    logic->syncTopBarRcType([&](std::uint32_t t) { topBar.push_back(t); });
    logic->setupRCType(1);
    fnd::testing::pumpMain();
    EXPECT_EQ(topBar, (std::vector<std::uint32_t>{1, 1}));  // the registration's call runs with the value of its run
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(requestsOf(6).size(), 1u);
    // Role 1 travels as 0x40, that is 1 shifted left by six bits.
    EXPECT_EQ(requestsOf(6)[0].body.toHex(true), "40");

    // Registering this listener is what allows the role notification from here on; the change to
    // role 1 above posted none.
    std::vector<std::uint32_t> table;
    logic->syncRCType([&](std::uint32_t t) {
        // The notification comes first, in the same step.
        table.push_back(t);
        // At the registration's call the table has one entry and nothing is posted: 0 equals 1 -
        // 1. At the role change it has two and one must be posted, which holds only if the post
        // comes before this call.
        EXPECT_EQ(posted.size(), table.size() - 1);
    });
    fnd::testing::pumpMain();
    logic->setupRCType(1);  // unchanged: nothing sent, nothing posted
    fnd::testing::pumpMain();
    EXPECT_TRUE(posted.empty());
    logic->setupRCType(0);
    fnd::testing::pumpMain();
    EXPECT_EQ(posted, (std::vector<std::string>{kZYRRCTypeChangeNotification}));
    EXPECT_EQ(table, (std::vector<std::uint32_t>{1, 0}));
}

TEST_F(RCLinkTest, CustomButtonPressesPostOnceInOrderAndOnlyForFunctionsOfTheTable) {
    // Before the controller's answer, a press fires nothing: the indexes are "not set".
    run("rc-hold c1");
    push();
    EXPECT_TRUE(posted.empty());
    run("rc-release c1");
    push();

    link(true);  // C1 3, C2 4
    run("rc-hold c1");
    // Five pushes report the same held button. Only the change from up to down posts, so one entry
    // is expected.
    for (int i = 0; i < 5; ++i) push();
    EXPECT_EQ(posted, (std::vector<std::string>{kZYRCustomFunctionNotificationNameSwitchFPVGS}));
    run("rc-release c1");
    // The release has to reach the logic in a push of its own; without it the next press would
    // look like the same hold.
    push();
    run("rc-press c1");
    // Both presses are given before the first push, and the four pushes after them must be enough
    // to report both, C1 before C2.
    run("rc-press c2");
    for (int i = 0; i < 4; ++i) push();
    EXPECT_EQ(posted, (std::vector<std::string>{kZYRCustomFunctionNotificationNameSwitchFPVGS,
                                                kZYRCustomFunctionNotificationNameSwitchFPVGS,
                                                kZYRCustomFunctionNotificationNameClearLine}));

    // Not set, and a master-only function on a slave, post nothing.
    posted.clear();
    logic->setupCustomFunctionOfButton1(ZYRCustomFunctionIndexNotSet);
    logic->setupCustomFunctionOfButton2(ZYRCustomFunctionIndexShowBattery);
    // One request carries both buttons: ff for C1, which is not set, and 05 for C2. Changing one
    // button therefore sends the other's value along.
    EXPECT_EQ(requestsOf(45).back().body.toHex(true), "ff 05");
    // On a slave the table has no index 5, so C2 finds no notification. No listener for the role
    // is registered in this test, so the role change itself adds nothing to the posted names
    // either.
    logic->setupRCType(1);
    run("rc-press c1");
    run("rc-press c2");
    for (int i = 0; i < 4; ++i) push();
    EXPECT_TRUE(posted.empty());
    logic->setupRCType(0);
    run("rc-press c2");
    for (int i = 0; i < 4; ++i) push();
    // Back on a master the stored index 5 works again without setting the button anew.
    EXPECT_EQ(posted, (std::vector<std::string>{kZYRCustomFunctionNotificationNameShowBattery}));
}

TEST_F(RCLinkTest, AButtonDownInTheVeryFirstPushPosts) {
    link(true);
    // The button is already down in the first push, with no earlier push to compare with. The
    // state before it must count as up, or this press would be lost.
    run("rc-hold c2");
    push();
    EXPECT_EQ(posted, (std::vector<std::string>{kZYRCustomFunctionNotificationNameClearLine}));
}

// Follows the function from the button press through its notification to the mode written into the
// emulator's parameter table.
TEST_F(RCLinkTest, TheWheelGimbalFunctionTogglesTheModeOnAMasterOnly) {
    link(true);
    logic->setupCustomFunctionOfButton1(ZYRCustomFunctionIndexSwitchWheelGimbalControl);
    std::vector<std::uint8_t> modes;
    for (int i = 0; i < 3; ++i) {
        run("rc-press c1");
        for (int k = 0; k < 4; ++k) push();
        // Reads the mode's first byte from the emulator's table, so the value has gone through the
        // write request.
        modes.push_back((*table->value(kParam_RC_GimbalControlMode))[0]);
    }
    // The first press switches to 2, the second back to 0 and the third to 2 again.
    EXPECT_EQ(modes, (std::vector<std::uint8_t>{2, 0, 2}));
    const std::size_t writes = requestsOf(53).size();
    logic->setupRCType(1);
    // Posted directly instead of by a button, so that the check of the role where the notification
    // is handled must stop the write, not the button's table.
    fnd::NotificationCenter::defaultCenter().post(kZYRCustomFunctionNotificationNameSwitchWheelGimbalControl);
    fnd::testing::pumpMain();
    EXPECT_EQ(requestsOf(53).size(), writes);
}

TEST_F(RCLinkTest, ChannelForTypeFollowsTheStickMode) {
    // The position in the array is the function. Functions 0 and 5 give -1 and 4 in each row,
    // whatever the mode; the modes move 1 to 4.
    struct Case {
        const char* mode;  // none: not yet read
        int channels[6];   // functions 0..5
    };
    // In the first custom row the channels hold 02, 83, 01 and 01. Function 2 is on channel 0, and
    // 3 on channel 1, as 0x83 is 3 with the reverse bit set. Function 1 is on channels 2 and 3, so
    // 2 wins. Function 4 is on none and falls back to channel 3. The unknown mode 07 gives the
    // same channels as mode 02.
    const Case cases[] = {
        {nullptr, {-1, 0, 1, 2, 3, 4}},
        {"01 00 00 00 00", {-1, 0, 2, 1, 3, 4}},
        {"02 00 00 00 00", {-1, 0, 1, 2, 3, 4}},
        {"03 00 00 00 00", {-1, 3, 2, 1, 0, 4}},
        {"07 00 00 00 00", {-1, 0, 1, 2, 3, 4}},
        // Custom: function 1 on channels 2 and 3 (the lower wins, reversed or not); 4 on none.
        {"04 02 83 01 01", {-1, 2, 0, 1, 3, 4}},
        {"04 00 00 00 00", {-1, 0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode ? c.mode : "not read");
        // Forgets the mode of the case before. The first row depends on this, as it needs a mode
        // that has not been read.
        store->resetCache();
        if (c.mode) {
            table->setValue(kParam_RC_ControlMode, fnd::Data::fromHex(c.mode));
            // The changed table is on the emulator's side; the store sees the new mode only after
            // this read has been answered.
            logic->requestMasterMode();
            fnd::testing::pumpMain();
            ASSERT_TRUE(store->paramValueByName(kParam_RC_ControlMode)->isInit());
        }
        for (int f = 0; f < 6; ++f) EXPECT_EQ(logic->channelForType(f), c.channels[f]) << "function " << f;
    }
}

TEST_F(RCLinkTest, AFailedStickModeWriteReadsTheModeBack) {
    link(true);
    device->clearRequests();
    // Makes the emulator answer the write with an error, so the logic can't know from its own
    // value which mode the controller uses.
    table->setWriteResult(kParam_RC_ControlMode, 1);
    logic->setupMasterMode(ControlModeData{1, {}});
    // The error reply arrives first and triggers the read, whose reply needs the second turn.
    fnd::testing::pumpMain();
    fnd::testing::pumpMain();
    EXPECT_EQ(requestsOf(25).size(), 1u);
    // The cached mode was valid: it is read again all the same.
    EXPECT_EQ(requestsOf(26).size(), 1u);
    EXPECT_TRUE(store->paramValueByName(kParam_RC_ControlMode)->isInit());
}

TEST_F(RCLinkTest, SearchLastsSixSecondsAndASecondStartKeepsThePeriod) {
    logic->setupRCType(1);
    // Records each report, so the final comparison also catches a repeated report of an unchanged
    // state.
    std::vector<bool> searching;
    logic->syncSearchMode([&](bool s) { searching.push_back(s); });
    fnd::testing::pumpMain();
    logic->startSearchMode();
    wait(4.0);
    // Starts again at 4.0 s. The search must still end 6 s after the first start: it is on at 5.9
    // s and off at 6.1 s. A period begun anew would last until 10 s. The second start sends no
    // request either.
    logic->startSearchMode();
    EXPECT_EQ(requestsOf(15).size(), 1u);
    EXPECT_EQ(requestsOf(15)[0].body.toHex(true), "01");
    wait(1.9);
    EXPECT_TRUE(logic->isSearching());
    wait(0.2);
    EXPECT_FALSE(logic->isSearching());
    EXPECT_EQ(searching, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(requestsOf(15).size(), 1u);  // nothing is sent at the end
}

TEST_F(RCLinkTest, ListRepliesSplitIntoWholeEntries) {
    logic->setupRCType(1);
    // Not searching: a refresh asks nothing.
    logic->startRefreshRCList();
    // Gives a repeating refresh time to send something before the check that it did not.
    wait(2.0);
    EXPECT_TRUE(requestsOf(14).empty());
    logic->stopRefreshRCList();

    run("rc-hosts 1:A:10,2:BB:20");
    // Turning the search on lifts the restriction checked above, so the refreshes below are sent.
    logic->setupSearchMode(true);
    struct Case {
        std::optional<std::string> body;  // none: the emulator's own
        std::optional<std::size_t> count;
    };
    // An entry on the wire has 11 bytes: four for the id, six for the name, here A filled up with
    // zeros, and one for the signal, 0x0a or 10.
    const std::string entry = "01 00 00 00 41 00 00 00 00 00 0a ";
    // Two entries and three stray bytes make 25 bytes: two entries are read and the rest is
    // dropped. Five bytes hold no whole entry, yet still give a list, with a count of 0.
    const Case cases[] = {{std::nullopt, 2}, {entry + entry + "99 99 99", 2}, {"01 02 03 04 05", 0}, {"", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.value_or("emulator"));
        if (c.body) device->setReplyBody(kRC, 14, fnd::Data::fromHex(*c.body));
        logic->refreshRCList();
        fnd::testing::pumpMain();
        // Compares presence before size, because a missing list and an empty one are different
        // results here.
        ASSERT_EQ(logic->masterRCList().has_value(), c.count.has_value());
        if (c.count) {
            EXPECT_EQ(logic->masterRCList()->size(), *c.count);
        }
    }
    // Removes the fixed body, so that the emulator answers with its own two hosts again.
    device->clearRule(kRC, 14);
    logic->refreshRCList();
    fnd::testing::pumpMain();
    ASSERT_TRUE(logic->masterRCList());
    EXPECT_EQ((*logic->masterRCList())[1].name, std::optional<std::string>("BB"));
    EXPECT_EQ((*logic->masterRCList())[1].signal, 20);

    // The master's list: 12-byte entries, nil below one entry; a new signal is a change.
    logic->setupRCType(0);
    std::vector<std::size_t> reports;
    // 99 stands for a missing list, to keep it apart from an empty one.
    logic->syncSlaverRCList([&](const ZYRRCLogic::RCList& l) { reports.push_back(l ? l->size() : 99); });
    fnd::testing::pumpMain();
    run("rc-slaves 9:S1:80:16,10:S2:60:0");
    logic->refreshRCList();
    // The second refresh brings the same list, so it must not cause a second report.
    logic->refreshRCList();
    fnd::testing::pumpMain();
    run("rc-slaves 9:S1:80:17,10:S2:60:0");  // rights differ in bit 0 only: equal
    logic->refreshRCList();
    fnd::testing::pumpMain();
    run("rc-slaves 9:S1:81:16,10:S2:60:0");
    logic->refreshRCList();
    fnd::testing::pumpMain();
    // Eleven bytes are one short of a slave entry, so the list goes missing instead of becoming
    // empty.
    device->setReplyBody(kRC, 20, fnd::Data(11));
    logic->refreshRCList();
    fnd::testing::pumpMain();
    // 99 at the registration, 2 for the first list, nothing for rights that change from 16 to 17,
    // 2 for the signal of 81, and 99 for the short reply.
    EXPECT_EQ(reports, (std::vector<std::size_t>{99, 2, 2, 99}));

    // Rights are sent and kept in place, without a report.
    device->clearRule(kRC, 20);
    // Brings the list back after the short reply, which is the fifth report. The change of rights
    // below needs an entry to update.
    logic->refreshRCList();
    fnd::testing::pumpMain();
    logic->setupSlaver(10, 0x10);
    fnd::testing::pumpMain();
    // The id 10 in four bytes, low byte first, then the rights 0x10.
    EXPECT_EQ(requestsOf(23).back().body.toHex(true), "0a 00 00 00 10");
    EXPECT_EQ((*logic->slaverRCList())[1].right, 0x10);
    // Still the five from before: changing the rights in place has added no report.
    EXPECT_EQ(reports.size(), 5u);
}

// Runs the right password, a wrong one and a dropped reply in turn, with the three callbacks
// writing to one vector.
TEST_F(RCLinkTest, ALinkRequestEndsInExactlyOneOfItsThreeOutcomes) {
    logic->setupRCType(1);
    run("rc-link-password 1234");
    struct Case {
        const char* password;
        bool drop;
        const char* outcome;
    };
    const Case cases[] = {{"1234", false, "success"}, {"4321", false, "failed"}, {"1234", true, "timeout"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome);
        // Turned on anew for each case, because an answer in the case before has ended the search.
        logic->setupSearchMode(true);
        if (c.drop) device->dropReplies(kRC, 12);
        std::vector<std::string> outcomes;
        logic->requestToMonitor(
            77, "MASTER", c.password, [&] { outcomes.push_back("success"); }, [&] { outcomes.push_back("failed"); },
            [&] { outcomes.push_back("timeout"); });
        // Long enough for the request to give up on its reply, yet shorter than the six seconds of
        // a search, so the search is still on in the dropped case.
        wait(3.0);
        // Comparing the whole vector catches a second callback as well as a wrong one.
        EXPECT_EQ(outcomes, std::vector<std::string>{c.outcome});
        // Only an answer ends the search.
        EXPECT_EQ(logic->isSearching(), c.drop);
        device->clearRule(kRC, 12);
    }
    ASSERT_TRUE(logic->connectedRC());
    // The refused 4321 must not have replaced the password of the request that succeeded.
    EXPECT_EQ(logic->connectedRC()->password, std::optional<std::string>("1234"));
    // The id 77 is 4d in four bytes, then come the six letters of MASTER, then 1234 as 0x04d2 with
    // the low byte first, and a closing zero.
    EXPECT_EQ(requestsOf(12)[0].body.toHex(true), "4d 00 00 00 4d 41 53 54 45 52 d2 04 00");
}

TEST_F(RCLinkTest, TheGimbalControlRightReportsTheResultOrTwoWithoutAReply) {
    std::vector<int> results;
    run("rc-gimbal-right-result 1");
    // The callback gets the controller's own result, set to 1 by the command above.
    logic->requestGimbalControlRight([&](int r) { results.push_back(r); });
    fnd::testing::pumpMain();
    device->dropReplies(kRC, 34);
    logic->requestGimbalControlRight([&](int r) { results.push_back(r); });
    // At 5.9 s the dropped request has not reported yet; at 6.1 s it has, with 2. The 2 is
    // produced by the logic, since no reply arrived.
    wait(5.9);
    EXPECT_EQ(results, std::vector<int>{1});
    wait(0.2);
    EXPECT_EQ(results, (std::vector<int>{1, 2}));

    // The master's side: the asking controller's name, then the answer.
    std::vector<std::string> askers;
    logic->needResponseGimbalControlRight([&](const std::string& name) { askers.push_back(name); });
    run("rc-gimbal-request 305419896 PILOT2");
    fnd::testing::pumpMain();
    EXPECT_EQ(askers, std::vector<std::string>{"PILOT2"});
    // The answer is checked from the emulator's console line. The flush belongs inside the
    // captured call, so that the line is written before the capture ends.
    const std::string out = fnd::testing::consoleOutputOf([&] {
        logic->responseGimbalControlRight(true);
        fnd::consoleFlush();
    });
    // Agreeing is sent as 0. The asker's id 305419896 is 0x12345678, and the answer names just its
    // low 16 bits, 0x5678 or 22136.
    EXPECT_NE(out.find("emulator: rc gimbal-right answer 0 (agreed) for id 22136"), std::string::npos) << out;
}

TEST_F(RCLinkTest, TheFunctionSwitchIsOptimisticAndAnErrorReplyUndoesIt) {
    logic->setupFuncOpen(true);
    // Checked before the pump: the switch already shows the new state while the reply is still
    // outstanding.
    EXPECT_TRUE(logic->isSlaverFuncOpen());
    fnd::testing::pumpMain();
    EXPECT_TRUE(logic->isSlaverFuncOpen());
    // From here on the emulator answers this command with an error. The switch shows off at once
    // and returns to on when the reply arrives.
    device->setResult(kRC, 17, 1);
    logic->setupFuncOpen(false);
    EXPECT_FALSE(logic->isSlaverFuncOpen());
    fnd::testing::pumpMain();
    EXPECT_TRUE(logic->isSlaverFuncOpen());
}

TEST_F(RCLinkTest, NameAndPasswordAreStoredOnTheControllersReply) {
    // The link-up reads the name and password, and the comparison with the stored name below needs
    // them.
    link(true);
    std::vector<std::optional<std::string>> names;
    logic->syncRCName([&](const std::optional<std::string>& n) { names.push_back(n); });
    fnd::testing::pumpMain();
    logic->setupName("EMU-RC");  // the same: nothing sent
    EXPECT_TRUE(requestsOf(8).empty());
    // Cut to whole characters of 6 bytes: "ABCD" and one 3-byte character.
    logic->setupName("ABCD\xE4\xB8\xAD\xE4\xB8\xAD");
    fnd::testing::pumpMain();
    EXPECT_EQ(requestsOf(8)[0].body.toHex(true), "41 42 43 44 00 00");
    EXPECT_EQ(names.back(), std::optional<std::string>("ABCD"));
    logic->setupPassword("0815");
    fnd::testing::pumpMain();
    // The password travels as a number: 815 is 0x032f, low byte first. The leading zero is not
    // sent, but the stored text keeps it.
    EXPECT_EQ(requestsOf(10)[0].body.toHex(true), "2f 03");
    EXPECT_EQ(logic->rcPassword(), std::optional<std::string>("0815"));
    device->dropReplies(kRC, 10);
    logic->setupPassword("0001");
    wait(3.0);
    // Without a reply the new password is not taken over, so the stored one still matches what the
    // controller last confirmed.
    EXPECT_EQ(logic->rcPassword(), std::optional<std::string>("0815"));
}

}  // namespace
