/*
 * Tests the memory cache alone, the option and URL rules, and then whole loads through
 * ImageManager. The manager tests use real files under the test's home folder, a local HTTP server
 * and a fake photo library. Completions are recorded into a shared Outcome while the test pumps
 * the main loop; after that the I/O queue is drained, so a second report would show in the call
 * count. What came from where is read off the reported cache kind and the request or look-up
 * counters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/testing/Testing.h"
#include "imagecache/ImageCache.h"
#include "net/Http.h"
#include "net/testing/HttpTestServer.h"

namespace imagecache_test {

// What one or more completions reported. calls must end at 1 for an ordinary load and 0 for a
// cancelled one; the other fields hold the latest report.
struct Outcome {
    int calls = 0;
    bool onMain = true;
    ui::ImagePtr image;
    std::optional<fnd::Error> error;
    imagecache::CacheType type = imagecache::CacheType::None;
    bool finished = false;
};
using OutcomePtr = std::shared_ptr<Outcome>;

imagecache::Completion recordInto(const OutcomePtr& out) {
    // The closure shares ownership of the Outcome, so a late completion writes to live memory even
    // when the test has moved on.
    return [out](ui::ImagePtr image, const std::optional<fnd::Error>& error, imagecache::CacheType type, bool finished) {
        ++out->calls;
        // Sticky: a single call off the main thread leaves onMain false, whatever later calls do.
        out->onMain = out->onMain && fnd::RunLoop::isMainThread();
        out->image = std::move(image);
        out->error = error;
        out->type = type;
        out->finished = finished;
    };
}

ui::ImagePtr solid(double w, double h, double scale = 1) { return ui::Image::solid(ui::Color::rgb(200, 30, 40), {w, h}, scale); }

// Gives real PNG bytes, so the loaders run the actual decoder and tests can recognise a picture by
// its pixel width.
std::string pngBytes(int w, int h) {
    auto png = solid(w, h)->pngData();
    return std::string(png.begin(), png.end());
}

// Pumps for a while: a late or second completion would show up here.

// A photo-library stand-in: knows URLs without "missing"; one with "gate"
// blocks its look-up until released, holding the I/O queue.
class FakeAssetLibrary : public imagecache::AssetLibrary {
public:
    std::optional<Asset> assetForURL(const std::string& url) override {
        ++lookups;
        if (url.find("gate") != std::string::npos) gate.wait(10);
        if (url.find("missing") != std::string::npos) return std::nullopt;
        // Orientation 3 stands for a quarter turn, which shows as swapped width and height; 0
        // leaves the picture alone.
        return Asset{url, url.find("rotated") != std::string::npos ? 3 : 0, nullptr};
    }
    ui::ImagePtr picture(const Asset& asset, imagecache::LocalAssetSize size) override {
        std::lock_guard lock(mutex);
        // Runs on the I/O queue while the test reads the list from the main thread, hence the lock
        // here and in picturedSoFar.
        pictured.push_back(asset.url + " " + std::to_string(static_cast<int>(size)));
        // Scale 2 on purpose: 8 by 6 points hold 16 by 12 pixels, so the tests can see that the
        // source brings the picture to scale 1.
        return solid(8, 6, 2);
    }
    std::vector<std::string> picturedSoFar() {
        std::lock_guard lock(mutex);
        return pictured;
    }
    // Raised on the I/O queue and read by the test thread, so it has to be atomic.
    std::atomic<int> lookups{0};
    dispatch::Semaphore gate;
    std::mutex mutex;
    std::vector<std::string> pictured;
};

}  // namespace imagecache_test

using imagecache::CacheType;
using imagecache_test::Outcome;

// Three entries of 40 make 120 against a limit of 100, so one has to go. It is b, because reading
// a moved it ahead of b.
TEST(ImageMemoryCache, EvictsLeastRecentlyUsedOverTheCostLimit) {
    imagecache::MemoryCache cache(100);
    auto img = imagecache_test::solid(1, 1);
    cache.setObject("a", img, 40);
    cache.setObject("b", img, 40);
    EXPECT_TRUE(cache.object("a"));  // a is now the most recent
    cache.setObject("c", img, 40);
    EXPECT_TRUE(cache.object("a"));
    EXPECT_FALSE(cache.object("b"));
    EXPECT_TRUE(cache.object("c"));
    EXPECT_EQ(cache.totalCost(), 80u);

    // The total was 80 with a at 40; taking that out and adding 10 gives 50.
    cache.setObject("a", img, 10);  // replacing counts the new cost only
    EXPECT_EQ(cache.totalCost(), 50u);
    cache.setObject("huge", img, 101);  // over the limit on its own: not kept, nothing evicted
    EXPECT_FALSE(cache.object("huge"));
    EXPECT_EQ(cache.count(), 2u);

    // Setting a put it at the front, so c is at the back and goes first; 50 - 40 = 10 is within 30
    // and trimming stops.
    cache.setTotalCostLimit(30);  // c (40) goes; a (10) stays
    EXPECT_TRUE(cache.object("a"));
    EXPECT_FALSE(cache.object("c"));
    EXPECT_EQ(cache.totalCost(), 10u);
}

// 10 by 5 points at scale 2 is 100, and a null image costs nothing rather than being an error.
TEST(ImageMemoryCache, CostIsPointsTimesScale) {
    EXPECT_EQ(imagecache::imageCost(imagecache_test::solid(10, 5, 2).get()), 100u);
    EXPECT_EQ(imagecache::imageCost(nullptr), 0u);
}

TEST(ImageLoadOptions, AssetBitsChooseTheSizeInOrder) {
    using imagecache::LocalAssetSize;
    // 0x1 is not an asset bit and so changes nothing. The two combined rows prove the order of
    // testing: 0x200 beats 0x800, and 0x400 beats 0x800.
    struct Case {
        imagecache::Options options;
        LocalAssetSize size;
    } cases[] = {
        {0, LocalAssetSize::AspectRatioThumbnail},
        {0x1, LocalAssetSize::AspectRatioThumbnail},
        {imagecache::kImageOptionAssetThumbnail, LocalAssetSize::SquareThumbnail},
        {imagecache::kImageOptionAssetFullScreen, LocalAssetSize::FullScreen},
        {imagecache::kImageOptionAssetFullResolution, LocalAssetSize::FullResolution},
        {0x200 | 0x800, LocalAssetSize::SquareThumbnail},
        {0x400 | 0x800, LocalAssetSize::FullScreen},
    };
    for (const auto& c : cases) EXPECT_EQ(imagecache::localAssetSizeForOptions(c.options), c.size) << c.options;

    // This check looks at the whole string, unlike urlSchemeIsLocalAsset below.
    EXPECT_TRUE(imagecache::urlIsLocalAsset("assets-library://asset/asset.JPG?id=1&ext=JPG"));
    EXPECT_FALSE(imagecache::urlIsLocalAsset("file:///tmp/a.png"));
    EXPECT_FALSE(imagecache::urlIsLocalAsset("http://127.0.0.1/a.png"));
    EXPECT_FALSE(imagecache::urlIsLocalAsset(""));

    // What a load routes to the library: the scheme alone decides.
    struct Routed {
        // The rows cover an upper-case scheme, the word inside a path, a colon that follows a path
        // instead of a scheme, and the word with no colon at all.
        const char* url;
        bool library;
    } routed[] = {
        {"assets-library://asset/asset.JPG?id=1&ext=JPG", true},
        {"ASSETS-LIBRARY://asset/asset.JPG", true},
        {"file:///tmp/assets-library/a.png", false},
        {"http://127.0.0.1/assets-library.png", false},
        {"/tmp/assets-library:a.png", false},
        {"assets-library", false},
        {"", false},
    };
    for (const auto& r : routed) EXPECT_EQ(imagecache::urlSchemeIsLocalAsset(r.url), r.library) << r.url;
}

// Gives each test a manager whose disk cache lies in the test's home folder. The folder path is
// kept so that a test can build a second manager over the same files.
class ImageManagerTest : public fnd::testing::RealTimeAppTest {
protected:
    void SetUp() override {
        RealTimeAppTest::SetUp();
        cacheFolder = fnd::files::join(home(), "Library/Caches/ImageCache");
        manager = std::make_unique<imagecache::ImageManager>(std::make_shared<imagecache::ImageCache>(cacheFolder));
    }
    void TearDown() override {
        // The manager goes first: its destructor cancels what still runs, and only then can the
        // transfer count be expected to be 0.
        manager.reset();
        EXPECT_EQ(net::activeTransferCount(), 0u);
        RealTimeAppTest::TearDown();
    }

    // Turns the asynchronous load into a blocking one by pumping the main loop until a completion
    // has run or the wait limit passes. The queues are settled before the copy is returned, so
    // calls would read 2 if a load reported twice.
    Outcome load(const std::string& url, imagecache::Options options = 0) {
        auto out = std::make_shared<Outcome>();
        manager->load(url, options, imagecache_test::recordInto(out));
        fnd::testing::pumpMainUntil([&] { return out->calls > 0; }, 10);
        settleQueues();
        return *out;
    }

    // Whatever the I/O queue still had queued has reported (to catch a second report).
    void settleQueues() {
        // The queue is serial, so an empty synchronous block returns after the work queued before
        // it. Results it posted to the main thread are then run by the pump.
        manager->cache().ioQueue()->sync([] {});
        fnd::testing::pumpMain();
    }

    std::string writePng(const std::string& name, int w, int h) {
        const std::string path = fnd::files::join(home(), name);
        EXPECT_TRUE(fnd::files::writeAtomically(path, fnd::Data::fromString(imagecache_test::pngBytes(w, h)).view()));
        return path;
    }

    std::string cacheFolder;
    std::unique_ptr<imagecache::ImageManager> manager;
};

TEST_F(ImageManagerTest, FileURLLoadsFromDiskThenFromMemory) {
    const std::string path = writePng("a b.png", 12, 7);
    // filePath changes nothing but valid escapes, so an unescaped space reaches the file system
    // unchanged.
    Outcome first = load("file://" + path);  // the space as it is
    ASSERT_EQ(first.calls, 1);
    EXPECT_TRUE(first.onMain);
    EXPECT_FALSE(first.error);
    ASSERT_TRUE(first.image);
    EXPECT_EQ(first.image->pixelWidth(), 12);
    // None on success means the picture was loaded now and not taken from a cache.
    EXPECT_EQ(first.type, CacheType::None);
    EXPECT_TRUE(first.finished);

    // A memory hit answers before load returns.
    auto out = std::make_shared<Outcome>();
    manager->load("file://" + path, 0, imagecache_test::recordInto(out));
    // No pumping in between: the completion ran inside load, on this thread.
    EXPECT_EQ(out->calls, 1);
    EXPECT_EQ(out->type, CacheType::Memory);
    // The very same object, so the hit did not decode the file again.
    EXPECT_EQ(out->image, first.image);

    // The escaped spelling is another string and so another memory key. It misses the cache and
    // has to be decoded to "a b.png" to find the file.
    Outcome escaped = load("file://" + fnd::files::join(home(), "a%20b.png"));
    EXPECT_TRUE(escaped.image);
}

TEST_F(ImageManagerTest, FailedLoadsReportAnErrorWithKindNone) {
    const std::string garbage = fnd::files::join(home(), "not-a-picture.png");
    ASSERT_TRUE(fnd::files::writeAtomically(garbage, fnd::Data::fromString("hello").view()));
    // One row per way to fail: no file, a folder instead of a regular file, bytes that are no
    // picture, an empty URL, and a scheme without a loader.
    struct Case {
        std::string url;
        int code;
    } cases[] = {
        {"file://" + fnd::files::join(home(), "missing.png"), imagecache::kErrorNotFound},
        {"file://" + home(), imagecache::kErrorNotFound},  // a folder
        {"file://" + garbage, imagecache::kErrorCannotDecode},
        {"", imagecache::kErrorBadURL},
        {"ftp://127.0.0.1/a.png", imagecache::kErrorBadURL},
    };
    for (const auto& c : cases) {
        Outcome out = load(c.url);
        ASSERT_EQ(out.calls, 1) << c.url;
        EXPECT_TRUE(out.onMain);
        EXPECT_FALSE(out.image) << c.url;
        ASSERT_TRUE(out.error) << c.url;
        EXPECT_EQ(out.error->code, c.code) << c.url;
        EXPECT_EQ(out.type, CacheType::None);
    }
    // Failed loads leave the running set too, both those answered inside load and those that went
    // through the I/O queue.
    EXPECT_EQ(manager->runningCount(), 0u);
}

TEST_F(ImageManagerTest, HttpLoadsThroughTheNetThenFromTheDiskCache) {
    net::testing::HttpTestServer server;
    const std::string png = imagecache_test::pngBytes(9, 4);
    server.get("/p.png", [png](const net::testing::TestRequest&) {
        net::testing::TestResponse r;
        r.contentType = "image/png";
        r.body = png;
        return r;
    });
    // Two replies that must not end as pictures: a bad status, and a good status whose body does
    // not decode.
    server.get("/missing.png", [](const net::testing::TestRequest&) { return net::testing::TestResponse::text("no", 404); });
    server.get("/text", [](const net::testing::TestRequest&) { return net::testing::TestResponse::text("hello"); });

    Outcome first = load(server.url("p.png"));
    ASSERT_EQ(first.calls, 1);
    EXPECT_TRUE(first.onMain);
    ASSERT_TRUE(first.image) << first.error->description();
    EXPECT_EQ(first.image->pixelWidth(), 9);
    EXPECT_EQ(first.type, CacheType::None);
    // The second load of the same URL is answered from memory and sends no request.
    EXPECT_EQ(load(server.url("p.png")).type, CacheType::Memory);

    // A fresh memory cache over the same folder reads the disk copy, without a request.
    manager = std::make_unique<imagecache::ImageManager>(std::make_shared<imagecache::ImageCache>(cacheFolder));
    Outcome fromDisk = load(server.url("p.png"));
    ASSERT_TRUE(fromDisk.image);
    EXPECT_EQ(fromDisk.type, CacheType::Disk);
    // Three loads of p.png so far, by network, memory and disk, but one request at the server.
    EXPECT_EQ(server.requestCount(), 1u);

    Outcome notFound = load(server.url("missing.png"));
    ASSERT_TRUE(notFound.error);
    // The net layer's own error is passed on unchanged; it is not turned into one of the
    // imagecache codes.
    EXPECT_EQ(notFound.error->code, net::kErrorBadStatus);
    EXPECT_EQ(notFound.type, CacheType::None);
    Outcome text = load(server.url("text"));
    ASSERT_TRUE(text.error);
    EXPECT_EQ(text.error->code, imagecache::kErrorCannotDecode);
    // The body is written to disk after decoding, so a reply that fails to decode leaves no file
    // under its hashed name.
    EXPECT_FALSE(fnd::files::exists(manager->cache().diskPathForKey(server.url("text"))));  // not kept on disk
}

TEST_F(ImageManagerTest, CancelledLoadsReportNothing) {
    net::testing::HttpTestServer server;
    // Stalling holds the reply back, so the cancel below meets a request that is still open.
    server.get("/slow.png", [&server](const net::testing::TestRequest&) {
        server.stall(2);
        return net::testing::TestResponse::text("late");
    });
    const std::string path = writePng("c.png", 3, 3);
    // Both loads record into this one Outcome, so a single count of 0 at the end covers them both.
    // A result of the first load would need the main thread, which is busy here until after its
    // cancel.
    auto out = std::make_shared<Outcome>();
    // Before the I/O queue reaches it, and in the middle of a request.
    manager->load("file://" + path, 0, imagecache_test::recordInto(out))->cancel();
    auto slow = manager->load(server.url("slow.png"), 0, imagecache_test::recordInto(out));
    // Waits until the request has reached the server; an earlier cancel would test the queue check
    // instead of the transfer.
    ASSERT_TRUE(server.waitForRequests(1));
    slow->cancel();
    EXPECT_TRUE(slow->isCancelled());
    // Gives the cancelled transfer time to wind down, so that a late callback would have its
    // chance to report before the count is checked.
    fnd::testing::pumpMainUntil([] { return net::activeTransferCount() == 0; }, 5);
    settleQueues();
    EXPECT_EQ(out->calls, 0);
    // Cancelling removes the operation through its cancel handler; no completion is needed for
    // that.
    EXPECT_EQ(manager->runningCount(), 0u);
    fnd::testing::pumpMainUntil([] { return net::activeTransferCount() == 0; }, 5);
}

TEST_F(ImageManagerTest, MemoryWarningEmptiesTheMemoryCache) {
    const std::string path = writePng("w.png", 4, 4);
    ASSERT_TRUE(load("file://" + path).image);
    EXPECT_EQ(manager->cache().memory().count(), 1u);
    // The cache observes on the posting thread, so the memory is empty as soon as post returns and
    // the next line needs no pumping.
    fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationDidReceiveMemoryWarningNotification);
    EXPECT_EQ(manager->cache().memory().count(), 0u);
    // File URLs are not copied to the disk cache, so after the warning the load reads the original
    // again and reports None, not Disk.
    EXPECT_EQ(load("file://" + path).type, CacheType::None);  // read again
}

// Follows one asset through two sizes, then a rotated one, an unknown one, files whose paths only
// look like library URLs, and an asset remembered beforehand.
TEST_F(ImageManagerTest, LibraryURLsGoToTheLocalAssetSource) {
    auto library = std::make_shared<imagecache_test::FakeAssetLibrary>();
    auto source = std::make_shared<imagecache::LocalAssetSource>(library);
    manager->addSource(source);
    const std::string asset = "assets-library://asset/asset.JPG?id=42&ext=JPG";

    Outcome full = load(asset, imagecache::kImageOptionAssetFullResolution);
    ASSERT_TRUE(full.image);
    EXPECT_TRUE(full.onMain);
    EXPECT_FALSE(full.error);
    EXPECT_EQ(full.type, CacheType::LocalAsset);
    // The fake library hands out scale 2; the source must have changed it.
    EXPECT_EQ(full.image->scale(), 1);
    EXPECT_EQ(load(asset, imagecache::kImageOptionAssetFullResolution).type, CacheType::Memory);
    EXPECT_EQ(load(asset).type, CacheType::LocalAsset);  // another size, another key
    // Both sizes are cached side by side: ":0" is the aspect thumbnail of the load without
    // options, ":3" the full resolution.
    EXPECT_TRUE(manager->cache().imageFromMemory(asset + ":0"));
    EXPECT_TRUE(manager->cache().imageFromMemory(asset + ":3"));
    // The second size needed a new picture but not a new look-up, and the memory hit needed
    // neither.
    EXPECT_EQ(library->lookups, 1);  // the table keeps the asset
    // Each 8 by 6 picture at scale 2 became 16 by 12 at scale 1 and costs 192, so the two together
    // cost 384.
    EXPECT_EQ(manager->cache().memory().totalCost(), 2u * 16 * 12);  // points times scale 1

    // The full-resolution picture comes as stored and is turned; the thumbnail is upright already.
    Outcome rotated = load("assets-library://asset/rotated.JPG", imagecache::kImageOptionAssetFullResolution);
    ASSERT_TRUE(rotated.image);
    // The stored picture is 16 pixels wide and 12 high; the quarter turn makes the height the
    // width.
    EXPECT_EQ(rotated.image->pixelWidth(), 12);  // turned a quarter
    Outcome rotatedThumbnail = load("assets-library://asset/rotated.JPG");
    ASSERT_TRUE(rotatedThumbnail.image);
    // Same asset and same orientation code, but thumbnails are not turned, so the width stays 16.
    EXPECT_EQ(rotatedThumbnail.image->pixelWidth(), 16);

    // An unknown asset still completes once, with neither picture nor error: the manager attaches
    // no error to what a source reports.
    Outcome unknown = load("assets-library://asset/missing.JPG");
    EXPECT_EQ(unknown.calls, 1);
    EXPECT_FALSE(unknown.image);
    EXPECT_FALSE(unknown.error);
    EXPECT_EQ(unknown.type, CacheType::None);

    // The counters are noted before the file loads and compared afterwards, to show that the
    // library was not touched.
    const auto pictured = library->picturedSoFar().size();
    const int asked = library->lookups;
    ASSERT_TRUE(fnd::files::createDirectories(fnd::files::join(home(), "assets-library")));
    // The second name puts the word into the folder part of a file URL, where a test of the whole
    // string would route it wrongly.
    for (const char* name : {"f.png", "assets-library/g.png"}) {
        const std::string path = writePng(name, 2, 2);
        Outcome file = load("file://" + path);  // not routed to the library, whatever the path says
        EXPECT_TRUE(file.image) << name;
        EXPECT_EQ(file.type, CacheType::None) << name;
    }
    EXPECT_EQ(library->picturedSoFar().size(), pictured);
    EXPECT_EQ(library->lookups, asked);

    // A warmed asset needs no look-up.
    source->rememberAsset({"assets-library://asset/warm.JPG", 0, nullptr});
    const int lookups = library->lookups;
    EXPECT_EQ(load("assets-library://asset/warm.JPG").type, CacheType::LocalAsset);
    EXPECT_EQ(library->lookups, lookups);
}

// The first load blocks the serial I/O queue inside its look-up, so the second is still waiting in
// the queue when it is cancelled.
TEST_F(ImageManagerTest, CancelBeforeTheLibraryIsReachedReportsNothing) {
    auto library = std::make_shared<imagecache_test::FakeAssetLibrary>();
    manager->addSource(std::make_shared<imagecache::LocalAssetSource>(library));
    auto gated = std::make_shared<Outcome>();
    auto out = std::make_shared<Outcome>();
    manager->load("assets-library://asset/gate.JPG", 0, imagecache_test::recordInto(gated));
    manager->load("assets-library://asset/other.JPG", 0, imagecache_test::recordInto(out))->cancel();
    // Releases the first look-up; the queue then reaches the cancelled load, which must return
    // before asking the library.
    library->gate.signal();
    fnd::testing::pumpMainUntil([&] { return gated->calls > 0; }, 10);
    settleQueues();
    EXPECT_EQ(gated->calls, 1);
    EXPECT_EQ(out->calls, 0);
    // Only the gated asset was looked up.
    EXPECT_EQ(library->lookups, 1);  // the cancelled one never reached the library
    // The two loads left the set by different ways: the gated one when its result was delivered,
    // the other through its cancel handler.
    EXPECT_EQ(manager->runningCount(), 0u);
}
