/*
 * Fades a fly-limit bar in and out and remembers the resting value of its top constraint, so that
 * a host can move the bar relative to it.
 */
#include "flightkit/ZYRFlyLimitStateView.h"

#include "ZYRWidget/ZYRPopAnimation.h"

ZYRFlyLimitStateView::ZYRFlyLimitStateView(const ui::Rect& frame) : ZYRView(frame) { commonInit(); }

void ZYRFlyLimitStateView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("titleLabel", titleLabel_);
    r.outlet("actionButton", actionButton_);
    r.action("clickButton:", [this](ui::Control&, const ui::Event*) { clickButton(); });
}

void ZYRFlyLimitStateView::viewDidInit() {
    ZYRView::viewDidInit();
    commonInit();
}

void ZYRFlyLimitStateView::commonInit() {
    layer()->setCornerRadius(5.0);
    layer()->setMasksToBounds(true);
    // Without a constraint the origin stays as it was, 0 at first, until setTopConstraint supplies
    // one.
    if (auto c = topConstraint()) originConstrantValue_ = static_cast<float>(c->constant());
}

void ZYRFlyLimitStateView::setTopConstraint(const std::shared_ptr<ui::LayoutConstraint>& c) {
    // Held weakly, while the origin is a copy: moving the bar later through the constraint does
    // not change it. Passing null sets the origin to 0.
    topConstraint_ = c;
    originConstrantValue_ = c ? static_cast<float>(c->constant()) : 0.0f;
}

void ZYRFlyLimitStateView::show() {
    if (isShow_) return;
    ::setHidden(*this, false, ZYRPopTransitionFade);
    isShow_ = true;
}

void ZYRFlyLimitStateView::close() {
    if (!isShow_) return;
    ::setHidden(*this, true, ZYRPopTransitionFade);
    isShow_ = false;
}

void ZYRFlyLimitStateView::clickButton() { ::setHidden(*this, true, ZYRPopTransitionFade); }
