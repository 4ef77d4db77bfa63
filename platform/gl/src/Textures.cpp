#include "gl/Textures.h"

#include <cstring>
#include <string>

namespace gl {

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
        const std::string v = version ? version : "", e = extensions ? extensions : "";
        return v.rfind("OpenGL ES 3", 0) == 0 || e.find("GL_EXT_unpack_subimage") != std::string::npos;
    }();
    return has;
}
constexpr GLenum kUnpackRowLength = 0x0CF2;  // GL_UNPACK_ROW_LENGTH(_EXT)
}  // namespace

void uploadLuminance(GLuint texture, int width, int height, const std::uint8_t* pixels, std::size_t bytesPerRow,
                     bool refill) {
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
        glPixelStorei(kUnpackRowLength, GLint(bytesPerRow));
        upload(pixels);
        glPixelStorei(kUnpackRowLength, 0);
    } else {
        if (!refill) upload(nullptr);
        for (int y = 0; y < height; ++y)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, width, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                            pixels + std::size_t(y) * bytesPerRow);
    }
}

Image readPixels(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    Image bottomUp(width, height);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.rgba.data());
    // GL rows start at the bottom; pictures start at the top.
    Image image(width, height);
    const std::size_t row = std::size_t(width) * 4;
    for (int r = 0; r < height; ++r)
        std::memcpy(image.rgba.data() + std::size_t(r) * row, bottomUp.rgba.data() + std::size_t(height - 1 - r) * row, row);
    return image;
}

OffscreenTarget::~OffscreenTarget() {
    // Deleting needs the owner's context; owners call destroy() with it
    // current. Names left here go with the context.
}

void OffscreenTarget::destroy() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (texture_) glDeleteTextures(1, &texture_);
    if (renderbuffer_) glDeleteRenderbuffers(1, &renderbuffer_);
    framebuffer_ = texture_ = renderbuffer_ = 0;
    width_ = height_ = 0;
    complete_ = false;
}

bool OffscreenTarget::create(int width, int height, Attachment attachment) {
    if (width < 1 || height < 1) return false;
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
    status_ = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    complete_ = status_ == GL_FRAMEBUFFER_COMPLETE;
    return complete_;
}

void OffscreenTarget::bind() const { glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_); }

Image OffscreenTarget::read() const {
    bind();
    return readPixels(0, 0, width_, height_);
}

}  // namespace gl
