// The segment toolbar from its layout resource: taps toggle the tab and
// reach the delegate with their codes (through the layout's actions), the
// right row rebuilt as buttons hide and show, setTab without delegate calls,
// the layout on frame changes only with its 16-point spacing; a picture for
// the gallery (docs/segment-toolbar.png, screen types 3 and 5):
// ZYR_SEGMENT_TOOLBAR_PICTURE=docs/segment-toolbar.png ctest -R SegmentToolbar.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "editor/ZYRVESegmentToolbar.h"
#include "ui/Button.h"
#include "ui/Canvas.h"
#include "ui/Screen.h"
#include "ui/Strings.h"
#include "ui/Switch.h"
#include "ui/testing/ScreenTest.h"

namespace segment_toolbar_tests {

struct ToolbarCalls : ZYRVESegmentToolbarDelegate {
    bool answers = true;
    std::vector<std::string> calls;
    bool respondsToCall(ZYRVESegmentToolbarCall) const override { return answers; }
    void veToolbarAction(ui::Button& control, unsigned action) override {
        calls.push_back(std::to_string(action) + (control.isSelected() ? " selected" : ""));
    }
};

class SegmentToolbarTest : public ui::testing::ScreenTest {
protected:
    std::shared_ptr<ZYRVESegmentToolbar> make(const ui::Rect& frame) {
        auto bar = ZYRView::create<ZYRVESegmentToolbar>();
        EXPECT_TRUE(bar) << ZYRView::lastLayoutError();
        if (!bar) return nullptr;
        bar->setFrame(frame);
        calls = std::make_shared<ToolbarCalls>();
        bar->setDelegate(calls);
        return bar;
    }
    // The x of each shown button in the right group, then the group's frame in the toolbar.
    static std::vector<double> rightRow(const ZYRVESegmentToolbar& bar) {
        std::vector<double> xs;
        for (const auto& b : bar.rightButtonViewList()) xs.push_back(b->frame().x());
        return xs;
    }
    std::shared_ptr<ToolbarCalls> calls;
};

TEST_F(SegmentToolbarTest, TapsToggleTheTabAndReportEveryControlWithItsCode) {
    auto bar = make({0, 200, 667, 44});
    ASSERT_TRUE(bar);
    showView(bar);
    layout();
    EXPECT_EQ(bar->filterBtn()->tag(), 1);
    EXPECT_EQ(bar->editBtn()->tag(), 3);
    EXPECT_EQ(bar->deleteBtn()->tag(), 4);
    EXPECT_EQ(bar->filterBtn()->titleForState(ui::ControlStateNormal), ui::localizedString("ve_toolbar_filter"));
    EXPECT_EQ(bar->deleteBtn()->titleForState(ui::ControlStateNormal), "Delete");

    tap(*bar->filterBtn());
    tap(*bar->filterBtn());  // a second tap deselects and still reports 1
    tap(*bar->filterBtn());
    tap(*bar->editBtn());    // buttons do not toggle, nor touch the tab
    tap(*bar->deleteBtn());
    EXPECT_EQ(calls->calls, (std::vector<std::string>{"1 selected", "1", "1 selected", "3", "4"}));
    EXPECT_TRUE(bar->filterBtn()->isSelected());
    EXPECT_FALSE(bar->editBtn()->isSelected());

    // A delegate that does not answer gets nothing; the tab still toggles.
    calls->calls.clear();
    calls->answers = false;
    tap(*bar->filterBtn());
    EXPECT_FALSE(bar->filterBtn()->isSelected());
    EXPECT_TRUE(calls->calls.empty());
    // Anything but a button is ignored; no delegate at all is fine.
    calls->answers = true;
    ui::Switch other;
    other.setTag(1);
    bar->buttonAction(other);
    EXPECT_TRUE(calls->calls.empty());
    bar->setDelegate({});
    tap(*bar->editBtn());
}

TEST_F(SegmentToolbarTest, SetTabAndUnselectAllTabTellNobody) {
    auto bar = make({0, 0, 667, 44});
    ASSERT_TRUE(bar);
    bar->setTab(1, true);
    EXPECT_TRUE(bar->filterBtn()->isSelected());
    bar->setTab(3, false);  // not a tab
    bar->setTab(4, false);
    EXPECT_TRUE(bar->filterBtn()->isSelected());
    bar->setTab(1, false);
    EXPECT_FALSE(bar->filterBtn()->isSelected());
    bar->setTab(1, true);
    bar->unselectAllTab();
    EXPECT_FALSE(bar->filterBtn()->isSelected());
    EXPECT_TRUE(calls->calls.empty());
    bar->hideRightButtons(true);
    EXPECT_TRUE(bar->rightGroup()->isHidden());
    bar->hideRightButtons(false);
    EXPECT_FALSE(bar->rightGroup()->isHidden());
}

TEST_F(SegmentToolbarTest, HidingButtonsRebuildsTheRightRowEditBeforeDelete) {
    auto bar = make({0, 0, 667, 44});
    ASSERT_TRUE(bar);
    const double we = bar->editBtn()->frame().width(), wd = bar->deleteBtn()->frame().width();
    const double gap = ZYRVESegmentToolbar::kSpacing;
    struct Step {
        unsigned code;
        bool hide;
        std::vector<std::shared_ptr<ui::Button>> row;
        std::vector<double> xs;
        double groupWidth;
    };
    const std::vector<Step> steps = {
        {3, true, {bar->deleteBtn()}, {gap}, gap + wd + gap},
        {4, true, {}, {}, gap},
        {1, false, {}, {}, gap},  // no button of that code: the row as it was
        {4, false, {bar->deleteBtn()}, {gap}, gap + wd + gap},
        {3, false, {bar->editBtn(), bar->deleteBtn()}, {gap, gap + we + gap}, gap + we + gap + wd + gap},
        {7, true, {bar->editBtn(), bar->deleteBtn()}, {gap, gap + we + gap}, gap + we + gap + wd + gap},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "code " << s.code << (s.hide ? " hidden" : " shown"));
        bar->hideButton(s.code, s.hide);
        EXPECT_EQ(bar->rightButtonViewList(), s.row);
        EXPECT_EQ(rightRow(*bar), s.xs);
        EXPECT_EQ(bar->rightGroup()->frame(), (ui::Rect{667 - s.groupWidth, 0, s.groupWidth, 44}));
        EXPECT_EQ(bar->rightGroup()->subviews().size(), s.row.size());
        EXPECT_EQ(bar->rightButtonAllViewList().size(), 2u);
    }
    // Any code rebuilds the row from what is shown: one shown by hand comes back in its place.
    bar->hideButton(3, true);
    bar->hideButton(4, true);
    bar->editBtn()->setHidden(false);
    bar->hideButton(1, true);
    EXPECT_EQ(bar->rightButtonViewList(), (std::vector<std::shared_ptr<ui::Button>>{bar->editBtn()}));
    EXPECT_EQ(bar->editBtn()->frame().maxX() + gap, bar->rightGroup()->frame().width());
}

TEST_F(SegmentToolbarTest, LaysOutOnFrameChangesOnlyWithSixteenPointSpacing) {
    auto bar = make({0, 0, 667, 44});
    ASSERT_TRUE(bar);
    auto filter = bar->filterBtn();
    auto edit = bar->editBtn();
    auto remove = bar->deleteBtn();
    const ui::Size fs = filter->frame().size, es = edit->frame().size, ds = remove->frame().size;
    const struct {
        ui::Rect frame;
    } frames[] = {{{0, 0, 667, 44}}, {{10, 300, 1024, 60}}, {{0, 0, 320, 36}}};
    for (const auto& f : frames) {
        SCOPED_TRACE(testing::Message() << f.frame.width() << "x" << f.frame.height());
        bar->setFrame(f.frame);
        const double w = f.frame.width(), h = f.frame.height();
        EXPECT_EQ(bar->contentView()->frame(), (ui::Rect{0, 0, w, h}));
        // Tabs from the left, each keeping its size, centred in the height.
        EXPECT_EQ(filter->frame(), (ui::Rect{16, (h - fs.height) / 2, fs.width, fs.height}));
        EXPECT_EQ(bar->leftTab()->frame(), (ui::Rect{0, 0, 16 + fs.width + 16, h}));
        // Buttons flush right: 16 from the right edge and between them.
        EXPECT_EQ(edit->frame(), (ui::Rect{16, (h - es.height) / 2, es.width, es.height}));
        EXPECT_EQ(remove->frame(), (ui::Rect{16 + es.width + 16, (h - ds.height) / 2, ds.width, ds.height}));
        const double group = 16 + es.width + 16 + ds.width + 16;
        EXPECT_EQ(bar->rightGroup()->frame(), (ui::Rect{w - group, 0, group, h}));
        EXPECT_EQ(bar->lastFrame(), f.frame);
    }
    // The same frame again: no layout (a control moved by hand stays moved).
    edit->setFrame({1, 2, es.width, es.height});
    bar->setFrame(frames[2].frame);
    EXPECT_EQ(edit->frame(), (ui::Rect{1, 2, es.width, es.height}));
    bar->setFrame({0, 0, 321, 36});
    EXPECT_EQ(edit->frame(), (ui::Rect{16, (36 - es.height) / 2, es.width, es.height}));
}

TEST_F(SegmentToolbarTest, GalleryPicture) {
    std::vector<std::shared_ptr<ui::Image>> shots;
    for (auto type : {ui::ScreenType::IPhone6, ui::ScreenType::IPad}) {
        setScreenType(type);
        auto root = std::make_shared<ui::View>(ui::Rect{{0, 0}, ui::Screen::main().bounds().size});
        root->setBackgroundColor(ui::Color(0.05, 0.05, 0.06, 1));
        showView(root);
        const double w = root->bounds().width();
        const struct {
            bool filter, editHidden, rightHidden;
        } states[] = {{false, false, false}, {true, false, true}, {false, true, false}};
        double y = 40;
        for (const auto& s : states) {
            auto bar = make({0, y, w, 44});
            ASSERT_TRUE(bar);
            bar->setTab(1, s.filter);
            bar->hideButton(3, s.editHidden);
            bar->hideRightButtons(s.rightHidden);
            root->addSubview(bar);
            y += 44 + 24;
        }
        layout();
        auto shot = render();
        ASSERT_TRUE(shot);
        shots.push_back(shot);
    }
    // The bars of both screens one above the other, at one point per pixel.
    const double band = 2 * (40 + 3 * 68);
    double width = 0;
    for (const auto& s : shots) width = std::max(width, double(s->pixelWidth()));
    ui::ImageContext context({width, band * double(shots.size())}, 1, true);
    context.canvas().fillRect({0, 0, width, band * double(shots.size())}, ui::Color(0.05, 0.05, 0.06, 1));
    double y = 0;
    for (const auto& s : shots) {
        context.canvas().drawImage(*s, ui::Rect{0, y, double(s->pixelWidth()), double(s->pixelHeight())});
        y += band;
    }
    writeGalleryPicture(*context.takeImage(), "segment-toolbar.png", "ZYR_SEGMENT_TOOLBAR_PICTURE");
}

}  // namespace segment_toolbar_tests
