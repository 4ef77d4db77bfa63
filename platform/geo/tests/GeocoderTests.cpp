// Reverse geocoding from the bundle gazetteer and from damaged copies.
#include <gtest/gtest.h>

#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "geo/Geocoder.h"

namespace {

class GeocoderTest : public fnd::testing::AppTest {
protected:
    struct Result {
        bool called = false;
        std::vector<geo::Placemark> placemarks;
        std::optional<fnd::Error> error;
    };
    // Runs one request to its end. The completion writes to r by reference, which works because
    // pumpMain runs it before this function returns.
    Result geocode(geo::Coordinate c) {
        Result r;
        geo::reverseGeocode(c, [&](const std::vector<geo::Placemark>& p, const std::optional<fnd::Error>& e) {
            r.called = true;
            r.placemarks = p;
            r.error = e;
        });
        EXPECT_FALSE(r.called);  // a later turn of the main queue
        fnd::testing::pumpMain();
        EXPECT_TRUE(r.called);
        return r;
    }
};

TEST_F(GeocoderTest, NearestCityWithin50Km) {
    auto r = geocode({22.5431, 113.9});  // the emulator's pilot
    ASSERT_FALSE(r.error) << r.error->message;
    ASSERT_EQ(r.placemarks.size(), 1u);
    EXPECT_EQ(r.placemarks[0].locality, "Shenzhen");
    EXPECT_EQ(r.placemarks[0].administrativeArea, "Guangdong");
    EXPECT_EQ(r.placemarks[0].country, "China");

    // at(0) throws on an empty list, so a missing result fails the test instead of reading past
    // the end.
    EXPECT_EQ(geocode({51.5, -0.12}).placemarks.at(0).locality, "London");
}

TEST_F(GeocoderTest, NothingNearIsAnError) {
    // The first two are valid coordinates with no city in range, while the third is refused before
    // the list is read. All three must end in the same code.
    for (geo::Coordinate c : {geo::Coordinate{0, -140}, geo::Coordinate{-80, 0}, geo::kInvalidCoordinate}) {
        auto r = geocode(c);
        EXPECT_TRUE(r.placemarks.empty());
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->domain, "geo");
        EXPECT_EQ(r.error->code, geo::kErrorGeocodeFoundNoResult);
    }
}

TEST_F(GeocoderTest, DamagedGazetteerIsAnErrorNeverACrash) {
    fnd::testing::TempDir dir;
    // Points the bundle at the temporary folder and back again. saved is initialised before the
    // constructor body changes the path, and the destructor restores it even when an ASSERT leaves
    // the test early. Declared after dir, it is destroyed first, so the path is back before the
    // folder goes.
    struct ResourceFolder {
        std::string saved = fnd::bundle::resourcePath();
        explicit ResourceFolder(const std::string& path) { fnd::bundle::setResourcePath(path); }
        ~ResourceFolder() { fnd::bundle::setResourcePath(saved); }
    } folder(dir.path());
    const auto path = fnd::files::join(dir.path(), "Gazetteer.json");
    auto write = [&](const std::string& text) {
        ASSERT_TRUE(fnd::files::writeAtomically(
            path, fnd::ByteView{reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
    };
    // Must come before the first write, while the folder is still empty.
    EXPECT_EQ(geocode({22.5, 113.9}).error->code, geo::kErrorNetwork);  // missing
    // Empty, cut off, a list at the top, an object in place of the list, and bytes that are not
    // JSON. The texts differ in length, so the cache notices each new file by its size even if the
    // write times are equal.
    for (const char* text : {"", "{\"cities\": [", "[1, 2]", "{\"cities\": {\"name\": \"x\"}}", "\x01\xff\xfe"}) {
        write(text);
        auto r = geocode({22.5, 113.9});
        ASSERT_TRUE(r.error) << text;
        EXPECT_EQ(r.error->code, geo::kErrorNetwork) << text;
    }
    // Entries of the wrong shape are passed over; the good one is found.
    write(R"({"cities": [7, {"name": 3, "lat": 22.5, "lon": 113.9}, {"name": "Near", "lat": "22.5", "lon": 113.9},
                         {"name": "Good", "admin": "A", "country": "C", "lat": 22.6, "lon": 113.9}]})");
    // "Good" lies about 11 km to the north, within the radius. "Near" would be closer, but its
    // latitude is a string, so finding "Good" proves that the entry was skipped.
    auto r = geocode({22.5, 113.9});
    ASSERT_FALSE(r.error);
    EXPECT_EQ(r.placemarks.at(0).locality, "Good");
}

}  // namespace
