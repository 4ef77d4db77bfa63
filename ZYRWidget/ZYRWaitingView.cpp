/*
 * Dims its area and runs an indicator, using the view's own hidden flag as the only state, so that
 * show and close act just on a change of visibility.
 */
#include "ZYRWidget/ZYRWaitingView.h"

#include "ZYRWidget/ZYRUIKit.h"

void ZYRWaitingView::initView() {
    setBackgroundColor(ui::Color::gray(0, 0.5));
    setUserInteractionEnabled(false);
    activityIndicatorView_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::White);
    // Sized before it is centred below, because the centre places the final size.
    activityIndicatorView_->sizeToFit();
    activityIndicatorView_->setHidesWhenStopped(false);
    addSubview(activityIndicatorView_);
    activityIndicatorView_->setCenter(pointInCenter(*this));
}

void ZYRWaitingView::show() {
    if (!isHidden()) return;
    setHidden(false);
    activityIndicatorView_->startAnimating();
}

void ZYRWaitingView::close() {
    if (isHidden()) return;
    setHidden(true);
    activityIndicatorView_->stopAnimating();
}
