/*
 * Shows the home model's image for a numeric light state and remembers that state.
 */
#include "app/home/ZYRSignalLightView.h"

#include "app/home/ZYRHomeModel.h"
#include "ui/Image.h"

void ZYRSignalLightView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("view", view_);
    r.outlet("signalLightImageView", signalLightImageView_);
}

void ZYRSignalLightView::viewDidInit() {
    // The content fills the place the enclosing layout gave the light.
    if (view_) view_->setFrame(bounds());
}

void ZYRSignalLightView::changeLightImageViewState(int state) {
    auto name = ZYRHomeModel::signalLightImageName(state);
    // An unknown state returns before state_ changes, so lightState() keeps the last state that
    // had an image name.
    if (!name) return;
    state_ = state;
    if (auto imageView = signalLightImageView()) imageView->setImage(ui::Image::named(*name));
}
