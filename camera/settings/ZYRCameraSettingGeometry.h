#pragma once
// The settings dial's angle arithmetic, without views: ring angles from 12
// o'clock and arc angles from 3 o'clock (both clockwise on the screen, in
// radians, single precision), the ring, fast-ring and exposure-ring
// positions, the value arcs with their capped steps, and the seven hit zones
// about one centre. The ring's tap angle is taken over the full circle; the
// fast ring, the exposure ring and the arcs open to the right and use the
// half-circle arctangent.

#include <cstdint>
#include <vector>

#include "ui/Geometry.h"

// The hit zones of a point (tested in this order, 0 outside every zone).
enum ZYRCameraSettingZone : int {
    ZYRCameraSettingZoneOutside = 0,
    ZYRCameraSettingZoneButton = 1,      // the central button
    ZYRCameraSettingZoneExposure = 2,    // exposure ring (exposure interface)
    ZYRCameraSettingZoneScene = 3,       // scene arc (exposure interface, arc shown)
    ZYRCameraSettingZoneFast = 4,        // fast ring (settings interface)
    ZYRCameraSettingZoneMenu = 5,        // settings ring
    ZYRCameraSettingZoneValue = 6,       // value arc
};

namespace ZYRCameraSettingAngles {
inline constexpr float kPI = 3.14159265358979323846f;
// Into 0..2π by whole turns.
float makeSurePI(float x);
// One turn at most into -π..π.
float makeSurePopRad(float x);
// The target `to` moved by a turn so that a spring from `from` takes the short way.
float makeSureFromRad(float from, float to);
// atan(dy / dx): -π/2..π/2 from 3 o'clock; a point and its reflection through c agree.
float radDist(ui::Point p, ui::Point c);
// atan2(dy, dx): -π..π from 3 o'clock over the full circle.
float radDistFull(ui::Point p, ui::Point c);
// The angle swept about c by a drag from s by the offset o (half-circle arctangents).
float radStart(ui::Point s, ui::Point o, ui::Point c);
// A point on the circle is outside.
bool isPointInCircle(ui::Point p, ui::Point c, float radius);

// A value arc of `count` values; the scene arc has the wider cap.
float valueUnitRad(unsigned count, bool isScene);
float maxRotate(unsigned count, bool isScene);
// The arc angle of value j (0..2π): symmetric about 3 o'clock, the first at the upper end.
float radByValueIndex(unsigned j, unsigned count, bool isScene);
// The value under an arc angle; past the lower end the last value, beyond the
// point opposite the arc's middle the first.
unsigned valueIndexByRad(float rad, unsigned count, bool isScene);
}  // namespace ZYRCameraSettingAngles

class ZYRCameraSettingGeometry {
public:
    // Item counts of the settings ring, fast ring and exposure ring.
    void setCounts(unsigned menuCount, std::vector<int> fastIndexes, unsigned exposureCount);

    float menuUnitRad() const { return menuUnitRad_; }
    float fastUnitRad() const { return fastUnitRad_; }
    float exposureUnitRad() const { return exposureUnitRad_; }
    unsigned menuCount() const { return menuCount_; }
    const std::vector<int>& fastIndexes() const { return fastIndexes_; }

    // The ring rotation that brings item i's centre to 3 o'clock (0..2π).
    float radByIndex(unsigned i) const;
    // The item under an unturned ring angle.
    unsigned indexByRad(float rad) const;
    float fastRadByIndex(unsigned k) const;
    // The menu index of the fast entry under a ring angle (-1 without entries).
    int fastIndexByRad(float rad) const;
    float exposureRadByIndex(unsigned k) const;
    unsigned exposureIndexByRad(float rad) const;

    // The ring turns twice as far as the finger about the pivot.
    static float dragRingRotation(float r0, ui::Point start, ui::Point offset, ui::Point pivot);
    // The item that lands at 3 o'clock after such a drag.
    unsigned dragLandingIndex(float r0, ui::Point start, ui::Point offset, ui::Point pivot) const;

    // ---- Hit zones about the centre of the settings ring
    struct Circles {
        ui::Point center;
        float buttonRadius = 0;        // the central button's full width
        float exposureRadius = 0;      // half the exposure ring's width
        float sceneRadius = 0;         // half the scene arc's width
        float fastRadius = 0;          // half the fast ring's width
        float menuRadius = 0;          // half the settings ring's width
        float valueRadius = 0;         // half the value arc's width
    };
    static ZYRCameraSettingZone zoneForPoint(ui::Point p, const Circles& circles, unsigned interfaceType,
                                             bool sceneArcShown);
    // Ring angle of a tap on the settings ring, over the full circle, less the ring's rotation.
    static float menuTapRad(ui::Point p, ui::Point center, float ringRotation);
    // Ring angle of a tap on the fast or exposure ring (their right half).
    static float halfRingTapRad(ui::Point p, ui::Point center);

private:
    unsigned menuCount_ = 0;
    unsigned exposureCount_ = 0;
    std::vector<int> fastIndexes_;
    float menuUnitRad_ = 0;
    float fastUnitRad_ = 0;
    float exposureUnitRad_ = 0;
};
