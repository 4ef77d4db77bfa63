#pragma once
// Property lists (XML and binary) and JSON to and from Value trees.

#include <optional>
#include <string>

#include "fnd/Data.h"
#include "fnd/Error.h"
#include "fnd/Value.h"

namespace fnd::plist {

enum class Format { Xml, Binary };

// Reads XML or binary; nullopt on any damage.
std::optional<Value> parse(ByteView bytes);
std::optional<Value> readFile(const std::string& path);
Data serialize(const Value& value, Format format = Format::Xml);
bool writeFile(const std::string& path, const Value& value, Format format = Format::Xml);

}  // namespace fnd::plist

namespace fnd::json {

// Members keep document order. nullopt on any damage.
std::optional<Value> parse(std::string_view text);
std::string serialize(const Value& value, bool pretty = false);

}  // namespace fnd::json
