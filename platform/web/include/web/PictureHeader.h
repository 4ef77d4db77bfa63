#pragma once
// The pixel size a picture's header names, read without decoding (PNG, JPEG,
// GIF, BMP), so that a picture past a pixel budget is refused before its
// pixels are allocated.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace web {

struct PixelSize {
    std::int64_t width = 0, height = 0;
    std::int64_t pixels() const { return width * height; }
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// None when the bytes are no picture of those kinds or their header is cut short.
std::optional<PixelSize> pictureSizeOfData(const std::uint8_t* bytes, std::size_t length);

}  // namespace web
