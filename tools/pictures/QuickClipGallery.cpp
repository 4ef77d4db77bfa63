// The quick-clip screen on a minute of film in the photo library: three
// clips cut, the second selected with the range handle over it and its
// length shown while the handle is held (docs/quick-clip.png).
// scripts/pictures.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRViewController.h"
#include "audio/Audio.h"
#include "av/MovieWriter.h"
#include "dispatch/Dispatch.h"
#include "editor/ZYRVEClipCollectionView.h"
#include "editor/ZYRVEClipSingleViewController.h"
#include "editor/ZYRVEModel.h"
#include "editor/timeline/ZYRVETimeLineView.h"
#include "fnd/Files.h"
#include "photos/PhotoLibrary.h"
#include "ui/Button.h"
#include "ui/Window.h"
#include "platform/av/tests/TestMedia.h"
#include "ui/testing/ScreenTest.h"
#include "vt/PixelBuffer.h"

namespace quickclipgallery {

// A small picture and a low rate keep the film cheap to encode: 60 s at 10 fps is 600 pictures.
constexpr int kWidth = 320, kHeight = 180, kFps = 10, kSeconds = 60;

// A minute of a slowly turning sky over a darker ground, ten pictures a second.
bool writeFilm(const std::string& path) {
    // Paints one picture plane by plane, each row in a single value, so the image varies only from
    // top to bottom. The phase runs from 0 to just under 1 over the film, which makes the
    // pictures, and so the thumbnails, differ along the timeline.
    const auto draw = [](vt::PixelBuffer& picture, int index) {
        picture.lockBaseAddress();
        const double phase = index / double(kSeconds * kFps);
        for (std::size_t plane = 0; plane < 3; ++plane) {
            auto* base = static_cast<std::uint8_t*>(picture.baseAddressOfPlane(plane));
            const std::size_t rows = std::size_t(picture.heightOfPlane(plane));
            const std::size_t row = picture.bytesPerRowOfPlane(plane);
            for (std::size_t y = 0; y < rows; ++y) {
                const double v = double(y) / double(rows);
                // The horizon swings between 0.54 and 0.70 of the height. As v is a fraction of
                // the plane's own rows, the edge falls at the same height in the smaller chroma
                // planes as in the luma plane.
                const bool ground = v > 0.62 + 0.08 * std::sin(phase * 12);
                std::uint8_t value = 0;
                // The values stay within a byte in all three planes: the sky's luma falls from 200
                // at the top to about 144 at a horizon of 0.62, where the ground starts near 95
                // and rises towards 110.
                if (plane == 0) value = std::uint8_t(ground ? 70 + 40 * v : 200 - 90 * v);
                if (plane == 1) value = std::uint8_t(ground ? 110 : 150 + 30 * std::sin(phase * 6.28));
                if (plane == 2) value = std::uint8_t(ground ? 120 + 20 * std::cos(phase * 9) : 110);
                std::memset(base + y * row, value, row);
            }
        }
        picture.unlockBaseAddress();
    };
    return avtest::writeClip(path, kSeconds * kFps, kWidth, kHeight, draw, 60, kFps);
}

class QuickClipGallery : public ui::testing::ScreenTest {
protected:
    // The screen type is set before the caches are dropped, so sizes worked out for an earlier
    // type do not carry over into this scene.
    void SetUp() override {
        ScreenTest::SetUp();
        audio::selectOutput("null");
        setScreenType(ui::ScreenType::IPhone6);
        UIDeviceZYRUIKit::resetCaches();
    }
    // The screen is released while the test's window still exists, ahead of the base class's
    // teardown.
    void TearDown() override {
        screen.reset();
        ScreenTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    std::shared_ptr<ZYRVEClipSingleViewController> screen;
};

TEST_F(QuickClipGallery, ThreeClipsTheSecondAdjusted) {
    fnd::testing::TempDir dir;
    const std::string path = fnd::files::join(dir.path(), "film.mov");
    ASSERT_TRUE(writeFilm(path));
    fnd::OptionalError error;
    auto asset = photos::Library::shared()->writeVideoAtPath(path, &error);
    ASSERT_TRUE(asset);
    auto host = std::make_shared<ZYRViewController>();
    show(host);
    // The save callback is empty because the scene never exports a clip.
    screen = std::make_shared<ZYRVEClipSingleViewController>(
        std::make_shared<ZYRVEModel>(ZYRVELocationTypeLocal, ZYRVEResourceTypeVideo, asset->url, kSeconds),
        [](const std::string&, const std::string&, ZYRVEClipExportView::SaveCompletion) {});
    host->present(screen, false);
    settle();
    auto timeline = screen->timelineView();
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !timeline->mainTrack().empty(); }));
    // The thumbnails arrive while the main queue is pumped, so the picture waits until at least
    // 110 of them cover the minute; taken sooner, it could show gaps in the strip.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] {
        auto t = timeline->getThumbnails(screen->startupResourceUUID(), 0, kSeconds);
        return t && t->size() >= 110;
    }, 20));
    layout();
    // Cuts at second t by scrolling that moment under the timeline's fixed mark and tapping the
    // clip button. With 20 points to the second and the mark at 100, t = 14 would give an offset
    // of 14 * 20 - 100 = 180. The layout comes before the tap so that the button acts on the new
    // position.
    auto cutAt = [&](double t) {
        timeline->editScroller()->setContentOffset({t * timeline->currentTimeSacle() - timeline->default_timelinemark_xpos(), 0});
        layout();
        tap(*screen->clipBtn());
        settle();
    };
    cutAt(2);
    cutAt(14);
    cutAt(31);
    auto& strip = *screen->clipCollectionView();
    tap(centerOf(*strip.clipArray().at(1)));
    settle();
    // The left handle held a little to the right: the label shows the new length.
    auto section = std::dynamic_pointer_cast<ZYRVETimeLineFragmentObject>(
        timeline->objectForUuid(screen->startupResourceUUID()));
    ASSERT_TRUE(section && section->rangeSelectView());
    // The start point is read once, before the drag; the later touches are offsets from it, since
    // the handle itself moves with the finger.
    const ui::Point p = centerOf(*section->rangeSelectView()->leftHandleView());
    touchDown(p);
    step(0.15);
    // Six moves of 9 points, one per sixtieth of a second, make a gradual drag of 54 points
    // instead of one jump.
    for (int i = 1; i <= 6; ++i) {
        touchMove({p.x + 9.0 * i, p.y});
        step(1.0 / 60);
    }
    touchMove({p.x + 54, p.y});
    settle(0.3);
    fnd::testing::pumpMain();
    layout();
    // Drawn before the finger lifts, as the length label belongs to the held handle; the release
    // afterwards ends the touch before teardown.
    writeGalleryPicture(*render(), "quick-clip.png", "ZYR_QUICK_CLIP_OUT");
    touchUp({p.x + 54, p.y});
    settle();
}

}  // namespace quickclipgallery
