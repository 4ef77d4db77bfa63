// Tables: sections and their geometry, cell reuse while scrolling, reloads,
// animated updates, selection by touch, swipe-to-delete.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/LayoutResource.h"
#include "ui/TableView.h"
#include "ui/testing/ScreenTest.h"

namespace {

using namespace ui;

// Runs a table view against an in-memory model that is both its data source and its delegate. Each
// test fills the model's rows, calls make() to register the cell class, show the table and load
// it, and then scrolls, edits or touches the table. Cells come back through the model, which
// dequeues them under "row" and sets their text, while the cell class counts how many were built
// and reused. The model's rows must be changed before the table is told of an insertion or
// deletion, because the table checks its row counts against them.
class CountingCell : public TableViewCell {
public:
    // Static, so it outlives a single test; make() sets it back to zero before a table exists.
    static inline int made = 0;
    CountingCell() : TableViewCell(TableViewCellStyle::Subtitle) { ++made; }
    int reused = 0;
    void prepareForReuse() override {
        TableViewCell::prepareForReuse();
        ++reused;
    }
};

// Serves the table from plain vectors and logs what the table reports. The table shows changes to
// the rows only after a reload or an update call.
class Model : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<std::vector<std::string>> rows;
    // May be shorter than the rows: a section with no entry, or an empty one, has no title.
    std::vector<std::string> headers, footers;
    std::vector<IndexPath> selectedLog, deletedLog;
    std::vector<IndexPath> displayed;
    // Answers whether the model can commit an edit; with false and no row actions, rows cannot be
    // swiped.
    bool commits = true;
    double height = 44;
    int numberOfSectionsInTableView(TableView&) override { return int(rows.size()); }
    int tableViewNumberOfRowsInSection(TableView&, int s) override { return int(rows[s].size()); }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& tv, const IndexPath& ip) override {
        auto cell = tv.dequeueReusableCell("row", ip);
        // Set on each request, since a reused cell may still carry the text of the row it showed
        // before.
        cell->textLabel()->setText(rows[ip.section][ip.row]);
        return cell;
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int s) override {
        // The bounds check comes first, because tests that use no titles leave the vector empty.
        if (s < int(headers.size()) && !headers[s].empty()) return headers[s];
        return std::nullopt;
    }
    std::optional<std::string> tableViewTitleForFooterInSection(TableView&, int s) override {
        if (s < int(footers.size()) && !footers[s].empty()) return footers[s];
        return std::nullopt;
    }
    double tableViewHeightForRowAtIndexPath(TableView&, const IndexPath&) override { return height; }
    bool implementsCommitEditingStyle() const override { return commits; }
    void tableViewCommitEditingStyle(TableView& tv, TableViewCellEditingStyle, const IndexPath& ip) override {
        deletedLog.push_back(ip);
        // The row leaves the model before deleteRows, so that the new count agrees: five rows less
        // one must be four.
        rows[ip.section].erase(rows[ip.section].begin() + ip.row);
        tv.deleteRows({ip}, TableViewRowAnimation::Fade);
    }
    void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& ip) override { selectedLog.push_back(ip); }
    void tableViewWillDisplayCell(TableView&, TableViewCell&, const IndexPath& ip) override { displayed.push_back(ip); }
};

// Numbers from zero, so the text names the original row index: numbered(3) ends with "row 2". This
// lets a test tell which row moved where.
std::vector<std::string> numbered(int n, const std::string& prefix = "row ") {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back(prefix + std::to_string(i));
    return v;
}

class TableTest : public ui::testing::ScreenTest {
protected:
    std::shared_ptr<TableView> tv;
    std::shared_ptr<Model> model = std::make_shared<Model>();
    // The model's rows must be filled before this call. The cell class is registered before the
    // reload because loading rows dequeues "row".
    void make(TableViewStyle style = TableViewStyle::Plain, Rect frame = {0, 0, 320, 220}) {
        CountingCell::made = 0;
        tv = std::make_shared<TableView>(frame, style);
        tv->registerClass<CountingCell>("row");
        tv->setDataSource(model);
        tv->setDelegate(model);
        showView(tv);
        tv->reloadData();
    }
    std::string textAt(const IndexPath& ip) {
        auto c = tv->cellForRowAtIndexPath(ip);
        return c ? c->textLabel()->text() : "<none>";
    }
};

TEST_F(TableTest, SectionsLayOutHeadersRowsAndFooters) {
    model->rows = {numbered(3), numbered(2), {}};
    model->headers = {"First", "", "Empty"};
    model->footers = {"", "Note", ""};
    make(TableViewStyle::Plain);
    ASSERT_EQ(tv->numberOfSections(), 3);
    EXPECT_EQ(tv->numberOfRowsInSection(0), 3);
    EXPECT_EQ(tv->numberOfRowsInSection(2), 0);
    EXPECT_EQ(tv->rectForHeaderInSection(0), (Rect{0, 0, 320, 22}));
    // Row 2 follows the 22-point header and two rows of 44, so it starts at 110.
    EXPECT_EQ(tv->rectForRowAtIndexPath({0, 2}), (Rect{0, 22 + 88, 320, 44}));
    EXPECT_EQ(tv->rectForHeaderInSection(1).size.height, 0);  // a plain section without a title has none
    EXPECT_EQ(tv->rectForRowAtIndexPath({1, 0}).origin.y, 22 + 132);
    EXPECT_EQ(tv->rectForFooterInSection(1), (Rect{0, 22 + 132 + 88, 320, 22}));
    // A section without rows still takes room for its titled header, so its rect is the header
    // alone, from 264 to 286.
    EXPECT_EQ(tv->rectForSection(2), (Rect{0, 22 + 132 + 88 + 22, 320, 22}));
    EXPECT_EQ(tv->contentSize().height, 22 + 132 + 88 + 22 + 22);
    // Point 72 less the header's 22 is 50, which falls in the second row, from 44 to 88.
    EXPECT_EQ(tv->indexPathForRowAtPoint({10, 22 + 50}), (IndexPath{0, 1}));
    EXPECT_FALSE(tv->indexPathForRowAtPoint({10, 5}));  // on the header
    auto header = tv->headerViewForSection(0);
    ASSERT_TRUE(header);
    auto title = std::dynamic_pointer_cast<Label>(header->viewWithTag(1));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "First");
    // A plain header floats at the top while its section shows.
    tv->setContentOffset({0, 60});
    EXPECT_DOUBLE_EQ(tv->headerViewForSection(0)->frame().origin.y, 60);
    // At this offset a floating header would span 150 to 172; the section's end at 154 pushes it
    // up to 132. The content is 286 tall, so 150 also lies beyond the usual last offset of 66, and
    // the setter takes it unchanged.
    tv->setContentOffset({0, 150});  // section 0 ends at 154: pushed up by the end of its section
    EXPECT_DOUBLE_EQ(tv->headerViewForSection(0)->frame().maxY(), 154);
}

TEST_F(TableTest, GroupedSectionsHaveGapsAndNoSeparatorAfterTheirLastRow) {
    model->rows = {numbered(2), numbered(1)};
    make(TableViewStyle::Grouped);
    EXPECT_DOUBLE_EQ(tv->rectForHeaderInSection(0).size.height, 36);
    EXPECT_DOUBLE_EQ(tv->rectForHeaderInSection(1).size.height, 18);
    EXPECT_DOUBLE_EQ(tv->rectForFooterInSection(0).size.height, 18);
    EXPECT_FALSE(tv->cellForRowAtIndexPath({0, 0})->separatorView()->isHidden());
    // The last row of each section hides its separator; the only row of section 1 is also its
    // last.
    EXPECT_TRUE(tv->cellForRowAtIndexPath({0, 1})->separatorView()->isHidden());
    EXPECT_TRUE(tv->cellForRowAtIndexPath({1, 0})->separatorView()->isHidden());
}

TEST_F(TableTest, CellsAreReusedWhileScrolling) {
    model->rows = {numbered(1000)};
    make();
    // 220 points of 44-point rows: five rows show.
    EXPECT_EQ(tv->visibleCells().size(), 5u);
    int madeAtStart = CountingCell::made;
    EXPECT_EQ(madeAtStart, 5);
    // Steps of 37 are shorter than a row, so rows enter gradually and often six overlap the view
    // at once instead of five.
    for (int y = 0; y <= 20000; y += 37) tv->setContentOffset({0, double(y)});
    tv->setContentOffset({0, 20000});
    EXPECT_LE(CountingCell::made, 7);  // a row or two more while rows overlap the edges
    auto paths = tv->indexPathsForVisibleRows();
    ASSERT_FALSE(paths.empty());
    // Row 454 starts at 19976, so it is cut by the top edge at 20000 but still counts as visible.
    EXPECT_EQ(paths.front().row, 20000 / 44);
    EXPECT_EQ(textAt(paths.front()), "row " + std::to_string(20000 / 44));
    // Every visible cell is in the table; queued ones are not.
    for (auto& c : tv->visibleCells()) EXPECT_EQ(c->superviewPtr(), tv.get());
    // No cell is lost: each is on screen or queued, and they were reused.
    EXPECT_EQ(int(tv->visibleCells().size() + tv->queuedCellCount("row")), CountingCell::made);
    for (auto& c : tv->visibleCells()) EXPECT_GE(std::static_pointer_cast<CountingCell>(c)->reused, 1);
    // Only the last 100 points hold rows, so three show, 997 to 999, where six showed before.
    tv->setContentOffset({0, tv->contentSize().height - 100});  // fewer rows show: the rest wait in the queue
    EXPECT_GE(tv->queuedCellCount("row"), 2u);
    // Without an index path the call hands out a waiting cell, which must already be out of the
    // view tree.
    auto queued = tv->dequeueReusableCell("row");
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->superviewPtr(), nullptr);
}

TEST_F(TableTest, ReloadDataAndReloadRowsShowTheNewData) {
    model->rows = {numbered(10)};
    make();
    model->rows[0][1] = "changed";
    // Changing the model alone leaves the shown cell as it was; the reload of that row brings in
    // the new text.
    EXPECT_EQ(textAt({0, 1}), "row 1");
    tv->reloadRows({{0, 1}}, TableViewRowAnimation::None);
    EXPECT_EQ(textAt({0, 1}), "changed");
    tv->setContentOffset({0, 200});
    model->rows = {numbered(3, "new ")};
    tv->reloadData();
    // Three rows are 132 points tall, less than the view's 220, so no offset but 0 is left.
    EXPECT_DOUBLE_EQ(tv->contentOffset().y, 0);  // the shorter content pulls the offset back
    EXPECT_EQ(tv->visibleCells().size(), 3u);
    EXPECT_EQ(textAt({0, 2}), "new 2");
    // An unregistered identifier gives a plain cell and a clear error, not a crash.
    auto c = tv->dequeueReusableCell("nobody", {0, 0});
    ASSERT_TRUE(c);
    ASSERT_TRUE(tv->lastError());
    EXPECT_NE(tv->lastError()->message.find("nobody"), std::string::npos);
}

TEST_F(TableTest, InsertAndDeleteRowsMoveTheCellsWithAnimation) {
    model->rows = {numbered(4)};
    make();
    // Kept by pointer to prove that updates move the existing cell instead of building another for
    // the row.
    auto row2 = tv->cellForRowAtIndexPath({0, 2});
    model->rows[0].insert(model->rows[0].begin(), "inserted");
    tv->insertRows({{0, 0}}, TableViewRowAnimation::Fade);
    EXPECT_EQ(textAt({0, 0}), "inserted");
    EXPECT_EQ(tv->cellForRowAtIndexPath({0, 3}), row2);  // the same cell, one row down
    // The index paths change at once, but the frame is checked only after the animation has had
    // time to finish.
    step(0.5);
    EXPECT_EQ(row2->frame().origin.y, 3 * 44);
    // This is the original "row 0", pushed to index 1 by the insertion. It is held so that its
    // removal from the table can be checked after the fade.
    auto gone = tv->cellForRowAtIndexPath({0, 1});
    model->rows[0].erase(model->rows[0].begin() + 1);
    tv->deleteRows({{0, 1}}, TableViewRowAnimation::Fade);
    EXPECT_EQ(tv->cellForRowAtIndexPath({0, 2}), row2);
    EXPECT_EQ(tv->numberOfRowsInSection(0), 4);
    step(0.5);
    EXPECT_EQ(gone->superviewPtr(), nullptr);  // faded out, then queued
    // A data source that does not match the update: reload and an error, no crash.
    tv->insertRows({{0, 0}});
    ASSERT_TRUE(tv->lastError());
    EXPECT_NE(tv->lastError()->message.find("invalid table update"), std::string::npos);
    EXPECT_EQ(tv->numberOfRowsInSection(0), 4);
    // Fetched again because after a reload the earlier pointer may belong to a cell showing
    // another row.
    row2 = tv->cellForRowAtIndexPath({0, 2});  // the reload dealt the cells out again
    // Batched updates.
    model->rows[0].erase(model->rows[0].begin());
    model->rows[0].push_back("last");
    // Either update alone would disagree with the model, which has four rows before and after.
    // Batched, they are checked together at endUpdates: 4 - 1 + 1 = 4.
    tv->beginUpdates();
    tv->deleteRows({{0, 0}});
    // Index 3 counts rows after the deletion: three remain at 0 to 2, so the new row goes to the
    // end.
    tv->insertRows({{0, 3}});
    tv->endUpdates();
    step(0.5);
    EXPECT_EQ(textAt({0, 3}), "last");
    // Deleting row 0 moves the kept cell from index 2 to 1.
    EXPECT_EQ(tv->cellForRowAtIndexPath({0, 1}), row2);
}

TEST_F(TableTest, TapSelectsRowsThroughTheDelegate) {
    model->rows = {numbered(5)};
    make();
    // Height 64 falls in row 1, which spans 44 to 88.
    tap({100, 44 + 20});
    ASSERT_EQ(model->selectedLog.size(), 1u);
    EXPECT_EQ(model->selectedLog[0], (IndexPath{0, 1}));
    EXPECT_EQ(tv->indexPathForSelectedRow(), (IndexPath{0, 1}));
    EXPECT_TRUE(tv->cellForRowAtIndexPath({0, 1})->isSelected());
    tap({100, 3 * 44 + 20});
    EXPECT_EQ(tv->indexPathForSelectedRow(), (IndexPath{0, 3}));
    EXPECT_FALSE(tv->cellForRowAtIndexPath({0, 1})->isSelected());
    // Selection by code calls no delegate.
    tv->selectRowAtIndexPath(IndexPath{0, 0}, false, TableViewScrollPosition::None);
    // Still two, from the two taps above.
    EXPECT_EQ(model->selectedLog.size(), 2u);
    tv->deselectRowAtIndexPath({0, 0}, false);
    EXPECT_FALSE(tv->indexPathForSelectedRow());
    // A drag over rows selects nothing.
    drag({100, 200}, {100, 20});
    EXPECT_EQ(model->selectedLog.size(), 2u);
    // A tap on a fling only stops it.
    model->rows = {numbered(200)};
    tv->reloadData();
    drag({100, 200}, {100, 20}, 0.1, 5);
    // Stops the test here if no fling is running, since the next tap would then select a row and
    // the later counts would mean nothing.
    ASSERT_TRUE(tv->isDecelerating());
    step(0.1);
    tap({100, 100});
    EXPECT_FALSE(tv->isDecelerating());
    EXPECT_EQ(model->selectedLog.size(), 2u);
    // The same tap at rest does select, which shows that the first one was used up by stopping the
    // fling.
    tap({100, 100});
    EXPECT_EQ(model->selectedLog.size(), 3u);
}

TEST_F(TableTest, SwipeShowsDeleteAndTheActionCommits) {
    model->rows = {numbered(5)};
    make();
    EXPECT_TRUE(tv->canSwipeRow({0, 2}));
    // Moves 130 points left and only 2 down, staying inside row 2, which spans 88 to 132, so it
    // reads as a swipe and not a scroll.
    drag({250, 2 * 44 + 22}, {120, 2 * 44 + 24}, 0.3, 10);
    ASSERT_EQ(tv->rowShowingActions(), (IndexPath{0, 2}));
    ASSERT_EQ(tv->rowActionButtons().size(), 1u);
    EXPECT_EQ(tv->rowActionButtons()[0]->currentTitle().value_or(""), "Delete");
    auto cell = tv->cellForRowAtIndexPath({0, 2});
    EXPECT_TRUE(cell->showingDeleteConfirmation());
    // The content slides left to uncover the button.
    EXPECT_LT(cell->contentView()->frame().origin.x, 0);
    EXPECT_TRUE(model->selectedLog.empty());
    // The button leads to the model's commit method, which erases the row and then has the table
    // delete it.
    tap(*tv->rowActionButtons()[0]);
    ASSERT_EQ(model->deletedLog.size(), 1u);
    EXPECT_EQ(model->deletedLog[0], (IndexPath{0, 2}));
    EXPECT_FALSE(tv->rowShowingActions());
    step(0.5);
    EXPECT_EQ(tv->numberOfRowsInSection(0), 4);
    // The rows below close the gap, so the former row 3 now answers at index 2.
    EXPECT_EQ(textAt({0, 2}), "row 3");
    // A tap elsewhere only closes the actions.
    ASSERT_TRUE(tv->showRowActions({0, 0}));
    // Lands on row 3, away from the open row 0; the tap is spent on closing and selects nothing.
    tap({100, 3 * 44 + 20});
    EXPECT_FALSE(tv->rowShowingActions());
    EXPECT_TRUE(model->selectedLog.empty());
    // Without a commit and without actions a row cannot be swiped.
    model->commits = false;
    EXPECT_FALSE(tv->canSwipeRow({0, 1}));
    EXPECT_FALSE(tv->showRowActions({0, 1}));
}

TEST_F(TableTest, ScrollToRowPlacesItAsAsked) {
    model->rows = {numbered(50)};
    make();
    tv->scrollToRowAtIndexPath({0, 20}, TableViewScrollPosition::Top, false);
    EXPECT_DOUBLE_EQ(tv->contentOffset().y, 20 * 44);
    EXPECT_TRUE(tv->cellForRowAtIndexPath({0, 20}));
    tv->scrollToRowAtIndexPath({0, 20}, TableViewScrollPosition::Bottom, false);
    // The row's lower edge, 21 * 44 = 924, meets the bottom of the 220-point view, giving 704.
    EXPECT_DOUBLE_EQ(tv->contentOffset().y, 21 * 44 - 220);
    tv->scrollToRowAtIndexPath({0, 49}, TableViewScrollPosition::Top, false);
    // Row 49 at the top would need 2156, but the content is 2200 tall, so the offset stops at
    // 1980.
    EXPECT_DOUBLE_EQ(tv->contentOffset().y, 50 * 44 - 220);  // clamped at the end
    // Centring row 0 would need 22 - 110 = -88, so the offset is held at 0.
    tv->scrollToRowAtIndexPath({0, 0}, TableViewScrollPosition::Middle, true);
    step(0.5);
    EXPECT_DOUBLE_EQ(tv->contentOffset().y, 0);
}

TEST_F(TableTest, CellsFromALayoutResourceUseTheFallbackVariants) {
    fnd::testing::TempDir dir;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the table reads it.
    std::ofstream(dir.path() + "/PlayerCell_iPhone5.json")
        << R"({"objects": [{"class": "TableViewCell", "frame": [0, 0, 320, 60], "properties": {"backgroundColor": "#102030"},
              "subviews": [{"class": "Label", "id": "name", "frame": [10, 5, 200, 20], "text": "from layout", "tag": 7}]}]})";
    LayoutResource::setSearchPaths({dir.path()});
    model->rows = {numbered(3)};
    make();
    // Only an iPhone5 file exists, so asking as an iPhone6 forces the search to fall back to it.
    LayoutResource::setScreenTypeOverride(ScreenType::IPhone6);
    // Takes over the identifier that make() gave to CountingCell. The cells shown so far have no
    // label tagged 7, so the checks below also prove that they are not handed out again.
    ASSERT_TRUE(tv->registerLayout("PlayerCell", "row")) << tv->lastError()->message;
    LayoutResource::setScreenTypeOverride(std::nullopt);
    tv->reloadData();
    auto cell = tv->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "row");
    auto label = std::dynamic_pointer_cast<Label>(cell->viewWithTag(7));
    ASSERT_TRUE(label);
    // The model writes to the cell's textLabel, not to this label, so the text from the layout
    // stays.
    EXPECT_EQ(label->text(), "from layout");
    EXPECT_FALSE(tv->registerLayout("NoSuchCell", "x"));
    ASSERT_TRUE(tv->lastError());
    EXPECT_NE(tv->lastError()->message.find("NoSuchCell_iPhone6"), std::string::npos);
    // The search paths are static and would otherwise still name this test's temporary directory
    // in later tests.
    LayoutResource::setSearchPaths({});
}

}  // namespace
