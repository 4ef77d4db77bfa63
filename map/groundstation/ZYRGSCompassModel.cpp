/*
 * Holds the compass and overview rules apart from the views, which the callers update from the
 * returned values. The functions keep no state of their own; ZYRGSOverview carries whether it is
 * on and the region to go back to.
 */
#include "map/groundstation/ZYRGSCompassModel.h"

#include <numbers>

unsigned ZYRGSStoredCompassType(const fnd::UserDefaults& defaults) {
    const fnd::Value v = defaults.objectForKey(kZYRGSCompassTypeKey);
    // Anything but an integer counts as heading up, the default.
    if (!v.isInteger()) return kZYRGSCompassHeadingUp;
    const std::int64_t n = v.toInt(-1);
    // A huge unsigned value does not fit and comes back negative: heading up too.
    if (n < 0 || n > 1) return kZYRGSCompassHeadingUp;
    return static_cast<unsigned>(n);
}

void ZYRGSStoreCompassType(fnd::UserDefaults& defaults, unsigned type) {
    defaults.setObject(kZYRGSCompassTypeKey, fnd::Value(type));
}

unsigned ZYRGSToggledCompassType(unsigned type) {
    return type == kZYRGSCompassNorthUp ? kZYRGSCompassHeadingUp : kZYRGSCompassNorthUp;
}

ZYRGSCompassApply ZYRGSCompassApplyForType(unsigned type, bool headingAvailable) {
    ZYRGSCompassApply apply;
    if (type == kZYRGSCompassNorthUp) {
        apply.resetRotation = true;
        // Without a heading sensor inCompassMode stays empty, yet the rotation is still reset.
        if (headingAvailable) apply.inCompassMode = false;
    } else if (headingAvailable) {
        apply.inCompassMode = true;
    }
    return apply;
}

ZYRGSCompassRotation ZYRGSCompassRotationForHeading(float degrees) {
    // A heading of 90 turns the map by -π/2 and the annotations by +π/2; the two cancel out, so
    // annotations stay upright.
    const double radians = static_cast<double>(degrees) * std::numbers::pi / 180.0;
    return {ui::Transform3D::rotation(-radians, 0, 0, 1), ui::Transform3D::rotation(radians, 0, 0, 1)};
}

ZYRGSCompassIcons ZYRGSCompassIconsForType(unsigned type) {
    if (type == kZYRGSCompassNorthUp) return {"gs_compass_indicator", "gs_compass_lock"};
    return {"gs_compass_button", nullptr};
}

ui::EdgeInsets ZYRGSOverviewInsets(double side, const ui::Size& view) {
    // A side of 1000 and a view of 800 by 600 give 200 at top and bottom and 100 at left and
    // right.
    const double vertical = (side - view.height) / 2, horizontal = (side - view.width) / 2;
    return {vertical, horizontal, vertical, horizontal};
}

ZYRGSOverview::Step ZYRGSOverview::toggle(const geo::CoordinateRegion& shown) {
    on_ = !on_;
    Step step;
    step.on = on_;
    if (on_) {
        // Saved only on switching on, so switching off returns the region from before the
        // overview, not the fitted one.
        preMapRegion_ = shown;
        step.mapUpdateType = 0;
    } else {
        step.restore = preMapRegion_;
        step.mapUpdateType = 1;
    }
    return step;
}
