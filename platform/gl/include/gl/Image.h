#pragma once
// 8-bit pictures of four bytes a pixel with rows top-down (the first row is
// the top of the picture), and PNG reading and writing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Data.h"

namespace gl {

// The order of a pixel's four bytes. BGRA is the order of a 32-bit ARGB
// picture in memory on this CPU: an opaque one is a premultiplied ARGB32
// picture as it is, which the compositor takes without a conversion.
enum class PixelOrder : std::uint8_t { RGBA, BGRA };

struct Image {
    int width = 0;
    int height = 0;
    // Points per pixel: a 2x picture of 100 px is 50 points wide.
    double scale = 1.0;
    std::vector<std::uint8_t> rgba;  // width * 4 bytes per row, no padding, in `order`
    PixelOrder order = PixelOrder::RGBA;  // PNG reading gives RGBA

    Image() = default;
    Image(int w, int h) : width(w), height(h), rgba(std::size_t(w) * std::size_t(h) * 4, 0) {}
    bool empty() const { return width <= 0 || height <= 0; }
    const std::uint8_t* pixel(int x, int y) const { return rgba.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4; }
    std::uint8_t* pixel(int x, int y) { return rgba.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4; }
    double pointWidth() const { return width / scale; }
    double pointHeight() const { return height / scale; }
};

using ImagePtr = std::shared_ptr<const Image>;

// Fills `into` (its size already set) from rows of its size in RGBA, the
// bottom row first (as GL keeps them), in one pass: rows top-down in `order`.
void copyFromBottomUpRGBA(const std::uint8_t* rows, Image& into, PixelOrder order);

std::optional<Image> decodePNG(fnd::ByteView bytes);
std::optional<Image> loadPNG(const std::string& path);
// Empty Data on failure.
fnd::Data encodePNG(const Image& image);
bool writePNG(const Image& image, const std::string& path);

}  // namespace gl
