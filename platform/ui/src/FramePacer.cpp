/*
 * Decides when the window is drawn and how long the caller may wait. Each turn first runs main
 * loop work, which may mark the frame dirty or bring a picture, then draws if needed and due, and
 * returns the next wake time.
 */
#include "ui/FramePacer.h"

#include <algorithm>

#include "fnd/RunLoop.h"
#include "ui/Animation.h"
#include "ui/ExternalContentLayer.h"
#include "ui/Window.h"

namespace ui {

FramePacer::FramePacer(Window& window, double scale) : window_(window), scale_(scale) {
    window_.setNeedsFrameCallback([this] { dirty_ = true; });
}

// The callback captures this, so it must not outlive the pacer.
FramePacer::~FramePacer() { window_.setNeedsFrameCallback(nullptr); }

fnd::Micros FramePacer::frameDue(fnd::Micros now) const {
    if (!drawnOnce_) return now;
    const fnd::Micros display = lastFrame_ + kDisplayInterval;
    const auto picture = ExternalContentLayer::livePicture(now);
    if (picture.interval <= kDisplayInterval || picture.framesShown != picturesAtFrame_) return display;
    // Waits for a slow picture source so both changes share one frame: last picture at 100000 and
    // interval 40000 give 160000, half an interval of grace.
    return std::max(display, picture.last + picture.interval * 3 / 2);
}

fnd::Micros FramePacer::turn() {
    auto& loop = fnd::RunLoop::main();
    loop.runUntilIdle(kTurnBudget);
    fnd::Clock& clock = fnd::Clock::current();
    fnd::Micros now = clock.now();
    const bool animating = Animator::hasRunningAnimations();
    fnd::Micros due = frameDue(now);
    rendered_ = false;
    if ((dirty_ || animating) && now >= due) {
        // Cleared before drawing, so a request made during renderFrame survives into the next
        // turn.
        dirty_ = false;
        lastFrame_ = now;
        picturesAtFrame_ = ExternalContentLayer::livePicture(now).framesShown;
        window_.renderFrame(scale_);
        rendered_ = drawnOnce_ = true;
        ++renders_;
        now = clock.now();
        due = frameDue(now);
    }
    fnd::Micros wake = now + kIdleWake;
    if (dirty_ || animating) wake = std::min(wake, std::max(due, now));
    if (fnd::Micros next = loop.nextTimerFireTime(); next >= 0) wake = std::min(wake, std::max(next, now));
    return wake;
}

}  // namespace ui
