#pragma once
// The application's bundled fonts, registered under the names the screens ask
// for ("AvantGardeCE-Book", "AvantGardeCE-Demi", …). The mapping from names to
// files is resources/fonts/fonts.json.

#include <string>
#include <vector>

#include "ui/Font.h"

namespace ui {

// Registers every font of resources/fonts/fonts.json once (later calls are
// cheap). Returns the names that could not be registered (empty when all were).
std::vector<std::string> registerApplicationFonts();

// Font::named after making sure the bundled fonts are registered; the system
// font of that size when the name is unknown, so a text never vanishes.
Font applicationFont(const std::string& name, double pointSize);

}  // namespace ui
