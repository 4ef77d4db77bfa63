/*
 * Converts between touch points, angles and item indexes for the settings dial. A point becomes an
 * angle about the centre, the angle is shifted to the ring's zero and brought into one turn, and
 * slot() divides it by the step to get an index. The free functions hold no state, while the class
 * keeps the item counts and the steps derived from them, so setCounts() must run before its index
 * lookups mean anything. The value arcs take their count with each call instead.
 */
#include "camera/settings/ZYRCameraSettingGeometry.h"

#include <algorithm>
#include <cmath>

namespace ZYRCameraSettingAngles {

namespace {
constexpr float kTwoPI = 2 * kPI;
// The caps take effect for short lists. The 162 degree span gives steps of 15 degrees or less from
// 11 values on, and of 22.5 degrees or less from 8 on.
constexpr float kRingValueCap = kPI / 12;   // 15 degrees
constexpr float kSceneValueCap = kPI / 8;   // 22.5 degrees
constexpr float kArcSpan = 0.9f * kPI;      // 162 degrees

// A NaN (a point on the centre) counts as angle 0.
float finiteOrZero(float a) { return std::isnan(a) ? 0.0f : a; }

// The integer part of x / unit, the last index for anything at or past the end.
unsigned slot(float x, float unit, unsigned count) {
    // An empty ring has step 0, and the negated comparison turns away a NaN step as well.
    if (count == 0 || !(unit > 0)) return 0;
    const float k = std::floor(x / unit);
    if (!(k >= 0)) return 0;
    // The comparison is made in float before the cast, since converting a float too large for
    // unsigned is undefined.
    return k >= static_cast<float>(count) ? count - 1 : static_cast<unsigned>(k);
}
}  // namespace

float makeSurePI(float x) {
    // An infinite angle would keep the loops below running forever.
    if (!std::isfinite(x)) return 0;
    // Far from zero a float is too coarse for one turn to change it, so the loops might never end.
    // fmod brings such values near first.
    if (std::fabs(x) > 64 * kTwoPI) x = std::fmod(x, kTwoPI);
    while (x > kTwoPI) x -= kTwoPI;
    while (x < 0) x += kTwoPI;
    // Both ends are possible results: 2π itself is not folded to 0, and a tiny negative angle
    // rounds up to 2π.
    return x;
}

float makeSurePopRad(float x) {
    if (x >= kPI) return x - kTwoPI;
    if (x < -kPI) return x + kTwoPI;
    return x;
}

float makeSureFromRad(float from, float to) {
    float t = makeSurePopRad(to);
    // From 170 to 190 degrees: the target is first folded to -170, which is 340 away, so a turn is
    // added and the spring moves 20 degrees. One turn is enough while from lies within about
    // -π..π.
    if (std::fabs(from - t) > kPI) t = t > 0 ? t - kTwoPI : t + kTwoPI;
    return t;
}

float radDist(ui::Point p, ui::Point c) {
    const float dy = static_cast<float>(p.y - c.y);
    const float dx = static_cast<float>(p.x - c.x);
    // Straight above or below the centre the division gives an infinity, and atan turns that into
    // a quarter turn. Just the centre itself gives NaN.
    return finiteOrZero(std::atan(dy / dx));
}

float radDistFull(ui::Point p, ui::Point c) {
    return std::atan2(static_cast<float>(p.y - c.y), static_cast<float>(p.x - c.x));
}

float radStart(ui::Point s, ui::Point o, ui::Point c) {
    return radDist(s + o, c) - radDist(s, c);
}

bool isPointInCircle(ui::Point p, ui::Point c, float radius) {
    const float dx = static_cast<float>(p.x - c.x);
    const float dy = static_cast<float>(p.y - c.y);
    return radius * radius > dx * dx + dy * dy;
}

float valueUnitRad(unsigned count, bool isScene) {
    const float cap = isScene ? kSceneValueCap : kRingValueCap;
    if (count == 0) return cap;
    // 20 values give 8.1 degrees each. 6 values would give 27, so they are held to 15, or to 22.5
    // on the scene arc.
    return std::min(kArcSpan / static_cast<float>(count), cap);
}

float maxRotate(unsigned count, bool isScene) {
    return valueUnitRad(count, isScene) * static_cast<float>(count) * 0.5f;
}

float radByValueIndex(unsigned j, unsigned count, bool isScene) {
    const double step = valueUnitRad(count, isScene);
    const double half = maxRotate(count, isScene);
    // With 6 ring values the step is 15 and the half arc 45 degrees: value 0 lies at -37.5,
    // returned as 322.5, and value 5 at 37.5.
    return makeSurePI(static_cast<float>((static_cast<double>(j) + 0.5) * step - half));
}

unsigned valueIndexByRad(float rad, unsigned count, bool isScene) {
    if (count == 0) return 0;
    const float half = maxRotate(count, isScene);
    // Measured from the arc's upper end, so that the division into steps starts at 0.
    const float c = makeSurePI(rad + half);
    // With 6 ring values, c from 90 to 225 degrees is past the lower end and gives 5, and c above
    // 225 gives 0. An angle of 60 has c = 105 and gives 5, and 200 has c = 245 and gives 0.
    if (2 * half <= c && c <= half + kPI) return count - 1;
    if (c <= 0 || c > half + kPI) return 0;
    return slot(c, valueUnitRad(count, isScene), count);
}

}  // namespace ZYRCameraSettingAngles

using namespace ZYRCameraSettingAngles;

void ZYRCameraSettingGeometry::setCounts(unsigned menuCount, std::vector<int> fastIndexes, unsigned exposureCount) {
    menuCount_ = menuCount;
    fastIndexes_ = std::move(fastIndexes);
    exposureCount_ = exposureCount;
    // The settings ring shares out a full turn, the other two rings half a turn. An empty list
    // gets step 0, which slot() answers with index 0.
    menuUnitRad_ = menuCount ? 2 * kPI / static_cast<float>(menuCount) : 0;
    fastUnitRad_ = fastIndexes_.empty() ? 0 : kPI / static_cast<float>(fastIndexes_.size());
    exposureUnitRad_ = exposureCount ? kPI / static_cast<float>(exposureCount) : 0;
}

float ZYRCameraSettingGeometry::radByIndex(unsigned i) const {
    // With 8 items of 45 degrees, item 0 has its centre at 22.5 and needs a rotation of 67.5. Item
    // 2 needs -22.5, returned as 337.5.
    return makeSurePI(kPI / 2 - (static_cast<float>(i) + 0.5f) * menuUnitRad_);
}

unsigned ZYRCameraSettingGeometry::indexByRad(float rad) const {
    return slot(makeSurePI(rad), menuUnitRad_, menuCount_);
}

float ZYRCameraSettingGeometry::fastRadByIndex(unsigned k) const {
    return (static_cast<float>(k) + 0.5f) * fastUnitRad_;
}

int ZYRCameraSettingGeometry::fastIndexByRad(float rad) const {
    if (fastIndexes_.empty()) return -1;
    const unsigned count = static_cast<unsigned>(fastIndexes_.size());
    // The slot is a position in the fast list, and the entry stored there is the menu index.
    return fastIndexes_[slot(makeSurePI(rad), fastUnitRad_, count)];
}

float ZYRCameraSettingGeometry::exposureRadByIndex(unsigned k) const {
    return (static_cast<float>(k) + 0.5f) * exposureUnitRad_;
}

unsigned ZYRCameraSettingGeometry::exposureIndexByRad(float rad) const {
    return slot(makeSurePI(rad), exposureUnitRad_, exposureCount_);
}

ZYRCameraSettingZone ZYRCameraSettingGeometry::zoneForPoint(ui::Point p, const Circles& c, unsigned interfaceType,
                                                            bool sceneArcShown) {
    // Each test covers a whole disc, so a ring is what the smaller discs tested before it leave
    // over. Changing the order would let a larger disc swallow the zones inside it.
    if (isPointInCircle(p, c.center, c.buttonRadius)) return ZYRCameraSettingZoneButton;
    if (interfaceType == 2) {
        if (isPointInCircle(p, c.center, c.exposureRadius)) return ZYRCameraSettingZoneExposure;
        if (sceneArcShown && isPointInCircle(p, c.center, c.sceneRadius)) return ZYRCameraSettingZoneScene;
    }
    if (interfaceType == 1) {
        if (isPointInCircle(p, c.center, c.fastRadius)) return ZYRCameraSettingZoneFast;
        if (isPointInCircle(p, c.center, c.menuRadius)) return ZYRCameraSettingZoneMenu;
        if (isPointInCircle(p, c.center, c.valueRadius)) return ZYRCameraSettingZoneValue;
    }
    return ZYRCameraSettingZoneOutside;
}

float ZYRCameraSettingGeometry::dragRingRotation(float r0, ui::Point start, ui::Point offset, ui::Point pivot) {
    // The doubling also hides the half-circle arctangent's jump. A drag from 80 to 100 degrees
    // sweeps -160 by that measure, and doubled, -320 is the same rotation as 40, twice the real
    // 20.
    return makeSurePI(r0 + 2 * radStart(start, offset, pivot));
}

unsigned ZYRCameraSettingGeometry::dragLandingIndex(float r0, ui::Point start, ui::Point offset,
                                                    ui::Point pivot) const {
    // A ring turned by r has its angle π/2 - r at 3 o'clock. With 8 items, r0 = 67.5 degrees and
    // no drag, that is 22.5, item 0. A sweep of -22.5 makes it 67.5, item 1.
    return indexByRad(kPI / 2 - r0 - 2 * radStart(start, offset, pivot));
}

float ZYRCameraSettingGeometry::menuTapRad(ui::Point p, ui::Point center, float ringRotation) {
    // The quarter turn moves the zero from 3 to 12 o'clock. The result may lie outside one turn,
    // which indexByRad() corrects.
    return radDistFull(p, center) + kPI / 2 - ringRotation;
}

// The top gives 0, 3 o'clock a quarter turn and the bottom half a turn. A point on the left reads
// like its reflection through the centre.
float ZYRCameraSettingGeometry::halfRingTapRad(ui::Point p, ui::Point center) { return radDist(p, center) + kPI / 2; }
