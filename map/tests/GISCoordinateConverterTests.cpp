// The display shift: the switch, the excluded rectangle and the border
// polygon decided in single precision, the shift's size at Beijing and the
// one-step inverse.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "geo/Location.h"
#include "map/GISCoordinateConverter.h"

namespace {

constexpr geo::Coordinate kBeijing{39.9, 116.4};

// Compares bytes rather than values, so a pass means the converter handed the point back
// untouched; a tolerance would hide a tiny shift.
bool sameBits(const geo::Coordinate& a, const geo::Coordinate& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class CoordinateConverterTest : public fnd::testing::AppTest {
protected:
    void setAdjust(bool on) { fnd::UserDefaults::standard().setBool(kMapCoordinateAdjustKey, on); }
};

TEST_F(CoordinateConverterTest, OffByDefaultAndWhenSwitchedOff) {
    // Beijing is the telling point: it lies in the shifted region, so only the switch can keep it
    // unchanged. (24, 121) and (48, 2) stay put even with the switch on.
    const geo::Coordinate points[] = {kBeijing, {24.0, 121.0}, {48.0, 2.0}, {31.2304, 121.4737}};
    for (const auto& p : points) {
        EXPECT_TRUE(sameBits(GISCoordinateConverter::gcjFromWGS84(p), p)) << "absent key";
        EXPECT_TRUE(sameBits(GISCoordinateConverter::wgsFromGCJ02(p), p));
    }
    setAdjust(false);
    EXPECT_TRUE(sameBits(GISCoordinateConverter::gcjFromWGS84(kBeijing), kBeijing));
    // The plain shift does not read the switch.
    geo::Coordinate out{};
    GISCoordinateConverter::converFromWGS84ToGCJ02(kBeijing, &out);
    EXPECT_FALSE(sameBits(out, kBeijing));
}

TEST_F(CoordinateConverterTest, BeijingMovesAboutFiveHundredSixtyMetres) {
    setAdjust(true);
    const geo::Coordinate shown = GISCoordinateConverter::gcjFromWGS84(kBeijing);
    // In metres, 0.0014° of latitude is about 155 and 0.0062° of longitude at 39.9° north about
    // 530, together about 552, which fits the 560 ± 40 below.
    EXPECT_NEAR(shown.latitude - kBeijing.latitude, 0.0014, 0.0002);
    EXPECT_NEAR(shown.longitude - kBeijing.longitude, 0.0062, 0.0002);
    EXPECT_NEAR(geo::distance(shown, kBeijing), 560, 40);
    // One step back lands within a few metres, not onto the point.
    const geo::Coordinate back = GISCoordinateConverter::wgsFromGCJ02(shown);
    // Bounded from both sides: close enough for display, yet not exact, so repeated round trips
    // cannot be relied on to keep a coordinate.
    EXPECT_LT(geo::distance(back, kBeijing), 5.0);
    EXPECT_FALSE(sameBits(back, kBeijing));
    // The switch takes effect on the next call.
    setAdjust(false);
    EXPECT_TRUE(sameBits(GISCoordinateConverter::gcjFromWGS84(kBeijing), kBeijing));
}

TEST_F(CoordinateConverterTest, RegionByRectangleAndPolygon) {
    setAdjust(true);
    // The rectangle includes its lower edges and excludes its upper latitude edge. As a float
    // 120.2 becomes about 120.199997, less than the double 120.2, so the bound has to be a float
    // too for that row to count as on the edge.
    struct Case {
        double latitude, longitude;
        bool outside;
        const char* what;
    } cases[] = {
        {24.0, 121.0, true, "inside the excluded rectangle"},
        {21.5, 121.0, true, "on the rectangle's lower latitude edge"},
        {25.5, 121.0, false, "on its upper latitude edge: back to the polygon"},
        {23.0, 120.2, true, "on its lower longitude edge (the float of 120.2)"},
        {48.0, 2.0, true, "outside the polygon"},
        {39.9, 116.4, false, "Beijing"},
        {30.6, 104.1, false, "Chengdu"},
        {43.8, 87.6, false, "Urumqi, near the western border"},
        {13.0, 110.0, true, "south of the southern vertex"},
        {35.0, 140.0, true, "east of the coast"},
    };
    // Each row checks the region test and the conversion together: outside must mean identical
    // bits, inside must mean a changed point.
    for (const auto& c : cases) {
        EXPECT_EQ(GISCoordinateConverter::isOutsideConversionRegion(c.latitude, c.longitude), c.outside) << c.what;
        const geo::Coordinate p{c.latitude, c.longitude};
        EXPECT_EQ(sameBits(GISCoordinateConverter::gcjFromWGS84(p), p), c.outside) << c.what;
    }
    // The decision is the float point's: two doubles of one float decide alike.
    const double a = 39.9, b = std::nextafter(39.9, 40.0);
    // Neighbouring doubles near 39.9 are about 7e-15 apart, floats about 4e-6. If these two
    // rounded to different floats, the comparison below would prove nothing.
    ASSERT_EQ(static_cast<float>(a), static_cast<float>(b));
    EXPECT_EQ(GISCoordinateConverter::isOutsideConversionRegion(a, 116.4),
              GISCoordinateConverter::isOutsideConversionRegion(b, 116.4));
}

TEST_F(CoordinateConverterTest, BorderPolygonIsTheThirtyEightVertices) {
    const auto* v = GISCoordinateConverter::getChinaBoundingPath();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(GISCoordinateConverter::kBorderVertexCount, 38);
    // x holds latitude and y longitude. Vertex 37, the last, differs from vertex 0, so the list
    // does not repeat its start to close the outline.
    EXPECT_FLOAT_EQ(v[0].x, 48.97851f);
    EXPECT_FLOAT_EQ(v[0].y, 87.09978f);
    EXPECT_FLOAT_EQ(v[37].x, 47.751785f);
    EXPECT_FLOAT_EQ(v[37].y, 90.168045f);
}

}  // namespace
