#pragma once
// The drawable of a view that shows GL drawing: an RGBA8 framebuffer of the
// view's size in pixels, opaque, not retained. present() reads the picture
// back and hands it to the compositor through the present handler; a
// finished picture goes to it without the framebuffer (presentFilled,
// presentPicture). The framebuffer is made when first bound: a view whose
// pictures all come finished needs no GL context at all, and the software
// rasteriser stays unloaded.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "gl/Image.h"
#include "gl/Textures.h"

namespace gl {

class ViewDrawable {
public:
    using PresentHandler = std::function<void(const ImagePtr& image)>;

    // Sizes in points; the backing store is points x scale pixels.
    ViewDrawable() = default;
    // Needs the context current only once the framebuffer is made (it is
    // resized then). False when that framebuffer is incomplete.
    bool setSize(double widthPoints, double heightPoints, double scale = 1.0);
    int backingWidth() const { return width_; }
    int backingHeight() const { return height_; }
    double contentScale() const { return scale_; }
    GLuint framebuffer() const { return target_.framebuffer(); }
    GLuint renderbuffer() const { return target_.renderbuffer(); }
    // The framebuffer is made and complete.
    bool isComplete() const { return target_.isComplete(); }
    GLenum status() const { return target_.status(); }
    // Makes the framebuffer at the backing's size if it is not yet, and binds
    // it. Needs the context current. False when it is incomplete.
    bool bind();
    // Needs the context current if the framebuffer was made.
    void destroy() { target_.destroy(); }

    // Reads the framebuffer and hands the picture to the handler (a new
    // picture, or one that nobody holds any more); without a handler it only
    // flushes. Needs the context current.
    void present();
    // Hands a finished picture of the backing's size to the handler without
    // the framebuffer: `fill` writes the picture it is given (its size set)
    // and its order; the framebuffer, if made, keeps what it had. No context
    // needed. Without a handler it does nothing.
    void presentFilled(const std::function<void(Image& into)>& fill);
    // Hands a picture filled beforehand (one of sparePicture()'s, written
    // before anyone else holds it) to the handler, the same way. It is not
    // written again: the same picture may be presented once more.
    void presentPicture(const std::shared_ptr<Image>& image);
    // A picture of the backing's size nobody else holds, or a new one: at
    // most a few are kept for reuse, and none that nobody holds beyond the
    // one reused. Call it on the thread that presents.
    std::shared_ptr<Image> sparePicture();
    // Lets go of the pool's pictures and the last presented (nobody shows
    // them any more). On the thread that presents.
    void forgetPictures();
    void setPresentHandler(PresentHandler handler);
    // The last presented picture.
    ImagePtr lastPresented() const;
    unsigned presentCount() const;

private:
    void hand(const PresentHandler& handler, const std::shared_ptr<Image>& image);
    PresentHandler countPresent();

    OffscreenTarget target_;
    int width_ = 0, height_ = 0;  // the backing's pixels, framebuffer or not
    double scale_ = 1.0;
    mutable std::mutex mutex_;
    PresentHandler handler_;
    ImagePtr last_;
    unsigned presents_ = 0;
    // Pictures handed out before: one nobody holds any more is filled
    // again, so a picture a frame allocates nothing while the consumer keeps
    // the one it shows and the one it is about to show.
    std::vector<std::shared_ptr<Image>> recycled_;
};

}  // namespace gl
