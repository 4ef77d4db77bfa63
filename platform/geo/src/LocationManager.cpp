/*
 * Shares one installed provider among the location managers that have asked for updates. The first
 * manager to start switches the provider on and the last to stop switches it off, separately for
 * location and heading. A provider may publish from its own thread: each report is posted to the
 * main queue, where ManagerAccess hands it to the managers still started. The shared lists have no
 * lock, so the code that touches them must run on the main thread. A provider that repeats a fixed
 * position, and a parser for such a position given as text, are here too.
 */
#include "geo/LocationManager.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "dispatch/Dispatch.h"
#include "fnd/Clock.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"
#include "geo/ManualLocationProvider.h"

namespace geo {

// Main-thread state of the location service: the provider and the started managers.
struct ManagerAccess {
    struct State {
        std::shared_ptr<LocationProvider> provider;
        std::vector<LocationManager*> location, heading;
    };
    static State& state() {
        // Never destroyed: managers in other static objects may stop after it would be.
        static State& s = *new State;
        static bool hooked = false;
        // The hook is registered at first use and only once, however often state is called.
        if (!hooked) {
            hooked = true;
            // A test's reset leaves the next test without a provider.
            fnd::SingletonRegistry::instance().addResetHook([] { installLocationProvider(nullptr); });
        }
        return s;
    }
    static bool contains(const std::vector<LocationManager*>& list, const LocationManager* m) {
        return std::find(list.begin(), list.end(), m) != list.end();
    }
    static void remove(std::vector<LocationManager*>& list, const LocationManager* m) {
        list.erase(std::remove(list.begin(), list.end(), m), list.end());
    }

    // Calls fn for each manager started for location or heading, provided the report comes from
    // the provider installed now.
    template <class Fn>
    static void eachStarted(bool heading, const std::weak_ptr<LocationProvider>& from, Fn fn) {
        auto& s = state();
        auto provider = from.lock();
        // A report may still be queued when its provider is replaced or destroyed; it is dropped
        // here, so managers do not receive data from the old source. The locked pointer also keeps
        // the provider alive during the callbacks.
        if (!provider || provider != s.provider) return;
        auto& list = heading ? s.heading : s.location;
        auto snapshot = list;  // callbacks may stop or destroy managers
        for (auto* m : snapshot) {
            // The live list is asked again before each call. If A, B and C are started and A's
            // callback destroys B, the pointer to B is only compared, never followed, and C is
            // still served.
            if (contains(heading ? s.heading : s.location, m)) fn(*m);
        }
    }

    static void deliverLocations(LocationManager& m, const std::vector<Location>& locations) {
        if (locations.empty()) return;
        // Stored before the callback, so code that reads the manager from inside it sees the new
        // value. Of a batch, the last location is kept.
        m.location_ = locations.back();
        // The callback is copied first, because it may replace onLocations or destroy the manager
        // while it runs. The manager must not be touched after the call.
        if (auto cb = m.onLocations) cb(locations);
    }
    static void deliverHeading(LocationManager& m, const Heading& heading) {
        m.heading_ = heading;
        if (auto cb = m.onHeading) cb(heading);
    }
    static void deliverFailure(LocationManager& m, const fnd::Error& error) {
        if (auto cb = m.onFailure) cb(error);
    }
};

void LocationProvider::publishLocations(std::vector<Location> locations) {
    // This works only for a provider owned by a shared_ptr; for another one the weak pointer is
    // empty and the report is dropped. Being weak, it does not prolong the provider's life while
    // the report is queued.
    std::weak_ptr<LocationProvider> self = weak_from_this();
    dispatch::asyncMain([self, locations = std::move(locations)] {
        ManagerAccess::eachStarted(false, self, [&](LocationManager& m) { ManagerAccess::deliverLocations(m, locations); });
    });
}

void LocationProvider::publishHeading(const Heading& heading) {
    std::weak_ptr<LocationProvider> self = weak_from_this();
    dispatch::asyncMain([self, heading] {
        ManagerAccess::eachStarted(true, self, [&](LocationManager& m) { ManagerAccess::deliverHeading(m, heading); });
    });
}

// Failures go to the managers started for location; those started only for heading are not told.
void LocationProvider::publishFailure(fnd::Error error) {
    std::weak_ptr<LocationProvider> self = weak_from_this();
    dispatch::asyncMain([self, error = std::move(error)] {
        ManagerAccess::eachStarted(false, self, [&](LocationManager& m) { ManagerAccess::deliverFailure(m, error); });
    });
}

// Swaps the provider under the running managers. They stay in the lists, so the new provider is
// started for them at once; after a null provider they resume when the next one is installed.
void installLocationProvider(std::shared_ptr<LocationProvider> provider) {
    ZYR_ASSERT_MAIN_THREAD();
    auto& s = ManagerAccess::state();
    // Installing the same provider again must not stop and restart it.
    if (provider == s.provider) return;
    auto old = std::move(s.provider);
    if (old) {
        if (!s.location.empty()) old->stopLocation();
        if (!s.heading.empty()) old->stopHeading();
    }
    s.provider = std::move(provider);
    if (s.provider) {
        if (!s.location.empty()) s.provider->startLocation();
        if (!s.heading.empty()) s.provider->startHeading();
    }
}

std::shared_ptr<LocationProvider> installedLocationProvider() { return ManagerAccess::state().provider; }

// The token lives exactly as long as the manager. Queued blocks hold a weak copy and can tell from
// it whether the manager is still there.
LocationManager::LocationManager() : alive_(std::make_shared<bool>(true)) {}

// Takes the manager out of both lists, where its pointer would otherwise dangle.
LocationManager::~LocationManager() {
    stopUpdatingLocation();
    stopUpdatingHeading();
}

bool LocationManager::locationServicesEnabled() { return ManagerAccess::state().provider != nullptr; }

void LocationManager::startUpdatingLocation() {
    ZYR_ASSERT_MAIN_THREAD();
    auto& s = ManagerAccess::state();
    if (!s.provider) {
        std::weak_ptr<bool> alive = alive_;
        // Posted rather than called, so onFailure does not run inside the start call. The manager
        // is not marked as updating and has to be started again once a provider is installed.
        dispatch::asyncMain([this, alive] {
            if (alive.expired()) return;
            ManagerAccess::deliverFailure(*this, fnd::Error{kErrorDomain, kErrorDenied, "location services are disabled"});
        });
        return;
    }
    if (updatingLocation_) return;
    updatingLocation_ = true;
    s.location.push_back(this);
    // Only the first manager starts the provider; later ones join the reports already running.
    if (s.location.size() == 1) s.provider->startLocation();
}

void LocationManager::stopUpdatingLocation() {
    // Tested before the thread check, so a manager that is not updating may be destroyed on
    // another thread.
    if (!updatingLocation_) return;
    ZYR_ASSERT_MAIN_THREAD();
    updatingLocation_ = false;
    auto& s = ManagerAccess::state();
    ManagerAccess::remove(s.location, this);
    if (s.location.empty() && s.provider) s.provider->stopLocation();
}

void LocationManager::startUpdatingHeading() {
    ZYR_ASSERT_MAIN_THREAD();
    auto& s = ManagerAccess::state();
    // Unlike location, a heading request without a provider is ignored without a failure report.
    if (!s.provider || updatingHeading_) return;
    updatingHeading_ = true;
    s.heading.push_back(this);
    if (s.heading.size() == 1) s.provider->startHeading();
}

void LocationManager::stopUpdatingHeading() {
    if (!updatingHeading_) return;
    ZYR_ASSERT_MAIN_THREAD();
    updatingHeading_ = false;
    auto& s = ManagerAccess::state();
    ManagerAccess::remove(s.heading, this);
    if (s.heading.empty() && s.provider) s.provider->stopHeading();
}

namespace {

// Sends its value once on start and then every second from a timer until stopped, each time with a
// fresh timestamp.
class FixedProvider final : public LocationProvider {
public:
    FixedProvider(Location location, std::optional<Heading> heading)
        : location_(location), heading_(heading) {}
    ~FixedProvider() override {
        if (locationTimer_) locationTimer_->invalidate();
        if (headingTimer_) headingTimer_->invalidate();
    }

    void startLocation() override { locationTimer_ = every(&FixedProvider::sendLocation); }
    void stopLocation() override { cancel(locationTimer_); }
    void startHeading() override {
        // Without a heading no timer is made, and the managers simply hear nothing.
        if (heading_) headingTimer_ = every(&FixedProvider::sendHeading);
    }
    void stopHeading() override { cancel(headingTimer_); }

private:
    std::shared_ptr<fnd::Timer> every(void (FixedProvider::*send)()) {
        (this->*send)();
        // The provider holds the timer and the timer holds this lambda, so a strong pointer here
        // would keep both alive for good.
        std::weak_ptr<LocationProvider> weak = weak_from_this();
        return fnd::Timer::scheduled(1.0, true, [weak, send](fnd::Timer&) {
            if (auto self = std::static_pointer_cast<FixedProvider>(weak.lock())) ((*self).*send)();
        });
    }
    static void cancel(std::shared_ptr<fnd::Timer>& timer) {
        if (timer) timer->invalidate();
        timer.reset();
    }
    void sendLocation() {
        Location l = location_;
        l.timestamp = fnd::Clock::current().wallNow();
        publishLocations({l});
    }
    void sendHeading() {
        // heading_ has a value here, because startHeading checks it before it sends or schedules
        // anything.
        Heading h = *heading_;
        h.timestamp = fnd::Clock::current().wallNow();
        publishHeading(h);
    }

    Location location_;
    std::optional<Heading> heading_;
    std::shared_ptr<fnd::Timer> locationTimer_, headingTimer_;
};

// A whole field as a finite number ("  22.5 " yes, "22.5x" and "" no).
std::optional<double> parseNumberField(const std::string& field) {
    const char* begin = field.c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    if (*begin == '\0') return std::nullopt;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // be taken for a new one.
    errno = 0;
    double v = std::strtod(begin, &end);
    if (errno == ERANGE || end == begin) return std::nullopt;
    while (*end == ' ' || *end == '\t') ++end;
    // strtod also accepts "inf" and "nan", which the finite test refuses.
    if (*end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

std::shared_ptr<LocationProvider> makeFixedProvider(Location location, std::optional<Heading> heading) {
    return std::make_shared<FixedProvider>(location, heading);
}

// Reads "latitude,longitude" with an optional heading: "22.5,113.9,90" gives a position and a
// heading of 90. One field alone, a fourth field or a trailing comma gives nullopt.
std::optional<std::pair<Location, std::optional<Heading>>> parseLocationOption(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        auto comma = text.find(',', start);
        // The last field runs to the end of the text. Empty text yields one empty field, which the
        // count below refuses.
        fields.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (fields.size() < 2 || fields.size() > 3) return std::nullopt;
    std::vector<double> values;
    for (const auto& f : fields) {
        auto v = parseNumberField(f);
        if (!v) return std::nullopt;
        values.push_back(*v);
    }
    Location location;
    location.coordinate = {values[0], values[1]};
    if (!isValid(location.coordinate)) return std::nullopt;
    location.horizontalAccuracy = 5;
    location.verticalAccuracy = 10;
    std::optional<Heading> heading;
    if (values.size() == 3) {
        // The range is half open: north is 0, and 360 is refused.
        if (values[2] < 0 || values[2] >= 360) return std::nullopt;
        heading = Heading{values[2], values[2], 5, 0};
    }
    return std::make_pair(location, heading);
}

std::shared_ptr<ManualLocationProvider> makeManualProvider() { return std::make_shared<ManualLocationProvider>(); }

}  // namespace geo
