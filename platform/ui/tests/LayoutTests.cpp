/*
 * Checks the ways a view gets its frame: a hand-written layoutSubviews, autoresizing masks and
 * constraints, and then the controller callbacks around a layout pass. Requests for layout are
 * only noted and are carried out by layout() or layoutIfNeeded(), so the tests run one of these
 * before reading frames. Masks differ: they act as soon as the parent's frame changes.
 */
#include <gtest/gtest.h>

#include "ui/LayoutConstraint.h"
#include "ui/testing/ScreenTest.h"
#include "ui/View.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

using namespace ui;

namespace {

// Counts its layout passes and gives its subviews the left half of its bounds, so a frame also
// shows which size the pass saw.
class CountingView : public View {
public:
    using View::View;
    int layouts = 0;
    void layoutSubviews() override {
        ++layouts;
        for (auto& s : subviews()) s->setFrame({0, 0, bounds().width() / 2, bounds().height()});
    }
};

class Layout : public ui::testing::ScreenTest {};

TEST_F(Layout, NeedsLayoutCoalescesIntoOnePass) {
    auto v = std::make_shared<CountingView>(Rect{0, 0, 100, 40});
    auto child = std::make_shared<View>();
    v->addSubview(child);
    showView(v);
    // Showing the view may already have laid it out, so later counts are compared with this one.
    int base = v->layouts;
    v->setNeedsLayout();
    v->setNeedsLayout();
    v->setBounds({0, 0, 200, 40});
    EXPECT_EQ(v->layouts, base);  // deferred
    v->layoutIfNeeded();
    // Two requests and a resize end in a single pass, which uses the new width: 200 / 2 = 100 for
    // the child.
    EXPECT_EQ(v->layouts, base + 1);
    EXPECT_EQ(child->frame(), Rect(0, 0, 100, 40));
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, base + 1);
    // Moving without resizing needs no layout.
    v->setCenter({300, 100});
    layout();
    EXPECT_EQ(v->layouts, base + 1);
}

TEST_F(Layout, AutoresizingMasks) {
    auto parent = std::make_shared<View>(Rect{0, 0, 100, 100});
    auto flexW = std::make_shared<View>(Rect{10, 10, 80, 20});
    flexW->setAutoresizingMask(FlexibleWidth);
    auto pinnedRight = std::make_shared<View>(Rect{70, 50, 20, 20});
    pinnedRight->setAutoresizingMask(FlexibleLeftMargin | FlexibleBottomMargin);
    auto centred = std::make_shared<View>(Rect{40, 40, 20, 20});
    centred->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin);
    parent->addSubview(flexW);
    parent->addSubview(pinnedRight);
    parent->addSubview(centred);
    parent->setFrame({0, 0, 200, 150});
    // The parent grew by 100 across. The flexible width takes it all (80 to 180), the flexible
    // left margin takes it all (70 to 170), and two equal margins take 50 each (40 to 90).
    EXPECT_EQ(flexW->frame(), Rect(10, 10, 180, 20));
    EXPECT_EQ(pinnedRight->frame(), Rect(170, 50, 20, 20));
    EXPECT_EQ(centred->frame(), Rect(90, 40, 20, 20));

    // Taller than a shrunk parent and back: the margins come back as they were.
    auto screen = std::make_shared<View>(Rect{0, 0, 667, 375});
    auto column = std::make_shared<View>(Rect{607, 40, 60, 300});
    column->setAutoresizingMask(FlexibleLeftMargin | FlexibleTopMargin | FlexibleBottomMargin);
    screen->addSubview(column);
    // The column keeps its height of 300 in a parent of 108, so its margins together come to -192.
    // Growing back must still restore the 40 above it.
    screen->setFrame({0, 0, 178, 108});
    screen->setFrame({0, 0, 667, 375});
    EXPECT_NEAR(column->frame().y(), 40, 1e-9);
    EXPECT_NEAR(column->frame().x(), 607, 1e-9);
}

TEST_F(Layout, EqualityConstraintsFollowConstants) {
    auto host = showView(std::make_shared<View>(Rect{0, 0, 300, 100}));
    auto border = std::make_shared<View>();
    // Leaves the border's place to the constraints alone, not to its autoresizing mask.
    border->setTranslatesAutoresizingMaskIntoConstraints(false);
    host->addSubview(border);
    using A = LayoutAttribute;
    host->addConstraint(LayoutConstraint::make(border, A::Leading, host, A::Leading));
    host->addConstraint(LayoutConstraint::make(host, A::Trailing, border, A::Trailing));
    host->addConstraint(LayoutConstraint::make(border, A::Bottom, host, A::Bottom));
    // A fixed size has no second item; the constraint is kept so that its constant can be changed
    // later.
    auto h = LayoutConstraint::make(border, A::Height, nullptr, A::NotAnAttribute, 1, 0.5);
    border->addConstraint(h);
    layout();
    EXPECT_EQ(border->frame(), Rect(0, 99.5, 300, 0.5));
    h->setConstant(4);
    host->setBounds({0, 0, 200, 60});
    layout();
    // The bottom stays pinned, so the top edge is 60 - 4 = 56.
    EXPECT_EQ(border->frame(), Rect(0, 56, 200, 4));
    // A centre and width pin.
    auto badge = std::make_shared<View>();
    badge->setTranslatesAutoresizingMaskIntoConstraints(false);
    host->addSubview(badge);
    host->addConstraint(LayoutConstraint::make(badge, A::CenterX, host, A::CenterX, 1, 10));
    host->addConstraint(LayoutConstraint::make(badge, A::Width, nullptr, A::NotAnAttribute, 1, 40));
    host->addConstraint(LayoutConstraint::make(badge, A::Top, host, A::Top, 1, 5));
    host->addConstraint(LayoutConstraint::make(badge, A::Height, host, A::Height, 0.5, 0));
    layout();
    // The centre is 200 / 2 + 10 = 110, less half the width gives x 90; the height is 0.5 * 60 =
    // 30.
    EXPECT_EQ(badge->frame(), Rect(90, 5, 40, 30));
}

class Tracker : public ViewController {
public:
    int willLayout = 0, didLayout = 0;
    void viewWillLayoutSubviews() override { ++willLayout; }
    void viewDidLayoutSubviews() override { ++didLayout; }
};

TEST_F(Layout, ControllerLayoutCallbacksAroundPass) {
    auto vc = std::make_shared<Tracker>();
    show(vc);
    // Passes made while showing the controller are already counted, so the test looks for one
    // more.
    int w = vc->willLayout;
    vc->view()->setNeedsLayout();
    layout();
    EXPECT_EQ(vc->willLayout, w + 1);
    EXPECT_EQ(vc->didLayout, vc->willLayout);
    // The root view fills the landscape window.
    EXPECT_EQ(vc->view()->frame(), Rect(0, 0, 667, 375));
}

}  // namespace
