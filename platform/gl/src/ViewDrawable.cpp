#include "gl/ViewDrawable.h"

#include <algorithm>
#include <cmath>

namespace gl {

bool ViewDrawable::setSize(double widthPoints, double heightPoints, double scale) {
    scale_ = scale > 0 ? scale : 1.0;
    const int w = std::max(1, int(std::lround(widthPoints * scale_)));
    const int h = std::max(1, int(std::lround(heightPoints * scale_)));
    if (target_.isComplete() && target_.width() == w && target_.height() == h) return true;
    return target_.create(w, h, OffscreenTarget::Attachment::Texture);
}

void ViewDrawable::replacePixels(const std::uint8_t* rgba) {
    if (!rgba || !target_.isComplete()) return;
    glBindTexture(GL_TEXTURE_2D, target_.texture());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, target_.width(), target_.height(), GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

ViewDrawable::PresentHandler ViewDrawable::countPresent() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++presents_;
    return handler_;
}

std::shared_ptr<Image> ViewDrawable::sparePicture() {
    // The last presented, the one shown, one on its way and the one filled now.
    constexpr std::size_t kRecycled = 4;
    for (const auto& spare : recycled_)
        if (spare.use_count() == 1 && spare->width == target_.width() && spare->height == target_.height()) return spare;
    auto image = std::make_shared<Image>(target_.width(), target_.height());
    if (recycled_.size() >= kRecycled) recycled_.erase(recycled_.begin());
    recycled_.push_back(image);
    return image;
}

void ViewDrawable::hand(const PresentHandler& handler, const std::shared_ptr<Image>& image) {
    image->scale = scale_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        last_ = image;
    }
    handler(image);
}

void ViewDrawable::present() {
    const PresentHandler handler = countPresent();
    if (!target_.isComplete()) return;
    if (!handler) {
        // Nobody shows it: no read-back.
        glFlush();
        return;
    }
    std::shared_ptr<Image> image = sparePicture();
    target_.bind();
    readPixels(0, 0, *image);
    image->order = PixelOrder::RGBA;
    hand(handler, image);
}

void ViewDrawable::presentFilled(const std::function<void(Image& into)>& fill) {
    const PresentHandler handler = countPresent();
    if (!target_.isComplete() || !handler) return;
    std::shared_ptr<Image> image = sparePicture();
    fill(*image);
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
