#include "scene/Director.h"

#include <cmath>

#include "fnd/Clock.h"
#include "fnd/Singleton.h"

namespace scene {

std::shared_ptr<Director> Director::sharedDirector() { return fnd::singleton<Director>(); }

Director::Director() { setPreferredFramesPerSecond(30); }

Director::~Director() = default;

void Director::loadView() {
    GLViewController::loadView();
    if (auto v = glView()) {
        v->setDrawableDepthFormat(DrawableDepthFormat::Format24);
        v->setDrawableStencilFormat(DrawableStencilFormat::Format8);
    }
}

void Director::setAnimationInterval(double seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    setPreferredFramesPerSecond(int(std::lround(1.0 / seconds)));
}

void Director::runLayer(LayerPtr layer) { layer_ = std::move(layer); }

void Director::end() {
    stopAnimation();
    if (isViewLoaded()) {
        auto v = glView();
        if (v && v->context() && v->context()->makeCurrent()) {
            if (layer_) layer_->scene()->releaseGL();
            v->deleteDrawable();
            v->context()->doneCurrent();
        }
    }
    layer_.reset();
}

void Director::update() {
    frameStart_ = fnd::Clock::monotonicNow();
    if (!layer_) return;
    layer_->open();
    // A layer that takes no touches lets them through to the views beneath.
    if (auto v = glView()) v->setUserInteractionEnabled(layer_->touchEnabled());
    layer_->update(timeSinceLastUpdate());
}

void Director::drawInRect(const ui::Rect& /*rect*/) {
    if (layer_) {
        auto v = glView();
        layer_->scene()->draw(v->drawableWidth(), v->drawableHeight());
    }
    const std::int64_t now = fnd::Clock::monotonicNow();
    ++stats_.frames;
    stats_.lastFrameMilliseconds = double(now - frameStart_) / 1000.0;
    if (secondStart_ < 0) secondStart_ = now;
    ++framesThisSecond_;
    if (now - secondStart_ >= 1'000'000) {
        stats_.framesPerSecond = double(framesThisSecond_) * 1e6 / double(now - secondStart_);
        secondStart_ = now;
        framesThisSecond_ = 0;
    }
}

}  // namespace scene
