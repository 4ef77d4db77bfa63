/*
 * Runs hexadecimalString over a table of inputs: empty data gives an empty string, and a byte
 * below 0x10 keeps its leading zero, so 0x0a gives 0a.
 */
#include <gtest/gtest.h>

#include <string>

#include "fnd/Data.h"
#include "video/NSDataZYRConversion.h"

namespace {

TEST(NSDataZYRConversion, TwoLowerCaseDigitsPerByteInOrder) {
    const struct {
        fnd::Data bytes;
        std::string hex;
    } cases[] = {
        {fnd::Data(), ""},
        {fnd::Data{0x00}, "00"},
        {fnd::Data{0x0a, 0xff, 0x10}, "0aff10"},
        {fnd::Data{0xde, 0xad, 0xbe, 0xef, 0x01}, "deadbeef01"},
    };
    for (const auto& c : cases) EXPECT_EQ(hexadecimalString(c.bytes), c.hex);
}

}  // namespace
