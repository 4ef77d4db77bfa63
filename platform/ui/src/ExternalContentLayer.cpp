#include "ui/ExternalContentLayer.h"

#include "fnd/RunLoop.h"

namespace ui {

void ExternalContentLayer::submitFrame(std::shared_ptr<Image> frame) {
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pending_) ++dropped_;
        pending_ = std::move(frame);
        if (!posted_) posted_ = post = true;
    }
    if (!post) return;
    std::weak_ptr<Layer> weak = weak_from_this();
    fnd::RunLoop::main().perform([weak] {
        if (auto l = weak.lock()) static_cast<ExternalContentLayer&>(*l).applyPending();
    });
}

void ExternalContentLayer::applyPending() {
    std::shared_ptr<Image> frame;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        frame = std::move(pending_);
        pending_.reset();
        posted_ = false;
        if (frame) ++shown_;
    }
    if (frame) setContents(std::move(frame));
}

std::uint64_t ExternalContentLayer::framesShown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
}

std::uint64_t ExternalContentLayer::framesDropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

}  // namespace ui
