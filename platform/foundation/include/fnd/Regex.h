#pragma once
// Whole-string regular-expression match, anchored at both ends like the
// platform's MATCHES predicate. Patterns are compiled once and cached.

#include <string_view>

namespace fnd {

bool matchesWholeString(std::string_view text, std::string_view pattern);

}  // namespace fnd
