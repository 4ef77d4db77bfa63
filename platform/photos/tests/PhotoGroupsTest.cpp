/*
 * Tests the groups, enumeration, asset details and thumbnails of photos::Library on a small
 * library that SetUp() fills afresh through the library's own write calls. Two photos and a video
 * are saved, and the video and second photo also go into an album, so the saved photos and the
 * album differ in count and content. Group and asset enumeration both end with a null item, which
 * the tests use to tell a finished run from a stopped or refused one. Group enumeration answers
 * through the main queue, so its test has to pump that queue before looking at results.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "dispatch/Dispatch.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "photos/Exif.h"
#include "photos/PhotoLibrary.h"
#include "platform/photos/tests/PhotoTestFiles.h"
#include "ui/Image.h"


class PhotoGroupsTest : public fnd::testing::AppTest {
protected:
    // The base SetUp() runs first, before the shared library is fetched and filled. The results
    // are dereferenced unchecked, so a failed write is not reported as a test failure here.
    void SetUp() override {
        AppTest::SetUp();
        lib = photos::Library::shared();
        fnd::OptionalError error;
        photo1 = *lib->writeImageData(photostest::jpeg(40, 30), "JPG", &error);
        // Moving the clock between saves gives the assets distinct creation times, which the order
        // and createdAt checks depend on.
        advance(1);
        video = *lib->writeVideoAtPath(photostest::movie("clip.mov"), &error);
        advance(1);
        photo2 = *lib->writeImageData(photostest::jpeg(30, 60), "JPG", &error);
        album = *lib->createAlbum("ZYR Moments", &error);
        lib->addAsset(video.id, album.id, &error);
        lib->addAsset(photo2.id, album.id, &error);
    }
    // Collects ids in the order they are delivered. The callback writes to locals, so
    // enumerateAssets must finish before it returns. Use this for complete runs only, because a
    // stopped one gets no null call and would fail the ended check.
    std::vector<std::string> ids(const photos::Group& group, unsigned options) {
        std::vector<std::string> out;
        bool ended = false;
        lib->enumerateAssets(group, options, [&](const photos::Asset* a, std::size_t, bool*) {
            if (a) out.push_back(a->id);
            else ended = true;
        });
        EXPECT_TRUE(ended);
        return out;
    }

    std::shared_ptr<photos::Library> lib;
    photos::Asset photo1, video, photo2;
    photos::Album album;
};

TEST_F(PhotoGroupsTest, ListsGroupsByTypeWithCountsOnTheMainQueue) {
    auto all = lib->groups(photos::kGroupAll);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].type, photos::kGroupSavedPhotos);
    EXPECT_EQ(all[0].count, 3);
    EXPECT_EQ(all[1].name, "ZYR Moments");
    EXPECT_EQ(all[1].persistentId, album.id);
    EXPECT_EQ(all[1].url, album.url);
    EXPECT_EQ(all[1].count, 2);
    // The filter changes a group's count, not its place in the list: the album holds two assets,
    // one of them a video.
    EXPECT_EQ(lib->groups(photos::kGroupAlbum, photos::AssetFilter::Videos).at(0).count, 1);
    EXPECT_EQ(lib->groups(photos::kGroupSavedPhotos, photos::AssetFilter::Photos).size(), 1u);

    std::vector<std::string> names;
    bool ended = false, failed = false;
    // The callbacks capture locals by reference, so the queue must be pumped before those go out
    // of scope.
    lib->enumerateGroups(photos::kGroupAll, [&](const photos::Group* g, bool*) {
        EXPECT_TRUE(dispatch::mainQueue()->isCurrent());
        if (g) names.push_back(g->name);
        else ended = true;
    }, [&](const fnd::Error&) { failed = true; });
    EXPECT_TRUE(names.empty()) << "answers come later, on the main queue";
    fnd::testing::pumpMain();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(failed);
    EXPECT_EQ(names, (std::vector<std::string>{"Camera Roll", "ZYR Moments"}));

    // A refusal goes to the failure callback alone; the group callback must not even get its
    // closing null.
    lib->setAuthorizationStatus(photos::Denied);
    std::optional<fnd::Error> failure;
    bool called = false;
    lib->enumerateGroups(photos::kGroupAll, [&](const photos::Group*, bool*) { called = true; },
                         [&](const fnd::Error& e) { failure = e; });
    fnd::testing::pumpMain();
    EXPECT_FALSE(called);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, photos::kErrorAccessUserDenied);
}

TEST_F(PhotoGroupsTest, EnumeratesForwardReverseFilteredAndStops) {
    auto saved = lib->groups(photos::kGroupSavedPhotos).at(0);
    EXPECT_EQ(ids(saved, 0), (std::vector<std::string>{photo1.id, video.id, photo2.id}));
    EXPECT_EQ(ids(saved, photos::kEnumerationReverse), (std::vector<std::string>{photo2.id, video.id, photo1.id}));
    // Only the number is checked, as a concurrent run need not promise an order. The push_back in
    // ids() takes no lock, so the calls must still not overlap.
    EXPECT_EQ(ids(saved, photos::kEnumerationConcurrent).size(), 3u);
    auto moments = lib->groups(photos::kGroupAlbum).at(0);
    EXPECT_EQ(ids(moments, photos::kEnumerationReverse), (std::vector<std::string>{photo2.id, video.id}));
    // The filter is a field of this copy of the group and is read at enumeration, so it can be
    // changed without fetching the group again.
    moments.filter = photos::AssetFilter::Photos;
    EXPECT_EQ(ids(moments, 0), std::vector<std::string>{photo2.id});
    saved.filter = photos::AssetFilter::Videos;
    EXPECT_EQ(ids(saved, 0), std::vector<std::string>{video.id});

    int calls = 0;
    saved.filter = photos::AssetFilter::All;
    // Three assets are available, so a count of 1 proves the stop flag is honoured straight after
    // the first call.
    lib->enumerateAssets(saved, 0, [&](const photos::Asset*, std::size_t, bool* stop) {
        ++calls;
        *stop = true;
    });
    EXPECT_EQ(calls, 1) << "no further asset and no final call after a stop";
}

TEST_F(PhotoGroupsTest, AssetsCarryTypeDateDurationOrientationAndARepresentation) {
    auto v = lib->assetForURL(video.url);
    ASSERT_TRUE(v);
    EXPECT_STREQ(v->typeString(), "ALAssetTypeVideo");
    EXPECT_DOUBLE_EQ(v->duration, 12.5);
    EXPECT_EQ(v->orientation, 0);
    auto p = lib->assetForURL(photo1.url);
    ASSERT_TRUE(p);
    EXPECT_STREQ(p->typeString(), "ALAssetTypePhoto");
    EXPECT_EQ(p->duration, 0);
    EXPECT_EQ(p->orientation, 3) << "EXIF 6 is the asset's right";
    EXPECT_LT(p->createdAt, v->createdAt);

    auto r = lib->defaultRepresentation(*p);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->url, p->url);
    EXPECT_EQ(r->fileName, "IMG_0001.JPG") << "saved from bytes: the phone's kind of name";
    // The number follows the order of saving across all assets: the video took the second place
    // though it kept its own name, so this photo is 0003, not 0002.
    EXPECT_EQ(lib->defaultRepresentation(*lib->assetForURL(photo2.url))->fileName, "IMG_0003.JPG");
    EXPECT_EQ(lib->defaultRepresentation(*v)->fileName, "clip.mov") << "saved from a file: its name";
    EXPECT_EQ(r->size, p->size);
    EXPECT_EQ(r->width, 40);
    EXPECT_EQ(r->height, 30);
    EXPECT_EQ(r->metadata[photos::kTIFFDictionary]["Make"].string(), "Zyr");
    // FF D8 is the marker that opens a JPEG, so this reads the stored file from its very start.
    EXPECT_EQ(lib->readBytes(*p, 0, 2), (photostest::Bytes{0xFF, 0xD8}));
    // An offset past the end yields no bytes, not a failure or a shortened read from elsewhere.
    EXPECT_TRUE(lib->readBytes(*p, p->size + 10, 4).empty());

    auto full = lib->fullResolutionImage(*p);
    ASSERT_TRUE(full);
    // The pixels keep their stored 40x30 layout although the orientation says turned; applying the
    // turn is left to whoever shows the image. Thumbnails differ, as the next test shows.
    EXPECT_EQ(full->pixelWidth(), 40);
    EXPECT_EQ(lib->fullScreenImage(*p)->pixelHeight(), 30);
    EXPECT_FALSE(lib->fullResolutionImage(*v));
    auto vr = lib->defaultRepresentation(*v);
    ASSERT_TRUE(vr);
    EXPECT_TRUE(vr->metadata.empty());
}

TEST_F(PhotoGroupsTest, ThumbnailsAreMadeOnceAndKept) {
    auto tall = lib->assetForURL(photo2.url);
    ASSERT_TRUE(tall);
    // Both thumbnails must be asked for while the original exists, because the later checks rely
    // on the files these calls leave behind.
    auto square = lib->thumbnail(*tall);
    auto aspect = lib->aspectRatioThumbnail(*tall);
    ASSERT_TRUE(square && aspect);
    EXPECT_EQ(square->pixelWidth(), square->pixelHeight());
    EXPECT_EQ(aspect->pixelWidth(), aspect->pixelHeight() * 2) << "30x60 stored, shown turned (EXIF orientation 6)";
    const std::string folder = fnd::files::join(lib->rootPath(), "Thumbnails");
    EXPECT_TRUE(fnd::files::exists(fnd::files::join(folder, tall->id + ".square.png")));
    EXPECT_TRUE(fnd::files::exists(fnd::files::join(folder, tall->id + ".aspect.png")));
    // With the original gone, the kept thumbnails still answer.
    std::filesystem::remove(tall->path);
    // The asset value still carries its old path, which now leads nowhere, so this answer cannot
    // have been made from the original.
    auto again = lib->thumbnail(*tall);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pixelWidth(), square->pixelWidth());
    EXPECT_TRUE(lib->aspectRatioThumbnail(*tall));
    EXPECT_FALSE(lib->thumbnail(*lib->assetForURL(video.url))) << "a movie with no picture";
    // Removal has to succeed although the original file is already gone, and it takes the kept
    // thumbnail with it.
    ASSERT_TRUE(lib->removeAsset(tall->id));
    EXPECT_FALSE(fnd::files::exists(fnd::files::join(folder, tall->id + ".square.png")));
}
