/*
 * Copies each frame that arrives from a filter chain into the destination memory as BGRA bytes,
 * working in a GL context of its own that shares textures with the processing one.
 * setInputFramebuffer locks the frame and setInputRotation notes its turn; newFrameReady then
 * reads it and lets it go. A frame of the right size and orientation is read straight from its
 * texture where the driver offers BGRA. Any other is drawn into a renderbuffer with red and blue
 * swapped, then read as RGBA.
 */
#include "gl/filters/PixelReadbackTarget.h"

#include "gl/Capabilities.h"
#include "gl/GL.h"

namespace gl {

namespace {

constexpr GLenum kRGBA8 = 0x8058;  // GL_RGBA8_OES
constexpr GLenum kBGRA = 0x80E1;   // GL_BGRA_EXT

// Rows into `bytes`, `bytesPerRow` apart, from the bound read framebuffer.
void readRows(FrameSize size, GLenum format, std::uint8_t* bytes, std::size_t bytesPerRow) {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (bytesPerRow == std::size_t(size.width) * 4) {
        glReadPixels(0, 0, size.width, size.height, format, GL_UNSIGNED_BYTE, bytes);
        return;
    }
    // Padded rows are read one by one, and the padding is left as it was. With a width of 100 and
    // 512 bytes per row, 400 bytes are written at offsets 0, 512, 1024 and so on.
    for (int y = 0; y < size.height; ++y)
        glReadPixels(0, y, size.width, 1, format, GL_UNSIGNED_BYTE, bytes + std::size_t(y) * bytesPerRow);
}

// Red and blue swapped: the RGBA read-back then lands as BGRA bytes.
const char* const kColorSwizzlingShader = R"(
precision mediump float;
varying highp vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
void main() {
    gl_FragColor = texture2D(inputImageTexture, textureCoordinate).bgra;
}
)";

}  // namespace

// valid_ is set only after the context, the program and the attributes are all ready.
// newFrameReady checks it, so a target whose setup failed just releases its frames.
PixelReadbackTarget::PixelReadbackTarget() {
    auto* shared = ProcessingContext::shared();
    if (!shared) return;
    context_ = ProcessingContext::create("gl.readback", shared);
    if (!context_) return;
    context_->sync([&] {
        program_ = context_->program(kPassthroughVertexShader, kColorSwizzlingShader);
        if (!program_->linkWithAttributes({"position", "inputTextureCoordinate"})) {
            program_.reset();
            return;
        }
        position_ = program_->attributeIndex("position");
        coordinate_ = program_->attributeIndex("inputTextureCoordinate");
        textureUniform_ = program_->uniformIndex("inputImageTexture");
        // The program and both attribute arrays are set up once, as this context serves only this
        // target. draw() then needs to renew just the pointers.
        program_->use();
        glEnableVertexAttribArray(GLuint(position_));
        glEnableVertexAttribArray(GLuint(coordinate_));
        readsBGRA_ = hasExtension("GL_EXT_read_format_bgra");
        valid_ = true;
    });
}

PixelReadbackTarget::~PixelReadbackTarget() {
    // A frame that was delivered but not yet read still holds its lock.
    if (input_) input_->unlock();
    if (!context_) return;
    context_->sync([&] {
        if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
        if (readFramebuffer_) glDeleteFramebuffers(1, &readFramebuffer_);
        if (renderbuffer_) glDeleteRenderbuffers(1, &renderbuffer_);
        framebuffer_ = renderbuffer_ = readFramebuffer_ = 0;
        // The program is dropped inside sync so that its GL object goes while this context is
        // current.
        program_.reset();
    });
}

void PixelReadbackTarget::setInputFramebuffer(const FramebufferPtr& framebuffer, int) {
    // The lock keeps the framebuffer out of reuse until newFrameReady. If no read came in between,
    // the earlier frame is released here.
    if (input_) input_->unlock();
    input_ = framebuffer;
    if (input_) input_->lock();
}

void PixelReadbackTarget::setInputRotation(Rotation rotation, int) { rotation_ = rotation; }

void PixelReadbackTarget::newFrameReady(double, int) {
    // Taking the frame out of the member means one delivery is read once; a second call without
    // new input returns at once. From here on every way out has to unlock it.
    FramebufferPtr input = std::move(input_);
    input_.reset();
    if (!input) return;
    if (!destination_.bytes || destination_.size.empty() || !valid_) {
        input->unlock();
        return;
    }
    // The chain's drawing must be complete before another context samples it.
    glFinish();
    // sync waits for the read to end, so the frame may be unlocked straight afterwards.
    context_->sync([&] { read(*input, destination_, rotation_); });
    input->unlock();
}

void PixelReadbackTarget::read(const Framebuffer& input, const Destination& destination, Rotation rotation) {
    if (!readDirectly(input, destination, rotation)) draw(input, destination, rotation);
    ++framesRead_;
}

bool PixelReadbackTarget::readDirectly(const Framebuffer& input, const Destination& destination, Rotation rotation) {
    const FrameSize size = destination.size;
    // glReadPixels can neither scale nor turn, so sizes must match exactly and no rotation may be
    // pending.
    if (!readsDirectly_ || !readsBGRA_ || rotation != Rotation::None || !(input.size() == size)) return false;
    if (!readFramebuffer_) glGenFramebuffers(1, &readFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, readFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, input.texture(), 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) readRows(size, kBGRA, destination.bytes, destination.bytesPerRow);
    // Not left attached: the texture goes back to the chain's cache.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    // A driver may refuse the format in spite of the extension. Returning false makes read() fall
    // back on draw(), which writes all the rows again.
    if (complete && glGetError() != GL_NO_ERROR) return false;
    if (complete) ++framesReadDirectly_;
    return complete;
}

void PixelReadbackTarget::draw(const Framebuffer& input, const Destination& destination, Rotation rotation) {
    const FrameSize size = destination.size;
    if (!framebuffer_) {
        glActiveTexture(GL_TEXTURE1);
        glGenFramebuffers(1, &framebuffer_);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Storage is kept from frame to frame and remade only when the destination size changes.
    if (renderbuffer_ && !(renderbufferSize_ == size)) {
        glDeleteRenderbuffers(1, &renderbuffer_);
        renderbuffer_ = 0;
    }
    if (!renderbuffer_) {
        glGenRenderbuffers(1, &renderbuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, kRGBA8, size.width, size.height);
        renderbufferSize_ = size;
        ++renderbuffersMade_;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer_);
    glViewport(0, 0, size.width, size.height);
    program_->use();
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE4);
    glBindTexture(GL_TEXTURE_2D, input.texture());
    glUniform1i(textureUniform_, 4);
    glVertexAttribPointer(GLuint(coordinate_), 2, GL_FLOAT, GL_FALSE, 0, textureCoordinates(rotation).data());
    glVertexAttribPointer(GLuint(position_), 2, GL_FLOAT, GL_FALSE, 0, fullQuadVertices().data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The bytes are asked for as RGBA, which ES 2 guarantees for this renderbuffer; the shader has
    // already put blue where red is expected.
    readRows(size, GL_RGBA, destination.bytes, destination.bytesPerRow);
    glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace gl
