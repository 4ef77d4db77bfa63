#include "ZYRMidware/ZYRComm/ZYRByteSearch.h"

#include <cstring>

int zyr_find_bytes(const std::uint8_t* text, int textLength, const std::uint8_t* pattern, int patternLength) {
    if (patternLength <= 0) return 0;
    if (!text || !pattern || textLength < patternLength) return -1;
    const int last = textLength - patternLength;
    for (int i = 0; i <= last; ++i) {
        if (text[i] == pattern[0] && std::memcmp(text + i, pattern, static_cast<std::size_t>(patternLength)) == 0)
            return i;
    }
    return -1;
}

int zyr_kmp_search(const std::uint8_t* text, int textLength, const std::uint8_t* pattern, int patternLength,
                   std::uint8_t* failureTable) {
    if (patternLength <= 0) return 0;
    if (!text || !pattern || !failureTable || textLength < 0) return -1;
    std::memset(failureTable, 0xFF, static_cast<std::size_t>(textLength) + 1);
    // The table holds one byte per entry and has textLength + 1 of them.
    if (textLength < patternLength || patternLength > 255) return -1;

    // failure[i]: index of the last character of the longest proper border
    // of pattern[0..i], 0xFF for none.
    auto fail = [&](int i) -> int { return failureTable[i] == 0xFF ? -1 : failureTable[i]; };
    for (int i = 1; i < patternLength; ++i) {
        int k = fail(i - 1);
        while (k >= 0 && pattern[k + 1] != pattern[i]) k = fail(k);
        if (pattern[k + 1] == pattern[i]) ++k;
        failureTable[i] = k < 0 ? 0xFF : static_cast<std::uint8_t>(k);
    }

    int matched = -1;  // index of the last pattern character matched so far
    for (int t = 0; t < textLength; ++t) {
        while (matched >= 0 && pattern[matched + 1] != text[t]) matched = fail(matched);
        if (pattern[matched + 1] == text[t]) ++matched;
        if (matched == patternLength - 1) return t - patternLength + 1;
    }
    return -1;
}
