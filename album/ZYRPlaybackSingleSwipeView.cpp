/*
 * Slides a snapshot one view width out of sight over a black background, and fades the whole view
 * out if the slide outlasts the timeout. The slide and a timer start together, and isAnimating_
 * tells the timer whether the slide is still open. Each slide takes a new number from
 * swipeAnimateCount_, so a late callback of an earlier slide finds another number and does
 * nothing.
 */
#include "album/ZYRPlaybackSingleSwipeView.h"

#include "ZYRWidget/ZYRPopAnimation.h"
#include "dispatch/Dispatch.h"

ZYRPlaybackSingleSwipeView::ZYRPlaybackSingleSwipeView(const ui::Rect& frame) : ZYRView(frame) {
    setBackgroundColor(ui::Color::black());
    setUserInteractionEnabled(false);
    setHidden(true);
    indicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::White);
    indicator_->startAnimating();
    // Added before the image and therefore behind it: the spinner shows once the picture has slid
    // away or is hidden.
    addSubview(indicator_);
    imageView_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, frame.width(), frame.height()));
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    imageView_->setBackgroundColor(ui::Color::clear());
    addSubview(imageView_);
    refit();
}

void ZYRPlaybackSingleSwipeView::setImage(ui::ImagePtr image) { imageView_->setImage(std::move(image)); }
ui::ImagePtr ZYRPlaybackSingleSwipeView::image() const { return imageView_->image(); }

void ZYRPlaybackSingleSwipeView::setFrame(const ui::Rect& frame) {
    ZYRView::setFrame(frame);
    refit();
}

void ZYRPlaybackSingleSwipeView::refit() {
    // A frame may be set before both parts exist; then there is nothing to fit.
    if (!imageView_ || !indicator_) return;
    imageView_->setFrame(bounds());
    indicator_->setCenter(imageView_->center());
}

void ZYRPlaybackSingleSwipeView::swipeEffect(unsigned direction, std::function<void()> complete) {
    stopAllAnimations(*this);
    if (direction != DirectionLeft && direction != DirectionRight) {
        imageView_->setHidden(true);
        setAlpha(1);
        setHidden(false);
        if (complete) complete();
        return;
    }
    stopAllAnimations(*imageView_);
    imageView_->setHidden(false);
    // The previous slide left the image one width off, so it goes back to the start first.
    imageView_->setFrame(bounds());
    imageView_->setAlpha(1);
    setAlpha(1);
    setHidden(false);
    isAnimating_ = true;
    const int count = ++swipeAnimateCount_;
    const double width = bounds().width();
    ui::Rect target = bounds();
    // With a width of 320, left takes x from 0 to -320 and right takes it to 320.
    target.origin.x += direction == DirectionLeft ? -width : width;
    auto weak = weak_from_this();
    animateFrameTo(*imageView_, target, static_cast<float>(kSlideSeconds), [weak, count, complete](bool) {
        auto self = std::static_pointer_cast<ZYRPlaybackSingleSwipeView>(weak.lock());
        if (!self || self->swipeAnimateCount_ != count) return;
        self->isAnimating_ = false;
        if (complete) complete();
    });
    // With a timeout of 0.3 the fade starts while the 0.5 second slide still runs. With the
    // default of 2.0 the slide has ended by then, so the view stays visible.
    dispatch::afterMain(timeout_, [weak, count] {
        auto self = std::static_pointer_cast<ZYRPlaybackSingleSwipeView>(weak.lock());
        if (!self || self->swipeAnimateCount_ != count || !self->isAnimating_) return;
        self->isAnimating_ = false;
        animateAlphaTo(*self, 0, static_cast<float>(kFadeSeconds));
    });
}
