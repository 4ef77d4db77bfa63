#include "gl/ViewDrawable.h"

#include <algorithm>
#include <cmath>

namespace gl {

bool ViewDrawable::setSize(double widthPoints, double heightPoints, double scale) {
    scale_ = scale > 0 ? scale : 1.0;
    const int w = std::max(1, int(std::lround(widthPoints * scale_)));
    const int h = std::max(1, int(std::lround(heightPoints * scale_)));
    if (target_.isComplete() && target_.width() == w && target_.height() == h) return true;
    return target_.create(w, h, OffscreenTarget::Attachment::Renderbuffer);
}

void ViewDrawable::present() {
    PresentHandler handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        handler = handler_;
        ++presents_;
    }
    if (!target_.isComplete()) return;
    if (!handler) {
        // Nobody shows it: no read-back.
        glFlush();
        return;
    }
    auto image = std::make_shared<Image>(target_.read());
    image->scale = scale_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        last_ = image;
    }
    if (handler) handler(image);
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
