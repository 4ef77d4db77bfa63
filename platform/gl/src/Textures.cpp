/*
 * Uploads pictures and luminance planes to textures, reads pixels back with the top row first, and
 * manages an offscreen framebuffer. The GL calls need a current context and leave the objects they
 * touch bound. OffscreenTarget::create() makes the colour attachment, then depth and stencil where
 * asked, and finally checks that the whole is complete; error_ keeps the reason if it isn't.
 * Owners must call destroy() while their context is current, since the destructor deletes nothing.
 */
#include "gl/Textures.h"

#include <cstring>
#include <string>
#include <vector>

#include "gl/Capabilities.h"
#include "gl/Shaders.h"

namespace gl {

// The caller owns the returned name. An empty image gives 0, and otherwise the new texture stays
// bound to the active unit.
GLuint textureFromImage(const Image& image, GLint filter, GLint wrap) {
    if (image.empty()) return 0;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return texture;
}


namespace {
// Row spacing on upload: ES 3, or ES 2 with EXT_unpack_subimage. Asked once
// per thread (a thread keeps to one context here).
bool hasUnpackRowLength() {
    thread_local const bool has = [] {
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        // glGetString returns null when no context is current, and a string can't be built from
        // null. The answer is kept for the thread, so the first call has to come with the context
        // in place.
        const std::string v = version ? version : "", e = extensions ? extensions : "";
        return v.rfind("OpenGL ES 3", 0) == 0 || e.find("GL_EXT_unpack_subimage") != std::string::npos;
    }();
    return has;
}
constexpr GLenum kUnpackRowLength = 0x0CF2;  // GL_UNPACK_ROW_LENGTH(_EXT)
}  // namespace

void uploadLuminance(GLuint texture, int width, int height, const std::uint8_t* pixels, std::size_t bytesPerRow,
                     bool refill) {
    // With refill the texture must already have storage at least this large; without it, storage
    // is made here. A bytesPerRow of 0 means rows without padding.
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    auto upload = [&](const std::uint8_t* p) {
        if (refill) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_LUMINANCE, GL_UNSIGNED_BYTE, p);
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, width, height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, p);
        }
    };
    if (bytesPerRow == 0 || bytesPerRow == std::size_t(width)) {
        upload(pixels);
    } else if (hasUnpackRowLength()) {
        // The row length counts pixels; luminance has one byte per pixel, so the byte count fits
        // as it is.
        glPixelStorei(kUnpackRowLength, GLint(bytesPerRow));
        upload(pixels);
        // This setting belongs to the context, so left in place it would skew every later upload.
        glPixelStorei(kUnpackRowLength, 0);
    } else {
        // A null pointer makes the storage without filling it; the rows then go in one at a time.
        if (!refill) upload(nullptr);
        for (int y = 0; y < height; ++y)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, width, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                            pixels + std::size_t(y) * bytesPerRow);
    }
}

Image readPixels(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    Image image(width, height);
    readPixels(x, y, image);
    return image;
}

void readPixels(int x, int y, Image& into) {
    const int width = into.width, height = into.height;
    // The image's own size sets the area to read. If its buffer doesn't fit that size, nothing is
    // read and it stays as it was.
    if (width <= 0 || height <= 0 || into.rgba.size() != std::size_t(width) * std::size_t(height) * 4) return;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, into.rgba.data());
    // GL rows start at the bottom; pictures start at the top. Swapped in
    // place: a picture read every frame costs one buffer, not two.
    const std::size_t row = std::size_t(width) * 4;
    std::vector<std::uint8_t> spare(row);
    // An odd middle row stays put: with 5 rows, 0 and 4 are swapped, then 1 and 3, and row 2 is
    // left.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = into.rgba.data() + std::size_t(top) * row;
        std::uint8_t* b = into.rgba.data() + std::size_t(bottom) * row;
        std::memcpy(spare.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, spare.data(), row);
    }
}

OffscreenTarget::~OffscreenTarget() {
    // Deleting needs the owner's context; owners call destroy() with it
    // current. Names left here go with the context.
}

void OffscreenTarget::destroy() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (texture_) glDeleteTextures(1, &texture_);
    if (renderbuffer_) glDeleteRenderbuffers(1, &renderbuffer_);
    if (depthRenderbuffer_) glDeleteRenderbuffers(1, &depthRenderbuffer_);
    if (stencilRenderbuffer_) glDeleteRenderbuffers(1, &stencilRenderbuffer_);
    // Zeroed names make a second call harmless and let create() start from here every time.
    framebuffer_ = texture_ = renderbuffer_ = depthRenderbuffer_ = stencilRenderbuffer_ = 0;
    width_ = height_ = 0;
    complete_ = stencil_ = false;
}

namespace {
// The OES names of the sized formats (not in the core ES 2 header).
constexpr GLenum kDepth24 = 0x81A6;          // GL_DEPTH_COMPONENT24_OES
constexpr GLenum kDepth24Stencil8 = 0x88F0;  // GL_DEPTH24_STENCIL8_OES

// Attaches to whichever framebuffer is bound, so the target's own must be bound first. The caller
// keeps the name for deletion.
GLuint newRenderbuffer(GLenum format, int width, int height, GLenum attachmentPoint) {
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachmentPoint, GL_RENDERBUFFER, name);
    return name;
}
}  // namespace

// Works from the two flags alone and makes no GL calls. A stencil request takes one packed buffer
// if that is both allowed and offered; otherwise it takes 24-bit depth with a separate 8-bit
// stencil. With neither extension, depth stays 0 and error says why.
OffscreenTarget::DepthStencilFormats OffscreenTarget::chooseDepthStencil(Buffers buffers, Packing packing,
                                                                       bool packedOffered, bool depth24Offered) {
    DepthStencilFormats formats;
    if (buffers == Buffers::Color) return formats;
    const bool stencil = buffers == Buffers::ColorDepthStencil;
    if (stencil && packing == Packing::PackedWhereOffered && packedOffered) {
        formats.depth = kDepth24Stencil8;
        formats.packed = true;
    } else if (!depth24Offered) {
        formats.error = stencil ? "no 24-bit depth with 8-bit stencil: neither OES_packed_depth_stencil nor OES_depth24"
                                : "no 24-bit depth buffer: OES_depth24 missing";
    } else {
        formats.depth = kDepth24;
        if (stencil) formats.stencil = GL_STENCIL_INDEX8;
    }
    return formats;
}

bool OffscreenTarget::attachDepthStencil(int width, int height, Buffers buffers, Packing packing) {
    if (buffers == Buffers::Color) return true;
    const DepthStencilFormats formats = chooseDepthStencil(
        buffers, packing, hasExtension("GL_OES_packed_depth_stencil"), hasExtension("GL_OES_depth24"));
    if (!formats.depth) {
        error_ = formats.error;
        return false;
    }
    depthRenderbuffer_ = newRenderbuffer(formats.depth, width, height, GL_DEPTH_ATTACHMENT);
    // Core ES 2 has no combined attachment point, so the one packed buffer is attached at both.
    if (formats.packed)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRenderbuffer_);
    if (formats.stencil)
        stencilRenderbuffer_ = newRenderbuffer(formats.stencil, width, height, GL_STENCIL_ATTACHMENT);
    stencil_ = formats.packed || formats.stencil;
    return true;
}

bool OffscreenTarget::create(int width, int height, Attachment attachment, Buffers buffers, Packing packing) {
    error_.clear();
    if (width < 1 || height < 1) {
        error_ = "empty size";
        return false;
    }
    // Comes after the size check, so a refused size leaves the existing target usable. It also
    // clears complete_, which stays false if a later step fails.
    destroy();
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (attachment == Attachment::Texture) {
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    } else {
        glGenRenderbuffers(1, &renderbuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
        // RGBA8 through the OES name; every ES 2 driver here has it.
        glRenderbufferStorage(GL_RENDERBUFFER, 0x8058 /* GL_RGBA8_OES */, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer_);
    }
    width_ = width;
    height_ = height;
    // The objects made so far are kept on failure; destroy() or the next create() deletes them.
    if (!attachDepthStencil(width, height, buffers, packing)) {
        status_ = GL_FRAMEBUFFER_UNSUPPORTED;
        return false;
    }
    status_ = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    complete_ = status_ == GL_FRAMEBUFFER_COMPLETE;
    if (!complete_) {
        error_ = stencil_ && !isPacked() ? "separate depth and stencil renderbuffers refused" : "framebuffer incomplete";
        // A renderbuffer format the implementation refuses shows as a GL error.
        if (const GLenum e = glGetError(); e != GL_NO_ERROR) error_ += std::string(" (") + errorName(e) + ")";
    }
    return complete_;
}

void OffscreenTarget::bind() const { glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_); }

// Leaves this framebuffer bound. Before create() or after destroy() the size is 0, and the result
// is an empty image.
Image OffscreenTarget::read() const {
    bind();
    return readPixels(0, 0, width_, height_);
}

}  // namespace gl
