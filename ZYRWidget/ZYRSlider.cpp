/*
 * Replaces a switch's background and icon views and resizes the switch to the background image,
 * keeping its origin.
 */
#include "ZYRWidget/ZYRSlider.h"

void ZYRSliderSwitch::setBg(ui::ImagePtr bg, ui::ImagePtr icon) {
    if (bgView_ && bgView_->superview()) bgView_->removeFromSuperview();
    if (switchIcon_ && switchIcon_->superview()) switchIcon_->removeFromSuperview();
    bgView_ = std::make_shared<ZYRImageView>(bg);
    addSubview(bgView_);
    ui::Rect f = frame();
    ui::Size s = bg ? bg->size() : ui::Size();
    setFrame({f.origin, s});
    // Added after the background so that it lies on top.
    switchIcon_ = std::make_shared<ZYRImageView>(icon);
    addSubview(switchIcon_);
}
