#pragma once
// Substring test on texts.

#include <string_view>

// True when `string` occurs in `text`.
inline bool containsString(std::string_view text, std::string_view string) {
    return text.find(string) != std::string_view::npos;
}
