// The playback screen's back rule with and without the link, and the
// album's home override.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analytics/Analytics.h"
#include "fnd/NotificationCenter.h"
#include "album/ZYRAlbumViewController.h"
#include "album/ZYRPlayBackController.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "ui/testing/ScreenTest.h"

namespace {

class PlayBackScreensTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        observer = fnd::NotificationCenter::defaultCenter().addObserver(
            kEnableSpotMeteringNotification, [this](const fnd::Notification& note) {
                const fnd::Value* v = note.objectAs<fnd::Value>();
                enables.push_back(v && v->toBool(false));
            });
    }
    std::vector<bool> enables;
    fnd::Observation observer;
};

TEST_F(PlayBackScreensTest, BackWithoutTheLinkRunsTheOwnersBlock) {
    analytics::RecordingSink events;
    auto playback = std::make_shared<ZYRPlayBackController>();
    int backs = 0;
    playback->setBackButtonAction([&] { ++backs; });
    playback->setLinkConnectedProvider([] { return false; });
    show(playback);
    playback->setPlayBackModeType(2);
    playback->backAction();
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(playback->virtualPresses().empty());
    EXPECT_EQ(enables, (std::vector<bool>{true}));
    ASSERT_EQ(events.events().size(), 1u);
    EXPECT_EQ(events.events()[0].name, "FPV_PlayBackView_Button_Back");
}

TEST_F(PlayBackScreensTest, BackWithTheLinkAsksTheCamera) {
    auto playback = std::make_shared<ZYRPlayBackController>();
    int backs = 0, albums = 0;
    playback->setBackButtonAction([&] { ++backs; });
    playback->setShowAlbumAction([&] { ++albums; });
    playback->setLinkConnectedProvider([] { return true; });
    show(playback);
    // Previewing a photo or the grid: the camera's own back button.
    for (unsigned mode : {2u, 3u}) {
        playback->setPlayBackModeType(mode);
        playback->backAction();
    }
    EXPECT_EQ(playback->virtualPresses(), (std::vector<unsigned>{6, 6}));
    // Otherwise the camera leaves playback through the control channel; the owner's block stays unused.
    playback->setPlayBackModeType(1);
    playback->backAction();
    EXPECT_EQ(playback->virtualPresses().size(), 2u);
    EXPECT_EQ(backs, 0);
    playback->albumAction();
    EXPECT_EQ(albums, 1);
}

TEST_F(PlayBackScreensTest, TheAlbumsHomeOverrideTakesTheBackButton) {
    auto album = std::make_shared<ZYRAlbumViewController>();
    int homes = 0, overrides = 0;
    album->setBackHomeAction([&] { ++homes; });
    show(album);
    ASSERT_NE(album->editButtonsView(), nullptr);
    ASSERT_NE(album->shareSyncButtonsView(), nullptr);
    auto home = album->homeButton();
    auto back = album->backLabelButton();
    EXPECT_FALSE(home->isHidden());
    EXPECT_TRUE(back->isHidden());
    album->backButtonAction();
    EXPECT_EQ(homes, 1);
    album->setHomeButtonActionOverride([&] { ++overrides; });
    EXPECT_TRUE(home->isHidden());
    EXPECT_FALSE(back->isHidden());
    EXPECT_EQ(album->homeButton(), back);
    tap(*back);
    EXPECT_EQ(overrides, 1);
    EXPECT_EQ(homes, 1);
}

}  // namespace
