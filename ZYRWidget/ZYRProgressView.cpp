/*
 * Draws the bar as a track, the view itself, with a fill subview whose width stands for the
 * progress. Resizing goes through fitFill, which adjusts height and rounding; the width is set by
 * setProgress.
 */
#include "ZYRWidget/ZYRProgressView.h"

#include "ZYRWidget/ZYRPopAnimation.h"

void ZYRProgressView::initView() {
    double h = frame().height();
    progressView_ = std::make_shared<ui::View>(ui::Rect(0, 0, 0, h));
    // Half the height as radius gives round ends.
    progressView_->layer()->setCornerRadius(h / 2);
    layer()->setCornerRadius(h / 2);
    addSubview(progressView_);
}

void ZYRProgressView::setFrame(const ui::Rect& frame) {
    ui::View::setFrame(frame);
    fitFill();
}

void ZYRProgressView::setBounds(const ui::Rect& bounds) {
    ui::View::setBounds(bounds);
    fitFill();
}

void ZYRProgressView::fitFill() {
    const double h = bounds().height();
    layer()->setCornerRadius(h / 2);
    if (!progressView_) return;
    progressView_->layer()->setCornerRadius(h / 2);
    const ui::Rect f = progressView_->frame();
    // Only the top and height are corrected. The width stays until the next setProgress, and a
    // fill that already fits is not touched.
    if (f.y() != 0 || f.height() != h) progressView_->setFrame({f.x(), 0, f.width(), h});
}

void ZYRProgressView::setProgressColor(ui::Color c) {
    if (progressView_) progressView_->setBackgroundColor(c);
}
void ZYRProgressView::setTrackColor(ui::Color c) { setBackgroundColor(c); }

void ZYRProgressView::setProgress(float p, bool animated) {
    progress_ = p;
    if (!progressView_) return;
    ui::Rect f = progressView_->frame();
    // Progress 0.25 on a bar 200 wide gives a fill of 50; 1.5 gives 300, past the end.
    ui::Rect target(f.x(), f.y(), p * frame().width(), f.height());
    if (animated) animateFrameTo(*progressView_, target, 0.5f);
    else progressView_->setFrame(target);
}
