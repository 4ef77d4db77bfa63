// The map view on the real tile provider: a loopback tile server of the
// test's own, the cache of its tiles and the render reports they give.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "geo/LayeredTileProvider.h"
#include "geo/MapView.h"
#include "net/testing/HttpTestServer.h"
#include "TileServerKit.h"
#include "ui/Image.h"
#include "ui/testing/ScreenTest.h"

namespace {

using net::testing::TestRequest;
using net::testing::TestResponse;

// Answers every tile as a PNG of one colour per zoom, or 404 from a zoom on.
class ZoomTileServer {
public:
    ZoomTileServer() {
        server_.get(R"(/(\d+)/(\d+)/(\d+)\.png)", [this](const TestRequest& r) {
            const int z = geo::testing::tileKeyInPath(r.path).z;
            if (z >= missingFrom.load()) return TestResponse::text("no tile", 404);
            return TestResponse{200, "image/png", geo::testing::solidPngTile(ui::Color::rgb(0, 0, 20 + z * 10)), {},
                                false, {}};
        });
    }
    std::string urlTemplate() const { return server_.url("{z}/{x}/{y}.png"); }
    std::atomic<int> missingFrom{99};

private:
    net::testing::HttpTestServer server_;
};

struct Reports : geo::MapViewDelegate {
    std::vector<bool> fully;
    void didFinishRenderingMap(geo::MapView&, bool f) override { fully.push_back(f); }
};

class MapTilesTest : public ui::testing::ScreenTest {
protected:
    std::shared_ptr<geo::LayeredTileProvider> providerFor(const std::string& urlTemplate) {
        auto source = geo::ServerTileSource::create(urlTemplate, 0.5);
        auto cache = geo::TileCache::open(cacheDir.path() + "/" + geo::kMapTileCacheFileName);
        cache->useSource(source->identity());
        geo::TileProviderOptions options;
        options.source = source;
        options.cache = cache;
        return geo::LayeredTileProvider::create(options);
    }
    // Shows the region and waits (real time: a real server answers) for its report.
    bool show(geo::MapView& map, Reports& reports, geo::Coordinate centre, double metres) {
        const std::size_t before = reports.fully.size();
        map.setRegion(geo::regionWithDistance(centre, metres, metres * 1.5), false);
        fnd::testing::pumpMainUntil([&] { return reports.fully.size() > before && map.pendingTileCount() == 0; }, 10);
        EXPECT_GT(reports.fully.size(), before);
        return !reports.fully.empty() && reports.fully.back();
    }

    fnd::testing::TempDir cacheDir;
};

}  // namespace

TEST_F(MapTilesTest, FailedFetchesAreNotFullyRenderedAndTheCacheServesTheNextRun) {
    const geo::Coordinate home{22.5431, 113.9468};
    std::string urlTemplate;
    {
        ZoomTileServer server;
        urlTemplate = server.urlTemplate();
        auto map = std::make_shared<geo::MapView>(ui::Rect{0, 0, 300, 200}, providerFor(urlTemplate));
        auto reports = std::make_shared<Reports>();
        map->setDelegate(reports);
        showView(map);
        EXPECT_TRUE(show(*map, *reports, home, 20000));
        EXPECT_TRUE(map->isFullyRendered());
        const int z = int(std::lround(map->zoomLevel()));

        // A zoom the server lacks: drawn from the zoom below, not fully rendered.
        server.missingFrom = z + 1;
        EXPECT_FALSE(show(*map, *reports, home, 10000));
        EXPECT_FALSE(map->isFullyRendered());
        layout();
        const auto c = pixelAt(map->convertPointTo({150, 100}, nullptr));
        EXPECT_NEAR(c.b * 255, 20 + z * 10, 3);  // the colour of zoom z, scaled up
        map->removeFromSuperview();
    }
    // The next run, with no server: the cached region is fully rendered again.
    auto map = std::make_shared<geo::MapView>(ui::Rect{0, 0, 300, 200}, providerFor(urlTemplate));
    auto reports = std::make_shared<Reports>();
    map->setDelegate(reports);
    showView(map);
    EXPECT_TRUE(show(*map, *reports, home, 20000));
}
