/*
 * Drives one layer from the per-frame calls of the base controller: update() opens and advances
 * the layer, then drawInRect() draws its scene into the view's drawable. The two share
 * frameStart_, so the frame time in the statistics spans both. Clock readings are in microseconds.
 */
#include "scene/Director.h"

#include <cmath>

#include "fnd/Clock.h"
#include "fnd/Format.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "gl/GL.h"
#include "ui/Label.h"

namespace scene {

std::shared_ptr<Director> Director::sharedDirector() { return fnd::singleton<Director>(); }

Director::Director() { setPreferredFramesPerSecond(30); }

Director::~Director() = default;

void Director::loadView() {
    GLViewController::loadView();
    if (auto v = glView()) {
        // The base class has just made the view, and its drawable is created later, when a frame
        // binds it, so the first frame already has these formats.
        v->setDrawableDepthFormat(DrawableDepthFormat::Format24);
        v->setDrawableStencilFormat(DrawableStencilFormat::Format8);
    }
}

void Director::setAnimationInterval(double seconds) {
    // Written as a negation so that NaN is refused together with zero and negative intervals.
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    // An interval of 0.02 s gives 50. One of 3 s rounds to 0, which framesPerSecond() raises to 1.
    setPreferredFramesPerSecond(int(std::lround(1.0 / seconds)));
}

void Director::runLayer(LayerPtr layer) {
    layer_ = std::move(layer);
}

void Director::end() {
    stopAnimation();
    if (isViewLoaded()) {
        auto v = glView();
        if (v && v->context() && v->context()->makeCurrent()) {
            // GL names can be deleted only while their context is current, so the scene and the
            // drawable go before doneCurrent() and before the layer is dropped.
            if (layer_) layer_->scene()->releaseGL();
            v->deleteDrawable();
            v->context()->doneCurrent();
        }
    }
    layer_.reset();
}

void Director::showStatistics() {
    auto v = glView();
    if (!v) return;
    if (!displayStats_) {
        if (statsLabel_) statsLabel_->removeFromSuperview();
        statsLabel_.reset();
        return;
    }
    if (!statsLabel_) {
        statsLabel_ = std::make_shared<ui::Label>();
        statsLabel_->setFont(ui::Font::systemFont(9));
        statsLabel_->setTextColor(ui::Color(1, 1, 1));
        statsLabel_->setBackgroundColor(ui::Color(0, 0, 0, 0.45));
        statsLabel_->setUserInteractionEnabled(false);
        statsLabel_->setAutoresizingMask(ui::FlexibleRightMargin | ui::FlexibleTopMargin);
        // No measured rate is negative, so a new label differs from this and gets its text on the
        // same pass.
        shownRate_ = -1;
    }
    if (statsLabel_->superview().get() != v.get()) {
        const ui::Rect b = v->bounds();
        statsLabel_->setFrame({2, b.size.height - 14, 96, 12});
        v->addSubview(statsLabel_);
    }
    // Renewed with the rate, once a second.
    if (stats_.framesPerSecond == shownRate_) return;
    shownRate_ = stats_.framesPerSecond;
    statsLabel_->setText(fnd::format("%.1f fps  %.1f ms", stats_.framesPerSecond, stats_.lastFrameMilliseconds));
}

void Director::update() {
    frameStart_ = fnd::Clock::monotonicNow();
    showStatistics();
    if (!layer_) return;
    // Called on each frame but effective once. frame() has made the context current by now, so
    // opening may create GL objects.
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
    // The GL works on after its calls return: with the statistics shown,
    // wait for it so that the frame's time is the drawing's.
    if (displayStats_) glFinish();
    const std::int64_t now = fnd::Clock::monotonicNow();
    ++stats_.frames;
    stats_.lastFrameMilliseconds = double(now - frameStart_) / 1000.0;
    // Frames after the one that opened the second, over its length.
    if (secondStart_ < 0) {
        // The first frame only starts the clock and is not counted.
        secondStart_ = now;
        return;
    }
    ++framesThisSecond_;
    if (now - secondStart_ >= 1'000'000) {
        // Dividing by the true length keeps a late frame from inflating the rate: 31 frames in
        // 1,033,000 microseconds give about 30.0, not 31.
        stats_.framesPerSecond = double(framesThisSecond_) * 1e6 / double(now - secondStart_);
        secondStart_ = now;
        framesThisSecond_ = 0;
    }
}

}  // namespace scene
