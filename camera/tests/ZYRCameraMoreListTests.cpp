// The more lists of the advanced panel and the FN view, loaded from their
// layouts: rows in layout order, titles and synchronised icons from the
// setting objects, the selection marks, and each control's message.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/ZYRCameraClasses.h"
#include "camera/advanced/ZYRCameraAdvancedMoreView.h"
#include "camera/advanced/ZYRCameraAdvancedView.h"
#include "camera/advanced/ZYRCameraFNMoreView.h"
#include "protocol/params/ZYRParamNames.h"
#include "ui/Image.h"
#include "ui/Layer.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace {

// Checks two list views whose rows come from a layout and whose titles and icons come from setting
// objects. setObjectArray() hands the objects to the rows by position, updateUI() takes over later
// changes of value, and setSelectedIndex() moves the mark. A press goes the other way, from the
// row's button to the delegate as an index, and does not select the row in the advanced list. One
// recorder serves both views, and fades need settle() before a mark is judged.
struct MoreRecorder : ZYRCameraAdvancedMoreViewDelegate, ZYRCameraFNMoreViewDelegate {
    std::vector<unsigned> presses;
    int turnBacks = 0;
    void advancedMoreViewPressButtonWithIndex(ZYRCameraAdvancedMoreView&, unsigned index) override {
        presses.push_back(index);
    }
    void advancedMoreViewNeedTurnBack(ZYRCameraAdvancedMoreView&) override { ++turnBacks; }
    void FNMoreViewPressButtonWithIndex(ZYRCameraFNMoreView&, unsigned index) override { presses.push_back(index); }
};

class CameraMoreListTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterCameraClasses();
        objects = ZYRCameraAdvancedMoreObjects();
        // Later tests index into this list, and a fatal failure here keeps gtest from running a
        // body that would read past its end.
        ASSERT_GE(objects.size(), 4u);
        recorder = std::make_shared<MoreRecorder>();
    }
    template <class List>
    std::shared_ptr<List> makeList() {
        auto list = ZYRView::create<List>();
        // ASSERT cannot be used in a function that returns a value, so callers check the pointer
        // themselves.
        EXPECT_TRUE(list);
        if (!list) return nullptr;
        // Sets a new origin and keeps the size the list was created with.
        list->setFrame({20, 20, list->frame().width(), list->frame().height()});
        showView(list);
        return list;
    }
    ZYRCameraSettingObjectPtr named(const std::string& name) const {
        for (const auto& o : objects)
            if (o->name() == name) return o;
        // An unknown name gives a null pointer; the caller asserts on it before use.
        return nullptr;
    }
    // A view in the middle of a fade is neither hidden nor shown by this measure.
    static bool shown(const std::shared_ptr<ui::View>& v) { return !v->isHidden() && v->alpha() > 0.99; }

    std::vector<ZYRCameraSettingObjectPtr> objects;
    std::shared_ptr<MoreRecorder> recorder;
};

TEST_F(CameraMoreListTest, RowsInLayoutOrderWithTheObjectsTitles) {
    auto list = makeList<ZYRCameraAdvancedMoreView>();
    ASSERT_TRUE(list);
    const std::size_t rows = list->buttonArray().size();
    ASSERT_GE(rows, objects.size());
    // Button, title, icon and mark of a row are found by the same index in four arrays. Strictly
    // growing y in each array keeps them in step; two swapped entries would put a title beside the
    // wrong button.
    for (std::size_t i = 1; i < rows; ++i) {
        EXPECT_GT(list->buttonArray()[i]->frame().y(), list->buttonArray()[i - 1]->frame().y());
        EXPECT_GT(list->titleArray()[i]->frame().y(), list->titleArray()[i - 1]->frame().y());
        EXPECT_GT(list->iconArray()[i]->frame().y(), list->iconArray()[i - 1]->frame().y());
        EXPECT_GT(list->selectArray()[i]->frame().y(), list->selectArray()[i - 1]->frame().y());
    }
    // Read before any objects are set, while the last row still has its layout title.
    const std::string laidOut = list->titleArray().back()->text();
    // Fewer objects than rows: the other rows keep the layout's title.
    list->setObjectArray({objects[2], objects[0]});
    // Objects 2 and 0 are given in that order, so rows must follow the array passed in and not the
    // order in which the objects were created.
    EXPECT_EQ(list->titleArray()[0]->text(), objects[2]->intro());
    EXPECT_EQ(list->titleArray()[1]->text(), objects[0]->intro());
    EXPECT_EQ(list->titleArray().back()->text(), laidOut);
    // More objects than rows: the extra ones get no row.
    std::vector<ZYRCameraSettingObjectPtr> many;
    // The modulo repeats the objects until there are three more than rows.
    for (std::size_t i = 0; i < rows + 3; ++i) many.push_back(objects[i % objects.size()]);
    list->setObjectArray(many);
    for (std::size_t i = 0; i < rows; ++i) EXPECT_EQ(list->titleArray()[i]->text(), many[i]->intro());
    // Text keys for these titles contain "_intro", so finding it in a title would mean that a key
    // was shown untranslated.
    for (const auto& title : list->titleArray()) EXPECT_EQ(title->text().find("_intro"), std::string::npos);
}

TEST_F(CameraMoreListTest, OnlySynchronisedImageRowsFollowTheValue) {
    auto list = makeList<ZYRCameraAdvancedMoreView>();
    ASSERT_TRUE(list);
    auto wb = named(kParam_Camera_WhiteBalance);
    auto filter = named(kParam_Camera_DigitalFilter);
    auto video = named(kParam_Camera_VideoFormat);
    ASSERT_TRUE(wb && filter && video);
    ASSERT_TRUE(wb->isIconSync() && !filter->isIconSync());
    // Read from rows 1 and 2, where the filter and video settings are placed below, so the later
    // checks compare the same row.
    const auto filterIcon = list->iconArray()[1]->image();
    const auto textIcon = list->iconArray()[2]->image();
    wb->setCurValueWithNumber(fnd::Value(6));
    // The filter changes its value as well, so its unchanged icon is due to isIconSync() and not
    // to an unchanged setting.
    filter->setCurValueWithNumber(fnd::Value(3));
    list->setObjectArray({wb, filter, video});
    EXPECT_EQ(list->iconArray()[0]->image(), ui::Image::named("fpv_advanced_wb_custom"));
    EXPECT_EQ(list->iconArray()[1]->image(), filterIcon);
    EXPECT_EQ(list->iconArray()[2]->image(), textIcon);
    wb->setCurValueWithNumber(fnd::Value(1));
    // The value was changed on the setting alone; this call makes the row take it over.
    list->updateUI();
    EXPECT_EQ(list->iconArray()[0]->image(), ui::Image::named("fpv_advanced_wb_sunny"));
    // An index past the list keeps the last picture.
    wb->setCurValue(40);
    list->updateUI();
    EXPECT_EQ(list->iconArray()[0]->image(), ui::Image::named("fpv_advanced_wb_sunny"));
    // Without objects nothing changes.
    list->setObjectArray({});
    EXPECT_EQ(list->iconArray()[0]->image(), ui::Image::named("fpv_advanced_wb_sunny"));
}

TEST_F(CameraMoreListTest, TheSelectionMarkFadesToItsRow) {
    auto list = makeList<ZYRCameraAdvancedMoreView>();
    ASSERT_TRUE(list);
    list->setObjectArray(objects);
    EXPECT_EQ(list->selectedIndex(), kZYRCameraNoSelectionIndex);
    for (const auto& mark : list->selectArray()) EXPECT_TRUE(mark->isHidden());
    list->setSelectedIndex(2);
    settle();
    for (std::size_t i = 0; i < list->selectArray().size(); ++i)
        EXPECT_EQ(shown(list->selectArray()[i]), i == 2) << i;
    list->setSelectedIndex(4);
    settle();
    EXPECT_TRUE(list->selectArray()[2]->isHidden());
    EXPECT_TRUE(shown(list->selectArray()[4]));
    // The same index again fades nothing.
    list->selectArray()[0]->setHidden(false);
    // Row 0's mark serves as a probe, left half transparent by hand. A fade started by the
    // repeated index would change its alpha.
    list->selectArray()[0]->setAlpha(0.5);
    list->setSelectedIndex(4);
    settle();
    EXPECT_DOUBLE_EQ(list->selectArray()[0]->alpha(), 0.5);
    list->setSelectedIndex(kZYRCameraNoSelectionIndex);
    settle();
    // This includes the probe in row 0, which was left visible, so clearing the selection hides
    // all marks and not just that of row 4.
    for (const auto& mark : list->selectArray()) EXPECT_TRUE(mark->isHidden());
}

TEST_F(CameraMoreListTest, EveryControlReportsToTheDelegate) {
    auto list = makeList<ZYRCameraAdvancedMoreView>();
    ASSERT_TRUE(list);
    list->setObjectArray(objects);
    // Without a delegate a press does nothing.
    tap(*list->buttonArray()[0]);
    list->setDelegate(std::static_pointer_cast<ZYRCameraAdvancedMoreViewDelegate>(recorder));
    for (std::size_t i = 0; i < list->buttonArray().size(); ++i) tap(*list->buttonArray()[i]);
    std::vector<unsigned> expected;
    for (unsigned i = 0; i < list->buttonArray().size(); ++i) expected.push_back(i);
    // The press made before the delegate was set must not turn up either: it would put an extra 0
    // at the front.
    EXPECT_EQ(recorder->presses, expected);
    // The list does not select by itself: the owner does.
    EXPECT_EQ(list->selectedIndex(), kZYRCameraNoSelectionIndex);
    ui::Button stranger;
    // A button outside the list has no row index, so nothing may be reported for it.
    list->pressButton(stranger);
    EXPECT_EQ(recorder->presses.size(), expected.size());
    ASSERT_TRUE(list->pullDownButton());
    tap(*list->pullDownButton());
    EXPECT_EQ(recorder->turnBacks, 1);
    // The handle lights while touched.
    touchDown(centerOf(*list->pullDownButton()));
    EXPECT_FALSE(list->pullDownHighlightedView()->isHidden());
    // Lifting the finger on the button completes a press, which brings the number of turn-backs to
    // 2.
    touchUp(centerOf(*list->pullDownButton()));
    EXPECT_TRUE(list->pullDownHighlightedView()->isHidden());
    EXPECT_EQ(recorder->turnBacks, 2);
}

TEST_F(CameraMoreListTest, TheFNTwinRoundsAllCornersAndReportsItsRows) {
    auto list = makeList<ZYRCameraFNMoreView>();
    ASSERT_TRUE(list);
    EXPECT_DOUBLE_EQ(list->layer()->cornerRadius(), 5.0);
    // The corner radius shapes the layer's own background; masking is what also cuts the rows at
    // the corners.
    EXPECT_TRUE(list->layer()->masksToBounds());
    list->setObjectArray(objects);
    for (std::size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(list->titleArray()[i]->text(), objects[i]->intro());
    tap(*list->buttonArray()[1]);
    list->setDelegate(std::static_pointer_cast<ZYRCameraFNMoreViewDelegate>(recorder));
    tap(*list->buttonArray()[3]);
    ui::Button stranger;
    list->pressButton(stranger);
    // Row 1 was pressed before the delegate was set and the other button has no row, so 3 stands
    // alone.
    EXPECT_EQ(recorder->presses, (std::vector<unsigned>{3}));
    list->setSelectedIndex(3);
    settle();
    EXPECT_TRUE(shown(list->selectArray()[3]));
    EXPECT_EQ(list->selectedIndex(), 3u);
}

}  // namespace
