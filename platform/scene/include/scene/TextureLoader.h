#pragma once
// GL textures from the UI layer's images (drawn with its canvas). A texture
// belongs to the context current when it was made; its TextureInfo deletes
// it when that context is current at the time, else it goes with the
// context.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gl/Context.h"
#include "gl/GL.h"
#include "gl/Image.h"

namespace ui {
class Image;
}

namespace scene {

class TextureInfo {
public:
    TextureInfo(GLuint name, GLenum target, int width, int height, bool originBottomLeft,
                std::uint64_t contextIdentifier);
    ~TextureInfo();
    TextureInfo(const TextureInfo&) = delete;
    TextureInfo& operator=(const TextureInfo&) = delete;

    GLuint name() const { return name_; }
    GLenum target() const { return target_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Row 0 of the texture (t = 0) is the image's bottom row.
    bool originBottomLeft() const { return originBottomLeft_; }

private:
    GLuint name_;
    GLenum target_;
    int width_, height_;
    bool originBottomLeft_;
    std::uint64_t context_;
};

using TextureInfoPtr = std::shared_ptr<TextureInfo>;

class TextureLoader {
public:
    struct Options {
        // Flip the rows so that texture coordinate (0, 0) is the image's
        // bottom-left corner, as GL draws.
        bool originBottomLeft = false;
    };
    // Null with the reason (logged, and in *error when given) without a
    // current context or for an empty image.
    static TextureInfoPtr textureWithImage(const ui::Image& image, const Options& options,
                                           std::string* error = nullptr);
    // The texture's pixels as stored, row 0 (t = 0) first; needs the
    // texture's context current (tests, snapshots).
    static std::optional<gl::Image> readPixels(const TextureInfo& texture);
};

}  // namespace scene
