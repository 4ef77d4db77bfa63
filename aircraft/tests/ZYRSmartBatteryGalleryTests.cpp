// The smart battery bar in four states on one picture over a live-picture
// grey: reserves below the charge with both warning marks, the charge below
// the landing reserve, and the time box turned at either edge. Written to the
// build folder (battery-bar.png); with ZYR_BATTERY_BAR_OUT=<path> also there
// (a relative path such as docs/battery-bar.png is in the source tree).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "ZYRWidget/ZYRViewController.h"
#include "ZYRWidget/ZYRWidgetClasses.h"
#include "aircraft/battery/ZYRSmartElectricityView.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

constexpr double kBarGalleryWidth = 420, kBarGalleryHeight = 250;

class SmartBatteryGallery : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        registerZYRWidgetClasses();
        ui::Screen::main().configure({kBarGalleryWidth, kBarGalleryHeight}, 2);
        setScreenType(ui::ScreenType::Unknown, true);
        ui::Screen::main().configure({kBarGalleryWidth, kBarGalleryHeight}, 2);
        window().setFrame({0, 0, kBarGalleryWidth, kBarGalleryHeight});
        UIDeviceZYRUIKit::resetCaches();
        auto host = std::make_shared<ZYRViewController>();
        show(host);
        root = host->view();
        root->setFrame({0, 0, kBarGalleryWidth, kBarGalleryHeight});
        root->setBackgroundColor(ui::Color::rgb(58, 64, 72));  // stands for the live picture
    }
    void TearDown() override {
        ScreenTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    void bar(double y, const std::string& caption, std::uint32_t t, float land, float home, float power, int first,
             int second) {
        auto label = std::make_shared<ui::Label>(ui::Rect{10, y, 400, 16});
        label->setText(caption);
        label->setTextColor(ui::Color(0.85, 0.88, 0.92));
        label->setFont(UIFontZYRUIKit::fontWithCustom(ZYRCustomFontDemi, 11));
        root->addSubview(label);
        auto v = ZYRView::create<ZYRSmartElectricityView>();
        ASSERT_TRUE(v) << ZYRView::lastLayoutError();
        v->setFrame({10, y + 18, 400, 19});
        root->addSubview(v);
        v->updateElectricityWithTotalTime(t, land, home, power, first, second);
    }
    std::shared_ptr<ui::View> root;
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
