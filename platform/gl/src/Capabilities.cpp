/*
 * Asks the current context's driver for its extensions and line widths afresh on each query,
 * caching nothing.
 */
#include "gl/Capabilities.h"

#include <algorithm>
#include <cmath>

#include "gl/GL.h"

namespace gl {

bool hasExtension(std::string_view name) {
    const auto* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!list || name.empty()) return false;
    std::string_view all(list);
    for (std::size_t at = all.find(name); at != std::string_view::npos; at = all.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        // Only whole space-separated names count: GL_OES_depth does not match inside
        // GL_OES_depth24, and the search moves on.
        if ((at == 0 || all[at - 1] == ' ') && (end == all.size() || all[end] == ' ')) return true;
    }
    return false;
}

LineWidthRange lineWidthRange() {
    // A query that fails writes nothing, which leaves the range 1 to 1.
    GLfloat range[2] = {1.0f, 1.0f};
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
    // Every ES 2 implementation draws width 1; keep that when the query gives junk.
    if (!std::isfinite(range[0]) || !std::isfinite(range[1]) || range[0] > range[1]) return {};
    return {range[0], range[1]};
}

float clampLineWidth(float width, LineWidthRange range) {
    // NaN compares false with both bounds, so std::clamp would hand it on to glLineWidth.
    if (std::isnan(width)) return range.min;
    return std::clamp(width, range.min, range.max);
}

void setLineWidth(float width) { glLineWidth(clampLineWidth(width, lineWidthRange())); }

}  // namespace gl
