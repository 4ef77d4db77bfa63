// The wheel picker: components side by side, rows under the centre marker,
// custom row views, reloads, programmatic and dragged selection on the manual clock.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/ClassRegistry.h"
#include "ui/Label.h"
#include "ui/PickerView.h"
#include "ui/ScrollView.h"
#include "ui/testing/ScreenTest.h"

namespace {

using namespace ui;

// Runs a wheel picker against a fake that is both its data source and its delegate, and checks
// where the rows come to rest. Source answers row counts from a vector the tests may change, and
// records the rows it is asked to show and told were selected. PickerTest fills Source, attaches
// it and shows the picker, then reads the geometry back through a component's scroll view.
// PickerGestureTest starts from one component of 50 rows and steps the clock until the wheel stops
// before comparing offset, selection and recorded calls.
class Source : public PickerViewDataSource, public PickerViewDelegate {
public:
    // One entry per component holding its row count, so {10, 4} is two components. Tests that
    // change it after make() follow with a reload.
    std::vector<int> rows{10};
    double rowHeight = 20;
    bool customViews = false;
    std::vector<std::pair<int, int>> selections;  // (row, component)
    std::vector<std::pair<int, int>> offered;
    int numberOfComponentsInPickerView(PickerView&) override { return int(rows.size()); }
    int numberOfRowsInComponent(PickerView&, int component) override { return rows[std::size_t(component)]; }
    double rowHeightForComponent(PickerView&, int) override { return rowHeight; }
    std::string titleForRow(PickerView&, int row, int component) override {
        return std::to_string(component) + ":" + std::to_string(row);
    }
    std::shared_ptr<View> viewForRow(PickerView&, int row, int component, std::shared_ptr<View> reusing) override {
        // Recorded before the customViews check, so the list fills even when the answer is
        // nullptr.
        offered.emplace_back(row, component);
        // With nullptr the picker falls back to titleForRow in a Label, which is what titleOf
        // reads.
        if (!customViews) return nullptr;
        auto v = reusing ? reusing : std::make_shared<View>(Rect{0, 0, 60, 10});
        // A reused view still carries the tag of its former row, so the tag is written on both
        // paths.
        v->setTag(row);
        return v;
    }
    void didSelectRow(PickerView&, int row, int component) override { selections.emplace_back(row, component); }
};

class PickerTest : public ui::testing::ScreenTest {
protected:
    std::shared_ptr<Source> source = std::make_shared<Source>();
    std::shared_ptr<PickerView> picker;
    // Source is filled before it is attached, so the first layout already sees these counts. The
    // default frame puts the marker's centre at window y 50 + 100 / 2 = 100, where the gesture
    // tests touch.
    void make(std::vector<int> rows, Rect frame = {100, 50, 200, 100}) {
        source->rows = std::move(rows);
        picker = std::make_shared<PickerView>(frame);
        picker->setDataSource(source);
        picker->setDelegate(source);
        showView(picker);
        layout();
    }
    // The row whose view sits under the centre marker (picker coordinates).
    int rowUnderMarker(int component) {
        auto column = picker->componentView(component);
        // The marker's centre in content coordinates. With row 7 selected the offset is 100, so y
        // is 150, inside that row's 140 to 160.
        double y = column->contentOffset().y + column->bounds().size.height / 2;
        for (int r = 0; r < picker->numberOfRowsInComponent(component); ++r) {
            auto v = picker->viewForRow(r, component);
            // Off-screen rows have no view and are passed over. The range is half open, so a y on
            // a boundary belongs to the lower row alone.
            if (v && v->frame().minY() <= y && y < v->frame().maxY()) return r;
        }
        return -1;
    }
    std::string titleOf(int row, int component) {
        auto label = std::dynamic_pointer_cast<Label>(picker->viewForRow(row, component));
        return label ? label->text() : "<none>";
    }
};

TEST_F(PickerTest, ComponentsSideBySideWithRowsAtTheDelegatesHeight) {
    make({10, 4});
    ASSERT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->numberOfRowsInComponent(1), 4);
    EXPECT_EQ(picker->componentView(0)->frame(), (Rect{0, 0, 100, 100}));
    EXPECT_EQ(picker->componentView(1)->frame(), (Rect{100, 0, 100, 100}));
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    // Row 0 can reach the centre only with a negative offset: -40 + 50 = 10, inside 0 to 20.
    EXPECT_EQ(rowUnderMarker(0), 0);
    EXPECT_EQ(picker->viewForRow(1, 0)->frame(), (Rect{0, 20, 100, 20}));
    EXPECT_EQ(titleOf(2, 1), "1:2");
    // The marker is one row high and centred: (100 - 20) / 2 = 40. It spans both components.
    EXPECT_EQ(picker->markerView()->frame(), (Rect{0, 40, 200, 20}));
    EXPECT_TRUE(ClassRegistry::shared().create("PickerView") != nullptr);
}

TEST_F(PickerTest, SelectRowPutsItUnderTheMarkerWithoutTellingTheDelegate) {
    make({10});
    picker->selectRow(7, 0, false);
    EXPECT_EQ(picker->selectedRowInComponent(0), 7);
    EXPECT_EQ(rowUnderMarker(0), 7);
    picker->selectRow(99, 0, false);
    EXPECT_EQ(picker->selectedRowInComponent(0), 9) << "clamped to the last row";
    EXPECT_TRUE(source->selections.empty());
}

TEST_F(PickerTest, CustomRowViewsAreReusedAndOnlyValidRowsOffered) {
    // Set before make(), because the first layout already asks for row views.
    source->customViews = true;
    make({50});
    picker->selectRow(40, 0, false);
    auto v = picker->viewForRow(40, 0);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->tag(), 40);
    // The column is 200 wide here, so x is (200 - 60) / 2 = 70, and (20 - 10) / 2 = 5 is added to
    // the row's top at 800.
    EXPECT_EQ(v->frame(), (Rect{70, 40 * 20 + 5, 60, 10})) << "a view of its own size sits centred in its row";
    EXPECT_FALSE(picker->viewForRow(0, 0)) << "rows off screen are not shown";
    // On the last row the offset is 940 and the visible area reaches 1040, past the content's end
    // at 1000. No row may be asked for in that gap.
    picker->selectRow(49, 0, false);
    for (auto [row, component] : source->offered) {
        EXPECT_GE(row, 0);
        EXPECT_LT(row, 50);
    }
}

TEST_F(PickerTest, EmptyComponentHasNoSelection) {
    make({0, 3});
    EXPECT_EQ(picker->selectedRowInComponent(0), -1);
    EXPECT_EQ(picker->selectedRowInComponent(1), 0);
    // There is no component 5; the answer is the same -1 as for an empty one.
    EXPECT_EQ(picker->selectedRowInComponent(5), -1);
    picker->selectRow(2, 0, false);
    EXPECT_EQ(picker->selectedRowInComponent(0), -1);
    // The three calls are the rows of component 1, which all fit on screen. The empty component
    // adds none, even after selectRow.
    EXPECT_TRUE(source->offered.size() == 3u);
}

TEST_F(PickerTest, ReloadWithFewerRowsKeepsAValidSelection) {
    make({10});
    picker->selectRow(8, 0, false);
    source->rows = {3};
    picker->reloadComponent(0);
    // Row 8 is gone, so the selection falls back to the last of the three rows.
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);
    EXPECT_EQ(rowUnderMarker(0), 2);
    source->rows = {0};
    picker->reloadAllComponents();
    EXPECT_EQ(picker->selectedRowInComponent(0), -1);
    // Going from no rows to some starts again at row 0. The component count changes as well, which
    // is why everything is reloaded.
    source->rows = {5, 5};
    picker->reloadAllComponents();
    EXPECT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
}

// ---- The pilot's gestures

class PickerGestureTest : public PickerTest {
protected:
    void SetUp() override {
        PickerTest::SetUp();
        make({50});
    }
    std::shared_ptr<ScrollView> column() { return picker->componentView(0); }
    // Steps the clock until the wheel stops.
    void rest() {
        // At most 600 steps, ten seconds of clock time, so a wheel that never stops fails the
        // later check instead of hanging the test.
        for (int i = 0; i < 600 && (column()->isDecelerating() || column()->isScrollAnimating()); ++i) step(1.0 / 60);
        layout();
    }
    // Where the wheel rests: the selected row under the marker, on a whole row, told once.
    void expectSettledOn(int row) {
        EXPECT_FALSE(column()->isDecelerating() || column()->isScrollAnimating());
        EXPECT_EQ(picker->selectedRowInComponent(0), row);
        EXPECT_EQ(rowUnderMarker(0), row);
        // A row's centre is at row * 20 + 10, and half the picker's height is 50, hence row * 20 -
        // 40: row 2 rests at offset 0.
        EXPECT_DOUBLE_EQ(column()->contentOffset().y, row * 20.0 - 40);
        // An assertion, since the next line indexes the first entry. Tests that select more than
        // once must clear the list in between.
        ASSERT_EQ(source->selections.size(), 1u);
        EXPECT_EQ(source->selections[0], (std::pair<int, int>{row, 0}));
    }
    // Compares with the row counts at the time of the call, so a test that shrinks a component
    // clears the offered list first.
    void expectOnlyValidRowsOffered() {
        for (auto [row, component] : source->offered) {
            EXPECT_GE(row, 0);
            EXPECT_LT(row, picker->numberOfRowsInComponent(component));
        }
    }
};

TEST_F(PickerGestureTest, DragScrollsTheRowsAndTheReleaseSnapsUnderTheMarker) {
    // A slow drag up by a little more than three rows.
    touchDown({150, 100});
    // 67 points over one second is 3.35 rows at a slow, even speed.
    for (int i = 1; i <= 20; ++i) {
        step(0.05);
        touchMove({150, 100 - 67.0 * i / 20});
    }
    // Following the finger exactly would give -40 + 67 = 27, so up to 7 points may go missing
    // before this fails.
    EXPECT_GT(column()->contentOffset().y, 3 * 20.0 - 40) << "the rows follow the finger";
    EXPECT_TRUE(source->selections.empty());
    step(0.05);
    touchUp({150, 100 - 67});
    rest();
    int row = picker->selectedRowInComponent(0);
    EXPECT_GE(row, 3);
    expectSettledOn(row);
}

TEST_F(PickerGestureTest, FlingDeceleratesOnTheClockThenSelectsOnce) {
    column()->dragBegan();
    column()->dragMoved({0, -10});
    column()->dragEnded({0, -600});  // finger moving up at 600 pt/s
    EXPECT_TRUE(column()->isDecelerating());
    step(0.2);
    EXPECT_TRUE(source->selections.empty()) << "nothing is chosen while the wheel turns";
    // A fling leaves the old selection in place until the wheel rests, whereas an animated
    // selectRow reports its target at once.
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    rest();
    int row = picker->selectedRowInComponent(0);
    EXPECT_GT(row, 5);
    EXPECT_LT(row, 49);
    expectSettledOn(row);
}

TEST_F(PickerGestureTest, FlingsAndDragsStopAtBothEnds) {
    struct Case { const char* name; double move, velocity; int row; };
    const Case cases[] = {
        {"fling past the last row", -100, -8000, 49},
        {"fling past the first row", 100, 8000, 0},
        {"drag far past the last row", -2000, 0, 49},
        {"drag past the first row", 300, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts two rows short of the end being tested, so that settling there is a change of
        // selection the delegate must hear about.
        picker->selectRow(c.row == 0 ? 2 : 47, 0, false);
        source->selections.clear();
        column()->dragBegan();
        column()->dragMoved({0, c.move});
        column()->dragEnded({0, c.velocity});
        rest();
        expectSettledOn(c.row);
    }
    expectOnlyValidRowsOffered();
}

TEST_F(PickerGestureTest, AnimatedSelectTurnsOverTheClockWithoutDidSelect) {
    picker->selectRow(10, 0, true);
    EXPECT_EQ(picker->selectedRowInComponent(0), 10);
    step(0.1);
    double y = column()->contentOffset().y;
    // Strictly between the start at -40 and the target at 160: the wheel is under way, neither
    // waiting nor already there.
    EXPECT_GT(y, -40);
    EXPECT_LT(y, 10 * 20.0 - 40);
    rest();
    EXPECT_DOUBLE_EQ(column()->contentOffset().y, 10 * 20.0 - 40);
    EXPECT_EQ(rowUnderMarker(0), 10);
    EXPECT_TRUE(source->selections.empty());
}

TEST_F(PickerGestureTest, TapOnARowTurnsItUnderTheMarker) {
    // Row 0 is under the marker at window y 100, so y 140 falls on row 2. Unlike selectRow, a tap
    // is reported to the delegate.
    tap(Point{150, 100 + 2 * 20});  // two rows below the marker
    rest();
    expectSettledOn(2);
}

TEST_F(PickerGestureTest, TouchThatStopsAFlingSettlesOnAWholeRow) {
    column()->dragBegan();
    column()->dragMoved({0, -10});
    column()->dragEnded({0, -1500});
    step(0.15);
    // If the wheel had already stopped, the tap would no longer test the interruption.
    ASSERT_TRUE(column()->isDecelerating());
    tap(Point{150, 100});
    rest();
    int row = picker->selectedRowInComponent(0);
    EXPECT_GT(row, 0);
    expectSettledOn(row);
}

TEST_F(PickerGestureTest, EmptyComponentIgnoresDrags) {
    source->rows = {0};
    picker->reloadAllComponents();
    // Drops the rows offered during SetUp, so that whatever is left at the end came from the empty
    // component.
    source->offered.clear();
    column()->dragBegan();
    column()->dragMoved({0, -50});
    column()->dragEnded({0, -1000});
    rest();
    tap(Point{150, 100});
    rest();
    EXPECT_TRUE(source->selections.empty());
    EXPECT_TRUE(source->offered.empty());
    EXPECT_EQ(picker->selectedRowInComponent(0), -1);
}

TEST_F(PickerGestureTest, ReloadWithFewerRowsWhileTurningKeepsAValidRow) {
    column()->dragBegan();
    column()->dragMoved({0, -10});
    column()->dragEnded({0, -3000});
    step(0.1);
    // The rows shrink to 80 points of content while the fling may already be well beyond that.
    source->rows = {4};
    source->offered.clear();
    picker->reloadComponent(0);
    rest();
    int row = picker->selectedRowInComponent(0);
    EXPECT_GE(row, 0);
    EXPECT_LT(row, 4);
    EXPECT_EQ(rowUnderMarker(0), row);
    expectOnlyValidRowsOffered();
}

}  // namespace
