// The base controller's layout choice, interface size and observer removal;
// the orientation wrapper; the tab segue and its pages.

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "KitTest.h"
#include "ZYRWidget/ZYROrientationViewController.h"
#include "ZYRWidget/ZYRTabBarSegue.h"
#include "ZYRWidget/ZYRTabBarViewController.h"
#include "fnd/NotificationCenter.h"
#include "fnd/testing/Testing.h"
#include "ui/Label.h"

namespace {

// Writes one layout per name and points the search paths at them alone. The label in each file
// holds the file's own name, so the text on screen tells which layout was loaded. Keep the object
// alive while layouts are looked up.
class ControllerLayoutFolder {
public:
    explicit ControllerLayoutFolder(const std::vector<std::string>& names) {
        for (const auto& n : names)
            std::ofstream(dir_.path() + "/" + n + ".json")
                << R"({"format": 1, "objects": [{"class": "View", "frame": [0, 0, 10, 10], "subviews": [
                     {"class": "Label", "frame": [0, 0, 10, 10], "outlet": "nameLabel", "text": ")" << n << R"("}]}]})";
        ui::LayoutResource::setSearchPaths({dir_.path()});
    }

private:
    fnd::testing::TempDir dir_;
};

// The outlet stays null until a layout that names it has been loaded, which the failure case
// relies on.
class NibScreen : public ZYRViewController {
public:
    std::string className() const override { return "NibScreen"; }
    void registerOutlets(ui::OutletRegistry& r) override { r.outlet("nameLabel", nameLabel); }
    std::shared_ptr<ui::Label> nameLabel;
};

class BaseController : public KitTest {};

// The order is the screen's own variant, then the plain name, then the iPhone 5 name. When none
// exists the iPhone 5 name still comes back, with found set to false, so callers must look at the
// flag and not at the name.
TEST_F(BaseController, LayoutChoiceFallsBackToThePlainNameThenTheIPhone5Name) {
    using T = ui::ScreenType;
    struct Case {
        std::vector<std::string> files;
        T screen;
        std::string chosen;
        bool found;
    } cases[] = {
        {{"NibScreen_iPad"}, T::IPhone6, "NibScreen_iPhone5", false},
        {{"NibScreen_iPad", "NibScreen"}, T::IPhone6, "NibScreen", true},
        {{"NibScreen_iPad", "NibScreen_iPhone5"}, T::IPhone6, "NibScreen_iPhone5", true},
        {{"NibScreen_iPhone6", "NibScreen"}, T::IPhone6, "NibScreen_iPhone6", true},
        {{"NibScreen"}, T::IPhone4, "NibScreen", true},
        {{"NibScreen"}, T::IPad, "NibScreen", true},
        {{"NibScreen_iPhone6+", "NibScreen"}, T::IPhone6Plus, "NibScreen_iPhone6+", true},
        {{"NibScreen_iPhone5", "NibScreen_iPhone6"}, T::Unknown, "NibScreen_iPhone5", true},
    };
    // A new folder for each case replaces the search paths, so files from the case before cannot
    // satisfy this one.
    for (const auto& c : cases) {
        ControllerLayoutFolder folder(c.files);
        // Starts as the opposite of the expected value, so a defaultNibName that left the flag
        // untouched would fail the check.
        bool found = !c.found;
        EXPECT_EQ(ZYRViewController::defaultNibName("NibScreen", c.screen, &found), c.chosen) << c.files.front();
        EXPECT_EQ(found, c.found) << c.files.front();
    }
}

// Takes one class through a fallback, an unrecognised screen and a total miss. With no iPhone 6 or
// plain file, the first part has to end at the iPhone 5 layout although an iPad one is present.
TEST_F(BaseController, InitWithDefaultNibLoadsTheRunTimeClassesLayoutForTheScreen) {
    ControllerLayoutFolder folder({"NibScreen_iPad", "NibScreen_iPhone5"});
    useScreen(ui::ScreenType::IPhone6);
    auto vc = std::make_shared<NibScreen>();
    EXPECT_TRUE(vc->initWithDefaultNib());
    EXPECT_EQ(vc->nibName(), "NibScreen_iPhone5");
    // The name is chosen by the init call, before the controller is shown; the label is checked
    // once showing has brought in the view.
    show(vc);
    ASSERT_TRUE(vc->nameLabel);
    EXPECT_EQ(vc->nameLabel->text(), "NibScreen_iPhone5");

    // An unrecognised screen uses the iPhone 5 resources.
    ui::Screen::main().configure(ui::Size{700, 300}, 2);
    // The iPhone 6 found earlier would otherwise still be the answer and the new 700 by 300 size
    // would not be looked at.
    UIDeviceZYRUIKit::resetCaches();
    auto other = ZYRViewController::create<NibScreen>();
    EXPECT_EQ(other->nibName(), "NibScreen_iPhone5");

    // No layout at all: false, a message naming the class, a plain view.
    ui::LayoutResource::setSearchPaths({});
    fnd::Error e;
    auto none = std::make_shared<NibScreen>();
    // The folder is still on disk, but the search paths are now empty, so each candidate misses.
    EXPECT_FALSE(none->initWithDefaultNib(&e));
    EXPECT_NE(e.message.find("NibScreen"), std::string::npos);
    // A failed load leaves the controller usable: asking for its view gives one, with the outlet
    // unset.
    EXPECT_TRUE(none->view());
    EXPECT_FALSE(none->nameLabel);
}

TEST_F(BaseController, InterfaceSizeIsTheOneThePilotSees) {
    struct Case {
        ui::Size bounds;
        double version;
        int orientation;
        ui::Size expected;
    } cases[] = {
        {{320, 568}, 7.1, 3, {568, 320}},  // the old system's portrait bounds, landscape right
        {{320, 568}, 7.1, 4, {568, 320}},
        {{320, 568}, 7.1, 1, {320, 568}},  // portrait: as it is
        {{568, 320}, 8.0, 3, {568, 320}},  // later systems follow the orientation themselves
        {{667, 375}, 9.3, 4, {667, 375}},
    };
    for (const auto& c : cases) {
        // The function takes version and orientation as arguments, so an old system's behaviour
        // can be checked on whatever system runs the test.
        ui::Size s = ZYRViewController::interfaceSize(c.bounds, c.version, c.orientation);
        EXPECT_EQ(s.width, c.expected.width);
        EXPECT_EQ(s.height, c.expected.height);
    }
    useScreen(ui::ScreenType::IPhone5);
    // screenSize answers for a controller that has not been shown, so it does not depend on the
    // view being in a window.
    ZYRViewController vc;
    EXPECT_EQ(vc.screenSize().width, 568);
    EXPECT_EQ(vc.screenSize().height, 320);
}

// The handler captures a raw this, so it must not run once the object is destroyed. The counter
// belongs to the caller and has to outlive the controller.
class Observing : public ZYRViewController {
public:
    explicit Observing(int* hits) : hits_(hits) {}
    // The observation is kept in a member, which ties its life to the controller's; calling this
    // again would replace the earlier one.
    void observe() {
        // Registered on the main thread: delivered there by default.
        token_ = fnd::NotificationCenter::defaultCenter().addObserver("KitPing",
                                                                      [this](const fnd::Notification&) { ++*hits_; });
    }

private:
    int* hits_;
    fnd::Observation token_;
};

// Covers two ways of being late: a notification queued before the controller goes and delivered
// after, and one posted when it has already gone.
TEST_F(BaseController, AControllerThatIsGoneHearsNothing) {
    int hits = 0;
    auto vc = std::make_shared<Observing>(&hits);
    vc->observe();
    // Joining makes sure that the post has been made by the time the lambda returns, so a count
    // still at 0 means that delivery waits for the main thread, not that the worker is slow.
    auto postFromAnotherThread = [] {
        std::thread([] { fnd::NotificationCenter::defaultCenter().post("KitPing"); }).join();
    };
    postFromAnotherThread();
    EXPECT_EQ(hits, 0);
    // Running the main loop for a moment delivers the queued notification.
    step(0.01);
    EXPECT_EQ(hits, 1);
    // Queued while it was alive, delivered after it has gone: dropped (the
    // sanitizer run catches a stale `this`).
    postFromAnotherThread();
    // Destroys the controller between post and delivery. The count must stay at the 1 reached
    // earlier.
    vc.reset();
    step(0.01);
    fnd::NotificationCenter::defaultCenter().post("KitPing");
    EXPECT_EQ(hits, 1);
}

// ---- The orientation wrapper.

class Containers : public KitTest {};

// The wrapper is a container: it answers with the mask it was built with and holds the child's
// view over its full bounds, on a clear background. The host's own mask has to be 24 for the later
// check.
TEST_F(Containers, ShowsItsChildAndAnswersItsMaskUntilItGoes) {
    auto root = showHost();
    auto child = std::make_shared<ui::ViewController>();
    auto wrapper = std::make_shared<ZYROrientationViewController>(child, 2);
    EXPECT_EQ(wrapper->overrideRotate(), 2);
    EXPECT_EQ(wrapper->supportedInterfaceOrientations(), 2);
    root->present(wrapper, false);
    EXPECT_EQ(child->parent(), wrapper.get());
    EXPECT_EQ(child->view()->superview(), wrapper->view());
    EXPECT_EQ(child->view()->frame(), wrapper->view()->bounds());
    // A missing background counts as white here, so the check passes just when a clear colour has
    // really been set.
    EXPECT_TRUE(wrapper->view()->backgroundColor().value_or(ui::Color::white()).isClear());
    EXPECT_EQ(window().topPresentedController()->overrideRotate(), 2);

    // Dismissing it takes the presenter's mask first, so the interface turns back as it closes.
    wrapper->dismiss(true);
    // The dismissal is animated, so the wrapper is still on top while its mask has already changed
    // from 2 to 24. It leaves the top once the animation has settled.
    EXPECT_EQ(window().topPresentedController(), wrapper.get());
    EXPECT_EQ(wrapper->overrideRotate(), 24);
    settle();
    EXPECT_EQ(window().topPresentedController(), root.get());
}

// Uses a presenter with mask 30 and a wrapper with mask 2, so the number read back shows whether
// the wrapper has taken the presenter's mask.
TEST_F(Containers, TakesThePresentersMaskOnlyWhenItIsTheOneGoing) {
    auto root = std::make_shared<ZYROrientationViewController>(std::make_shared<ui::ViewController>(), 30);
    show(root);
    auto wrapper = std::make_shared<ZYROrientationViewController>(std::make_shared<ui::ViewController>(), 2);
    root->present(wrapper, false);
    auto above = std::make_shared<ui::ViewController>();
    wrapper->present(above, false);
    // The wrapper is presenting something, so dismiss applies to that controller and the wrapper
    // stays up. Taking mask 30 at this point would let the interface turn under a wrapper that is
    // still shown.
    wrapper->dismiss(false);  // dismisses what it presents, not itself
    EXPECT_EQ(wrapper->overrideRotate(), 2);
    wrapper->viewControllerWillDismiss();  // the picker's own completion path
    EXPECT_EQ(wrapper->overrideRotate(), 30);
    // Not presented: nothing to take.
    auto loose = std::make_shared<ZYROrientationViewController>(nullptr, 4);
    // With no presenter the mask stays 4. The child is null as well, and the wrapper must still be
    // able to make its view.
    loose->viewControllerWillDismiss();
    EXPECT_EQ(loose->overrideRotate(), 4);
    EXPECT_TRUE(loose->view());
}

// The child starts with a leftover rotation of 0.5 radians. A rotated view's frame is the box
// around it, so the transform has to be cleared for the frame to equal the wrapper's bounds.
TEST_F(Containers, RotatingKeepsTheChildCoveringItWithNoTransformLeft) {
    auto child = std::make_shared<ui::ViewController>();
    auto wrapper = std::make_shared<ZYROrientationViewController>(child, 30);
    show(wrapper);
    child->view()->setTransform(ui::AffineTransform::rotation(0.5));
    wrapper->view()->setFrame({0, 0, 375, 667});
    // The checks follow without settling, so the child's final geometry must be set within this
    // call and not after the 0.3 seconds.
    wrapper->willAnimateRotationToInterfaceOrientation(1, 0.3);
    EXPECT_EQ(child->view()->transform(), ui::AffineTransform::identity());
    EXPECT_EQ(child->view()->frame(), wrapper->view()->bounds());
}

// ---- The tab segue.

class Page : public ZYRTabBarViewController {
public:
    explicit Page(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    void controllerWillRemoved() override { log_->push_back(name_ + " removed"); }
    // A null parent means that the page was taken out of its container.
    void didMoveToParent(ui::ViewController* p) override { log_->push_back(name_ + (p ? " in" : " out")); }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

// Being a ZYRTabBarSegueSource is what lets the segue ask for the pages and the container. The old
// page is null until a test sets it, which stands for the first selection.
class TabSource : public ZYRViewController, public ZYRTabBarSegueSource {
public:
    std::shared_ptr<ui::ViewController> destinationViewController() const override { return destination; }
    std::shared_ptr<ui::ViewController> oldViewController() const override { return old; }
    std::shared_ptr<ui::View> container() const override { return box; }
    std::shared_ptr<ui::ViewController> destination, old;
    std::shared_ptr<ui::View> box = std::make_shared<ui::View>(ui::Rect{0, 0, 300, 200});
};

// Walks one source through a first page, a swap, a repeat and a source of the wrong kind, checking
// the log, the parents and the superviews.
TEST_F(Containers, TabSegueSwapsPagesInTheSourcesContainer) {
    std::vector<std::string> log;
    auto source = std::make_shared<TabSource>();
    show(source);
    source->view()->addSubview(source->box);
    auto a = std::make_shared<Page>(&log, "a"), b = std::make_shared<Page>(&log, "b");
    // Makes a new segue for each swap, as no state is meant to carry over between them; what was
    // shown before comes from the source.
    auto perform = [&](const std::shared_ptr<ui::ViewController>& segueDestination) {
        ZYRTabBarSegue s;
        s.setUp("tab", "custom", source, segueDestination);
        s.perform();
    };
    // The first swap only adds; the page shown is the source's, not the segue's destination.
    source->destination = a;
    // The segue is handed b while the source names a; a has to be the one that appears.
    perform(b);
    EXPECT_EQ(log, (std::vector<std::string>{"a in"}));
    EXPECT_EQ(a->view()->superview(), source->box);
    EXPECT_EQ(a->view()->frame(), source->box->bounds());
    EXPECT_EQ(a->userCenterController(), source);
    EXPECT_EQ(a->parent(), source.get());
    // The next takes the old page out first.
    log.clear();
    source->old = a;
    source->destination = b;
    perform(b);
    // controllerWillRemoved comes before the old page loses its parent, so a page can still reach
    // its container there. The new page enters after that.
    EXPECT_EQ(log, (std::vector<std::string>{"a removed", "a out", "b in"}));
    EXPECT_FALSE(a->view()->superview());
    EXPECT_FALSE(a->parent());
    // One child left shows that the old page was released by the container and not just hidden
    // behind the new one.
    EXPECT_EQ(source->children().size(), 1u);
    // The page already shown again: nothing moves.
    log.clear();
    source->old = b;
    // Old and destination are the same page. Removing and adding it again would fire the callbacks
    // for a page that never left.
    perform(b);
    EXPECT_TRUE(log.empty());
    // A source that is not a tab container: nothing happens.
    ZYRTabBarSegue s;
    // This controller does not implement the source interface, so there is no container to use.
    // The page a was taken out earlier, and its parent must still be null.
    s.setUp("tab", "custom", std::make_shared<ZYRViewController>(), a);
    s.perform();
    EXPECT_FALSE(a->parent());
}

}  // namespace
