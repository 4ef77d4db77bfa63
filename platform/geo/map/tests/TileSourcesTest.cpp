/*
 * Drives the tile provider over a folder, an MBTiles file and a local HTTP server, and also
 * exercises the on-disk cache, URL templates and source settings directly. Test tiles are solid
 * images coloured by their z/x/y, so sampling a few pixels tells which tile was drawn. Helpers
 * write such tiles to a source, providerOn wraps the source in a provider, and fetchTile turns the
 * callback request into a blocking call by pumping the main loop. A tile that cannot be had is
 * expected back incomplete, in the colour of its nearest available ancestor. Several tests run in
 * steps that rely on what earlier steps left in the cache or the settings.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cmath>

#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"
#include "geo/LayeredTileProvider.h"
#include "geo/TileSources.h"
#include "net/testing/HttpTestServer.h"
#include "TileServerKit.h"
#include "ui/Image.h"

using geo::MapType;
using geo::Tile;
using geo::TileKey;
using net::testing::HttpTestServer;
using net::testing::TestRequest;
using net::testing::TestResponse;

namespace {

// A solid colour per z/x/y, so a tile drawn in the wrong place shows.
ui::Color colorFor(TileKey k) { return ui::Color::rgb(10 + k.z * 20, (k.x * 37) % 256, (k.y * 53) % 256); }

fnd::Data tilePng(TileKey k) { return fnd::Data::fromString(geo::testing::solidPngTile(colorFor(k))); }

// JPEG is lossy, so the decoded colour may be slightly off colorFor(k); the tolerance in near()
// absorbs that.
fnd::Data tileJpeg(TileKey k) {
    auto jpeg = ui::Image::solid(colorFor(k), {256, 256})->jpegData(0.9);
    return fnd::Data(std::move(jpeg));
}

// Channels run from 0 to 1, so the default allows 4 steps of 255. One step in z moves red by 20,
// one in x moves green by 37 and one in y moves blue by 53 (before the wrap at 256), so
// neighbouring tiles still tell apart.
bool near(ui::Color a, ui::Color b, double tolerance = 4.0 / 255) {
    return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance && std::fabs(a.b - b.b) <= tolerance;
}

::testing::AssertionResult showsColorOf(const Tile& tile, TileKey k) {
    if (!tile.image) return ::testing::AssertionFailure() << "no image";
    for (auto [x, y] : {std::pair{0, 0}, {128, 128}, {255, 255}}) {
        const auto c = tile.image->pixel(x, y);
        if (!near(c, colorFor(k)))
            return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << c.r * 255 << " " << c.g * 255
                                                 << " " << c.b * 255 << ", not the colour of " << k.z << "/" << k.x
                                                 << "/" << k.y;
    }
    return ::testing::AssertionSuccess();
}

// Requests one tile and waits for its answer, up to realSeconds. On a time-out it records a
// failure and returns an empty Tile, so the caller's own checks still run. The type defaults to
// Hybrid while some tests then ask for Standard, which also shows that a source's tiles serve
// both.
Tile fetchTile(geo::TileProvider& provider, TileKey key, MapType type = MapType::Hybrid, double realSeconds = 10) {
    std::optional<Tile> out;
    int calls = 0;
    provider.requestTile(type, key, [&](Tile t) {
        ++calls;
        out = std::move(t);
    });
    EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return out.has_value(); }, realSeconds));
    // The condition is never true, so this pumps for the full 0.02 seconds, giving a wrongly
    // repeated callback the chance to arrive before calls is checked.
    fnd::testing::pumpMainUntil([] { return false; }, 0.02);
    EXPECT_EQ(calls, 1);
    return out.value_or(Tile{});
}

// Lays the tile out as folder/z/x/y plus ext. The bytes are written as given, so tests can also
// plant files that are not images. A failed ASSERT leaves only this helper, not the test that
// called it.
void writeTile(const std::string& folder, TileKey k, const fnd::Data& bytes, const char* ext = ".png") {
    const std::string dir = folder + "/" + std::to_string(k.z) + "/" + std::to_string(k.x);
    fnd::files::createDirectories(dir);
    ASSERT_TRUE(fnd::files::writeAtomically(dir + "/" + std::to_string(k.y) + ext, bytes.view()));
}

// An MBTiles file as other tools write it: rows from the south.
void writeMBTiles(const std::string& path, const std::vector<std::pair<TileKey, fnd::Data>>& tiles) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db,
                 "CREATE TABLE metadata (name TEXT, value TEXT);"
                 "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (?, ?, ?, ?)", -1, &st, nullptr);
    for (const auto& [k, bytes] : tiles) {
        sqlite3_bind_int(st, 1, k.z);
        sqlite3_bind_int(st, 2, k.x);
        // Tile keys count y from the north, MBTiles rows from the south. For 2/1/2 the row is 4 -
        // 1 - 2 = 1.
        sqlite3_bind_int(st, 3, (1 << k.z) - 1 - k.y);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the blob, so the binding does not
        // depend on how long the bytes live.
        sqlite3_bind_blob(st, 4, bytes.bytes(), int(bytes.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        // A statement that has been stepped must be reset before new values can be bound for the
        // next tile.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// With no cache given, the provider has only the source to draw on, so the folder and MBTiles
// tests see what the source itself delivers.
std::shared_ptr<geo::LayeredTileProvider> providerOn(std::shared_ptr<geo::TileSource> source,
                                                     std::shared_ptr<geo::TileCache> cache = nullptr) {
    geo::TileProviderOptions options;
    options.source = std::move(source);
    options.cache = std::move(cache);
    return geo::LayeredTileProvider::create(std::move(options));
}

class TileSourcesTest : public fnd::testing::RealTimeAppTest {};

}  // namespace

TEST(TileURLTest, TemplateTakesNumbersOnly) {
    struct Case {
        const char* templ;
        TileKey key;
        const char* expected;  // nullptr: refused
    };
    // Valid x and y run from 0 to 2^z - 1: at z = 1 that is 0 and 1, so x = 2 is refused. The last
    // two rows step outside the zoom range at either end.
    const Case cases[] = {
        {"http://127.0.0.1:8080/{z}/{x}/{y}.png", {3, 5, 2}, "http://127.0.0.1:8080/3/5/2.png"},
        {"https://t.example/{z}-{y}-{x}?k=1", {1, 0, 1}, "https://t.example/1-1-0?k=1"},
        {"http://h/{z}/{x}.png", {1, 0, 0}, nullptr},               // no {y}
        {"http://h/{z}/{x}/{y}/{s}.png", {1, 0, 0}, nullptr},       // another placeholder
        {"http://h/{z}/{x}/{y}}.png", {1, 0, 0}, nullptr},          // stray brace
        {"file:///tiles/{z}/{x}/{y}.png", {1, 0, 0}, nullptr},      // not http
        {"http://h/{z}/{x}/{y}.png", {1, 2, 0}, nullptr},           // x outside 2^z
        {"http://h/{z}/{x}/{y}.png", {-1, 0, 0}, nullptr},
        {"http://h/{z}/{x}/{y}.png", {23, 0, 0}, nullptr},
    };
    for (const auto& c : cases) {
        auto url = geo::expandTileURL(c.templ, c.key);
        // A null expected value must be tested before the comparison. The "(refused)" text makes
        // an unexpected refusal readable in the failure message.
        if (c.expected) {
            EXPECT_EQ(url.value_or("(refused)"), c.expected) << c.templ;
        } else {
            EXPECT_FALSE(url) << c.templ << " gave " << url.value_or("");
        }
    }
    // A bad template is already refused when the source is created, before any key is known.
    EXPECT_FALSE(geo::ServerTileSource::create("http://h/{z}/{x}.png"));
}

TEST_F(TileSourcesTest, FolderTilesLandInPlaceAndMissingOnesOverzoom) {
    fnd::testing::TempDir dir;
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y) writeTile(dir.path(), {1, x, y}, tilePng({1, x, y}));
    // The only valid tile at zoom 2, and a .jpg among .png files: the folder source has to find it
    // under either extension.
    writeTile(dir.path(), {2, 3, 1}, tileJpeg({2, 3, 1}), ".jpg");
    // Two kinds of undecodable file: plain text, and one that opens with the genuine PNG
    // signature, so looking at the first bytes alone would not reject it.
    writeTile(dir.path(), {2, 0, 0}, fnd::Data::fromString("not an image at all"));
    writeTile(dir.path(), {2, 1, 0}, fnd::Data::fromString("\x89PNG\r\n\x1a\n broken"));
    auto provider = providerOn(std::make_shared<geo::TileFolderSource>(dir.path()));

    for (TileKey k : {TileKey{1, 0, 0}, TileKey{1, 1, 0}, TileKey{1, 0, 1}, TileKey{1, 1, 1}, TileKey{2, 3, 1}}) {
        Tile t = fetchTile(*provider, k);
        EXPECT_TRUE(t.complete) << k.z << "/" << k.x << "/" << k.y;
        EXPECT_TRUE(showsColorOf(t, k));
    }
    // Absent, undecodable and a level below the deepest: stand-ins from the nearest lower zoom.
    struct Case {
        TileKey key, shownFrom;
    };
    // An ancestor's x and y are the key's shifted right by the levels climbed. 3/7/2 goes up one
    // level to 2/3/1, which exists. 6/63/0 climbs five levels, 63 >> 5 = 1, to 1/1/0, since 2/3/0
    // and the others between are absent.
    for (const Case& c : {Case{{2, 2, 3}, {1, 1, 1}}, Case{{2, 0, 0}, {1, 0, 0}}, Case{{2, 1, 0}, {1, 0, 0}},
                          Case{{3, 7, 2}, {2, 3, 1}}, Case{{6, 63, 0}, {1, 1, 0}}}) {
        Tile t = fetchTile(*provider, c.key);
        EXPECT_FALSE(t.complete) << c.key.z << "/" << c.key.x << "/" << c.key.y;
        EXPECT_TRUE(showsColorOf(t, c.shownFrom)) << c.key.z << "/" << c.key.x << "/" << c.key.y;
    }
    // Complete tiles are at hand afterwards; stand-ins are asked for again.
    EXPECT_TRUE(provider->tileIfReady(MapType::Standard, {1, 1, 0}));
    EXPECT_FALSE(provider->tileIfReady(MapType::Standard, {2, 2, 3}));
    // Nothing at any lower zoom and no base map: an empty, incomplete tile.
    fnd::testing::TempDir empty;
    auto bare = providerOn(std::make_shared<geo::TileFolderSource>(empty.path()));
    Tile none = fetchTile(*bare, {4, 1, 1});
    EXPECT_FALSE(none.complete);
    EXPECT_FALSE(none.image);
}

TEST_F(TileSourcesTest, MBTilesRowsCountFromTheSouth) {
    fnd::testing::TempDir dir;
    const std::string path = dir.path() + "/area.mbtiles";
    std::vector<std::pair<TileKey, fnd::Data>> tiles;
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y) tiles.push_back({{1, x, y}, tilePng({1, x, y})});
    // At zoom 2 the row matters: y = 2 is stored as row 1, so a reader that forgot to flip would
    // look in row 2 and miss it.
    tiles.push_back({{2, 1, 2}, tilePng({2, 1, 2})});
    tiles.push_back({{2, 2, 2}, fnd::Data::fromString("\xFF\xD8\xFF garbage")});
    fnd::Data big = tilePng({2, 3, 2});
    // One byte over 1 MiB. The data still starts with the PNG made above, so it is the size that
    // is at issue here, not a bad header.
    big.resize((1u << 20) + 1);
    tiles.push_back({{2, 3, 2}, big});  // over the cap: not read
    writeMBTiles(path, tiles);
    auto source = geo::MBTilesSource::open(path);
    ASSERT_TRUE(source);
    auto provider = providerOn(source);
    for (TileKey k : {TileKey{1, 0, 0}, TileKey{1, 0, 1}, TileKey{1, 1, 1}, TileKey{2, 1, 2}}) {
        Tile t = fetchTile(*provider, k);
        EXPECT_TRUE(t.complete);
        EXPECT_TRUE(showsColorOf(t, k)) << k.z << "/" << k.x << "/" << k.y;
    }
    // Both keys have 1/1/1 as parent: 2 >> 1 and 3 >> 1 are both 1.
    for (TileKey k : {TileKey{2, 2, 2}, TileKey{2, 3, 2}}) {
        Tile broken = fetchTile(*provider, k);
        EXPECT_FALSE(broken.complete);
        EXPECT_TRUE(showsColorOf(broken, {1, 1, 1}));
    }
    // Asked directly, the source reports an oversized tile as Failed. That differs from Missing,
    // which an absent tile gives in the folder source.
    EXPECT_EQ(source->fetch({2, 3, 2}).status, geo::TileFetch::Status::Failed);

    // Files that are not MBTiles are refused, not read.
    const std::string junk = dir.path() + "/junk.mbtiles";
    ASSERT_TRUE(fnd::files::writeAtomically(junk, fnd::Data::fromString("SQLite? no").view()));
    EXPECT_FALSE(geo::MBTilesSource::open(junk));
    EXPECT_FALSE(geo::MBTilesSource::open(dir.path() + "/absent.mbtiles"));
}

namespace {

// A tile server of the test's own: z ≤ 1 answered, 2/0/0 stalls, 2/1/0 sends
// bytes that are no image, 2/2/0 more than 1 MiB, everything else 404.
class TileServer {
public:
    // The special keys are all at zoom 2, so they have to be matched before the general rule that
    // answers 404 above zoom 1.
    TileServer() {
        server_.get(R"(/tiles/(\d+)/(\d+)/(\d+)\.png)", [this](const TestRequest& r) {
            const TileKey k = geo::testing::tileKeyInPath(r.path);
            if (k == TileKey{2, 0, 0}) {
                // The stall of 5 is ten times the 0.5 the test gives its source, so the client
                // gives up first.
                server_.stall(5);
                return TestResponse::text("late", 200);
            }
            // Status and content type both claim a good PNG; only decoding the body shows
            // otherwise.
            if (k == TileKey{2, 1, 0}) return TestResponse{200, "image/png", "<html>hello</html>", {}, false, {}};
            if (k == TileKey{2, 2, 0}) {
                std::string big = tilePng(k).toString();
                // Zeros pad the PNG to 10 bytes past 1 MiB, so the response is too long although
                // it begins as a real image.
                big.resize((1u << 20) + 10, '\0');
                return TestResponse{200, "image/png", big, {}, false, {}};
            }
            if (k.z > 1) return TestResponse::text("no tile", 404);
            return TestResponse{200, "image/png", tilePng(k).toString(), {}, false, {}};
        });
    }
    std::string urlTemplate() const { return server_.url("tiles/{z}/{x}/{y}.png"); }
    std::size_t requestCount() const { return server_.requestCount(); }

private:
    HttpTestServer server_;
};

}  // namespace

TEST_F(TileSourcesTest, ServerTilesFailuresAndTheCacheOnTheNextRun) {
    // The cache file outlives the inner block below, which stands for the first run; the code
    // after it reopens the same path as the second run.
    const std::string cachePath = fnd::files::join(fnd::container::cachesPath(), geo::kMapTileCacheFileName);
    std::string urlTemplate;
    {
        TileServer server;
        urlTemplate = server.urlTemplate();
        auto cache = geo::TileCache::open(cachePath);
        ASSERT_TRUE(cache);
        auto source = geo::ServerTileSource::create(urlTemplate, 0.5);
        // Ties the cache to this source before anything is stored. The second run gives the same
        // URL template and so the same identity, which is what lets the tiles survive.
        cache->useSource(source->identity());
        auto provider = providerOn(source, cache);

        for (TileKey k : {TileKey{0, 0, 0}, TileKey{1, 1, 0}, TileKey{1, 0, 1}}) {
            Tile t = fetchTile(*provider, k);
            EXPECT_TRUE(t.complete);
            EXPECT_TRUE(showsColorOf(t, k));
        }
        // 404, time-out, not an image, over the cap: not complete, drawn from
        // the nearest lower zoom fetched (no new fetches for stand-ins).
        struct Case {
            TileKey key, shownFrom;
        };
        for (const Case& c : {Case{{2, 3, 3}, {0, 0, 0}}, Case{{2, 0, 0}, {0, 0, 0}}, Case{{2, 1, 0}, {0, 0, 0}},
                              Case{{2, 2, 0}, {1, 1, 0}}}) {
            Tile t = fetchTile(*provider, c.key);
            EXPECT_FALSE(t.complete) << c.key.z << "/" << c.key.x << "/" << c.key.y;
            EXPECT_TRUE(showsColorOf(t, c.shownFrom)) << c.key.z << "/" << c.key.x << "/" << c.key.y;
        }
        EXPECT_EQ(cache->count(), 3u);  // only the tiles that decoded

        // A stalled fetch holds up no tile that is at hand.
        std::vector<int> order;
        // The stalled tile is asked for first yet must answer second, after its time-out, while
        // 1/0/1 was fetched earlier and comes back at once.
        provider->requestTile(MapType::Standard, {2, 0, 0}, [&](Tile) { order.push_back(2); });
        provider->requestTile(MapType::Standard, {1, 0, 1}, [&](Tile) { order.push_back(1); });
        EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return order.size() == 2; }));
        EXPECT_EQ(order, (std::vector<int>{1, 2}));

        // Two asks for one tile: one fetch, two answers.
        const std::size_t before = server.requestCount();
        int answers = 0;
        // Adding t.complete counts complete answers only; an incomplete one would leave the wait
        // below to time out.
        provider->requestTile(MapType::Standard, {1, 1, 1}, [&](Tile t) { answers += t.complete; });
        provider->requestTile(MapType::Standard, {1, 1, 1}, [&](Tile t) { answers += t.complete; });
        EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return answers == 2; }));
        EXPECT_EQ(server.requestCount(), before + 1);
    }
    // The next run, the server gone: the cache answers, complete.
    auto cache = geo::TileCache::open(cachePath);
    // The server was destroyed with the block above, so a complete tile from here on can only have
    // come from the cache.
    auto source = geo::ServerTileSource::create(urlTemplate, 0.5);
    cache->useSource(source->identity());
    auto provider = providerOn(source, cache);
    for (TileKey k : {TileKey{0, 0, 0}, TileKey{1, 1, 0}, TileKey{1, 0, 1}, TileKey{1, 1, 1}}) {
        Tile t = fetchTile(*provider, k);
        EXPECT_TRUE(t.complete);
        EXPECT_TRUE(showsColorOf(t, k));
    }
    Tile gone = fetchTile(*provider, {1, 0, 0});  // never fetched: the server is not there
    EXPECT_FALSE(gone.complete);
    EXPECT_TRUE(showsColorOf(gone, {0, 0, 0}));

    // A cached tile damaged in the file is a missing tile, dropped from the cache.
    cache->put({1, 1, 1}, fnd::Data::fromString("\x89PNG\r\n\x1a\n cut short"));
    // The provider above has already decoded 1/1/1 and could answer from memory. A new one has to
    // read the damaged row.
    auto later = providerOn(source, cache);  // nothing decoded in memory yet
    Tile damaged = fetchTile(*later, {1, 1, 1});
    EXPECT_FALSE(damaged.complete);
    EXPECT_TRUE(showsColorOf(damaged, {0, 0, 0}));
    // The failed decode must remove the row, otherwise the bad bytes would be read again on later
    // requests.
    EXPECT_FALSE(cache->get({1, 1, 1}));
}

TEST_F(TileSourcesTest, CacheKeepsTheNewestAndForgetsAnotherSource) {
    fnd::testing::TempDir dir;
    // The "sub" folder does not exist yet, so opening the cache has to create it.
    const std::string path = dir.path() + "/sub/MapTiles.mbtiles";
    auto cache = geo::TileCache::open(path, 3);
    ASSERT_TRUE(cache);
    cache->useSource("url:a");
    // With room for 3, storing x = 0 to 4 leaves 2, 3 and 4.
    for (int x = 0; x < 5; ++x) cache->put({3, x, 1}, tilePng({3, x, 1}));
    // Storing 2 again makes the order, oldest first, 3, 4, 2. It must replace its row rather than
    // add one, so the count stays 3.
    cache->put({3, 2, 1}, tilePng({3, 2, 1}));  // stored again: now the newest
    EXPECT_EQ(cache->count(), 3u);
    EXPECT_FALSE(cache->get({3, 0, 1}));
    EXPECT_FALSE(cache->get({3, 1, 1}));
    // A fourth tile pushes out the oldest, now 3, and leaves 4, 2, 7.
    cache->put({3, 7, 7}, tilePng({3, 7, 7}));
    EXPECT_FALSE(cache->get({3, 3, 1}));
    for (int x : {2, 4, 7}) EXPECT_TRUE(cache->get({3, x, x == 7 ? 7 : 1})) << x;
    // Rows from the south, as MBTiles has them: another reader finds them there.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // The tile 3/4/1 lies in row 8 - 1 - 1 = 6.
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM tiles WHERE zoom_level = 3 AND tile_column = 4 AND tile_row = 6", -1,
                       &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
    cache.reset();

    auto again = geo::TileCache::open(path, 3);
    // The same identity as before the reopen keeps the tiles; a different one, as further down,
    // empties the cache.
    again->useSource("url:a");
    EXPECT_EQ(again->count(), 3u);
    // An assignment alone would run open() while the old cache still held the file, since the old
    // object is released only afterwards.
    again.reset();
    again = geo::TileCache::open(path, 2);  // a smaller bound: the oldest go at once
    EXPECT_EQ(again->count(), 2u);
    // Age goes by storing, not reading. The loop above read 2, 4, 7 in that order, so by last use
    // 2 would go; by storing, the order is 4, 2, 7 and 4 goes.
    EXPECT_FALSE(again->get({3, 4, 1}));
    EXPECT_TRUE(again->get({3, 2, 1}));
    again->useSource("url:b");
    EXPECT_EQ(again->count(), 0u);

    // A damaged file is replaced, not read.
    again.reset();
    // The cache is closed first, so the garbage replaces a file that no open connection of this
    // test is using.
    ASSERT_TRUE(fnd::files::writeAtomically(path, fnd::Data::fromString("garbage, not SQLite").view()));
    auto fresh = geo::TileCache::open(path, 3);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->count(), 0u);
    fresh->put({0, 0, 0}, tilePng({0, 0, 0}));
    EXPECT_TRUE(fresh->get({0, 0, 0}));
}

TEST_F(TileSourcesTest, CancelledRequestsNeverAnswer) {
    fnd::testing::TempDir dir;
    writeTile(dir.path(), {0, 0, 0}, tilePng({0, 0, 0}));
    auto provider = providerOn(std::make_shared<geo::TileFolderSource>(dir.path()));
    int calls = 0;
    // Twenty asks for one tile that exists, then one for a tile that does not: cancelling has to
    // drop waiters sharing a key as well as those on separate keys.
    for (int i = 0; i < 20; ++i) provider->requestTile(MapType::Standard, {0, 0, 0}, [&](Tile) { ++calls; });
    provider->requestTile(MapType::Standard, {1, 0, 0}, [&](Tile) { ++calls; });
    provider->cancelAll();
    EXPECT_EQ(provider->pendingCount(), 0u);
    // Work already under way when cancelAll() ran gets 0.3 seconds to finish, so an answer that
    // slipped through would show up in calls.
    fnd::testing::pumpMainUntil([] { return false; }, 0.3);
    EXPECT_EQ(calls, 0);
    // Later requests work as before.
    EXPECT_TRUE(fetchTile(*provider, {0, 0, 0}).complete);
}

TEST_F(TileSourcesTest, DefaultsChooseTheSource) {
    fnd::testing::TempDir dir;
    writeTile(dir.path(), {0, 0, 0}, tilePng({0, 0, 0}));
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setString(geo::kMapTilePathKey, dir.path());
    auto source = geo::tileSourceFromDefaults();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->identity(), "folder:" + dir.path());
    EXPECT_EQ(source->fetch({0, 0, 0}).status, geo::TileFetch::Status::Found);
    // An absent file is Missing, not Failed: nothing went wrong, the folder just has no such tile.
    EXPECT_EQ(source->fetch({1, 0, 0}).status, geo::TileFetch::Status::Missing);

    // The path is still set, so a remote source here shows that the URL takes precedence. Nothing
    // is fetched from it.
    defaults.setString(geo::kMapTileURLKey, "http://127.0.0.1:1/{z}/{x}/{y}.png");
    source = geo::tileSourceFromDefaults();
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->isRemote());

    // The application's provider reads them at its first use.
    defaults.removeObject(geo::kMapTileURLKey);
    // The URL was removed first because the provider picks its source at this first call, and the
    // tiles checked below exist only in the folder.
    auto provider = geo::defaultTileProvider();
    ASSERT_TRUE(provider);
    // Later calls must hand back the same provider, so its callers share one.
    EXPECT_EQ(geo::defaultTileProvider(), provider);
    Tile t = fetchTile(*provider, {0, 0, 0});
    EXPECT_TRUE(t.complete);
    EXPECT_TRUE(showsColorOf(t, {0, 0, 0}));
    Tile standIn = fetchTile(*provider, {1, 1, 0});
    EXPECT_FALSE(standIn.complete);
    EXPECT_TRUE(showsColorOf(standIn, {0, 0, 0}));
    defaults.setString(geo::kMapTileURLKey, "http://127.0.0.1:1/{z}/{x}/{y}.png");

    // An unusable URL falls back to the path; an unusable path to nothing.
    defaults.setString(geo::kMapTileURLKey, "http://h/{z}/{x}/{q}.png");
    // {q} is not a known placeholder, so the template is refused and the path, still set to the
    // folder, is used.
    EXPECT_EQ(geo::tileSourceFromDefaults()->identity(), "folder:" + dir.path());
    defaults.setString(geo::kMapTilePathKey, dir.path() + "/absent.mbtiles");
    EXPECT_FALSE(geo::tileSourceFromDefaults());
}

TEST_F(TileSourcesTest, ACacheThatCannotKeepATileSaysSoOnceAndKeepsWorking) {
    const std::string cachePath = fnd::files::join(fnd::container::cachesPath(), geo::kMapTileCacheFileName);
    auto cache = geo::TileCache::open(cachePath);
    ASSERT_TRUE(cache);
    // These bytes are no image, which is fine here: the cache stores what it is given, and
    // decoding is the provider's part.
    const fnd::Data tile = fnd::Data::fromString("tile bytes");
    cache->put({1, 0, 0}, tile);
    // Another writer holds the file: the cache's writes wait out their time-out and fail.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(cachePath.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing any data, so the cache
    // can still be read but not written.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::string log = fnd::testing::consoleOutputOf([&] {
        cache->put({1, 1, 0}, tile);
        cache->put({1, 1, 1}, tile);
    });
    // Releases the write lock; without this the writes at the end of the test would fail too.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    const std::string line = "cannot keep a tile";
    const auto first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find(cachePath), std::string::npos) << log;
    // Searching from just past the first match finds a second report, if there is one. Two puts
    // failed, but one line is expected.
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "one line for the run of failures: " << log;
    // Only the tile stored before the lock is there: the failed writes left no rows and did not
    // harm the existing one.
    EXPECT_EQ(cache->count(), 1u);
    EXPECT_TRUE(cache->get({1, 0, 0}));

    // Writes work again.
    cache->put({1, 1, 0}, tile);
    EXPECT_EQ(cache->count(), 2u);
    EXPECT_TRUE(cache->get({1, 1, 0}));
}
