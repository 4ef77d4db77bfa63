// The shared link contract: byte search, status bits and the base service.
#include <gtest/gtest.h>

#include <vector>

#include "ZYRMidware/ZYRComm/ZYRBaseService.h"
#include "ZYRMidware/ZYRComm/ZYRByteSearch.h"

namespace {

// One row of the table: expected is the index of the first match in text, or -1 when there is
// none.
struct SearchCase {
    std::vector<std::uint8_t> text;
    std::vector<std::uint8_t> pattern;
    int expected;
};

TEST(ByteSearch, BothSearchesAgreeOnTheTable) {
    const std::vector<SearchCase> cases = {
        {{0x61, 0x62}, {0x61, 0x62, 0x63}, -1},                                 // text shorter than pattern
        {{0x55, 0xAA, 0x55, 0x55, 0xAA, 0x55, 0xAA}, {0x55, 0xAA, 0x55, 0xAA}, 3},  // overlapping start
        {{0x01, 0x02, 0x03}, {}, 0},                                            // empty pattern
        {{0x01, 0x02, 0x03}, {0x03}, 2},                                        // last byte
        {{0x01, 0x55, 0xCC, 0x55, 0xCC}, {0x55, 0xCC}, 1},                      // first of two
        {{0x55, 0x55, 0x55, 0xCC}, {0x55, 0x55, 0xCC}, 1},                      // restart after a near match
        {{0x01, 0x02, 0x03}, {0x01, 0x02, 0x03}, 0},                            // the whole text
        {{0x01, 0x02, 0x03}, {0x02, 0x04}, -1},                                 // none
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        // Adds the row's index to a failure message, since the rows have no names of their own.
        SCOPED_TRACE(i);
        EXPECT_EQ(zyr_find_bytes(c.text.data(), static_cast<int>(c.text.size()), c.pattern.data(),
                                 static_cast<int>(c.pattern.size())),
                  c.expected);
        // One byte longer than the text, as the search requires; the 0x11 filling shows that it
        // sets up the table itself and does not count on zeroes.
        std::vector<std::uint8_t> table(c.text.size() + 1, 0x11);
        EXPECT_EQ(zyr_kmp_search(c.text.data(), static_cast<int>(c.text.size()), c.pattern.data(),
                                 static_cast<int>(c.pattern.size()), table.data()),
                  c.expected);
    }
}

// Each pattern entry holds the last index of the longest pattern start that also ends there, in
// one byte, so -1 reads as 0xFF. Entry 3 is 1 because 55 AA at 2 and 3 repeats 55 AA at 0 and 1.
TEST(ByteSearchKmp, FailureTableIsFilledAsDescribed) {
    const std::uint8_t text[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const std::uint8_t pattern[] = {0x55, 0xAA, 0x55, 0xAA};
    std::uint8_t table[9];
    // Zeroed beforehand, so the 0xFF in the last five entries must have been written by the
    // search.
    std::fill(std::begin(table), std::end(table), 0x00);
    EXPECT_EQ(zyr_kmp_search(text, 8, pattern, 4, table), -1);
    // -1, -1, 0, 1 for the pattern; the rest of the table stays 0xFF.
    const std::uint8_t expected[9] = {0xFF, 0xFF, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(table[i], expected[i]) << i;
}

// A text of 2 bytes goes with a table of 3, so the fourth byte is a guard: entries for all 6
// pattern bytes would overwrite the 0x42.
TEST(ByteSearchKmp, PatternLongerThanTheTableIsRefusedWithoutWritingPastIt) {
    const std::uint8_t text[] = {0x01, 0x02};
    const std::uint8_t pattern[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    std::uint8_t table[4] = {0, 0, 0, 0x42};
    EXPECT_EQ(zyr_kmp_search(text, 2, pattern, 6, table), -1);
    EXPECT_EQ(table[3], 0x42);
}

// A service whose transitions the test drives.
class FakeService : public ZYRBaseService {
public:
    FakeService() : ZYRBaseService(ZYRServiceTypeMFI) {}
    void begin() { setStatus(ZYRServiceStatusBit::isInit | ZYRServiceStatusBit::isConnecting); }
    void connected() { markConnected(); }
    void broke() { markBroken(); }
};

// Connecting drops 0x04 and adds 0x62, which turns 0x05 into 0x63; the break leaves 0x01 alone.
TEST(BaseService, ConnectThenBreakGoesFrom05To63To01) {
    FakeService s;
    EXPECT_EQ(s.status(), 0);
    EXPECT_EQ(s.serviceType(), 16u);
    s.begin();
    EXPECT_EQ(s.status(), 0x05);
    s.connected();
    EXPECT_EQ(s.status(), 0x63);
    s.broke();
    EXPECT_EQ(s.status(), 0x01);
}

// A refused pause returns false and leaves 0x05 as it was. An accepted one adds 0x10 (0x63 to
// 0x73) and resume takes it off again, so the second resume is refused.
TEST(BaseService, PauseNeedsAConnectionAndResumeAPause) {
    FakeService s;
    s.begin();
    EXPECT_FALSE(s.pause());
    EXPECT_EQ(s.status(), 0x05);
    EXPECT_FALSE(s.resume());
    s.connected();
    EXPECT_TRUE(s.pause());
    EXPECT_EQ(s.status(), 0x73);
    EXPECT_TRUE(s.resume());
    EXPECT_EQ(s.status(), 0x63);
    EXPECT_FALSE(s.resume());
    // A pause survives a connection: the keep mask holds it.
    EXPECT_TRUE(s.pause());
    // No resume comes in between, so the pause bit checked at the end was carried through the
    // break and the new connection.
    s.broke();
    s.connected();
    EXPECT_TRUE(s.hasStatus(ZYRServiceStatusBit::isPause));
}

// The base class answers true with no link behind it, so true from these calls says nothing about
// a transport.
TEST(BaseService, DefaultsAndTexts) {
    ZYRBaseService s;
    EXPECT_EQ(s.serviceType(), 0u);
    EXPECT_TRUE(s.writeData(fnd::Data{1}));
    EXPECT_TRUE(s.start());
    EXPECT_TRUE(s.close());
    EXPECT_EQ(ZYRBaseService::eventName(0), "连接成功");
    EXPECT_EQ(ZYRBaseService::eventName(1), "连接被外部中断");
    EXPECT_EQ(ZYRBaseService::eventName(2), "连接失败");
    EXPECT_EQ(ZYRBaseService::eventName(3), "连接关闭");
    // A number past the last event gives an empty text.
    EXPECT_EQ(ZYRBaseService::eventName(4), "");
    EXPECT_NE(s.statusString().find("已连接?NO 正在连接?NO 暂停?NO 正在关闭?NO"), std::string::npos);
}

}  // namespace
