/*
 * Drives the parameter store through its static calls while a Device plays the far end of the
 * link. A read or write leaves a frame at the Device; the test checks it, answers with reply() or
 * push(), and the decoded answer updates the cached value and runs the completions. recorder()
 * logs those completions in calls, tagged with a number per listener, so a test can judge who was
 * called, how often and with what state. Frames and calls pile up, so they are cleared between
 * steps, and an observation must be held for as long as its listener is to be served.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fnd/NotificationCenter.h"
#include "fnd/testing/Testing.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "protocol/product/ZYRMC.h"
#include "protocol/product/ZYRProductManager.h"

namespace {

using paramtest::Device;
using paramtest::SentFrame;

struct ManagerCall {
    int who;
    std::string name;
    ParamState state;
    fnd::Data bytes;
};

// The Device goes in before the store is fetched, so frames written during start reach it; pumping
// and then clearing leaves each test with an empty record.
class DataManagerTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_unique<Device>();
        store = ZYRDataManager::sharedInstance();
        fnd::testing::pumpMain();
        device->clear();
    }
    // Notes the name, state and bytes at the time of the call, as the cached value may change
    // later in the test. A null value is logged as an empty name and empty bytes. The completion
    // holds this, so it must not run after the fixture is gone.
    ZYRParamCompletion recorder(int who) {
        return [this, who](const std::shared_ptr<ZYRParamValue>& v, ParamState s) {
            calls.push_back({who, v ? v->name() : std::string(), s, v ? v->dataValue() : fnd::Data{}});
        };
    }
    std::size_t callsOf(int who) const {
        std::size_t n = 0;
        for (const auto& c : calls) n += c.who == who;
        return n;
    }
    void pushCapture(const fnd::Data& body) { device->push(1, 2, 129, body); }

    std::unique_ptr<Device> device;
    std::shared_ptr<ZYRDataManager> store;
    std::vector<ManagerCall> calls;
    // Observations the test keeps for its whole length.
    void keep(fnd::Observation observation) { observations.push_back(std::move(observation)); }

    // Declared after calls and store, so destroyed before them: the subscriptions end while what
    // their completions use still exists.
    std::vector<fnd::Observation> observations;
    std::shared_ptr<int> screenA = std::make_shared<int>(1);
    std::shared_ptr<int> screenB = std::make_shared<int>(2);
};

TEST_F(DataManagerTest, ListLoadsEveryNamedParameterWithItsSet) {
    auto iso = ZYRDataManager::paramValueByName(kParam_Camera_ISO);
    ASSERT_TRUE(iso);
    EXPECT_EQ(iso->cmdSet(), 2);
    EXPECT_EQ(iso->getID(), 43);
    EXPECT_EQ(ZYRDataManager::paramValueByName(kParam_OFDM_MCS)->cmdSet(), 9);
    auto locked = ZYRDataManager::paramValueByName(kParam_MC_g_config_device_is_locked_0);
    ASSERT_TRUE(locked);
    EXPECT_TRUE(locked->isParam());
    EXPECT_EQ(locked->paramHash(), MCParamNameHash("g_config.device.is_locked_0"));
    // Name and hash must lead to the same object, or a value decoded from a hash reply would not
    // reach those who read by name.
    EXPECT_EQ(store->hashCache().at(locked->paramHash()), locked);
    EXPECT_EQ(store->devicesParamCache().at("DM368").size(), 3u);
    EXPECT_FALSE(store->controlStateCommands().empty());
}

TEST_F(DataManagerTest, TrustedReadCompletesAtOnceWithoutPacket) {
    keep(ZYRDataManager::readByName(kParam_Camera_ISO, recorder(1)));
    auto req = device->sent(2, 43);
    ASSERT_EQ(req.size(), 1u);
    device->reply(req[0], 0, fnd::Data{0x21});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].state, ParamStateSuccess);
    device->clear();
    // The reply made the value trusted, so this read is answered with the stored 0x21 and no frame
    // goes out. The answer still comes through the main queue, hence the pump before the check.
    keep(ZYRDataManager::readByName(kParam_Camera_ISO, recorder(2)));
    fnd::testing::pumpMain();
    ASSERT_EQ(callsOf(2), 1u);
    EXPECT_EQ(calls.back().bytes, fnd::Data{0x21});
    EXPECT_EQ(device->count(), 0u);
    // After the link broke the same read asks the camera again.
    store->onCommConnectBroken();
    keep(ZYRDataManager::readByName(kParam_Camera_ISO, recorder(3)));
    EXPECT_EQ(device->sent(2, 43).size(), 1u);
}

TEST_F(DataManagerTest, TwoQuickReadsCancelTheFirstAndOneReplyServesBoth) {
    keep(ZYRDataManager::readByName(kParam_Camera_ISO, recorder(1)));
    keep(ZYRDataManager::readByName(kParam_Camera_ISO, recorder(2)));
    auto req = device->sent(2, 43);
    ASSERT_EQ(req.size(), 2u);
    // Both frames went out, but only the second request still waits; the first was dropped from
    // the waiting list without running a completion.
    EXPECT_EQ(ZYRPackManager::sharedInstance()->asyncWaitingCount(), 1u);
    fnd::testing::pumpMain();
    EXPECT_TRUE(calls.empty());  // the cancelled request leaves them to the newer one
    // Listeners outlive the request they started with: the answer to the second request completes
    // reader 1 as well as reader 2, once each.
    device->reply(req[1], 0, fnd::Data{0x05});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(callsOf(1), 1u);
    EXPECT_EQ(callsOf(2), 1u);
    for (const auto& c : calls) EXPECT_EQ(c.state, ParamStateSuccess);
    // A late reply to the cancelled request serves nobody twice.
    device->reply(req[0], 0, fnd::Data{0x05});
    EXPECT_EQ(calls.size(), 2u);
}

// Runs three ways for a read to end badly, each from an empty cache so that a request really goes
// out. A result of 0 is not enough: the value takes two bytes, so a one-byte body is a failure as
// well. In no case may the value count as known afterwards.
TEST_F(DataManagerTest, FailedReadsCompleteTheirReaders) {
    struct Case {
        const char* what;
        std::optional<std::uint8_t> result;
        fnd::Data body;
        bool timeout;
        ParamState expected;
    };
    const Case cases[] = {
        {"timed out", std::nullopt, {}, true, ParamStateTimeout},
        {"refused", 3, {}, false, ParamStateFailed},
        {"short body", 0, {0x01}, false, ParamStateFailed},
    };
    for (const auto& c : cases) {
        calls.clear();
        device->clear();
        store->resetCache();
        keep(ZYRDataManager::readByName(kParam_Camera_Aperture, recorder(1)));  // 2-byte value
        auto req = device->sent(2, 39);
        ASSERT_EQ(req.size(), 1u) << c.what;
        if (c.timeout) advance(2.0);
        else device->reply(req[0], c.result, c.body);
        fnd::testing::pumpMain();
        // Observations from earlier rounds are still held, so exactly one call also shows that a
        // finished reader is not called again.
        ASSERT_EQ(calls.size(), 1u) << c.what;
        EXPECT_EQ(calls[0].state, c.expected) << c.what;
        EXPECT_FALSE(ZYRDataManager::paramValueByName(kParam_Camera_Aperture)->isInit()) << c.what;
    }
}

TEST_F(DataManagerTest, RefusedWriteTellsWriterAndSubscribersAndKeepsOldBytes) {
    ZYRDataManager::fetchByName(kParam_Camera_ISO);
    device->reply(device->sent(2, 43)[0], 0, fnd::Data{0x10});
    keep(ZYRDataManager::autoRefreshByName(kParam_Camera_ISO, recorder(2)));
    fnd::testing::pumpMain();
    calls.clear();
    ZYRDataManager::writeByName(kParam_Camera_ISO, fnd::Value(0x20), screenA, recorder(1));
    auto req = device->sent(2, 42);
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].body, fnd::Data{0x20});
    device->reply(req[0], 1, {});
    // The writer and the subscriber are each told of the refusal, and both see 0x10: the refused
    // 0x20 did not replace the cached byte.
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& c : calls) {
        EXPECT_EQ(c.state, ParamStateFailed);
        EXPECT_EQ(c.bytes, fnd::Data{0x10});
    }
    EXPECT_TRUE(ZYRDataManager::paramValueByName(kParam_Camera_ISO)->isInit());
}

TEST_F(DataManagerTest, TokenSubscriptionEndsWithItsObservation) {
    ZYRDataManager::fetchByName(kParam_Camera_ISO);
    device->reply(device->sent(2, 43)[0], 0, fnd::Data{0x10});
    fnd::Observation iso = ZYRDataManager::autoRefreshByName(kParam_Camera_ISO, recorder(1));
    fnd::testing::pumpMain();
    EXPECT_EQ(callsOf(1), 1u);  // a trusted value answers at once
    // Each round writes a value that the camera refuses with result 1, which makes one call to the
    // writer and one to the subscriber while its observation lives.
    auto write = [&](int value) {
        device->clear();
        ZYRDataManager::writeByName(kParam_Camera_ISO, fnd::Value(value), screenA, recorder(2));
        device->reply(device->sent(2, 42).at(0), 1, {});
        fnd::testing::pumpMain();
    };
    write(0x20);
    EXPECT_EQ(callsOf(1), 2u);
    iso.reset();
    write(0x21);
    EXPECT_EQ(callsOf(1), 2u);
    EXPECT_EQ(callsOf(2), 2u);
}

TEST_F(DataManagerTest, TwoCompletionWriteEndsInExactlyOne) {
    int success = 0;
    std::vector<std::pair<ParamState, fnd::Data>> failures;
    auto ok = [&](const std::shared_ptr<ZYRParamValue>&, ParamState) { ++success; };
    auto failed = [&](const std::shared_ptr<ZYRParamValue>& v, ParamState s) { failures.emplace_back(s, v->dataValue()); };

    // Refused with a trusted cache: the failure completion gets the old value at once.
    ZYRDataManager::fetchByName(kParam_MC_IOCMode);
    device->reply(device->sent(3, 44)[0], std::nullopt, fnd::Data{0x01});
    ZYRDataManager::writeByName(kParam_MC_IOCMode, fnd::Value(2), screenA, ok, failed);
    device->reply(device->sent(3, 43)[0], std::nullopt, {});
    // The IOC reply has no result byte: it is a success.
    EXPECT_EQ(success, 1);
    EXPECT_TRUE(failures.empty());

    // A camera write that is refused.
    success = 0;
    device->clear();
    ZYRDataManager::fetchByName(kParam_Camera_AELock);
    device->reply(device->sent(2, 105)[0], 0, fnd::Data{0x00});
    ZYRDataManager::writeByName(kParam_Camera_AELock, fnd::Value(1), screenA, ok, failed);
    device->reply(device->sent(2, 104)[0], 4, {});
    fnd::testing::pumpMain();
    ASSERT_EQ(failures.size(), 1u);
    // The state describes the value handed over, not the write: the old 0x00 is still trusted, so
    // it comes with success even though the write was refused with 4.
    EXPECT_EQ(failures[0].first, ParamStateSuccess);
    EXPECT_EQ(failures[0].second, fnd::Data{0x00});

    // Timed out, and the read-back times out too: still exactly one call.
    failures.clear();
    device->clear();
    ZYRDataManager::writeByName(kParam_Camera_AELock, fnd::Value(1), screenA, ok, failed);
    // A timeout leaves open whether the camera took the value, so the store asks for it before
    // telling anyone. The failure completion has to wait for that read.
    advance(3.0);
    EXPECT_TRUE(failures.empty());
    auto readBack = device->sent(2, 105);
    ASSERT_GE(readBack.size(), 1u);
    advance(3.0);
    fnd::testing::pumpMain();
    ASSERT_EQ(failures.size(), 1u);
    // The read-back had no answer either, so the old value cannot be confirmed and the timeout is
    // what the caller gets.
    EXPECT_EQ(failures[0].first, ParamStateTimeout);
    EXPECT_EQ(success, 0);
}

TEST_F(DataManagerTest, EncoderWriteRefusalIsReportedAsRefused) {
    ZYRDataManager::writeByName(kParam_DM368_IsMetric, fnd::Value(0), screenA, recorder(1));
    auto req = device->sent(8, 1);
    ASSERT_EQ(req.size(), 1u);
    // Encoder reads and writes each use one command ID, so the body's first byte picks the
    // parameter: 3 here, 1 for the dual output below. The value, 0, goes last.
    EXPECT_EQ(req[0].body, (fnd::Data{3, 1, 0}));
    device->reply(req[0], 1, {});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].state, ParamStateFailed);
}

TEST_F(DataManagerTest, EncoderReadTakesTheValueByteAndTwoQuickWritesTellOnlyTheLast) {
    keep(ZYRDataManager::readByName(kParam_DM368_DualOutput, recorder(1)));
    auto read = device->sent(8, 2);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].body, fnd::Data{1});
    device->reply(read[0], 0, fnd::Data{1, 1, 1});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].bytes, fnd::Data{1});
    calls.clear();
    ZYRDataManager::writeByName(kParam_DM368_DualOutput, fnd::Value(0), screenA, recorder(2));
    ZYRDataManager::writeByName(kParam_DM368_DualOutput, fnd::Value(1), screenB, recorder(3));
    auto writes = device->sent(8, 1);
    ASSERT_EQ(writes.size(), 2u);
    // Unlike a reader, the writer of a replaced request is not passed on to the newer one: only
    // listener 3 hears, and the first write ends silently.
    device->reply(writes[1], 0, {});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].who, 3);
    EXPECT_EQ(calls[0].state, ParamStateSuccess);
    EXPECT_TRUE(ZYRDataManager::paramValueByName(kParam_DM368_DualOutput)->isInit());
}

// The capture push fills this parameter, but it has no set command. Such a write is dropped
// without calling the completion, so a caller must not wait for one.
TEST_F(DataManagerTest, WriteWithoutSetIdOrWriterCallsNobodyAndSendsNothing) {
    ZYRDataManager::writeByName(kParam_Camera_RealOsd, fnd::Value(1), screenA, recorder(1));
    fnd::testing::pumpMain();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(device->count(), 0u);
}

// ---- hash parameters ------------------------------------------------------------------

fnd::Data record(const char* shortName, fnd::Data value) {
    // A record is the hash, low byte first, then the bare value with no length of its own; the
    // reader has to know the width from the parameter's definition.
    fnd::Data d = paramtest::u32le(MCParamNameHash(shortName));
    d.append(value.view());
    return d;
}

TEST_F(DataManagerTest, HashReplyRecordsStopAtUnknownHashOrShortRecord) {
    auto a = ZYRDataManager::paramValueByName(kParam_MC_g_config_device_is_locked_0);        // 1 byte
    auto b = ZYRDataManager::paramValueByName(kParam_MC_g_config_flying_limit_max_height_0); // 2 bytes
    fnd::Data body = record("g_config.device.is_locked_0", {1});
    // The store knows no parameter with hash 12345, and without a width the start of the next
    // record cannot be found. Parsing stops here, so the 5-byte record before it is delivered and
    // the height after it is not.
    body.append(paramtest::u32le(12345).view());
    body.append(record("g_config.flying_limit.max_height_0", {0x78, 0}).view());
    ZYRDataManager::fetchMCHashParamBytes(body.bytes(), static_cast<int>(body.size()));
    EXPECT_TRUE(a->isInit());
    EXPECT_FALSE(b->isInit());
    // A hash without its value delivers nothing.
    fnd::Data shortBody = paramtest::u32le(b->paramHash());
    ZYRDataManager::fetchMCHashParamBytes(shortBody.bytes(), 4);
    fnd::Data cut = record("g_config.flying_limit.max_height_0", {0x78});
    ZYRDataManager::fetchMCHashParamBytes(cut.bytes(), static_cast<int>(cut.size()));
    EXPECT_FALSE(b->isInit());
}

TEST_F(DataManagerTest, HashReadsAndRefusals) {
    const char* pitch = kParam_MC_g_config_control_basic_pitch_0;
    const char* roll = kParam_MC_g_config_control_basic_roll_0;
    // A name that is not in the list is left out without failing the rest, so the body holds two
    // hashes, 8 bytes, in the order asked.
    keep(ZYRDataManager::readByNameArray({pitch, roll, "MC_no_such"}, recorder(1)));
    auto req = device->sent(3, 248);
    ASSERT_EQ(req.size(), 1u);
    fnd::Data expected = paramtest::u32le(MCParamNameHash("g_config.control.basic_pitch_0"));
    expected.append(paramtest::u32le(MCParamNameHash("g_config.control.basic_roll_0")).view());
    EXPECT_EQ(req[0].body, expected);
    // Refused: both readers hear of it, once.
    device->reply(req[0], 1, {});
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& c : calls) EXPECT_EQ(c.state, ParamStateFailed);

    // A single read replied with the record.
    calls.clear();
    device->clear();
    keep(ZYRDataManager::readByName(pitch, recorder(2)));
    req = device->sent(3, 248);
    ASSERT_EQ(req.size(), 1u);
    device->reply(req[0], 0, record("g_config.control.basic_pitch_0", {100, 0}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].state, ParamStateSuccess);
    EXPECT_EQ(ZYRDataManager::paramValueByName(pitch)->numberValue().toInt(), 100);

    // A single read refused.
    calls.clear();
    device->clear();
    keep(ZYRDataManager::readByName(roll, recorder(3)));
    device->reply(device->sent(3, 248)[0], 2, {});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].state, ParamStateFailed);
}

TEST_F(DataManagerTest, HashWriteSendsHashThenValue) {
    ZYRDataManager::writeByName(kParam_MC_g_config_flying_limit_max_height_0, fnd::Value(300), screenA, recorder(1));
    auto req = device->sent(3, 249);
    ASSERT_EQ(req.size(), 1u);
    // 300 is 0x012C, sent low byte first as 2C 01 after the hash.
    EXPECT_EQ(req[0].body, record("g_config.flying_limit.max_height_0", {0x2C, 0x01}));
    device->reply(req[0], 0, {});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].state, ParamStateSuccess);
    // The reply carries no value, so on success the store keeps the 300 that was written.
    EXPECT_EQ(ZYRDataManager::paramValueByName(kParam_MC_g_config_flying_limit_max_height_0)->numberValue().toInt(), 300);
}

TEST_F(DataManagerTest, SubscribingAGroupRequestsAtMostTenHashes) {
    std::vector<std::string> names = {
        kParam_MC_g_real_imu_ax_0, kParam_MC_g_real_imu_ay_0, kParam_MC_g_real_imu_az_0, kParam_MC_g_real_imu_wx_0,
        kParam_MC_g_real_imu_wy_0, kParam_MC_g_real_imu_wz_0, kParam_MC_g_real_imu_mx_0, kParam_MC_g_real_imu_my_0,
        kParam_MC_g_real_imu_mz_0, kParam_MC_IMU_Data_gyro_tempX_0, kParam_MC_imu_temp_real_ctl_out_per_0,
        kParam_MC_imu_app_temp_cali_state_0};
    int requested = 0;
    // Twelve names are given, but one request carries at most ten hashes; requested reports how
    // many went out.
    fnd::Observation group = ZYRDataManager::autoRefreshByParamNames(names, 2, 1, recorder(1), &requested);
    EXPECT_EQ(requested, 10);
    auto req = device->sent(3, 252);
    ASSERT_EQ(req.size(), 1u);
    ASSERT_EQ(req[0].body.size(), 4u + 40u);
    const std::uint32_t word = req[0].body[0] | (req[0].body[1] << 8) | (req[0].body[2] << 16) |
                               (static_cast<std::uint32_t>(req[0].body[3]) << 24);
    // As bytes this is 1, 2, 10, 10: the call's third argument, then its second, then ten twice.
    // Ten four-byte hashes follow, hence 44 bytes in all.
    EXPECT_EQ(word, 1u | (2u << 8) | (10u << 16) | (10u << 24));
    // Subscription is separate from the request: the two names beyond the limit have their
    // listener as well.
    for (const auto& n : names) EXPECT_EQ(ZYRDataManager::paramValueByName(n)->autoReadTargetCount(), 1u) << n;
    // The controller's push of the group reaches the subscribers.
    fnd::Data push{1};
    // A leading byte, then records as in a reply. 00 00 80 3F is 0x3F800000, the single-precision
    // 1.0.
    push.append(record("g_real.imu.ax_0", {0, 0, 0x80, 0x3F}).view());
    device->push(3, 3, 251, push);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, kParam_MC_g_real_imu_ax_0);
    EXPECT_FLOAT_EQ(static_cast<float>(ZYRDataManager::paramValueByName(kParam_MC_g_real_imu_ax_0)->numberValue().toDouble()), 1.0f);
    // A push of one byte is ignored; names without hash parameters send nothing.
    device->push(3, 3, 251, fnd::Data{1});
    EXPECT_EQ(calls.size(), 1u);
    device->clear();
    // Neither of these is a hash parameter, so there is nothing to request, which is reported as
    // -1 rather than 0.
    keep(ZYRDataManager::autoRefreshByParamNames({kParam_Camera_ISO, kParam_RC_ControlMode}, 2, 0, recorder(2), &requested));
    EXPECT_EQ(requested, -1);
    EXPECT_EQ(device->count(), 0u);
    // Ending the group ends only its subscriptions.
    keep(ZYRDataManager::autoRefreshByName(kParam_MC_g_real_imu_ax_0, recorder(3)));
    // Listener 3 has its own subscription to the same parameter and must survive the end of the
    // group. The total goes from 1 to 2, so the group's recorder adds nothing.
    group.reset();
    device->push(3, 3, 251, push);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls.back().who, 3);
}

// ---- the push bridge ------------------------------------------------------------------

fnd::Data captureBody() {
    fnd::Data b(57);
    // Each byte holds its offset plus one, so a value tells where it was taken from: the 57
    // expected for AELock is offset 56, and 14 to 18 for the video format are offsets 13 to 17.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i + 1);
    b[2] = 0;  // shutter value 0x0000 with decimal byte 0: no speed
    b[3] = 0;
    b[4] = 0;
    b[27] = 1;  // sharpness, contrast, saturation -> picture style (1, 0, 1) is 1
    b[28] = 1;
    b[29] = 0;
    return b;
}

TEST_F(DataManagerTest, CapturePushFillsTheCameraParametersInOrder) {
    const std::vector<std::string> order = {
        kParam_Camera_Aperture, kParam_Camera_ExposureMode, kParam_Camera_NTSCPAL, kParam_Camera_ISO, kParam_Camera_ShutterSpeed,
        kParam_Camera_ExposureCompensation, kParam_Camera_ImageSize, kParam_Camera_ImageQuality, kParam_Camera_ImageFormat,
        kParam_Camera_VideoFormat, kParam_Camera_VideoQuality, kParam_Camera_VideoStoreFormat, kParam_Camera_Metering,
        kParam_Camera_WhiteBalance, kParam_Camera_Sharpe, kParam_Camera_Contrast, kParam_Camera_Saturation, kParam_Camera_Tonal,
        kParam_Camera_DigitalFilter, kParam_Camera_AntiFlicker, kParam_Camera_Continuous, kParam_Camera_TimeLapse, kParam_Camera_RealOsd,
        kParam_Camera_RCSelectedMenuValue, kParam_Camera_PictureStyle, kParam_Camera_AELock};
    // Subscribed in reverse, so the order of the calls is the bridge's.
    for (auto it = order.rbegin(); it != order.rend(); ++it) keep(ZYRDataManager::autoRefreshByName(*it, recorder(1)));
    pushCapture(captureBody());
    ASSERT_EQ(calls.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(calls[i].name, order[i]) << i;
    auto bytesOf = [&](const char* n) {
        for (const auto& c : calls) {
            if (c.name == n) return c.bytes;
        }
        return fnd::Data{};
    };
    EXPECT_EQ(bytesOf(kParam_Camera_ShutterSpeed), (fnd::Data{0, 0, 0, 0}));
    EXPECT_EQ(bytesOf(kParam_Camera_VideoFormat), (fnd::Data{14, 15, 16, 17, 18}));
    EXPECT_EQ(bytesOf(kParam_Camera_PictureStyle), (fnd::Data{1, 0, 0, 0}));
    EXPECT_EQ(bytesOf(kParam_Camera_AELock), fnd::Data{57});
    // The same push again calls no subscriber.
    calls.clear();
    // Every field equals its cached value, and only a change is passed on to subscribers.
    pushCapture(captureBody());
    EXPECT_TRUE(calls.empty());
    // A speed with only its decimal byte set raises the flag.
    fnd::Data b = captureBody();
    b[4] = 5;
    pushCapture(b);
    // First the flag, then the two value bytes, then the decimal byte. Looking up the first call
    // by name works only because calls was emptied before.
    EXPECT_EQ(bytesOf(kParam_Camera_ShutterSpeed), (fnd::Data{1, 0, 0, 5}));
}

TEST_F(DataManagerTest, DisplayPushSetsGPSModeAndWarningsByVersion) {
    auto gps = ZYRDataManager::paramValueByName(kParam_MC_IsGPSMode);
    auto warn = ZYRDataManager::paramValueByName(kParam_MC_VoltageWarning);
    auto mc = std::dynamic_pointer_cast<ZYRMC>(ZYRProductManager::deviceByName("MC"));
    ASSERT_TRUE(mc);
    mc->setHideVersion(0);
    struct Case {
        int mode, sats, expected;
    };
    // Mode 6 alone is not enough: the satellite count must lie in a range too. Of the counts tried
    // with mode 6, 8 passes while 5 and 51 do not; mode 1 fails even with 12.
    for (const auto& c : {Case{1, 12, 0}, Case{6, 5, 0}, Case{6, 8, 1}, Case{6, 51, 0}}) {
        fnd::Data osd(49);
        osd[30] = static_cast<std::uint8_t>(c.mode);
        osd[36] = static_cast<std::uint8_t>(c.sats);
        osd[45] = 0x80 | 30;
        device->push(14, 9, 1, osd);
        EXPECT_EQ(gps->numberValue().toInt(), c.expected) << c.mode << "/" << c.sats;
        EXPECT_EQ(warn->numberValue().toInt(), 30);
    }
    // The battery push changes the levels only from version 1 on.
    fnd::Data battery(29);
    battery[27] = 0x80 | 25;
    battery[28] = 12;
    device->push(3, 3, 81, battery);
    // At version 0 the level stays at the 30 from the display push, although the battery push
    // holds 25. The same push is taken once the version is 2.
    EXPECT_EQ(warn->numberValue().toInt(), 30);
    mc->setHideVersion(2);
    device->push(3, 3, 81, battery);
    EXPECT_EQ(warn->numberValue().toInt(), 25);
    EXPECT_EQ(ZYRDataManager::paramValueByName(kParam_MC_SeriousVoltageWarning)->numberValue().toInt(), 12);
}

TEST_F(DataManagerTest, RadioValuesComeWithTheConfigurationReply) {
    keep(ZYRDataManager::readByName(kParam_OFDM_MCS, recorder(1)));
    auto req = device->sent(9, 12);
    ASSERT_EQ(req.size(), 1u);
    fnd::Data conf(13);
    conf[0] = 4;
    conf[2] = 0;
    conf[9] = 3;
    // One configuration reply fills several radio values: byte 9 becomes the MCS that was asked
    // for, byte 0 the channel, which needs no read of its own.
    device->reply(req[0], 0, conf);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].bytes, fnd::Data{3});
    EXPECT_EQ(ZYRDataManager::paramValueByName(kParam_OFDM_Channel)->numberValue().toInt(), 4);
    // Writing automatic off sends the cached channel; MCS 3 sends 3.
    device->clear();
    // Has to follow the configuration reply, because the 4 in the body is the channel cached from
    // it.
    ZYRDataManager::writeByName(kParam_OFDM_IsAuto, fnd::Value(false), screenA, recorder(2));
    auto set = device->sent(9, 13);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].body, (fnd::Data{1, 4, 3, 0}));
    device->reply(set[0], 0, {});
    EXPECT_EQ(callsOf(2), 1u);
    ZYRDataManager::writeByName(kParam_OFDM_MCS, fnd::Value(3), screenA, recorder(3));
    EXPECT_EQ(device->sent(9, 13).back().body, (fnd::Data{0x0A, 3}));
}

TEST_F(DataManagerTest, OrientationControlOnThenOffCancelsTheFirst) {
    ZYRDataManager::writeByName(kParam_MC_IsIOCOpen, fnd::Value(true), screenA, recorder(1));
    ZYRDataManager::writeByName(kParam_MC_IsIOCOpen, fnd::Value(false), screenA, recorder(2));
    auto req = device->sent(3, 42);
    ASSERT_EQ(req.size(), 2u);
    // The value is not sent as such: on and off are the codes 19 and 20 of one command, so the
    // second write replaces the first while it waits.
    EXPECT_EQ(req[0].body, fnd::Data{19});
    EXPECT_EQ(req[1].body, fnd::Data{20});
    fnd::testing::pumpMain();
    EXPECT_TRUE(calls.empty());
    device->reply(req[1], 0, fnd::Data{0});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].who, 2);
    EXPECT_EQ(calls[0].state, ParamStateSuccess);
}

TEST_F(DataManagerTest, LosingAModuleForgetsItsValuesExceptTheGroundSide) {
    pushCapture(captureBody());
    ZYRDataManager::fetchByName(kParam_RC_GimbalControlMode);
    device->reply(device->sent(6, 54)[0], 0, fnd::Data{2});
    ASSERT_TRUE(ZYRDataManager::paramValueByName(kParam_Camera_ISO)->isInit());
    auto post = [](const char* name) {
        fnd::Dictionary info;
        info.set("isConnected", fnd::Value(false));
        fnd::NotificationCenter::defaultCenter().post(kZYRDeviceConnectionNotification, std::any(std::string(name)), info);
    };
    // The notification is handled before post returns, so no pump is needed. The RC value survives
    // the loss of its module, while ISO and AELock, both filled by the push, are dropped with the
    // camera.
    post("RC");
    EXPECT_TRUE(ZYRDataManager::paramValueByName(kParam_RC_GimbalControlMode)->isInit());
    post("Camera");
    EXPECT_FALSE(ZYRDataManager::paramValueByName(kParam_Camera_ISO)->isInit());
    EXPECT_FALSE(ZYRDataManager::paramValueByName(kParam_Camera_AELock)->isInit());
}

TEST_F(DataManagerTest, StartupListReadsEveryName) {
    // The counts are taken before the clock moves, since a resend would raise them. The three
    // encoder reads share ID 2 and still all go out.
    store->runCmdToLoadControlStateData();
    EXPECT_EQ(device->sent(2, 17).size(), 1u);   // Camera_Mode
    EXPECT_EQ(device->sent(3, 44).size(), 1u);   // MC_IOCMode
    EXPECT_EQ(device->sent(8, 2).size(), 3u);    // the encoder's three
    EXPECT_EQ(device->sent(9, 12).size(), 1u);   // the radio configuration
    // No link: they time out and nothing waits afterwards.
    advance(5.0);
    EXPECT_EQ(ZYRPackManager::sharedInstance()->asyncWaitingCount(), 0u);
}

// The token forms: an ended observation hears nothing, also of a value the
// store holds already (answered without asking the device).
TEST_F(DataManagerTest, TokenReadsEndWithTheirObservations) {
    fnd::Observation inFlight = ZYRDataManager::readByName(kParam_Camera_ISO, recorder(1));
    fnd::Observation kept = ZYRDataManager::readByName(kParam_Camera_ISO, recorder(2));
    inFlight.reset();
    device->reply(device->sent(2, 43).back(), 0, fnd::Data{0x21});  // the newer request serves both
    fnd::testing::pumpMain();
    EXPECT_EQ(callsOf(1), 0u);
    EXPECT_EQ(callsOf(2), 1u);

    // The value is trusted by now, so both reads are answered from the store through the main
    // queue. Ending them before the pump must stop those answers too.
    fnd::Observation trusted = ZYRDataManager::readByName(kParam_Camera_ISO, recorder(3));
    fnd::Observation many = ZYRDataManager::readByNameArray({kParam_Camera_ISO}, recorder(4));
    trusted.reset();
    many.reset();
    fnd::testing::pumpMain();
    EXPECT_EQ(calls.size(), 1u);
}

}  // namespace
