/*
 * Tests the two ways of saving a file into a named photo album: a transfer that reports on the
 * main queue and a handler that reports on the library's own queue. Both create the album if
 * needed and pass their completion either the new asset's URL or an error. The tests cause
 * failures through missing files, a refused file type, a library without capacity and denied
 * access. They inspect the shared library, since neither call takes a library as an argument.
 */
#include <gtest/gtest.h>

#include "dispatch/Dispatch.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "media/ZYRAlbumHandler.h"
#include "media/ZYRAlbumTransfer.h"
#include "photos/PhotoLibrary.h"

class ZYRAlbumTransferTest : public fnd::testing::AppTest {};

TEST_F(ZYRAlbumTransferTest, SavesIntoTheAlbumOnTheMainQueue) {
    const std::string path = fnd::files::join(fnd::container::tmpPath(), "film.mov");
    fnd::files::writeAtomically(path, fnd::Data::fromString("film").view());
    std::string result;
    fnd::OptionalError error;
    bool called = false;
    // Capturing locals by reference works here because pumpMain() below runs the completion before
    // they go out of scope.
    ZYRAlbumTransfer::writeVideo(path, "ZYR Import", [&](const std::string& r, const fnd::OptionalError& e) {
        called = true;
        result = r;
        error = e;
    });
    // The completion must not run inside the call itself, only once the main queue is pumped.
    EXPECT_FALSE(called);
    fnd::testing::pumpMain();
    ASSERT_TRUE(called);
    EXPECT_FALSE(error);
    auto lib = photos::Library::shared();
    auto album = lib->albumNamed("ZYR Import");
    ASSERT_TRUE(album);
    auto assets = lib->assetsInAlbum(album->id);
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].url, result);
}

TEST_F(ZYRAlbumTransferTest, MissingFileFailsWithNoResult) {
    // Starts non-empty, so finding it empty afterwards proves that the completion ran and passed
    // no URL.
    std::string result = "x";
    fnd::OptionalError error;
    ZYRAlbumTransfer::writeVideo("/nope.mov", "ZYR Import", [&](const std::string& r, const fnd::OptionalError& e) {
        result = r;
        error = e;
    });
    fnd::testing::pumpMain();
    EXPECT_TRUE(result.empty());
    ASSERT_TRUE(error);
}

TEST_F(ZYRAlbumTransferTest, RefusesBeforeWritingAndReportsAnEmptyWrite) {
    auto lib = photos::Library::shared();
    struct Case {
        std::string path;
        std::int64_t code;
    };
    const std::string notes = fnd::files::join(fnd::container::tmpPath(), "notes.txt");
    fnd::files::writeAtomically(notes, fnd::Data::fromString("text").view());
    const std::string film = fnd::files::join(fnd::container::tmpPath(), "full.mov");
    fnd::files::writeAtomically(film, fnd::Data::fromString("film").view());
    lib->setCapacity(0);  // the phone's storage is full: the library saves nothing and says nothing
    // Capacity is zero for all three, yet the missing file and the text file still get their own
    // codes, 1 and 2. They are therefore refused before the write; only the film gets as far as
    // the library and ends with 4.
    const Case cases[] = {{"/no/such/film.mov", 1}, {notes, 2}, {film, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        int calls = 0;
        std::string result = "x";
        fnd::OptionalError error;
        ZYRAlbumTransfer::writeVideo(c.path, "ZYR Import", [&](const std::string& r, const fnd::OptionalError& e) {
            // Counts the calls to make sure that a refusal is reported once, not once per check.
            ++calls;
            result = r;
            error = e;
        });
        fnd::testing::pumpMain();
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(result.empty());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, ZYRAlbumErrorDomain);
        EXPECT_EQ(error->code, c.code);
    }
    EXPECT_TRUE(lib->allAssets().empty());
    EXPECT_TRUE(lib->albums().empty()) << "nothing written, no album made";
}

// An album whose name differs only in letter case is not used: a second one is created, and the
// first stays at 0 assets.
TEST_F(ZYRAlbumTransferTest, TheAlbumNameMustMatchExactly) {
    auto lib = photos::Library::shared();
    fnd::OptionalError error;
    auto other = lib->createAlbum("zyr import", &error);
    ASSERT_TRUE(other);
    const std::string path = fnd::files::join(fnd::container::tmpPath(), "a.mov");
    fnd::files::writeAtomically(path, fnd::Data::fromString("film").view());
    std::string url;
    ZYRAlbumTransfer::writeVideo(path, "ZYR Import", [&](const std::string& r, const fnd::OptionalError&) { url = r; });
    fnd::testing::pumpMain();
    ASSERT_FALSE(url.empty());
    EXPECT_EQ(lib->albums().size(), 2u);
    EXPECT_EQ(lib->albumNamed("zyr import")->count, 0);
    EXPECT_EQ(lib->albumNamed("ZYR Import")->count, 1);
    // A second film finds the album made for the first.
    ZYRAlbumTransfer::writeVideo(path, "ZYR Import", [&](const std::string& r, const fnd::OptionalError&) { url = r; });
    fnd::testing::pumpMain();
    EXPECT_EQ(lib->albums().size(), 2u);
    EXPECT_EQ(lib->albumNamed("ZYR Import")->count, 2);
}

namespace albumhandlertest {

// What one save reported, with the number of calls to catch a missing or repeated report.
struct Saved {
    std::string url;
    fnd::OptionalError error;
    int calls = 0;
};

// Waits for the library's queue, where the handler completes.
Saved saveWith(void (*save)(const std::string&, ZYRAlbumHandler::SaveCompletion), const std::string& path) {
    // Shared with the completion, which runs on another queue, so the result stays valid for as
    // long as either side needs it.
    auto saved = std::make_shared<Saved>();
    save(path, [saved](const std::string& url, const fnd::OptionalError& error) {
        EXPECT_TRUE(photos::Library::shared()->queue()->isCurrent());
        saved->url = url;
        saved->error = error;
        saved->calls++;
    });
    // Once the library's queue is empty the completion has run. The main queue needs no pumping
    // here, unlike for the transfer.
    photos::Library::shared()->queue()->drain();
    return *saved;
}

}  // namespace albumhandlertest

TEST_F(ZYRAlbumTransferTest, TheHandlerSavesDownloadsIntoTheImportAlbum) {
    using albumhandlertest::saveWith;
    auto lib = photos::Library::shared();
    EXPECT_EQ(ZYRAlbumHandler::importAlbumName(), "ZYR Import");
    const std::string photo = fnd::files::join(fnd::container::tmpPath(), "ZYR_0001.DNG");
    fnd::files::writeAtomically(photo, fnd::Data::fromString("raw photo").view());
    auto saved = saveWith(&ZYRAlbumHandler::savePhotoToAssetLibrary, photo);
    EXPECT_EQ(saved.calls, 1);
    ASSERT_FALSE(saved.error) << saved.error->description();
    auto asset = lib->assetForURL(saved.url);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->type, photos::AssetType::Photo);
    // The asset URL takes its extension from the name of the saved file.
    EXPECT_NE(saved.url.find("&ext=DNG"), std::string::npos);
    EXPECT_EQ(lib->albumNamed("ZYR Import")->count, 1);

    const std::string video = fnd::files::join(fnd::container::tmpPath(), "ZYR_0002.MP4");
    fnd::files::writeAtomically(video, fnd::Data::fromString("a clip").view());
    saved = saveWith(&ZYRAlbumHandler::saveVideoToAssetLibrary, video);
    ASSERT_FALSE(saved.error);
    EXPECT_EQ(lib->assetForURL(saved.url)->type, photos::AssetType::Video);
    // The video joins the photo in the same album instead of creating a second one.
    EXPECT_EQ(lib->albumNamed("ZYR Import")->count, 2);

    // The library saves nothing and says nothing: -1.
    lib->setCapacity(0);
    // The handler turns a write with neither a URL nor an error into an error of its own. Its code
    // is -1, where the transfer reports 4 for the same condition.
    saved = saveWith(&ZYRAlbumHandler::savePhotoToAssetLibrary, photo);
    EXPECT_EQ(saved.calls, 1);
    EXPECT_TRUE(saved.url.empty());
    ASSERT_TRUE(saved.error);
    EXPECT_EQ(saved.error->domain, ZYRAlbumErrorDomain);
    EXPECT_EQ(saved.error->code, -1);
    EXPECT_EQ(saved.error->message, "No space left on device");
    // The library's own errors pass on unchanged.
    lib->setCapacity(std::nullopt);
    lib->setAuthorizationStatus(photos::Denied);
    saved = saveWith(&ZYRAlbumHandler::saveVideoToAssetLibrary, video);
    ASSERT_TRUE(saved.error);
    EXPECT_EQ(saved.error->domain, photos::kErrorDomain);
    EXPECT_EQ(saved.error->code, photos::kErrorAccessUserDenied);
    // A photo file that cannot be read.
    lib->setAuthorizationStatus(photos::Authorized);
    saved = saveWith(&ZYRAlbumHandler::savePhotoToAssetLibrary, "/no/such.JPG");
    EXPECT_EQ(saved.calls, 1);
    EXPECT_TRUE(saved.error);
}
