// The toolbar: its items laid out with flexible and fixed spaces, taps and
// enabled state, a momentary segmented control as a custom view, and the
// input accessory view of text fields and text views, shown above the
// keyboard while the input is first responder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Keyboard.h"
#include "ui/SegmentedControl.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "ui/Toolbar.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

using namespace ui;

namespace toolbartest {

// Puts a toolbar on the test screen and checks the frames, superviews and action calls that
// follow. The fixture's helper builds the same three-item bar for every test, and the actions
// write to a list the test owns, so one comparison shows both which items fired and in what order.
// Two tests show the bar as ordinary content; the last hands bars to text inputs and follows them
// through the shared keyboard as first responder status moves. Frames are read after layout()
// whenever the items have changed.
class ToolbarTest : public ui::testing::ScreenTest {
protected:
    // The form's bar: momentary previous/next, a flexible space, Done.
    std::shared_ptr<Toolbar> accessoryBar(std::vector<std::string>& calls, std::shared_ptr<SegmentedControl>& seg) {
        auto bar = std::make_shared<Toolbar>();
        bar->setTranslucent(true);
        // The bar has no superview yet, so this call has to find a width by itself; the layout
        // test checks that it took the window's.
        bar->sizeToFit();
        seg = std::make_shared<SegmentedControl>(std::vector<std::string>{"Previous", "Next"});
        seg->setMomentary(true);
        seg->sizeToFit();
        // The list is captured by reference, so the caller's vector has to outlive any tap on the
        // bar. The index is read inside the action because a momentary control drops its selection
        // afterwards.
        seg->addAction([&calls](Control& c, const Event*) {
            calls.push_back("segment " + std::to_string(static_cast<SegmentedControl&>(c).selectedSegmentIndex()));
        }, ControlEventValueChanged);
        auto done = BarButtonItem::titled("Done", BarButtonItemStyle::Done);
        done->setAction([&calls](BarButtonItem&) { calls.push_back("done"); });
        // The order is relied on by index in the tests: 0 is the segmented control, 1 the space, 2
        // Done.
        bar->setItems({std::make_shared<BarButtonItem>(seg), BarButtonItem::flexibleSpace(), done});
        return bar;
    }
};

TEST_F(ToolbarTest, FlexibleSpacesShareTheRestAndFixedOnesKeepTheirWidth) {
    std::vector<std::string> calls;
    std::shared_ptr<SegmentedControl> seg;
    auto bar = accessoryBar(calls, seg);
    showView(bar);
    EXPECT_EQ(bar->frame().size, (Size{window().bounds().width(), Toolbar::kHeight})) << "sized before it had a superview";
    bar->sizeToFit();
    layout();
    double w = bar->bounds().width();
    // Titled items are shown as a Button, but viewForItem gives a plain view; if the cast fails
    // the pointer is null and the ASSERT ends the test before it is used.
    auto done = std::dynamic_pointer_cast<Button>(bar->viewForItem(bar->items()[2]));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->currentTitle(), "Done");
    EXPECT_EQ(done->accessibilityIdentifier(), "toolbar-item-2");
    EXPECT_EQ(bar->viewForItem(bar->items()[0]), seg);
    EXPECT_FALSE(bar->viewForItem(bar->items()[1])) << "a space has no view";
    EXPECT_DOUBLE_EQ(seg->frame().minX(), Toolbar::kSideMargin);
    EXPECT_DOUBLE_EQ(seg->frame().midY(), Toolbar::kHeight / 2);
    // The one flexible space takes all the width left over, so the control stays at the left
    // margin and Done is pushed to the right one.
    EXPECT_DOUBLE_EQ(done->frame().maxX(), w - Toolbar::kSideMargin);

    // Two flexible spaces around a fixed one centre it; without any the items sit from the left.
    auto a = BarButtonItem::titled("A"), b = BarButtonItem::titled("B");
    auto fixed = BarButtonItem::fixedSpace(30);
    bar->setItems({BarButtonItem::flexibleSpace(), a, fixed, b, BarButtonItem::flexibleSpace()});
    layout();
    auto va = bar->viewForItem(a), vb = bar->viewForItem(b);
    ASSERT_TRUE(va && vb);
    // The fixed space counts as an item of its own, with a gap on either side: A, gap, 30, gap, B.
    EXPECT_DOUBLE_EQ(vb->frame().minX() - va->frame().maxX(), 30 + 2 * Toolbar::kItemGap);
    // Both flexible spaces get the same share, so the middle of the A to B group is the middle of
    // the bar. The tolerance absorbs floating-point rounding.
    EXPECT_NEAR((va->frame().minX() + vb->frame().maxX()) / 2, w / 2, 1e-9);
    bar->setItems({a, b});
    layout();
    EXPECT_DOUBLE_EQ(bar->viewForItem(a)->frame().minX(), Toolbar::kSideMargin);
    // The test still holds the control through seg, so the null superview shows that setItems
    // detached it, not that it was destroyed.
    EXPECT_EQ(seg->superviewPtr(), nullptr) << "a dropped item's view leaves the bar";
}

TEST_F(ToolbarTest, ItemsSendTheirActionsWhileEnabledAndChangesShowAtOnce) {
    std::vector<std::string> calls;
    std::shared_ptr<SegmentedControl> seg;
    auto bar = accessoryBar(calls, seg);
    showView(bar);
    layout();
    auto item = bar->items()[2];
    auto done = std::dynamic_pointer_cast<Button>(bar->viewForItem(item));
    ASSERT_TRUE(done);
    tap(*done);
    // The momentary control reports the segment, then shows none selected.
    tap(Point{centerOf(*seg).x - seg->frame().width() / 4, centerOf(*seg).y});
    // The tap fell a quarter of the width left of centre, the middle of the first of two segments.
    // The action saw index 0; read after the touch, the selection is already gone.
    EXPECT_EQ(seg->selectedSegmentIndex(), SegmentedControl::kNoSegment);
    seg->setEnabledForSegment(false, 1);
    // A quarter of the width right of centre is the middle of segment 1, now disabled, so no
    // "segment 1" joins the list.
    tap(Point{centerOf(*seg).x + seg->frame().width() / 4, centerOf(*seg).y});
    EXPECT_EQ(calls, (std::vector<std::string>{"done", "segment 0"}));

    // The change is made on the item, yet the button already in the bar must follow with no
    // layout() in between.
    item->setEnabled(false);
    EXPECT_FALSE(done->isEnabled());
    tap(*done);
    EXPECT_EQ(calls.size(), 2u);
    item->setEnabled(true);
    item->setTitle("Finish");
    layout();
    // The view is looked up again because a changed title may give the item a new button; the old
    // pointer is not relied on.
    auto again = std::dynamic_pointer_cast<Button>(bar->viewForItem(item));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->currentTitle(), "Finish");
    tap(*again);
    // The last entry before this tap was "segment 0", so finding "done" here proves that the tap
    // got through.
    EXPECT_EQ(calls.back(), "done");
    // Spaces take no taps even with an action.
    auto space = BarButtonItem::flexibleSpace();
    int spaceTaps = 0;
    space->setAction([&spaceTaps](BarButtonItem&) { ++spaceTaps; });
    // Calling the item directly goes round the view, so it is the space itself that has to refuse,
    // not just the lack of anything to tap.
    space->sendAction();
    EXPECT_EQ(spaceTaps, 0);
    EXPECT_TRUE(space->title().empty());
}

TEST_F(ToolbarTest, TheFirstRespondersAccessoryViewSitsAboveTheKeyboard) {
    std::vector<std::string> calls;
    std::shared_ptr<SegmentedControl> seg1, seg2;
    auto fieldBar = accessoryBar(calls, seg1), viewBar = accessoryBar(calls, seg2);
    auto root = std::make_shared<View>(window().bounds());
    auto field = std::make_shared<TextField>(Rect{20, 20, 200, 30});
    auto plain = std::make_shared<TextField>(Rect{20, 60, 200, 30});
    auto text = std::make_shared<TextView>(Rect{20, 100, 200, 80});
    field->setInputAccessoryView(fieldBar);
    text->setInputAccessoryView(viewBar);
    for (auto& v : std::vector<std::shared_ptr<View>>{field, plain, text}) root->addSubview(v);
    showView(root);
    EXPECT_EQ(fieldBar->superviewPtr(), nullptr) << "not shown before editing";

    // Read before any input is edited and used below as the expected position, so the keyboard
    // must report the same frame hidden as shown.
    Rect keys = Keyboard::shared().frame();
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_EQ(Keyboard::shared().accessoryView(), fieldBar);
    // The bar goes into the window's overlay and not into the field's own tree, which is why its
    // position is compared in window coordinates.
    EXPECT_EQ(fieldBar->superviewPtr(), window().overlayView().get());
    EXPECT_EQ(frameInWindow(*fieldBar), (Rect{0, keys.minY() - Toolbar::kHeight, window().bounds().width(), Toolbar::kHeight}));
    // Its items take taps over the content below.
    tap(*fieldBar->viewForItem(fieldBar->items()[2]));
    EXPECT_EQ(calls, (std::vector<std::string>{"done"}));

    // Moving to the text view swaps the bars; to a field without one removes it.
    ASSERT_TRUE(text->becomeFirstResponder());
    EXPECT_EQ(fieldBar->superviewPtr(), nullptr);
    EXPECT_EQ(viewBar->superviewPtr(), window().overlayView().get());
    EXPECT_DOUBLE_EQ(frameInWindow(*viewBar).maxY(), keys.minY());
    ASSERT_TRUE(plain->becomeFirstResponder());
    EXPECT_EQ(viewBar->superviewPtr(), nullptr);
    EXPECT_FALSE(Keyboard::shared().accessoryView());
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(fieldBar->superviewPtr());
    // Given while editing, a new accessory shows at once; resigning hides it with the keyboard.
    auto other = std::make_shared<Toolbar>();
    // No size is set on this bar, and the field is already first responder; it must replace the
    // old bar and have the standard height without another focus change.
    field->setInputAccessoryView(other);
    EXPECT_EQ(fieldBar->superviewPtr(), nullptr);
    EXPECT_EQ(Keyboard::shared().accessoryView(), other);
    EXPECT_DOUBLE_EQ(other->frame().height(), Toolbar::kHeight);
    // Resigning also leaves the shared keyboard hidden and without an accessory for whatever test
    // runs next.
    field->resignFirstResponder();
    EXPECT_FALSE(Keyboard::shared().isVisible());
    EXPECT_EQ(other->superviewPtr(), nullptr);
    EXPECT_FALSE(Keyboard::shared().accessoryView());
}

}  // namespace toolbartest
