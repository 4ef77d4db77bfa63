// The camera bar in five states and the capture-mode panel for each type, on
// one picture over a dusky stand-in for the live view. Written to the build
// folder (camera-bar.png); with ZYR_CAMERA_BAR_GALLERY_OUT=<path> also there
// (a relative path such as docs/camera-bar.png is in the source tree).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ZYRWidget/ZYRUIKitText.h"
#include "camera/ZYRCameraClasses.h"
#include "camera/bar/ZYRCameraCaptureSettingView.h"
#include "camera/bar/ZYRCameraControllView.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/testing/ScreenTest.h"

namespace {

// Sets a row of camera bars and a row of capture-mode panels on one shared page and renders that
// page to a picture. The camera classes are registered before any of these views is created. Each
// column is built from back to front: a gradient, the view over it, then a caption below. A view
// gets its frame and joins the page before its state is set, and each row settles after its last
// column is in place.
class CameraBarGallery : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterCameraClasses();
        page = std::make_shared<ui::View>(ui::Rect(0, 0, 1010, 760));
        page->setBackgroundColor(ui::Color::rgb(16, 19, 24));
        showView(page);
    }
    void caption(const ui::Rect& r, const std::string& text, ui::Color color, ui::Font font) {
        auto l = std::make_shared<ui::Label>(r);
        l->setText(text);
        l->setTextColor(color);
        l->setFont(font);
        // The captions under the bars get a box only 180 wide and 28 high, so a longer one needs
        // the second line.
        l->setNumberOfLines(2);
        page->addSubview(l);
    }
    // A picture standing in for the live view behind a view.
    void scenery(const ui::Rect& r) {
        auto sky = ui::GradientLayer::make();
        sky->setFrame(r);
        sky->setColors({ui::Color::rgb(28, 38, 56), ui::Color::rgb(56, 64, 80), ui::Color::rgb(36, 42, 34),
                        ui::Color::rgb(18, 22, 18)});
        // The two middle stops lie only 0.03 apart, so the colour turns almost at once there and
        // reads as a horizon, while the outer spans change slowly.
        sky->setLocations({0, 0.52, 0.55, 1});
        // Goes straight into the page's layer, so it must be called before the view that is to lie
        // over it is added.
        page->layer()->addSublayer(sky);
    }
    std::shared_ptr<ui::View> page;
};

ZYRCameraPushStatusInfoStruct status(std::uint8_t mode, std::uint8_t cardState, std::uint8_t rec, bool storing,
                                     std::uint16_t seconds) {
    // Starts from all zeros, so whatever is not set below has a known value.
    ZYRCameraPushStatusInfoStruct s{};
    s.workMode = mode;
    // The card is present in all the states shown, the card fault included; that one differs by
    // its cardState.
    s.setHasSDCard(true);
    s.setSDCardState(cardState);
    s.setStateBits(6, 2, rec);
    s.setStateBits(19, 1, storing);
    s.recordTime = seconds;
    return s;
}

TEST_F(CameraBarGallery, TheBarInItsStatesAndTheCapturePanelPerType) {
    caption({16, 10, 900, 24}, "Camera bar: photo, video, recording, saving, card fault", ui::Color::white(),
            UIFontZYRUIKit::fontWithCustom(ZYRCustomFontDemi, 16));
    // One row for each column. The 754 seconds of the recording bar are 12 * 60 + 34, the 12:34 of
    // its caption; it is also the only row with a rec other than 0. Type 5 is the number that the
    // panel table further down uses for AEB.
    const struct {
        ZYRCameraPushStatusInfoStruct status;
        ZYRCameraControllButtonType type;
        int exposure;
        bool aeLock, fn;
        const char* what;
    } bars[] = {
        {status(0, 0, 0, false, 0), 0, 1, false, false, "photo, single shot"},
        {status(1, 0, 0, false, 0), 0, 2, false, false, "video, S exposure"},
        {status(1, 0, 2, false, 754), 0, 4, true, false, "recording 12:34, AE lock"},
        {status(0, 0, 0, true, 0), 5, 1, false, true, "saving an AEB, FN open"},
        {status(0, 5, 0, false, 0), 0, 1, false, false, "card fault"},
    };
    // Columns lie 196 apart (180 and a gap of 16), so the fifth ends at 980, inside the page's
    // 1010.
    double x = 16;
    for (const auto& b : bars) {
        const ui::Rect frame{x, 44, 180, 320};
        scenery(frame);
        auto bar = ZYRView::create<ZYRCameraControllView>();
        ASSERT_TRUE(bar) << ZYRView::lastLayoutError();
        // Leaves 10 between the bar and the right edge: the first frame spans 16 to 196 and its
        // bar 126 to 186.
        bar->setFrame({frame.maxX() - 70, frame.y() + 10, 60, 274});
        page->addSubview(bar);
        bar->setCameraControllButtonType(b.type);
        // The work mode is set by itself here and comes again inside the record below; both are
        // taken from the same status, so they agree.
        bar->setWorkMode(b.status.workMode);
        bar->setExposureMode(b.exposure);
        bar->setIsAELock(b.aeLock);
        bar->setIsFNViewShow(b.fn);
        bar->updateCameraControllButtonStatus(&b.status);
        caption({frame.x(), frame.maxY() + 6, frame.width(), 28}, b.what, ui::Color(0.7, 0.74, 0.8),
                ui::Font::systemFont(11));
        x += frame.width() + 16;
    }
    settle(2);
    // The spinning ring drawn a quarter turn on.
    step(0.25);

    caption({16, 400, 900, 24}, "Capture-mode panel: single, burst of 5, AEB of 3, time-lapse every 10 s",
            ui::Color::white(), UIFontZYRUIKit::fontWithCustom(ZYRCustomFontDemi, 16));
    // The loop sets number and interval for each panel, so each row gives both, even where its
    // caption mentions neither.
    const struct {
        ZYRCameraCaptureType type;
        std::uint32_t number, interval;
        const char* what;
    } panels[] = {
        {1, 3, 5, "single"},
        {4, 5, 5, "burst of 5"},
        {5, 3, 5, "AEB of 3"},
        {6, 3, 10, "time-lapse, 10 s"},
    };
    // Starts a new row at the left margin. Panels lie 248 apart, so the fourth ends at 992.
    x = 16;
    for (const auto& p : panels) {
        const ui::Rect frame{x, 434, 232, 270};
        scenery(frame);
        auto panel = ZYRView::create<ZYRCameraCaptureSettingView>();
        ASSERT_TRUE(panel) << ZYRView::lastLayoutError();
        panel->setFrame({frame.x() + 6, frame.y() + 10, 220, 250});
        page->addSubview(panel);
        panel->setIsExpanded(true, false);
        panel->setCaptureType(p.type);
        panel->setCaptureNumber(p.number);
        panel->setCaptureInterval(p.interval);
        caption({frame.x(), frame.maxY() + 6, frame.width(), 16}, p.what, ui::Color(0.7, 0.74, 0.8),
                ui::Font::systemFont(11));
        x += frame.width() + 16;
    }
    settle(2);
    layout();
    // Renders the page's own layer and not the screen, so the picture has the page's size.
    auto image = page->layer()->renderToImage(2);
    ASSERT_TRUE(image);
    // The page width of 1010 at scale 2; change the two together.
    EXPECT_EQ(image->pixelWidth(), 2020);
    writeGalleryPicture(*image, "camera-bar.png", "ZYR_CAMERA_BAR_GALLERY_OUT");
}

}  // namespace
