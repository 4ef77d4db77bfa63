#pragma once
// A keyed archive of our own over binary property lists: a dictionary of
// named values with a format marker. Written atomically; a missing, damaged
// or foreign file reads as no value.

#include <optional>
#include <string>

#include "fnd/Value.h"

namespace fnd::archive {

Data archive(const Dictionary& root);
std::optional<Dictionary> unarchive(ByteView bytes);

bool writeFile(const std::string& path, const Dictionary& root);
std::optional<Dictionary> readFile(const std::string& path);

}  // namespace fnd::archive
