#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "fnd/NotificationCenter.h"
#include "fnd/testing/Testing.h"
#include "protocol/params/MCParamHashList.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "ui/Strings.h"

namespace {

using paramtest::Device;
using paramtest::SentFrame;

constexpr std::uint8_t kSetMC = 3, kReadHash = 248, kWriteHash = 249, kFunctionControl = 42, kFlightLimitState = 85;
constexpr const char* kLockShortName = "g_config.device.is_locked_0";

fnd::Data lockRecord(std::uint8_t value) {
    fnd::Data d = paramtest::u32le(MCParamNameHash(kLockShortName));
    d.append(value);
    return d;
}

class MCLogicTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_unique<Device>();
        ZYRDataManager::sharedInstance();
        logic = ZYRMCLogic::sharedInstance();
        fnd::testing::pumpMain();
        device->clear();
    }
    void pushOsd(bool motorUp, std::uint8_t set = kSetMC, std::uint8_t id = 67) {
        ZYROsdStruct osd{};
        osd.setIsMotorUp(motorUp);
        osd.versionC = 7;
        device->push(set == kSetMC ? 3 : 9, set, id, fnd::Data(&osd, sizeof osd));
    }
    void postLock(bool lock) {
        fnd::NotificationCenter::defaultCenter().post(kVersionCheckDidMCLockStateChanged, fnd::Value(lock));
        fnd::testing::pumpMain();
    }
    // The flight controller's side of the lock parameter: answers reads
    // with its value and takes (or refuses) writes, until nothing more comes.
    void serve() {
        for (int round = 0; round < 8; ++round) {
            auto frames = device->sent();
            device->clear();
            if (frames.empty()) return;
            for (const auto& f : frames) {
                if (f.ext.cmdSet != kSetMC) continue;
                if (f.ext.cmdID == kReadHash) {
                    ++reads;
                    if (refuseReads) device->reply(f, 1, {});
                    else device->reply(f, 0, lockRecord(lockValue));
                } else if (f.ext.cmdID == kWriteHash && f.body.size() == 5) {
                    ++writes;
                    lastWritten = f.body.bytes()[4];
                    if (refuseWrites) {
                        device->reply(f, 1, {});
                    } else {
                        lockValue = lastWritten;
                        device->reply(f, 0, {});
                    }
                }
            }
        }
    }
    void tick() {
        advance(1.0);
        serve();
    }
    // The store answers later reads from its copy: forget it, as a reconnection does.
    void forgetCachedValue() { ZYRDataManager::sharedInstance()->resetCache(); }

    std::uint8_t lockValue = 0;
    bool refuseReads = false, refuseWrites = false;
    int reads = 0, writes = 0;
    int lastWritten = -1;
    std::unique_ptr<Device> device;
    std::shared_ptr<ZYRMCLogic> logic;
};

TEST_F(MCLogicTest, KeepsACopyOfTheLastOsdRecordFromEitherRoad) {
    EXPECT_EQ(logic->osdInfo(), nullptr);
    pushOsd(true);
    ASSERT_NE(logic->osdInfo(), nullptr);
    EXPECT_TRUE(logic->osdInfo()->isMotorUp());
    EXPECT_EQ(logic->osdInfo()->versionC, 7);
    pushOsd(false, 9, 1);  // relayed by the radio
    EXPECT_FALSE(logic->osdInfo()->isMotorUp());
}

TEST_F(MCLogicTest, TheLockWritesOneOnlyWhileTheMotorsAreOffAndNotAlreadyLocked) {
    postLock(true);
    EXPECT_TRUE(logic->isLockTimerRunning());
    tick();  // no OSD record yet
    pushOsd(true);
    tick();  // the motors run
    EXPECT_EQ(reads + writes, 0);

    pushOsd(false);
    tick();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(lockValue, 1);
    tick();  // a valid read gives 1 now
    EXPECT_EQ(writes, 1);

    // A read that fails is no proof: it writes.
    forgetCachedValue();
    lockValue = 0;
    refuseReads = true;
    tick();
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(lockValue, 1);
    // Found locked already: nothing written.
    forgetCachedValue();
    refuseReads = false;
    tick();
    EXPECT_EQ(writes, 2);
    EXPECT_TRUE(logic->isLockTimerRunning());  // the lock is held for good
}

TEST_F(MCLogicTest, UnlockStopsTheLockAndWritesZeroUntilAValidReadGivesZero) {
    pushOsd(false);
    lockValue = 1;
    postLock(true);
    postLock(false);
    EXPECT_FALSE(logic->isLockTimerRunning());
    ASSERT_TRUE(logic->isUnlockTimerRunning());
    logic->startUnlockMotor();  // one unlock timer only

    refuseWrites = true;
    tick();
    tick();
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(lastWritten, 0);
    EXPECT_EQ(lockValue, 1);
    EXPECT_TRUE(logic->isUnlockTimerRunning());

    refuseWrites = false;
    tick();
    EXPECT_EQ(lockValue, 0);
    tick();  // the read gives 0: done
    EXPECT_FALSE(logic->isUnlockTimerRunning());
    const int done = writes;
    tick();
    EXPECT_EQ(writes, done);

    // A lock stops the unlock timer again.
    logic->startUnlockMotor();
    postLock(true);
    EXPECT_FALSE(logic->isUnlockTimerRunning());
    EXPECT_TRUE(logic->isLockTimerRunning());
}

// ---------------------------------------------------------------- fly-limit state and function commands

// Counts the tips centre's warnings and notices, with their texts.
class MCLogicCommandTest : public MCLogicTest {
protected:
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
    void TearDown() override {
        tokens.clear();
        MCLogicTest::TearDown();
    }
    std::vector<paramtest::SentFrame> functionFrames() const { return device->sent(kSetMC, kFunctionControl); }
    static bool mentions(const std::vector<std::string>& texts, const char* key) {
        const std::string text = ui::localizedString(key);
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(text) != std::string::npos; });
    }

    std::vector<std::string> warnings, notices;
    int limitPosts = 0;
    std::vector<fnd::Observation> tokens;
};

TEST_F(MCLogicCommandTest, EveryFlyLimitPushIsCopiedAndPostedChangedOrNot) {
    EXPECT_EQ(logic->limitStateInfo(), nullptr);
    FlightLimitState state{};
    state.latitude = 0.5;
    state.innerRadius = 1200;
    state.areaState = 2;
    state.actionState = 1;
    device->push(3, kSetMC, kFlightLimitState, fnd::Data(&state, sizeof state));
    ASSERT_NE(logic->limitStateInfo(), nullptr);
    EXPECT_EQ(logic->limitStateInfo()->innerRadius, 1200);
    EXPECT_EQ(logic->limitStateInfo()->areaState, 2);
    device->push(3, kSetMC, kFlightLimitState, fnd::Data(&state, sizeof state));
    EXPECT_EQ(limitPosts, 2);
    // A short body: the rest of the record is zero.
    device->push(3, kSetMC, kFlightLimitState, fnd::Data(&state, 18));
    EXPECT_EQ(limitPosts, 3);
    EXPECT_DOUBLE_EQ(logic->limitStateInfo()->latitude, 0.5);
    EXPECT_EQ(logic->limitStateInfo()->areaState, 0);
    EXPECT_EQ(logic->limitStateInfo()->actionState, 0);
}

TEST_F(MCLogicCommandTest, ACancelReplacesAQueuedOneOfItsFunctionAndWarnsOnlyWhenTheLastTimesOut) {
    logic->cancelTakeoff();
    logic->cancelTakeoff();  // cancels the first: it completes silently
    logic->cancelLanding();  // another function: the take-off stays queued
    fnd::testing::pumpMain();
    auto frames = functionFrames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].body, paramtest::bytesOf({13}));
    EXPECT_EQ(frames[1].body, paramtest::bytesOf({13}));
    EXPECT_EQ(frames[2].body, paramtest::bytesOf({14}));
    EXPECT_TRUE(warnings.empty());

    device->clear();
    device->reply(frames[2], 0, {});  // the landing cancel is answered
    EXPECT_TRUE(mentions(notices, "cancel_landing_success"));
    for (int i = 0; i < 30; ++i) advance(0.1);
    fnd::testing::pumpMain();
    EXPECT_EQ(device->sent(kSetMC, kFunctionControl).size(), 2u);  // two resends of the take-off cancel only
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(mentions(warnings, "tips_cmd_timeout"));
}

TEST_F(MCLogicCommandTest, RepliesShowANoticeOnlyForALandingCancelWithResultZero) {
    struct Row {
        bool landing;
        std::uint8_t result;
        bool notice;
    };
    for (const Row& row : {Row{true, 0, true}, Row{true, 1, false}, Row{false, 0, false}}) {
        SCOPED_TRACE(testing::Message() << "landing " << row.landing << " result " << int(row.result));
        notices.clear();
        device->clear();
        if (row.landing) logic->cancelLanding();
        else logic->cancelTakeoff();
        auto frames = functionFrames();
        ASSERT_EQ(frames.size(), 1u);
        device->reply(frames[0], row.result, {});
        EXPECT_EQ(!notices.empty(), row.notice);
        EXPECT_TRUE(warnings.empty());
    }
}

}  // namespace
