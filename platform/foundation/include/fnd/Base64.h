#pragma once
// Base64 (RFC 4648, standard alphabet, padded) for data inside text formats.

#include <optional>
#include <string>
#include <string_view>

#include "fnd/Data.h"

namespace fnd::base64 {

std::string encode(ByteView bytes);
// Blanks and line breaks are skipped and missing padding is accepted; any
// other character outside the alphabet gives nullopt.
std::optional<Data> decode(std::string_view text);

}  // namespace fnd::base64
