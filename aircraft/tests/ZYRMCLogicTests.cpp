/*
 * Drives the shared flight controller logic against an emulated device, checking both the frames
 * it sends and what it reports. Input reaches the logic as pushed records, posted notifications
 * and direct calls; its output is read from the device's list of sent frames, from recorded tips
 * and from completion blocks. Three fixtures build on one another: the first serves the motor
 * lock, the second adds tips and commands, the third the device values. Time moves only when a
 * test advances it, and posted work runs when the main queue is pumped, so the order of those
 * calls decides what a test sees.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/testing/Testing.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/params/MCParamHashList.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "protocol/product/ZYRProductManager.h"
#include "ui/Strings.h"

namespace {

using paramtest::Device;
using paramtest::SentFrame;

// All of these are commands within set 3; sent frames are picked out by the pair of set and
// command. A command's frames are invisible to the tests if its number here is wrong.
constexpr std::uint8_t kSetMC = 3, kReadHash = 248, kWriteHash = 249, kFunctionControl = 42, kFlightLimitState = 85;
constexpr std::uint8_t kSetLimitation = 45, kGetLimitation = 46, kSetFlightLimit = 84, kTripodState = 50;
// Parameters travel as the hash of their short name, so these strings have to match the ones the
// logic hashes.
constexpr const char* kLockShortName = "g_config.device.is_locked_0";
constexpr const char* kHeightLimitShortName = "g_config.advanced_function.height_limit_enabled_0";

// Four bytes of name hash, low byte first, then one byte of value: five bytes in all, with the
// value at index 4. The same layout serves a read's answer, a write's body and the cached copy.
fnd::Data hashRecord(const char* shortName, std::uint8_t value) {
    fnd::Data d = paramtest::u32le(MCParamNameHash(shortName));
    d.append(value);
    return d;
}

// Plays the flight controller for the logic: tests push records and notifications in, and serve()
// answers the lock writes that come out. The counters describe the traffic serve() has seen, not
// what the logic believes.
class MCLogicTest : public fnd::testing::AppTest {
protected:
    // The device exists before the data manager and the logic, so whatever they send at start
    // reaches it. The queue is then pumped and the frames cleared, which leaves a test with its
    // own traffic only.
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_unique<Device>();
        ZYRDataManager::sharedInstance();
        logic = ZYRMCLogic::sharedInstance();
        fnd::testing::pumpMain();
        device->clear();
    }
    // The set chosen also picks the sender, 3 for the flight controller's own set and 9 for any
    // other. The 7 in versionC is a mark that lets a test tell a full record from a cleared one.
    void pushOsd(bool motorUp, std::uint8_t set = kSetMC, std::uint8_t id = 67) {
        ZYROsdStruct osd{};
        osd.setIsMotorUp(motorUp);
        osd.versionC = 7;
        device->push(set == kSetMC ? 3 : 9, set, id, fnd::Data(&osd, sizeof osd));
    }
    // Pumps after posting, so the handler has run by the time the test looks at the timers.
    void postLock(bool lock) {
        fnd::NotificationCenter::defaultCenter().post(kVersionCheckDidMCLockStateChanged, fnd::Value(lock));
        fnd::testing::pumpMain();
    }
    // The device's type name travels as the notification's object and the connection state in its
    // dictionary.
    void postDevice(const std::string& typeName, bool connected) {
        fnd::Dictionary info;
        info.set("isConnected", fnd::Value(connected));
        fnd::NotificationCenter::defaultCenter().post(kZYRDeviceConnectionNotification, std::any(typeName), info);
        fnd::testing::pumpMain();
    }
    // The flight controller's side of the lock parameter: takes (or refuses)
    // writes of it, until nothing more comes.
    void serve() {
        // Bounded, so an exchange in which every answer brings a new frame still ends.
        for (int round = 0; round < 8; ++round) {
            // The frames are copied and the list cleared before any reply goes out: a reply may
            // cause new frames, and those are left for the next round.
            auto frames = device->sent();
            device->clear();
            if (frames.empty()) return;
            for (const auto& f : frames) {
                if (f.ext.cmdSet != kSetMC) continue;
                if (f.ext.cmdID == kReadHash) {
                    // Reads are counted but not answered; the lock test uses the count to show
                    // that its loop sends none.
                    ++reads;
                } else if (f.ext.cmdID == kWriteHash && f.body.size() == 5) {
                    // Refused writes count as well, so the number is one of attempts.
                    ++writes;
                    // The byte after the four of the hash, as hashRecord lays it out.
                    lastWritten = f.body.bytes()[4];
                    if (refuseWrites) {
                        device->reply(f, 1, {});
                    } else {
                        // Only an accepted write changes the emulated lock; a refusal answers 1
                        // and leaves it.
                        lockValue = lastWritten;
                        device->reply(f, 0, {});
                    }
                }
            }
        }
    }
    // One second is the period of the lock and unlock loops, so a plain tick() gives each running
    // loop one turn and then answers what it sent.
    void tick(double seconds = 1.0) {
        advance(seconds);
        serve();
    }
    // The store's copy of the lock, as a read of the flight controller leaves it.
    void cacheLock(std::uint8_t value) { ZYRDataManager::fetchMCHashParamBytes(hashRecord(kLockShortName, value).bytes(), 5); }
    // Leaves the store without a lock value, which the loops treat differently from a value that
    // was read.
    void forgetCachedValue() { ZYRDataManager::sharedInstance()->resetCache(); }

    std::uint8_t lockValue = 0;
    // While true, serve() answers lock writes with result 1.
    bool refuseWrites = false;
    int reads = 0, writes = 0;
    // Minus one until a write has been seen, since 0 and 1 are both real lock values.
    int lastWritten = -1;
    std::unique_ptr<Device> device;
    std::shared_ptr<ZYRMCLogic> logic;
};

// Pushes a record by the flight controller's own command and then by the radio's, and expects the
// same address each time. A pointer from osdInfo() therefore shows later records too; it is not a
// snapshot.
TEST_F(MCLogicTest, KeepsOneCopyOfTheLastOsdRecordFromEitherRoad) {
    EXPECT_EQ(logic->osdInfo(), nullptr);
    pushOsd(true);
    const ZYROsdStruct* first = logic->osdInfo();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isMotorUp());
    EXPECT_EQ(first->versionC, 7);
    pushOsd(false, 9, 1);  // relayed by the radio
    EXPECT_EQ(logic->osdInfo(), first) << "overwritten in place";
    EXPECT_FALSE(first->isMotorUp());
    // A short body: the rest of the record is zero.
    ZYROsdStruct osd{};
    osd.versionC = 9;
    osd.latitude = 0.25;
    // Sixteen bytes reach the latitude but not versionC. The previous record left versionC at 7
    // and this one would carry 9, so reading 0 proves the rest was cleared and neither kept nor
    // copied.
    device->push(3, kSetMC, 67, fnd::Data(&osd, 16));
    EXPECT_DOUBLE_EQ(logic->osdInfo()->latitude, 0.25);
    EXPECT_EQ(logic->osdInfo()->versionC, 0);
}

// A position counts as missing only when both values are practically zero. A point on the equator
// or on the zero meridian has one zero and is valid, while 1e-13 in both still counts as none.
// Valid radians come back as degrees: pi/4 and pi/2 give 45 and 90.
TEST_F(MCLogicTest, DroneCoordinateIsInvalidWithoutAPositionAndValidOnEitherZeroLine) {
    EXPECT_FALSE(geo::isValid(logic->droneCoordinate())) << "no record yet";
    struct Row {
        double latitude, longitude;  // radians
        bool valid;
    };
    const double pi = 3.141592653589793;
    for (const Row& row : {Row{0, 0, false}, Row{0.5, 0, true}, Row{0, -1.0, true}, Row{1e-13, -1e-13, false},
                           Row{pi / 4, pi / 2, true}}) {
        SCOPED_TRACE(testing::Message() << row.latitude << ", " << row.longitude);
        ZYROsdStruct osd{};
        osd.latitude = row.latitude;
        osd.longitude = row.longitude;
        device->push(3, kSetMC, 67, fnd::Data(&osd, sizeof osd));
        const geo::Coordinate c = logic->droneCoordinate();
        ASSERT_EQ(geo::isValid(c), row.valid);
        // An invalid coordinate has no degrees worth comparing.
        if (!row.valid) continue;
        EXPECT_DOUBLE_EQ(c.latitude, row.latitude * 180.0 / pi);
        EXPECT_DOUBLE_EQ(c.longitude, row.longitude * 180.0 / pi);
    }
}

// Follows the lock loop through its conditions with a running count of writes. It needs a display
// record with the motors off and a cached lock value other than a valid 1; otherwise the tick
// passes without a write, and the timer goes on.
TEST_F(MCLogicTest, TheLockWritesOneEverySecondOnlyWhileTheMotorsAreOffAndNotAlreadyLocked) {
    postLock(true);
    ASSERT_TRUE(logic->isLockTimerRunning());
    tick();  // no display record yet
    pushOsd(true);
    tick();  // the motors run
    EXPECT_EQ(writes, 0);

    pushOsd(false);
    // The motors are off by now, but the timer keeps its own rhythm: 0.9 s writes nothing and the
    // last 0.1 s completes the second.
    tick(0.9);
    EXPECT_EQ(writes, 0) << "the first write waits for the next tick";
    tick(0.1);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(lockValue, 1);
    tick();  // the store holds the written 1 now
    EXPECT_EQ(writes, 1);

    // A value never read is no proof: it writes; a refused write is tried again a second later.
    forgetCachedValue();
    // With the cached value gone the next two ticks each write and are refused, which takes the
    // count from 1 to 3.
    refuseWrites = true;
    tick();
    tick();
    EXPECT_EQ(writes, 3);
    refuseWrites = false;
    // Fills the store without a write, as if a read had found the lock set; the count must stay at
    // 3.
    cacheLock(1);  // found locked already
    tick();
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(reads, 0) << "the loop looks at the cached value only";
    EXPECT_TRUE(logic->isLockTimerRunning()) << "the lock is held for good";

    // A second start keeps the one timer.
    const auto timer = logic->motorLockTimer();
    // A second timer would double the writes, so starting again has to keep the first one.
    logic->startMotorLock();
    EXPECT_EQ(logic->motorLockTimer(), timer);
}

// Unlike the lock, the unlock has an end. Each tick first looks at the cached value, stops on a
// valid 0 and otherwise writes 0, so an accepted write needs one more tick before the timer stops.
TEST_F(MCLogicTest, UnlockStopsTheLockAndWritesZeroUntilAValidZero) {
    pushOsd(true);  // the unlock does not look at the motors
    cacheLock(1);
    lockValue = 1;
    // Started so that the unlock has a running lock loop to stop.
    postLock(true);
    postLock(false);
    EXPECT_FALSE(logic->isLockTimerRunning());
    ASSERT_TRUE(logic->isUnlockTimerRunning());
    const auto timer = logic->motroUnlockTimer();
    logic->startUnlockMotor();
    EXPECT_EQ(logic->motroUnlockTimer(), timer) << "one unlock timer only";

    // Refused writes leave the cached 1 in place, so both ticks write and the loop goes on.
    refuseWrites = true;
    tick();
    tick();
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(lastWritten, 0);
    EXPECT_TRUE(logic->isUnlockTimerRunning());

    refuseWrites = false;
    tick();
    EXPECT_EQ(lockValue, 0);
    // The write was answered after this tick had done its check, so the timer is still running
    // here.
    EXPECT_TRUE(logic->isUnlockTimerRunning());
    tick();  // a valid 0: done
    EXPECT_FALSE(logic->isUnlockTimerRunning());
    // Three writes by now, two refused and one accepted; the ticks that follow must not add to
    // them.
    const int done = writes;
    tick();
    EXPECT_EQ(writes, done);

    // Already a valid 0: the first tick ends it without a write.
    logic->startUnlockMotor();
    tick();
    EXPECT_FALSE(logic->isUnlockTimerRunning());
    EXPECT_EQ(writes, done);

    // A lock stops the unlock timer again.
    logic->startUnlockMotor();
    // The two loops would write opposite values, so starting either one has to stop the other.
    postLock(true);
    EXPECT_FALSE(logic->isUnlockTimerRunning());
    EXPECT_TRUE(logic->isLockTimerRunning());
}

// Checks the loss once with the lock loop running and once with the unlock loop. After a
// reconnection neither comes back by itself; a new lock notification or call is needed.
TEST_F(MCLogicTest, ALossOfTheFlightControllerStopsBothLoopsAndNothingRestartsThem) {
    pushOsd(false);
    postLock(true);
    postDevice("RC", false);  // another module: no change
    postDevice("MC", true);
    EXPECT_TRUE(logic->isLockTimerRunning());
    postDevice("MC", false);
    EXPECT_FALSE(logic->isLockTimerRunning());
    EXPECT_FALSE(logic->isUnlockTimerRunning());

    logic->startUnlockMotor();
    postDevice("MC", false);
    EXPECT_FALSE(logic->isUnlockTimerRunning());
    postDevice("MC", true);
    // Drops what the reconnection itself sent, so the five ticks below count only writes by a
    // loop.
    device->clear();
    writes = 0;
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_FALSE(logic->isLockTimerRunning());
    EXPECT_FALSE(logic->isUnlockTimerRunning());
    EXPECT_EQ(writes, 0);
}

// Goes through the possible answers to the read that a flight controller connection sends. Only a
// successful answer of 0 leads to a write of 1; a 1, a refusal or silence leaves the parameter
// alone, and a camera's connection does not even read it.
TEST_F(MCLogicTest, EveryConnectionSwitchesTheHeightLimitOnOnlyAfterAReadOfZero) {
    enum class Answer { Zero, One, Refused, Silent };
    struct Row {
        const char* device;
        Answer answer;
        bool writes;
    };
    for (const Row& row : {Row{"MC", Answer::Zero, true}, Row{"MC", Answer::One, false},
                           Row{"MC", Answer::Refused, false}, Row{"MC", Answer::Silent, false},
                           Row{"Camera", Answer::Zero, false}}) {
        SCOPED_TRACE(testing::Message() << row.device << " answer " << static_cast<int>(row.answer));
        // Without a cached value from the row before, each row depends on its own read.
        forgetCachedValue();
        device->clear();
        postDevice(row.device, true);
        std::vector<SentFrame> readsOut;
        // Other parameters may be read on a connection too, so the frames are narrowed to those
        // whose body is the hash of the height limit.
        for (const auto& f : device->sent(kSetMC, kReadHash))
            if (f.body == paramtest::u32le(MCParamNameHash(kHeightLimitShortName))) readsOut.push_back(f);
        if (std::string(row.device) != "MC") {
            EXPECT_TRUE(readsOut.empty());
            continue;
        }
        // Exactly one read, and its frame is kept because clearing the device's list below would
        // lose it.
        ASSERT_EQ(readsOut.size(), 1u);
        device->clear();
        if (row.answer == Answer::Zero) device->reply(readsOut[0], 0, hashRecord(kHeightLimitShortName, 0));
        if (row.answer == Answer::One) device->reply(readsOut[0], 0, hashRecord(kHeightLimitShortName, 1));
        if (row.answer == Answer::Refused) device->reply(readsOut[0], 1, {});
        if (row.answer == Answer::Silent) tick(5);
        fnd::testing::pumpMain();
        const auto written = device->sent(kSetMC, kWriteHash);
        ASSERT_EQ(written.size(), row.writes ? 1u : 0u);
        if (!row.writes) continue;
        EXPECT_EQ(written[0].body, hashRecord(kHeightLimitShortName, 1));
        // Answers the write so it does not stay open into the next row.
        device->reply(written[0], 0, {});
    }
}

// ---------------------------------------------------------------- fly-limit state and function commands

// Counts the tips centre's warnings and notices, with their texts.
class MCLogicCommandTest : public MCLogicTest {
protected:
    // The tip observers take only notifications whose object is a string; the limit observer
    // counts posts and ignores their content.
    void SetUp() override {
        MCLogicTest::SetUp();
        auto& center = fnd::NotificationCenter::defaultCenter();
        tokens.push_back(center.addObserver(kShowWarningNotification, [this](const fnd::Notification& n) {
            if (auto t = n.objectAs<std::string>()) warnings.push_back(*t);
        }));
        tokens.push_back(center.addObserver(kShowTipsNotification, [this](const fnd::Notification& n) {
            if (auto t = n.objectAs<std::string>()) notices.push_back(*t);
        }));
        tokens.push_back(center.addObserver(kZYRFlightLimitUpdateNotificationName,
                                            [this](const fnd::Notification&) { ++limitPosts; }));
    }
    // The observers hold a pointer to this fixture, so they are released before the base class
    // tears down.
    void TearDown() override {
        tokens.clear();
        MCLogicTest::TearDown();
    }
    // The frames since the last device->clear(); a test that counts resends alone clears after the
    // first send.
    std::vector<SentFrame> functionFrames() const { return device->sent(kSetMC, kFunctionControl); }
    // The tips shown, as their keys' texts.
    static std::vector<std::string> texts(std::initializer_list<const char*> keys) {
        std::vector<std::string> out;
        for (const char* k : keys) out.push_back(ui::localizedString(k));
        return out;
    }
    // Number and order must match, but a shown tip may hold more than the wanted text, since each
    // is searched for as a part. Two empty lists match, which is how a row states that no tip is
    // expected.
    static bool mentions(const std::vector<std::string>& shown, const std::vector<std::string>& wanted) {
        if (shown.size() != wanted.size()) return false;
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i].find(wanted[i]) == std::string::npos) return false;
        return true;
    }
    // Advances in steps of 0.1 s, 30 of them for the default 3 s, so resend timers due at
    // different moments fire in separate steps. The last pump runs what they left on the main
    // queue.
    void runOut(double seconds = 3.0) {
        for (int i = 0; i < static_cast<int>(seconds * 10); ++i) advance(0.1);
        fnd::testing::pumpMain();
    }

    std::vector<std::string> warnings, notices;
    int limitPosts = 0;
    std::vector<fnd::Observation> tokens;
};

// Sends the same state twice to show that a post follows each push, even without a change. As with
// the display record, the address stays the same and a short push clears what it does not cover.
TEST_F(MCLogicCommandTest, EveryFlyLimitPushIsCopiedInPlaceAndPostedChangedOrNot) {
    EXPECT_EQ(logic->limitStateInfo(), nullptr);
    FlightLimitState state{};
    state.latitude = 0.5;
    state.innerRadius = 1200;
    state.areaState = 2;
    state.actionState = 1;
    device->push(3, kSetMC, kFlightLimitState, fnd::Data(&state, sizeof state));
    const FlightLimitState* first = logic->limitStateInfo();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->innerRadius, 1200);
    EXPECT_EQ(first->areaState, 2);
    EXPECT_EQ(limitPosts, 1);
    device->push(3, kSetMC, kFlightLimitState, fnd::Data(&state, sizeof state));
    EXPECT_EQ(limitPosts, 2);
    EXPECT_EQ(logic->limitStateInfo(), first);
    // A short body: the rest of the record is zero.
    device->push(3, kSetMC, kFlightLimitState, fnd::Data(&state, 18));
    EXPECT_EQ(limitPosts, 3);
    EXPECT_DOUBLE_EQ(first->latitude, 0.5);
    EXPECT_EQ(first->areaState, 0);
    EXPECT_EQ(first->actionState, 0);
}

// Each row calls one command, ends it in one of four ways and compares frames and tips. A timeout
// warns for every command listed. A refusal warns only for the course lock, a success notice
// appears for the two cancellations and the course lock, and a cancelled command stays quiet.
TEST_F(MCLogicCommandTest, EachCommandSendsItsFunctionWithItsRetriesAndTipsPerOutcome) {
    enum class Outcome { Reply0, Reply1, Timeout, Cancel };
    struct Row {
        const char* name;
        void (ZYRMCLogic::*send)();
        std::uint8_t function;
        // Compared only in the timeout rows: 3 means one send and two resends. The other outcomes
        // must leave a single frame.
        std::size_t sends;  // the first and its resends
        std::vector<std::string> warnings, notices;
        Outcome outcome;
    };
    const auto timeout = texts({"tips_cmd_timeout"});
    const std::vector<std::string> none;
    const std::vector<Row> rows = {
        {"takeoff", &ZYRMCLogic::autoTakeoff, 1, 3, none, none, Outcome::Reply0},
        {"takeoff", &ZYRMCLogic::autoTakeoff, 1, 3, none, none, Outcome::Reply1},
        {"takeoff", &ZYRMCLogic::autoTakeoff, 1, 3, timeout, none, Outcome::Timeout},
        {"takeoff", &ZYRMCLogic::autoTakeoff, 1, 3, none, none, Outcome::Cancel},
        {"landing", &ZYRMCLogic::autoLanding, 2, 3, none, none, Outcome::Reply0},
        {"landing", &ZYRMCLogic::autoLanding, 2, 3, timeout, none, Outcome::Timeout},
        {"landing", &ZYRMCLogic::autoLanding, 2, 3, none, none, Outcome::Cancel},
        {"cancel takeoff", &ZYRMCLogic::cancelTakeoff, 13, 3, none, none, Outcome::Reply0},
        {"cancel takeoff", &ZYRMCLogic::cancelTakeoff, 13, 3, timeout, none, Outcome::Timeout},
        {"cancel landing", &ZYRMCLogic::cancelLanding, 14, 3, none, texts({"cancel_landing_success"}), Outcome::Reply0},
        {"cancel landing", &ZYRMCLogic::cancelLanding, 14, 3, none, none, Outcome::Reply1},
        {"cancel landing", &ZYRMCLogic::cancelLanding, 14, 3, timeout, none, Outcome::Timeout},
        {"cancel landing", &ZYRMCLogic::cancelLanding, 14, 3, none, none, Outcome::Cancel},
        {"cancel go home", &ZYRMCLogic::cancelGohome, 12, 3, none, texts({"cancel_gohome_success"}), Outcome::Reply0},
        {"cancel go home", &ZYRMCLogic::cancelGohome, 12, 3, none, none, Outcome::Reply1},
        {"cancel go home", &ZYRMCLogic::cancelGohome, 12, 3, timeout, none, Outcome::Timeout},
        {"course lock", &ZYRMCLogic::resetCourseLockAngle, 5, 4, none,
         texts({"mc_param_reset_courselock_angle_success"}), Outcome::Reply0},
        {"course lock", &ZYRMCLogic::resetCourseLockAngle, 5, 4, texts({"mc_param_reset_courselock_angle_failed"}), none,
         Outcome::Reply1},
        {"course lock", &ZYRMCLogic::resetCourseLockAngle, 5, 4, texts({"mc_param_reset_courselock_angle_timeout"}),
         none, Outcome::Timeout},
        {"course lock", &ZYRMCLogic::resetCourseLockAngle, 5, 4, none, none, Outcome::Cancel},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.name << " outcome " << static_cast<int>(row.outcome));
        warnings.clear();
        notices.clear();
        device->clear();
        (logic.get()->*row.send)();
        auto frames = functionFrames();
        ASSERT_EQ(frames.size(), 1u);
        // The body is the function number alone, one byte.
        EXPECT_EQ(frames[0].body, paramtest::bytesOf({row.function}));
        switch (row.outcome) {
            case Outcome::Reply0: device->reply(frames[0], 0, fnd::Data{row.function}); break;
            case Outcome::Reply1: device->reply(frames[0], 1, fnd::Data{row.function}); break;
            case Outcome::Timeout: break;
            case Outcome::Cancel:
                // Cancels by function number, the same filter that picks out a queued command of
                // one function.
                ZYRPackManager::sharedInstance()->cancelPackWithFliter(ZYRMCFunctionControlPack::functionFilterBy(row.function));
                break;
        }
        // Time runs for the answered and cancelled rows too, so a resend that should have stopped
        // would show in the count.
        runOut();
        EXPECT_EQ(functionFrames().size(), row.outcome == Outcome::Timeout ? row.sends : 1u);
        EXPECT_TRUE(mentions(warnings, row.warnings)) << warnings.size();
        EXPECT_TRUE(mentions(notices, row.notices)) << notices.size();
    }
}

// The first take-off has already gone out when the second replaces it, so both frames are on the
// wire, but only the second is still waited for. The landing cancellation has another function
// number and leaves the take-off queued.
TEST_F(MCLogicCommandTest, ASecondCommandReplacesAQueuedOneOfItsFunctionQuietly) {
    logic->autoTakeoff();
    logic->autoTakeoff();  // cancels the first: it completes silently
    logic->cancelLanding();  // another function: the take-off stays queued
    auto frames = functionFrames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].body, paramtest::bytesOf({1}));
    EXPECT_EQ(frames[1].body, paramtest::bytesOf({1}));
    EXPECT_EQ(frames[2].body, paramtest::bytesOf({14}));
    EXPECT_TRUE(warnings.empty());

    // Cleared after the three first sends, so only resends remain to be counted.
    device->clear();
    // Closes the landing cancellation, which leaves the second take-off as the one command that
    // can run out.
    device->reply(frames[2], 0, {});
    runOut();
    EXPECT_EQ(functionFrames().size(), 2u) << "two resends of the second take-off only";
    EXPECT_TRUE(mentions(warnings, texts({"tips_cmd_timeout"}))) << "one warning, for the second take-off";
}

// Compass requests replace one another in the way take-offs do, but report through their block and
// show no tip. A landing queued beforehand shows that the cancellation is limited to the compass
// function.
TEST_F(MCLogicCommandTest, ACompassRequestCancelsOnlyAQueuedCompassRequest) {
    std::vector<int> states;
    logic->autoLanding();
    // The offsets of 100 and 200 tell the two requests apart in the list, whatever the state's
    // number is.
    logic->requestCompassCalibration([&](int s) { states.push_back(100 + s); });
    logic->requestCompassCalibration([&](int s) { states.push_back(200 + s); });
    logic->requestCompassCalibration(nullptr);  // no block: nothing reported
    fnd::testing::pumpMain();
    auto frames = functionFrames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[1].body, paramtest::bytesOf({9}));
    // Each of the first two was cancelled by the request after it, so the reports come in the
    // order of the calls.
    EXPECT_EQ(states, (std::vector<int>{100 + PackStateCancelled, 200 + PackStateCancelled}));

    // The landing stays queued: it runs out its resends and warns.
    device->reply(frames[3], 0, {});
    device->clear();
    runOut();
    const auto resends = functionFrames();
    EXPECT_EQ(resends.size(), 2u);
    EXPECT_TRUE(std::all_of(resends.begin(), resends.end(), [](const SentFrame& f) { return f.body == fnd::Data{2}; }));
    EXPECT_TRUE(mentions(warnings, texts({"tips_cmd_timeout"})));

    warnings.clear();
    states.clear();
    device->clear();
    logic->requestCompassCalibration([&](int s) { states.push_back(s); });
    // Result 1 still ends as a reply: the caller learns that an answer came, not whether the
    // calibration was accepted.
    device->reply(functionFrames().at(0), 1, {});
    logic->requestCompassCalibration([&](int s) { states.push_back(s); });
    runOut();
    EXPECT_EQ(states, (std::vector<int>{PackStateReplied, PackStateTimeout}));
    EXPECT_TRUE(warnings.empty()) << "the compass reports to its caller only";
}

// The setting goes out as the bytes of its struct, so its layout in memory is the wire format. The
// block gets true for a reply, even one with result 1, and false when none comes.
TEST_F(MCLogicCommandTest, AFlyLimitZoneGoesOutWholeOnceAndAnyReplyIsYes) {
    const FlightLimitSetting setting{22.5, 113.9, 1, 120, 3, 8000, 1};
    std::vector<bool> results;
    logic->setFlightLimit(setting, [&](bool ok) { results.push_back(ok); });
    auto frames = device->sent(kSetMC, kSetFlightLimit);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].body, fnd::Data(&setting, sizeof setting));
    FlightLimitReply failed{};
    device->reply(frames[0], 1, fnd::Data(&failed, sizeof failed));
    logic->setFlightLimit(setting, [&](bool ok) { results.push_back(ok); });
    // Has no block, so three requests give two results.
    logic->setFlightLimit(setting, nullptr);
    runOut();
    EXPECT_EQ(device->sent(kSetMC, kSetFlightLimit).size(), 3u) << "no resends";
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
}

// ---------------------------------------------------------------- the device values

class MCLogicValueTest : public MCLogicCommandTest {
protected:
    struct Call {
        unsigned error;
        fnd::Value value;
    };
    // Stores the error together with the value the data object holds at that moment; a null object
    // is stored as an empty value. The block refers to the fixture, so it must not outlive the
    // test.
    ZYRDataCompletionBlock recorder() {
        return [this](const std::shared_ptr<ZYRData>& d, unsigned error, const fnd::Value&) {
            calls.push_back({error, d ? d->currentData() : fnd::Value()});
        };
    }
    // One byte for the item and two for the value, low byte first: item 1 with 1205 (0x04B5)
    // becomes 01 B5 04.
    static fnd::Data limitBody(std::uint8_t item, std::uint16_t value) {
        return fnd::Data{item, static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
    }
    // Stands for whoever asks for the value; only its identity matters, not the number in it.
    std::shared_ptr<int> reader = std::make_shared<int>(0);
    std::vector<Call> calls;
};

// Reads each limit four times: answered, silent, with a reply that is too short and with one for
// another item. The two heights come in tenths of a metre, so 1205 reads as 120.5; the distance is
// already in metres. Failures report the exchange error and leave no valid value.
TEST_F(MCLogicValueTest, LimitReadsScaleTheReplyAndFailWithoutOne) {
    struct Row {
        std::shared_ptr<ZYRData> value;
        std::uint8_t item;
        std::uint16_t wire;
        double metres;
    };
    for (const Row& row : {Row{logic->limitHeight(), 1, 1205, 120.5}, Row{logic->limitLow(), 3, 25, 2.5},
                           Row{logic->limitDistance(), 2, 1500, 1500}}) {
        SCOPED_TRACE(testing::Message() << "item " << int(row.item));
        calls.clear();
        device->clear();
        row.value->readDataByTarget(reader, recorder());
        auto frames = device->sent(kSetMC, kGetLimitation);
        ASSERT_EQ(frames.size(), 1u);
        // The request uses the same three bytes as the answer, with the value at 0.
        EXPECT_EQ(frames[0].body, limitBody(row.item, 0));
        // These replies carry no result code before the body, hence the empty option.
        device->reply(frames[0], std::nullopt, limitBody(row.item, row.wire));
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].error, 0u);
        EXPECT_NEAR(calls[0].value.toDouble(), row.metres, 1e-4);

        // Silent: the first and six resends, 0.5 s apart, then error 3.
        row.value->resetData();
        calls.clear();
        device->clear();
        row.value->readDataByTarget(reader, recorder());
        // Three seconds hold the first send and the resends at 0.5 s up to 3.0 s, seven frames.
        runOut(3.0);
        EXPECT_EQ(device->sent(kSetMC, kGetLimitation).size(), 7u);
        // The last resend has its own wait, so the error arrives only after some more time.
        runOut(1.0);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].error, static_cast<unsigned>(ZYRDataErrorExchangeFailed));

        // A reply too short to hold the value, or about another item, is no value either.
        for (const fnd::Data& bad : {fnd::Data{row.item}, limitBody(row.item == 1 ? 2 : 1, 77)}) {
            calls.clear();
            device->clear();
            row.value->readDataByTarget(reader, recorder());
            // The error is there right after the reply: an unusable answer ends the read without
            // waiting for resends.
            device->reply(device->sent(kSetMC, kGetLimitation).at(0), std::nullopt, bad);
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].error, static_cast<unsigned>(ZYRDataErrorExchangeFailed));
            EXPECT_FALSE(row.value->flag() & ZYRDataFlagValid);
        }
    }
}

// Heights are sent in tenths of a metre and the distance in metres, both cut down to whole
// numbers. The wire has 16 bits, so 6553.5 (65535) is the highest height that fits; 6553.6, 65536,
// a negative number and a NaN fail without a frame.
TEST_F(MCLogicValueTest, LimitWritesSendTheirUnitsAndOnlyAReplySucceeds) {
    enum class Outcome { Reply, Timeout, Cancel, Refused };
    struct Row {
        std::shared_ptr<ZYRData> value;
        double written;
        // Empty for the refused rows, where no frame exists to compare it with.
        fnd::Data body;
        Outcome outcome;
    };
    auto body = MCLogicValueTest::limitBody;
    const std::vector<Row> rows = {
        {logic->limitHeight(), 120.57, body(1, 1205), Outcome::Reply},  // decimetres, truncated
        {logic->limitLow(), 2.5, body(3, 25), Outcome::Reply},
        {logic->limitDistance(), 1500.9, body(2, 1500), Outcome::Reply},  // whole metres
        {logic->limitDistance(), 65535, body(2, 65535), Outcome::Reply},
        {logic->limitHeight(), 6553.5, body(1, 65535), Outcome::Reply},
        {logic->limitDistance(), 65536, {}, Outcome::Refused},  // refused, never wrapped
        {logic->limitHeight(), 6553.6, {}, Outcome::Refused},
        {logic->limitLow(), -3, {}, Outcome::Refused},
        {logic->limitHeight(), std::nan(""), {}, Outcome::Refused},
        {logic->limitHeight(), 100, body(1, 1000), Outcome::Timeout},
        {logic->limitDistance(), 800, body(2, 800), Outcome::Cancel},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.written << " outcome " << static_cast<int>(row.outcome));
        // Clears the value left by the row before, so the validity check below speaks of this
        // write alone.
        row.value->resetData();
        calls.clear();
        device->clear();
        row.value->writeData(fnd::Value(row.written), reader, recorder());
        auto frames = device->sent(kSetMC, kSetLimitation);
        ASSERT_EQ(frames.size(), row.outcome == Outcome::Refused ? 0u : 1u);
        if (!frames.empty()) {
            EXPECT_EQ(frames[0].body, row.body);
        }
        if (row.outcome == Outcome::Reply) device->reply(frames[0], std::nullopt, row.body);
        if (row.outcome == Outcome::Cancel)
            ZYRPackManager::sharedInstance()->cancelPackWithFliter(
                [](const ZYRPackPtr& p) { return p && p->isKindOf<ZYRMCSetLimitationPack>(); });
        // Longer than the first send and its six resends with their waits of 0.5 s, so the timeout
        // row has ended too.
        runOut(4.0);
        ASSERT_EQ(calls.size(), 1u);
        if (row.outcome == Outcome::Reply) {
            EXPECT_EQ(calls[0].error, 0u);
            // The value keeps the number as given: after writing 120.57 it holds 120.57, although
            // 120.5 was sent.
            EXPECT_EQ(row.value->currentData(), fnd::Value(row.written));
        } else {
            EXPECT_EQ(calls[0].error, static_cast<unsigned>(ZYRDataErrorExchangeFailed));
            EXPECT_FALSE(row.value->flag() & ZYRDataFlagValid) << "not taken as the aircraft's value";
        }
        if (row.outcome == Outcome::Timeout) {
            EXPECT_EQ(device->sent(kSetMC, kSetLimitation).size(), 7u);
        }
    }
}

// The value has no read command of its own: a reader waits until the tripod push arrives. A write
// goes out as a function command, 11 for on and 10 for off, and changes the value only when
// answered with result 0.
TEST_F(MCLogicValueTest, TheTransformationFollowsTheTripodPushAndOnlyAnAcceptedWriteCounts) {
    auto value = logic->forceTransformation();
    value->readDataByTarget(reader, recorder());
    EXPECT_TRUE(calls.empty()) << "read from the push only";
    device->push(3, kSetMC, kTripodState, fnd::Data{0x0B});  // gear state 5, protection on
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value, fnd::Value(1));
    // Differs from the push before in the lowest bit alone; the gear state is still 5 and the
    // value drops to 0.
    device->push(3, kSetMC, kTripodState, fnd::Data{0x0A});
    EXPECT_EQ(value->currentData(), fnd::Value(0));

    enum class Outcome { Reply0, Reply1, Timeout, Cancel };
    struct Row {
        bool on;
        Outcome outcome;
        bool accepted;
    };
    for (const Row& row : {Row{true, Outcome::Reply0, true}, Row{false, Outcome::Reply0, true},
                           Row{true, Outcome::Reply1, false}, Row{true, Outcome::Timeout, false},
                           Row{true, Outcome::Cancel, false}}) {
        SCOPED_TRACE(testing::Message() << row.on << " outcome " << static_cast<int>(row.outcome));
        // Forgets the earlier value, so a failed write has to leave an empty one.
        value->resetData();
        calls.clear();
        device->clear();
        value->writeData(fnd::Value(row.on ? 1 : 0), reader, recorder());
        auto frames = functionFrames();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].body, paramtest::bytesOf({static_cast<std::uint8_t>(row.on ? 11 : 10)}));
        if (row.outcome == Outcome::Reply0) device->reply(frames[0], 0, {});
        if (row.outcome == Outcome::Reply1) device->reply(frames[0], 1, {});
        if (row.outcome == Outcome::Cancel)
            ZYRPackManager::sharedInstance()->cancelPackWithFliter(ZYRMCFunctionControlPack::functionFilterBy(11));
        runOut();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].error, row.accepted ? 0u : static_cast<unsigned>(ZYRDataErrorExchangeFailed));
        EXPECT_EQ(value->currentData(), row.accepted ? fnd::Value(row.on ? 1 : 0) : fnd::Value());
        // One send and two resends, as for the take-off and landing commands.
        if (row.outcome == Outcome::Timeout) {
            EXPECT_EQ(functionFrames().size(), 3u);
        }
        // The outcome goes to the completion block, so no warning tip is shown, not even for the
        // timeout.
        EXPECT_TRUE(warnings.empty());
    }
}

// Posts the link notifications from another thread and checks that nothing happens until the main
// queue is pumped. A link-up reads the values that are not valid yet, and a broken link resets
// them.
TEST_F(MCLogicValueTest, TheLinkNotificationsOfALinkThreadReadAndResetTheValuesOnTheMainQueue) {
    // Makes the lower limit valid beforehand; that is why the link-up below sends two reads and
    // not three.
    logic->limitLow()->completeReadingWithData(fnd::Value(2.0), ZYRDataErrorNone);
    bool observedOnMain = true;
    int resets = 0;
    // Counts resets alone and notes whether any of them was reported off the main thread. The
    // token is kept so the observation lasts for the whole test.
    auto token = logic->limitLow()->observe([&](const std::shared_ptr<ZYRData>&, unsigned error, const fnd::Value&) {
        if (error != ZYRDataErrorReset) return;
        ++resets;
        observedOnMain = observedOnMain && fnd::RunLoop::isMainThread();
    });
    // Joined at once, so the notification has been posted in full before the check; any frame now
    // would come from that thread.
    std::thread([] { fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationSuccess); }).join();
    EXPECT_TRUE(device->sent(kSetMC, kGetLimitation).empty()) << "nothing sent on the link's thread";
    fnd::testing::pumpMain();
    auto frames = device->sent(kSetMC, kGetLimitation);
    ASSERT_EQ(frames.size(), 2u) << "the maximum height and the distance; the minimum is valid";
    EXPECT_EQ(frames[0].body, limitBody(1, 0));
    EXPECT_EQ(frames[1].body, limitBody(2, 0));

    std::thread([] { fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationBroken); }).join();
    // The post has returned, but the reset still waits on the main queue.
    EXPECT_EQ(resets, 0);
    fnd::testing::pumpMain();
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(observedOnMain);
    EXPECT_EQ(logic->limitLow()->currentData(), fnd::Value());

    // Without a landing-gear push its read waits, but one link-up's reader at most.
    for (int i = 0; i < 3; ++i) {
        fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationSuccess);
        fnd::testing::pumpMain();
        // The break that ends each round removes the waiting reader. If readers were left behind,
        // the count would go 1, 2, 3 over the three rounds.
        EXPECT_EQ(logic->forceTransformation()->readerCount(), 1u);
        fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationBroken);
        fnd::testing::pumpMain();
    }
    EXPECT_EQ(logic->forceTransformation()->readerCount(), 0u);
}

}  // namespace
