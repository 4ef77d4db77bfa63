#pragma once
// A view that shows GL drawing: its own context, a drawable of the view's
// size × scale pixels with a 24-bit depth buffer (and an 8-bit stencil
// buffer when asked). display() makes the context current, binds the
// drawable, lets the delegate draw and hands the picture to the compositor
// through the view's layer, the way the live picture reaches it.

#include <cstdint>
#include <functional>
#include <memory>

#include "gl/Context.h"
#include "gl/Image.h"
#include "ui/View.h"

namespace ui {
class ExternalContentLayer;
class Image;
}  // namespace ui

namespace scene {

class GLView;

class GLViewDelegate {
public:
    virtual ~GLViewDelegate() = default;
    // The drawable is bound and the context current; rect is the view's
    // bounds in points.
    virtual void glViewDrawInRect(GLView& view, const ui::Rect& rect) = 0;
};

enum class DrawableDepthFormat { None, Format24 };
enum class DrawableStencilFormat { None, Format8 };
// GLES 2 here draws single-sampled: Multisample4X is kept and drawn as None.
enum class DrawableMultisample { None, Multisample4X };

class GLView : public ui::View {
public:
    GLView();
    ~GLView() override;
    std::string className() const override { return "GLView"; }

    const gl::ContextPtr& context() const { return context_; }
    // A new context drops the drawable of the old one.
    void setContext(gl::ContextPtr context);
    std::weak_ptr<GLViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<GLViewDelegate> delegate) { delegate_ = std::move(delegate); }

    DrawableDepthFormat drawableDepthFormat() const { return depthFormat_; }
    void setDrawableDepthFormat(DrawableDepthFormat format);
    DrawableStencilFormat drawableStencilFormat() const { return stencilFormat_; }
    void setDrawableStencilFormat(DrawableStencilFormat format);
    DrawableMultisample drawableMultisample() const { return multisample_; }
    void setDrawableMultisample(DrawableMultisample multisample) { multisample_ = multisample; }
    // Pixels of the drawable (0 before the first display).
    int drawableWidth() const;
    int drawableHeight() const;
    bool drawableHasDepth() const;
    bool drawableHasStencil() const;
    // Points to pixels of the drawable; 0 (the default): the screen's scale.
    double drawableScale() const;
    void setDrawableScale(double scale) { scale_ = scale; }

    // Makes the context current (left current), sizes the drawable to the
    // bounds and binds it with the viewport over all of it. False without a
    // context or when the drawable cannot be made (the reason is logged).
    bool bindDrawable();
    // One frame: bindDrawable, the delegate's drawing, present. The context
    // is current from before the drawing until the frame is presented.
    bool display();
    // Reads the drawable back and hands it to the layer (needs the context
    // current and the drawable bound).
    void present();

    // The layer the frames go to (the view's own layer).
    std::shared_ptr<ui::ExternalContentLayer> contentLayer() const;
    // The last presented picture: top-down RGBA pixels, and as an image.
    gl::ImagePtr lastFramePixels() const { return lastFrame_; }
    std::shared_ptr<ui::Image> snapshotImage() const;
    std::uint64_t framesPresented() const { return presented_; }

    // In a window and neither it nor a superview hidden.
    bool isOnScreen() const;
    // Called when isOnScreen() may have changed (window moves, hiding).
    void setOnScreenChangedHandler(std::function<void()> handler) { onScreenChanged_ = std::move(handler); }

    // Drops the drawable; needs the context current (else its names go with
    // the context).
    void deleteDrawable();

    void setHidden(bool hidden) override;
    void didMoveToWindow() override;

private:
    struct Drawable;
    gl::ContextPtr context_;
    std::weak_ptr<GLViewDelegate> delegate_;
    DrawableDepthFormat depthFormat_ = DrawableDepthFormat::Format24;
    DrawableStencilFormat stencilFormat_ = DrawableStencilFormat::None;
    DrawableMultisample multisample_ = DrawableMultisample::None;
    double scale_ = 0;
    std::unique_ptr<Drawable> drawable_;
    gl::ImagePtr lastFrame_;
    std::uint64_t presented_ = 0;
    std::function<void()> onScreenChanged_;
};

}  // namespace scene
