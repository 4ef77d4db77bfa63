// The advanced exposure panel in exposure modes 1, 2 and 4, its more list
// with each value view, and the FN panel with its value panel out, on one
// picture. Written to the build folder (camera-panels.png); with
// ZYR_CAMERA_PANELS_OUT=<path> also there (a relative path such as
// docs/camera-panels.png is in the source tree).

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "protocol/params/ZYRParamNames.h"
#include "tools/pictures/PictureCanvas.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "ZYRWidget/ZYRViewController.h"
#include "camera/ZYRCameraClasses.h"
#include "camera/advanced/ZYRCameraAdvancedView.h"
#include "camera/advanced/ZYRCameraFNView.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "fnd/Container.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/Window.h"

namespace {

constexpr double kWidth = 1920;
constexpr double kHeight = 1000;
// A phone-shaped canvas: the layouts keep their phone sizes.
constexpr double kScale = 1.25;

class CameraPanelsGallery : public PictureCanvas {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterCameraClasses();
        ZYRFPVModelManager::resetAllFlag();
        openCanvas(kWidth, kHeight, kScale, liveGrey());
    }
    void caption(double x, double y, const std::string& t) { PictureCanvas::caption({x, y, 440, 16}, t, captionGrey(), 12); }
    // Four panels a row; each value view lies left of its panel.
    static ui::Point slot(unsigned k) { return {250 + 470.0 * (k % 4), 20 + 320.0 * (k / 4)}; }
    // A shown, expanded panel whose top-left corner is at (x, y).
    std::shared_ptr<ZYRCameraAdvancedView> advanced(double x, double y, int mode, const std::string& what) {
        auto p = ZYRView::create<ZYRCameraAdvancedView>();
        EXPECT_NE(p, nullptr);
        root->addSubview(p);
        p->setCenter({x + 110, y + 150});
        p->setBackgroundColor(ui::Color(0, 0, 0, 0.7));  // the camera layer's
        p->setIsShow(true);
        p->setIsExpanded(true);
        p->setExposureMode(mode);
        CaptureRealOsd real{};
        real.iso = 400;
        real.exposureCompensation = 16;
        p->updateRealOsd(real);
        p->updateISO(static_cast<std::uint8_t>(p->isoObject()->values().size() > 3 ? p->isoObject()->values()[3] : 0));
        p->updateShutter(ShutterSpeedValue::make(250, true, 0));
        p->updateEV(17);
        caption(x, y + 304, what);
        return p;
    }

};

TEST_F(CameraPanelsGallery, AdvancedPanelInEachModeWithEachValueViewAndTheFnPanel) {
    advanced(slot(0).x, slot(0).y, 1, "advanced panel, mode 1 (P)");
    advanced(slot(1).x, slot(1).y, 2, "advanced panel, mode 2 (S)");
    auto manual = advanced(slot(2).x, slot(2).y, 4, "advanced panel, mode 4 (M), the dial on ISO");
    manual->changeRemoteControlParam(0);
    settle();

    // The more list open with each row's value view beside it.
    const auto rows = ZYRCameraAdvancedMoreObjects();
    for (unsigned i = 0; i < rows.size() && i < 8; ++i) {
        auto p = advanced(slot(4 + i).x, slot(4 + i).y, 2, "more list: " + rows[i]->name());
        p->setIsShowMore(true);
        p->advancedMoreViewPressButtonWithIndex(*p->moreView(), static_cast<unsigned>(i));
    }
    settle();

    // The FN panel with the white balance out.
    auto fn = ZYRView::create<ZYRCameraFNView>();
    ASSERT_NE(fn, nullptr);
    root->addSubview(fn);
    fn->setCenter({slot(3).x + 80, slot(3).y + 108});
    fn->storeIsShow(true);  // beside the advanced panels: not through the shared record
    ::setHidden(*fn, false, 0.0, ZYRPopTransitionFade, nullptr);
    for (unsigned i = 0; i < fn->moreObject().size(); ++i)
        if (fn->moreObject()[i]->name() == kParam_Camera_WhiteBalance) fn->FNMoreViewPressButtonWithIndex(*fn->moreView(), i);
    settle();
    EXPECT_TRUE(fn->isShowMoreExtra());
    caption(slot(3).x - 226, slot(3).y + 224, "FN panel, white balance out");
    settle();

    auto picture = render();
    ASSERT_TRUE(picture);
    writeGalleryPicture(*picture, "camera-panels.png", "ZYR_CAMERA_PANELS_OUT");
}

}  // namespace
