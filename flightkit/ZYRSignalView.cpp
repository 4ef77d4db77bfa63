/*
 * Turns a signal level or percentage into one of six icon images, remembering the last level so
 * that the image is set only on a change.
 */
#include "flightkit/ZYRSignalView.h"

#include <algorithm>

#include "ui/Image.h"

ZYRSignalView::ZYRSignalView() { initView(); }
ZYRSignalView::ZYRSignalView(const ui::Rect& frame) : ZYRView(frame) { initView(); }

void ZYRSignalView::initView() { signalLevel_ = 0; }

void ZYRSignalView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("view", view_);
    r.outlet("signImageView", signImageView_);
}

void ZYRSignalView::viewDidInit() {
    // The content fills the place the enclosing layout gave the indicator.
    if (view_) view_->setFrame(bounds());
}

unsigned ZYRSignalView::levelForPercent(unsigned percent) {
    // Handled first because percent is unsigned and 0 - 1 would wrap.
    if (percent == 0) return 0;
    // 20 gives 19 / 20 + 1 = 1 and 21 gives 2; 101 would give 6 and is capped.
    return std::min(5u, (percent - 1) / 20 + 1);
}

void ZYRSignalView::setSignalLevel(unsigned level) {
    level = std::min(level, 5u);
    if (level == signalLevel_) return;
    signalLevel_ = level;
    if (auto image = signImageView()) image->setImage(ui::Image::named("osd_signal_icon_level" + std::to_string(level)));
}

void ZYRSignalView::setSignalPercent(unsigned percent) { setSignalLevel(levelForPercent(percent)); }
