// Coordinates, geodesic distance, the location option, and the location
// service's delivery to managers on the main queue (manual clock).
#include <gtest/gtest.h>

#include <cmath>

#include "fnd/testing/Testing.h"
#include "geo/LocationManager.h"
#include "geo/ManualLocationProvider.h"
#include "geo/Motion.h"

namespace {

using fnd::testing::pumpMain;

// Checks the pure functions first, with tables of inputs and expected results, and then the
// services that hand fixes, headings and motion to managers. In the service tests a manual
// provider plays the device: deliver() only queues, and pumpMain() runs the callbacks that fill a
// Recorder or a local vector. The provider's start and stop counters show when the service turns
// it on and off, which depends on whether some manager is still started. Tests of the fixed
// provider move the manual clock instead, since its repeats come from time.
TEST(GeoDistance, KnownGeodesics) {
    struct Case {
        const char* what;
        geo::Coordinate a, b;
        double metres, tolerance;
    };
    // Degrees, minutes and seconds are summed inside the minus sign, so 37° 57' 3.7203" south
    // becomes -37.951033 and not -36.05. The date line pair is one degree apart, not 359.
    // Antipodes on the equator are joined over a pole: twice the quarter meridian, 20003931 m, is
    // shorter than half the equator, 20037508 m.
    const Case cases[] = {
        // Vincenty's worked example (Flinders Peak to Buninyong).
        {"Flinders Peak - Buninyong", {-(37 + 57 / 60.0 + 3.72030 / 3600), 144 + 25 / 60.0 + 29.52440 / 3600},
         {-(37 + 39 / 60.0 + 10.15610 / 3600), 143 + 55 / 60.0 + 35.38390 / 3600}, 54972.271, 0.001},
        {"quarter of the equator", {0, 0}, {0, 90}, 10018754.171394, 0.001},
        {"quarter meridian", {0, 0}, {90, 0}, 10001965.729312, 0.001},
        {"across the date line", {0, 179.5}, {0, -179.5}, 111319.490793, 0.001},
        {"the same point", {22.5431, 113.9}, {22.5431, 113.9}, 0, 0},
        // Nearly antipodal, where the iteration does not converge (published
        // solution of this pair): the fallback.
        {"nearly antipodal", {-30, 0}, {29.9, 179.8}, 19989832.827610, 0.001},
        {"antipodal on the equator", {0, 0}, {0, 180}, 20003931.458625, 0.001},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(geo::distance(c.a, c.b), c.metres, c.tolerance) << c.what;
        // Swapping the ends must give the same length, on the fallback path as well.
        EXPECT_NEAR(geo::distance(c.b, c.a), c.metres, c.tolerance) << c.what << " (reversed)";
    }
    // An invalid end gives -1, which no real distance can be, so callers can tell it from 0 for
    // equal points.
    EXPECT_EQ(geo::distance(geo::kInvalidCoordinate, {0, 0}), -1);
}

TEST(GeoCoordinate, Validity) {
    // The limits themselves are valid: 90 passes and 90.0001 fails. In {-180, -180} the longitude
    // is fine and the latitude is not, which would catch the two ranges being swapped.
    const std::pair<geo::Coordinate, bool> cases[] = {
        {{0, 0}, true},     {{90, 180}, true},  {{-90, -180}, true},  {{90.0001, 0}, false},
        {{0, 180.5}, false}, {{-180, -180}, false}, {{NAN, 0}, false}, {{0, INFINITY}, false},
    };
    for (const auto& [c, valid] : cases) EXPECT_EQ(geo::isValid(c), valid) << c.latitude << "," << c.longitude;
}

TEST(GeoLocationOption, Parsing) {
    struct Case {
        const char* text;
        bool ok;
        double lat, lon;
        double heading;  // -1: none
    };
    // Two or three numbers with optional spaces around them; a trailing comma or a fourth field is
    // refused. The heading range includes 0 but not 360. 1e999 overflows a double, so it is
    // refused like nan.
    const Case cases[] = {
        {"22.5431,113.9", true, 22.5431, 113.9, -1},
        {" 22.5431 , 113.9 , 45 ", true, 22.5431, 113.9, 45},
        {"-33.8688,151.2093,0", true, -33.8688, 151.2093, 0},
        {"90,180", true, 90, 180, -1},
        {"", false, 0, 0, 0},
        {"22.5", false, 0, 0, 0},
        {"22.5,", false, 0, 0, 0},
        {"22.5,113.9,", false, 0, 0, 0},
        {"22.5,113.9,10,4", false, 0, 0, 0},
        {"north,east", false, 0, 0, 0},
        {"22.5x,113.9", false, 0, 0, 0},
        {"91,0", false, 0, 0, 0},
        {"0,-181", false, 0, 0, 0},
        {"0,0,360", false, 0, 0, 0},
        {"0,0,-1", false, 0, 0, 0},
        {"nan,0", false, 0, 0, 0},
        {"1e999,0", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto parsed = geo::parseLocationOption(c.text);
        // An assertion, because the checks below dereference the result.
        ASSERT_EQ(parsed.has_value(), c.ok) << c.text;
        if (!parsed) continue;
        EXPECT_DOUBLE_EQ(parsed->first.coordinate.latitude, c.lat) << c.text;
        EXPECT_DOUBLE_EQ(parsed->first.coordinate.longitude, c.lon) << c.text;
        // Zero is a real heading, due north, hence >= 0: the case ending in ",0" must yield a
        // heading, and -1 stands for none.
        EXPECT_EQ(parsed->second.has_value(), c.heading >= 0) << c.text;
        if (parsed->second) {
            EXPECT_DOUBLE_EQ(parsed->second->trueHeading, c.heading) << c.text;
        }
    }
}

class GeoServiceTest : public fnd::testing::AppTest {};

// The callbacks capture this, so a Recorder must stay where it was built; tests keep it as a local
// or behind a unique_ptr.
struct Recorder {
    geo::LocationManager manager;
    std::vector<geo::Location> locations;
    std::vector<geo::Heading> headings;
    std::vector<fnd::Error> failures;
    Recorder() {
        manager.onLocations = [this](const std::vector<geo::Location>& l) {
            locations.insert(locations.end(), l.begin(), l.end());
        };
        manager.onHeading = [this](const geo::Heading& h) { headings.push_back(h); };
        manager.onFailure = [this](const fnd::Error& e) { failures.push_back(e); };
    }
};

geo::Location at(double lat, double lon) {
    geo::Location l;
    l.coordinate = {lat, lon};
    return l;
}

TEST_F(GeoServiceTest, ManualProviderDeliversToStartedManagersOnTheMainQueue) {
    auto provider = geo::makeManualProvider();
    geo::installLocationProvider(provider);
    EXPECT_TRUE(geo::LocationManager::locationServicesEnabled());
    Recorder a, b, idle;
    a.manager.startUpdatingLocation();
    b.manager.startUpdatingLocation();
    EXPECT_EQ(provider->locationStarts, 1);  // the provider starts once for all

    provider->deliver(at(1, 2));
    EXPECT_TRUE(a.locations.empty());  // not synchronously: on a later main-queue turn
    pumpMain();
    ASSERT_EQ(a.locations.size(), 1u);
    ASSERT_EQ(b.locations.size(), 1u);
    EXPECT_TRUE(idle.locations.empty());
    EXPECT_DOUBLE_EQ(a.manager.location()->coordinate.latitude, 1);

    // Stopped before the queued delivery runs: nothing arrives.
    provider->deliver(at(3, 4));
    // Whether a manager is started is decided when the queued delivery runs, not when the provider
    // delivered.
    b.manager.stopUpdatingLocation();
    pumpMain();
    EXPECT_EQ(a.locations.size(), 2u);
    EXPECT_EQ(b.locations.size(), 1u);
    EXPECT_DOUBLE_EQ(b.manager.location()->coordinate.latitude, 1);  // the last fix it got
    // Manager a is still started, so the provider keeps running.
    EXPECT_EQ(provider->locationStops, 0);

    provider->fail(geo::kErrorLocationUnknown);
    pumpMain();
    ASSERT_EQ(a.failures.size(), 1u);
    // The same value as geo::kErrorLocationUnknown, pinned here as the number 0.
    EXPECT_EQ(a.failures[0].code, 0);
    EXPECT_TRUE(b.failures.empty());

    a.manager.stopUpdatingLocation();
    // The last started manager has stopped, and the provider is stopped within that call.
    EXPECT_EQ(provider->locationStops, 1);
    provider->deliver(at(5, 6));
    pumpMain();
    EXPECT_EQ(a.locations.size(), 2u);
}

TEST_F(GeoServiceTest, DeliveryToleratesAManagerDestroyedByAnotherCallback) {
    auto provider = geo::makeManualProvider();
    geo::installLocationProvider(provider);
    auto first = std::make_unique<Recorder>();
    auto second = std::make_unique<Recorder>();
    first->manager.startUpdatingLocation();
    second->manager.startUpdatingLocation();
    // Replaces the Recorder's own callback, so the second manager is destroyed in the middle of
    // the delivery that was meant for both.
    first->manager.onLocations = [&](const std::vector<geo::Location>&) { second.reset(); };
    provider->deliver(at(1, 2));
    pumpMain();
    EXPECT_EQ(second, nullptr);
    // Destroying one manager leaves the provider on for the other.
    EXPECT_EQ(provider->locationStops, 0);
    first.reset();
    // Destruction alone counts as stopping; no explicit stop call was made.
    EXPECT_EQ(provider->locationStops, 1);
}

TEST_F(GeoServiceTest, HeadingGoesToHeadingManagersOnly) {
    auto provider = geo::makeManualProvider();
    geo::installLocationProvider(provider);
    Recorder heading, location;
    heading.manager.startUpdatingHeading();
    location.manager.startUpdatingLocation();
    // The first two values differ on purpose: 12, not 10, must come out as the true heading.
    provider->deliverHeading(geo::Heading{10, 12, 5, 0});
    pumpMain();
    ASSERT_EQ(heading.headings.size(), 1u);
    EXPECT_DOUBLE_EQ(heading.headings[0].trueHeading, 12);
    EXPECT_TRUE(location.headings.empty());
}

TEST_F(GeoServiceTest, WithoutAProviderServicesAreDisabled) {
    geo::installLocationProvider(nullptr);
    EXPECT_FALSE(geo::LocationManager::locationServicesEnabled());
    Recorder r;
    r.manager.startUpdatingLocation();
    // The start is refused at once, while the error comes later through the main queue.
    EXPECT_FALSE(r.manager.isUpdatingLocation());
    pumpMain();
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(r.failures[0].domain, geo::kErrorDomain);
    EXPECT_EQ(r.failures[0].code, geo::kErrorDenied);
    EXPECT_TRUE(r.locations.empty());

    geo::MotionManager motion;
    EXPECT_FALSE(motion.isDeviceMotionAvailable());
    // Without a motion provider, starting has no effect and the manager stays inactive.
    motion.startDeviceMotionUpdates([](const geo::DeviceMotion&) {});
    EXPECT_FALSE(motion.isDeviceMotionActive());
}

TEST_F(GeoServiceTest, StartedManagersMoveToANewlyInstalledProvider) {
    auto first = geo::makeManualProvider();
    auto second = geo::makeManualProvider();
    geo::installLocationProvider(first);
    Recorder r;
    r.manager.startUpdatingLocation();
    // The switch happens inside this call: the old provider is stopped and the new one started
    // before the queue is pumped.
    geo::installLocationProvider(second);
    EXPECT_EQ(first->locationStops, 1);
    EXPECT_EQ(second->locationStarts, 1);
    first->deliver(at(1, 1));  // no longer installed: dropped
    second->deliver(at(2, 2));
    pumpMain();
    ASSERT_EQ(r.locations.size(), 1u);
    EXPECT_DOUBLE_EQ(r.locations[0].coordinate.latitude, 2);
}

TEST_F(GeoServiceTest, FixedProviderDeliversAtStartThenEverySecond) {
    auto parsed = geo::parseLocationOption("22.5431,113.9,90");
    ASSERT_TRUE(parsed);
    geo::installLocationProvider(geo::makeFixedProvider(parsed->first, parsed->second));
    Recorder r;
    r.manager.startUpdatingLocation();
    r.manager.startUpdatingHeading();
    pumpMain();
    ASSERT_EQ(r.locations.size(), 1u);
    ASSERT_EQ(r.headings.size(), 1u);
    EXPECT_DOUBLE_EQ(r.locations[0].coordinate.latitude, 22.5431);
    // Exact equality holds because the manual clock has not moved since the fix was made.
    EXPECT_DOUBLE_EQ(r.locations[0].timestamp, fnd::Clock::current().wallNow());
    EXPECT_DOUBLE_EQ(r.headings[0].trueHeading, 90);

    // 0.9 s gives nothing new, 1.0 s the second fix, and 3 s more the third to fifth. advance()
    // also runs the deliveries, so no pumpMain() is needed.
    advance(0.9);
    EXPECT_EQ(r.locations.size(), 1u);
    advance(0.1);
    EXPECT_EQ(r.locations.size(), 2u);
    advance(3);
    EXPECT_EQ(r.locations.size(), 5u);
    EXPECT_EQ(r.headings.size(), 5u);

    r.manager.stopUpdatingLocation();
    advance(5);
    EXPECT_EQ(r.locations.size(), 5u);
    // Headings go on by themselves after locations stop: 5 + 5 = 10.
    EXPECT_EQ(r.headings.size(), 10u);
}

TEST_F(GeoServiceTest, MotionGoesToActiveManagersOnTheMainQueue) {
    auto provider = geo::makeManualMotionProvider();
    geo::installMotionProvider(provider);
    geo::MotionManager a, b;
    EXPECT_TRUE(a.isDeviceMotionAvailable());
    std::vector<double> gotA, gotB;
    // Set before starting, so the provider is started with it. Manager b sets none, and its start
    // neither restarts the provider nor changes the interval.
    a.setDeviceMotionUpdateInterval(1 / 60.0);
    a.startDeviceMotionUpdates([&](const geo::DeviceMotion& m) { gotA.push_back(m.attitude.roll); });
    b.startDeviceMotionUpdates([&](const geo::DeviceMotion& m) { gotB.push_back(m.attitude.roll); });
    EXPECT_TRUE(a.isDeviceMotionActive());
    EXPECT_EQ(provider->starts, 1);
    EXPECT_DOUBLE_EQ(provider->lastInterval, 1 / 60.0);
    // The first number of the attitude is the roll, which both handlers record.
    provider->deliver(geo::DeviceMotion{{0.1, 0, 0}, 0});
    EXPECT_TRUE(gotA.empty());
    pumpMain();
    EXPECT_EQ(gotA, std::vector<double>{0.1});
    EXPECT_EQ(gotB, std::vector<double>{0.1});
    b.stopDeviceMotionUpdates();
    provider->deliver(geo::DeviceMotion{{0.2, 0, 0}, 0});
    pumpMain();
    EXPECT_EQ(gotA.size(), 2u);
    EXPECT_EQ(gotB.size(), 1u);
    a.stopDeviceMotionUpdates();
    // Stopping b earlier did not count; the provider stops once, with the last active manager.
    EXPECT_EQ(provider->stops, 1);
}

}  // namespace
