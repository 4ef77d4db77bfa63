#pragma once
// The signal-to-noise values the debug panel's charts show: the satellites'
// (3,69), pushed twice a second while the application has switched them on
// (3,70), and the remote controller's radio channels, its answer to (6,48).
// Each is a channel byte; the values move a little from one record to the next.

#include <cstdint>

#include "fnd/Data.h"

namespace emulator {

inline constexpr int kSignalChannels = 32;
inline constexpr std::uint8_t kSatelliteSignalLow = 20, kSatelliteSignalHigh = 50;

// 32 GPS then 32 GLONASS bytes: of `satellites` in view two thirds GPS, the
// rest GLONASS (at most 32 each), one channel each at 20..50, 0 elsewhere.
// `round` numbers the record.
fnd::Data satelliteSignalRecord(int satellites, unsigned round);
// 32 channel bytes, higher with the control link's percent; `round` numbers
// the answer.
fnd::Data radioSignalRecord(int linkPercent, unsigned round);

}  // namespace emulator
