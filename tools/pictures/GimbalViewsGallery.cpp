// The gimbal button group in each reported mode, collapsed and open, the
// home-point group, the roll fine-tune panel with two values and the pitch
// scale at its stops, on one picture over a live-picture grey. Written to the
// build folder (gimbal-views.png); with ZYR_GIMBAL_VIEWS_OUT=<path> also
// there (a relative path such as docs/gimbal-views.png is in the source tree).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <iterator>
#include <string>
#include <vector>

#include "tools/pictures/PictureCanvas.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "ZYRWidget/ZYRViewController.h"
#include "aircraft/gimbal/ZYRGimbalExpandedView.h"
#include "aircraft/gimbal/ZYRGimbalRollAdjustView.h"
#include "aircraft/gimbal/ZYRGimbalScaleView.h"
#include "flight/ZYRFlightClasses.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "map/ZYRHomePointExpandedView.h"
#include "ui/ClassRegistry.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/Window.h"

namespace {

constexpr double kGimbalSceneWidth = 1100;
constexpr double kGimbalSceneHeight = 352;
constexpr double kGimbalSceneScale = 1.25;

class GimbalViewsGallery : public PictureCanvas {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterFlightClasses();
        ZYRFPVModelManager::resetAllFlag();
        openCanvas(kGimbalSceneWidth, kGimbalSceneHeight, kGimbalSceneScale, liveGrey());
    }
    void text(double x, double y, const std::string& t, double size = 11) {
        caption({x, y, size > 11 ? 600.0 : 260.0, size + 6}, t, size > 11 ? ui::Color::white() : captionGrey(),
                static_cast<float>(size));
    }
    // The view at (x, y) at its own size, its caption under it.
    void place(const std::shared_ptr<ui::View>& v, double x, double y, double captionY, const std::string& what) {
        ASSERT_TRUE(v);
        v->setFrame({x, y, v->frame().width(), v->frame().height()});
        root->addSubview(v);
        text(x, captionY, what);
    }
    // Open as a tap leaves it, without the shared record: every group here
    // would otherwise close the others.
    static void showOpen(ZYRExpandedView& group) {
        group.storeIsExpanded(true);
        group.expandedView()->setHidden(false);
        group.setFrame({group.frame().origin, group.originFrame().size});
    }

};

TEST_F(GimbalViewsGallery, TheGimbalViewsAndTheHomePointGroupInTheirStates) {
    text(16, 10, "Gimbal views and the home-point group", 16);
    for (const char* name : {"ZYRGimbalExpandedView", "ZYRHomePointExpandedView", "ZYRGimbalRollAdjustView"})
        EXPECT_TRUE(ui::ClassRegistry::shared().contains(name)) << name << ": layouts of the flight screen may name it";

    // Every group is made before any is opened: making one re-syncs the others.
    struct Mode {
        unsigned reported;
        bool open;
        const char* what;
    };
    const Mode modes[] = {{kZYRGimbalWorkTypeFollow, false, "gimbal group, follow (as laid out)"},
                          {kZYRGimbalWorkTypeFPV, false, "gimbal group, FPV reported"},
                          {kZYRGimbalWorkTypeFollow, true, "open: follow"},
                          {kZYRGimbalWorkTypeFPV, true, "open: FPV"},
                          {kZYRGimbalWorkTypeFree, true, "open: free"}};
    std::vector<std::shared_ptr<ZYRGimbalExpandedView>> groups;
    for (std::size_t i = 0; i < std::size(modes); ++i) groups.push_back(ZYRView::create<ZYRGimbalExpandedView>());
    auto home = ZYRView::create<ZYRHomePointExpandedView>();
    auto homeOpen = ZYRView::create<ZYRHomePointExpandedView>();
    auto rollZero = ZYRView::create<ZYRGimbalRollAdjustView>();
    auto rollSet = ZYRView::create<ZYRGimbalRollAdjustView>();

    const double x0 = 20, x1 = 300, y0 = 50, dy = 70;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        ASSERT_TRUE(groups[i]) << ZYRView::lastLayoutError();
        const bool left = !modes[i].open;
        const double x = left ? x0 : x1;
        const double y = y0 + dy * static_cast<double>(left ? i : i - 2);
        place(groups[i], x, y, y + 52, modes[i].what);
    }
    place(home, x0, y0 + 2 * dy, y0 + 2 * dy + 52, "home-point group");
    place(homeOpen, x0, y0 + 3 * dy, y0 + 3 * dy + 52, "open: aircraft, remote controller, follow");

    ASSERT_TRUE(rollZero && rollSet);
    rollSet->adjustNumLabel()->setText("-1.4");
    place(rollZero, 580, y0, y0 + rollZero->frame().height() + 4, "roll fine-tune");
    place(rollSet, 580, y0 + 150, y0 + 150 + rollSet->frame().height() + 4, "roll fine-tune at -1.4");

    // The pitch scale, drawn larger than the attitude view's so that the marker shows.
    const double angles[] = {0, 45, -30, 90, -90};
    double x = 840;
    for (double a : angles) {
        auto scale = ZYRView::create<ZYRGimbalScaleView>();
        ASSERT_TRUE(scale);
        scale->setFrame({x, y0 + 10, 6, 140});
        root->addSubview(scale);
        layout();
        scale->setScaleRate(a);
        auto l = std::make_shared<ui::Label>(ui::Rect{x - 14, y0 + 160, 40, 14});
        l->setText(std::to_string(static_cast<int>(a)) + "°");
        l->setTextColor(ui::Color(0.85, 0.88, 0.92));
        l->setFont(UIFontZYRUIKit::fontWithCustom(ZYRCustomFontDemi, 11));
        l->setTextAlignment(ui::TextAlignment::Center);
        root->addSubview(l);
        x += 48;
    }
    text(820, y0 + 180, "pitch scale (lit at the stops)");

    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (modes[i].open) showOpen(*groups[i]);
        groups[i]->setSelectWorkType(modes[i].reported);
    }
    showOpen(*homeOpen);
    settle();
    for (std::size_t i = 0; i < groups.size(); ++i) EXPECT_EQ(groups[i]->workType(), modes[i].reported);

    auto picture = render();
    ASSERT_TRUE(picture);
    writeGalleryPicture(*picture, "gimbal-views.png", "ZYR_GIMBAL_VIEWS_OUT");
}

}  // namespace
