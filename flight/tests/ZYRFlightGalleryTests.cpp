// The flight screen's building blocks on one picture: the alerts and banners
// (and, as their branches land, the top bar, the attitude view and the tips
// overlay). Written to the test's folder; with ZYR_GALLERY_OUT=<path> also
// there (a relative path such as docs/flight-blocks.png is in the source tree).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "flight/ZYRFlightClasses.h"
#include "fnd/Container.h"
#include "flight/kit/ZYRDynamicHomePointAlertView.h"
#include "flight/kit/ZYRErrorTipsGroupView.h"
#include "flight/kit/ZYRFlightTipsView.h"
#include "flight/kit/ZYRFlyLimitStateView.h"
#include "flight/kit/ZYRNewbieAlertView.h"
#include "flight/kit/ZYRTakeoffAlertView.h"
#include "flight/kit/ZYRTipsManager.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"
#include "ui/Window.h"
#include "ZYRWidget/ZYRRectView.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "ZYRWidget/ZYRViewController.h"

namespace {

constexpr double kGalleryWidth = 1600;
constexpr double kGalleryHeight = 1000;
constexpr double kGalleryScale = 1.25;

class FlightGallery : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterFlightClasses();
        ui::Screen::main().configure({kGalleryWidth, kGalleryHeight}, kGalleryScale);
        setScreenType(ui::ScreenType::Unknown, true);
        ui::Screen::main().configure({kGalleryWidth, kGalleryHeight}, kGalleryScale);
        window().setFrame({0, 0, kGalleryWidth, kGalleryHeight});
        UIDeviceZYRUIKit::resetCaches();
        auto host = std::make_shared<ZYRViewController>();
        show(host);
        root = host->view();
        root->setFrame({0, 0, kGalleryWidth, kGalleryHeight});
        root->setBackgroundColor(ui::Color::rgb(16, 19, 24));
    }
    void TearDown() override {
        ScreenTest::TearDown();
        UIDeviceZYRUIKit::resetCaches();
    }
    void add(const std::shared_ptr<ui::View>& v) { root->addSubview(v); }
    void text(const ui::Rect& r, const std::string& t, ui::Color color, ui::Font font) {
        auto l = std::make_shared<ui::Label>(r);
        l->setText(t);
        l->setTextColor(color);
        l->setFont(font);
        add(l);
    }
    // The view at (x, y) at its own size, its caption under it.
    void place(const std::shared_ptr<ui::View>& v, double x, double y, const std::string& what) {
        ASSERT_TRUE(v);
        v->setFrame({x, y, v->frame().width(), v->frame().height()});
        add(v);
        text({x, v->frame().maxY() + 4, std::max(v->frame().width(), 160.0), 14}, what, ui::Color(0.62, 0.66, 0.72),
             ui::Font::systemFont(10));
    }
    void section(const ui::Rect& r, const std::string& title) {
        auto panel = std::make_shared<ZYRRectView>(r);
        panel->setTintColor(ui::Color(1, 1, 1, 0.14));
        panel->setBackgroundColor(ui::Color(1, 1, 1, 0.035));
        add(panel);
        text({r.x() + 10, r.y() + 6, r.width() - 20, 16}, title, UIColorZYRUIKit::zyrBrilliantBlueColor(),
             UIFontZYRUIKit::fontWithCustom(ZYRCustomFontDemi, 12));
    }

    void alerts(double y);
    void overlay(const ui::Rect& r);
    void writePicture(const std::shared_ptr<ui::Image>& picture);

    std::shared_ptr<ui::View> root;
};

// Each alert laid on the page as it looks on screen (not shown: only one
// alert is on screen at a time), then the banners and the fly-limit bar.
void FlightGallery::alerts(double y) {
    section({10, y, kGalleryWidth - 20, 400}, "Flight alerts and banners");
    const double top = y + 30;
    auto takeoff = ZYRTakeoffAlertView::initWithDelegate({});
    place(takeoff, 20, top, "take-off (slide to confirm)");
    auto atti = ZYRTakeoffAlertView::initWarningWithDelegate({});
    place(atti, 334, top, "take-off in attitude mode");
    auto home = ZYRDynamicHomePointAlertView::initWithDelegate({});
    ASSERT_TRUE(home);
    home->textField()->setText("30");
    place(home, 648, top, "dynamic home point");
    auto gps = ZYRNewbieAlertView::newbieAlertForGPS();
    place(gps, 962, top, "beginner mode, GPS");
    auto noGps = ZYRNewbieAlertView::newbieAlertForNoGPS();
    place(noGps, 1276, top, "beginner mode, no GPS");

    const double row = top + 262;
    const struct {
        int type;
        float height, distance;
        const char* text;
    } banners[] = {
        {kZYRFlightTipsTypeTakeoff, 1.2f, 0, "banner: taking off"},
        {kZYRFlightTipsTypeLanding, 12.34f, 0, "banner: landing"},
        {kZYRFlightTipsTypeGoHome, 30, 120, "banner: going home"},
    };
    double x = 20;
    for (const auto& b : banners) {
        auto banner = ZYRFlightTipsView::create();
        ASSERT_TRUE(banner);
        banner->setType(b.type);
        banner->setDistance(b.distance);
        banner->setHeight(b.height);
        banner->setHidden(false);
        banner->setAlpha(1);
        place(banner, x, row, b.text);
        x += 194;
    }
    auto bar = ZYRFlyLimitStateView::create();
    ASSERT_TRUE(bar);
    bar->titleLabel()->setText("Approaching a no-fly zone: the aircraft slows down.");
    bar->actionButton()->setTitle(ui::localizedString("ok"));
    place(bar, x + 10, row + 30, "fly-limit bar");
}

// The shared tips overlay fed by the tips centre: an error code, a warning
// and a notice, newest on top.
void FlightGallery::overlay(const ui::Rect& r) {
    section(r, "Tips overlay");
    auto box = std::make_shared<ui::View>(ui::Rect(r.x() + 20, r.y() + 30, 320, 200));
    add(box);
    ZYRErrorTipsGroupView::placeInView(box);
    auto cards = ZYRErrorTipsGroupView::shared();
    ASSERT_TRUE(cards);
    cards->setHiddenInterval(1e6);  // the picture keeps them
    ZYRTipsManager::showErrorCode(229);
    step(0.5);
    ZYRTipsManager::showWarning("takeoff_failed_tips_compass_error");
    step(0.5);
    ZYRTipsManager::showTips("flight_action_tips_app_auto_gohome");
    settle(2);
    EXPECT_EQ(cards->tipsCount(), 3u);
}

void FlightGallery::writePicture(const std::shared_ptr<ui::Image>& picture) {
    ASSERT_TRUE(picture);
    std::string local = writeScreenshot("flight-blocks");
    EXPECT_FALSE(local.empty());
    const char* out = std::getenv("ZYR_GALLERY_OUT");
    if (!out || !*out) return;
    std::filesystem::path path(out);
    // A relative path names a file of the source tree (the resources' parent).
    if (path.is_relative()) path = std::filesystem::path(fnd::bundle::resourcePath()).parent_path() / path;
    std::filesystem::create_directories(path.parent_path());
    EXPECT_TRUE(picture->writePng(path.string())) << path;
}

TEST_F(FlightGallery, TheBuildingBlocksInTheirStates) {
    text({16, 8, 800, 26}, "Flight-screen building blocks", ui::Color::white(),
         UIFontZYRUIKit::fontWithCustom(ZYRCustomFontDemi, 18));
    overlay({1060, 40, 530, 250});
    alerts(580);
    settle(3);
    auto picture = render();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixelWidth(), static_cast<int>(kGalleryWidth * kGalleryScale));
    // No raw key on the page: the alerts' texts are real.
    for (auto& v : window().findAll([](const ui::View& x) { return dynamic_cast<const ui::Label*>(&x) != nullptr; })) {
        const std::string& text = static_cast<ui::Label&>(*v).text();
        EXPECT_EQ(text.find("_control_"), std::string::npos) << text;
        EXPECT_EQ(text.find("tips_"), std::string::npos) << text;
    }
    writePicture(picture);
}

}  // namespace
