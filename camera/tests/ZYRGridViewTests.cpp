// The grid and metering overlay: the grid's lines, the metering areas of a
// picture, taps (metering then area, area alone, cancel, no picture), the
// mark's cancel corner and the centre mark, through the real pack manager.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "camera/logic/ZYRCameraLogic.h"
#include "camera/bar/ZYRGridView.h"
#include "fnd/NotificationCenter.h"
#include "protocol/params/tests/ParamTestSupport.h"
#include "ui/testing/ScreenTest.h"

namespace {

using paramtest::Device;

constexpr std::uint8_t kGridCameraSet = 2;
constexpr std::uint8_t kSetMetering = 34, kSetArea = 50;

// Shared setup for the overlay tests: a real grid in a 568 by 320 window, with a Device that
// records the packets sent and lets a test answer them. Taps and notifications can queue work on
// the main queue, so tests pump it before they look at the recorded packets.
class GridViewTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        device = std::make_unique<Device>();
        ZYRCameraLogic::sharedInstance();
        grid = std::make_shared<ZYRGridView>(ui::Rect{0, 0, 568, 320});
        grid->setScreenSize({568, 320});
        // The source captures the fixture and reads its picture member on each call, so a test
        // changes the picture just by assigning to that member.
        grid->setPictureSource([this] { return picture; });
        showView(grid);
        fnd::testing::pumpMain();
        // Whatever the setup itself sent is dropped here, so a test that expects a count of zero
        // measures only its own actions.
        device->clear();
    }
    // Turns the touch mode on by the notification rather than by a direct call. The pump must
    // follow, since a tap made while the mode is off does nothing.
    void allowTouches() {
        fnd::NotificationCenter::defaultCenter().post(kOpenCloseMeteringNotification, fnd::Value(true));
        fnd::testing::pumpMain();
    }
    // Copies the body of each recorded packet with this command in the camera set, so a test can
    // compare them with literal byte lists. Comparing the whole list also proves that no extra
    // packet went out.
    std::vector<std::vector<std::uint8_t>> sent(std::uint8_t cmdID) const {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& f : device->sent(kGridCameraSet, cmdID)) {
            out.emplace_back(f.body.bytes(), f.body.bytes() + f.body.size());
        }
        return out;
    }

    std::unique_ptr<Device> device;
    std::shared_ptr<ZYRGridView> grid;
    ZYRGridView::Picture picture{{0, 0, 568, 320}, true};
};

TEST_F(GridViewTest, GridKindsDrawTheirLines) {
    grid->setShow3x3GridSlash(true);
    EXPECT_TRUE(grid->gridSegments().empty());  // no grid, whatever the diagonals say
    grid->setShow3x3Grid(1);
    grid->setShow3x3GridSlash(false);
    auto lines = grid->gridSegments();
    ASSERT_EQ(lines.size(), 4u);
    // The order is part of the check: the vertical lines come first, at x = 189.33 and 378.67,
    // then the horizontal ones, the last at y = 213.33. The diagonals are added after these four.
    EXPECT_NEAR(lines[0].from.x, 568.0 / 3, 1e-9);
    EXPECT_NEAR(lines[1].from.x, 568.0 / 3 * 2, 1e-9);
    EXPECT_NEAR(lines[3].from.y, 320.0 / 3 * 2, 1e-9);
    grid->setShow3x3GridSlash(true);
    lines = grid->gridSegments();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4].to, (ui::Point{568, 320}));
    EXPECT_EQ(lines[5].from, (ui::Point{0, 320}));
}

TEST_F(GridViewTest, TheLinesAreStrokedOverThePictureWithoutABackingStore) {
    grid->superview()->setBackgroundColor(ui::Color::black());
    // Scans a short horizontal run in half-point steps and keeps the strongest red value, because
    // a thin line rarely falls exactly on one sampled point. The black background makes any
    // brightness come from the lines.
    auto brightest = [&](double x0, double x1, double y) {
        double best = 0;
        for (double x = x0; x <= x1; x += 0.5) best = std::max(best, pixelAt({x, y}).r);
        return best;
    };
    layout();
    EXPECT_LT(brightest(187, 192, 100), 0.1) << "no grid, no lines";
    grid->setShow3x3Grid(2);
    grid->setShow3x3GridSlash(true);
    layout();
    EXPECT_GT(brightest(187, 192, 100), 0.3) << "the first vertical line";
    // The diagonal crosses y = 90 at x = 90 * 568 / 320 = 159.75, inside the scanned run.
    EXPECT_GT(brightest(158, 162, 90), 0.3) << "the diagonal from the top-left";
    EXPECT_LT(brightest(100, 104, 100), 0.1) << "between the lines the picture shows through";
    EXPECT_FALSE(grid->layer()->drawsContent());
    // A new size moves the lines with it.
    grid->setFrame({0, 0, 300, 300});
    layout();
    // A third of the new width is 100, so the first vertical line has moved there from 189.33.
    EXPECT_GT(brightest(98, 102, 50), 0.3);
}

TEST_F(GridViewTest, AreasOfA568By320Picture) {
    // Areas form 12 columns by 8 rows, numbered along the rows. A block is 568 / 12 = 47 wide in
    // whole numbers, so 12 blocks cover only 564 points; x = 566 would give column 12 and is held
    // to 11.
    EXPECT_EQ(grid->indexOfFocusArea({566, 10}), 11);  // the leftover strip belongs to the last column
    EXPECT_EQ(grid->focusBlockWidth(), 47);
    EXPECT_EQ(grid->focusBlockHeight(), 40);
    EXPECT_EQ(grid->indexOfFocusArea({0, 0}), 0);
    // A block's far edge belongs to the next block: x = 47 is column 1 and y = 40 is row 1, so 1 *
    // 12 + 1 = 13.
    EXPECT_EQ(grid->indexOfFocusArea({47, 40}), 13);
    // Row 319 / 40 = 7 and the last column give 7 * 12 + 11 = 95, the highest index.
    EXPECT_EQ(grid->indexOfFocusArea({567, 319}), 95);
    // A picture wider than the screen is cut to it; one left of it starts at 0.
    picture.frame = {-20, 0, 800, 320};
    EXPECT_EQ(grid->indexOfFocusArea({566, 10}), 11);
    EXPECT_EQ(grid->frame(), (ui::Rect{0, 0, 568, 320}));
    // No picture yet: no blocks, every point in the first area.
    picture.frame = {0, 0, 0, 0};
    grid->setFrame({0, 0, 0, 0});
    EXPECT_EQ(grid->indexOfFocusArea({100, 100}), 0);
}

TEST_F(GridViewTest, TapSendsMeteringThenTheAreaAfterTheReply) {
    allowTouches();
    grid->handleSingleTap({100, 100});
    fnd::testing::pumpMain();
    ASSERT_EQ(sent(kSetMetering), (std::vector<std::vector<std::uint8_t>>{{2}}));
    EXPECT_TRUE(sent(kSetArea).empty());
    ASSERT_NE(grid->focusLayer(), nullptr);
    // The area waits for this reply with code 0. The point (100, 100) lies in column 100 / 47 = 2
    // and row 100 / 40 = 2, hence the index 26 expected below.
    device->reply(device->sent(kGridCameraSet, kSetMetering).front(), 0, {});
    EXPECT_EQ(sent(kSetArea), (std::vector<std::vector<std::uint8_t>>{{2 * 12 + 2}}));
}

TEST_F(GridViewTest, TapWhileMeteringBySpotSendsOnlyTheArea) {
    allowTouches();
    // With type 2 already current there is no metering packet whose reply must be awaited, so the
    // area goes out at once.
    ZYRCameraLogic::sharedInstance()->setCurrentMeteringType(2);
    grid->handleSingleTap({566, 10});
    fnd::testing::pumpMain();
    EXPECT_TRUE(sent(kSetMetering).empty());
    EXPECT_EQ(sent(kSetArea), (std::vector<std::vector<std::uint8_t>>{{11}}));
}

TEST_F(GridViewTest, TapsThatDoNothing) {
    grid->handleSingleTap({100, 100});  // touch mode off
    allowTouches();
    picture.hasImage = false;
    grid->handleSingleTap({100, 100});  // no picture
    fnd::testing::pumpMain();
    EXPECT_EQ(device->count(), 0u);
    EXPECT_EQ(grid->focusLayer(), nullptr);
    // Not allowed (manual exposure): turning the touch mode on is refused.
    fnd::NotificationCenter::defaultCenter().post(kOpenCloseMeteringNotification, fnd::Value(false));
    fnd::testing::pumpMain();
    grid->enableSpotMeteringMode(true);
    EXPECT_FALSE(grid->isUserInteractionEnabled());
}

TEST_F(GridViewTest, TheCancelButtonReturnsToCentreMetering) {
    allowTouches();
    grid->handleSingleTap({100, 100});
    fnd::testing::pumpMain();
    auto mark = grid->focusLayer();
    ASSERT_NE(mark, nullptr);
    auto cancel = mark->sublayerNamed("Cancel");
    ASSERT_NE(cancel, nullptr);
    // Away from the edges the button sits at the image's top-right corner.
    EXPECT_GT(cancel->frame().origin.x, mark->bounds().size.width / 2 - cancel->frame().size.width);
    EXPECT_LT(cancel->frame().origin.y, mark->bounds().size.height / 2);
    device->clear();
    // The button's frame is relative to the mark, so the mark's origin is added to get a point in
    // the grid, and half the size to hit the button's middle.
    const ui::Rect c = cancel->frame();
    grid->handleSingleTap({mark->frame().origin.x + c.origin.x + c.size.width / 2,
                           mark->frame().origin.y + c.origin.y + c.size.height / 2});
    EXPECT_EQ(grid->focusLayer(), nullptr);
    fnd::testing::pumpMain();
    EXPECT_EQ(sent(kSetMetering), (std::vector<std::vector<std::uint8_t>>{{0}}));
    EXPECT_TRUE(sent(kSetArea).empty());
}

TEST_F(GridViewTest, MarksAtTheEdgesMoveTheirCancelButton) {
    allowTouches();
    grid->handleSingleTap({560, 300});  // right edge: the button on the left
    auto cancel = grid->focusLayer()->sublayerNamed("Cancel");
    EXPECT_LT(cancel->frame().origin.x, grid->focusLayer()->bounds().size.width / 4);
    grid->handleSingleTap({200, 2});  // top edge: the button at the bottom
    // The mark and its button are fetched again, since the second tap may have put a new layer in
    // place of the first.
    auto mark = grid->focusLayer();
    cancel = mark->sublayerNamed("Cancel");
    EXPECT_GT(cancel->frame().origin.y, mark->bounds().size.height / 4);
}

TEST_F(GridViewTest, TheCentreMarkShowsOnceUntilASpotMark) {
    allowTouches();
    grid->showCenterFocusAnimation();
    auto first = grid->focusLayer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->position(), (ui::Point{284, 160}));
    grid->showCenterFocusAnimation();
    // The same layer must come back: a repeated call while the mark is up doesn't replace it.
    EXPECT_EQ(grid->focusLayer(), first);
    // The pulse ends at half opacity; the centre mark goes 3 s later.
    step(1.0);
    EXPECT_DOUBLE_EQ(first->opacity(), 0.5);
    step(3.1);
    EXPECT_EQ(grid->focusLayer(), nullptr);
    grid->showCenterFocusAnimation();
    EXPECT_EQ(grid->focusLayer(), nullptr);  // still the centre: no second mark
    grid->handleSingleTap({100, 100});
    // The spot tap ends the centre state, and that is what lets the next call draw a centre mark
    // again.
    EXPECT_FALSE(grid->currentIsCenterMetering());
    grid->showCenterFocusAnimation();
    EXPECT_NE(grid->focusLayer(), nullptr);
    EXPECT_TRUE(grid->currentIsCenterMetering());
}

TEST_F(GridViewTest, EndOfSpotMeteringRemovesTheMark) {
    allowTouches();
    grid->handleSingleTap({100, 100});
    ASSERT_NE(grid->focusLayer(), nullptr);
    device->clear();
    fnd::NotificationCenter::defaultCenter().post(kEndSpotMeteringNotification);
    fnd::testing::pumpMain();
    // The second pump runs work that was queued during the first.
    fnd::testing::pumpMain();
    EXPECT_EQ(grid->focusLayer(), nullptr);
    // Only the last packet is compared, because the tap wasn't pumped before the clear and its own
    // metering packet may still be recorded after it.
    EXPECT_EQ(sent(kSetMetering).back(), (std::vector<std::uint8_t>{0}));
}

TEST_F(GridViewTest, TheCentreMarksDelayedRemovalSparesALaterSpotMark) {
    allowTouches();
    grid->showCenterFocusAnimation();
    step(1.0);  // the pulse ended: the centre mark goes 3 s later
    grid->handleSingleTap({100, 100});
    auto spot = grid->focusLayer();
    ASSERT_NE(spot, nullptr);
    // This passes the moment when the centre mark's removal falls due, so a removal that took
    // whichever mark is current would take the spot mark.
    step(3.1);
    EXPECT_EQ(grid->focusLayer(), spot) << "the camera still meters on that spot";
    EXPECT_NE(spot->superlayer(), nullptr);
}

TEST_F(GridViewTest, EndOfSpotMeteringWithoutASpotMarkLeavesTheMeteringAlone) {
    allowTouches();
    auto& centre = fnd::NotificationCenter::defaultCenter();
    centre.post(kEndSpotMeteringNotification);  // after a photo, with no spot chosen
    fnd::testing::pumpMain();
    fnd::testing::pumpMain();
    EXPECT_EQ(device->count(), 0u);
    // A centre mark is no spot either: it goes, nothing is sent.
    grid->showCenterFocusAnimation();
    centre.post(kEndSpotMeteringNotification);
    fnd::testing::pumpMain();
    fnd::testing::pumpMain();
    EXPECT_EQ(grid->focusLayer(), nullptr);
    EXPECT_EQ(device->count(), 0u);
    // One spot: one return to the centre, however often the end is posted.
    grid->handleSingleTap({100, 100});
    fnd::testing::pumpMain();
    device->clear();
    centre.post(kEndSpotMeteringNotification);
    // Both posts are made before any pump, so the second one arrives before the main queue has
    // been run for the first.
    centre.post(kEndSpotMeteringNotification);
    fnd::testing::pumpMain();
    fnd::testing::pumpMain();
    EXPECT_EQ(sent(kSetMetering), (std::vector<std::vector<std::uint8_t>>{{0}}));
}

TEST_F(GridViewTest, APictureTooSmallForTheAreasTakesNoTap) {
    allowTouches();
    // Each frame leaves a block without size: 11 / 12 and 7 / 8 are 0 in whole numbers, and the
    // others are empty or negative. One zero side is enough to refuse the tap.
    const ui::Rect frames[] = {{0, 0, 11, 320}, {0, 0, 568, 7}, {0, 0, 0, 0}, {10, 10, -5, 100}};
    for (const ui::Rect& f : frames) {
        SCOPED_TRACE(::testing::Message() << f.size.width << " x " << f.size.height);
        picture.frame = f;
        grid->handleSingleTap({5, 3});
        fnd::testing::pumpMain();
        EXPECT_EQ(grid->focusBlockWidth() * grid->focusBlockHeight(), 0);
        EXPECT_EQ(device->count(), 0u) << "no metering packet, no area";
        EXPECT_EQ(grid->focusLayer(), nullptr) << "no mark";
    }
    // The smallest picture that takes a tap: 12 by 8 gives blocks of 1 by 1.
    picture.frame = {0, 0, 12, 8};
    grid->handleSingleTap({5, 3});
    fnd::testing::pumpMain();
    EXPECT_EQ(sent(kSetMetering), (std::vector<std::vector<std::uint8_t>>{{2}}));
}

}  // namespace
