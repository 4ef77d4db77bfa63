// The action sheet: button indexes, the clicked index to the delegate, a tap
// outside, the place beside the rectangle on the pad and at the bottom on
// phones, the style, and one sheet at a time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/ActionSheet.h"
#include "ui/Button.h"
#include "ui/ViewController.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

using namespace ui;

namespace sheettest {

// Keeps what the sheet reports. visibleAtClick starts out true, so finding it false proves both
// that the click arrived and that the sheet was already gone by then.
class SheetRecorder : public ActionSheetDelegate {
public:
    void actionSheetClickedButtonAtIndex(ActionSheet& s, int index) override {
        clicks.push_back(index);
        visibleAtClick = s.isVisible();
    }
    void actionSheetCancel(ActionSheet&) override { ++cancels; }
    std::vector<int> clicks;
    int cancels = 0;
    bool visibleAtClick = true;
};

// Holds the controller, the anchor view and the recorder that the sheets in these tests share.
class ActionSheets : public ui::testing::ScreenTest {
protected:
    // Called by each test before it makes a sheet. A second call replaces the window, the anchor
    // and the recorder, so clicks and cancels count from zero again.
    void start(ScreenType type) {
        setScreenType(type);
        root = std::make_shared<ViewController>();
        show(root);
        anchor = std::make_shared<View>(Rect{40, 60, 120, 80});
        root->view()->addSubview(anchor);
        delegate = std::make_shared<SheetRecorder>();
    }
    // The empty cancel and destructive titles mean the sheet has neither button: Camera is index 0
    // and Albums is 1.
    std::shared_ptr<ActionSheet> cameraOrAlbums() {
        auto s = std::make_shared<ActionSheet>("", delegate, "", "", std::vector<std::string>{"Camera", "Albums"});
        s->setActionSheetStyle(ActionSheetStyle::BlackTranslucent);
        return s;
    }
    std::shared_ptr<ViewController> root;
    std::shared_ptr<View> anchor;
    std::shared_ptr<SheetRecorder> delegate;
};

TEST_F(ActionSheets, IndexesRunDestructiveOthersThenCancel) {
    start(ScreenType::IPhone6);
    // Each case gives the titles in index order, with -1 for a button the sheet does not have.
    struct Case {
        std::string cancel, destructive;
        std::vector<std::string> others;
        std::vector<std::string> titles;
        int cancelIndex, destructiveIndex;
    } cases[] = {
        {"", "", {"Camera", "Albums"}, {"Camera", "Albums"}, -1, -1},
        {"Cancel", "Delete", {"One"}, {"Delete", "One", "Cancel"}, 2, 0},
        {"Cancel", "", {}, {"Cancel"}, 0, -1},
    };
    for (const auto& c : cases) {
        ActionSheet s("", delegate, c.cancel, c.destructive, c.others);
        ASSERT_EQ(s.numberOfButtons(), int(c.titles.size()));
        for (int i = 0; i < s.numberOfButtons(); ++i) EXPECT_EQ(s.buttonTitleAtIndex(i), c.titles[std::size_t(i)]);
        EXPECT_EQ(s.cancelButtonIndex(), c.cancelIndex);
        EXPECT_EQ(s.destructiveButtonIndex(), c.destructiveIndex);
    }
    // An added button goes before the cancel button.
    ActionSheet s("", delegate, "Cancel", "", {"One"});
    // One is 0 and Cancel was 1; the new button takes 1 and moves Cancel to 2, so the cancel index
    // has to be read again after adding.
    EXPECT_EQ(s.addButtonWithTitle("Two"), 1);
    EXPECT_EQ(s.cancelButtonIndex(), 2);
    EXPECT_EQ(s.buttonTitleAtIndex(2), "Cancel");
}

TEST_F(ActionSheets, ATapOnAButtonDismissesThenTellsItsIndex) {
    start(ScreenType::IPhone6);
    auto s = cameraOrAlbums();
    s->showFromRect({55, 50, 100, 50}, *anchor, true);
    layout();
    ASSERT_TRUE(s->isVisible());
    EXPECT_EQ(ActionSheet::visibleSheet(), s);
    // Albums, the second button, so the delegate should hear index 1.
    tap(*s->buttons()[1]);
    EXPECT_EQ(delegate->clicks, (std::vector<int>{1}));
    // The sheet is off screen before the delegate is told, so a delegate may act as if it were
    // gone.
    EXPECT_FALSE(delegate->visibleAtClick);
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(s->superviewPtr(), nullptr);
}

TEST_F(ActionSheets, ATapOutsideDismissesWithNoIndexOrTheCancelIndex) {
    start(ScreenType::IPad);
    auto s = cameraOrAlbums();
    s->showFromRect({55, 50, 100, 50}, *anchor, true);
    layout();
    // A point well away from both the anchor and the sheet beside it.
    tap(Point{900, 700});
    EXPECT_FALSE(s->isVisible());
    EXPECT_TRUE(delegate->clicks.empty());
    // With no cancel button there is no index to report, so the delegate gets the cancel call
    // instead of a click.
    EXPECT_EQ(delegate->cancels, 1);
    auto withCancel = std::make_shared<ActionSheet>("Title", delegate, "Cancel", "", std::vector<std::string>{"One"});
    withCancel->showInView(*root->view());
    layout();
    tap(Point{5, 5});
    // One is 0 and Cancel is 1. The list was empty until now, so this entry comes from the tap
    // outside.
    EXPECT_EQ(delegate->clicks, (std::vector<int>{1}));
    // A tap inside the box but on no button keeps it.
    auto again = cameraOrAlbums();
    // The title gives the box a strip above the buttons; the tap lands there, 5 points below the
    // top edge.
    again->setTitle("Avatar");
    again->showInView(*root->view());
    layout();
    Rect box = frameInWindow(*again->boxView());
    tap(Point{box.midX(), box.minY() + 5});
    EXPECT_TRUE(again->isVisible());
}

TEST_F(ActionSheets, OnThePadBesideTheRectOnPhonesAtTheBottom) {
    start(ScreenType::IPad);
    auto s = cameraOrAlbums();
    s->showFromRect({55, 50, 100, 50}, *anchor, true);
    layout();
    // The rectangle is given in the anchor's coordinates. The anchor sits at 40, 60, so 55, 50
    // becomes 95, 110 in the window.
    Rect rectInWindow{95, 110, 100, 50};
    Rect box = frameInWindow(*s->boxView());
    // Without a title the box is just its two buttons and one point more.
    EXPECT_EQ(box.size, (Size{ActionSheet::kBoxWidth, 2 * ActionSheet::kButtonHeight + 1}));
    EXPECT_FALSE(box.intersects(rectInWindow));
    EXPECT_TRUE(window().bounds().contains(box));
    EXPECT_LT(colorDistance(pixelAt({900, 700}), Color::white()), 0.05);  // no dimming
    // Put away before start() replaces the window it is shown in.
    s->dismiss();

    start(ScreenType::IPhone6);
    auto phone = cameraOrAlbums();
    phone->showFromRect({55, 50, 100, 50}, *anchor, true);
    layout();
    Rect b = window().bounds();
    Rect pbox = frameInWindow(*phone->boxView());
    EXPECT_DOUBLE_EQ(pbox.maxY(), b.maxY() - ActionSheet::kMargin);
    // Centred in the window although the rectangle lies to the left: on a phone the rectangle does
    // not place the sheet.
    EXPECT_DOUBLE_EQ(pbox.midX(), b.midX());
    // The same page is white where nothing dims it, so a clear distance from white in the corner
    // means the dimming is there.
    EXPECT_GT(colorDistance(pixelAt({5, 5}), Color::white()), 0.2);  // dimmed
}

TEST_F(ActionSheets, ANewSheetTakesThePlaceOfTheOneShown) {
    start(ScreenType::IPhone6);
    auto first = cameraOrAlbums();
    first->showInView(*root->view());
    auto second = cameraOrAlbums();
    second->showInView(*root->view());
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    // Being replaced is not a choice: the first sheet goes without reporting a button.
    EXPECT_TRUE(delegate->clicks.empty());
    // A view outside any window shows nothing.
    auto loose = std::make_shared<View>(Rect{0, 0, 10, 10});
    // The loose view has no window, so there is nowhere to put the sheet and the call leaves it
    // hidden.
    auto third = cameraOrAlbums();
    third->showFromRect({0, 0, 5, 5}, *loose, true);
    EXPECT_FALSE(third->isVisible());
}

}  // namespace sheettest
