#pragma once
// The dotted version comparison of the version checks (the category
// NSString(VersionCompare)).

#include <optional>
#include <string_view>

// 1 when the receiver is the older version, -1 when it is the newer one, 0
// when both are equal. Components split at "."; each counts by its integer
// value (leading blanks and a sign skipped, then the leading digits; none is
// 0). When the shared components are equal the text with more components is
// the newer. A missing argument has no components, so any receiver is newer.
int compareToVersion(std::string_view receiver, std::optional<std::string_view> other);
