#pragma once
// What the ground station's compass, rotation and overview decide without the
// controller: the stored compass mode, what applying a mode changes, the
// turns for a phone heading, the compass button's icons, the overview's
// fitting insets and the region it returns to. Main thread only.

#include <optional>

#include "fnd/UserDefaults.h"
#include "geo/MapMath.h"
#include "ui/Geometry.h"

inline constexpr const char* kZYRGSCompassTypeKey = "ZYRGSCompassTypeKey";
// Compass modes: the map north up, or turned with the phone's heading.
inline constexpr unsigned kZYRGSCompassNorthUp = 0;
inline constexpr unsigned kZYRGSCompassHeadingUp = 1;

// The stored mode; missing, not a number, or above 1 (a negative number too)
// reads as heading up.
unsigned ZYRGSStoredCompassType(const fnd::UserDefaults& defaults);
// Kept without synchronising: the defaults persist shortly after.
void ZYRGSStoreCompassType(fnd::UserDefaults& defaults, unsigned type);
// The compass button's press: heading up from north up, else north up.
unsigned ZYRGSToggledCompassType(unsigned type);

// What applying a mode changes. North up sets every rotated layer upright;
// heading up needs a heading sensor, without one only the icon changes.
struct ZYRGSCompassApply {
    bool resetRotation = false;          // identity on the map, surface, buttons and annotations
    std::optional<bool> inCompassMode;   // the widget's switch, when it is to change
    bool operator==(const ZYRGSCompassApply&) const = default;
};
ZYRGSCompassApply ZYRGSCompassApplyForType(unsigned type, bool headingAvailable);

// A phone heading of h degrees turns the map, the drawing surface and both
// compass buttons by -h, and the annotations by +h so that they stay upright.
struct ZYRGSCompassRotation {
    ui::Transform3D map;
    ui::Transform3D annotations;
};
ZYRGSCompassRotation ZYRGSCompassRotationForHeading(float degrees);

// The compass button's images by mode (image null: the background alone).
struct ZYRGSCompassIcons {
    const char* background;
    const char* image;
};
ZYRGSCompassIcons ZYRGSCompassIconsForType(unsigned type);

// The overview fits the annotations into the part of the square map of side
// `side` that a view of `view`'s size shows.
ui::EdgeInsets ZYRGSOverviewInsets(double side, const ui::Size& view);

// The widget's overview button: on keeps the region shown to return to and
// stops following the aircraft; off returns there and follows again.
class ZYRGSOverview {
public:
    struct Step {
        bool on = false;
        int mapUpdateType = 1;                           // 0: stay put, 1: follow the aircraft
        std::optional<geo::CoordinateRegion> restore;    // where to go back, animated
    };
    bool isOn() const { return on_; }
    Step toggle(const geo::CoordinateRegion& shown);
    // Leaving for the widget deselects the button without going back.
    void cancel() { on_ = false; }
    const std::optional<geo::CoordinateRegion>& preMapRegion() const { return preMapRegion_; }

private:
    bool on_ = false;
    std::optional<geo::CoordinateRegion> preMapRegion_;
};
