/*
 * Gives a GL test a context and a cleared offscreen target in one call, and takes both down in the
 * reverse order. setUp() stops at the first failing step and puts the reason in error_.
 */
#include "gl/testing/OffscreenDrawing.h"

namespace gl::testing {

void beginDrawing(const OffscreenTarget& target, std::array<float, 4> clear) {
    target.bind();
    glViewport(0, 0, target.width(), target.height());
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glClearDepthf(1);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

OffscreenDrawing::~OffscreenDrawing() { tearDown(); }

bool OffscreenDrawing::setUp(int width, int height, OffscreenTarget::Buffers buffers, std::array<float, 4> clear) {
    context_ = Context::create();
    if (!context_) {
        error_ = "no GL context: " + Context::lastError();
        return false;
    }
    if (!context_->makeCurrent()) {
        error_ = "the context does not become current: " + Context::lastError();
        return false;
    }
    if (!target_.create(width, height, OffscreenTarget::Attachment::Texture, buffers)) {
        error_ = "no target: " + target_.error();
        return false;
    }
    beginDrawing(target_, clear);
    return true;
}

void OffscreenDrawing::tearDown() {
    if (!context_) return;
    // The target's GL names belong to this context, so they are deleted while it is current and
    // before it is released.
    if (context_->makeCurrent()) target_.destroy();
    context_->doneCurrent();
    context_.reset();
}

std::array<int, 4> OffscreenDrawing::pixel(int x, int y) const {
    const Image image = target_.read();
    // -1 equals no byte, so a coordinate outside the picture fails a comparison. A picture of
    // width 0 rejects every x here.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return {-1, -1, -1, -1};
    const std::uint8_t* p = image.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace gl::testing
