/*
 * Takes pictures through submitFrame, shows them from the main run loop and measures how fast they
 * come. Only the newest waiting picture is kept, under mutex_, and at most one task is posted for
 * it; applyPending takes it, notes its arrival and sets the contents. Arrival records of all
 * layers share one registry with its own mutex, from which livePicture picks the quickest layer
 * still running.
 */
#include "ui/ExternalContentLayer.h"

#include <algorithm>
#include <vector>

#include "fnd/RunLoop.h"

namespace ui {

namespace {
// A gap this long starts the picture's rate anew (a stream paused, a scene shown again).
constexpr fnd::Micros kSlowestPicture = 50000;

// Each layer's picture arrivals: the last one and the smoothed gap between them.
struct PictureRate {
    const ExternalContentLayer* layer;
    fnd::Micros last;
    fnd::Micros interval;
};
struct PictureRates {
    std::mutex mutex;
    std::vector<PictureRate> rates;
    std::uint64_t framesShown = 0;
};
PictureRates& pictureRates() {
    static auto* r = new PictureRates;  // never destroyed: a layer may outlive static destruction
    return *r;
}

void notePicture(const ExternalContentLayer* layer, fnd::Micros now) {
    auto& r = pictureRates();
    std::lock_guard lock(r.mutex);
    ++r.framesShown;
    auto it = std::find_if(r.rates.begin(), r.rates.end(), [&](const PictureRate& p) { return p.layer == layer; });
    if (it == r.rates.end()) {
        r.rates.push_back({layer, now, 0});
        return;
    }
    const fnd::Micros gap = now - it->last;
    it->last = now;
    if (gap > kSlowestPicture) it->interval = 0;
    else it->interval = it->interval > 0 ? (3 * it->interval + gap) / 4 : gap;
}
}  // namespace

ExternalContentLayer::~ExternalContentLayer() {
    auto& r = pictureRates();
    std::lock_guard lock(r.mutex);
    // Records are keyed by address, so a stale one could pass its rate on to a new layer at the
    // same place.
    std::erase_if(r.rates, [this](const PictureRate& p) { return p.layer == this; });
}

ExternalContentLayer::LivePicture ExternalContentLayer::livePicture(fnd::Micros now) {
    auto& r = pictureRates();
    std::lock_guard lock(r.mutex);
    LivePicture fastest;
    for (const PictureRate& p : r.rates)
        if (p.interval > 0 && now - p.last <= 2 * p.interval && (fastest.interval == 0 || p.interval < fastest.interval))
            fastest = {p.interval, p.last, 0};
    fastest.framesShown = r.framesShown;
    return fastest;
}

void ExternalContentLayer::submitFrame(std::shared_ptr<Image> frame) {
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pending_) ++dropped_;
        pending_ = std::move(frame);
        if (!posted_) posted_ = post = true;
    }
    if (!post) return;
    // The task must not keep the layer alive; if it is gone by then, nothing happens.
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
        // Reset under the same lock that takes the picture, so a frame submitted right afterwards
        // posts a new task.
        posted_ = false;
        if (frame) ++shown_;
    }
    if (!frame) return;
    notePicture(this, fnd::Clock::current().now());
    setContents(std::move(frame));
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
