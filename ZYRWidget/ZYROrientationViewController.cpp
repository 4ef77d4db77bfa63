/*
 * Hosts the child's view at full size and answers orientation queries from one stored mask.
 * Dismissal overwrites that mask with the presenter's before the base class starts to close the
 * wrapper.
 */
#include "ZYRWidget/ZYROrientationViewController.h"

#include "ui/View.h"

ZYROrientationViewController::ZYROrientationViewController(std::shared_ptr<ui::ViewController> child,
                                                           int supportedOrientation)
    : child_(std::move(child)), supportedOrientation_(supportedOrientation) {}

void ZYROrientationViewController::viewControllerWillDismiss() {
    // Without a presenter the current mask stays.
    if (auto* presenter = presentingViewController()) supportedOrientation_ = presenter->overrideRotate();
}

void ZYROrientationViewController::dismiss(bool animated, std::function<void()> completion) {
    // Only when the wrapper itself goes (not a controller it presents).
    if (!presentedViewController()) viewControllerWillDismiss();
    ZYRViewController::dismiss(animated, std::move(completion));
}

void ZYROrientationViewController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    auto& v = view();
    v->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    v->setAutoresizesSubviews(true);
    v->setBackgroundColor(ui::Color::clear());
    // A wrapper without a child is allowed and stays an empty clear view.
    if (!child_) return;
    addChild(child_);
    child_->view()->setFrame(v->bounds());
    v->addSubview(child_->view());
    child_->didMoveToParent(this);
}

void ZYROrientationViewController::willAnimateRotationToInterfaceOrientation(int orientation, double duration) {
    (void)orientation;
    (void)duration;
    if (!child_ || !child_->isViewLoaded() || !isViewLoaded()) return;
    auto& cv = child_->view();
    cv->setFrame(view()->bounds());
    cv->setTransform(ui::AffineTransform::identity());
    // Set again after the transform is cleared, so the final frame does not depend on a transform
    // the child had when the first one was set.
    cv->setFrame(view()->bounds());
}
