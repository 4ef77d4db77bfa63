#pragma once
// What the web view's drawing is measured against (bench_web): the same HTML
// laid out and drawn by Qt's rich-text document alone, its pictures given
// beforehand, into one picture of width × height points at `scale`. Main thread.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "ui/Image.h"

namespace web {

// The picture's pixel count. The document lays out only as far as it draws;
// `wholeLayout` lays out the whole page first (what its height needs).
std::size_t drawWithDocumentOnly(const std::string& html, const std::string& baseURL,
                                 const std::vector<std::pair<std::string, ui::ImagePtr>>& pictures, double width,
                                 double height, double scale, bool wholeLayout);

}  // namespace web
