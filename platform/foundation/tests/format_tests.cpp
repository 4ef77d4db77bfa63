/*
 * Exercises printf-like formatting of typed values, the reading of numbers from text, and the
 * escaping of text for output. The three are separate functions, checked mostly through tables of
 * input and expected result. Much of the weight lies on input that C leaves undefined or treats
 * differently: arguments that are missing or of another kind, numbers out of range, and broken
 * UTF-8.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "fnd/Format.h"

using fnd::Value;

TEST(Format, SystemPatterns) {
    EXPECT_EQ(fnd::format("%@_dispatch_queue", "com.zyr.video"), "com.zyr.video_dispatch_queue");
    EXPECT_EQ(fnd::format("%04u", 7u), "0007");
    EXPECT_EQ(fnd::format("%04u", 123456u), "123456");
    // The first two percent signs give a literal one, and %02X then prints the byte as two digits,
    // as in a URL escape.
    EXPECT_EQ(fnd::format("%%%02X", 0x0A), "%0A");
    EXPECT_EQ(fnd::format("%@-%@", "ZYRCameraLogic", "isoValue"), "ZYRCameraLogic-isoValue");
    EXPECT_EQ(fnd::format("%@.cah", "ZYRData"), "ZYRData.cah");
    EXPECT_EQ(fnd::format("%0.6f,%0.6f,%d", 39.90742874, 116.39137268, 3), "39.907429,116.391373,3");
    EXPECT_EQ(fnd::format("prebuild_i_%d_%d_%d.264", 1, 720, 30), "prebuild_i_1_720_30.264");
}

// Arguments are values that know their own kind, unlike C varargs. A conversion that does not fit
// its argument can therefore convert it instead of misreading memory.
struct FormatCase {
    const char* format;
    std::vector<Value> args;
    const char* expected;
};

TEST(Format, ConversionsFlagsWidthsAndLengths) {
    // Length letters cut to their width: 300 - 256 = 44 for hh and 70000 - 65536 = 4464 for h.
    // Without one, 5000000000 stays whole under %d. A star takes its number from the list before
    // the value, so {4, 7} prints 7 in four columns. The sign is decided after rounding: with one
    // decimal, -0.04 becomes 0.0, but -0.06 becomes -0.1.
    const FormatCase cases[] = {
        {"%d|%i", {-42, 17}, "-42|17"},
        {"%5d|%-5d|%+d|% d", {42, 42, 42, 42}, "   42|42   |+42| 42"},
        {"%05.1f", {3.14159}, "003.1"},
        {"%x %X %o %#x", {255, 255, 8, 255}, "ff FF 10 0xff"},
        {"%u", {-1}, "4294967295"},  // a negative int prints its 32-bit pattern
        {"%x", {-1}, "ffffffff"},
        {"%lx", {-1}, "ffffffffffffffff"},
        {"%llu", {18446744073709551615ull}, "18446744073709551615"},
        {"%lld", {-9223372036854775807ll - 1}, "-9223372036854775808"},
        {"%d", {5000000000ll}, "5000000000"},  // wide values are never cut silently
        {"%hhd|%hhu|%hd|%hu", {300, 300, 70000, 70000}, "44|44|4464|4464"},
        {"%zu|%ld", {12u, 13}, "12|13"},
        {"%e|%g|%G", {12345.678, 0.0001, 1e20}, "1.234568e+04|0.0001|1E+20"},
        {"%.3s|%5s|%-5s|", {"abcdef", "ab", "ab"}, "abc|   ab|ab   |"},
        {"%c%c", {'O', 'K'}, "OK"},
        {"%*d|%-*d|%.*f", {4, 7, 3, 7, 2, 2.5}, "   7|7  |2.50"},
        {"%2$@ %1$@", {"world", "hello"}, "hello world"},
        {"%d%%", {50}, "50%"},
        {"%s", {12}, "12"},          // numbers given to %s print as text
        {"%d", {"  -12abc"}, "-12"},  // strings given to %d read as numbers
        {"%f", {true}, "1.000000"},
        // No negative zero: what rounds to zero is written as zero, the rest keeps its sign.
        {"%.1f|%.1f|%.2f|%5.1f|%.1f|%.0f", {-0.04, -0.0, -0.004, -0.01, -0.06, -0.4}, "0.0|0.0|0.00|  0.0|-0.1|0"},
    };
    for (const auto& c : cases) EXPECT_EQ(fnd::formatv(c.format, c.args), c.expected) << c.format;
}

TEST(Format, ObjectsPrintTheirDescription) {
    EXPECT_EQ(fnd::format("%@", 12), "12");
    EXPECT_EQ(fnd::format("%@", 2.5), "2.5");
    // The expected text comes from description() itself, so this test fixes only the agreement
    // between the two and not how a null value is spelled.
    EXPECT_EQ(fnd::format("[%@]", Value()), "[" + Value().description() + "]");
    const Value list(fnd::Array{Value(1), Value("a")});
    EXPECT_EQ(fnd::format("%@", list), list.description());
    EXPECT_EQ(fnd::format("%8@|%-8@|", "ab", "ab"), "      ab|ab      |");
}

TEST(Format, MissingArgumentsAndBadConversions) {
    // A conversion without an argument prints nothing, and the text around it stays.
    EXPECT_EQ(fnd::format("a%@b%dc"), "abc");
    EXPECT_EQ(fnd::format("%d and %d", 1), "1 and ");
    EXPECT_EQ(fnd::format("%n%k", 1), "%n%k");  // %n never writes anywhere
    EXPECT_EQ(fnd::format("100%"), "100%");
    // A pattern that ends within a conversion is copied as written, and the formatter must not
    // read past its end.
    EXPECT_EQ(fnd::format("%5"), "%5");
    EXPECT_EQ(fnd::format("%%"), "%");
}

TEST(Format, Utf8PassesUntouched) {
    EXPECT_EQ(fnd::format("飞行记录 %@：%d 米", "中文名", 120), "飞行记录 中文名：120 米");
    // Widths count characters; precision cuts on a character boundary.
    EXPECT_EQ(fnd::format("%4@|", "中文"), "  中文|");
    // Precision counts bytes here. Each of these characters takes three, so a limit of 4 holds one
    // whole character, and the first byte of the next is left out rather than printed alone.
    EXPECT_EQ(fnd::format("%.4s|", "中文"), "中|");
    EXPECT_EQ(fnd::format("%C", 0x4E2D), "中");
}

TEST(Format, LargeOutput) {
    const std::string big(5000, 'x');
    // Long results must come out whole, whether the length comes from an argument or, as in the
    // next line, from padding.
    EXPECT_EQ(fnd::format("%@", big), big);
    EXPECT_EQ(fnd::format("%300d", 1).size(), 300u);
}

TEST(NumberReading, IntValueRules) {
    struct Case {
        const char* text;
        long long expected;
    };
    // Leading white space and one sign are accepted, then digits up to the first other character.
    // A space after the sign leaves no digits, so "  - 5" is 0. "0x1F" stops at the x, and
    // full-width digits do not count as digits.
    const Case cases[] = {
        {"42", 42},     {"  42", 42},    {"\t\n-17x", -17}, {"+8", 8},        {"12.9", 12},
        {"abc", 0},     {"", 0},         {"-", 0},          {"  - 5", 0},     {"0x1F", 0},
        {"007", 7},     {"3 4", 3},      {"１２", 0},       {"-0", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fnd::longLongValue(c.text), c.expected) << c.text;
        EXPECT_EQ(fnd::intValue(c.text), static_cast<int>(c.expected)) << c.text;
    }
    // The value fits in a long long but not in an int, so it has to be clamped; a plain cast would
    // keep only the low bits.
    EXPECT_EQ(fnd::intValue("99999999999"), INT_MAX);
    EXPECT_EQ(fnd::intValue("-99999999999"), INT_MIN);
    EXPECT_EQ(fnd::longLongValue("9223372036854775807"), LLONG_MAX);
    EXPECT_EQ(fnd::longLongValue("-9223372036854775808"), LLONG_MIN);
    EXPECT_EQ(fnd::longLongValue("99999999999999999999999"), LLONG_MAX);
    EXPECT_EQ(fnd::longLongValue("-99999999999999999999999"), LLONG_MIN);
}

TEST(NumberReading, DoubleValueRules) {
    struct Case {
        const char* text;
        double expected;
    };
    // An exponent without digits is ignored, so "1e" is 1. A comma ends the number, since the
    // decimal mark is a point. The words inf and nan and the hexadecimal form, which strtod would
    // accept, give 0 here.
    const Case cases[] = {
        {"3.25", 3.25},  {"  -0.5m", -0.5}, {".5", 0.5},    {"5.", 5.0},      {"1e3", 1000.0},
        {"1e", 1.0},     {"2E-2x", 0.02},   {"abc", 0.0},   {".", 0.0},       {"+.25", 0.25},
        {"1,5", 1.0},    {"inf", 0.0},      {"nan", 0.0},   {"0x10", 0.0},    {"", 0.0},
        {"1e-400", 0.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(fnd::doubleValue(c.text), c.expected) << c.text;
    // Too large a number becomes an infinity with its sign, while the too small 1e-400 in the
    // table becomes 0.
    EXPECT_TRUE(std::isinf(fnd::doubleValue("1e400")));
    EXPECT_TRUE(std::isinf(fnd::doubleValue("-1e400")) && fnd::doubleValue("-1e400") < 0);
    EXPECT_FLOAT_EQ(fnd::floatValue(" 320.5 px"), 320.5f);
}

TEST(Printable, ControlCharactersAndBrokenUtf8AreEscaped) {
    struct Case {
        // A view carries its length, so the row with the sv suffix keeps the text after its zero
        // byte. A plain C string would end there.
        std::string_view text;
        const char* expected;
    };
    using namespace std::string_view_literals;
    // A backslash is doubled, so text that already contains \x0a cannot be mistaken for an escaped
    // line feed. Valid UTF-8 passes unchanged, but a C1 control is escaped byte by byte although
    // its encoding is valid. Its literal is split in two because a hex escape in C++ would also
    // take the 2 that follows as a digit.
    const Case cases[] = {
        {"RC", "RC"},
        {"", ""},
        // A name that would start a forged line of its own.
        {"x\nZYRServiceNotificationSuccess", "x\\x0aZYRServiceNotificationSuccess"},
        {"\x1b[2J\r\t", "\\x1b[2J\\x0d\\x09"},
        {"a\\x0a", "a\\\\x0a"},
        {"nul\0end"sv, "nul\\x00end"},
        {"\x7f", "\\x7f"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x81", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x81"},
        // C1 controls (CSI), lone, truncated, overlong and surrogate sequences.
        {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},
        {"\x9b", "\\x9b"},
        {"\xe2\x82", "\\xe2\\x82"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xff", "\\xff"},
    };
    // The failure message is escaped as well, so a failing row does not send raw control
    // characters to the terminal.
    for (const auto& c : cases) EXPECT_EQ(fnd::printable(c.text), c.expected) << fnd::printable(c.text);
}
