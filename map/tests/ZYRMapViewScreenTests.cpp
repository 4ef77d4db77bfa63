// The map widget on screen with the built-in base map (no tile server, no
// tile file): the ground station's 765 × 765-point map at the emulator's
// default place in the three map types, with the aircraft, home and pilot
// markers, a flown track, the distance-limit circle and a reported fly-limit
// zone, close up and wide. The wide pictures are checked for land and sea at
// known points. ZYR_MAP_SCREENS_OUT=DIR (relative: to the tree) keeps them
// (the pictures in docs/ are made so).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "fnd/Container.h"
#include "fnd/UserDefaults.h"
#include "geo/BaseMap.h"
#include "geo/MapMath.h"
#include "map/GISCoordinateConverter.h"
#include "map/ZYRCustomsMapView.h"
#include "map/ZYRMapView.h"
#include "ui/Image.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

constexpr geo::Coordinate kScreenHome{22.5431, 113.9468};  // the emulator's default place
constexpr double kScreenSide = 765;

class MapViewScreenTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        setScreenType(ui::ScreenType::IPad);
        fnd::UserDefaults::standard().setBool(kMapCoordinateAdjustKey, false);
        widget = std::make_shared<ZYRMapView>(ui::Rect{0, 0, kScreenSide, kScreenSide});
        widget->setZoneSearch([](const geo::Coordinate&) { return std::optional(std::vector<ZYRFlightLimitZone>{}); });
        showView(widget);
        settleMap();
    }
    void TearDown() override {
        widget.reset();
        ScreenTest::TearDown();
    }
    void settleMap() {
        step(geo::MapView::kAnimationDuration + 0.05);
        settle();
    }
    // The base map's tiles are drawn on workers: real time passes until every visible one is in.
    bool waitForTiles() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            step(0.01);
            layout();
            if (widget->mapView()->pendingTileCount() == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // What the emulator's pushes would have brought: home, pilot, a flight out to the south-east.
    void fly() {
        widget->setShowHomeAicraftLine(true);
        widget->setLimitRadius(8000);
        widget->setEnabledLimitRadius(true);
        widget->updateHomeLocation(kScreenHome);
        widget->UpdateUserLocation({kScreenHome.latitude - 0.012, kScreenHome.longitude - 0.01});
        widget->updateUserLocationHeading(135);
        widget->setRCLocationValidate(true);
        geo::Coordinate at = kScreenHome;
        widget->updateAircraftLocation(at, 135);
        settleMap();
        for (int i = 1; i <= 300; ++i) {
            at = {kScreenHome.latitude - 0.00015 * i, kScreenHome.longitude + 0.0002 * i + 0.004 * std::sin(i / 30.0)};
            widget->addAircraftLineWithCoordinate(at);
        }
        widget->updateAircraftLocation(at, 135);
        widget->updateAircraftGimbalDirection(-20);
        // The zone the emulator's fly-limit push reports by default: 0.018 degrees north of home.
        widget->addFlightLimitCircle({kScreenHome.latitude + 0.018, kScreenHome.longitude}, 1500, 2500);
    }
    void look(double metres) {
        widget->mapView()->setRegion(geo::regionWithDistance(kScreenHome, metres, metres), false);
        settleMap();
        widget->updateHomeToAircraftLine();
    }
    ui::Point pointOf(const geo::Coordinate& c) { return widget->mapView()->convertCoordinateToPoint(c, widget.get()); }
    void keep(const std::shared_ptr<ui::Image>& picture, const std::string& name) {
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->writePng((std::filesystem::current_path() / name).string()));
        const char* out = std::getenv("ZYR_MAP_SCREENS_OUT");
        if (!out || !*out) return;
        std::filesystem::path dir(out);
        if (dir.is_relative()) dir = std::filesystem::path(fnd::bundle::resourcePath()).parent_path() / dir;
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(picture->writePng((dir / name).string())) << dir / name;
    }

    std::shared_ptr<ZYRMapView> widget;
};

// Blue well above red: the sea of every type (the standard map's own blue, the imagery's dark sea).
bool looksLikeSea(ui::Color c) { return c.b > c.r + 0.1; }
bool looksLikeLand(ui::Color c) { return c.r >= c.b - 0.02; }

TEST_F(MapViewScreenTest, TheThreeTypesShowLandSeaMarkersTrackCircleAndZone) {
    fly();
    struct Type {
        geo::MapType type;
        const char* name;
    };
    // Land well inside Guangdong, sea well out in the South China Sea.
    const geo::Coordinate land{23.6, 113.4}, sea{20.9, 114.6};
    for (const Type& t : {Type{geo::MapType::Standard, "standard"}, Type{geo::MapType::Satellite, "satellite"},
                          Type{geo::MapType::Hybrid, "hybrid"}}) {
        SCOPED_TRACE(t.name);
        widget->mapView()->setMapType(t.type);

        look(450000);
        ASSERT_TRUE(waitForTiles());
        EXPECT_TRUE(widget->mapView()->isFullyRendered()) << "the built-in base map has every tile";
        render();
        auto wide = widget->layer()->renderToImage(2);
        const ui::Color landPixel = pixelAt(pointOf(land)), seaPixel = pixelAt(pointOf(sea));
        EXPECT_TRUE(looksLikeLand(landPixel)) << landPixel.r << " " << landPixel.g << " " << landPixel.b;
        EXPECT_TRUE(looksLikeSea(seaPixel)) << seaPixel.r << " " << seaPixel.g << " " << seaPixel.b;
        if (t.type == geo::MapType::Standard) {
            EXPECT_LT(colorDistance(seaPixel, geo::kBaseMapSeaColor), 0.08);
            EXPECT_LT(colorDistance(landPixel, geo::kBaseMapLandColor), 0.08);
        }
        keep(wide, std::string("map-") + t.name + "-wide.png");

        look(36000);
        ASSERT_TRUE(waitForTiles());
        render();
        auto close = widget->layer()->renderToImage(2);
        // The limit circle's green edge 8 km west of home, the zone's red bar at its centre.
        const ui::Color edge = pixelAt(pointOf({kScreenHome.latitude, kScreenHome.longitude - 8000 *
                                                    geo::mapPointsPerMeterAtLatitude(kScreenHome.latitude) * 360.0 /
                                                    geo::kMapWorldSize}));
        EXPECT_GT(edge.g, edge.r) << "the limit circle's outline";
        const ui::Color bar = pixelAt(pointOf({kScreenHome.latitude + 0.018, kScreenHome.longitude}));
        EXPECT_GT(bar.r, bar.g + 0.2) << "the zone's bar";
        keep(close, std::string("map-") + t.name + ".png");
    }
}

}  // namespace
