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

class Source : public PickerViewDataSource, public PickerViewDelegate {
public:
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
        offered.emplace_back(row, component);
        if (!customViews) return nullptr;
        auto v = reusing ? reusing : std::make_shared<View>();
        v->setTag(row);
        return v;
    }
    void didSelectRow(PickerView&, int row, int component) override { selections.emplace_back(row, component); }
};

class PickerTest : public ui::testing::ScreenTest {
protected:
    std::shared_ptr<Source> source = std::make_shared<Source>();
    std::shared_ptr<PickerView> picker;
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
        double y = column->contentOffset().y + column->bounds().size.height / 2;
        for (int r = 0; r < picker->numberOfRowsInComponent(component); ++r) {
            auto v = picker->viewForRow(r, component);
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
    EXPECT_EQ(rowUnderMarker(0), 0);
    EXPECT_EQ(picker->viewForRow(1, 0)->frame(), (Rect{0, 20, 100, 20}));
    EXPECT_EQ(titleOf(2, 1), "1:2");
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
    source->customViews = true;
    make({50});
    picker->selectRow(40, 0, false);
    auto v = picker->viewForRow(40, 0);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->tag(), 40);
    EXPECT_FALSE(picker->viewForRow(0, 0)) << "rows off screen are not shown";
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
    EXPECT_EQ(picker->selectedRowInComponent(5), -1);
    picker->selectRow(2, 0, false);
    EXPECT_EQ(picker->selectedRowInComponent(0), -1);
    EXPECT_TRUE(source->offered.size() == 3u);
}

TEST_F(PickerTest, ReloadWithFewerRowsKeepsAValidSelection) {
    make({10});
    picker->selectRow(8, 0, false);
    source->rows = {3};
    picker->reloadComponent(0);
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);
    EXPECT_EQ(rowUnderMarker(0), 2);
    source->rows = {0};
    picker->reloadAllComponents();
    EXPECT_EQ(picker->selectedRowInComponent(0), -1);
    source->rows = {5, 5};
    picker->reloadAllComponents();
    EXPECT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
}

}  // namespace
