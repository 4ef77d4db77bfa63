// The FN panel from its layout and the shipped settings file: set-up, the
// slide-out value panel in and out, choices to the delegate, camera values
// back, and touches beside the panel.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/ZYRCameraClasses.h"
#include "camera/advanced/ZYRCameraFNView.h"
#include "protocol/params/ZYRParamNames.h"
#include "ui/Layer.h"
#include "flightkit/ZYRFPVModelManager.h"
#include "camera/tests/ZYRCameraMoreRowOf.h"
#include "ui/testing/ScreenTest.h"

namespace {

// Turns each delegate call into one string, in call order, so a test can compare the whole
// exchange with one vector. A parameter choice is written as "name value" and a white balance as
// "wb mode temperature". Both go into the same list, so their order relative to each other is
// checked too.
struct FNRecorder : ZYRCameraFNViewDelegate {
    std::vector<std::string> calls;
    void FNViewSelectParam(ZYRCameraFNView&, const std::string& name, const fnd::Value& n) override {
        calls.push_back(name + " " + std::to_string(n.toInt()));
    }
    void FNViewSelectCustomWhiteBalance(ZYRCameraFNView&, const CameraWhiteBalance& wb) override {
        calls.push_back("wb " + std::to_string(wb.mode) + " " + std::to_string(wb.colorTemperature));
    }
};

class FNView : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterCameraClasses();
        // Static state that outlives a test; it is reset before the panel is created so that flags
        // left by an earlier test do not reach it.
        ZYRFPVModelManager::resetAllFlag();
        panel = ZYRView::create<ZYRCameraFNView>();
        // A fatal failure here leaves SetUp at once and the test body is skipped, so nothing below
        // dereferences a null panel. The message carries the layout error.
        ASSERT_NE(panel, nullptr) << ZYRView::lastLayoutError();
        panel->setCenter({520, 150});
        showView(panel);
        panel->setDelegate(recorder);
        settle();
    }
    // Looks the row up by name, so the tests do not depend on the order of the settings file. The
    // same index serves the settings list and the button list.
    unsigned row(const std::string& name) const { return moreRowOf(panel->moreObject(), name); }
    // Calls the handler of the button list directly instead of tapping, then lets the animations
    // finish. Two presses of the same name in a row are therefore open and close.
    void press(const std::string& name) {
        panel->FNMoreViewPressButtonWithIndex(*panel->moreView(), row(name));
        settle();
    }
    std::shared_ptr<ZYRCameraFNView> panel;
    std::shared_ptr<FNRecorder> recorder = std::make_shared<FNRecorder>();
};

TEST_F(FNView, StartsClosedWithAViewPerSettingAndPicturesForTheFilter) {
    EXPECT_EQ(panel->cameraControlElement(), kZYRCameraControlElementFN);
    EXPECT_FALSE(panel->isShow());
    EXPECT_TRUE(panel->isHidden());
    EXPECT_FALSE(panel->isShowMoreExtra());
    EXPECT_TRUE(panel->moreExtraContainerView()->isHidden());
    EXPECT_EQ(panel->ntscPalType(), -1);
    // Fatal on purpose: with an empty list the two size comparisons below would hold as 0 == 0 and
    // prove nothing.
    ASSERT_FALSE(panel->moreObject().empty());
    EXPECT_EQ(panel->moreExtraViewArray().size(), panel->moreObject().size());
    EXPECT_EQ(panel->moreView()->objectArray().size(), panel->moreObject().size());
    EXPECT_EQ(panel->moreExtraView(kParam_Camera_DigitalFilter)->className(), "ZYRCameraAdvancedMoreExtraColorView");
    EXPECT_EQ(panel->moreExtraView(kParam_Camera_WhiteBalance)->className(), "ZYRCameraAdvancedMoreExtraWhiteBalanceView");
    EXPECT_EQ(panel->moreExtraView(kParam_Camera_PictureStyle)->className(), "ZYRCameraAdvancedMoreExtraPhotoStyleView");
    EXPECT_DOUBLE_EQ(panel->layer()->cornerRadius(), 5.0);
}

TEST_F(FNView, TheChoicePanelSlidesOutAndBackAndNotWhileHidden) {
    press(kParam_Camera_WhiteBalance);
    EXPECT_FALSE(panel->isShowMoreExtra()) << "hidden: opening is refused";
    // Back to no selection, so the next press of the white balance row counts as a first press. A
    // press on the row already selected closes the choice panel, as the digital filter shows
    // below.
    panel->moreView()->setSelectedIndex(kZYRCameraNoSelectionIndex);
    panel->setIsShow(true, true);
    settle();
    EXPECT_FALSE(panel->isHidden());
    press(kParam_Camera_WhiteBalance);
    EXPECT_TRUE(panel->isShowMoreExtra());
    EXPECT_FALSE(panel->moreExtraContainerView()->isHidden());
    EXPECT_EQ(panel->currentMoreExtraView(), panel->moreExtraView(kParam_Camera_WhiteBalance));
    press(kParam_Camera_DigitalFilter);
    // Going from one setting to another keeps the choice panel out and swaps the view inside it,
    // so the previous view has to be hidden explicitly.
    EXPECT_TRUE(panel->moreExtraView(kParam_Camera_WhiteBalance)->isHidden());
    EXPECT_FALSE(panel->moreExtraView(kParam_Camera_DigitalFilter)->isHidden());
    // The selected button again: closed, nothing selected.
    press(kParam_Camera_DigitalFilter);
    EXPECT_FALSE(panel->isShowMoreExtra());
    EXPECT_TRUE(panel->moreExtraContainerView()->isHidden());
    EXPECT_EQ(panel->moreView()->selectedIndex(), kZYRCameraNoSelectionIndex);
    // Hiding the panel closes the choice panel with it.
    press(kParam_Camera_VideoFormat);
    panel->setIsShow(false, true);
    settle();
    EXPECT_FALSE(panel->isShowMoreExtra());
    EXPECT_TRUE(panel->isHidden());
}

TEST_F(FNView, ATapBesideThePanelClosesTheChoicePanel) {
    panel->setIsShow(true);
    press(kParam_Camera_VideoFormat);
    ASSERT_TRUE(panel->isShowMoreExtra());
    auto cell = panel->moreExtraView(kParam_Camera_VideoFormat)->cellArray().front();
    // A touch on a cell of the choice panel has to come through, either to the cell or to
    // something inside it, and must leave the panel open. The point is converted first because
    // hitTest takes the panel's own coordinates.
    auto hit = panel->hitTest(panel->convertPointFrom(centerOf(*cell), nullptr), nullptr);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == cell || hit->isDescendantOf(cell.get()));
    EXPECT_TRUE(panel->isShowMoreExtra());
    // The hit test itself closes the choice panel, no tap is delivered. It returns null so the
    // touch can go on to whatever lies there. This is why the open state is checked just before
    // this call and the closed state just after it.
    EXPECT_EQ(panel->hitTest(panel->convertPointFrom({10, 360}, nullptr), nullptr), nullptr);
    EXPECT_FALSE(panel->isShowMoreExtra());
    // With the choice panel in, a touch beside the panel is nobody's here.
    EXPECT_EQ(panel->hitTest(panel->convertPointFrom({10, 360}, nullptr), nullptr), nullptr);
}

TEST_F(FNView, ChoicesReachTheDelegate) {
    auto wbView = panel->moreExtraView(kParam_Camera_WhiteBalance);
    auto wb = panel->moreObject()[row(kParam_Camera_WhiteBalance)];
    // Pins the settings list: index 5 must hold mode 6, otherwise the expected "wb 6 60" below
    // would be wrong for a reason unrelated to the panel.
    ASSERT_EQ(wb->values()[5], 6);
    // The handler gets an index and sends the mode found there. Index 5 gives mode 6 together with
    // a temperature, 60 at this point; index 1 gives its own mode with temperature 0.
    panel->advancedMoreExtraViewObject(*wbView, wb, 5);
    panel->advancedMoreExtraViewObject(*wbView, wb, 1);
    panel->advancedMoreExtraViewObject(*wbView, wb, wb->valueNum());  // past the list: nothing
    // Choosing a temperature also sends the mode: 33 arrives as "wb 6 33".
    panel->didMoreExtraWhiteBalanceViewSelectWhiteBalanceValue(
        *std::dynamic_pointer_cast<ZYRCameraAdvancedMoreExtraWhiteBalanceView>(wbView), 33);
    auto style = std::dynamic_pointer_cast<ZYRCameraAdvancedMoreExtraPhotoStyleView>(panel->moreExtraView(kParam_Camera_PictureStyle));
    // The three picture style values do not have a delegate method of their own. They go out
    // through the general parameter call under their own parameter names, negative values
    // included.
    panel->didMoreExtraPhotoStyleViewSelectContrast(*style, -3);
    panel->didMoreExtraPhotoStyleViewSelectSaturation(*style, 2);
    panel->didMoreExtraPhotoStyleViewSelectSharpness(*style, -1);
    auto filter = panel->moreObject()[row(kParam_Camera_DigitalFilter)];
    panel->advancedMoreExtraViewObject(*panel->moreExtraView(kParam_Camera_DigitalFilter), filter, 2);
    // Comparing the complete list also catches an extra call, such as one for the index past the
    // end, and a changed order.
    EXPECT_EQ(recorder->calls,
              (std::vector<std::string>{"wb 6 60", "wb " + std::to_string(wb->values()[1]) + " 0", "wb 6 33",
                                        "Camera_Contrast -3", "Camera_Saturation 2", "Camera_Sharpe -1",
                                        "Camera_DigitalFilter " + std::to_string(filter->values()[2])}));
}

TEST_F(FNView, CameraValuesComeBack) {
    auto filter = panel->moreObject()[row(kParam_Camera_DigitalFilter)];
    auto filterView = panel->moreExtraView(kParam_Camera_DigitalFilter);
    // The camera reports a raw value, while the setting and its view keep an index. The value
    // stored at position 3 must therefore be found again as index 3 in both.
    panel->updateParam(kParam_Camera_DigitalFilter, fnd::Value(static_cast<long long>(filter->values()[3])));
    EXPECT_EQ(filter->curValue(), 3u);
    EXPECT_EQ(filterView->selectedIndex(), 3);
    auto wbView = std::dynamic_pointer_cast<ZYRCameraAdvancedMoreExtraWhiteBalanceView>(panel->moreExtraView(kParam_Camera_WhiteBalance));
    panel->updateWhiteBalance({6, 52});
    EXPECT_EQ(wbView->whiteBalanceValue(), 52);
    panel->updateWhiteBalance({6, 80});  // only the temperature changed: not taken
    EXPECT_EQ(wbView->whiteBalanceValue(), 52);
    auto style = std::dynamic_pointer_cast<ZYRCameraAdvancedMoreExtraPhotoStyleView>(panel->moreExtraView(kParam_Camera_PictureStyle));
    panel->updateSharpness(2);
    EXPECT_EQ(style->sharpness(), 2);
    auto format = panel->moreObject()[row(kParam_Camera_VideoFormat)];
    // The type is not used as the group number: type 3 selects value group 2 and type 0 selects
    // group 1. The view keeps the type as it was given.
    panel->setNTSCPALType(3);
    EXPECT_EQ(format->curValueGroup(), 2u);
    EXPECT_EQ(panel->ntscPalType(), 3);
    panel->setNTSCPALType(0);
    EXPECT_EQ(format->curValueGroup(), 1u);
}

}  // namespace
