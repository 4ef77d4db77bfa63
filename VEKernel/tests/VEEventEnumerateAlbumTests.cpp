/*
 * Runs the album enumeration event on a photo library inside the test's container and checks the
 * lists it delivers. A factory that has been given an environment hands the event that
 * environment's library, its video and photo lists and its "album" observers. execute() empties
 * the shared lists and returns; the groups arrive on the main queue, so results can be read only
 * after pumpMain(). A run then ends with the observers getting either both lists or an error, or
 * silently if the event no longer exists.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <cstdint>
#include <vector>

#include "VEKernel/Event/VEEventEnumerateAlbum.h"
#include "VEKernel/Event/VEEventFactory.h"
#include "VEKernel/Store/VEEnvironment.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "photos/PhotoLibrary.h"
#include "ui/Image.h"

namespace albumeventtest {

using Assets = std::vector<photos::Asset>;

// Counts the list calls, so a test can tell "not called yet" from "called with empty lists". It
// keeps the shared lists themselves, not copies, so a later run changes what videos and photos
// show.
class AlbumObserver : public IVEEnumerateAlbumObserver {
public:
    void albumItemList(const std::shared_ptr<AssetList>& v, const std::shared_ptr<AssetList>& p) override {
        ++lists;
        videos = v;
        photos = p;
    }
    void albumFailure(const fnd::Error& e) override { failure = e; }

    int lists = 0;
    std::shared_ptr<AssetList> videos, photos;
    std::optional<fnd::Error> failure;
};

std::vector<std::string> ids(const Assets& assets) {
    std::vector<std::string> out;
    for (const auto& a : assets) out.push_back(a.id);
    return out;
}

// The environment, the factory's event and one observer on the "album"
// list, on the photo library of the test's own container.
class AlbumEventTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        environment = std::make_shared<VEEnvironment>();
        // The environment goes in before the event is asked for. The factory returns an event
        // without one as well, so the wrong order would not show as a null event.
        factory.setEnvironment(environment);
        event = factory.enumerateAlbum();
        observer = std::make_shared<AlbumObserver>();
    }

    photos::Library& library() { return *environment->assetsLibrary(); }
    void listen() { environment->observers().at(VEEnvironment::kAlbumObserversKey)->addObserver(observer); }

    photos::Asset photo() {
        fnd::OptionalError error;
        auto picture = ui::Image::solid(ui::Color(0.2, 0.4, 0.8, 1), ui::Size{16, 12}, 1);
        return *library().writeImageData(picture->jpegData(0.9), "JPG", &error);
    }
    // A movie that is only its header.
    photos::Asset video() {
        const std::vector<std::uint8_t> bytes = {
            0, 0, 0, 8, 'f', 't', 'y', 'p', 0, 0, 0, 48, 'm', 'o', 'o', 'v', 0, 0, 0, 40, 'm', 'v', 'h', 'd',
            0, 0, 0, 0, 0, 0, 0, 0,   0, 0, 0, 0, 0, 0, 0x02, 0x58, 0, 0, 0x1D, 0x4C, 0, 0, 0, 0,
            0, 0, 0, 0, 0, 0, 0, 0};
        const std::string path = fnd::files::join(fnd::container::tmpPath(), "clip.mov");
        fnd::files::writeAtomically(path, fnd::ByteView(bytes.data(), bytes.size()));
        fnd::OptionalError error;
        return *library().writeVideoAtPath(path, &error);
    }

    std::shared_ptr<VEEnvironment> environment;
    VEEventFactory factory;
    std::shared_ptr<VEEventEnumerateAlbum> event;
    std::shared_ptr<AlbumObserver> observer;
};

TEST_F(AlbumEventTest, TheFactoryGivesTheEventTheEnvironmentsLibraryListsAndAlbumObservers) {
    EXPECT_EQ(event->assetsLibrary(), environment->assetsLibrary());
    EXPECT_EQ(event->assetsLibrary(), photos::Library::shared());
    EXPECT_EQ(event->videoArray(), environment->videoArray());
    EXPECT_EQ(event->photoArray(), environment->photoArray());
    EXPECT_EQ(event->observers(), environment->observers().at("album"));
    EXPECT_EQ(environment->observers().size(), 1u);
    EXPECT_NE(VEEventFactory().enumerateAlbum(), nullptr) << "an event even without an environment";
}

TEST_F(AlbumEventTest, AnEmptyLibraryGivesTwoEmptyListsLater) {
    listen();
    EXPECT_TRUE(event->execute());
    EXPECT_EQ(observer->lists, 0) << "the groups come on the main queue";
    fnd::testing::pumpMain();
    ASSERT_EQ(observer->lists, 1);
    EXPECT_TRUE(observer->videos->empty());
    EXPECT_TRUE(observer->photos->empty());
    EXPECT_FALSE(observer->failure);
}

// The clock moves between the writes, so the assets are made a second apart. The camera roll holds
// first, clip and second; the album holds second and clip again. Sorted by kind, this gives clip
// twice, and first, second, second.
TEST_F(AlbumEventTest, SortsVideosFromPhotosAndListsAnAssetOncePerGroup) {
    const auto first = photo();
    advance(1);
    const auto clip = video();
    advance(1);
    const auto second = photo();
    fnd::OptionalError error;
    const auto album = library().createAlbum("ZYR Moments", &error);
    ASSERT_TRUE(album);
    library().addAsset(second.id, album->id, &error);
    library().addAsset(clip.id, album->id, &error);
    listen();

    event->execute();
    fnd::testing::pumpMain();
    ASSERT_EQ(observer->lists, 1);
    EXPECT_EQ(observer->videos, environment->videoArray()) << "the environment's own lists";
    EXPECT_EQ(observer->photos, environment->photoArray());
    EXPECT_EQ(ids(*observer->videos), (std::vector<std::string>{clip.id, clip.id}));
    EXPECT_EQ(ids(*observer->photos), (std::vector<std::string>{first.id, second.id, second.id}))
        << "the camera roll, then the album";

    event->execute();
    // The clearing happens inside execute(), before the main queue runs, so a reader between the
    // two sees empty lists. Without it the photos would number 6 after the second run, not 3.
    EXPECT_TRUE(environment->photoArray()->empty()) << "a run starts by emptying the lists";
    fnd::testing::pumpMain();
    EXPECT_EQ(observer->lists, 2);
    EXPECT_EQ(environment->photoArray()->size(), 3u) << "refilled, not added to";
}

TEST_F(AlbumEventTest, WithoutObserversTheRunStillFillsTheLists) {
    photo();
    video();
    event->execute();
    fnd::testing::pumpMain();
    EXPECT_EQ(environment->videoArray()->size(), 1u);
    EXPECT_EQ(environment->photoArray()->size(), 1u);
}

// The photo is written before access is withdrawn, so there is something to find and the empty
// list comes from the refusal. The observer gets the error in place of the lists, not beside them.
TEST_F(AlbumEventTest, ARefusedEnumerationReachesTheObserversAsAFailure) {
    photo();
    listen();
    library().setAuthorizationStatus(photos::Denied);
    event->execute();
    fnd::testing::pumpMain();
    EXPECT_EQ(observer->lists, 0);
    ASSERT_TRUE(observer->failure);
    EXPECT_EQ(observer->failure->code, photos::kErrorAccessUserDenied);
    EXPECT_TRUE(environment->photoArray()->empty());
}

// The reset drops the test's hold on the event after its work was queued. That work must then
// neither fill the lists nor call the observer.
TEST_F(AlbumEventTest, ARunWhoseEventIsGoneEndsQuietly) {
    photo();
    listen();
    event->execute();
    event.reset();
    fnd::testing::pumpMain();
    EXPECT_EQ(observer->lists, 0);
    EXPECT_TRUE(environment->photoArray()->empty());
}

}  // namespace albumeventtest
