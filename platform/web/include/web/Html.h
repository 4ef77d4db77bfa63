#pragma once
// Text written into HTML by the application: &, ", < and > as character
// references, so it stays text in an element or a quoted attribute.

#include <string>
#include <string_view>

namespace web {

std::string htmlEscaped(std::string_view text);

}  // namespace web
