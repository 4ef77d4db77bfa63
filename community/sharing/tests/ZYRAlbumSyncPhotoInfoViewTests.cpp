// The upload information panel alone: its rows, the fields' borders, the
// reports into the second video site's upload record, the privacy mark, the
// keyboard offsets and its Done and Cancel.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "community/sharing/ZYRAlbumSyncPhotoInfoView.h"
#include "community/sharing/ZYRYoukuAPIClient.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace syncPhotoInfoTests {

// Both callbacks append to one list, so comparing the list checks which calls came, their order
// and that none came twice.
class Recorder : public ZYRAlbumSyncPhotoInfoViewDelegate {
public:
    std::vector<std::string> calls;
    void cancelButtonActionInZYRAlbumSyncPhotoInfoView(ZYRAlbumSyncPhotoInfoView&) override { calls.push_back("cancel"); }
    void doneButtonActionInZYRAlbumSyncPhotoInfoView(ZYRAlbumSyncPhotoInfoView&) override { calls.push_back("done"); }
};

class SyncPhotoInfoTest : public ui::testing::ScreenTest {
protected:
    // A failed ASSERT in SetUp makes gtest skip the test body, so the tests use panel and table
    // without checking them again. The panel takes the window's bounds before it is shown, and the
    // picture's expected width is later read from those bounds.
    void SetUp() override {
        ScreenTest::SetUp();
        panel = ZYRView::create<ZYRAlbumSyncPhotoInfoView>();
        ASSERT_TRUE(panel) << ZYRView::lastLayoutError();
        panel->setFrame(window().bounds());
        showView(panel);
        layout();
        table = panel->photoInfoTableView();
        ASSERT_TRUE(table);
    }
    // Scrolls the row into view and lays out before asking for the cell, so the lookup does not
    // depend on where an earlier step left the table. The scroll may move the content offset, so a
    // test that cares about the offset has to set or read it after this call. A row holding
    // another cell class gives null through the cast.
    template <class Cell>
    std::shared_ptr<Cell> cell(int row) {
        table->scrollToRowAtIndexPath({0, row}, ui::TableViewScrollPosition::None, false);
        layout();
        return std::dynamic_pointer_cast<Cell>(table->cellForRowAtIndexPath({0, row}));
    }
    // The table's animated scrolls run on the clock's frames.
    void scrolled() {
        // Thirty frames of 1/60 second move the clock on by half a second, which has to cover the
        // table's scroll animation. A longer animation would need more frames here.
        for (int i = 0; i < 30; ++i) step(1.0 / 60);
    }
    // The record belongs to the shared client and not to the panel, so it is not rebuilt with the
    // fixture's panel. A test that checks for an unchanged field gives that field a known value
    // first.
    ZYRUploadYoukuModel& record() { return *ZYRYoukuAPIClient::sharedClient()->uploadYoukuModel(); }
    std::shared_ptr<ZYRAlbumSyncPhotoInfoView> panel;
    std::shared_ptr<ui::TableView> table;
};

TEST_F(SyncPhotoInfoTest, TheFiveRowsTheirCellsAndThePicture) {
    ASSERT_EQ(table->numberOfRowsInSection(0), 5);
    std::vector<double> heights;
    // The heights are asked of the panel itself, not measured on cells. The keyboard test adds up
    // the same numbers to find where rows begin, so a changed height has to be changed there too.
    for (int row = 0; row < 5; ++row) heights.push_back(panel->tableViewHeightForRowAtIndexPath(*table, {0, row}));
    EXPECT_EQ(heights, (std::vector<double>{242, 90, 174, 90, 44}));
    EXPECT_EQ(table->separatorStyle(), ui::TableViewCellSeparatorStyle::None);
    const auto picture = panel->headerImageView();
    EXPECT_EQ(picture->frame(), (ui::Rect{0, 0, panel->bounds().width(), 242}));
    EXPECT_EQ(picture->contentMode(), ui::ContentMode::Redraw);
    auto first = cell<ZYRPhotoInfoImageTableViewCell>(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->reuseIdentifier(), "SyncPhotoTableViewCell");
    // The panel hands out the picture, but it has to sit inside row 0's content view. Its height
    // of 242 is that row's height, so it fills the row from top to bottom.
    EXPECT_EQ(picture->superviewPtr(), first->contentView().get());
    struct Field {
        int row;
        const char* label;
        unsigned type;
    };
    // Rows 1 and 3 share one cell class and one reuse identifier. The label and the content type,
    // 0 for the title and 1 for the tag, are what tell them apart.
    for (const Field& f : {Field{1, "Title", 0}, Field{3, "Tag", 1}}) {
        auto c = cell<ZYRPhotoInfoTableViewCell>(f.row);
        ASSERT_TRUE(c) << f.row;
        EXPECT_EQ(c->reuseIdentifier(), "PhotoInfoTableViewCell");
        EXPECT_EQ(c->titleLabel()->text(), f.label);
        EXPECT_EQ(c->contentType(), f.type);
        EXPECT_EQ(c->selectionStyle(), ui::TableViewCellSelectionStyle::None);
    }
    auto description = cell<ZYRPhotoInfoDescriptionTableViewCell>(2);
    ASSERT_TRUE(description);
    EXPECT_EQ(description->reuseIdentifier(), "DescriptionTabelViewCell");
    auto privacy = cell<ZYRPhotoInfoPrivacySelectTableViewCell>(4);
    ASSERT_TRUE(privacy);
    EXPECT_EQ(privacy->reuseIdentifier(), "PrivacySelectTableViewCell");
    EXPECT_EQ(privacy->backgroundColor(), ui::Color::black());

    // The album item: its picture shown, its address into the record.
    auto item = std::make_shared<ZYRAlbumModel>();
    auto image = ui::Image::named("youku_header.png");
    ASSERT_TRUE(image);
    item->setThumbnailImage(image);
    item->setContentUrl("assets-library://asset/asset.MOV?id=7&ext=MOV");
    panel->updateContentWithAlbumModel(item);
    EXPECT_EQ(picture->image(), image);
    EXPECT_EQ(record().fileUrl(), item->contentUrl());

    Recorder recorder;
    // The recorder lives on the stack, so the shared pointer gets a deleter that does nothing. The
    // default one would delete a stack object when the last reference went.
    auto shared = std::shared_ptr<Recorder>(&recorder, [](Recorder*) {});
    panel->setDelegate(shared);
    // The actions are called directly, without tapping buttons, so this checks that they are
    // passed on to the delegate and not how the buttons are wired.
    panel->doneButtonAction();
    panel->cancelButtonAction();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"done", "cancel"}));
}

TEST_F(SyncPhotoInfoTest, EditsReachTheRecordWithTheirBorders) {
    // Seeded so that a write made too early shows: the title must still read "earlier" while
    // "Lake" is being typed.
    record().setTitle("earlier");
    // Cleared so that the check before the privacy taps proves that none of the text edits in
    // between wrote a privacy value.
    record().setPublicType(std::nullopt);
    auto title = cell<ZYRPhotoInfoTableViewCell>(1);
    ASSERT_TRUE(title);
    auto field = title->contentTextField();
    EXPECT_EQ(field->layer()->borderColor(), kZYRPhotoInfoBorderColor);
    EXPECT_DOUBLE_EQ(field->layer()->borderWidth(), 1);
    // Taking the focus does two things at once: it switches the border to the editing colour and
    // makes this cell the panel's current one.
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(field->layer()->borderColor(), kZYRPhotoInfoEditingBorderColor);
    EXPECT_EQ(panel->currentTableViewCell(), title);
    // The typing helper names no control, so the text goes to whichever one holds the focus. That
    // is why focus is asserted first.
    type("Lake");
    EXPECT_EQ(record().title(), "earlier") << "written when editing ends";
    pressReturn();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(field->layer()->borderColor(), kZYRPhotoInfoBorderColor);
    EXPECT_EQ(record().title(), "Lake");

    auto tags = cell<ZYRPhotoInfoTableViewCell>(3);
    ASSERT_TRUE(tags->contentTextField()->becomeFirstResponder());
    type("drone,lake");
    // Editing ends here through the panel instead of the Return key, so both ways of ending have
    // to write the record.
    panel->dismissKeyboard();
    EXPECT_FALSE(tags->contentTextField()->isFirstResponder());
    EXPECT_EQ(record().tag(), "drone,lake");
    // The tag row uses the same cell class as the title row, so this guards against its text
    // landing in the title.
    EXPECT_EQ(record().title(), "Lake");

    // A line break ends the description's editing and is not typed.
    auto description = cell<ZYRPhotoInfoDescriptionTableViewCell>(2);
    auto view = description->contentTextView();
    ASSERT_TRUE(view->becomeFirstResponder());
    EXPECT_EQ(view->layer()->borderColor(), kZYRPhotoInfoEditingBorderColor);
    type("Over the lake");
    pressReturn();
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_EQ(view->text(), "Over the lake");
    EXPECT_EQ(record().theDescription(), "Over the lake");
    EXPECT_EQ(view->layer()->borderColor(), kZYRPhotoInfoBorderColor);

    // No privacy chosen leaves the record's; each button marks itself alone.
    EXPECT_EQ(record().publicType(), std::nullopt);
    auto privacy = cell<ZYRPhotoInfoPrivacySelectTableViewCell>(4);
    auto mark = ui::Image::named(kZYRPhotoInfoPrivacyMarkImage);
    ASSERT_TRUE(mark);
    // The private button gives state 1 and "friend", the public button state 0 and "all". Tapping
    // private first means that state 0 and "all" are seen as the result of a tap and not as a
    // starting value.
    tap(*privacy->privateButtonItem());
    EXPECT_EQ(privacy->privacyState(), 1u);
    EXPECT_EQ(record().publicType(), std::optional<std::string>("friend"));
    EXPECT_EQ(privacy->privateButtonItem()->imageForState(ui::ControlStateNormal), mark);
    EXPECT_FALSE(privacy->publicButtonItem()->imageForState(ui::ControlStateNormal));
    tap(*privacy->publicButtonItem());
    EXPECT_EQ(privacy->privacyState(), 0u);
    EXPECT_EQ(record().publicType(), std::optional<std::string>("all"));
    EXPECT_EQ(privacy->publicButtonItem()->imageForState(ui::ControlStateNormal), mark);
    // The mark has to be taken off the private button as well as put on the public one, or both
    // would look chosen after the second tap.
    EXPECT_FALSE(privacy->privateButtonItem()->imageForState(ui::ControlStateNormal));
}

TEST_F(SyncPhotoInfoTest, TheKeyboardLiftsTheEditedRowAndHidingReturnsToTheOffsetBefore) {
    // Row tops are the sums of the heights above them: 242 for the title, 332 for the description
    // and 506 for the tags.
    const double titleTop = 242, descriptionTop = 242 + 90, tagTop = 242 + 90 + 174;
    auto title = cell<ZYRPhotoInfoTableViewCell>(1);
    // Fetching the cell may have scrolled the table, so the offset is put back to zero. The
    // remembered offset expected below depends on it.
    table->setContentOffset({0, 0});
    ASSERT_TRUE(title->contentTextField()->becomeFirstResponder());
    scrolled();
    EXPECT_EQ(panel->previousContentOffset(), (ui::Point{0, 0}));
    // 242 - 135 = 107, which leaves the title row's top 135 below the table's top edge.
    EXPECT_DOUBLE_EQ(table->contentOffset().y, titleTop - 135);
    // The tags next, the keyboard still up: the title's offset is the one remembered.
    auto tags = cell<ZYRPhotoInfoTableViewCell>(3);
    // Read after the tag cell was fetched, because that fetch can scroll too. The panel should
    // remember the offset as it stands when editing begins.
    const ui::Point moved = table->contentOffset();
    ASSERT_TRUE(tags->contentTextField()->becomeFirstResponder());
    scrolled();
    EXPECT_EQ(panel->previousContentOffset(), moved);
    // 506 - 174 = 332. The distance kept above the row differs from row to row: 135 for the title,
    // 174 for the tags and 90 for the description, which ends at 332 - 90 = 242.
    EXPECT_DOUBLE_EQ(table->contentOffset().y, tagTop - 174);
    auto description = cell<ZYRPhotoInfoDescriptionTableViewCell>(2);
    ASSERT_TRUE(description->contentTextView()->becomeFirstResponder());
    scrolled();
    EXPECT_DOUBLE_EQ(table->contentOffset().y, descriptionTop - 90);
    // Taken before the keyboard goes, so the check compares against what the panel remembered for
    // the last edit and not against the zero the test began with.
    const ui::Point before = panel->previousContentOffset();
    panel->dismissKeyboard();
    scrolled();
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_EQ(table->contentOffset(), before);
}

}  // namespace syncPhotoInfoTests
