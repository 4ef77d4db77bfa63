/*
 * Tests how library pictures travel through the image cache. A manager passes a load to an asset
 * table, which has the source look the asset up and make a picture of the requested size; the
 * result is then kept in the memory cache. Loads run on the cache's I/O queue and report on the
 * main queue, so tests drain the first and then pump the second. A counting subclass of the source
 * shows how often the library was really asked, and semaphores that block a queue make the cancel
 * and timeout cases repeatable.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "dispatch/Dispatch.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/RunLoop.h"
#include "fnd/testing/Testing.h"
#include "imagecache/ImageCache.h"
#include "media/ZYRAlbumImageSource.h"
#include "photos/PhotoLibrary.h"
#include "platform/photos/tests/PhotoTestFiles.h"
#include "ui/Image.h"

namespace zyr_album_image_source_test {

using imagecache::CacheType;


// What one load reported. Calls are counted because both a missing and a repeated report would be
// wrong.
struct Outcome {
    int calls = 0;
    // Starts true and can only turn false, so it means something only together with a call count
    // above zero.
    bool onMain = true;
    ui::ImagePtr image;
    std::optional<fnd::Error> error;
    CacheType type = CacheType::None;
};
using OutcomePtr = std::shared_ptr<Outcome>;

imagecache::Completion recordInto(const OutcomePtr& out) {
    // The block shares ownership of the outcome, so a report that comes late still writes to a
    // live object.
    return [out](ui::ImagePtr image, const std::optional<fnd::Error>& error, CacheType type, bool) {
        ++out->calls;
        out->onMain = out->onMain && fnd::RunLoop::isMainThread();
        out->image = std::move(image);
        out->error = error;
        out->type = type;
    };
}

// The real source, counting what the cache asks of it.
class CountingSource : public ZYRAlbumImageSource {
public:
    using ZYRAlbumImageSource::ZYRAlbumImageSource;
    std::optional<Asset> assetForURL(const std::string& url) override {
        // Counted before the look-up is passed on, so look-ups that find nothing count as well.
        ++lookups;
        return ZYRAlbumImageSource::assetForURL(url);
    }
    ui::ImagePtr picture(const Asset& asset, imagecache::LocalAssetSize size) override {
        ++pictures;
        return ZYRAlbumImageSource::picture(asset, size);
    }
    // Atomic because the counts go up on the I/O queue and are read on the test's thread.
    std::atomic<int> lookups{0};
    std::atomic<int> pictures{0};
};

// In seconds of the test clock, which the tests move forward themselves, so no test waits this
// long in real time.
constexpr double kTimeout = 2;

}  // namespace zyr_album_image_source_test

namespace albumimg = zyr_album_image_source_test;

class ZYRAlbumImageSourceTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // A library of its own for each test, not the shared one, so asset counts start at zero.
        library = std::make_shared<photos::Library>();
        cache = std::make_shared<imagecache::ImageCache>(fnd::files::join(home(), "ImageCache"));
        useFreshSource();
    }
    // The manager goes first, then the drain lets running loads finish while the table and source
    // still exist. The pump runs the reports they queued, and only then are the remaining objects
    // released.
    void TearDown() override {
        manager.reset();
        cache->ioQueue()->drain();
        fnd::testing::pumpMain();
        table.reset();
        source.reset();
        cache.reset();
        library.reset();
        AppTest::TearDown();
    }

    // A manager over the cache with a new source and an empty asset table.
    void useFreshSource() {
        // Stops the old manager's loads before it is replaced. The cache is kept, so pictures
        // already in memory are still found through the new manager.
        if (manager) manager->cancelAll();
        source = std::make_shared<albumimg::CountingSource>(library, albumimg::kTimeout);
        table = std::make_shared<imagecache::LocalAssetSource>(source);
        manager = std::make_unique<imagecache::ImageManager>(cache);
        manager->addSource(table);
    }

    // Writes a JPEG with the given EXIF orientation. On failure it records the error and returns
    // an empty URL.
    std::string addPhoto(int width, int height, std::uint8_t exif = 1) {
        fnd::OptionalError error;
        auto asset = library->writeImageData(photostest::jpeg(width, height, exif, 0.8), "JPG", &error);
        EXPECT_TRUE(asset) << (error ? error->description() : "");
        return asset ? asset->url : std::string();
    }

    // Returns without waiting. A picture found in memory has already been reported by then; other
    // loads report after settle().
    albumimg::OutcomePtr start(const std::string& url, imagecache::Options options = 0) {
        auto out = std::make_shared<albumimg::Outcome>();
        manager->load(url, options, albumimg::recordInto(out));
        return out;
    }
    // Everything queued has run and reported: the I/O queue waits for the library itself.
    void settle() {
        // Loads queue their reports for the main queue, so pumping before the drain would miss
        // them.
        cache->ioQueue()->drain();
        fnd::testing::pumpMain();
    }
    albumimg::Outcome load(const std::string& url, imagecache::Options options = 0) {
        auto out = start(url, options);
        settle();
        return *out;
    }

    std::shared_ptr<photos::Library> library;
    std::shared_ptr<imagecache::ImageCache> cache;
    std::shared_ptr<albumimg::CountingSource> source;
    // Sits between manager and source and remembers the assets it has found, so each needs only
    // one look-up.
    std::shared_ptr<imagecache::LocalAssetSource> table;
    std::unique_ptr<imagecache::ImageManager> manager;
};

TEST_F(ZYRAlbumImageSourceTest, EachSizeIsReadOnceTurnedAndKeptUnderItsOwnKey) {
    // EXIF 6: the camera was turned right; the pictures come upright, their sides swapped.
    const std::string url = addPhoto(2000, 1000, 6);
    // The code is the suffix of the memory key. Turned by EXIF 6, the 2000 x 1000 photo becomes
    // 1000 x 2000; limited to 240 on the long side that gives 120 x 240, and limited to 1920 it
    // gives 960 x 1920.
    struct Case {
        imagecache::Options options;
        int code, width, height;
    } cases[] = {
        {0, 0, 120, 240},                                           // aspect thumbnail, 240 at most
        {imagecache::kImageOptionAssetThumbnail, 1, 150, 150},      // square thumbnail
        {imagecache::kImageOptionAssetFullScreen, 2, 960, 1920},    // full screen, 1920 at most
        {imagecache::kImageOptionAssetFullResolution, 3, 1000, 2000},
    };
    std::size_t cost = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto first = load(url, c.options);
        ASSERT_EQ(first.calls, 1);
        EXPECT_TRUE(first.onMain);
        EXPECT_FALSE(first.error);
        EXPECT_EQ(first.type, albumimg::CacheType::LocalAsset);
        ASSERT_TRUE(first.image);
        EXPECT_EQ(first.image->pixelWidth(), c.width);
        EXPECT_EQ(first.image->pixelHeight(), c.height);
        EXPECT_EQ(first.image->scale(), 1);
        // The size code in the key keeps the four pictures of one URL from replacing each other.
        EXPECT_EQ(cache->imageFromMemory(url + ":" + std::to_string(c.code)), first.image);
        // The cost of a picture is its pixel count: 28,800 + 22,500 + 1,843,200 + 2,000,000 make
        // 3,894,500 for the four.
        cost += std::size_t(c.width) * std::size_t(c.height);

        // From memory at once, without the I/O queue.
        auto again = start(url, c.options);
        EXPECT_EQ(again->calls, 1);
        EXPECT_EQ(again->type, albumimg::CacheType::Memory);
        EXPECT_EQ(again->image, first.image);
    }
    EXPECT_EQ(cache->memory().count(), 4u);
    EXPECT_EQ(cache->memory().totalCost(), cost);
    EXPECT_EQ(source->lookups, 1);  // the table kept the asset after the first look-up
    EXPECT_EQ(source->pictures, 4);
}

TEST_F(ZYRAlbumImageSourceTest, AnAssetTheLibraryDoesNotKnowReportsNoImageWithKindNone) {
    const std::string removed = addPhoto(40, 30);
    const auto asset = library->assetForURL(removed);
    ASSERT_TRUE(asset);
    ASSERT_TRUE(library->removeAsset(asset->id));
    // Three ways to miss: an asset that has been removed, a URL without an id, and an id the
    // library never gave out. Each ends in one report with neither an image nor an error.
    for (const std::string& url : {removed, std::string("assets-library://asset/asset.JPG"),
                                   std::string("assets-library://asset/asset.JPG?id=NOPE&ext=JPG")}) {
        SCOPED_TRACE(url);
        auto out = load(url, imagecache::kImageOptionAssetFullResolution);
        EXPECT_EQ(out.calls, 1);
        EXPECT_TRUE(out.onMain);
        EXPECT_FALSE(out.image);
        EXPECT_FALSE(out.error);
        EXPECT_EQ(out.type, albumimg::CacheType::None);
    }
    EXPECT_EQ(source->lookups, 3);
    EXPECT_EQ(source->pictures, 0);
    EXPECT_EQ(cache->memory().count(), 0u);
    // A miss is not remembered, so a later load of the same URL asks the library again.
    EXPECT_EQ(table->knownAssetCount(), 0u);
}

TEST_F(ZYRAlbumImageSourceTest, ACancelBeforeTheQueueReachesTheLoadReportsNothing) {
    const std::string url = addPhoto(40, 30);
    dispatch::Semaphore gate;
    // The semaphore lives on the stack and is captured by reference. It is signalled before
    // settle(), whose drain makes sure this block has finished before the test returns.
    cache->ioQueue()->async([&gate] { gate.wait(); });  // the queue busy with an earlier load
    auto out = std::make_shared<albumimg::Outcome>();
    auto op = manager->load(url, imagecache::kImageOptionAssetFullResolution, albumimg::recordInto(out));
    // The load is still queued behind the blocked one here, so the cancel comes before it has
    // begun.
    op->cancel();
    gate.signal();
    settle();
    EXPECT_EQ(out->calls, 0);
    EXPECT_EQ(source->lookups, 0);  // stopped before the library was asked
    EXPECT_EQ(cache->memory().count(), 0u);
    EXPECT_EQ(manager->runningCount(), 0u);
}

TEST_F(ZYRAlbumImageSourceTest, AFileURLIsReadFromDiskAndNeverAsksTheLibrary) {
    // The folder carries the name of the library's URL scheme, so a check that searched the whole
    // URL for that text would wrongly send this file to the library.
    const std::string folder = fnd::files::join(home(), "assets-library");
    ASSERT_TRUE(fnd::files::createDirectories(folder));
    const std::string path = fnd::files::join(folder, "photo.jpg");
    const auto bytes = photostest::jpeg(32, 24, 6, 0.8);
    ASSERT_TRUE(fnd::files::writeAtomically(path, fnd::ByteView(bytes.data(), bytes.size())));

    auto out = load("file://" + path, imagecache::kImageOptionAssetFullResolution);
    EXPECT_EQ(out.calls, 1);
    ASSERT_TRUE(out.image);
    // Turned by EXIF 6, the width would be 24.
    EXPECT_EQ(out.image->pixelWidth(), 32);  // as the file holds it: the library's orientation is not applied
    EXPECT_EQ(out.type, albumimg::CacheType::None);
    EXPECT_EQ(source->lookups, 0);
    EXPECT_EQ(source->pictures, 0);
}

TEST_F(ZYRAlbumImageSourceTest, ALibraryThatNeverAnswersEndsTheWaitAfterTheTimeout) {
    const std::string warmed = addPhoto(40, 30);
    // Puts the first photo in the table. The second is added afterwards, so loading it needs a
    // look-up on the blocked library queue.
    ZYRAlbumImageSource::warmAssetTable(library, table, *cache);
    settle();
    ASSERT_EQ(table->knownAssetCount(), 1u);
    const std::string unknown = addPhoto(30, 20);

    // The library's queue stops answering.
    dispatch::Semaphore gate;
    library->queue()->async([&gate] { gate.wait(); });
    const fnd::Micros deadline = clock().now() + fnd::secondsToMicros(albumimg::kTimeout);
    auto late = start(unknown);
    // Waits until the look-up is really waiting on the test clock. If time moved on earlier, its
    // timeout would start from the later time and the steps below would miss it.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return clock().waiterCountUntil(deadline) > 0; }, 10));
    auto behind = start(warmed);  // queued behind the waiting look-up
    // At 1.9 of 2 seconds neither load may have reported: one is waiting and the other is stuck
    // behind it on the I/O queue.
    advance(albumimg::kTimeout - 0.1);
    fnd::testing::pumpMain();
    EXPECT_EQ(late->calls, 0);
    EXPECT_EQ(behind->calls, 0);

    // Reaches exactly 2 seconds. The waiting look-up gives up without an error, which frees the
    // queue for the warmed photo.
    advance(0.1);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return late->calls > 0 && behind->calls > 0; }, 10));
    EXPECT_FALSE(late->image);
    EXPECT_FALSE(late->error);
    EXPECT_EQ(late->type, albumimg::CacheType::None);
    ASSERT_TRUE(behind->image);  // the queue went on
    EXPECT_EQ(behind->type, albumimg::CacheType::LocalAsset);

    // The late answer changes nothing; once the library answers again the asset is found.
    gate.signal();
    // Lets the delayed answer arrive, to show that it does not cause a second report.
    library->queue()->drain();
    settle();
    EXPECT_EQ(late->calls, 1);
    // The timeout was not kept as a miss, so the same URL is looked up again and found.
    auto found = load(unknown);
    ASSERT_TRUE(found.image);
    EXPECT_EQ(found.type, albumimg::CacheType::LocalAsset);
}

TEST_F(ZYRAlbumImageSourceTest, WarmingFollowsTheAuthorisationAndUnknownAssetsAreLookedUpOnDemand) {
    const std::string first = addPhoto(40, 30);
    addPhoto(30, 40);
    fnd::OptionalError error;
    ASSERT_TRUE(library->writeVideoAtPath(photostest::movie("clip.mov"), &error));  // photos only

    struct Case {
        // Only full authorisation fills the table, and then with two of the three assets, because
        // the video is left out.
        photos::AuthorizationStatus status;
        std::size_t known;
    } cases[] = {{photos::NotDetermined, 0}, {photos::Denied, 0}, {photos::Restricted, 0}, {photos::Authorized, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        library->setAuthorizationStatus(c.status);
        // A new table for each status, so the count cannot include assets warmed in an earlier
        // round.
        useFreshSource();
        ZYRAlbumImageSource::warmAssetTable(library, table, *cache);
        settle();
        EXPECT_EQ(table->knownAssetCount(), c.known);
    }
    // Warmed: no look-up.
    EXPECT_EQ(load(first).type, albumimg::CacheType::LocalAsset);
    EXPECT_EQ(source->lookups, 0);
    // Otherwise the load further down would be answered from memory, without the look-up it is
    // meant to show.
    cache->memory().removeAllObjects();

    // Not yet asked: an empty table; once the user allows access, each asset is looked up when asked for.
    library->setAuthorizationStatus(photos::NotDetermined);
    useFreshSource();
    ZYRAlbumImageSource::warmAssetTable(library, table, *cache);
    settle();
    EXPECT_EQ(table->knownAssetCount(), 0u);
    library->setAuthorizationStatus(photos::Authorized);
    auto out = load(first);
    ASSERT_TRUE(out.image);
    EXPECT_EQ(out.type, albumimg::CacheType::LocalAsset);
    EXPECT_EQ(source->lookups, 1);
    EXPECT_EQ(table->knownAssetCount(), 1u);
}

TEST_F(ZYRAlbumImageSourceTest, TheSharedManagerIsMadeOnceOverTheSharedLibraryAndGoesWithTheSingletons) {
    fnd::OptionalError error;
    auto asset = photos::Library::shared()->writeImageData(photostest::jpeg(64, 48, 1, 0.8), "JPG", &error);
    ASSERT_TRUE(asset);
    auto shared = ZYRAlbumImages::sharedManager();
    ASSERT_TRUE(shared);
    EXPECT_EQ(ZYRAlbumImages::sharedManager(), shared);

    auto out = std::make_shared<albumimg::Outcome>();
    shared->load(asset->url, imagecache::kImageOptionAssetFullResolution, albumimg::recordInto(out));
    // settle() drains only this fixture's cache, so the test waits for the report itself.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return out->calls > 0; }, 10));
    ASSERT_TRUE(out->image);
    EXPECT_EQ(out->image->pixelWidth(), 64);
    EXPECT_EQ(out->type, albumimg::CacheType::LocalAsset);

    std::weak_ptr<imagecache::ImageManager> gone = shared;
    // The test's own reference has to go first, or it would keep the manager alive and the weak
    // pointer could not expire.
    shared.reset();
    fnd::testing::resetApplication();
    EXPECT_TRUE(gone.expired());
    // The next request after the reset makes a new manager.
    EXPECT_NE(ZYRAlbumImages::sharedManager(), nullptr);
}
