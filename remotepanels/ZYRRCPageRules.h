#pragma once
// The arithmetic of the remote-controller pages, apart from their views:
// slider snapping, hundredths of the stick-sensitivity values, the curve's
// exponent and the calibration read-outs.

#include <cmath>

// A slider value to the nearest multiple of ten, halves away from zero
// (44 → 40, 45 → 50), in single precision.
inline float zyrSnapToTens(float value) { return 10.0f * std::round(value / 10.0f); }

// Whole hundredths of a value, with a little room for the binary
// representation: 0.53 is 53 (a plain truncation would give 52), 0.356 is 35.
inline int zyrHundredths(double value) { return static_cast<int>(std::floor(value * 100.0 + 1e-3)); }

// The exponent k of the curve y = x^k through (0.5, v): k = -log2(v).
inline float zyrExpExponent(float value) {
    return static_cast<float>(std::log(static_cast<double>(value)) / -0.6931471805599453);
}

// The calibration bars: a raw channel value (centre 1024, ends 364 and 1684)
// as a deflection, -1 … 1 within the ends and beyond them outside.
inline constexpr int kZYRRCChannelCentre = 1024;
inline float zyrCalibrateDeflection(int raw) {
    return static_cast<float>(raw - kZYRRCChannelCentre) / 660.0f;
}
// The read-out of a deflection: its size in whole percent (1.02 is 102).
inline int zyrCalibratePercent(float deflection) { return static_cast<int>(std::fabs(deflection) * 100.0f); }
