#pragma once
// Texture uploads and offscreen targets. Need a current context.

#include <cstddef>
#include <cstdint>
#include <string>

#include "gl/GL.h"
#include "gl/Image.h"

namespace gl {

// An RGBA texture of the picture (rows as stored: the first row at t = 0).
GLuint textureFromImage(const Image& image, GLint filter = GL_LINEAR, GLint wrap = GL_REPEAT);
// One-channel luminance plane with rows bytesPerRow apart (0: packed);
// `refill` replaces the pixels of a texture already of that size in place.
void uploadLuminance(GLuint texture, int width, int height, const std::uint8_t* pixels, std::size_t bytesPerRow = 0,
                     bool refill = false);

// Reads the bound framebuffer's rectangle as a top-down picture.
Image readPixels(int x, int y, int width, int height);
// The same into a picture of that size already made (its pixels replaced).
void readPixels(int x, int y, Image& into);

// A framebuffer object with an RGBA8 colour attachment: a texture (so it can
// be sampled) or a renderbuffer; optionally a 24-bit depth buffer and an
// 8-bit stencil buffer, packed into one renderbuffer where the implementation
// offers it (OES_packed_depth_stencil), separate renderbuffers otherwise.
class OffscreenTarget {
public:
    enum class Attachment { Texture, Renderbuffer };
    enum class Buffers { Color, ColorDepth, ColorDepthStencil };
    enum class Packing { PackedWhereOffered, Separate };
    OffscreenTarget() = default;
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    // Creates or resizes; false when the framebuffer is incomplete (status in
    // status()) or the implementation has no buffer of the kind asked (the
    // reason in error()).
    bool create(int width, int height, Attachment attachment = Attachment::Texture, Buffers buffers = Buffers::Color,
                Packing packing = Packing::PackedWhereOffered);
    void destroy();
    void bind() const;

    // The renderbuffer formats for the buffers asked, given what the
    // implementation offers; no depth format and an error when it has none.
    struct DepthStencilFormats {
        GLenum depth = 0;    // with packed, the one depth-stencil format
        GLenum stencil = 0;  // a separate stencil format
        bool packed = false;
        std::string error;
    };
    static DepthStencilFormats chooseDepthStencil(Buffers buffers, Packing packing, bool packedOffered,
                                                  bool depth24Offered);
    bool isComplete() const { return complete_; }
    GLenum status() const { return status_; }
    GLuint framebuffer() const { return framebuffer_; }
    GLuint texture() const { return texture_; }
    GLuint renderbuffer() const { return renderbuffer_; }
    // The depth renderbuffer; with packing it holds the stencil too.
    GLuint depthRenderbuffer() const { return depthRenderbuffer_; }
    // The separate stencil renderbuffer (0 when packed or not asked).
    GLuint stencilRenderbuffer() const { return stencilRenderbuffer_; }
    bool hasDepth() const { return depthRenderbuffer_ != 0; }
    bool hasStencil() const { return stencil_; }
    bool isPacked() const { return stencil_ && stencilRenderbuffer_ == 0; }
    const std::string& error() const { return error_; }
    int width() const { return width_; }
    int height() const { return height_; }
    Image read() const;

private:
    bool attachDepthStencil(int width, int height, Buffers buffers, Packing packing);

    GLuint framebuffer_ = 0, texture_ = 0, renderbuffer_ = 0;
    GLuint depthRenderbuffer_ = 0, stencilRenderbuffer_ = 0;
    int width_ = 0, height_ = 0;
    bool complete_ = false;
    bool stencil_ = false;
    GLenum status_ = 0;
    std::string error_;
};

}  // namespace gl
