/*
 * Drives one parameter value by hand: the tests feed it read bytes and write results, then check
 * who was called back, with which state and bytes. Completions from recorder() collect in the
 * fixture's calls list, and a test pumps the main queue before it inspects that list. A write has
 * a fixed order: readyWriteNumber stages bytes, addWriteTarget registers the waiter, writingData
 * hands the bytes over for sending, and didWriteState reports the outcome.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fnd/testing/Testing.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/params/ZYRParamValue.h"

namespace {

// One recorded completion. The bytes are fetched from the value inside the callback, so they show
// what a receiver would have seen at that moment.
struct ValueCall {
    int who;
    ParamState state;
    fnd::Data bytes;
};

class ParamValueTest : public fnd::testing::AppTest {
protected:
    static std::shared_ptr<ZYRParamValue> make(fnd::Dictionary d, const char* name = kParam_Camera_ISO) {
        return ZYRParamValue::create(d, 2, name);
    }
    // The number tells several completions of one test apart. The returned function keeps a plain
    // this, so it must not run after the fixture is gone.
    ZYRParamCompletion recorder(int who) {
        return [this, who](const std::shared_ptr<ZYRParamValue>& v, ParamState s) {
            calls.push_back({who, s, v->dataValue()});
        };
    }
    std::vector<ValueCall> calls;
    // Targets only lend their lifetime to a registration; the integers inside are never looked at.
    // The fixture holds both, so neither registration can lapse during a test.
    std::shared_ptr<int> a = std::make_shared<int>(1);
    std::shared_ptr<int> b = std::make_shared<int>(2);
};

TEST_F(ParamValueTest, DefinitionKeysAndAttributes) {
    auto v = make({{"getID", 43}, {"setID", 42}, {"length", 1}, {"type", 0}, {"min", 0}, {"max", 9}, {"default", 3}});
    // With getID and setID present and no pushID, the mask is 6.
    EXPECT_EQ(v->attribute(), 2u | 4u);
    EXPECT_EQ(v->getID(), 43);
    EXPECT_EQ(v->setID(), 42);
    EXPECT_EQ(v->length(), 1);
    EXPECT_EQ(v->maxValue().toInt(), 9);
    EXPECT_EQ(v->defaultValue().toInt(), 3);
    EXPECT_EQ(v->flag(), 0);
    // A key counts only when its value is a number.
    auto w = make({{"pushID", "129"}, {"length", 2}});
    EXPECT_EQ(w->attribute(), 0u);
    // A missing type reads as 0, which is also the code for an unsigned value in the table of the
    // next test.
    EXPECT_EQ(w->type(), 0u);
    // No length: no storage, name kept.
    auto x = make({{"getID", 1}});
    EXPECT_EQ(x->length(), 0);
    EXPECT_EQ(x->name(), kParam_Camera_ISO);
    // Without storage the accessors answer null instead of touching memory.
    EXPECT_TRUE(x->numberValue().isNull());
    EXPECT_EQ(x->bytesValue(), nullptr);
}

TEST_F(ParamValueTest, NumberConversionsByTypeCode) {
    struct Case {
        int type;
        int length;
        std::vector<std::uint8_t> bytes;
        double expected;
    };
    // Multi-byte values are little-endian, so 34 12 is 0x1234. The code decides the sign: FE is
    // 254 under code 0 and -2 under code 4. Codes 10 and 42 fall back on the length and read as
    // unsigned, so 02 01 gives 258.
    const Case cases[] = {
        {0, 1, {0xFE}, 254},           {1, 2, {0x34, 0x12}, 0x1234},     {2, 4, {1, 0, 0, 0x80}, 2147483649.0},
        {4, 1, {0xFE}, -2},            {5, 2, {0xFE, 0xFF}, -2},         {6, 4, {0xFF, 0xFF, 0xFF, 0xFF}, -1},
        {8, 4, {0, 0, 0xC0, 0x3F}, 1.5}, {9, 8, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, 1.5},
        {10, 2, {0x02, 0x01}, 0x0102}, {42, 4, {1, 0, 0, 1}, 0x01000001},
    };
    for (const auto& c : cases) {
        auto v = make({{"length", c.length}, {"type", c.type}});
        v->didReadBytes(c.bytes.data(), c.length, ParamStateSuccess);
        EXPECT_DOUBLE_EQ(v->numberValue().toDouble(), c.expected) << "type " << c.type;
        // And back: the number stages the same bytes.
        ASSERT_TRUE(v->readyWriteNumber(v->numberValue())) << "type " << c.type;
        // Going back through the number must lose nothing; 2147483649, for example, does not fit a
        // signed 32-bit integer.
        auto staged = v->writingData();
        ASSERT_TRUE(staged);
        EXPECT_EQ(std::vector<std::uint8_t>(staged->begin(), staged->end()), c.bytes) << "type " << c.type;
    }
    // A 3-byte value of an unknown code has no number and stages none.
    auto odd = make({{"length", 3}, {"type", 10}});
    EXPECT_TRUE(odd->numberValue().isNull());
    EXPECT_FALSE(odd->readyWriteNumber(fnd::Value(5)));
    // A refused number leaves nothing staged, so there is nothing to send.
    EXPECT_FALSE(odd->writingData());
    // Writing -1 into a signed 16-bit value.
    auto s = make({{"length", 2}, {"type", 5}});
    ASSERT_TRUE(s->readyWriteNumber(fnd::Value(-1)));
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(*s->writingData(), (fnd::Data{0xFF, 0xFF}));
}

TEST_F(ParamValueTest, ReadersSubscribersAndUnchangedPush) {
    auto v = make({{"length", 1}, {"type", 0}, {"pushID", 129}});
    // A read target is served once and then forgotten, while an auto-read target stays and hears
    // of later changes.
    v->addReadTarget(a, recorder(1));
    v->addAutoReadTarget(b, recorder(2));
    const std::uint8_t five = 5;
    v->didReadBytes(&five, 1, ParamStateSuccess);
    fnd::testing::pumpMain();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].who, 1);
    EXPECT_EQ(calls[1].who, 2);
    EXPECT_TRUE(v->isInit());
    // The same bytes again: a new reader is called, the subscriber is not.
    calls.clear();
    v->addReadTarget(a, recorder(3));
    // The reader asked and must get an answer even if nothing changed; the subscriber already
    // knows the 5.
    v->didReadBytes(&five, 1, ParamStateSuccess);
    fnd::testing::pumpMain();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].who, 3);
}

TEST_F(ParamValueTest, FailedReadCompletesEveryReaderOnceAndKeepsTheCache) {
    auto v = make({{"length", 1}, {"type", 0}, {"getID", 43}});
    v->addReadTarget(a, recorder(1));
    v->addReadTarget(b, recorder(2));
    v->didReadBytes(nullptr, 0, ParamStateTimeout);
    // The second timeout finds no reader left, which is why the total stays at two calls.
    v->didReadBytes(nullptr, 0, ParamStateTimeout);
    fnd::testing::pumpMain();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].state, ParamStateTimeout);
    EXPECT_EQ(calls[1].state, ParamStateTimeout);
    EXPECT_FALSE(v->isInit());
    EXPECT_EQ(v->readTargetCount(), 0u);
}

TEST_F(ParamValueTest, ReleasedSubscriberIsDroppedAndNeverCalled) {
    auto v = make({{"length", 1}, {"type", 0}});
    auto gone = std::make_shared<int>(3);
    v->addAutoReadTarget(a, recorder(1));
    v->addAutoReadTarget(gone, recorder(2));
    // This drops the last reference to the target. The value may hold targets only weakly,
    // otherwise the subscription would live on and be called.
    gone.reset();
    const std::uint8_t one = 1;
    v->didReadBytes(&one, 1, ParamStateSuccess);
    fnd::testing::pumpMain();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].who, 1);
    EXPECT_EQ(v->autoReadTargetCount(), 1u);
}

TEST_F(ParamValueTest, ReadDuringWriteIsSilentAndTheWriteEndServesEveryone) {
    auto v = make({{"length", 1}, {"type", 0}, {"setID", 42}, {"getID", 43}});
    v->addAutoReadTarget(b, recorder(2));
    ASSERT_TRUE(v->readyWriteNumber(fnd::Value(7)));
    v->addWriteTarget(a, recorder(1));
    // Taking the staged bytes puts the write in flight, and from here until didWriteState a read
    // result must not reach anybody.
    ASSERT_TRUE(v->writingData());
    v->addReadTarget(a, recorder(3));
    const std::uint8_t six = 6;
    v->didReadBytes(&six, 1, ParamStateSuccess);  // in flight: nobody called
    fnd::testing::pumpMain();
    EXPECT_TRUE(calls.empty());
    v->didWriteState(ParamStateSuccess);
    fnd::testing::pumpMain();
    ASSERT_EQ(calls.size(), 3u);
    for (const auto& c : calls) {
        EXPECT_EQ(c.state, ParamStateSuccess);
        // Writer, reader and subscriber all see the written 7, not the 6 that was read in between.
        EXPECT_EQ(c.bytes, fnd::Data{7});
    }
}

TEST_F(ParamValueTest, WriteThenWriteOnlyTheLastReachesTheScreens) {
    auto v = make({{"length", 1}, {"type", 0}, {"setID", 42}});
    const std::uint8_t old = 1;
    v->didReadBytes(&old, 1, ParamStateSuccess);
    v->addAutoReadTarget(b, recorder(9));
    v->readyWriteNumber(fnd::Value(2));
    v->addWriteTarget(a, recorder(1));
    v->writingData();
    v->readyWriteNumber(fnd::Value(3));
    v->addWriteTarget(a, recorder(2));
    v->writingData();
    // Each writingData call adds one outstanding write, and each didWriteState takes one away.
    EXPECT_EQ(v->waitWriteCount(), 2);
    v->didWriteState(ParamStateTimeout);  // A: cancelled by B
    fnd::testing::pumpMain();
    EXPECT_TRUE(calls.empty());
    // The old 1 was known before, but with one write timed out and another still outstanding the
    // content is no longer certain.
    EXPECT_FALSE(v->isInit());
    v->didWriteState(ParamStateSuccess);
    fnd::testing::pumpMain();
    ASSERT_EQ(calls.size(), 2u);
    // The write's own waiter comes before the subscriber, although the subscriber registered
    // first. Writer 1 is never called, because the second write replaced it.
    EXPECT_EQ(calls[0].who, 2);
    EXPECT_EQ(calls[1].who, 9);
    EXPECT_EQ(calls[1].bytes, fnd::Data{3});
    EXPECT_EQ(v->waitWriteCount(), 0);
}

TEST_F(ParamValueTest, RefusedWriteKeepsOldValueTrusted) {
    auto v = make({{"length", 1}, {"type", 0}, {"setID", 42}});
    const std::uint8_t old = 4;
    v->didReadBytes(&old, 1, ParamStateSuccess);
    v->addAutoReadTarget(b, recorder(2));
    v->readyWriteNumber(fnd::Value(9));
    v->addWriteTarget(a, recorder(1));
    v->writingData();
    v->didWriteState(ParamStateFailed);
    fnd::testing::pumpMain();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].state, ParamStateFailed);
    EXPECT_EQ(calls[1].state, ParamStateFailed);
    // The staged 9 is discarded and the callbacks see the 4 read earlier. Unlike a timeout, a
    // refusal leaves the value initialised.
    EXPECT_EQ(calls[0].bytes, fnd::Data{4});
    EXPECT_TRUE(v->isInit());
}

TEST_F(ParamValueTest, ResetTellsWaitersOnceAndKeepsSubscriptions) {
    auto v = make({{"length", 1}, {"type", 0}, {"pushID", 129}});
    const std::uint8_t x = 8;
    v->didReadBytes(&x, 1, ParamStateSuccess);
    v->addAutoReadTarget(b, recorder(2));
    v->addReadTarget(a, recorder(1));
    // Only the waiting reader is told, with a timeout; the subscriber stays registered without a
    // call.
    v->reset();
    fnd::testing::pumpMain();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].who, 1);
    EXPECT_EQ(calls[0].state, ParamStateTimeout);
    EXPECT_FALSE(v->isInit());
    // The storage survives a reset and reads as zero, not as null.
    EXPECT_EQ(v->numberValue().toInt(), 0);
    // After reconnection the first push calls the subscriber again.
    calls.clear();
    // This is the same 8 as before the reset, so the call shows that reset also forgets what new
    // bytes are compared with.
    v->didReadBytes(&x, 1, ParamStateSuccess);
    fnd::testing::pumpMain();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].who, 2);
}

TEST_F(ParamValueTest, CopyingOutClampsToTheValue) {
    auto v = make({{"length", 2}, {"type", 1}});
    const std::uint8_t in[2] = {1, 2};
    v->didReadBytes(in, 2, ParamStateSuccess);
    std::uint8_t out[4] = {9, 9, 9, 9};
    v->readBytesValue(out, 4);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    // Four bytes were asked for but the value has two, so the rest of the buffer keeps its 9s.
    EXPECT_EQ(out[2], 9);
    v->readBytesValue(nullptr, 2);  // logged, nothing copied
}

}  // namespace
