/*
 * Formats typed values with printf-style patterns, reads numbers from the start of a text, and
 * escapes text for display. formatv parses each conversion into a Conversion, picks its argument
 * and hands both to a helper that appends to the output. Numeric helpers rebuild a C format whose
 * length modifier fits the type they pass and leave the digits to snprintf; text helpers do their
 * own cutting and padding. Argument positions are checked against the list, and unknown
 * conversions are copied as text. The number readers stop at the first character that does not fit
 * and clamp values out of range.
 */
#include "fnd/Format.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

#include "Utf8.h"

namespace fnd {

namespace {

// -1 means not given, which differs from 0: "%.0f" writes no decimals, while "%f" writes six.
struct Conversion {
    std::string flags;
    int width = -1;
    int precision = -1;
    std::string length;  // "", "hh", "h", "l", "ll", "z", "j", "t", "q", "L"
    char conversion = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Moves i past all the digits but stops adding once n has reached 100000, so the result is at most
// 999999 and cannot overflow. Without digits it gives 0, which is what a bare "." means as a
// precision in C.
int readNumber(std::string_view f, std::size_t& i) {
    long long n = 0;
    while (i < f.size() && isDigit(f[i])) {
        if (n < 100000) n = n * 10 + (f[i] - '0');
        ++i;
    }
    return static_cast<int>(n);
}

// The C conversion rebuilt without the length modifier; the caller
// adds the one that fits the argument it passes.
std::string cFormat(const Conversion& s, const char* length, char conversion) {
    // Flags "-", width 8, precision 2, length "ll" and 'd' give "%-8.2lld".
    std::string out = "%";
    out += s.flags;
    if (s.width >= 0) out += std::to_string(s.width);
    if (s.precision >= 0) out += "." + std::to_string(s.precision);
    out += length;
    out += conversion;
    return out;
}

// snprintf returns the full length even when the buffer is too small, so the second pass can size
// its string exactly, with one more byte for the closing NUL that is not copied out. T must fit
// the length modifier in the format, because a variadic call does not convert it.
template <class T>
void appendC(std::string& out, const std::string& format, T value) {
    char buf[128];
    const int n = std::snprintf(buf, sizeof buf, format.c_str(), value);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof buf) {
        out.append(buf, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), format.c_str(), value);
    out.append(big.data(), static_cast<std::size_t>(n));
}

// A negative value that rounds to zero at the format's precision is written
// as zero: "-0.0 M" on the ground says nothing a pilot can use.
void appendFloating(std::string& out, const std::string& format, double value) {
    std::string text;
    appendC(text, format, value);
    // -0.04 with "%.1f" gives "-0.0", which has no digit from 1 to 9, so it is written again from
    // 0.0 with the same width and flags. Negative infinity and NaN have no such digit either; the
    // letter test leaves them alone.
    if (std::signbit(value) && text.find('-') != std::string::npos &&
        text.find_first_of("123456789") == std::string::npos && text.find_first_of("iInN") == std::string::npos) {
        text.clear();
        appendC(text, format, 0.0);
    }
    out += text;
}

// Text conversions: precision cuts (on a character boundary), width pads
// with blanks counted in characters.
void appendText(std::string& out, const Conversion& s, std::string_view text) {
    // The cut comes before the count, so the padding fits what is written: "%5.2s" with "abc"
    // gives three blanks and "ab".
    if (s.precision >= 0) text = utf8::prefixBytes(text, static_cast<std::size_t>(s.precision));
    const std::size_t chars = utf8::length(text);
    // The comparison guards the subtraction, which is unsigned and would wrap for text longer than
    // the width.
    const std::size_t pad = s.width > 0 && static_cast<std::size_t>(s.width) > chars
                                ? static_cast<std::size_t>(s.width) - chars
                                : 0;
    const bool left = s.flags.find('-') != std::string::npos;
    if (!left) out.append(pad, ' ');
    out.append(text);
    if (left) out.append(pad, ' ');
}

void appendSigned(std::string& out, const Conversion& s, const Value& arg) {
    // An unsigned value above LLONG_MAX comes out negative, as its bits would in C.
    long long v = arg.type() == Value::Type::UInt ? static_cast<long long>(arg.toUInt())
                                                  : static_cast<long long>(arg.toInt());
    // hh and h keep only the low bits, as in C: 300 with "%hhd" prints 44.
    if (s.length == "hh") v = static_cast<signed char>(v);
    else if (s.length == "h") v = static_cast<short>(v);
    // Without a modifier a value beyond 32 bits prints whole rather than cut.
    appendC(out, cFormat(s, "ll", s.conversion), v);
}

void appendUnsigned(std::string& out, const Conversion& s, const Value& arg) {
    unsigned long long u = 0;
    if (arg.type() == Value::Type::UInt) {
        u = arg.toUInt();
    } else {
        // -1 prints as 4294967295 with "%u" but as 18446744073709551615 with "%lu". Values below
        // INT_MIN keep all 64 bits even without a modifier.
        const long long v = static_cast<long long>(arg.toInt());
        u = static_cast<unsigned long long>(v);
        // A negative int with %u/%x prints as its 32-bit pattern, as in C.
        if (s.length.empty() && v < 0 && v >= INT_MIN) u = static_cast<unsigned>(v);
    }
    if (s.length == "hh") u = static_cast<unsigned char>(u);
    else if (s.length == "h") u = static_cast<unsigned short>(u);
    appendC(out, cFormat(s, "ll", s.conversion), u);
}

void appendCharacter(std::string& out, const Conversion& s, const Value& arg) {
    const long long code = static_cast<long long>(arg.toInt());
    std::string text;
    // Codes outside 1 to 0x10FFFF add no character, but the width still counts: "%3c" with 0 gives
    // three blanks.
    if (code > 0 && code <= 0x10FFFF) utf8::append(text, static_cast<char32_t>(code));
    Conversion noPrecision = s;
    // A precision would be taken as a cut by appendText, and "%.0c" would lose its character.
    noPrecision.precision = -1;
    appendText(out, noPrecision, text);
}

// Serves "%s", where strings and numbers appear as their plain value; "%@" goes straight to
// description().
std::string stringOf(const Value& arg) {
    if (arg.isString()) return arg.string();
    if (arg.isNumber()) return arg.toString();
    return arg.description();
}

}  // namespace

// A conversion whose argument is missing writes nothing, not even its padding, and the rest of the
// format is still processed.
std::string formatv(std::string_view f, const std::vector<Value>& args) {
    std::string out;
    out.reserve(f.size() + 16);
    std::size_t nextArg = 0;
    std::size_t i = 0;
    while (i < f.size()) {
        if (f[i] != '%') {
            const std::size_t p = f.find('%', i);
            const std::size_t end = p == std::string_view::npos ? f.size() : p;
            out.append(f.substr(i, end - i));
            i = end;
            continue;
        }
        const std::size_t start = i++;
        // A single '%' at the very end is plain text.
        if (i >= f.size()) {
            out += '%';
            break;
        }
        if (f[i] == '%') {
            out += '%';
            ++i;
            continue;
        }

        // Optional "n$" argument position.
        long position = -1;
        {
            // Digits here can be a position or a width, and only a following '$' tells which. So j
            // looks ahead and i moves only if it is a position; in "%5d" the 5 is read again below
            // as the width.
            std::size_t j = i;
            const int n = readNumber(f, j);
            if (j > i && j < f.size() && f[j] == '$' && n > 0) {
                position = n - 1;
                i = j + 1;
            }
        }
        // A numbered argument does not advance the running count: "%2$s %s" with "a" and "b"
        // writes "b a".
        auto take = [&]() -> const Value* {
            const std::size_t idx = position >= 0 ? static_cast<std::size_t>(position) : nextArg++;
            return idx < args.size() ? &args[idx] : nullptr;
        };
        // A '*' draws from the running count even when the conversion itself has a position.
        auto takeSequential = [&]() -> const Value* {
            const std::size_t idx = nextArg++;
            return idx < args.size() ? &args[idx] : nullptr;
        };

        Conversion s;
        while (i < f.size() && std::string_view("-+ #0'").find(f[i]) != std::string_view::npos) {
            // Repeated flags are stored once, so a long row of them does not lengthen the C
            // format.
            if (s.flags.find(f[i]) == std::string::npos) s.flags += f[i];
            ++i;
        }
        if (i < f.size() && f[i] == '*') {
            ++i;
            const Value* w = takeSequential();
            long long wv = w ? static_cast<long long>(w->toInt()) : 0;
            // A negative '*' width means left alignment, as in C: -8 becomes the flag '-' and
            // width 8.
            if (wv < 0) {
                if (s.flags.find('-') == std::string::npos) s.flags += '-';
                wv = -wv;
            }
            // The cap keeps a stray argument from asking for gigabytes of padding.
            s.width = static_cast<int>(wv > 100000 ? 100000 : wv);
        } else if (i < f.size() && isDigit(f[i])) {
            s.width = readNumber(f, i);
        }
        if (i < f.size() && f[i] == '.') {
            ++i;
            if (i < f.size() && f[i] == '*') {
                ++i;
                const Value* p = takeSequential();
                const long long pv = p ? static_cast<long long>(p->toInt()) : 0;
                // A negative '*' precision counts as not given, as in C.
                s.precision = pv < 0 ? -1 : static_cast<int>(pv > 100000 ? 100000 : pv);
            } else {
                s.precision = readNumber(f, i);
            }
        }
        // The integer helpers tell apart only hh, h and no modifier; the other lengths all pass
        // the full 64-bit value.
        if (i < f.size()) {
            if (f.compare(i, 2, "hh") == 0 || f.compare(i, 2, "ll") == 0) {
                s.length = std::string(f.substr(i, 2));
                i += 2;
            } else if (std::string_view("hlqzjtL").find(f[i]) != std::string_view::npos) {
                s.length = std::string(1, f[i]);
                ++i;
            }
        }
        // The format ended inside a conversion, so everything from its '%' is copied: "%-5" stays
        // "%-5".
        if (i >= f.size()) {
            out.append(f.substr(start));
            break;
        }
        s.conversion = f[i++];

        switch (s.conversion) {
            case 'd':
            case 'i':
            case 'D':
                if (const Value* a = take()) {
                    // 'D', like 'U' and 'O' below, is not a standard C conversion, so it is mapped
                    // to its lower-case form before reaching snprintf.
                    s.conversion = 'd';
                    appendSigned(out, s, *a);
                }
                break;
            case 'u':
            case 'U':
            case 'x':
            case 'X':
            case 'o':
            case 'O':
                if (const Value* a = take()) {
                    if (s.conversion == 'U') s.conversion = 'u';
                    if (s.conversion == 'O') s.conversion = 'o';
                    appendUnsigned(out, s, *a);
                }
                break;
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                // The value is passed as a double, so any length modifier from the pattern is
                // dropped.
                if (const Value* a = take()) appendFloating(out, cFormat(s, "", s.conversion), a->toDouble());
                break;
            case 'c':
            case 'C':
                if (const Value* a = take()) appendCharacter(out, s, *a);
                break;
            case 's':
            case 'S':
                if (const Value* a = take()) appendText(out, s, stringOf(*a));
                break;
            case '@':
                if (const Value* a = take()) appendText(out, s, a->description());
                break;
            case 'p':
                if (const Value* a = take()) {
                    Conversion hex = s;
                    // '#' adds the prefix, so 255 is written as 0xff.
                    hex.flags += '#';
                    hex.conversion = 'x';
                    appendC(out, cFormat(hex, "ll", 'x'), static_cast<unsigned long long>(a->toUInt()));
                }
                break;
            default:
                // Unknown conversions (and %n, which writes memory in C) stay as text.
                out.append(f.substr(start, i - start));
                break;
        }
    }
    return out;
}

namespace {

// Tests the blanks of the "C" locale directly, so the result does not depend on the current
// locale.
std::size_t skipBlanks(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r' ||
                            t[i] == '\v' || t[i] == '\f'))
        ++i;
    return i;
}

}  // namespace

// Takes blanks, one sign and digits, then stops: " -12abc" gives -12 and "abc" gives 0. Values out
// of range become LLONG_MIN or LLONG_MAX.
long long longLongValue(std::string_view text) {
    std::size_t i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The negative side reaches one further, so with a minus sign the limit is
    // 9223372036854775808.
    const unsigned long long limit =
        negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : static_cast<unsigned long long>(LLONG_MAX);
    unsigned long long acc = 0;
    bool overflow = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        const unsigned d = static_cast<unsigned>(text[i] - '0');
        // Tests before multiplying, since acc * 10 + d fits exactly when acc <= (limit - d) / 10.
        // At the last digit of 9223372036854775808, acc is 922337203685477580 and the bound is
        // 922337203685477579, so it overflows; with a minus sign the bound is one higher and it
        // fits.
        if (overflow || acc > (limit - d) / 10) {
            overflow = true;
            continue;
        }
        acc = acc * 10 + d;
    }
    if (overflow) return negative ? LLONG_MIN : LLONG_MAX;
    // The lowest value has no positive counterpart in long long, so it is returned directly
    // instead of being negated.
    if (negative) return acc == limit ? LLONG_MIN : -static_cast<long long>(acc);
    return static_cast<long long>(acc);
}

int intValue(std::string_view text) {
    const long long v = longLongValue(text);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Gathers the part that reads as a number and converts it with from_chars, which takes '.' as the
// decimal point in every locale. The sign is kept apart because from_chars accepts no leading '+'.
// Text without digits, "inf" and "nan" included, gives 0.
double doubleValue(std::string_view text) {
    std::size_t i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::string number;
    bool digits = false;
    bool nonZero = false;
    long long leadingExponent = 0;  // decimal magnitude of the mantissa, for range errors
    bool seenPoint = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            digits = true;
            if (c != '0' && !nonZero) nonZero = true;
            // Counts so that the mantissa is a fraction from 0.1 up to 1 times ten to this power:
            // "123.4" gives 3 and "0.001" gives -2.
            if (!seenPoint && nonZero) ++leadingExponent;
            if (seenPoint && !nonZero) --leadingExponent;
            number += c;
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
            number += c;
        } else {
            break;
        }
    }
    if (!digits) return 0.0;
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) expNegative = text[j++] == '-';
        // The exponent counts only if a digit follows, so "5e" and "5e+" read as 5.
        if (j < text.size() && isDigit(text[j])) {
            std::string exp = "e";
            if (expNegative) exp += '-';
            for (; j < text.size() && isDigit(text[j]); ++j) {
                exp += text[j];
                // Stops growing once it is large enough to settle the range, so a long row of
                // digits cannot overflow it.
                if (exponent < 100000) exponent = exponent * 10 + (text[j] - '0');
            }
            if (expNegative) exponent = -exponent;
            number += exp;
        }
    }
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value untouched when out of range, so the size decides: "1e400"
        // has 1 + 400 > 0 and becomes infinity, "1e-400" has 1 - 400 and becomes 0.
        value = nonZero && leadingExponent + exponent > 0 ? HUGE_VAL : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0;
    }
    return negative ? -value : value;
}

float floatValue(std::string_view text) { return static_cast<float>(doubleValue(text)); }

// Control characters and malformed UTF-8 bytes become \xNN, while other text stays readable.
// Backslashes are doubled, so a \x41 already in the text cannot be mistaken for an escape written
// here.
std::string printable(std::string_view text) {
    static const char* const hex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    auto escape = [&](unsigned char c) {
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 15];
    };
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (c == '\\') out += "\\\\";
            else if (c < 0x20 || c == 0x7f) escape(c);
            else out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The length and the lowest code point of a well-formed sequence.
        std::size_t len = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? (c <= 0xef ? 3 : 0) : c >= 0xc2 ? 2 : 0;
        // Keeps the payload bits of the first byte; the loop adds six from each further byte. e2
        // 82 ac gives 2, then 0x82, then 0x20ac, the euro sign.
        char32_t cp = len == 4 ? c & 0x07 : len == 3 ? c & 0x0f : c & 0x1f;
        // The length test comes before the loop, so a sequence cut off by the end of the text is
        // not read past it.
        bool ok = len != 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xc0) != 0x80) ok = false;
            cp = (cp << 6) | (p[i + k] & 0x3f);
        }
        const char32_t lowest = len == 4 ? 0x10000 : len == 3 ? 0x800 : 0x80;
        // Refuses overlong forms such as e0 80 80, UTF-16 surrogates and values beyond Unicode.
        // U+0080 to U+009F are well formed but are control characters, so they are escaped too.
        ok = ok && cp >= lowest && cp <= 0x10ffff && !(cp >= 0xd800 && cp <= 0xdfff) && !(cp >= 0x80 && cp <= 0x9f);
        if (!ok) {
            // Escapes one byte and starts again at the next, so valid text after a broken sequence
            // survives: e2 82 41 gives \xe2\x82A.
            escape(c);
            ++i;
            continue;
        }
        out.append(text.data() + i, len);
        i += len;
    }
    return out;
}

}  // namespace fnd
