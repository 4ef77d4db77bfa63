#pragma once
// The replay map's small control overlay: the map-type button with its menu
// of three types, and the compass (a button over the turning compass image).
// It takes a touch only on one of its five buttons; anywhere else the touch
// goes on to the map below. Laid out inside the map view's layout, which
// wires the buttons' actions to the map view. Main thread only.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRView.h"
#include "ui/Button.h"
#include "ui/ImageView.h"

class ZYRFlightRecordMapControlView : public ZYRView {
public:
    std::string className() const override { return "ZYRFlightRecordMapControlView"; }
    void registerOutlets(ui::OutletRegistry& r) override;
    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event* event) override;

    std::shared_ptr<ui::Button> mapTypeButton() const { return mapTypeButton_.lock(); }
    std::shared_ptr<ui::Button> compassButton() const { return compassButton_.lock(); }
    std::shared_ptr<ui::View> mapTypeSecondMenuView() const { return mapTypeSecondMenuView_.lock(); }
    std::shared_ptr<ui::Button> mapTypeStandardButton() const { return mapTypeStandardButton_.lock(); }
    std::shared_ptr<ui::Button> mapTypeSatelliteButton() const { return mapTypeSatelliteButton_.lock(); }
    std::shared_ptr<ui::Button> mapTypeHybridButton() const { return mapTypeHybridButton_.lock(); }
    std::shared_ptr<ui::ImageView> mapCompassImageView() const { return mapCompassImageView_.lock(); }

private:
    std::weak_ptr<ui::Button> mapTypeButton_, compassButton_;
    std::weak_ptr<ui::View> mapTypeSecondMenuView_;
    std::weak_ptr<ui::Button> mapTypeStandardButton_, mapTypeSatelliteButton_, mapTypeHybridButton_;
    std::weak_ptr<ui::ImageView> mapCompassImageView_;
};
