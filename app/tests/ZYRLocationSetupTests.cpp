// The application's location source: --location, then "ZYRLocation", then gpsd.
#include <gtest/gtest.h>

#include <cmath>

#include "app/ZYRLocationSetup.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "geo/GpsdProvider.h"
#include "geo/LocationManager.h"

namespace {

class LocationSetup : public fnd::testing::AppTest {};

TEST_F(LocationSetup, OptionThenDefaultThenGpsd) {
    // ok stands for two things at once: the call returns true and the error stays empty.
    struct Case {
        const char* option;
        const char* setting;  // nullptr: none
        bool ok;
        double latitude;  // of the fixed position; NAN: gpsd
    };
    const Case cases[] = {
        {"22.5431,113.9", nullptr, true, 22.5431},
        {"10,20,30", "40,50", true, 10},   // the option wins
        {"", "40,50", true, 40},
        {"", nullptr, true, NAN},
        {"north", "40,50", false, NAN},    // refused, gpsd in its place
        {"", "95,0", false, NAN},
    };
    for (const auto& c : cases) {
        auto& d = fnd::UserDefaults::standard();
        if (c.setting) {
            d.setString(kZYRLocationKey, c.setting);
        } else {
            // Without this the fourth row, which expects gpsd, would still find "40,50" from the
            // row before it.
            d.removeObject(kZYRLocationKey);
        }
        std::string error;
        EXPECT_EQ(ZYRInstallLocationProvider(c.option, &error), c.ok) << c.option;
        EXPECT_EQ(error.empty(), c.ok) << c.option << ": " << error;
        auto provider = geo::installedLocationProvider();
        // A provider has to be installed for the refused rows as well.
        ASSERT_TRUE(provider) << c.option;
        // NAN equals nothing, itself included, so it can only be asked for with isnan.
        if (std::isnan(c.latitude)) {
            EXPECT_NE(geo::gpsdStatus(*provider), nullptr) << c.option;
            continue;
        }
        geo::LocationManager manager;
        // Stays empty when no update comes, and an empty optional equals no number, so a silent
        // provider fails the comparison below.
        std::optional<double> latitude;
        manager.onLocations = [&](const std::vector<geo::Location>& l) { latitude = l.back().coordinate.latitude; };
        manager.startUpdatingLocation();
        fnd::testing::pumpMain();
        EXPECT_EQ(latitude, c.latitude) << c.option;
    }
}

}  // namespace
