// The controls draw what their state says (read back from the rendered window).

#include <gtest/gtest.h>

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ProgressView.h"
#include "ui/SegmentedControl.h"
#include "ui/Slider.h"
#include "ui/Switch.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/View.h"
#include "ui/testing/ScreenTest.h"

namespace {

using namespace ui;

// Puts controls and a table into the window, draws them and compares single pixels with the
// expected colours. Each check follows the same path: set the state, call layout(), then sample a
// point chosen to miss titles, thumbs and edges. The colours are picked to be far apart, and a
// small colour distance is allowed for blending. The samples are tied to the frames set in the
// tests, so moving a control means moving its points too.
class RenderTest : public ui::testing::ScreenTest {};

TEST_F(RenderTest, ControlsDrawTheirState) {
    auto root = std::make_shared<View>(Rect{0, 0, 667, 375});
    root->setBackgroundColor(Color::white());
    showView(root);

    // The zero size is deliberate: the switch has a size of its own, and the samples below count
    // on it reaching at least 45 points across.
    auto sw = std::make_shared<Switch>(Rect{20, 20, 0, 0});
    sw->setOnTintColor(Color::rgb(0, 200, 0));
    root->addSubview(sw);

    auto progress = std::make_shared<ProgressView>();
    progress->setFrame({20, 80, 200, 4});
    progress->setProgressTintColor(Color::blue());
    progress->setTrackTintColor(Color::rgb(200, 200, 200));
    progress->setProgress(0.5);
    root->addSubview(progress);

    auto button = Button::make();
    button->setFrame({20, 120, 120, 40});
    button->setBackgroundImage(Image::solid(Color::red(), {10, 10}));
    button->setBackgroundImage(Image::solid(Color::green(), {10, 10}), ControlStateHighlighted);
    button->setTitle("OK");
    root->addSubview(button);

    auto label = std::make_shared<Label>(Rect{300, 20, 300, 60});
    label->setFont(Font::boldSystemFont(40));
    label->setText("MMMM");
    root->addSubview(label);

    auto seg = std::make_shared<SegmentedControl>(std::vector<std::string>{"A", "B"});
    seg->setFrame({300, 120, 200, 29});
    seg->setTintColor(Color::rgb(0, 216, 255));
    seg->setSelectedSegmentIndex(1);
    root->addSubview(seg);

    auto field = std::make_shared<TextField>(Rect{300, 200, 200, 30});
    field->setBorderStyle(TextBorderStyle::RoundedRect);
    field->setPlaceholder("Name");
    root->addSubview(field);
    layout();

    // Switch off: light grey track; on: the tint.
    EXPECT_LT(colorDistance(pixelAt({20 + 45, 20 + 15}), Color::rgb(229, 229, 234)), 0.05);
    sw->setOn(true);
    layout();
    // Now that the thumb has moved to the right end, the track is sampled near the left one; the
    // check before, with the switch off, took the right end for the same reason.
    EXPECT_LT(colorDistance(pixelAt({20 + 6, 20 + 15}), Color::rgb(0, 200, 0)), 0.05);
    // Progress: the first half blue, the second the track.
    EXPECT_LT(colorDistance(pixelAt({20 + 50, 82}), Color::blue()), 0.05);
    // The bar runs from x 20 to 220, so at 0.5 the colours meet at 120. The samples at 70 and 170
    // sit in the middle of each half.
    EXPECT_LT(colorDistance(pixelAt({20 + 150, 82}), Color::rgb(200, 200, 200)), 0.05);
    // Button: the background image of its state.
    EXPECT_LT(colorDistance(pixelAt({25, 125}), Color::red()), 0.05);
    button->setHighlighted(true);
    layout();
    // The 10 by 10 image is stretched over the whole button; 5 points in from the corner keeps
    // clear of the title in the middle.
    EXPECT_LT(colorDistance(pixelAt({25, 125}), Color::green()), 0.05);
    // Label: dark ink inside the text, white beyond it.
    double textW = label->font().widthOfText("MMMM");
    bool ink = false;
    // Walks along one row through the middle of the label, from 20 to 80. Which column holds a
    // stem depends on the font, so one dark pixel anywhere is enough. Once it is found, the
    // remaining pixels are no longer read.
    for (double x = 300; x < 300 + textW; x += 1) ink = ink || colorDistance(pixelAt({x, 50}), Color::black()) < 0.3;
    EXPECT_TRUE(ink);
    EXPECT_LT(colorDistance(pixelAt({300 + textW + 10, 50}), Color::white()), 0.02);
    // Segmented control: the selected segment filled with the tint.
    EXPECT_LT(colorDistance(pixelAt({300 + 150 + 30, 120 + 5}), Color::rgb(0, 216, 255)), 0.05);
    // The segments are 100 wide each, from 300. The point at 330 is in the first, which is not
    // selected and lets the white root show through; 480 is in the second. Both lie near the top
    // edge, away from the titles.
    EXPECT_LT(colorDistance(pixelAt({300 + 30, 120 + 5}), Color::white()), 0.05);
    writeScreenshot("controls");
}

}  // namespace

namespace {

// Feeds the table two titled sections of three rows. The table is given a fixed set of counts and
// texts, so the positions sampled in the test follow from the row and header heights alone.
class Rows : public ui::TableViewDataSource {
public:
    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 3; }
    std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView&, int s) override {
        return s == 0 ? "Aircraft" : "Camera";
    }
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) override {
        // A cell is reused when the table has one to spare, otherwise a new one is made under the
        // same identifier so that it can be reused later. All contents are set each time, as a
        // reused cell still carries those of its former row.
        auto c = tv.dequeueReusableCell("cell");
        if (!c) c = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Value1, "cell");
        c->textLabel()->setText("Row " + std::to_string(ip.row));
        c->detailTextLabel()->setText("value");
        c->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        return c;
    }
};

TEST_F(RenderTest, TableDrawsHeadersRowsAndSeparators) {
    auto rows = std::make_shared<Rows>();
    auto tv = std::make_shared<ui::TableView>(ui::Rect{0, 0, 400, 300}, ui::TableViewStyle::Plain);
    // Pure red appears nowhere else in this table, so a red pixel can only be the separator.
    tv->setSeparatorColor(ui::Color::rgb(255, 0, 0));
    tv->setDataSource(rows);
    showView(tv);
    tv->reloadData();
    layout();
    // The header band, then a red hairline at the bottom of the first row (after its inset).
    EXPECT_LT(colorDistance(pixelAt({200, 10}), ui::Color::rgb(247, 247, 247)), 0.05);
    // The header is 22 high and the first row 44, so the row ends at 66 and 65.75 falls inside its
    // hairline. The wider tolerance allows for the thin line blending with its surroundings.
    EXPECT_LT(colorDistance(pixelAt({200, 22 + 44 - 0.25}), ui::Color::red()), 0.2);
    // The same height at x 5 lies before the inset, where the line has not begun.
    EXPECT_LT(colorDistance(pixelAt({5, 22 + 44 - 0.25}), ui::Color::white()), 0.05);
    writeScreenshot("table");
}

}  // namespace
