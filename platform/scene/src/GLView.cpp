/*
 * Draws into an offscreen target sized to the view's bounds in pixels and hands each finished
 * frame to the view's external content layer as an RGBA image. display() is the path of one frame:
 * bindDrawable() makes or resizes the target, the delegate draws, and present() reads the pixels
 * back. The last frame is kept for snapshots. The target is destroyed explicitly only while the
 * view's context is current, since its GL names belong to that context.
 */
#include "scene/GLView.h"

#include <cmath>

#include "fnd/Console.h"
#include "gl/GL.h"
#include "gl/Textures.h"
#include "ui/ExternalContentLayer.h"
#include "ui/Image.h"
#include "ui/Screen.h"

namespace scene {

// Remembers which buffers the target was made with, so that bindDrawable() notices a change of
// format as well as of size.
struct GLView::Drawable {
    gl::OffscreenTarget target;
    gl::OffscreenTarget::Buffers buffers = gl::OffscreenTarget::Buffers::Color;
};

namespace {

gl::OffscreenTarget::Buffers buffersFor(DrawableDepthFormat depth, DrawableStencilFormat stencil) {
    using B = gl::OffscreenTarget::Buffers;
    // A stencil buffer brings a depth buffer with it, whatever the depth format says.
    if (stencil == DrawableStencilFormat::Format8) return B::ColorDepthStencil;
    return depth == DrawableDepthFormat::Format24 ? B::ColorDepth : B::Color;
}

}  // namespace

GLView::GLView() : ui::View(ui::ExternalContentLayer::make()) {}

GLView::~GLView() {
    // The drawable's names go with the context unless it is current here.
    if (drawable_ && context_ && context_->isCurrent()) drawable_->target.destroy();
}

void GLView::setContext(gl::ContextPtr context) {
    if (context == context_) return;
    if (drawable_ && context_ && context_->isCurrent()) drawable_->target.destroy();
    // The drawable belongs to the old context, so it goes before the new one is stored. The next
    // bindDrawable() makes another.
    drawable_.reset();
    context_ = std::move(context);
}

// Takes effect at the next bindDrawable(), which rebuilds the target if the buffers differ.
void GLView::setDrawableDepthFormat(DrawableDepthFormat format) { depthFormat_ = format; }

void GLView::setDrawableStencilFormat(DrawableStencilFormat format) { stencilFormat_ = format; }

int GLView::drawableWidth() const { return drawable_ ? drawable_->target.width() : 0; }

int GLView::drawableHeight() const { return drawable_ ? drawable_->target.height() : 0; }

bool GLView::drawableHasDepth() const { return drawable_ && drawable_->target.hasDepth(); }

bool GLView::drawableHasStencil() const { return drawable_ && drawable_->target.hasStencil(); }

double GLView::drawableScale() const { return scale_ > 0 ? scale_ : ui::Screen::main().scale(); }

bool GLView::bindDrawable() {
    if (!context_ || !context_->makeCurrent()) return false;
    const ui::Rect b = bounds();
    const double s = drawableScale();
    // Points become whole pixels by rounding: a width of 100.4 points at scale 2 is 200.8 and
    // gives 201.
    const int width = int(std::lround(b.size.width * s)), height = int(std::lround(b.size.height * s));
    if (width <= 0 || height <= 0) return false;
    GLint maxSize = 0;
    // The limit can be asked for only with a context current, which the first line of the method
    // has seen to.
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (width > maxSize || height > maxSize) {
        static fnd::ConsoleRepeatLimit limit("GLView: drawable size");
        limit.log("GLView: a drawable of %d x %d is above the largest of %d", width, height, int(maxSize));
        return false;
    }
    const auto buffers = buffersFor(depthFormat_, stencilFormat_);
    if (!drawable_) drawable_ = std::make_unique<Drawable>();
    auto& target = drawable_->target;
    // A target left incomplete by a failed create() is tried again on each frame, hence the limit
    // on repeated log lines.
    if (!target.isComplete() || target.width() != width || target.height() != height ||
        drawable_->buffers != buffers) {
        drawable_->buffers = buffers;
        if (!target.create(width, height, gl::OffscreenTarget::Attachment::Renderbuffer, buffers)) {
            static fnd::ConsoleRepeatLimit limit("GLView: drawable");
            limit.log("GLView: no drawable of %d x %d: %s (status 0x%x)", width, height, target.error(),
                      int(target.status()));
            return false;
        }
    }
    target.bind();
    // Set for each frame because the viewport is context state that the delegate's drawing may
    // have changed.
    glViewport(0, 0, width, height);
    return true;
}

bool GLView::display() {
    if (!bindDrawable()) return false;
    // With no delegate alive, the target is presented as it stands.
    if (auto d = delegate_.lock()) d->glViewDrawInRect(*this, bounds());
    present();
    return true;
}

void GLView::present() {
    if (!drawable_ || !drawable_->target.isComplete() || !context_ || !context_->isCurrent()) return;
    auto image = std::make_shared<gl::Image>(drawable_->target.read());
    image->scale = drawableScale();
    lastFrame_ = image;
    ++presented_;
    if (auto layer = contentLayer())
        layer->submitFrame(ui::Image::fromRGBA(image->rgba.data(), image->width, image->height, 0, image->scale));
}

std::shared_ptr<ui::ExternalContentLayer> GLView::contentLayer() const {
    return std::dynamic_pointer_cast<ui::ExternalContentLayer>(layer());
}

std::shared_ptr<ui::Image> GLView::snapshotImage() const {
    // There is no snapshot until a frame has been presented.
    if (!lastFrame_ || lastFrame_->empty()) return nullptr;
    return ui::Image::fromRGBA(lastFrame_->rgba.data(), lastFrame_->width, lastFrame_->height, 0, lastFrame_->scale);
}

bool GLView::isOnScreen() const {
    if (!window()) return false;
    // A hidden ancestor hides the view too, so the whole chain of superviews is walked.
    for (const ui::View* v = this; v; v = v->superview().get())
        if (v->isHidden()) return false;
    return true;
}

// Leaves lastFrame_ alone, so a snapshot can still be taken afterwards.
void GLView::deleteDrawable() {
    if (drawable_ && context_ && context_->isCurrent()) drawable_->target.destroy();
    drawable_.reset();
}

void GLView::setHidden(bool hidden) {
    // The base class goes first so that the handler, which may ask isOnScreen(), sees the new
    // state.
    ui::View::setHidden(hidden);
    if (onScreenChanged_) onScreenChanged_();
}

void GLView::didMoveToWindow() {
    ui::View::didMoveToWindow();
    if (onScreenChanged_) onScreenChanged_();
}

}  // namespace scene
