// The comments panel against the web fakes: its rows in the service's order,
// heights from the sizing cell, round avatars, an emptied list on each
// refresh and on failure, nothing drawn below the last row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "community/account/ZYRAccountManager.h"
#include "community/account/tests/CommunityFakesTest.h"
#include "community/feed/ZYRCommentTableViewCell.h"
#include "community/feed/ZYRCommentViewController.h"
#include "fnd/Console.h"
#include "fnd/SecureStore.h"
#include "fnd/UserDefaults.h"
#include "net/Http.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/Screen.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"
#include "web/ImageLoader.h"

namespace comment_screen_tests {

// Width in points that open() gives the panel, so marksBelow() samples 120 points from the panel's
// left edge.
constexpr double kPanelWidth = 240;

// The fakes' comment `index` (from 1) of work `id`: every fourth runs over three lines.
std::string fakeContent(int index) {
    // The index counts from 1: 4, 8 and 12 give the three-line text, 5 gives "Nice flight #5".
    // Callers that start from a table row pass row + 1.
    return index % 4 == 0 ? "Great light over the lake.\nWhich height was this?\nThanks for sharing!"
                          : "Nice flight #" + std::to_string(index);
}
// The minute is index * 7 modulo 60, padded to two digits: index 1 gives 09:07, index 9 gives 63 %
// 60 = 3 and so 09:03. The times do not rise with the index, so they cannot stand in for the order
// of the rows.
std::string fakeTime(int index) {
    const int minute = index * 7 % 60;
    return std::string("2015-03-02 09:") + (minute < 10 ? "0" : "") + std::to_string(minute);
}

// Fixture that holds a host screen with the comments panel as its child. A test calls open() first
// and then load() or refresh(); the helpers use panel and its table without a null check.
class CommentPanel : public community_fakes_testing::CommunityFakesTest {
protected:
    void SetUp() override {
        CommunityFakesTest::SetUp();
        // Starts from an empty picture cache, so that what a test shows does not depend on the
        // tests run before it.
        web::clearImageMemoryCache();
    }
    void TearDown() override {
        // Pending work is drained while the panel and its host still exist; then the child goes
        // before its parent, and the base fixture is torn down last.
        drain();
        panel.reset();
        host.reset();
        CommunityFakesTest::TearDown();
    }
    // A host screen with the panel at its right edge, as the work pages place it.
    void open() {
        host = std::make_shared<ui::ViewController>();
        show(host);
        panel = std::make_shared<ZYRCommentViewController>();
        // The child is registered before its view is added, and didMoveToParent() follows once the
        // view is in place, the usual order for putting one view controller into another.
        host->addChild(panel);
        const auto& view = panel->view();
        const ui::Rect b = host->view()->bounds();
        // On a host 375 points wide the panel starts at x = 375 - 240 = 135 and takes the full
        // height.
        view->setFrame({b.width() - kPanelWidth, 0, kPanelWidth, b.height()});
        host->view()->addSubview(view);
        panel->didMoveToParent(host.get());
        layout();
        ASSERT_TRUE(table());
    }
    // Sets the work before refreshData() and returns without waiting, so that a test can look at
    // the panel while the reply is still out.
    void refresh(int id, ZYRCreateZYRContentType type) {
        panel->setContentId(id);
        panel->setContentType(type);
        panel->refreshData();
    }
    // Opens the comments of a work and waits for `count` rows.
    void load(int id, ZYRCreateZYRContentType type, std::size_t count) {
        refresh(id, type);
        // A refresh empties the list at once, so a count of 0 is met before the reply is in; the
        // test of a work without comments therefore goes on to drain() before it judges the table.
        ASSERT_TRUE(waitFor([&] { return panel->commentModelsArray().size() == count; })) << id;
        layout();
    }
    std::shared_ptr<ui::TableView> table() const { return panel->commentTableView(); }
    int rows() const { return table()->numberOfRowsInSection(0); }
    // Gives null when the table returns no cell for the row or a cell of another class, so a row
    // has to be known to be there before the result is used.
    std::shared_ptr<ZYRCommentTableViewCell> cellAt(int row) const {
        return std::dynamic_pointer_cast<ZYRCommentTableViewCell>(table()->cellForRowAtIndexPath({0, row}));
    }
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const auto& c : panel->commentModelsArray()) out.push_back(c->id_num);
        return out;
    }
    // Expected ids are the work's id times 100 plus the comment's index from 1: work 12 with 12
    // comments gives 1201 to 1212. The ids thus show which work a comment belongs to.
    static std::vector<int> idsOf(int work, int count) {
        std::vector<int> out;
        for (int i = 1; i <= count; ++i) out.push_back(work * 100 + i);
        return out;
    }
    // Window points down the panel's middle from `top` to its bottom whose
    // colour differs from the panel's own there (one rendering, every
    // device pixel).
    std::vector<double> marksBelow(double top) {
        const ui::Rect f = frameInWindow(*panel->view());
        const auto picture = render();
        // Points turn into device pixels by this factor: at scale 2 a y of 100 points is pixel row
        // 200.
        const double scale = ui::Screen::main().scale();
        const int x = static_cast<int>(f.midX() * scale);
        // One point above the panel's lower edge, so the sample still lies on the panel. Its
        // colour is the ground for the comparison, which needs the bottom of the panel to be free
        // of rows.
        const int bottom = static_cast<int>((f.maxY() - 1) * scale);
        const ui::Color ground = picture->pixel(x, bottom);
        std::vector<double> marks;
        // A separator can be a single pixel thick, and a step of one point could jump over it. A
        // hit is given back in points: pixel row 201 at scale 2 is reported as 100.5.
        for (int y = static_cast<int>(top * scale); y < bottom; ++y)
            if (colorDistance(picture->pixel(x, y), ground) > 0.03) marks.push_back(y / scale);
        return marks;
    }
    // The service's own requests (pictures aside), oldest first.
    std::vector<std::string> apiTargets() {
        std::vector<std::string> out;
        // rfind("api/", 0) can match only at index 0, so it tests for a prefix:
        // "api/photos/12/comments" is kept, a target that begins with "pictures/" is not.
        for (const auto& r : requests(256))
            if (r["target"].string().rfind("api/", 0) == 0) out.push_back(r["target"].string());
        return out;
    }
    std::string lastApiTarget() {
        const auto all = apiTargets();
        // back() of an empty vector is undefined, so no requests yet gives an empty text.
        return all.empty() ? std::string() : all.back();
    }
    // Serves as a condition for waitFor(). A row without a cell keeps it false, so count should
    // cover just the rows in view, as the gallery test does with its number of visible cells.
    bool avatarsShown(int count) {
        for (int row = 0; row < count; ++row) {
            auto cell = cellAt(row);
            if (!cell || !cell->userIconImageView()->image()) return false;
        }
        return true;
    }

    std::shared_ptr<ui::ViewController> host;
    std::shared_ptr<ZYRCommentViewController> panel;
};

}  // namespace comment_screen_tests

using comment_screen_tests::CommentPanel;

TEST_F(CommentPanel, RowsReadBackInTheServicesOrderAsSentAndNoTokenIsLogged) {
    const std::string token = "c0mm3ntT0ken";
    command("community token valid");
    // The stored token is what makes the account count as signed in; the assertion after it makes
    // sure of that, as the search for the token at the end would prove nothing in a signed-out
    // session.
    fnd::SecureStore::set(kZYRLoginInfoKey, kZYRLoginInfoTokenKey, token);
    ASSERT_TRUE(ZYRAccountManager::sharedManager()->isUserLogin());
    fnd::testing::ConsoleCapture console;
    open();
    auto t = table();
    EXPECT_EQ(t->separatorInset(), ui::EdgeInsets(0, 8, 0, 8));
    EXPECT_FALSE(t->showsVerticalScrollIndicator());
    EXPECT_FALSE(t->showsHorizontalScrollIndicator());
    // In a UIKit-style table an empty footer view keeps separators from being drawn for rows that
    // do not exist.
    ASSERT_TRUE(t->tableFooterView());
    EXPECT_TRUE(t->tableFooterView()->subviews().empty());
    EXPECT_EQ(rows(), 0);

    load(12, ZYRCreateZYRContentTypePhoto, 12);
    EXPECT_EQ(lastApiTarget(), "api/photos/12/comments");
    EXPECT_EQ(ids(), CommentPanel::idsOf(12, 12));
    EXPECT_EQ(rows(), 12);
    // The avatar's address has to be absolute and under the community's base address. The text is
    // joined without a slash, so the stored base must end in one.
    const std::string avatars = fnd::UserDefaults::standard().stringForKey("ZYRCommunityBaseURL") + "pictures/avatars/";
    // Compares a cell with the model of the same row and with the fakes' texts for index row + 1.
    // A failed ASSERT_TRUE in here leaves the lambda, not the test.
    auto expectRow = [&](int row) {
        SCOPED_TRACE(row);
        auto cell = cellAt(row);
        ASSERT_TRUE(cell);
        const auto& comment = *panel->commentModelsArray()[static_cast<std::size_t>(row)];
        EXPECT_EQ(cell->reuseIdentifier(), "commentTableViewCell");
        EXPECT_FALSE(cell->userNameLabel()->text().empty());
        EXPECT_EQ(cell->userNameLabel()->text(), comment.user.toString());
        EXPECT_EQ(cell->commentLabel()->text(), comment_screen_tests::fakeContent(row + 1));
        EXPECT_EQ(cell->commentTimeLabel()->text(), comment_screen_tests::fakeTime(row + 1));  // never reformatted
        EXPECT_EQ(comment.avatar.toString().rfind(avatars, 0), 0u);
    };
    for (int row = 0; row < 3; ++row) expectRow(row);
    // The scroll is not animated and a layout follows, so the last row's cell is there when it is
    // asked for.
    t->scrollToRowAtIndexPath({0, 11}, ui::TableViewScrollPosition::Bottom, false);
    layout();
    expectRow(11);

    // A tapped row is deselected and nothing else happens.
    const std::size_t asked = apiTargets().size();
    auto cell = cellAt(11);
    ASSERT_TRUE(cell);
    tap(*cell);
    settle();
    EXPECT_FALSE(t->indexPathForSelectedRow());
    EXPECT_FALSE(cell->isSelected());
    EXPECT_EQ(rows(), 12);
    // A request started by the tap has to get its chance to show up, or the equal count would
    // prove nothing.
    drain();
    EXPECT_EQ(apiTargets().size(), asked);

    ASSERT_TRUE(waitFor([&] { return web::runningImageRequestCount() == 0; }));
    for (const auto& r : requests(64)) {
        EXPECT_EQ(r["target"].string().find(token), std::string::npos) << r["target"].string();
        // The token could also travel as a parameter, so the target alone is not enough and the
        // query has to be empty.
        EXPECT_TRUE(r["query"].dictionary().empty()) << r["target"].string();
    }
    // Flushed before the text is read, so that buffered lines are searched as well.
    fnd::consoleFlush();
    EXPECT_EQ(console.text().find(token), std::string::npos) << console.text();
}

TEST_F(CommentPanel, AThreeLineCommentsRowIsTwoLabelLinesTallerAndFitsItsLabels) {
    open();
    load(12, ZYRCreateZYRContentTypePhoto, 12);
    auto t = table();
    // Row 0 holds comment 1 with one line, row 3 holds comment 4, the first with three.
    auto one = cellAt(0);
    auto three = cellAt(3);
    ASSERT_TRUE(one && three);
    ASSERT_EQ(three->commentLabel()->text(), comment_screen_tests::fakeContent(4));
    const double line = one->commentLabel()->font().lineHeight();
    ASSERT_GT(line, 0);
    // Both texts are measured at the width the laid-out label really has, so their heights differ
    // by the number of lines alone.
    const double width = three->commentLabel()->frame().width();
    const double oneText = one->commentLabel()->sizeThatFits({width, 0}).height;
    const double threeText = three->commentLabel()->sizeThatFits({width, 0}).height;
    const double oneHeight = t->rectForRowAtIndexPath({0, 0}).height();
    const double threeHeight = t->rectForRowAtIndexPath({0, 3}).height();
    // Two lines more (each text's height rounded up to whole points).
    EXPECT_DOUBLE_EQ(threeHeight - oneHeight, threeText - oneText);
    // The tolerance covers the rounding: with a line of 14.3 points the texts take 15 and 43, a
    // difference of 28 against 2 * 14.3 = 28.6.
    EXPECT_NEAR(threeHeight - oneHeight, 2 * line, 1);
    // Every one-line row has the same height; each row holds its labels exactly.
    for (int row : {1, 2, 4}) EXPECT_DOUBLE_EQ(t->rectForRowAtIndexPath({0, row}).height(), oneHeight) << row;
    for (const auto& cell : {one, three}) {
        const ui::Rect comment = cell->commentLabel()->frame();
        const ui::Rect time = cell->commentTimeLabel()->frame();
        EXPECT_DOUBLE_EQ(comment.height(), cell == three ? threeText : oneText);
        // The 3 points above the time and the 8 below it are the cell's fixed gaps. Together with
        // the text's height they fix the row's lower end, so a row sized too short or too tall
        // fails here.
        EXPECT_DOUBLE_EQ(time.minY(), comment.maxY() + 3);
        EXPECT_DOUBLE_EQ(cell->contentView()->bounds().height() - time.maxY(), 8);
        EXPECT_DOUBLE_EQ(comment.maxX(), cell->contentView()->bounds().width() - 8);
    }
}

TEST_F(CommentPanel, TheAvatarIsRound) {
    open();
    load(3, ZYRCreateZYRContentTypeVideo, 3);
    // The pixels below are worth reading once the pictures are in: the corners would match the
    // ground on an empty image view too.
    ASSERT_TRUE(waitFor([&] { return avatarsShown(3); }));
    layout();
    auto icon = cellAt(0)->userIconImageView();
    EXPECT_TRUE(icon->clipsToBounds());
    // Half the height as radius gives a circle if the view is square, and clipping is what makes
    // the picture follow it.
    EXPECT_DOUBLE_EQ(icon->layer()->cornerRadius(), icon->frame().height() / 2);
    EXPECT_EQ(icon->layer()->borderWidth(), 0);
    const ui::Rect f = frameInWindow(*icon);
    // The probes sit 1 and 3 points in from the edges, which takes an avatar of some size: at 40
    // points a corner probe is about 26.9 from the centre, outside the radius of 20.
    ASSERT_GT(f.width(), 20);
    const ui::Color ground = pixelAt({f.midX(), f.maxY() + 4});  // the panel between the avatar and the separator
    for (const ui::Point corner : {ui::Point{f.minX() + 1, f.minY() + 1}, ui::Point{f.maxX() - 1, f.minY() + 1},
                                   ui::Point{f.minX() + 1, f.maxY() - 1}, ui::Point{f.maxX() - 1, f.maxY() - 1}})
        EXPECT_LT(colorDistance(pixelAt(corner), ground), 0.03) << corner.x << "," << corner.y;
    // The picture shows inside the circle, right up to its edge.
    int inside = 0;
    for (const ui::Point p : {ui::Point{f.midX(), f.minY() + 3}, ui::Point{f.minX() + 3, f.midY()},
                              ui::Point{f.midX(), f.midY()}, ui::Point{f.maxX() - 3, f.midY()}})
        inside += colorDistance(pixelAt(p), ground) > 0.05 ? 1 : 0;
    // Three of the four points are enough, as the picture itself may come close to the ground's
    // colour at one of them.
    EXPECT_GE(inside, 3);
}

TEST_F(CommentPanel, NoSeparatorIsDrawnBelowTheLastRowNorInAnEmptyList) {
    open();
    load(3, ZYRCreateZYRContentTypePhoto, 3);
    const ui::Rect panelFrame = frameInWindow(*panel->view());
    // The row's rectangle is in the table's coordinates. Adding the panel's top gives window
    // coordinates as long as the table starts there and is not scrolled.
    const double last = panelFrame.minY() + table()->rectForRowAtIndexPath({0, 2}).maxY();
    // Leaves at least 40 bare points under the last row, because marksBelow() takes its ground
    // colour from the panel's bottom.
    ASSERT_LT(last, panelFrame.maxY() - 40);
    // The rows have their lines (the probe sees them) ...
    const auto marks = marksBelow(panelFrame.minY() + table()->rectForRowAtIndexPath({0, 0}).maxY() - 2);
    ASSERT_FALSE(marks.empty());
    EXPECT_LT(marks.front(), last);
    // ... and nothing lies below the last one.
    EXPECT_TRUE(marksBelow(last + 0.25).empty());

    // A work without comments: an empty table and not a line in it.
    load(13, ZYRCreateZYRContentTypePhoto, 0);  // 13 modulo 13
    drain();
    layout();
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(marksBelow(panelFrame.minY() + 1).empty());
}

TEST_F(CommentPanel, ASecondRefreshEmptiesTheTableAtOnceAndOnlyItsOwnReplyFillsIt) {
    open();
    load(12, ZYRCreateZYRContentTypePhoto, 12);
    // With nothing in view beforehand, the empty table after the refresh would say nothing.
    ASSERT_FALSE(table()->visibleCells().empty());
    refresh(5, ZYRCreateZYRContentTypeVideo);
    // Before any reply.
    EXPECT_TRUE(panel->commentModelsArray().empty());
    EXPECT_EQ(rows(), 0);
    layout();
    EXPECT_TRUE(table()->visibleCells().empty());
    ASSERT_TRUE(waitFor([&] { return panel->commentModelsArray().size() == 5; }));
    EXPECT_EQ(lastApiTarget(), "api/videos/5/comments");
    EXPECT_EQ(ids(), CommentPanel::idsOf(5, 5));
    layout();
    EXPECT_EQ(table()->visibleCells().size(), 5u);

    // Opened again for another work before the first reply: the first work's
    // comments never join the second's.
    refresh(12, ZYRCreateZYRContentTypePhoto);
    // Follows without a wait, so the reply for work 12 is still to be handled when work 3 is asked
    // for; ids such as 1201 would give it away.
    refresh(3, ZYRCreateZYRContentTypePhoto);
    drain();
    // Waits for the transfers of both works to end; the drain after it runs what they queued, so
    // that a late reply has had its chance to change the list.
    ASSERT_TRUE(waitFor([&] { return net::activeTransferCount() == 0; }));
    drain();
    EXPECT_EQ(ids(), CommentPanel::idsOf(3, 3));
    EXPECT_EQ(rows(), 3);
}

TEST_F(CommentPanel, AFailedRequestLeavesTheTableEmptyAndShowsNothing) {
    open();
    load(12, ZYRCreateZYRContentTypePhoto, 12);
    // The list is empty before and after the failure and cannot tell when the request went out, so
    // the number of requests is what the wait looks at.
    const std::size_t before = apiTargets().size();
    refresh(999, ZYRCreateZYRContentTypePhoto);  // no such work: 404
    EXPECT_EQ(rows(), 0);
    ASSERT_TRUE(waitFor([&] { return apiTargets().size() > before; }));
    drain();
    layout();
    EXPECT_EQ(lastApiTarget(), "api/photos/999/comments");
    EXPECT_EQ(rows(), 0);
    // A cell left in view would bring its own labels into the search of the window that follows.
    EXPECT_TRUE(table()->visibleCells().empty());
    // No text of its own: no empty-list text, no error message.
    EXPECT_TRUE(window()
                    .findAll([](const ui::View& v) { return dynamic_cast<const ui::Label*>(&v) && !v.isHidden(); })
                    .empty());
}

TEST_F(CommentPanel, APictureOfThePanelFilledFromTheFakes) {
    open();
    // The work's picture behind, as on its page.
    auto photo = std::make_shared<ui::ImageView>(host->view()->bounds());
    photo->setContentMode(ui::ContentMode::ScaleAspectFill);
    // Index 0 puts the picture behind the panel's view, which open() has already added.
    host->view()->insertSubview(photo, 0);
    web::setImage(photo, fnd::UserDefaults::standard().stringForKey("ZYRCommunityBaseURL") +
                             "pictures/photos/12/thumb_l.jpg");
    load(12, ZYRCreateZYRContentTypePhoto, 12);
    // Avatars are awaited for the rows in view alone; a row without a cell would hold up the wait
    // until it fails.
    const int shown = static_cast<int>(table()->visibleCells().size());
    ASSERT_GT(shown, 3);
    ASSERT_TRUE(waitFor([&] { return photo->image() && avatarsShown(shown); }));
    layout();
    writeGalleryPicture(*render(), "comments-panel.png", "ZYR_COMMENTS_PANEL_PICTURE");
}
