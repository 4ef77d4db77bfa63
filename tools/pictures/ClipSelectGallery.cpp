// The clip selection screen for a 3 s slot over a 10 s clip made here (a sky
// over a field with a sun crossing it): the range of 2 … 5 s on the whole
// source's thumbnails, played for a second and paused, so the cursor and
// the picture stand inside the range. Written to the build folder
// (clip-select.png); scripts/pictures puts it into docs/.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRViewController.h"
#include "audio/Audio.h"
#include "av/MovieWriter.h"
#include "av/Player.h"
#include "dispatch/Dispatch.h"
#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVEClipSelectViewController.h"
#include "editor/ZYRVEModel.h"
#include "editor/ZYRVETemplateSegment.h"
#include "editor/timeline/ZYRVETimeLineView.h"
#include "fnd/Files.h"
#include "ui/PlayerView.h"
#include "platform/av/tests/TestMedia.h"
#include "ui/testing/ScreenTest.h"
#include "vt/PixelBuffer.h"

namespace clip_select_gallery {
namespace {

constexpr int kWidth = 320, kHeight = 180, kFrames = 300;

// Picture i: a sky brightening towards the horizon, a green field, and a
// sun that crosses from left to right over the ten seconds.
void drawLandscape(vt::PixelBuffer& b, int i) {
    const double sunX = 20 + (kWidth - 40) * double(i) / kFrames, sunY = 50;
    auto* y = static_cast<std::uint8_t*>(b.baseAddressOfPlane(0));
    for (int row = 0; row < kHeight; ++row)
        for (int col = 0; col < kWidth; ++col) {
            const bool sky = row < kHeight * 0.62;
            double level = sky ? 90 + 80 * row / (kHeight * 0.62) : 70 + 20 * std::sin(col * 0.15 + row * 0.3);
            if (std::hypot(col - sunX, row - sunY) < 16) level = 235;
            y[row * b.bytesPerRowOfPlane(0) + col] = std::uint8_t(level);
        }
    auto* cb = static_cast<std::uint8_t*>(b.baseAddressOfPlane(1));
    auto* cr = static_cast<std::uint8_t*>(b.baseAddressOfPlane(2));
    for (int row = 0; row < b.heightOfPlane(1); ++row)
        for (int col = 0; col < int(b.bytesPerRowOfPlane(1)); ++col) {
            const bool sky = row * 2 < kHeight * 0.62;
            const bool sun = std::hypot(col * 2 - sunX, row * 2 - sunY) < 16;
            cb[row * b.bytesPerRowOfPlane(1) + col] = sun ? 60 : sky ? 165 : 95;
            cr[row * b.bytesPerRowOfPlane(2) + col] = sun ? 175 : sky ? 110 : 100;
        }
}

bool writeLandscapeClip(const std::string& path) {
    return avtest::writeClip(path, kFrames, kWidth, kHeight, [](vt::PixelBuffer& picture, int index) {
        picture.lockBaseAddress();
        drawLandscape(picture, index);
        picture.unlockBaseAddress();
    });
}

class ClipSelectGallery : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        audio::selectOutput("null");
        setScreenType(ui::ScreenType::IPhone6);
        UIDeviceZYRUIKit::resetCaches();
    }
    void TearDown() override {
        ScreenTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
};

TEST_F(ClipSelectGallery, AThreeSecondRangePlaying) {
    const std::string path = fnd::files::join(home(), "landscape.mov");
    ASSERT_TRUE(writeLandscapeClip(path));
    auto clip = std::make_shared<ZYRVEClipModel>();
    clip->setSourceObject(std::make_shared<ZYRVEModel>(ZYRVELocationTypeLocal, ZYRVEResourceTypeVideo, path, 10));
    clip->setClipStartTime(2);
    clip->setClipEndTime(5);
    auto host = std::make_shared<ZYRViewController>();
    show(host);
    auto screen = std::make_shared<ZYRVEClipSelectViewController>(clip, std::make_shared<ZYRVETemplateSegment>(0, 0, 3),
                                                                  "4660");
    host->present(screen, false);
    settle();
    auto timeline = screen->timelineView();
    auto playback = screen->playbackView();
    ASSERT_TRUE(timeline && playback);
    auto section = timeline->objectForUuid(screen->startupResourceUUID());
    ASSERT_TRUE(section);
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return section->thumbnailCount() >= 20; }));
    const auto& player = playback->avPlayer();
    screen->playAction();
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !player->isSeeking() && player->currentTimeSeconds() >= 2; }));
    step(1);
    screen->pauseAction();
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] {
        return playback->playerLayer()->picture() && player->displayedTime().seconds() > 2.9;
    }));
    settle();
    writeGalleryPicture(*render(), "clip-select.png", "ZYR_CLIP_SELECT_OUT");
    screen->closeAction();
    settle();
}

}  // namespace
}  // namespace clip_select_gallery
