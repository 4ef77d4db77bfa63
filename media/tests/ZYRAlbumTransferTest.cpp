#include <gtest/gtest.h>

#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "media/ZYRAlbumTransfer.h"
#include "photos/PhotoLibrary.h"

class ZYRAlbumTransferTest : public fnd::testing::AppTest {};

TEST_F(ZYRAlbumTransferTest, SavesIntoTheAlbumOnTheMainQueue) {
    const std::string path = fnd::files::join(fnd::container::tmpPath(), "film.mov");
    fnd::files::writeAtomically(path, fnd::Data::fromString("film").view());
    std::string result;
    fnd::OptionalError error;
    bool called = false;
    ZYRAlbumTransfer::writeVideo(path, "ZYR Import", [&](const std::string& r, const fnd::OptionalError& e) {
        called = true;
        result = r;
        error = e;
    });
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
