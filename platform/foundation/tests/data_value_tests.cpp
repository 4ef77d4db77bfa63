/*
 * Exercises a byte buffer and a variant value with its ordered dictionary by editing small
 * literals and comparing the outcome. Hex text is both the input and the expected output, so an
 * edit can be followed byte by byte. The tests use no fixture and share no state, so they can run
 * in any order.
 */
#include <gtest/gtest.h>

#include "fnd/Data.h"
#include "fnd/Value.h"

using fnd::Data;
using fnd::Value;

TEST(Data, EditingKeepsTheBytesAround) {
    Data d = Data::fromHex("00 11 22 33 44");
    d.replace(1, 2, "\xAA\xBB\xCC", 3);
    EXPECT_EQ(d.toHex(), "00aabbcc3344");
    d.erase(0, 2);
    EXPECT_EQ(d.toHex(), "bbcc3344");
    d.replace(10, 5, "\x01", 1);  // past the end appends
    EXPECT_EQ(d.toHex(), "bbcc334401");
    EXPECT_EQ(d.subdata(3, 100).toHex(), "4401");
    EXPECT_TRUE(d.subdata(9, 1).empty());
}

TEST(Data, FindAndHex) {
    Data d = Data::fromHex("55aa5555aa55aa");
    // The attempt at 0 matches three bytes and fails on the fourth (55 aa 55 55), so the search
    // has to resume within bytes it has already looked at. The full match starts at 3.
    EXPECT_EQ(d.find(Data::fromHex("55aa55aa")), 3u);
    EXPECT_EQ(d.find(Data::fromHex("aa"), 2), 4u);
    EXPECT_EQ(d.find(Data::fromHex("ff")), Data::npos);
    EXPECT_TRUE(Data::fromHex("abc").empty());  // odd digit count is rejected
    EXPECT_TRUE(Data::fromHex("zz").empty());
}

TEST(Value, NumbersConvertAndCompareAcrossKinds) {
    EXPECT_EQ(Value(3), Value(3u));
    EXPECT_EQ(Value(3), Value(3.0));
    // Converted to unsigned, -1 has the same bits as UINT64_MAX, so the comparison has to consider
    // the sign.
    EXPECT_FALSE(Value(-1) == Value(UINT64_MAX));
    EXPECT_EQ(Value("42abc").toInt(), 42);
    EXPECT_EQ(Value(2.9).toInt(), 2);
    EXPECT_EQ(Value(true).toInt(), 1);
    EXPECT_EQ(Value(UINT64_MAX).toUInt(), UINT64_MAX);
    EXPECT_EQ(Value(0.5).toString(), "0.5");
    EXPECT_EQ(Value("x").toInt(7), 0);  // strings parse; no digits is 0
    EXPECT_EQ(Value().toInt(7), 7);
}

TEST(Value, DictionaryKeepsOrderAndComparesBySet) {
    fnd::Dictionary a{{"b", 1}, {"a", 2}};
    a["c"] = Value("x");
    EXPECT_EQ(a.keys(), (std::vector<std::string>{"b", "a", "c"}));
    fnd::Dictionary b{{"a", 2}, {"c", "x"}, {"b", 1}};
    // The key orders here are b, a, c and a, c, b. Equality ignores them.
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a.erase("a"));
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(Value(b)["missing"].isNull());
}

TEST(Value, CopiesDoNotShareMutations) {
    Value v{fnd::Array{1, 2}};
    Value copy = v;
    v.mutableArray().push_back(3);
    EXPECT_EQ(copy.array().size(), 2u);
    EXPECT_EQ(v.array().size(), 3u);
    EXPECT_EQ(Value(Data::fromHex("0102")).description(), "<0102>");
}

TEST(Value, LargeDictionariesStayIndexedThroughEdits) {
    fnd::Dictionary d;
    for (int i = 0; i < 50000; ++i) d.set("k" + std::to_string(i), i);
    EXPECT_EQ(d["k49999"].toInt(), 49999);
    EXPECT_TRUE(d.erase("k10"));
    EXPECT_FALSE(d.contains("k10"));
    EXPECT_EQ(d["k11"].toInt(), 11);  // positions after the erased key moved
    d["k10"] = 5;
    // A key set again after its removal goes to the end and does not return to its old place.
    EXPECT_EQ(d.keys().back(), "k10");
    fnd::Dictionary copy = d;
    EXPECT_EQ(copy["k49999"].toInt(), 49999);
}
