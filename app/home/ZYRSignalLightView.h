#pragma once
// The home screen's signal light: red while the remote controller's link is
// down, green while it is up (states of ZYRHomeModel).

#include <memory>

#include "ZYRWidget/ZYRView.h"
#include "ui/ImageView.h"

class ZYRSignalLightView : public ZYRView {
public:
    std::string className() const override { return "ZYRSignalLightView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    void viewDidInit() override;

    // 0 red, 1 green, 2 normal; any other state leaves the image.
    void changeLightImageViewState(int state);
    int lightState() const { return state_; }

    std::shared_ptr<ui::ImageView> signalLightImageView() const { return signalLightImageView_.lock(); }
    const std::shared_ptr<ZYRView>& view() const { return view_; }

private:
    std::shared_ptr<ZYRView> view_;
    std::weak_ptr<ui::ImageView> signalLightImageView_;
    int state_ = -1;
};
