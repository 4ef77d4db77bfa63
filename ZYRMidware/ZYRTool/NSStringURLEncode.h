#pragma once
// The URL-encode category of strings: percent-encoding of a text's UTF-8
// bytes for form values and signature bases.

#include <string>
#include <string_view>

// A-Z a-z 0-9 "-" "." "_" "~" kept; every other byte (the blank included)
// as "%" and two upper-case hex digits.
std::string urlencode(std::string_view text);
