#pragma once
// A layer whose picture an outside renderer supplies (the live video's GL
// picture, 3D scenes): frames may be submitted from any thread; the newest
// one becomes the contents on the main run loop, older ones are dropped.

#include <memory>
#include <mutex>

#include "fnd/Clock.h"
#include "ui/Layer.h"

namespace ui {

class ExternalContentLayer : public Layer {
public:
    static std::shared_ptr<ExternalContentLayer> make() { return std::make_shared<ExternalContentLayer>(); }
    ~ExternalContentLayer() override;
    // Any thread. The image is not copied: the renderer hands over a new
    // image per frame and must not change it afterwards.
    void submitFrame(std::shared_ptr<Image> frame);
    // Frames shown so far and frames dropped because a newer one came first.
    std::uint64_t framesShown() const;
    std::uint64_t framesDropped() const;
    // The fastest picture still coming in (its last frame within two of its
    // intervals, at 20 frames a second or more): its smoothed interval and
    // when its last frame was shown, an interval of 0 when none plays; and
    // the frames all layers have shown. The host paces its renders to it.
    struct LivePicture {
        fnd::Micros interval = 0;
        fnd::Micros last = 0;
        std::uint64_t framesShown = 0;
    };
    static LivePicture livePicture(fnd::Micros now);

private:
    void applyPending();
    mutable std::mutex mutex_;
    std::shared_ptr<Image> pending_;
    bool posted_ = false;
    std::uint64_t shown_ = 0, dropped_ = 0;
};

}  // namespace ui
