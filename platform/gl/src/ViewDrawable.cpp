#include "gl/ViewDrawable.h"

#include <algorithm>
#include <cmath>

namespace gl {

bool ViewDrawable::setSize(double widthPoints, double heightPoints, double scale) {
    scale_ = scale > 0 ? scale : 1.0;
    width_ = std::max(1, int(std::lround(widthPoints * scale_)));
    height_ = std::max(1, int(std::lround(heightPoints * scale_)));
    if (target_.framebuffer() == 0) return true;
    return bind();
}

bool ViewDrawable::bind() {
    if (width_ < 1 || height_ < 1) return false;
    if (!(target_.isComplete() && target_.width() == width_ && target_.height() == height_) &&
        !target_.create(width_, height_, OffscreenTarget::Attachment::Texture))
        return false;
    target_.bind();
    return true;
}

ViewDrawable::PresentHandler ViewDrawable::countPresent() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++presents_;
    return handler_;
}

std::shared_ptr<Image> ViewDrawable::sparePicture() {
    // The last presented, the one shown, one on its way and the one filled now.
    constexpr std::size_t kRecycled = 4;
    std::shared_ptr<Image> chosen;
    // Pictures nobody holds beyond the one reused now are let go: a moment
    // when the consumer held more (a busy main thread) leaves no extra
    // screenful behind for the rest of the stream.
    std::erase_if(recycled_, [&](const std::shared_ptr<Image>& spare) {
        if (spare.use_count() != 1) return false;
        if (chosen || spare->width != width_ || spare->height != height_) return true;
        chosen = spare;
        return false;
    });
    if (chosen) {
        chosen->scale = scale_;
        return chosen;
    }
    auto image = std::make_shared<Image>(width_, height_);
    image->scale = scale_;
    if (recycled_.size() >= kRecycled) recycled_.erase(recycled_.begin());
    recycled_.push_back(image);
    return image;
}

void ViewDrawable::forgetPictures() {
    recycled_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    last_.reset();
}

void ViewDrawable::hand(const PresentHandler& handler, const std::shared_ptr<Image>& image) {
    // Unchanged on a picture presented again, which others may be reading.
    if (image->scale != scale_) image->scale = scale_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        last_ = image;
    }
    handler(image);
}

void ViewDrawable::present() {
    const PresentHandler handler = countPresent();
    if (!bind()) return;
    if (!handler) {
        // Nobody shows it: no read-back.
        glFlush();
        return;
    }
    std::shared_ptr<Image> image = sparePicture();
    readPixels(0, 0, *image);
    image->order = PixelOrder::RGBA;
    hand(handler, image);
}

void ViewDrawable::presentFilled(const std::function<void(Image& into)>& fill) {
    const PresentHandler handler = countPresent();
    if (width_ < 1 || height_ < 1 || !handler) return;
    std::shared_ptr<Image> image = sparePicture();
    fill(*image);
    hand(handler, image);
}

void ViewDrawable::presentPicture(const std::shared_ptr<Image>& image) {
    const PresentHandler handler = countPresent();
    if (!image || image->empty() || !handler) return;
    hand(handler, image);
}

void ViewDrawable::setPresentHandler(PresentHandler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
}

ImagePtr ViewDrawable::lastPresented() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_;
}

unsigned ViewDrawable::presentCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return presents_;
}

}  // namespace gl
