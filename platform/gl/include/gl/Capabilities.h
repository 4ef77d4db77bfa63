#pragma once
// What the current context's implementation offers. Need a current context.

#include <string_view>

namespace gl {

// Whether GL_EXTENSIONS names the extension (whole names only).
bool hasExtension(std::string_view name);

// GL_ALIASED_LINE_WIDTH_RANGE: line widths outside it are not drawn as asked.
struct LineWidthRange {
    float min = 1.0f;
    float max = 1.0f;
};
LineWidthRange lineWidthRange();
// The width the implementation draws for the one asked; a width that is not
// a number gives the range's least.
float clampLineWidth(float width, LineWidthRange range);
// glLineWidth with the width clamped to the current context's range.
void setLineWidth(float width);

}  // namespace gl
