#pragma once
// The location service: one process-wide provider of fixes (fixed, gpsd,
// manual) and any number of managers that receive them on the main queue
// while they are started. No provider installed = location services off.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fnd/Error.h"
#include "geo/Location.h"

namespace geo {

// A source of fixes. Subclasses produce while started (the first started
// manager starts it, the last stopped one stops it) and publish from any
// thread; delivery to the started managers happens on the main queue.
class LocationProvider : public std::enable_shared_from_this<LocationProvider> {
public:
    virtual ~LocationProvider() = default;
    // Main thread. Balanced: start once, then stop once.
    virtual void startLocation() {}
    virtual void stopLocation() {}
    virtual void startHeading() {}
    virtual void stopHeading() {}

protected:
    // Any thread. Dropped when this provider is no longer installed.
    void publishLocations(std::vector<Location> locations);
    void publishHeading(const Heading& heading);
    void publishFailure(fnd::Error error);
};

// Installs the process-wide provider (nullptr: location services disabled).
// Started managers move to the new provider. Main thread.
void installLocationProvider(std::shared_ptr<LocationProvider> provider);
std::shared_ptr<LocationProvider> installedLocationProvider();

class LocationManager {  // one per user, like the phone's; main thread
public:
    LocationManager();
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    static bool locationServicesEnabled();  // a provider is installed

    std::function<void(const std::vector<Location>&)> onLocations;  // main queue
    std::function<void(const Heading&)> onHeading;                  // main queue
    std::function<void(const fnd::Error&)> onFailure;               // main queue; code 0 = no location

    // Without a provider, start reports kErrorDenied through onFailure (later turn).
    void startUpdatingLocation();
    void stopUpdatingLocation();
    void startUpdatingHeading();
    void stopUpdatingHeading();
    bool isUpdatingLocation() const { return updatingLocation_; }
    bool isUpdatingHeading() const { return updatingHeading_; }

    std::optional<Location> location() const { return location_; }  // the last fix delivered here
    std::optional<Heading> heading() const { return heading_; }

private:
    friend struct ManagerAccess;
    bool updatingLocation_ = false, updatingHeading_ = false;
    std::optional<Location> location_;
    std::optional<Heading> heading_;
    std::shared_ptr<bool> alive_;
};

// Fixed: one location (and heading) delivered at start and then once a
// second (fnd::Timer on the main run loop), timestamps from the clock.
std::shared_ptr<LocationProvider> makeFixedProvider(Location location, std::optional<Heading> heading = {});
// "LAT,LON[,HEADING]" -> fixed provider arguments; nullopt when malformed
// (not numbers, out of range, heading outside 0..360, extra fields).
std::optional<std::pair<Location, std::optional<Heading>>> parseLocationOption(const std::string& text);
// gpsd on host:port through libgps; reconnects at most every 5 s, at most one fix a second.
std::shared_ptr<LocationProvider> makeGpsdProvider(std::string host = "127.0.0.1", int port = 2947);

class ManualLocationProvider;  // geo/ManualLocationProvider.h
std::shared_ptr<ManualLocationProvider> makeManualProvider();

}  // namespace geo
