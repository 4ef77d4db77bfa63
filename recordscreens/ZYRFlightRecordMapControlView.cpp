/*
 * Binds the overlay's outlets by name and filters hit testing down to its buttons, so the rest of
 * the overlay lets touches through.
 */
#include "recordscreens/ZYRFlightRecordMapControlView.h"

void ZYRFlightRecordMapControlView::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("mapTypeButton", mapTypeButton_);
    r.outlet("compassButton", compassButton_);
    r.outlet("mapTypeSecondMenuView", mapTypeSecondMenuView_);
    r.outlet("mapTypeStandardButton", mapTypeStandardButton_);
    r.outlet("mapTypeSatelliteButton", mapTypeSatelliteButton_);
    r.outlet("mapTypeHybridButton", mapTypeHybridButton_);
    r.outlet("mapCompassImageView", mapCompassImageView_);
}

std::shared_ptr<ui::View> ZYRFlightRecordMapControlView::hitTest(ui::Point p, const ui::Event* event) {
    auto hit = ZYRView::hitTest(p, event);
    if (!hit) return nullptr;
    // Outlets are weak, so an unconnected button is null and skipped. Pointers are compared: a hit
    // on a child view inside a button counts as a miss.
    for (const auto& b : {mapTypeButton(), compassButton(), mapTypeStandardButton(), mapTypeSatelliteButton(),
                          mapTypeHybridButton()})
        if (b && hit == b) return hit;
    return nullptr;
}
