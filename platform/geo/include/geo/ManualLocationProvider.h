/*
 * Passes fixes, headings and errors straight to the base class's publish calls, without checking
 * that it was started; the start and stop overrides just count.
 */
#pragma once
// Tests: a provider that delivers what the test hands it.

#include "geo/LocationManager.h"

namespace geo {

class ManualLocationProvider : public LocationProvider {
public:
    void deliver(const Location& location) { publishLocations({location}); }
    void deliverHeading(const Heading& heading) { publishHeading(heading); }
    void fail(int code) { publishFailure(fnd::Error{kErrorDomain, code, "location failure"}); }

    void startLocation() override { ++locationStarts; }
    void stopLocation() override { ++locationStops; }
    void startHeading() override { ++headingStarts; }
    void stopHeading() override { ++headingStops; }
    // Stops don't lower the starts: after start, stop, start they read 2 and 1.
    int locationStarts = 0, locationStops = 0, headingStarts = 0, headingStops = 0;
};

}  // namespace geo
