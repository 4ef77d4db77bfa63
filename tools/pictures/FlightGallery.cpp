// The flight screen's building blocks on one picture, fed as the hub will
// feed them: the top bar's warning line in four states through the tips
// centre, the attitude view at four positions, the tips overlay with three
// cards, and the alerts and banners. Written to the build folder
// (flight-blocks.png); with ZYR_GALLERY_OUT=<path> also there (a relative
// path such as docs/flight-blocks.png is in the source tree).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/pictures/PictureCanvas.h"
#include "flight/ZYRAttitudeView.h"
#include "flight/ZYRExtraMenuBarView.h"
#include "flight/ZYRFlightClasses.h"
#include "flight/ZYROsdTopBarView.h"
#include "geo/Location.h"
#include "flightkit/ZYRDynamicHomePointAlertView.h"
#include "flightkit/ZYRErrorTipsGroupView.h"
#include "flightkit/ZYRFlightTipsView.h"
#include "flightkit/ZYRFlyLimitStateView.h"
#include "flightkit/ZYRNewbieAlertView.h"
#include "flightkit/ZYRTakeoffAlertView.h"
#include "flightkit/ZYRTipsManager.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "ui/Screen.h"
#include "ui/Strings.h"
#include "ui/Window.h"
#include "ZYRWidget/ZYRRectView.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "ZYRWidget/ZYRViewController.h"

namespace {

constexpr double kGalleryWidth = 1600;
constexpr double kGalleryHeight = 960;
constexpr double kGalleryScale = 1.25;

class FlightGallery : public PictureCanvas {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterFlightClasses();
        openCanvas(kGalleryWidth, kGalleryHeight, kGalleryScale, ui::Color::rgb(16, 19, 24));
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
    void placeOverlay(const ui::Rect& r);
    void topBars(const ui::Rect& r);
    void attitudes(const ui::Rect& r);
    void writePicture(const std::shared_ptr<ui::Image>& picture);

};

// Each alert laid on the page as it looks on screen (not shown: only one
// alert is on screen at a time), then the banners and the fly-limit bar.
void FlightGallery::alerts(double y) {
    section({10, y, kGalleryWidth - 20, kGalleryHeight - y - 10}, "Flight alerts and banners");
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

    const double row = top + 260;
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

// The shared tips overlay, fed by the tips centre (and by the attitude
// view's behind warning): no card expires while the picture is made.
void FlightGallery::placeOverlay(const ui::Rect& r) {
    section(r, "Tips overlay");
    auto box = std::make_shared<ui::View>(ui::Rect(r.x() + 20, r.y() + 30, 320, 200));
    add(box);
    ZYRErrorTipsGroupView::placeInView(box);
    auto cards = ZYRErrorTipsGroupView::shared();
    ASSERT_TRUE(cards);
    cards->setHiddenInterval(1e6);
}

// The warning line as the tips centre renders it, one bar per state.
class GalleryWarningHost : public ZYRTopbarWarningHost {
public:
    std::shared_ptr<ZYRTopbarWarningDisplay> bar;
    std::shared_ptr<ZYRTopbarWarningDisplay> osdTopBarView() const override { return bar; }
};

void FlightGallery::topBars(const ui::Rect& r) {
    section(r, "Top bar: the warning line");
    auto host = std::make_shared<GalleryWarningHost>();
    auto tips = ZYRTipsManager::sharedInstance();
    tips->setOsdController(host);
    ZYRTipsManager::setDistanceSource([] { return 120.0f; });
    const struct {
        uint32_t show;
        unsigned mode, satellites;
        const char* what;
    } states[] = {
        {TopbarWarningDisconnect, 0, 0, "disconnected: gray, steady"},
        {TopbarWarningLowBattery, 6, 14, "low battery: red, blinking"},
        {TopbarWarningGoingHome, 6, 12, "going home with the distance: green"},
        {TopbarWarningAtti, 1, 4, "attitude mode: yellow"},
    };
    // The bar stretches to the screen's width: made on a phone's screen.
    std::vector<std::shared_ptr<ZYROsdTopBarView>> bars;
    ui::Screen::main().configure({667, 375}, kGalleryScale);
    UIDeviceZYRUIKit::resetCaches();
    for (std::size_t i = 0; i < std::size(states); ++i) bars.push_back(ZYRView::create<ZYROsdTopBarView>());
    ui::Screen::main().configure({kGalleryWidth, kGalleryHeight}, kGalleryScale);
    UIDeviceZYRUIKit::resetCaches();
    double y = r.y() + 28;
    for (std::size_t i = 0; i < std::size(states); ++i) {
        const auto& st = states[i];
        auto bar = bars[i];
        ASSERT_TRUE(bar) << ZYRView::lastLayoutError();
        place(bar, r.x() + 20, y, st.what);
        if (st.satellites) {
            ZYROsdStruct osd{};
            osd.setMode(static_cast<std::uint8_t>(st.mode));
            osd.gpsNum = static_cast<std::uint8_t>(st.satellites);
            osd.setStateBits(15, 1, 1);
            bar->updateDataWithZYROsdStructObject(osd);
        }
        host->bar = bar;
        // Only this state: no link and no picture here would outrank it.
        ZYRTipsManager::hideTopbarState(~st.show);
        ZYRTipsManager::showTopbarState(st.show);
        ZYRTipsManager::flashTopbarState();
        step(0.05);
        y += bar->frame().height() + 20;
    }
    host->bar.reset();
    // Each bar kept the text the tips centre rendered for its state.
    const char* texts[] = {"Disconnected", "Low Battery", "Returning Home:120M", "Attitude Mode"};
    for (std::size_t i = 0; i < bars.size(); ++i) {
        auto line = bars[i]->warningLabel();
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text(), texts[i]);
    }
}

namespace {
constexpr double kGalleryRad = 3.14159265358979323846 / 180.0;
const geo::Coordinate kGalleryPilot{47.0, 8.0};
// A point `north` and `east` metres from the pilot (small offsets).
geo::Coordinate fromPilot(double north, double east) {
    const double m = 111132.954 - 559.822 * std::cos(2 * kGalleryPilot.latitude * kGalleryRad);
    const double p = 111412.84 * std::cos(kGalleryPilot.latitude * kGalleryRad);
    return {kGalleryPilot.latitude + north / m, kGalleryPilot.longitude + east / p};
}
}  // namespace

// The radar turned to a phone facing north, the pilot at its centre.
void FlightGallery::attitudes(const ui::Rect& r) {
    section(r, "Attitude and radar view");
    ui::Device::setStatusBarOrientation(3);
    const struct {
        double north, east, yaw;
        int height, pitch, roll;
        bool vision;
        const char* what;
    } cases[] = {
        {140, 140, 45, 350, -60, 80, false, "aircraft 200 m north-east, 35 m up"},
        {-150, 20, 170, 120, 40, -120, false, "behind the pilot (the warning card)"},
        {12, -6, 300, 8, 0, 0, true, "close by, the vision panel open"},
        {600, 0, 0, 1200, 0, 0, false, "600 m north: the radar's edge"},
    };
    double x = r.x() + 20;
    for (const auto& c : cases) {
        auto view = ZYRAttitudeView::create();
        ASSERT_TRUE(view) << ZYRView::lastLayoutError();
        place(view, x, r.y() + 30, c.what);
        view->updateHeading({270, -1, -1, 0});
        view->updateDeviceCoordinate(kGalleryPilot);
        const geo::Coordinate home = fromPilot(3, 2);
        OsdHomeData h{};
        h.latitude = home.latitude * kGalleryRad;
        h.longitude = home.longitude * kGalleryRad;
        h.setRecordCount(true);
        view->updateHomePoint(h);
        const geo::Coordinate at = fromPilot(c.north, c.east);
        ZYROsdStruct osd{};
        osd.latitude = at.latitude * kGalleryRad;
        osd.longitude = at.longitude * kGalleryRad;
        osd.yaw = static_cast<std::int16_t>(c.yaw * 10);
        osd.barometerHeight = static_cast<std::int16_t>(c.height);
        osd.pitch = static_cast<std::int16_t>(c.pitch);
        osd.roll = static_cast<std::int16_t>(c.roll);
        osd.speedX = 42;
        osd.speedZ = -8;
        if (c.vision) {
            osd.setIsUltrasonicUsed(true);
            osd.visionHieght = 8;
        }
        view->updateOsdData(osd);
        step(0.05);
        x += view->frame().width() + 24;
    }
}

void FlightGallery::writePicture(const std::shared_ptr<ui::Image>& picture) {
    ASSERT_TRUE(picture);
    writeGalleryPicture(*picture, "flight-blocks.png", "ZYR_GALLERY_OUT");
}

TEST_F(FlightGallery, TheBuildingBlocksInTheirStates) {
    text({16, 8, 800, 26}, "Flight-screen building blocks", ui::Color::white(),
         UIFontZYRUIKit::fontWithCustom(ZYRCustomFontDemi, 18));
    placeOverlay({1080, 40, 510, 300});
    ZYRTipsManager::showErrorCode(229);
    step(0.5);
    topBars({10, 40, 1060, 300});
    attitudes({10, 350, 1580, 170});
    step(0.5);
    ZYRTipsManager::showTips("flight_action_tips_app_auto_gohome");
    alerts(530);
    settle(3);
    EXPECT_EQ(ZYRErrorTipsGroupView::shared()->tipsCount(), 3u) << "an error, the behind warning, a notice";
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

// The circular extra menu in its four states side by side, each at the left
// edge of a dusky picture standing in for the live view, reached by the
// pilot's own taps and animations. Written to the build folder
// (extra-menu.png); with ZYR_EXTRA_MENU_GALLERY_OUT=<path> also there (a
// relative path such as docs/extra-menu.png is in the source tree).
TEST_F(FlightGallery, TheExtraMenuInItsFourStates) {
    auto page = std::make_shared<ui::View>(ui::Rect(0, 0, 1180, 380));
    page->setBackgroundColor(ui::Color::rgb(16, 19, 24));
    add(page);
    auto caption = [&](const ui::Rect& r, const std::string& t, ui::Color color, ui::Font font) {
        auto l = std::make_shared<ui::Label>(r);
        l->setText(t);
        l->setTextColor(color);
        l->setFont(font);
        page->addSubview(l);
    };
    caption({16, 10, 900, 24}, "Extra menu: closed, open, the gimbal arc, the home-point arc", ui::Color::white(),
            UIFontZYRUIKit::fontWithCustom(ZYRCustomFontDemi, 16));
    const struct {
        int state;
        const char* caption;
    } panels[] = {
        {kZYRExtraMenuClosed, "closed: the handle at the screen's edge"},
        {kZYRExtraMenuOpen, "open: take-off, gimbal, home point, go home"},
        {kZYRExtraMenuGimbal, "gimbal modes (FPV selected); go home masked"},
        {kZYRExtraMenuHome, "home-point sources; landing, cancel go home"},
    };
    double x = 16;
    for (const auto& panel : panels) {
        const ui::Rect frame{x, 44, 276, 290};
        auto picture = std::make_shared<ui::View>(frame);
        picture->setClipsToBounds(true);
        auto sky = ui::GradientLayer::make();
        sky->setFrame({0, 0, frame.width(), frame.height()});
        sky->setColors({ui::Color::rgb(28, 38, 56), ui::Color::rgb(56, 64, 80), ui::Color::rgb(36, 42, 34),
                        ui::Color::rgb(18, 22, 18)});
        sky->setLocations({0, 0.52, 0.55, 1});
        picture->layer()->addSublayer(sky);
        page->addSubview(picture);
        auto menu = ZYRView::create<ZYRExtraMenuBarView>();
        ASSERT_TRUE(menu) << ZYRView::lastLayoutError();
        menu->setFrame({frame.x(), frame.y() + 30, menu->frame().width(), menu->frame().height()});
        page->addSubview(menu);
        layout();
        if (panel.state == kZYRExtraMenuGimbal) menu->setGimbalSelectedIndex(1, false);
        if (panel.state == kZYRExtraMenuHome) {
            menu->setSelectedLanding(true);
            menu->setSelectedGoHome(false);
        }
        if (panel.state != kZYRExtraMenuClosed) {
            tap(centerOf(*menu->handleButton()));
            settle();
        }
        if (panel.state == kZYRExtraMenuGimbal) tap(centerOf(*menu->gimbalButton()));
        if (panel.state == kZYRExtraMenuHome) tap(centerOf(*menu->homePointButton()));
        settle();
        EXPECT_EQ(menu->circleStatus(), panel.state);
        caption({frame.x(), frame.maxY() + 6, frame.width(), 16}, panel.caption, ui::Color(0.7, 0.74, 0.8),
                ui::Font::systemFont(11));
        x += frame.width() + 16;
    }
    layout();
    auto image = page->layer()->renderToImage(2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 2360);
    writeGalleryPicture(*image, "extra-menu.png", "ZYR_EXTRA_MENU_GALLERY_OUT");
}

}  // namespace
