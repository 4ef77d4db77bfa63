#pragma once
// A still picture of a movie file: the first picture at or after a time,
// scaled to fit a longest side. For thumbnails of library videos; files
// from anywhere may come in: a file that does not decode gives none.

#include <memory>
#include <string>

namespace ui {
class Image;
}

namespace av {

// The picture at `seconds` (0: the first), fitting `maxSide` pixels on its
// longer side (0: full size); none when the file has no picture that decodes.
std::shared_ptr<ui::Image> copyImageAtTime(const std::string& path, double seconds = 0, int maxSide = 0);

}  // namespace av
