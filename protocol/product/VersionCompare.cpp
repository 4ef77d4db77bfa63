/*
 * Decides which of two dotted versions is newer by splitting both and comparing number by number
 * from the left. The first difference decides; so 1.9 against 1.10 gives 1, because 9 is less than
 * 10.
 */
#include "protocol/product/VersionCompare.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace {

// The parts are views into the caller's text, which must outlive them. Empty text yields one empty
// part, not none, and "1." yields "1" and an empty part.
std::vector<std::string_view> versionComponents(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

// The platform's intValue: blanks, a sign, the leading digits, clamped to int.
int componentValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\f' || text[i] == '\v'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping on each digit keeps the 64-bit product from overflowing. The limit is INT_MAX +
        // 1 so that -2147483648 can still be reached.
        if (value > static_cast<std::int64_t>(INT_MAX) + 1) value = static_cast<std::int64_t>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

int compareToVersion(std::string_view receiver, std::optional<std::string_view> other) {
    const auto mine = versionComponents(receiver);
    // No argument means no parts and the loop is skipped, whereas an empty string has one part
    // worth 0 and equals "0".
    const auto theirs = other ? versionComponents(*other) : std::vector<std::string_view>{};
    const std::size_t shared = mine.size() < theirs.size() ? mine.size() : theirs.size();
    for (std::size_t i = 0; i < shared; ++i) {
        const int a = componentValue(mine[i]);
        const int b = componentValue(theirs[i]);
        if (a < b) return 1;
        if (a > b) return -1;
    }
    // Extra parts count even when they are zero: 1.2.0 is newer than 1.2.
    if (mine.size() > theirs.size()) return -1;
    if (mine.size() < theirs.size()) return 1;
    return 0;
}
