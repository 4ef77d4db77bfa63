/*
 * Checks how a ZYRData value bound to a Get and a Set packet class turns reads and writes into
 * frames, and replies into data or error codes. The fixture puts a capturing writer and the test
 * factory into the shared manager. A test starts a read or write, inspects the captured frame,
 * then feeds a reply and pumps the main queue, or advances the clock until the request gives up.
 */
#include <gtest/gtest.h>

#include "fnd/testing/Testing.h"
#include "protocol/ZYRDataZYRPack.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/tests/PackTestSupport.h"

using namespace packtest;

namespace {

class BoundDataTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The bind calls below take no manager, so the shared instance has to be the one that gets
        // the test's factory and writer.
        manager = ZYRPackManager::sharedInstance();
        writer = std::make_shared<CaptureWriter>();
        manager->setPackFactory(std::make_shared<TestFactory>());
        manager->setPackWriter(writer);
        value = ZYRData::create();
        bindReadingMethodWithPackClass<TestGetPack>(value);
        bindWritingMethodWithPackClass<TestSetPack>(value);
    }
    std::shared_ptr<ZYRPackManager> manager;
    std::shared_ptr<CaptureWriter> writer;
    std::shared_ptr<ZYRData> value;
    std::shared_ptr<int> owner = std::make_shared<int>(0);
};

}  // namespace

TEST_F(BoundDataTest, TwoReadsWhilePendingSendOneGetAndBothGetTheBody) {
    std::vector<std::optional<fnd::Data>> got;
    std::vector<unsigned> errors;
    auto record = [&](const std::optional<fnd::Data>& v, unsigned e) {
        got.push_back(v);
        errors.push_back(e);
    };
    readPackDataByTarget(value, owner, record);
    readPackDataByTarget(value, owner, record);
    // The second read joined the one in flight, so the single reply below has to serve both
    // callers.
    ASSERT_EQ(writer->count(), 1u);
    EXPECT_EQ(writer->frames[0][10], 17);  // the Get command
    manager->receiveCommandData(replyTo<TestGetPack>(writer->frames[0], 0, 0x5C));
    fnd::testing::pumpMain();
    ASSERT_EQ(got.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(errors[i], 0u);
        ASSERT_TRUE(got[i].has_value());
        EXPECT_EQ(*got[i], fnd::Data{0x5C});
    }
    EXPECT_EQ(currentNSData(*value), fnd::Data{0x5C});
    // A packet body fills the data form only; the number form stays null.
    EXPECT_TRUE(currentNumber(*value).isNull());
}

TEST_F(BoundDataTest, ReadThatTimesOutFailsWithError3) {
    // 99 is none of the expected codes, so it would reveal a completion that did not run.
    unsigned error = 99;
    readPackDataByTarget(value, owner, [&](const std::optional<fnd::Data>&, unsigned e) { error = e; });
    // 21 steps of 0.1 s make 2.1 s, enough for an unanswered request with default retry settings
    // to give up.
    for (int i = 0; i < 21; ++i) advance(0.1);
    EXPECT_EQ(error, 3u);
}

TEST_F(BoundDataTest, WriteCopiesTheBlockIntoTheSetBody) {
    std::vector<std::optional<fnd::Data>> seen;
    fnd::Observation seeing =
        observeSyncPackData(value, [&](const std::optional<fnd::Data>& v, unsigned) { seen.push_back(v); });
    unsigned error = 99;
    writePackData(value, fnd::Data{0xA7, 0xFF}, owner, [&](const std::optional<fnd::Data>&, unsigned e) { error = e; });
    ASSERT_EQ(writer->count(), 1u);
    const fnd::Data& f = writer->frames[0];
    // 11 bytes of header, one of body and two of CRC-16.
    ASSERT_EQ(f.size(), 14u);  // one body byte: the rest of the block is cut
    EXPECT_EQ(f[10], 16);
    EXPECT_EQ(f[11], 0xA7);
    manager->receiveCommandData(replyTo<TestSetPack>(f));
    fnd::testing::pumpMain();
    EXPECT_EQ(error, 0u);
    ASSERT_FALSE(seen.empty());
    ASSERT_TRUE(seen.back().has_value());
    // Observers get the whole block as it was written, not the one byte that was sent.
    EXPECT_EQ(*seen.back(), (fnd::Data{0xA7, 0xFF}));
}

TEST_F(BoundDataTest, WriteThatTimesOutFails) {
    unsigned error = 99;
    writePackData(value, fnd::Data{1}, owner, [&](const std::optional<fnd::Data>&, unsigned e) { error = e; });
    for (int i = 0; i < 21; ++i) advance(0.1);
    EXPECT_EQ(error, 3u);
}

TEST_F(BoundDataTest, StateConversionsTreatOnlyTheTimeOutAsFailure) {
    auto plain = ZYRData::create();
    // The empty block sends nothing, so the test itself can end each write with the state it
    // wants.
    plain->setWritingBlock([](const std::shared_ptr<ZYRData>&) {});
    struct Case { unsigned state; unsigned want; };
    // Only state 2 gives an error, 3; a write ended by state 3 still reports 0.
    for (const Case c : {Case{1, 0}, Case{2, 3}, Case{3, 0}}) {
        unsigned error = 99;
        plain->writeData(fnd::Value(7), owner, [&](const std::shared_ptr<ZYRData>&, unsigned e, const fnd::Value&) { error = e; });
        completeWritingWithPackState(plain, c.state);
        EXPECT_EQ(error, c.want) << c.state;
    }
    auto number = ZYRData::create();
    completeReadingWithData(number, fnd::Value(5), 1);
    EXPECT_EQ(currentNumber(*number), fnd::Value(5));
    EXPECT_FALSE(currentNSData(*number).has_value());
}

TEST_F(BoundDataTest, NonPacketClassIsIgnoredAndNilCompletionRefusesTheRead) {
    auto v = ZYRData::create();
    bindReadingMethodWithPackClass(v, nullptr);
    EXPECT_FALSE(v->readingBlock());
    readPackDataByTarget(value, owner, nullptr);
    EXPECT_EQ(writer->count(), 0u);
}
