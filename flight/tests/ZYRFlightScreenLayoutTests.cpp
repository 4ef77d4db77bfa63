// The flight screen's live view on every screen type the application offers,
// with the aircraft's telemetry through the real decoder: no two visible
// controls (buttons, texts, the radar) overlap, and no text of the top bar or
// the left bar is cut to "…".
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRViewController.h"
#include "app/ZYRTutorialManager.h"
#include "app/home/ZYRHomeModel.h"
#include "camera/advanced/ZYRCameraAdvancedView.h"
#include "camera/controller/ZYRCameraController.h"
#include "flight/ZYRAttitudeIndicateView.h"
#include "flight/ZYRAttitudeView.h"
#include "flight/ZYRFPVContentController.h"
#include "flight/ZYRFPVController.h"
#include "flight/ZYRFlightClasses.h"
#include "flight/ZYRMainController.h"
#include "flight/ZYRNoImageView.h"
#include "flight/ZYROsdController.h"
#include "flight/ZYROsdTopBarView.h"
#include "flight/ZYRPreviewController.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "ui/Control.h"
#include "ui/Label.h"
#include "ui/Storyboard.h"
#include "ui/testing/ScreenTest.h"

namespace {

// A view a pilot reads or touches: a control, a text outside a control, the radar.
struct Shown {
    std::string name;
    ui::Rect frame;  // in window points
    bool text = false;
    bool cut = false;  // a line drawn with "…"
};

std::string describe(const ui::View& v, const ui::Rect& f) {
    std::string name = v.className();
    if (const auto* label = dynamic_cast<const ui::Label*>(&v)) name += " \"" + label->text() + "\"";
    char where[96];
    std::snprintf(where, sizeof where, " at %.0f,%.0f %.0fx%.0f", f.origin.x, f.origin.y, f.size.width, f.size.height);
    return name + where;
}

// Touching edges (and a hair of rounding) are neither an overlap nor a way out.
constexpr double kSlack = 0.5;

bool overlap(const ui::Rect& a, const ui::Rect& b) {
    return a.minX() + kSlack < b.maxX() && b.minX() + kSlack < a.maxX() && a.minY() + kSlack < b.maxY() &&
           b.minY() + kSlack < a.maxY();
}

bool inside(const ui::Rect& inner, const ui::Rect& outer) {
    return inner.minX() + kSlack >= outer.minX() && inner.maxX() <= outer.maxX() + kSlack &&
           inner.minY() + kSlack >= outer.minY() && inner.maxY() <= outer.maxY() + kSlack;
}

// A text wholly on a control is its caption (the top bar's labels on their buttons).
bool clash(const Shown& a, const Shown& b) {
    if (!overlap(a.frame, b.frame)) return false;
    if (a.text && !b.text && inside(a.frame, b.frame)) return false;
    if (b.text && !a.text && inside(b.frame, a.frame)) return false;
    return true;
}

class FlightScreenLayout : public ui::testing::ScreenTest, public ::testing::WithParamInterface<ui::ScreenType> {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterFlightClasses();
        ZYRFPVModelManager::resetAllFlag();
        ZYRTutorialManager::sharedInstance()->setLinkConnectedProvider([] { return false; });
        setScreenType(GetParam());
        UIDeviceZYRUIKit::resetCaches();
    }
    void TearDown() override {
        container.reset();
        host.reset();
        ScreenTest::TearDown();
    }
    void present() {
        auto board = ui::Storyboard::load(ZYRHomeModel::flightStoryboardName(UIDeviceZYRUIKit::currentScreen()));
        ASSERT_TRUE(board);
        container = std::dynamic_pointer_cast<ZYRMainController>(board->instantiateInitialViewController());
        ASSERT_TRUE(container);
        host = std::make_shared<ZYRViewController>();
        show(host);
        host->present(container, false);
        container->switchToType(0);
        layout();
        // A hovering aircraft with twelve satellites.
        ZYROsdStruct osd{};
        osd.setMode(6);
        osd.setIsMotorUp(true);
        osd.gpsNum = 12;
        osd.barometerHeight = 123;
        for (int i = 0; i < 3; ++i) {
            device.push(3, 3, 67, fnd::Data(&osd, sizeof osd));
            step(0.2);
        }
        settle();
    }
    // The flight screen with the camera exposing manually, which opens the advanced exposure panel.
    std::shared_ptr<ZYRCameraAdvancedView> openAdvancedPanel() {
        present();
        if (!container) return nullptr;
        fnd::Data capture(57);
        capture[20] = 4;  // manual exposure
        device.push(1, 2, 129, capture);
        step(0.01);
        settle();
        return container->fpvController()->videoController()->cameraController()->advancedSettingView();
    }
    // What the pilot sees: controls (their insides are theirs), texts, the radar disc.
    std::vector<Shown> shownViews() {
        std::vector<Shown> out;
        collect(*container->view(), out);
        return out;
    }
    void collect(ui::View& v, std::vector<Shown>& out) {
        if (v.isHidden() || v.alpha() <= 0.01) return;
        const ui::Rect f = v.convertRectTo(v.bounds(), nullptr);
        if (f.size.width <= 0 || f.size.height <= 0) return;
        if (dynamic_cast<ui::Control*>(&v)) {
            out.push_back({describe(v, f), f});
            return;
        }
        if (auto* label = dynamic_cast<ui::Label*>(&v)) {
            if (label->text().empty()) return;
            const ui::Rect text =
                label->convertRectTo(label->textRectForBounds(label->bounds(), label->numberOfLines()), nullptr);
            bool cut = false;
            for (const auto& line : label->displayedLines()) cut = cut || line.find("\u2026") != std::string::npos;
            out.push_back({describe(v, text), text, true, cut});
            return;
        }
        // The pad's speed gauge is one readout: its head text and number keep their given
        // frames, "V.S" over the number's top.
        if (dynamic_cast<ZYRAttitudeIndicateView*>(&v)) {
            out.push_back({describe(v, f), f});
            return;
        }
        if (auto* attitude = dynamic_cast<ZYRAttitudeView*>(&v)) {
            if (auto radar = attitude->radarScaleView())
                out.push_back({"the radar", radar->convertRectTo(radar->bounds(), nullptr)});
        }
        for (auto& child : v.subviews()) collect(*child, out);
    }

    paramtest::Device device;
    std::shared_ptr<ZYRViewController> host;
    std::shared_ptr<ZYRMainController> container;
};

TEST_P(FlightScreenLayout, NoTwoVisibleControlsOverlapNorATextIsCut) {
    present();
    ASSERT_TRUE(container);
    const auto shown = shownViews();
    ASSERT_GT(shown.size(), 10u);
    int overlaps = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            if (clash(shown[i], shown[j])) {
                ADD_FAILURE() << shown[i].name << " overlaps " << shown[j].name;
                ++overlaps;
            }
    for (const auto& s : shown)
        if (s.cut) {
            ADD_FAILURE() << s.name << " is cut";
            ++overlaps;
        }
    if (overlaps) writeScreenshot("flight-layout-" + std::to_string(int(GetParam())));
}

// With the map in front the live view shrinks into the corner widget: its no-signal notice narrows with
// it, the text shrunk to fit: neither cut to "…" nor clipped by the widget's sides.
TEST_P(FlightScreenLayout, TheNoSignalNoticeFitsTheCornerWidget) {
    present();
    ASSERT_TRUE(container);
    auto preview0 = container->fpvController()->videoController()->previewController();
    ASSERT_TRUE(preview0 && preview0->noImageView());
    const double ownWidth = preview0->noImageView()->frame().size.width;
    container->switchToType(1);
    settle();
    layout();
    auto preview = container->fpvController()->videoController()->previewController();
    ASSERT_TRUE(preview);
    auto notice = preview->noImageView();
    ASSERT_TRUE(notice && !notice->isHidden());
    auto label = notice->warningLabel();
    ASSERT_TRUE(label && !label->text().empty());
    const ui::Rect widget = container->widgetContainerView()->convertRectTo(container->widgetContainerView()->bounds(), nullptr);
    std::vector<Shown> shown;
    collect(*notice, shown);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown[0].cut) << shown[0].name;
    EXPECT_TRUE(inside(shown[0].frame, widget)) << shown[0].name << " clipped by the widget";
    EXPECT_TRUE(inside(shown[0].frame, notice->convertRectTo(notice->bounds(), nullptr))) << shown[0].name;
    render();
    writeScreenshot("no-signal-notice-" + std::to_string(int(GetParam())));

    // Back in front, the notice has its own width again.
    container->switchToType(0);
    settle();
    layout();
    EXPECT_DOUBLE_EQ(notice->frame().size.width, ownWidth);
}

// The advanced exposure panel opens beside the dial while the camera exposes manually; on a phone
// it reaches down to the corner widget, which then steps aside so that no panel opens behind it.
TEST_P(FlightScreenLayout, TheOpenAdvancedPanelIsNotCoveredByTheCornerWidget) {
    auto panel = openAdvancedPanel();
    ASSERT_TRUE(panel && !panel->isHidden() && panel->isExpanded());
    std::vector<Shown> controls;
    collect(*panel->fastView(), controls);
    ASSERT_GT(controls.size(), 8u);
    auto widget = container->widgetContainerView();
    ASSERT_TRUE(widget);
    if (!widget->isHidden() && widget->alpha() > 0.01) {
        const ui::Rect w = widget->convertRectTo(widget->bounds(), nullptr);
        for (const auto& c : controls) EXPECT_FALSE(overlap(c.frame, w)) << c.name << " under the corner widget at " << w.x() << "," << w.y();
    }

    render();
    writeScreenshot("advanced-panel-open");

    // Folded again, the widget is back.
    panel->setIsExpanded(false, false);
    step(0.5);
    settle();
    EXPECT_GT(widget->alpha(), 0.99);
}

INSTANTIATE_TEST_SUITE_P(EveryScreenType, FlightScreenLayout,
                         ::testing::Values(ui::ScreenType::IPhone4, ui::ScreenType::IPhone5, ui::ScreenType::IPhone6,
                                           ui::ScreenType::IPhone6Plus, ui::ScreenType::IPad),
                         [](const ::testing::TestParamInfo<ui::ScreenType>& p) { return "type" + std::to_string(int(p.param)); });

// The 320-point-high phone with the 480-point width: the advanced exposure panel, which opens beside the
// dial while the camera exposes manually, lies wholly below the top bar's camera strip and on the screen.
using SmallestPhoneLayout = FlightScreenLayout;

TEST_P(SmallestPhoneLayout, TheAdvancedPanelLiesBelowTheCameraStrip) {
    auto panel = openAdvancedPanel();
    ASSERT_TRUE(panel);
    ASSERT_FALSE(panel->isHidden());
    ASSERT_TRUE(panel->isExpanded());
    auto strip = container->osdController()->osdTopBarView()->photoNumSuperView();
    ASSERT_TRUE(strip && !strip->isHidden());
    const ui::Rect stripFrame = strip->convertRectTo(strip->bounds(), nullptr);
    const ui::Rect screen = container->view()->convertRectTo(container->view()->bounds(), nullptr);
    std::vector<Shown> controls;
    collect(*panel->fastView(), controls);
    ASSERT_GT(controls.size(), 8u);
    for (const auto& c : controls) {
        EXPECT_FALSE(overlap(c.frame, stripFrame)) << c.name << " under the camera strip";
        EXPECT_TRUE(inside(c.frame, screen)) << c.name << " off the screen";
    }
    render();
    writeScreenshot("advanced-panel-" + std::to_string(int(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(TheSmallestPhone, SmallestPhoneLayout, ::testing::Values(ui::ScreenType::IPhone4, ui::ScreenType::IPhone5),
                         [](const ::testing::TestParamInfo<ui::ScreenType>& p) { return "type" + std::to_string(int(p.param)); });

}  // namespace
