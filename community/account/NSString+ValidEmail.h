#pragma once
// The e-mail check of the account forms, as free functions of the string
// family (the category of strings that validates an address).

#include <string_view>

// Not empty, at most 127 characters, and the whole text matches
// kZYRValidEmailPattern: one dot in the domain, no hyphen there, a top-level
// part of two or more letters.
bool isValidEmail(std::string_view s);
// The whole text matches `pattern` (ICU-compatible syntax, anchored at both ends).
bool matchWithPattern(std::string_view s, std::string_view pattern);

inline constexpr const char* kZYRValidEmailPattern = "[A-Z0-9a-z._%+-]+@[A-Za-z0-9]+\\.[A-Za-z]{2,}";
