#pragma once
// What a gpsd provider tells about its connection (tests, diagnostics).

#include "geo/LocationManager.h"

namespace geo {

class GpsdStatus {
public:
    virtual ~GpsdStatus() = default;
    virtual int connectionAttempts() const = 0;
    virtual bool isConnected() const = 0;
    // gpsd reports read (each TPV, also those dropped by the one-a-second limit).
    virtual int reportsRead() const = 0;
};
// The status of a provider made by makeGpsdProvider, else null.
const GpsdStatus* gpsdStatus(const LocationProvider& provider);

}  // namespace geo
