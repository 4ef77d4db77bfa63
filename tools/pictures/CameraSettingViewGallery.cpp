// The settings dial closed, open on an item with image values, open on the
// shutter with its speed picker, and in the exposure interface on the scenes,
// on one picture. Written to the build folder (camera-dial.png); with
// ZYR_CAMERA_DIAL_GALLERY_OUT=<path> also there (a relative path such as
// docs/camera-dial.png is in the source tree).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ZYRWidget/ZYRUIKitText.h"
#include "camera/ZYRCameraClasses.h"
#include "camera/settings/ZYRCameraSettingView.h"
#include "protocol/params/ZYRParamNames.h"
#include "ui/Label.h"
#include "ui/testing/ScreenTest.h"

namespace {

class CameraDialGallery : public ui::testing::ScreenTest {};

TEST_F(CameraDialGallery, ClosedOpenOnAnItemOnTheShutterAndInTheExposureInterface) {
    ZYRRegisterCameraClasses();
    constexpr double kDialWidth = 280, kDialHeight = 280, kGap = 20;
    constexpr double kSlot = kDialWidth + 250;  // the balloon lies right of the dial
    auto page = std::make_shared<ui::View>(ui::Rect{0, 0, 2 * kSlot + kGap, 2 * (kDialHeight + 40)});
    page->setBackgroundColor(ui::Color::rgb(58, 64, 72));  // stands for the live picture
    showView(page);
    struct Shot {
        const char* what;
        std::function<void(ZYRCameraSettingView&)> set;
    };
    const Shot shots[] = {
        {"closed: the fast ring", [](ZYRCameraSettingView&) {}},
        {"open on the white balance",
         [](ZYRCameraSettingView& d) {
             d.setMenuHidden(false);
             d.selectMenuIndex(d.menuIndexForName(kParam_Camera_WhiteBalance), false);
             d.setCurValue(2, d.curSelectedParam());
             d.selectValueWithChange(true);
         }},
        {"open on the shutter in M, its speeds in the picker",
         [](ZYRCameraSettingView& d) {
             d.selectExposureIndex(1);
             d.setMenuHidden(false);
             d.selectMenuIndex(d.menuIndexForName(kParam_Camera_ShutterSpeed), false);
             d.setCurValue(1, d.curSelectedParam());
             d.selectValueWithChange(true);
         }},
        {"exposure interface on the scenes",
         [](ZYRCameraSettingView& d) {
             d.switchToInterface(2);
             d.selectExposureIndex(3);
             d.setCurScene(2);
             d.selectSceneWithChange(true);
         }},
    };
    int k = 0;
    for (const Shot& shot : shots) {
        const double x = kGap + kSlot * (k % 2), y = (kDialHeight + 40) * (k / 2);
        ++k;
        auto dial = ZYRView::create<ZYRCameraSettingView>();
        ASSERT_TRUE(dial) << ZYRView::lastLayoutError();
        dial->setFrame({x, y, kDialWidth, kDialHeight});
        page->addSubview(dial);
        shot.set(*dial);
        auto caption = std::make_shared<ui::Label>(ui::Rect{x, y + kDialHeight + 8, kSlot, 16});
        caption->setText(shot.what);
        caption->setTextColor(ui::Color(0.85, 0.88, 0.92));
        caption->setFont(UIFontZYRUIKit::fontWithCustom(ZYRCustomFontDemi, 12));
        page->addSubview(caption);
    }
    settle();
    layout();
    auto image = page->layer()->renderToImage(2);
    ASSERT_TRUE(image);
    writeGalleryPicture(*image, "camera-dial.png", "ZYR_CAMERA_DIAL_GALLERY_OUT");
}

}  // namespace
