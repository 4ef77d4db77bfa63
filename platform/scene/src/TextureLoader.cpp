/*
 * Turns an image into a GL texture and reads one back. An upload checks the context, the size and
 * the pixels before it creates a GL object, and the resulting info object remembers its context
 * because its destructor deletes the texture only there. Failures give a null result, a console
 * line and, if asked for, the reason. Both directions leave framebuffer 0 or the caller's
 * framebuffer alone, but an upload ends with no 2D texture bound on the active unit.
 */
#include "scene/TextureLoader.h"

#include <cstring>
#include <vector>

#include "fnd/Console.h"
#include "ui/Image.h"

namespace scene {

TextureInfo::TextureInfo(GLuint name, GLenum target, int width, int height, bool originBottomLeft,
                         std::uint64_t contextIdentifier)
    : name_(name), target_(target), width_(width), height_(height), originBottomLeft_(originBottomLeft),
      context_(contextIdentifier) {}

TextureInfo::~TextureInfo() {
    // Texture names are numbered per context, so deleting in another one could hit an unrelated
    // texture with the same number.
    if (name_ != 0 && context_ != 0 && gl::Context::currentIdentifier() == context_) glDeleteTextures(1, &name_);
}

TextureInfoPtr TextureLoader::textureWithImage(const ui::Image& image, const Options& options, std::string* error) {
    auto fail = [&](const std::string& reason) -> TextureInfoPtr {
        fnd::consoleLog("TextureLoader: %s", reason);
        if (error) *error = reason;
        return nullptr;
    };
    const std::uint64_t context = gl::Context::currentIdentifier();
    if (context == 0) return fail("no current GL context");
    if (image.isEmpty()) return fail("empty image");
    const int width = image.pixelWidth(), height = image.pixelHeight();
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width > maxSize || height > maxSize) return fail("image larger than the largest texture");
    std::vector<std::uint8_t> rgba = image.rgbaBytes();
    const std::size_t row = std::size_t(width) * 4;
    // The row swap and the upload both read row × height bytes; an 8 × 8 image needs 256.
    if (rgba.size() != row * std::size_t(height)) return fail("image has no pixels");
    // GL's first row is t = 0, the bottom of the picture as GL draws it.
    if (options.originBottomLeft) {
        std::vector<std::uint8_t> swap(row);
        // Halving leaves the middle row of an odd height in place: with 5 rows, 0 swaps with 4 and
        // 1 with 3.
        for (int y = 0; y < height / 2; ++y) {
            std::uint8_t* a = rgba.data() + std::size_t(y) * row;
            std::uint8_t* b = rgba.data() + std::size_t(height - 1 - y) * row;
            std::memcpy(swap.data(), a, row);
            std::memcpy(a, b, row);
            std::memcpy(b, swap.data(), row);
        }
    }
    // Errors left by earlier calls are drained, so the check after the upload reports this upload
    // alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // RGBA rows are multiples of 4 bytes, so this alignment adds no padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Any size: GLES 2 samples other than power-of-two sizes only clamped and
    // without mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
        glDeleteTextures(1, &name);
        return fail("texture upload failed (GL error " + std::to_string(e) + ")");
    }
    return std::make_shared<TextureInfo>(name, GL_TEXTURE_2D, width, height, options.originBottomLeft, context);
}

// GLES 2 cannot read a texture directly, so it is attached to a temporary framebuffer. The result
// is empty without a context, without a texture name, or if the framebuffer is incomplete.
std::optional<gl::Image> TextureLoader::readPixels(const TextureInfo& texture) {
    if (gl::Context::currentIdentifier() == 0 || texture.name() == 0) return std::nullopt;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.name(), 0);
    std::optional<gl::Image> out;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        gl::Image image(texture.width(), texture.height());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, texture.width(), texture.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
        out = std::move(image);
    }
    // Restored on the incomplete path too, and before the delete, which would otherwise unbind the
    // current framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    glDeleteFramebuffers(1, &framebuffer);
    return out;
}

}  // namespace scene
