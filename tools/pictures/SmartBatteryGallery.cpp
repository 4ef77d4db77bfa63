// The smart battery bar in four states on one picture over a live-picture
// grey: reserves below the charge with both warning marks, the charge below
// the landing reserve, and the time box turned at either edge. Written to the
// build folder (battery-bar.png); with ZYR_BATTERY_BAR_OUT=<path> also there
// (a relative path such as docs/battery-bar.png is in the source tree).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tools/pictures/PictureCanvas.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "ZYRWidget/ZYRViewController.h"
#include "ZYRWidget/ZYRWidgetClasses.h"
#include "aircraft/battery/ZYRSmartElectricityView.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/Window.h"

namespace {

constexpr double kBarGalleryWidth = 420, kBarGalleryHeight = 250;

class SmartBatteryGallery : public PictureCanvas {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        registerZYRWidgetClasses();
        openCanvas(kBarGalleryWidth, kBarGalleryHeight, 2, liveGrey());
    }
    void bar(double y, const std::string& what, std::uint32_t t, float land, float home, float power, int first,
             int second) {
        caption({10, y, 400, 16}, what);
        auto v = ZYRView::create<ZYRSmartElectricityView>();
        ASSERT_TRUE(v) << ZYRView::lastLayoutError();
        v->setFrame({10, y + 18, 400, 19});
        root->addSubview(v);
        v->updateElectricityWithTotalTime(t, land, home, power, first, second);
    }
};

TEST_F(SmartBatteryGallery, FourStatesOfTheBar) {
    bar(8, "land 10 %, go home 25 %, charge 60 %, warnings 30 % and 15 %: 12:34 left", 754, 0.1f, 0.25f, 0.6f, 30, 15);
    bar(68, "charge 20 % below the landing reserve of 30 %: the land segment shrinks", 240, 0.3f, 0.5f, 0.2f, 30, 10);
    bar(128, "charge 98 %: the time box turns at the right edge", 3600, 0.05f, 0.1f, 0.98f, 30, 10);
    bar(188, "charge 2 %, no time reported: the box turns at the left edge", 0, 0.0f, 0.0f, 0.02f, 30, 10);
    settle();
    auto picture = render();
    ASSERT_TRUE(picture);
    writeGalleryPicture(*picture, "battery-bar.png", "ZYR_BATTERY_BAR_OUT");
}

}  // namespace
