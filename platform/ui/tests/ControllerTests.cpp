/*
 * Takes view controllers through being shown, presented, pushed, switched by tabs and contained in
 * one another, and checks the order of the callbacks they get. Logged controllers write into one
 * list shared by the whole file, so a single comparison covers the order between controllers as
 * well as within one. The fixture empties the list before each test, and several tests empty it
 * again after the set-up steps, so that the next comparison holds one transition. Animated
 * transitions need settle() before their last callbacks and completions can be checked. The
 * closing tests cover the window's overlay and the delivery of memory warnings.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "ui/NavigationController.h"
#include "ui/testing/ScreenTest.h"
#include "ui/View.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

using namespace ui;

namespace {

// Entries from different controllers land here in call order. A log per controller could not show,
// for example, that A.willDisappear comes before B.willAppear.
std::vector<std::string> gLog;

// The overrides drop the animated flag, so an animated and an immediate transition leave the same
// entries and can differ only in when these arrive.
class Logged : public ViewController {
public:
    explicit Logged(std::string n) : name(std::move(n)) {}
    std::string name;
    void viewDidLoad() override { gLog.push_back(name + ".didLoad"); }
    void viewWillAppear(bool) override { gLog.push_back(name + ".willAppear"); }
    void viewDidAppear(bool) override { gLog.push_back(name + ".didAppear"); }
    void viewWillDisappear(bool) override { gLog.push_back(name + ".willDisappear"); }
    void viewDidDisappear(bool) override { gLog.push_back(name + ".didDisappear"); }
};

using Log = std::vector<std::string>;

class Controllers : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The list outlives each test, so without this a test would start with the entries of the
        // one before it.
        gLog.clear();
    }
};

TEST_F(Controllers, RootAppearsOnceLoadedLazily) {
    auto a = std::make_shared<Logged>("A");
    // Creating a controller must not build its view; show() is what first needs it.
    EXPECT_FALSE(a->isViewLoaded());
    show(a);
    EXPECT_EQ(gLog, (Log{"A.didLoad", "A.willAppear", "A.didAppear"}));
    EXPECT_EQ(window().topPresentedController(), a.get());
    // The view's next responder is its controller, so the responder chain runs from the view
    // through the controller.
    EXPECT_EQ(a->view()->nextResponder(), a.get());
}

TEST_F(Controllers, PresentAndDismissAnimatedInOrder) {
    auto a = std::make_shared<Logged>("A");
    auto b = std::make_shared<Logged>("B");
    show(a);
    gLog.clear();
    bool presented = false, dismissed = false;
    // Loading and both "will" callbacks happen inside this call. The "did" callbacks and the
    // completion wait for the end of the animation, which is why the log is compared once here and
    // again after settle().
    a->present(b, true, [&] { presented = true; });
    EXPECT_EQ(gLog, (Log{"B.didLoad", "A.willDisappear", "B.willAppear"}));
    EXPECT_TRUE(b->isBeingPresented());
    EXPECT_EQ(a->presentedViewController(), b);
    EXPECT_EQ(b->presentingViewController(), a.get());
    EXPECT_EQ(window().topPresentedController(), b.get());
    // Sliding up from the bottom.
    step(ViewController::kPresentationDuration / 2);
    // At rest the view's centre is at 375 / 2 = 187.5 from the top. A value above 197.5 halfway
    // through the duration shows that the view is still below its final place.
    double y = b->view()->layer()->presentation().position.y;
    EXPECT_GT(y, 375 / 2.0 + 10);
    EXPECT_FALSE(presented);
    settle();
    EXPECT_TRUE(presented);
    EXPECT_EQ(gLog, (Log{"B.didLoad", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear"}));
    // A second presentation on the same presenter is refused.
    auto c = std::make_shared<Logged>("C");
    a->present(c, false);
    EXPECT_EQ(a->presentedViewController(), b);
    gLog.clear();
    // Here b presents nothing, so dismissing it removes b itself. The order mirrors the
    // presentation: the leaving controller is told first, in the "will" pair and in the "did"
    // pair.
    b->dismiss(true, [&] { dismissed = true; });
    settle();
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(gLog, (Log{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(b->view()->window(), nullptr);
    // A presenter's view left hidden after the dismissal would leave nothing of A to see.
    EXPECT_FALSE(a->view()->isHidden());
}

TEST_F(Controllers, DismissingTheMiddleTakesTheChainDown) {
    auto a = std::make_shared<Logged>("A"), b = std::make_shared<Logged>("B"), c = std::make_shared<Logged>("C");
    show(a);
    a->present(b, false);
    b->present(c, false);
    EXPECT_EQ(window().presentationChain().size(), 3u);
    // Called on a controller that presents another, dismiss removes what is above it and keeps the
    // controller itself. From the chain A, B, C this takes away B and C, so its size goes from 3
    // to 1.
    a->dismiss(false);
    EXPECT_EQ(window().presentationChain().size(), 1u);
    EXPECT_EQ(c->view()->window(), nullptr);
    EXPECT_EQ(b->view()->window(), nullptr);
    EXPECT_EQ(a->appearanceState(), 2);
}

// A contained screen presents on its container's behalf: what it presents is
// on top (alerts go there), and in the chain.
TEST_F(Controllers, APresentationFromAChildIsTheTop) {
    auto a = std::make_shared<Logged>("A"), child = std::make_shared<Logged>("child");
    auto b = std::make_shared<Logged>("B"), c = std::make_shared<Logged>("C");
    show(a);
    // Containment takes three steps in this order: addChild, adding the view, then
    // didMoveToParent.
    a->addChild(child);
    a->view()->addSubview(child->view());
    child->didMoveToParent(a.get());
    child->present(b, false);
    // The presentation is not recorded on the container, so code that asks only A would miss B.
    // The window's own lookup does find it.
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(window().topPresentedController(), b.get());
    b->present(c, false);
    EXPECT_EQ(window().topPresentedController(), c.get());
    // The child is left out of the chain although it made the presentation; its container A stands
    // for it.
    EXPECT_EQ(window().presentationChain(), (std::vector<ViewController*>{a.get(), b.get(), c.get()}));
    // Dismissing through the child takes down B and also C, which B presented. The top is then A,
    // not the child.
    child->dismiss(false);
    EXPECT_EQ(window().topPresentedController(), a.get());
}

TEST_F(Controllers, NavigationPushPopLifecycle) {
    auto root = std::make_shared<Logged>("R");
    auto nav = NavigationController::withRoot(root);
    show(nav);
    // The navigation controller is not a Logged, so the list holds only the callbacks passed on to
    // its root.
    EXPECT_EQ(gLog, (Log{"R.didLoad", "R.willAppear", "R.didAppear"}));
    gLog.clear();
    auto next = std::make_shared<Logged>("N");
    nav->pushViewController(next, true);
    // The stack changes at once, before the animation has run; only the callbacks and the removal
    // of the old view need settle().
    EXPECT_EQ(nav->topViewController(), next);
    EXPECT_EQ(next->navigationController(), nav.get());
    settle();
    EXPECT_EQ(gLog, (Log{"N.didLoad", "R.willDisappear", "N.willAppear", "R.didDisappear", "N.didAppear"}));
    // The covered view is taken out of the hierarchy, not just hidden behind the new one.
    EXPECT_EQ(root->view()->superview(), nullptr);
    EXPECT_EQ(next->view()->frame(), nav->view()->bounds());
    gLog.clear();
    auto popped = nav->popViewController(true);
    // The popped controller is handed back to the caller, and the top is already the root while
    // the animation is still to run.
    EXPECT_EQ(popped, next);
    EXPECT_EQ(nav->topViewController(), root);
    settle();
    EXPECT_EQ(gLog, (Log{"N.willDisappear", "R.willAppear", "N.didDisappear", "R.didAppear"}));
    EXPECT_EQ(next->parent(), nullptr);
    EXPECT_EQ(nav->popViewController(false), nullptr);  // the root stays
}

TEST_F(Controllers, TabsSwitchAppearance) {
    auto tabs = std::make_shared<TabBarController>();
    auto one = std::make_shared<Logged>("1"), two = std::make_shared<Logged>("2");
    tabs->setViewControllers({one, two});
    show(tabs);
    // Tab 2 has no entry yet: its view is loaded on first selection, not when the tabs are set.
    EXPECT_EQ(gLog, (Log{"1.didLoad", "1.willAppear", "1.didAppear"}));
    gLog.clear();
    tabs->setSelectedIndex(1);
    // No settle() is needed, as the switch completes inside the call. Unlike a push, where
    // N.didLoad comes first, the old tab hears willDisappear before the new tab's view is loaded.
    EXPECT_EQ(gLog, (Log{"1.willDisappear", "2.didLoad", "2.willAppear", "1.didDisappear", "2.didAppear"}));
    EXPECT_EQ(tabs->selectedViewController(), two);
}

TEST_F(Controllers, ChildViewAddedToVisibleParentAppears) {
    auto parent = std::make_shared<Logged>("P");
    show(parent);
    gLog.clear();
    auto child = std::make_shared<Logged>("C");
    parent->addChild(child);
    parent->view()->addSubview(child->view());
    child->didMoveToParent(parent.get());
    // The log is compared only after all three steps, so the test does not fix which of them sends
    // the appearance callbacks.
    EXPECT_EQ(gLog, (Log{"C.didLoad", "C.willAppear", "C.didAppear"}));
    gLog.clear();
    // Replacing the root takes everything down.
    window().setRootViewController(std::make_shared<Logged>("X"));
    // In each phase the parent is told before its child, and the old tree has fully disappeared
    // before the new root loads its view.
    EXPECT_EQ(gLog, (Log{"P.willDisappear", "C.willDisappear", "P.didDisappear", "C.didDisappear", "X.didLoad",
                         "X.willAppear", "X.didAppear"}));
}

TEST_F(Controllers, OverlayStaysOnTopAndPassesTouches) {
    auto a = std::make_shared<Logged>("A");
    show(a);
    auto& overlay = window().overlayView();
    auto b = std::make_shared<Logged>("B");
    a->present(b, false);
    // The last subview is the frontmost. Presenting B adds a view to the window, which must go
    // below the overlay.
    EXPECT_EQ(window().subviews().back(), overlay);
    // An empty overlay does not take touches.
    EXPECT_EQ(window().hitTest({10, 10}, nullptr), b->view());
    auto mask = std::make_shared<View>(window().bounds());
    overlay->addSubview(mask);
    // The same point now reaches the mask, because a view inside the overlay does take touches.
    EXPECT_EQ(window().hitTest({10, 10}, nullptr), mask);
}

// The memory warning reaches every live controller, shown or not, on the
// main thread, whoever posts it; a controller that is gone hears nothing.
TEST_F(Controllers, MemoryWarningReachesEveryLiveControllerOnTheMainThread) {
    struct Warned : ViewController {
        int warnings = 0;
        bool onMain = true;
        void didReceiveMemoryWarning() override {
            ++warnings;
            // Once false this stays false, so a single delivery off the main thread is still seen
            // at the end.
            onMain = onMain && fnd::RunLoop::isMainThread();
        }
    };
    auto shown = std::make_shared<Warned>();
    auto hidden = std::make_shared<Warned>();
    auto gone = std::make_shared<Warned>();
    show(shown);
    // Drops the only reference, so the controller is destroyed before the post; a registration
    // left behind would call into a dead object.
    gone.reset();
    auto& center = fnd::NotificationCenter::defaultCenter();
    // Posted on the main thread, the warning is delivered before post() returns, so no pumping is
    // needed before the counts are read.
    center.post(fnd::kApplicationDidReceiveMemoryWarningNotification);
    EXPECT_EQ(shown->warnings, 1);
    EXPECT_EQ(hidden->warnings, 1);

    // The join makes sure the post has finished, so a count still at 1 means the delivery is
    // waiting and not that the thread was slow.
    std::thread([&] { center.post(fnd::kApplicationDidReceiveMemoryWarningNotification); }).join();
    EXPECT_EQ(shown->warnings, 1);  // queued for the main thread
    fnd::testing::pumpMain();
    EXPECT_EQ(shown->warnings, 2);
    EXPECT_EQ(hidden->warnings, 2);
    EXPECT_TRUE(shown->onMain && hidden->onMain);
}

}  // namespace
