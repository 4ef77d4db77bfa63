/*
 * Pins the parameter name hash to known values and checks the table that keeps a small number
 * under each hash. Colliding names, wrap-around, growth and clearing are covered. Lookups go by
 * hash alone, so a displaced entry has to be found at the next free value.
 */
#include <gtest/gtest.h>

#include <string>

#include "protocol/params/MCParamHashList.h"

namespace {

TEST(MCParamHashListTest, NameHashes) {
    EXPECT_EQ(MCParamNameHash("a"), 97u);
    EXPECT_EQ(MCParamNameHash("ab"), 24930u);
    EXPECT_EQ(MCParamNameHash("abc"), 6382179u);
    EXPECT_EQ(MCParamNameHash("abcd"), 1633837924u);
    // The hash is taken modulo 4294967291: 1633837924 * 256 + 101 = 418262508645, and less 97
    // times the modulus that leaves 1650681418.
    EXPECT_EQ(MCParamNameHash("abcde"), 1650681418u);
    EXPECT_EQ(MCParamNameHash(""), 0u);
}

TEST(MCParamHashListTest, CollisionGetsReservedHashAndTableHoldsTheNext) {
    MCParamHashList list;
    EXPECT_EQ(list.insert("ab", 1), 24930u);
    EXPECT_EQ(list.insert(std::string("\0ab", 3), 2), MCParamHashList::kConflictHash);  // same hash as "ab"
    EXPECT_EQ(list.find(24930u), 1);
    EXPECT_EQ(list.find(24931u), 2);
    EXPECT_EQ(list.find(5u), MCParamHashList::kNotFound);
}

TEST(MCParamHashListTest, CollisionWrapsBelowTheModulus) {
    // Two names hashing to the largest value: the second wraps to 0.
    MCParamHashList list;
    const std::string a = "\xff\xff\xff\xfa";  // 4294967290, below the modulus
    ASSERT_EQ(MCParamNameHash(a), 4294967290u);
    EXPECT_EQ(list.insert(a, 7), 4294967290u);
    EXPECT_EQ(list.insert(std::string("\x00", 1) + a, 8), MCParamHashList::kConflictHash);
    EXPECT_EQ(list.find(0u), 8);
}

TEST(MCParamHashListTest, GrowsAndStaysSorted) {
    MCParamHashList list;
    // 7919 shares no factor with 1000, so the 257 names are distinct and arrive unsorted: 0, 919,
    // 838.
    for (int i = 0; i < 257; ++i) list.insert("param_" + std::to_string((i * 7919) % 1000), static_cast<std::uint16_t>(i));
    EXPECT_EQ(list.listNum(), 257u);
    EXPECT_EQ(list.listCapacity(), 512u);
    for (std::uint32_t i = 1; i < list.listNum(); ++i) EXPECT_LT(list.list()[i - 1].hashValue, list.list()[i].hashValue);
    EXPECT_EQ(list.find(MCParamNameHash("param_0")), 0);
    list.clear();
    EXPECT_EQ(list.listNum(), 0u);
    EXPECT_EQ(list.listCapacity(), 0u);
}

}  // namespace
