// The navigation bar of a navigation controller: hidden until asked, the top
// controller's title and items, the system items' texts, actions and enabled
// state, a custom view, the back button of a pushed controller, and the bar
// in the view-tree dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fnd/Value.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/ViewTreeDump.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

using namespace ui;

namespace navbartest {

// The root controller of these tests: it installs a Cancel and a Done item when its view loads and
// logs the calls they make.
class Editor : public ViewController {
public:
    void viewDidLoad() override {
        auto cancel = BarButtonItem::systemItem(BarButtonSystemItem::Cancel);
        // The cast gives the target the same type as the member function it is paired with.
        cancel->setTarget(std::static_pointer_cast<Editor>(self()), &Editor::backAction);
        auto done = BarButtonItem::systemItem(BarButtonSystemItem::Done);
        done->setTarget(std::static_pointer_cast<Editor>(self()), &Editor::saveAction);
        navigationItem()->setLeftBarButtonItem(cancel);
        navigationItem()->setRightBarButtonItem(done);
    }
    void backAction() { calls.push_back("back"); }
    void saveAction() { calls.push_back("save"); }
    std::vector<std::string> calls;
};

// Titles and ids of the dump's views, depth first.
void collect(const fnd::Value& v, std::vector<std::string>& out) {
    // Walks the dump and writes each find as "id=title" or "label=text", parents before their
    // children.
    const auto& d = v.dictionary();
    // Both keys are needed, so a view with an id but no title adds nothing here.
    if (auto* id = d.find("id"); id && d.find("title")) out.push_back(id->string() + "=" + d.find("title")->string());
    if (auto* cls = d.find("class"); cls && cls->string() == "Label" && d.find("text") && !d.find("text")->string().empty())
        out.push_back("label=" + d.find("text")->string());
    // Relies on each node having a children entry; an empty one ends the recursion.
    for (const auto& c : d.find("children")->array()) collect(c, out);
}

class NavigationBarTest : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        editor = std::make_shared<Editor>();
        editor->setTitle("Profile");
        // The editor is the root, so the bar starts with its title and items and has nothing to go
        // back to.
        nav = NavigationController::withRoot(editor);
        show(nav);
    }
    std::shared_ptr<Editor> editor;
    std::shared_ptr<NavigationController> nav;
};

TEST_F(NavigationBarTest, HiddenUntilShownThenTheTopViewGoesUnderIt) {
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_TRUE(nav->navigationBar()->isHidden());
    // A hidden bar takes no room: the top view fills the controller's whole view.
    EXPECT_EQ(editor->view()->frame(), nav->view()->bounds());
    nav->setNavigationBarHidden(false, false);
    layout();
    Rect b = nav->view()->bounds();
    EXPECT_FALSE(nav->navigationBar()->isHidden());
    EXPECT_EQ(frameInWindow(*nav->navigationBar()), (Rect{0, 0, b.width(), NavigationBar::kHeight}));
    // The shown bar takes its height off the top view, which moves down and shrinks by the same
    // amount.
    EXPECT_EQ(editor->view()->frame(), (Rect{0, NavigationBar::kHeight, b.width(), b.height() - NavigationBar::kHeight}));
    // Animated hiding slides the bar away over the clock.
    nav->setNavigationBarHidden(true, true);
    step(NavigationController::kBarDuration / 2);
    // Halfway through the slide the bar still has to be visible; it is marked hidden only when the
    // animation is over.
    EXPECT_FALSE(nav->navigationBar()->isHidden());
    settle();
    EXPECT_TRUE(nav->navigationBar()->isHidden());
    EXPECT_EQ(editor->view()->frame(), b);
}

TEST_F(NavigationBarTest, SystemItemsCarryTheTablesTextsAndSendTheirActions) {
    nav->setNavigationBarHidden(false, false);
    layout();
    auto& bar = nav->navigationBar();
    EXPECT_EQ(bar->titleLabel()->text(), "Profile");
    // The bar hands out plain views, so the cast also checks that a system item is shown as a
    // Button; the assertion below stops the test if it is not.
    auto left = std::dynamic_pointer_cast<Button>(bar->leftView());
    auto right = std::dynamic_pointer_cast<Button>(bar->rightView());
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->currentTitle(), "Cancel");
    EXPECT_EQ(right->currentTitle(), "Done");
    EXPECT_EQ(editor->navigationItem()->rightBarButtonItem()->style(), BarButtonItemStyle::Done);
    EXPECT_EQ(editor->navigationItem()->leftBarButtonItem()->style(), BarButtonItemStyle::Bordered);
    tap(*left);
    tap(*right);
    EXPECT_EQ(editor->calls, (std::vector<std::string>{"back", "save"}));
    // A disabled item takes no taps; enabled again, it does.
    editor->navigationItem()->rightBarButtonItem()->setEnabled(false);
    // The button fetched earlier follows its item at once, with no layout in between.
    EXPECT_FALSE(right->isEnabled());
    tap(*right);
    // Still the two calls from before, so the tap on the disabled button sent nothing.
    EXPECT_EQ(editor->calls.size(), 2u);
    editor->navigationItem()->rightBarButtonItem()->setEnabled(true);
    tap(*right);
    EXPECT_EQ(editor->calls.back(), "save");
    // A title changed later shows at once.
    editor->setTitle("Name");
    EXPECT_EQ(bar->titleLabel()->text(), "Name");
}

TEST_F(NavigationBarTest, TitledAndCustomItemsAndTheirStyles) {
    nav->setNavigationBarHidden(false, false);
    auto bordered = BarButtonItem::titled("Skip", BarButtonItemStyle::Bordered);
    int taps = 0;
    bordered->setAction([&taps](BarButtonItem&) { ++taps; });
    auto custom = std::make_shared<View>(Rect{0, 0, 30, 30});
    editor->navigationItem()->setLeftBarButtonItem(bordered);
    // An item made from a view shows that very view, as the pointer comparison below confirms.
    editor->navigationItem()->setRightBarButtonItem(std::make_shared<BarButtonItem>(custom));
    layout();
    auto& bar = nav->navigationBar();
    auto left = std::dynamic_pointer_cast<Button>(bar->leftView());
    ASSERT_TRUE(left);
    EXPECT_EQ(left->currentTitle(), "Skip");
    EXPECT_EQ(bar->rightView(), custom);
    EXPECT_EQ(custom->superviewPtr(), bar.get());
    Rect f = frameInWindow(*custom);
    // The bar starts at the window's origin, so window coordinates can be compared directly with
    // the bar's own measures: the side margin at the right, and centred from top to bottom.
    EXPECT_DOUBLE_EQ(f.maxX(), bar->bounds().width() - NavigationBar::kSideMargin);
    EXPECT_DOUBLE_EQ(f.midY(), NavigationBar::kHeight / 2);
    tap(*left);
    EXPECT_EQ(taps, 1);
    // Removing the item takes its view off the bar.
    editor->navigationItem()->setRightBarButtonItem(nullptr);
    // The view leaves the bar as soon as the item is replaced; no layout is asked for first.
    EXPECT_EQ(custom->superviewPtr(), nullptr);
}

TEST_F(NavigationBarTest, APushedControllerGetsABackButtonThatPops) {
    nav->setNavigationBarHidden(false, false);
    auto child = std::make_shared<ViewController>();
    child->setTitle("Name");
    nav->pushViewController(child, true);
    // The push is animated, so the bar and the views are checked only once it has finished.
    settle();
    auto& bar = nav->navigationBar();
    EXPECT_EQ(bar->titleLabel()->text(), "Name");
    ASSERT_TRUE(bar->backButton());
    EXPECT_EQ(bar->backButton()->superviewPtr(), bar.get());
    // Searches for the previous controller's title instead of comparing, so the button may show
    // more than that title.
    EXPECT_NE(bar->backButton()->currentTitle()->find("Profile"), std::string::npos);
    EXPECT_EQ(child->view()->frame().y(), NavigationBar::kHeight);
    tap(*bar->backButton());
    settle();
    EXPECT_EQ(nav->topViewController(), editor);
    EXPECT_EQ(bar->titleLabel()->text(), "Profile");
    // Back at the root the button is no longer in the bar, though the bar may still hold on to it.
    EXPECT_NE(bar->backButton()->superviewPtr(), bar.get());
    // Without titles the back button says "Back".
    editor->setTitle("");
    // The same child can be pushed again after the pop. This push is not animated, so the title
    // can be read without settling.
    nav->pushViewController(child, false);
    EXPECT_NE(bar->backButton()->currentTitle()->find("Back"), std::string::npos);
}

TEST_F(NavigationBarTest, TheDumpShowsTheBarsTitleAndButtons) {
    nav->setNavigationBarHidden(false, false);
    layout();
    std::vector<std::string> seen;
    collect(dumpViewTree(window()), seen);
    // Each text is looked for anywhere in the list, so other views in the window do not disturb
    // the test.
    for (const char* want : {"label=Profile", "nav-left=Cancel", "nav-right=Done"})
        EXPECT_NE(std::find(seen.begin(), seen.end(), want), seen.end()) << want;
}

}  // namespace navbartest
