#include <gtest/gtest.h>

#include "aircraft/ZYRMCLogic.h"
#include "fnd/NotificationCenter.h"
#include "fnd/testing/Testing.h"
#include "protocol/params/MCParamHashList.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/tests/ParamTestSupport.h"

namespace {

using paramtest::Device;
using paramtest::SentFrame;

constexpr std::uint8_t kSetMC = 3, kReadHash = 248, kWriteHash = 249;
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

}  // namespace
