// The radio logic against real frames: the four values read from the
// configuration reply (and failing when it never comes), the cache that
// answers at once and again after the reply, the configuration writes that
// end on the radio's answer and patch the cache, the power pushes on and
// off, and the link-loss reset on the main queue.

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Singleton.h"
#include "fnd/testing/Testing.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "remote/ZYRRadioLogic.h"

namespace {

using paramtest::Device;

// The first constant is the command set, the others are command ids within it; set and power
// request just share the value 9.
constexpr std::uint8_t kSetOFDM = 9, kRequestPower = 9, kGetConf = 12, kSetConf = 13;
// Past the default 2.0 s time-out of the radio's requests.
constexpr double kPastTimeout = 2.2;

// Fields not named here stay zero, so whole records can be compared byte by byte.
RadioConf confWith(std::uint8_t point, std::uint8_t hopping, std::uint8_t mcs, std::uint8_t dual) {
    RadioConf c{};
    c.frequencyPoint = point;
    c.ifFrequencyHopping = hopping;
    c.mcs = mcs;
    c.singleDualVideo = dual;
    return c;
}

// The struct's memory is sent as the reply body, so its layout is also the layout on the wire.
fnd::Data bytesOf(const RadioConf& c) { return fnd::Data(&c, sizeof c); }

class RadioLogicTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        fresh();
    }
    void TearDown() override {
        logic.reset();
        device.reset();
        AppTest::TearDown();
    }
    // A new application: pack manager, device and logic.
    void fresh() {
        // Logic and device are let go before the registry is reset, so nothing here holds on to
        // the old application. The new device is there before the logic is fetched.
        logic.reset();
        device.reset();
        fnd::SingletonRegistry::instance().resetAll();
        device = std::make_unique<Device>();
        logic = ZYRRadioLogic::sharedInstance();
    }
    std::vector<paramtest::SentFrame> sent(std::uint8_t id) const { return device->sent(kSetOFDM, id); }
    // The radio answers every configuration request so far with `conf`.
    void answerConf(const RadioConf& conf) {
        // The requests are copied out before the device's list is cleared, because each reply
        // needs its request. Clearing first also means that a later count starts at zero.
        auto requests = sent(kGetConf);
        device->clear();
        for (const auto& r : requests) device->reply(r, 0, bytesOf(conf));
    }
    void answerWrite(std::uint8_t result) {
        auto writes = sent(kSetConf);
        // Exactly one write may be outstanding, so a test has to answer or clear each write before
        // it sends the next. Result 0 accepts the write, other values refuse it.
        ASSERT_EQ(writes.size(), 1u);
        device->clear();
        device->reply(writes[0], result, {});
    }

    std::unique_ptr<Device> device;
    std::shared_ptr<ZYRRadioLogic> logic;
    std::shared_ptr<int> target = std::make_shared<int>(0);
};

TEST_F(RadioLogicTest, TheFourValuesComeFromTheConfigurationReply) {
    struct Case {
        RadioConf conf;
        std::optional<unsigned> mode;  // nullopt: the read fails
        int channel;
        bool dual;
    };
    // The first row has point 7 but hopping on, so the channel reads as -1; with hopping off the
    // second row gives 7. Only a dual byte of 2 reads as true, 1 and 0 read as false.
    const Case cases[] = {
        {confWith(7, 1, 2, 2), 2, -1, true},
        {confWith(7, 0, 4, 1), 4, 7, false},
        {confWith(31, 0, 3, 0), std::nullopt, 31, false},  // no mode for MCS 3, still an answer
    };
    for (const Case& c : cases) {
        // Each row needs a logic that has read nothing yet, or values and requests of the row
        // before would mix into the counts.
        fresh();
        std::vector<unsigned> modes, modeErrors, mcss;
        std::vector<int> channels;
        std::vector<bool> duals;
        // Errors are collected here instead of being expected as 0, because the row with MCS 3
        // must fail with 3 while its other three values succeed.
        logic->getRadioModeBy(target, [&](unsigned v, unsigned e) {
            modes.push_back(v);
            modeErrors.push_back(e);
        });
        logic->getRadioChannelBy(target, [&](int v, unsigned e) {
            EXPECT_EQ(e, 0u);
            channels.push_back(v);
        });
        logic->getRadioMCSBy(target, [&](unsigned v, unsigned e) {
            EXPECT_EQ(e, 0u);
            mcss.push_back(v);
        });
        logic->getDualOutputBy(target, [&](bool v, unsigned e) {
            EXPECT_EQ(e, 0u);
            duals.push_back(v);
        });
        EXPECT_EQ(sent(kGetConf).size(), 4u) << "one request per value";
        answerConf(c.conf);
        ASSERT_EQ(modeErrors.size(), 1u);
        EXPECT_EQ(modeErrors[0], c.mode ? 0u : 3u);
        if (c.mode) {
            EXPECT_EQ(modes[0], *c.mode);
        }
        EXPECT_EQ(channels, std::vector<int>{c.channel});
        EXPECT_EQ(mcss, std::vector<unsigned>{c.conf.mcs});
        EXPECT_EQ(duals, std::vector<bool>{c.dual});
        // The record counts as read even when the mode could not be derived from it.
        EXPECT_TRUE(logic->isConfInit());
    }
}

TEST_F(RadioLogicTest, AReadWithoutAnAnswerFails) {
    std::vector<unsigned> errors;
    logic->getRadioChannelBy(target, [&](int, unsigned e) { errors.push_back(e); });
    advance(kPastTimeout);
    fnd::testing::pumpMain();
    EXPECT_EQ(errors, std::vector<unsigned>{3});
    EXPECT_FALSE(logic->isConfInit());
    // The value asks again at the next read.
    device->clear();
    // The earlier failure is not remembered: answerConf replies only to requests really sent, so
    // the 0 that follows proves a second request went out.
    logic->getRadioChannelBy(target, [&](int v, unsigned e) { errors.push_back(e);
        EXPECT_EQ(v, 9); });
    answerConf(confWith(9, 0, 2, 1));
    EXPECT_EQ(errors, (std::vector<unsigned>{3, 0}));
}

TEST_F(RadioLogicTest, TheCacheAnswersAtOnceAndAgainAfterTheReply) {
    std::vector<std::uint8_t> points;
    auto record = [&](const RadioConf& c) { points.push_back(c.frequencyPoint); };
    logic->getRadioConf(record);
    logic->getRadioConf(record);
    EXPECT_EQ(sent(kGetConf).size(), 2u) << "two requests before the first reply";
    EXPECT_TRUE(points.empty());
    // Both requests are answered, and each reply calls the block of its own request once, hence
    // two fives.
    answerConf(confWith(5, 0, 2, 1));
    EXPECT_EQ(points, (std::vector<std::uint8_t>{5, 5}));

    points.clear();
    // With a record in the cache each call reports twice: 5 at once, then 6 when its own reply
    // arrives, four entries for two calls.
    logic->getRadioConf(record);
    logic->getRadioConf(record);
    EXPECT_EQ(points, (std::vector<std::uint8_t>{5, 5})) << "from the cache, at once";
    EXPECT_EQ(sent(kGetConf).size(), 2u);
    answerConf(confWith(6, 0, 2, 1));
    EXPECT_EQ(points, (std::vector<std::uint8_t>{5, 5, 6, 6}));

    // No answer: nothing called, the cache stays.
    points.clear();
    // A null block is allowed; the request still goes out and its reply still updates the cache.
    logic->getRadioConf(nullptr);
    advance(kPastTimeout);
    fnd::testing::pumpMain();
    EXPECT_EQ(logic->radioConf().frequencyPoint, 6);
    // A short body is zero-filled.
    device->clear();
    logic->getRadioConf(nullptr);
    // The one byte fills the first field, and the reply replaces the whole record: the dual byte,
    // 1 before, becomes 0 instead of keeping its old value.
    device->reply(sent(kGetConf)[0], 0, paramtest::bytesOf({3}));
    EXPECT_EQ(logic->radioConf().frequencyPoint, 3);
    EXPECT_EQ(logic->radioConf().singleDualVideo, 0);
}

TEST_F(RadioLogicTest, WritesSendTheirPairsAndEndOnTheRadiosAnswer) {
    // The writes patch a known record: point 7, hopping off, MCS 4, single output.
    logic->getRadioConf(nullptr);
    answerConf(confWith(7, 0, 4, 1));
    struct Case {
        std::function<void(ZYRRadioLogic&, ZYRRadioLogic::WriteCompletion)> write;
        fnd::Data body;
        std::function<bool(const RadioConf&)> patched;
    };
    // Bodies are pairs of id and value. A mode write carries the MCS under 0x0A plus a fixed pair
    // 0x06, 1. An MCS is cut to its low byte, so 0x105 goes out as 5. The order of the rows
    // matters: channel -1 sends the cached point along with hopping on, and the 12 in its body was
    // left by the row before.
    const Case cases[] = {
        {[](ZYRRadioLogic& l, auto done) { l.sendSetRadioMode(2, done); }, paramtest::bytesOf({0x0A, 2, 0x06, 1}),
         [](const RadioConf& c) { return c.mcs == 2; }},
        {[](ZYRRadioLogic& l, auto done) { l.sendSetMCS(0x105, done); }, paramtest::bytesOf({0x0A, 5}),
         [](const RadioConf& c) { return c.mcs == 5; }},
        {[](ZYRRadioLogic& l, auto done) { l.sendSetDualOutput(true, done); }, paramtest::bytesOf({0x0B, 2}),
         [](const RadioConf& c) { return c.singleDualVideo == 2; }},
        {[](ZYRRadioLogic& l, auto done) { l.sendSetDualOutput(false, done); }, paramtest::bytesOf({0x0B, 1}),
         [](const RadioConf& c) { return c.singleDualVideo == 1; }},
        {[](ZYRRadioLogic& l, auto done) { l.sendSetRadioChannel(12, done); }, paramtest::bytesOf({1, 12, 3, 0}),
         [](const RadioConf& c) { return c.frequencyPoint == 12 && c.ifFrequencyHopping == 0; }},
        {[](ZYRRadioLogic& l, auto done) { l.sendSetRadioChannel(-1, done); }, paramtest::bytesOf({1, 12, 3, 1}),
         [](const RadioConf& c) { return c.frequencyPoint == 12 && c.ifFrequencyHopping == 1; }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index++);
        // This has to be a copy, since the logic's record is patched in place further down.
        const RadioConf before = logic->radioConf();
        std::vector<unsigned> errors;
        // Refused: the cache stays, the write fails.
        c.write(*logic, [&](unsigned e) { errors.push_back(e); });
        ASSERT_EQ(sent(kSetConf).size(), 1u);
        EXPECT_EQ(sent(kSetConf)[0].body, c.body);
        answerWrite(1);
        // Comparing the whole record shows a change in any field, not just in the one being
        // written.
        EXPECT_EQ(std::memcmp(&before, &logic->radioConf(), sizeof before), 0);
        // Unanswered: fails too.
        c.write(*logic, [&](unsigned e) { errors.push_back(e); });
        // The unanswered write is dropped from the list, so that answerWrite below finds only the
        // next one.
        device->clear();
        advance(kPastTimeout);
        fnd::testing::pumpMain();
        // Accepted: the cache is patched.
        c.write(*logic, [&](unsigned e) { errors.push_back(e); });
        answerWrite(0);
        EXPECT_TRUE(c.patched(logic->radioConf()));
        EXPECT_EQ(errors, (std::vector<unsigned>{3, 3, 0}));
    }
    std::vector<unsigned> errors;
    // -2 lies below the automatic -1, and 256 does not fit the pair's single value byte. Both
    // completions run inside the call, without a request or a step of the clock.
    logic->sendSetRadioChannel(-2, [&](unsigned e) { errors.push_back(e); });
    logic->sendSetRadioChannel(256, [&](unsigned e) { errors.push_back(e); });
    EXPECT_TRUE(sent(kSetConf).empty()) << "no channel to send";
    EXPECT_EQ(errors, (std::vector<unsigned>{3, 3}));
}

TEST_F(RadioLogicTest, TheValuesFollowTheRadiosAnswerNotTheWish) {
    std::vector<unsigned> seen;
    auto token = logic->dualOutput()->observe([&](const std::shared_ptr<ZYRData>&, unsigned e, const fnd::Value&) { seen.push_back(e); });
    logic->setDualOutput(true);
    EXPECT_EQ(sent(kSetConf)[0].body, paramtest::bytesOf({0x0B, 2}));
    EXPECT_TRUE(logic->dualOutput()->currentData().isNull()) << "not before the answer";
    answerWrite(0);
    EXPECT_EQ(logic->dualOutput()->currentData(), fnd::Value(true));
    // The value held true until now. The refusal empties it rather than restoring the old value,
    // and the observer hears error 3.
    logic->setDualOutput(false);
    answerWrite(2);
    EXPECT_TRUE(logic->dualOutput()->currentData().isNull()) << "a refused write leaves no value";
    EXPECT_EQ(seen, (std::vector<unsigned>{0, 3}));

    logic->setRadioChannel(-1);
    // No configuration was read in this test, so the point sent along with hopping is the zero of
    // an empty record.
    EXPECT_EQ(sent(kSetConf)[0].body, paramtest::bytesOf({1, 0, 3, 1}));
    answerWrite(0);
    EXPECT_EQ(logic->radioChannel()->currentData().toInt(), -1);
    logic->setRadioMode(4);
    EXPECT_EQ(sent(kSetConf)[0].body, paramtest::bytesOf({0x0A, 4, 0x06, 1}));
    answerWrite(0);
    logic->setRadioMCS(3);
    EXPECT_EQ(sent(kSetConf)[0].body, paramtest::bytesOf({0x0A, 3}));
    answerWrite(0);
    // Accepted writes patch the record even though it was never read from the radio.
    EXPECT_EQ(logic->radioConf().mcs, 3);
}

TEST_F(RadioLogicTest, PowerPushesOnAndOff) {
    logic->controlRssiPush(true);
    logic->controlRssiPush(false);
    auto requests = sent(kRequestPower);
    ASSERT_EQ(requests.size(), 2u);
    // The byte is inverted: 0 switches the pushes on and 1 switches them off.
    EXPECT_EQ(requests[0].body, paramtest::bytesOf({0}));
    EXPECT_EQ(requests[1].body, paramtest::bytesOf({1}));
}

TEST_F(RadioLogicTest, TheLinkLossResetsTheValuesOnTheMainQueueAndKeepsTheConfiguration) {
    logic->setRadioMCS(4);
    answerWrite(0);
    ASSERT_EQ(logic->radioMCS()->currentData().toUInt(), 4u);
    // A reader still waiting for the radio when the link goes.
    std::vector<unsigned> errors;
    logic->getRadioModeBy(target, [&](unsigned, unsigned e) { errors.push_back(e); });
    // This only empties the list of sent frames; the read itself is still waiting.
    device->clear();
    std::thread link([] { fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationBroken); });
    // After the join the notification has been posted completely, so a value that is still 4 shows
    // that the reset was queued and not run on that thread.
    link.join();
    EXPECT_EQ(logic->radioMCS()->currentData().toUInt(), 4u) << "not on the link's thread";
    fnd::testing::pumpMain();
    EXPECT_TRUE(logic->radioMCS()->currentData().isNull());
    // A waiting reader gets 1 at link loss, unlike the 3 of a time-out or a refusal, and gets it
    // without the clock moving.
    EXPECT_EQ(errors, std::vector<unsigned>{1});
    EXPECT_EQ(logic->radioConf().mcs, 4) << "the record stays";
}

}  // namespace
