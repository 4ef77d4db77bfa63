#include <gtest/gtest.h>

#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "photos/PhotoLibrary.h"

class PhotoLibraryTest : public fnd::testing::AppTest {
protected:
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
    EXPECT_EQ(asset->url.rfind("assets-library://asset/asset.MOV?id=", 0), 0u);
    EXPECT_NE(asset->url.find("&ext=MOV"), std::string::npos);
    EXPECT_TRUE(fnd::files::exists(asset->path));
    EXPECT_FALSE(lib->albumNamed("ZYR Import"));
    auto album = lib->createAlbum("ZYR Import", &error);
    ASSERT_TRUE(album);
    EXPECT_EQ(lib->createAlbum("ZYR Import", &error)->id, album->id);  // one album per name
    EXPECT_TRUE(lib->addAsset(asset->id, album->id, &error));
    EXPECT_FALSE(lib->addAsset("no-such-asset", album->id, &error));
    EXPECT_EQ(lib->albumNamed("ZYR Import")->count, 1);
    auto found = lib->assetForURL(asset->url);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, asset->id);
    // a name with quotes is data, not SQL
    EXPECT_TRUE(lib->createAlbum("x'); DROP TABLE albums; --", &error));
    EXPECT_EQ(lib->albums().size(), 2u);
}

TEST_F(PhotoLibraryTest, RefusesMissingIncompatibleAndDenied) {
    auto lib = photos::Library::shared();
    fnd::OptionalError error;
    EXPECT_FALSE(lib->writeVideoAtPath("/no/such/file.mov", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, photos::kErrorDataUnavailable);
    EXPECT_FALSE(lib->writeVideoAtPath(movie("notes.txt"), &error));
    EXPECT_EQ(error->code, photos::kErrorWriteIncompatibleData);
    lib->setAuthorizationStatus(photos::Denied);
    EXPECT_FALSE(lib->writeVideoAtPath(movie("b.mov"), &error));
    EXPECT_EQ(error->code, photos::kErrorAccessUserDenied);
}

TEST_F(PhotoLibraryTest, TheIndexSurvivesANewLibraryObject) {
    std::string url;
    {
        photos::Library lib;
        fnd::OptionalError error;
        url = lib.writeVideoAtPath(movie("c.mov"), &error)->url;
    }
    photos::Library again;
    EXPECT_TRUE(again.assetForURL(url));
    EXPECT_EQ(again.allAssets().size(), 1u);
}
