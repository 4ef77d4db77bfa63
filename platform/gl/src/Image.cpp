/*
 * Converts between PNG data and pictures in memory with libpng's simplified interface, and turns
 * rows stored bottom first into top-down images. loadPNG() and writePNG() wrap decodePNG() and
 * encodePNG() with file access. Failures show as an empty optional, empty data or false.
 */
#include "gl/Image.h"

#include <png.h>

#include <algorithm>
#include <cstring>

#include "fnd/Files.h"

namespace gl {

std::optional<Image> decodePNG(fnd::ByteView bytes) {
    if (bytes.empty()) return std::nullopt;
    png_image png;
    // libpng requires a cleared structure with its version set before the first call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return std::nullopt;
    // Only the header has been read so far, so the limit applies before the pixels are allocated:
    // 16384 x 16384 x 4 bytes is 1 GiB at most.
    if (png.width == 0 || png.height == 0 || png.width > 16384 || png.height > 16384) {
        png_image_free(&png);
        return std::nullopt;
    }
    // libpng converts palette, grey and 16-bit files to this format.
    png.format = PNG_FORMAT_RGBA;
    Image image(int(png.width), int(png.height));
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

std::optional<Image> loadPNG(const std::string& path) {
    auto data = fnd::files::readAll(path);
    if (!data) return std::nullopt;
    return decodePNG(data->view());
}

fnd::Data encodePNG(const Image& image) {
    if (image.empty() || image.rgba.size() < std::size_t(image.width) * std::size_t(image.height) * 4) return {};
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = image.order == PixelOrder::BGRA ? PNG_FORMAT_BGRA : PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer this call only works out the size; the second one writes and reports the
    // bytes used.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgba.data(), 0, nullptr) || size == 0) return {};
    fnd::Data out(static_cast<std::size_t>(size));
    if (!png_image_write_to_memory(&png, out.mutableBytes(), &size, 0, image.rgba.data(), 0, nullptr)) return {};
    out.resize(static_cast<std::size_t>(size));
    return out;
}

void copyFromBottomUpRGBA(const std::uint8_t* rows, Image& into, PixelOrder order) {
    const std::size_t w = std::size_t(std::max(into.width, 0)), h = std::size_t(std::max(into.height, 0));
    // On a size mismatch the image stays untouched, its order included.
    if (!rows || into.rgba.size() != w * h * 4) return;
    into.order = order;
    for (std::size_t y = 0; y < h; ++y) {
        // With three rows, output row 0 takes source row 2.
        const std::uint8_t* from = rows + (h - 1 - y) * w * 4;
        std::uint8_t* to = into.rgba.data() + y * w * 4;
        if (order == PixelOrder::RGBA) {
            std::memcpy(to, from, w * 4);
            continue;
        }
        // Whole words, red and blue swapped: a loop the compiler vectorises.
        for (std::size_t x = 0; x < w; ++x) {
            std::uint32_t p;
            std::memcpy(&p, from + x * 4, 4);
            // Green and alpha stay in place: 0xff112233 becomes 0xff332211.
            p = (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
            std::memcpy(to + x * 4, &p, 4);
        }
    }
}

bool writePNG(const Image& image, const std::string& path) {
    fnd::Data data = encodePNG(image);
    return !data.empty() && fnd::files::writeAtomically(path, data.view());
}

}  // namespace gl
