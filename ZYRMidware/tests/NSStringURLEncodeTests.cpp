/*
 * Checks urlencode against a table of texts and expected encodings, covering kept characters,
 * reserved ones, multi-byte UTF-8 and raw bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "ZYRMidware/ZYRTool/NSStringURLEncode.h"

namespace {

TEST(NSStringURLEncode, KeepsUnreservedAndWritesEveryOtherByteAsUpperCaseHex) {
    // The last text is built with an explicit length of 3, because a plain literal would end at
    // its leading zero byte.
    const struct {
        std::string text, encoded;
    } cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"p&q=r", "p%26q%3Dr"},
        {"+/?#%", "%2B%2F%3F%23%25"},
        {"\xC3\xA9", "%C3%A9"},                   // é as its two UTF-8 bytes
        {"\xE6\x89\x8B", "%E6%89%8B"},            // a CJK character, three bytes
        {std::string("\0\x7F\xFF", 3), "%00%7F%FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(urlencode(c.text), c.encoded) << c.text;
}

}  // namespace
