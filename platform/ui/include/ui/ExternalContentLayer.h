#pragma once
// A layer whose picture an outside renderer supplies (the live video's GL
// picture, 3D scenes): frames may be submitted from any thread; the newest
// one becomes the contents on the main run loop, older ones are dropped.

#include <memory>
#include <mutex>

#include "ui/Layer.h"

namespace ui {

class ExternalContentLayer : public Layer {
public:
    static std::shared_ptr<ExternalContentLayer> make() { return std::make_shared<ExternalContentLayer>(); }
    // Any thread. The image is not copied: the renderer hands over a new
    // image per frame and must not change it afterwards.
    void submitFrame(std::shared_ptr<Image> frame);
    // Frames shown so far and frames dropped because a newer one came first.
    std::uint64_t framesShown() const;
    std::uint64_t framesDropped() const;

private:
    void applyPending();
    mutable std::mutex mutex_;
    std::shared_ptr<Image> pending_;
    bool posted_ = false;
    std::uint64_t shown_ = 0, dropped_ = 0;
};

}  // namespace ui
