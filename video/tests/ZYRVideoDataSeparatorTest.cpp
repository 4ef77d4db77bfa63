/*
 * Feeds hand-built byte units to the separator and checks both the returned count or error code
 * and the payloads handed to a receiver. Payloads sit between begin and end markers after a fixed
 * six-byte prefix. Delivery goes through a named dispatch queue, so each test cuts its units,
 * drains that queue, and only then reads what arrived.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "ZYRMidware/ZYRDispatch.h"
#include "fnd/testing/Testing.h"
#include "video/ZYRVideoDataSeparator.h"
#include "video/tests/VideoTestSupport.h"

using namespace videotest;

namespace {

struct Collector : ZYRVideoDataSeparatorDelegate {
    // Guards appends made by the callback; the tests read the vector without it, relying on having
    // drained first.
    std::mutex m;
    std::vector<Bytes> got;
    void receiveSeparatorData(const fnd::Data& data) override {
        std::lock_guard<std::mutex> l(m);
        got.emplace_back(data.begin(), data.end());
    }
};

const Bytes kAud = {0, 0, 0, 1, 9, 0x10};
const Bytes kBegin = {0x55, 0xAA, 0x55, 0xAA};
const Bytes kEnd = {0x55, 0xBB, 0x55, 0xBB};

Bytes segment(const Bytes& payload) { return concat({kBegin, payload, kEnd}); }

// The queue is looked up by class name, so this must match the name the separator uses for its own
// queue.
void drain() {
    ZYRDispatch::sharedInstance()
        ->getDispatchQueueWithName(ZYRDispatch::queueNameForClass("ZYRVideoDataSeparator"))
        ->drain();
}

}  // namespace

class SeparatorTest : public fnd::testing::AppTest {
protected:
    std::shared_ptr<ZYRVideoDataSeparator> sep = std::make_shared<ZYRVideoDataSeparator>();
    std::shared_ptr<Collector> collector = std::make_shared<Collector>();
    void SetUp() override {
        AppTest::SetUp();
        sep->setDelegate(collector);
    }
    int cutUnit(const Bytes& unit) { return sep->separatorData(unit.data(), int(unit.size())); }
};

TEST_F(SeparatorTest, ResultCodesOfWholeUnits) {
    EXPECT_EQ(cutUnit(concat({kAud, {0x41, 0x42, 0x43}})), 0);  // 9 bytes, no marker
    EXPECT_EQ(cutUnit(concat({{0, 0, 0, 1, 9, 0x30}, segment({1, 2, 3})})), 0);  // no delimiter
    EXPECT_EQ(cutUnit(kAud), 0);
    // The filler alone is 307200 bytes, so the unit is rejected whole: even its well-formed
    // segment is not delivered.
    Bytes huge = concat({kAud, segment({1, 2}), Bytes(307200, 0x11)});
    EXPECT_EQ(cutUnit(huge), -1);
    drain();
    EXPECT_TRUE(collector->got.empty());
}

TEST_F(SeparatorTest, RestoresEscapedPayloadsInOrder) {
    const Bytes unit = concat({kAud, {0x65, 0x88}, segment({0x55, 0x01, 0x00, 0x00, 0x03, 0x02}),
                               segment({0xAB, 0x00, 0xCD}), {0x77}});
    // The 03 after two zeros is dropped, so six payload bytes count as five; bytes outside the
    // markers add nothing.
    EXPECT_EQ(cutUnit(unit), 5 + 3);
    drain();
    ASSERT_EQ(collector->got.size(), 2u);
    EXPECT_EQ(collector->got[0], (Bytes{0x55, 0x01, 0x00, 0x00, 0x02}));
    EXPECT_EQ(collector->got[1], (Bytes{0xAB, 0x00, 0xCD}));
}

TEST_F(SeparatorTest, MalformedPayloadsAreSkippedAndTheNextDelivered) {
    // One payload ends in two zeros and the other has 00 00 04; neither adds to the count.
    const Bytes unit = concat({kAud, segment({0x10, 0x00, 0x00}), segment({0x10, 0x00, 0x00, 0x04, 0x20}),
                               segment({0x31, 0x32})});
    EXPECT_EQ(cutUnit(unit), 2);
    drain();
    ASSERT_EQ(collector->got.size(), 1u);
    EXPECT_EQ(collector->got[0], (Bytes{0x31, 0x32}));
}

TEST_F(SeparatorTest, BadLengthsGiveMinusTwo) {
    // 4097 bytes is too long and, below, zero bytes too short; -2 replaces the byte count even
    // though a valid segment follows.
    EXPECT_EQ(cutUnit(concat({kAud, segment(Bytes(4097, 0x42)), segment({1})})), -2);
    EXPECT_EQ(cutUnit(concat({kAud, kBegin, kEnd, segment({9, 9})})), -2);
    drain();
    // the good segment after a bad one is still delivered
    ASSERT_FALSE(collector->got.empty());
    EXPECT_EQ(collector->got.back(), (Bytes{9, 9}));
}

TEST_F(SeparatorTest, WithoutReceiversNothingIsQueuedButBytesCount) {
    sep->setDelegate({});
    EXPECT_EQ(cutUnit(concat({kAud, segment({1, 2, 3, 4})})), 4);
    drain();
    EXPECT_TRUE(collector->got.empty());
    std::vector<Bytes> viaBlock;
    sep->setOutputBlock([&](const fnd::Data& d) { viaBlock.emplace_back(d.begin(), d.end()); });
    EXPECT_EQ(cutUnit(concat({kAud, segment({7})})), 1);
    drain();
    // Only the second payload arrives, so the one cut without a receiver was not kept for later.
    ASSERT_EQ(viaBlock.size(), 1u);
    EXPECT_EQ(viaBlock[0], Bytes{7});
}
