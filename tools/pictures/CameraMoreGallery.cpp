// The more lists and the extra value views on one picture, in their main
// states, fed with the shipped settings as the panels feed them. Written to
// the build folder (camera-more-lists.png); with
// ZYR_CAMERA_MORE_GALLERY_OUT=<path> also there (a relative path such as
// docs/camera-more-lists.png is in the source tree).

#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "camera/ZYRCameraClasses.h"
#include "camera/advanced/ZYRCameraAdvancedMoreExtraColorView.h"
#include "camera/advanced/ZYRCameraAdvancedMoreExtraPhotoStyleView.h"
#include "camera/advanced/ZYRCameraAdvancedMoreExtraView.h"
#include "camera/advanced/ZYRCameraAdvancedMoreExtraWhiteBalanceView.h"
#include "camera/advanced/ZYRCameraAdvancedMoreView.h"
#include "camera/advanced/ZYRCameraAdvancedView.h"
#include "camera/advanced/ZYRCameraFNMoreView.h"
#include "fnd/Container.h"
#include "protocol/params/ZYRParamNames.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/testing/ScreenTest.h"
#include "ui/Window.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRViewController.h"

namespace {

// Lays the camera's more lists and value views out on one page, checks their texts and writes the
// page as a picture. The set-up sizes the screen and window to the page and shows a bare
// controller whose view holds everything. The test gives the setting objects their values first,
// then builds the lists and views from those same objects, so that a list and the view of one of
// its settings agree. The two custom pages work on copies of the setting objects. Checks and
// rendering come last, after the page has settled.
constexpr double kPageWidth = 1180;
constexpr double kPageHeight = 560;
constexpr double kPageScale = 2;

// Keeps the page's root view and the setting objects by name. Both are filled by the set-up, and
// place and extra rely on them.
class CameraMoreGallery : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterCameraClasses();
        // Screen, window and root view all get the page's size, the first two before the
        // controller is shown.
        ui::Screen::main().configure({kPageWidth, kPageHeight}, kPageScale);
        window().setFrame({0, 0, kPageWidth, kPageHeight});
        auto host = std::make_shared<ZYRViewController>();
        show(host);
        root = host->view();
        root->setFrame({0, 0, kPageWidth, kPageHeight});
        // A dusky picture standing in for the live view behind the panels.
        root->setBackgroundColor(ui::Color::rgb(58, 74, 88));
        for (const auto& o : ZYRCameraAdvancedMoreObjects()) settings[o->name()] = o;
    }
    // The view at (x, y), its caption above it.
    void place(const std::shared_ptr<ui::View>& v, double x, double y, const std::string& what) {
        // A failed ASSERT leaves only this helper; the test goes on with its next view.
        ASSERT_TRUE(v);
        // Moves the view but keeps the size it came with. The caption starts 18 above it, so y
        // must be at least 18 for the caption to stay on the page.
        v->setFrame({x, y, v->frame().width(), v->frame().height()});
        root->addSubview(v);
        auto caption = std::make_shared<ui::Label>(ui::Rect(x, y - 18, 240, 14));
        caption->setText(what);
        caption->setTextColor(ui::Color(1, 1, 1, 0.85));
        caption->setFont(ui::Font::systemFont(11));
        root->addSubview(caption);
    }
    // T chooses the view class for a setting, which lets one setting be shown by two classes, as
    // the digital filter is below. An unknown name makes at() throw, where the map's [] would
    // quietly add an empty entry.
    template <class T>
    std::shared_ptr<T> extra(const std::string& name) {
        auto v = ZYRCameraAdvancedMoreExtraView::initWithSettingObject<T>(settings.at(name));
        EXPECT_TRUE(v);
        return v;
    }
    void writePicture(const std::shared_ptr<ui::Image>& picture) {
        ASSERT_TRUE(picture);
        writeGalleryPicture(*picture, "camera-more-lists.png", "ZYR_CAMERA_MORE_GALLERY_OUT");
    }

    std::shared_ptr<ui::View> root;
    std::map<std::string, ZYRCameraSettingObjectPtr> settings;
};

TEST_F(CameraMoreGallery, TheListsAndValueViewsInTheirMainStates) {
    // Keeps the settings in the order they are delivered, for the two lists; the map sorts by name
    // and serves for look-up only.
    std::vector<ZYRCameraSettingObjectPtr> rows;
    for (const auto& o : ZYRCameraAdvancedMoreObjects()) rows.push_back(o);
    // Refilled from rows, so that map and lists hold the very same objects. Otherwise a value set
    // through the map might not reach the lists.
    settings.clear();
    for (const auto& o : rows) settings[o->name()] = o;
    settings.at(kParam_Camera_WhiteBalance)->setCurValueWithNumber(fnd::Value(1));
    settings.at(kParam_Camera_Metering)->setCurValueWithNumber(fnd::Value(2));
    settings.at(kParam_Camera_VideoFormat)->setCurValueGroup(1);
    settings.at(kParam_Camera_VideoFormat)->setCurValue(3);
    settings.at(kParam_Camera_PictureStyle)->setCurValue(1);
    settings.at(kParam_Camera_DigitalFilter)->setCurValue(3);

    auto advanced = ZYRView::create<ZYRCameraAdvancedMoreView>();
    ASSERT_TRUE(advanced);
    // Both lists take the same rows, so the values set above go to each of them.
    advanced->setObjectArray(rows);
    advanced->setSelectedIndex(1);
    place(advanced, 20, 40, "advanced: more list");
    auto fn = ZYRView::create<ZYRCameraFNMoreView>();
    ASSERT_TRUE(fn);
    fn->setObjectArray(rows);
    place(fn, 20, 320, "FN view: more list");

    place(extra<ZYRCameraAdvancedMoreExtraView>(kParam_Camera_VideoFormat), 210, 40, "video format (NTSC)");
    place(extra<ZYRCameraAdvancedMoreExtraView>(kParam_Camera_Metering), 210, 320, "metering");
    place(extra<ZYRCameraAdvancedMoreExtraWhiteBalanceView>(kParam_Camera_WhiteBalance), 460, 40, "white balance");

    // The custom page of a second white-balance setting, reported by the camera.
    auto customWb = std::make_shared<ZYRCameraSettingObject>(*settings.at(kParam_Camera_WhiteBalance));
    // Set on the copy; the shared setting was given 1 above, for the lists and the first white
    // balance view.
    customWb->setCurValueWithNumber(fnd::Value(6));
    // Called directly because extra finds its setting by name and would take the shared object,
    // not this copy.
    auto wbPage = ZYRCameraAdvancedMoreExtraView::initWithSettingObject<ZYRCameraAdvancedMoreExtraWhiteBalanceView>(customWb);
    ASSERT_TRUE(wbPage);
    // Unlike the style page below, this view is never told to open its custom page; the check
    // after settling makes sure that it did.
    wbPage->setWhiteBalanceValue(56);
    place(wbPage, 460, 320, "white balance: custom temperature");

    place(extra<ZYRCameraAdvancedMoreExtraPhotoStyleView>(kParam_Camera_PictureStyle), 710, 40, "picture style");
    auto customStyle = std::make_shared<ZYRCameraSettingObject>(*settings.at(kParam_Camera_PictureStyle));
    auto stylePage =
        ZYRCameraAdvancedMoreExtraView::initWithSettingObject<ZYRCameraAdvancedMoreExtraPhotoStyleView>(customStyle);
    ASSERT_TRUE(stylePage);
    stylePage->setSharpness(2);
    stylePage->setContrast(-1);
    place(stylePage, 710, 230, "picture style: custom page");
    // The copy keeps the value 1 set earlier, so the custom page is opened by this call and not by
    // a value.
    stylePage->setIsInCustom(true);

    place(extra<ZYRCameraAdvancedMoreExtraColorView>(kParam_Camera_DigitalFilter), 950, 40, "digital filter, FN view (scrolls)");
    // The same setting object as in the view above it, shown by the general class instead of the
    // colour one.
    place(extra<ZYRCameraAdvancedMoreExtraView>(kParam_Camera_DigitalFilter), 950, 320, "digital filter, advanced panel");
    settle(3);
    // Checked before the picture is written, since a view left on its ordinary page would still
    // render and only its caption would be wrong.
    EXPECT_TRUE(wbPage->isInCustom());
    EXPECT_TRUE(stylePage->isInCustom());

    // No raw key on the page.
    for (auto& v : window().findAll([](const ui::View& x) { return dynamic_cast<const ui::Label*>(&x) != nullptr; })) {
        // The cast needs no check, because the search kept only labels. The text is added to the
        // failure message to show which label is at fault.
        const std::string& text = static_cast<ui::Label&>(*v).text();
        EXPECT_EQ(text.find("_intro"), std::string::npos) << text;
        EXPECT_EQ(text.find("Camera_"), std::string::npos) << text;
    }
    auto picture = render();
    ASSERT_TRUE(picture);
    // 1180 points at scale 2 make 2360 pixels; a picture taken at another scale or window size
    // fails here.
    EXPECT_EQ(picture->pixelWidth(), static_cast<int>(kPageWidth * kPageScale));
    writePicture(picture);
}

}  // namespace
