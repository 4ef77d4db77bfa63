#pragma once
// The attributed-string formatter: each "%@" of a format is replaced, in
// order, by the next argument; an attributed argument keeps its runs, a plain
// one is inserted as text with no attributes; the format's own characters
// carry the format's attributes (none by default). "%%" is a percent sign.
// Missing arguments leave their "%@" out; extra arguments are ignored.

#include <string>
#include <variant>
#include <vector>

#include "ui/Text.h"

namespace ui {

using AttributedArgument = std::variant<std::string, AttributedString>;

AttributedString attributedFormat(const std::string& format, const std::vector<AttributedArgument>& args,
                                  const TextAttributes& formatAttributes = {});

}  // namespace ui
