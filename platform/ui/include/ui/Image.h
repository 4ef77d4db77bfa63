#pragma once
// Immutable images with a point size and a scale. By name (cached, @2x/@3x
// chosen by the screen scale, from the bundle's images folder), by file
// (uncached), from bytes; resizable with cap insets.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/Color.h"
#include "ui/Geometry.h"

namespace fnd { class Data; }

namespace ui {

enum class ImageResizingMode { Tile = 0, Stretch = 1 };

enum class ImageOrientation { Up = 0, Down = 1, Left = 2, Right = 3, UpMirrored = 4, DownMirrored = 5,
                              LeftMirrored = 6, RightMirrored = 7 };

class Image {
public:
    // Cached by name. `name` may carry a folder ("icons/x") and an extension;
    // without one, png then jpg is tried. Looked up in resources/images/ and
    // then the bundle root, "name@3x" / "name@2x" / "name" by screen scale.
    static std::shared_ptr<Image> named(const std::string& name);
    // Same lookup, uncached.
    static std::shared_ptr<Image> fromFile(const std::string& path, double scale = 0 /* 0: from @Nx suffix */);
    // PNG or JPEG bytes. A JPEG as stored (the turn in its metadata is the
    // caller's); a damaged or cut-short one gives none.
    static std::shared_ptr<Image> fromData(const std::uint8_t* bytes, std::size_t length, double scale = 1);
    static std::shared_ptr<Image> fromData(const fnd::Data& data, double scale = 1);
    // Straight-alpha RGBA rows (stride bytes each; 0: width*4). Copied.
    static std::shared_ptr<Image> fromRGBA(const std::uint8_t* rgba, int pixelWidth, int pixelHeight,
                                           int stride = 0, double scale = 1);
    // Premultiplied 0xAARRGGBB pixels (the renderer's native format). Copied.
    static std::shared_ptr<Image> fromARGB32Premultiplied(const std::uint32_t* pixels, int pixelWidth,
                                                          int pixelHeight, int strideBytes = 0, double scale = 1);
    // The same pixels, not copied: `owner` keeps them alive and unchanged for
    // as long as the image or anything drawn from it lives (a picture a frame
    // from a pool, handed back when the last user lets go).
    static std::shared_ptr<Image> wrapARGB32Premultiplied(std::shared_ptr<const void> owner,
                                                          const std::uint32_t* pixels, int pixelWidth,
                                                          int pixelHeight, int strideBytes = 0, double scale = 1);
    // A solid image (pattern fills, placeholders).
    static std::shared_ptr<Image> solid(Color color, Size points, double scale = 1);
    // Empties the named cache (memory warning, tests).
    static void clearCache();
    // Folders searched by `named` before the bundle (tests and tools).
    static void setSearchPaths(std::vector<std::string> folders);

    ~Image();

    Size size() const;  // points
    double scale() const;
    int pixelWidth() const;
    int pixelHeight() const;
    bool isEmpty() const { return pixelWidth() == 0 || pixelHeight() == 0; }
    const std::string& name() const;

    EdgeInsets capInsets() const;
    ImageResizingMode resizingMode() const;
    bool isResizable() const { return !capInsets().isZero(); }
    // A copy drawn with nine-patch stretching (or tiling) of the middle.
    std::shared_ptr<Image> resizable(EdgeInsets capInsets,
                                     ImageResizingMode mode = ImageResizingMode::Stretch) const;
    // The legacy form: left cap width and top cap height; right/bottom are width-left-1.
    std::shared_ptr<Image> stretchable(int leftCapWidth, int topCapHeight) const;
    std::shared_ptr<Image> withScale(double scale) const;
    std::shared_ptr<Image> cropped(const Rect& pixelRect) const;
    // A copy with `part`'s pixels in place of its own from pixel (x, y), as they are (no blending): a
    // small redraw of a big image without drawing the rest again.
    std::shared_ptr<Image> replacingPixels(const Image& part, int x, int y) const;
    std::shared_ptr<Image> withOrientation(ImageOrientation orientation) const;
    // Every opaque pixel tinted with `color` (template images).
    std::shared_ptr<Image> tinted(Color color) const;

    // Colour of a pixel (straight alpha); clear outside.
    Color pixel(int x, int y) const;
    // Straight-alpha RGBA rows, width*4 bytes each.
    std::vector<std::uint8_t> rgbaBytes() const;
    // The same rows written into `into` (pixelWidth() * pixelHeight() * 4
    // bytes), a row converted at a time: no copy of the whole picture.
    void copyRGBA(std::uint8_t* into) const;
    std::vector<std::uint8_t> pngData() const;
    // quality 0..1
    std::vector<std::uint8_t> jpegData(double quality) const;
    // Fast: zlib's quickest level, for pictures nobody ships (a test's screenshots): about a quarter of
    // the compression's time, files a fifth larger.
    enum class PngCompression { Default, Fast };
    bool writePng(const std::string& path, PngCompression compression = PngCompression::Default) const;
    bool writeJpeg(const std::string& path, double quality) const;

    struct Impl;
    Impl& impl() const { return *impl_; }
    explicit Image(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

using ImagePtr = std::shared_ptr<Image>;

}  // namespace ui
