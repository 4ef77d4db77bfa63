#include "community/account/NSString+ValidEmail.h"

#include "fnd/Regex.h"

namespace {
// Only ASCII can match, so bytes count as characters here.
constexpr std::size_t kMaxEmailLength = 127;
}  // namespace

bool isValidEmail(std::string_view s) {
    // The length first: the matcher never sees a long text.
    if (s.empty() || s.size() > kMaxEmailLength) return false;
    return matchWithPattern(s, kZYRValidEmailPattern);
}

bool matchWithPattern(std::string_view s, std::string_view pattern) { return fnd::matchesWholeString(s, pattern); }
