/*
 * Drives photos::Library through its public calls and checks what comes back: assets, albums,
 * error codes, posted changes and callbacks. Most tests use the object from Library::shared(), so
 * their exact counts hold only if each test begins with an empty library, no capacity limit and
 * access allowed. Within a test the order of calls matters, because a status or capacity set on
 * the library stays in force for the calls after it. Direct writes are checked as soon as they
 * return, while the callback forms need their queue drained or pumped first.
 */
#include <gtest/gtest.h>

#include <thread>

#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "dispatch/Dispatch.h"
#include "fnd/testing/Testing.h"
#include "photos/PhotoLibrary.h"
#include "ui/Image.h"

class PhotoLibraryTest : public fnd::testing::AppTest {
protected:
    // Puts a file in the container's tmp folder and returns its path. The default content is plain
    // text, so a save that succeeds with it shows that the library does not parse the movie.
    std::string movie(const std::string& name, const std::string& content = "movie bytes") {
        const std::string path = fnd::files::join(fnd::container::tmpPath(), name);
        fnd::files::writeAtomically(path, fnd::Data::fromString(content).view());
        return path;
    }
};

TEST_F(PhotoLibraryTest, SavesMoviesIntoNamedAlbumsAndFindsThemByURL) {
    auto lib = photos::Library::shared();
    fnd::OptionalError error;
    auto asset = lib->writeVideoAtPath(movie("a.mov"), &error);
    ASSERT_TRUE(asset) << error->description();
    // rfind with position 0 can match only at the start, so this is a prefix test: 0 when the URL
    // begins this way, npos otherwise.
    EXPECT_EQ(asset->url.rfind("assets-library://asset/asset.MOV?id=", 0), 0u);
    EXPECT_NE(asset->url.find("&ext=MOV"), std::string::npos);
    EXPECT_TRUE(fnd::files::exists(asset->path));
    EXPECT_FALSE(lib->albumNamed("ZYR Import"));
    auto album = lib->createAlbum("ZYR Import", &error);
    ASSERT_TRUE(album);
    EXPECT_EQ(lib->createAlbum("ZYR Import", &error)->id, album->id);  // one album per name
    EXPECT_TRUE(lib->addAsset(asset->id, album->id, &error));
    EXPECT_FALSE(lib->addAsset("no-such-asset", album->id, &error));
    // One of the two adds above succeeded, so the refused id must leave the count at 1.
    EXPECT_EQ(lib->albumNamed("ZYR Import")->count, 1);
    auto found = lib->assetForURL(asset->url);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, asset->id);
    // a name with quotes is data, not SQL
    EXPECT_TRUE(lib->createAlbum("x'); DROP TABLE albums; --", &error));
    // The two are "ZYR Import", counted once although it was created twice, and the quoted name.
    EXPECT_EQ(lib->albums().size(), 2u);
}

TEST_F(PhotoLibraryTest, RefusesMissingIncompatibleAndDenied) {
    auto lib = photos::Library::shared();
    fnd::OptionalError error;
    EXPECT_FALSE(lib->writeVideoAtPath("/no/such/file.mov", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, photos::kErrorDataUnavailable);
    // The file exists and holds the same bytes as the accepted movies, so only its name can cause
    // the refusal. The code must also replace the one left in error by the call before.
    EXPECT_FALSE(lib->writeVideoAtPath(movie("notes.txt"), &error));
    EXPECT_EQ(error->code, photos::kErrorWriteIncompatibleData);
    lib->setAuthorizationStatus(photos::Denied);
    EXPECT_FALSE(lib->writeVideoAtPath(movie("b.mov"), &error));
    EXPECT_EQ(error->code, photos::kErrorAccessUserDenied);
}

TEST_F(PhotoLibraryTest, TheIndexSurvivesANewLibraryObject) {
    std::string url;
    {
        // A library of its own, gone at the end of the block: the second object can know the asset
        // only from what was kept outside the first.
        photos::Library lib;
        fnd::OptionalError error;
        url = lib.writeVideoAtPath(movie("c.mov"), &error)->url;
    }
    photos::Library again;
    EXPECT_TRUE(again.assetForURL(url));
    EXPECT_EQ(again.allAssets().size(), 1u);
}

TEST_F(PhotoLibraryTest, LooksAssetsUpOnItsOwnQueue) {
    auto lib = photos::Library::shared();
    fnd::OptionalError error;
    auto asset = lib->writeVideoAtPath(movie("d.mov"), &error);
    ASSERT_TRUE(asset);
    struct Answer {
        bool onQueue = false;
        std::optional<photos::Asset> asset;
        fnd::OptionalError error;
    };
    // Turns the callback lookup into a plain call. The answer is shared with the handler, and
    // draining the queue lets the handler fill it before it is copied out.
    auto ask = [&](const std::string& url) {
        auto answer = std::make_shared<Answer>();
        lib->assetForURL(url, [answer, lib](const std::optional<photos::Asset>& a, const fnd::OptionalError& e) {
            answer->onQueue = lib->queue()->isCurrent();
            answer->asset = a;
            answer->error = e;
        });
        lib->queue()->drain();
        return *answer;
    };
    auto found = ask(asset->url);
    EXPECT_TRUE(found.onQueue);
    ASSERT_TRUE(found.asset);
    EXPECT_EQ(found.asset->id, asset->id);
    EXPECT_FALSE(found.error);
    ASSERT_TRUE(lib->removeAsset(asset->id));
    auto gone = ask(asset->url);
    EXPECT_FALSE(gone.asset);
    EXPECT_FALSE(gone.error) << "gone is an answer, not a failure";
    lib->setAuthorizationStatus(photos::Denied);
    // The asset is already removed, yet the answer is now an error: denied access takes precedence
    // over "not found".
    auto denied = ask(asset->url);
    EXPECT_FALSE(denied.asset);
    ASSERT_TRUE(denied.error);
    EXPECT_EQ(denied.error->code, photos::kErrorAccessUserDenied);
}

TEST_F(PhotoLibraryTest, PostsEveryChangeWithTheAssetsAndGroups) {
    std::vector<fnd::Dictionary> changes;
    // Registered before the first write, so that changes[0] is the video's save.
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        photos::kLibraryChangedNotification, [&](const fnd::Notification& n) { changes.push_back(n.userInfo); });
    auto lib = photos::Library::shared();
    fnd::OptionalError error;
    auto urls = [](const fnd::Dictionary& d, const char* key) {
        std::vector<std::string> out;
        for (const auto& v : d[key].array()) out.push_back(v.string());
        return out;
    };
    auto video = lib->writeVideoAtPath(movie("e.mov"), &error);
    // Three bytes that form no picture: image data is stored under the given type without being
    // decoded.
    auto photo = lib->writeImageData({1, 2, 3}, "DNG", &error);
    auto album = lib->createAlbum("ZYR Import", &error);
    ASSERT_TRUE(video && photo && album);
    lib->createAlbum("ZYR Import", &error);  // already there: no change
    ASSERT_TRUE(lib->addAsset(photo->id, album->id, &error));
    ASSERT_TRUE(lib->removeAsset(photo->id));
    EXPECT_FALSE(lib->writeVideoAtPath("/no/such.mov", &error));  // no change either
    // Video, photo, new album, add and remove make five. The test runs no queue before counting,
    // so each change must be posted by the time its call returns.
    ASSERT_EQ(changes.size(), 5u);
    EXPECT_EQ(urls(changes[0], photos::kChangedAssetsKey), std::vector<std::string>{video->url});
    EXPECT_TRUE(urls(changes[0], photos::kChangedGroupsKey).empty());
    EXPECT_EQ(urls(changes[1], photos::kChangedAssetsKey), std::vector<std::string>{photo->url});
    EXPECT_EQ(urls(changes[2], photos::kChangedGroupsKey), std::vector<std::string>{album->url});
    EXPECT_EQ(urls(changes[3], photos::kChangedAssetsKey), std::vector<std::string>{photo->url});
    EXPECT_EQ(urls(changes[3], photos::kChangedGroupsKey), std::vector<std::string>{album->url});
    EXPECT_EQ(urls(changes[4], photos::kChangedAssetsKey), std::vector<std::string>{photo->url});
    // Removing an asset also names the album it was in, though the caller passed only the asset's
    // id.
    EXPECT_EQ(urls(changes[4], photos::kChangedGroupsKey), std::vector<std::string>{album->url});
}

TEST_F(PhotoLibraryTest, AFullLibraryWritesNothingAndSaysNothing) {
    auto lib = photos::Library::shared();
    fnd::OptionalError error;
    lib->setCapacity(15);
    EXPECT_TRUE(lib->writeImageData(std::vector<std::uint8_t>(10, 1), "JPG", &error));
    // 10 bytes are stored and 10 more would make 20, over the capacity of 15. The write returns
    // nothing and leaves error empty, so the result alone tells the caller.
    EXPECT_FALSE(lib->writeImageData(std::vector<std::uint8_t>(10, 2), "JPG", &error));
    EXPECT_FALSE(error);
    EXPECT_FALSE(lib->writeVideoAtPath(movie("f.mov", "0123456789"), &error));
    EXPECT_FALSE(error);
    EXPECT_EQ(lib->allAssets().size(), 1u);
    lib->setCapacity(std::nullopt);
    // The same movie is accepted once the limit is lifted, so capacity was the only reason for the
    // refusal.
    EXPECT_TRUE(lib->writeVideoAtPath(movie("f.mov", "0123456789"), &error));
}

TEST_F(PhotoLibraryTest, SavesAPictureAsJpegAndAnswersOnTheMainQueue) {
    auto lib = photos::Library::shared();
    const auto picture = ui::Image::solid(ui::Color(0.2, 0.5, 0.8), {40, 30});
    struct Answer {
        bool called = false;
        bool onMain = false;
        std::string url;
        fnd::OptionalError error;
    };
    const auto mainThread = std::this_thread::get_id();  // the test's thread runs the main queue
    // Starts a save and runs the main queue until the handler has answered. The answer is shared,
    // so a handler that comes late still writes to live memory.
    auto save = [&](const std::shared_ptr<ui::Image>& image) {
        auto answer = std::make_shared<Answer>();
        lib->writeImageToSavedPhotosAlbum(image, 0.9, [answer, mainThread](const std::string& url,
                                                                            const fnd::OptionalError& e) {
            *answer = {true, std::this_thread::get_id() == mainThread, url, e};
        });
        EXPECT_FALSE(answer->called);  // never before the call returns
        fnd::testing::pumpMainUntil([&] { return answer->called; }, 5);
        EXPECT_TRUE(answer->onMain);
        return *answer;
    };

    const auto saved = save(picture);
    ASSERT_FALSE(saved.error) << saved.error->description();
    const auto asset = lib->assetForURL(saved.url);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->type, photos::AssetType::Photo);
    const auto decoded = lib->fullResolutionImage(*asset);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), 40);
    // The picture is counted in the saved photos group without any addAsset call.
    EXPECT_EQ(lib->groups(photos::kGroupSavedPhotos, photos::AssetFilter::Photos).at(0).count, 1);

    // Refusals come as errors, a full library's too: nothing is stored.
    EXPECT_EQ(save(nullptr).error->code, photos::kErrorWriteInvalidData);
    lib->setCapacity(0);
    const auto full = save(picture);
    ASSERT_TRUE(full.error);
    // Unlike the direct writes, which return nothing and set no error when full, this call reports
    // a full library as an error.
    EXPECT_EQ(full.error->code, photos::kErrorWriteDiskSpace);
    EXPECT_TRUE(full.url.empty());
    // Lifted first, so that the next refusal can come only from the authorization status.
    lib->setCapacity(std::nullopt);
    lib->setAuthorizationStatus(photos::Denied);
    EXPECT_EQ(save(picture).error->code, photos::kErrorAccessUserDenied);
    // Only the first save was stored; the null picture, the full library and the denied access
    // added nothing.
    EXPECT_EQ(lib->allAssets().size(), 1u);
}
