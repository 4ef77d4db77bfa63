// Storyboards (scenes by class and identifier, embed relations before
// viewDidLoad, segue actions, custom segue classes, clear errors), a
// controller's layout by nib name, and the default orientation mask.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "fnd/testing/Testing.h"
#include "ui/Button.h"
#include "ui/ClassRegistry.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/LayoutResource.h"
#include "ui/Storyboard.h"
#include "ui/View.h"
#include "ui/ViewController.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

using namespace ui;

namespace {

// Builds controllers from JSON storyboards and nib layouts, then checks what gets connected,
// loaded and shown. The scene controllers and the custom segue append to one global log, so the
// order of callbacks across several objects can be compared as a single list. The Storyboards
// fixture empties that log and registers the class names before a board is instantiated.
// ControllerLayouts instead writes a nib into a temporary folder and points the layout search at
// it. Views load lazily, so several tests depend on what is done before the first call that needs
// a view.
std::vector<std::string> gEvents;

// One class serves the main, child and detail scenes; the title at the front of each log entry
// tells them apart.
class SceneController : public ViewController {
public:
    std::string className() const override { return "SceneController"; }
    void registerOutlets(OutletRegistry& r) override {
        // The name must match the "outlet" value in the board's JSON, as "tapped:" below must
        // match an "action" value.
        r.outlet("titleLabel", titleLabel);
        r.action("tapped:", [this](Control&, const Event*) { gEvents.push_back(name() + ".tapped"); });
    }
    void viewDidLoad() override { gEvents.push_back(name() + ".viewDidLoad"); }
    // Reads the destination's title, so the destination must be made and titled before the source
    // is asked to prepare.
    void prepareForSegue(StoryboardSegue& s) override {
        gEvents.push_back(name() + ".prepare " + s.identifier() + " " + s.kind() + " -> " +
                          s.destinationViewController()->title());
    }
    // The "refused" segue is otherwise formed like "next", so this answer alone is what stops it.
    bool shouldPerformSegue(const std::string& id) override { return id != "refused"; }
    // A controller made in code has no title and is logged as "?".
    std::string name() const { return title().empty() ? "?" : title(); }
    // Null until the scene's views are loaded and the outlets connected.
    std::shared_ptr<Label> titleLabel;
};

class RecordingSegue : public StoryboardSegue {
public:
    // Logs and shows nothing, so the destination's view is not loaded by this segue.
    void perform() override { gEvents.push_back("RecordingSegue.perform " + identifier()); }
};

// The button has two actions for one event, to test their order. The "unregistered" segue names a
// class that is never registered: the board still loads, and the failure comes when the segue is
// performed. The "plain" scene has no objects at all.
const char* kBoard = R"({
  "format": 1,
  "storyboard": {
    "initial": "main",
    "scenes": [
      {"identifier": "main", "controller": "SceneController", "title": "Main",
       "objects": [{"class": "View", "frame": [0, 0, 200, 100], "subviews": [
         {"class": "View", "frame": [10, 10, 100, 50], "accessibilityIdentifier": "slot"},
         {"class": "Label", "frame": [0, 60, 200, 20], "outlet": "titleLabel", "text": "hello"},
         {"class": "Button", "frame": [0, 80, 50, 20], "actions": [
           {"event": "touchUpInside", "action": "tapped:"},
           {"event": "touchUpInside", "action": "segue:next"}]}]}],
       "segues": [
         {"kind": "embed", "destination": "child", "container": "slot", "identifier": "embedChild"},
         {"identifier": "next", "kind": "present", "destination": "detail"},
         {"identifier": "custom", "kind": "custom", "segueClass": "RecordingSegue", "destination": "detail"},
         {"identifier": "unregistered", "kind": "custom", "segueClass": "NoSuchSegue", "destination": "detail"},
         {"identifier": "refused", "kind": "present", "destination": "detail"},
         {"identifier": "show", "kind": "show", "destination": "detail"}]},
      {"identifier": "child", "controller": "SceneController", "title": "Child",
       "objects": [{"class": "View", "frame": [0, 0, 40, 40]}]},
      {"identifier": "detail", "controller": "SceneController", "title": "Detail",
       "objects": [{"class": "View", "frame": [0, 0, 40, 40]}]},
      {"identifier": "plain", "controller": "ViewController"}
    ]
  }
})";

class Storyboards : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        gEvents.clear();
        // Scenes and segues name their classes as strings, so these names must be registered
        // before a test instantiates a scene.
        ClassRegistry::shared().registerControllerClass<SceneController>("SceneController");
        ClassRegistry::shared().registerSegueClass<RecordingSegue>("RecordingSegue");
    }
    std::shared_ptr<Storyboard> board() {
        fnd::Error e;
        // Parsed anew on each call, so no test depends on a board that another has used.
        auto b = Storyboard::loadFromString(kBoard, "Test", &e);
        EXPECT_TRUE(b) << e.message;
        return b;
    }
};

TEST_F(Storyboards, InitialSceneEmbedsItsChildBeforeViewDidLoad) {
    // The board is a temporary and the test keeps no hold on it, yet the controller must still
    // find its scene and segues later. The cast shows that the registered class was made, not a
    // plain ViewController.
    auto vc = std::dynamic_pointer_cast<SceneController>(board()->instantiateInitialViewController());
    ASSERT_TRUE(vc);
    EXPECT_EQ(vc->title(), "Main");
    // Instantiating sets the title but leaves the view unloaded; show brings on the loading whose
    // order is checked next.
    EXPECT_FALSE(vc->isViewLoaded());
    show(vc);
    // The child is made, prepared and loaded before the scene's own viewDidLoad.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"Main.prepare embedChild embed -> Child", "Child.viewDidLoad",
                                                  "Main.viewDidLoad"}));
    ASSERT_EQ(vc->children().size(), 1u);
    auto child = vc->children().front();
    // The embed segue's "container" value is matched against the view's accessibility identifier.
    auto slot = vc->view()->findAll([](const View& v) { return v.accessibilityIdentifier() == "slot"; });
    ASSERT_EQ(slot.size(), 1u);
    EXPECT_EQ(child->view()->superview(), slot.front());
    // The child takes the slot's 100 by 50 size in place of the 40 by 40 written in its own scene.
    EXPECT_EQ(child->view()->frame(), slot.front()->bounds());
    EXPECT_EQ(child->parent(), vc.get());
    // The scene's outlets are connected; its root fills the screen.
    ASSERT_TRUE(vc->titleLabel);
    EXPECT_EQ(vc->titleLabel->text(), "hello");
    // The 200 by 100 frame in the JSON gives way to the screen's bounds.
    EXPECT_EQ(vc->view()->frame(), Screen::main().bounds());
}

TEST_F(Storyboards, SegueActionsPresentCustomClassesPerformAndRefusalsStop) {
    auto vc = board()->instantiateViewController("main");
    show(vc);
    // Drops the embedding and loading entries, leaving just what the tap causes.
    gEvents.clear();
    auto button = vc->view()->findFirst<Button>();
    ASSERT_TRUE(button);
    tap(*button);
    settle();
    // The actions run in the order the JSON lists them: the controller's own method, then the
    // segue, which prepares before the destination's view loads.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"Main.tapped", "Main.prepare next present -> Detail",
                                                  "Detail.viewDidLoad"}));
    ASSERT_TRUE(vc->presentedViewController());
    EXPECT_EQ(vc->presentedViewController()->title(), "Detail");
    // Without this, the check further down that nothing is presented would find this Detail.
    vc->dismiss(false);

    gEvents.clear();
    EXPECT_TRUE(vc->performSegue("custom"));
    // No "Detail.viewDidLoad" follows, because a custom segue leaves the showing to its own
    // perform.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"Main.prepare custom custom -> Detail", "RecordingSegue.perform custom"}));
    gEvents.clear();
    // Four different reasons to fail: the controller declines, the segue class is unknown, the
    // segue is an embed, and no such identifier exists. Each returns false before prepareForSegue,
    // so the log stays empty.
    EXPECT_FALSE(vc->performSegue("refused"));
    EXPECT_FALSE(vc->performSegue("unregistered"));
    EXPECT_FALSE(vc->performSegue("embedChild"));  // embed relations are not performed by hand
    EXPECT_FALSE(vc->performSegue("missing"));
    EXPECT_TRUE(gEvents.empty());
    EXPECT_FALSE(vc->presentedViewController());
    // A controller made in code has no scene.
    auto loose = std::make_shared<SceneController>();
    EXPECT_FALSE(loose->performSegue("next"));
}

TEST_F(Storyboards, ShowPushesInsideANavigationControllerAndPresentsOtherwise) {
    auto vc = board()->instantiateViewController("main");
    auto nav = NavigationController::withRoot(vc);
    show(nav);
    EXPECT_TRUE(vc->performSegue("show"));
    settle();
    // The root and the pushed Detail; the same segue presents instead when there is no navigation
    // controller, as the second half shows.
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(nav->topViewController()->title(), "Detail");
    EXPECT_FALSE(vc->presentedViewController());

    auto alone = board()->instantiateViewController("main");
    show(alone);
    EXPECT_TRUE(alone->performSegue("show"));
    settle();
    ASSERT_TRUE(alone->presentedViewController());
    EXPECT_EQ(alone->presentedViewController()->title(), "Detail");
}

// The class "X" is not registered, but the boards are rejected for their structure, since
// controller names are not looked up while loading.
TEST_F(Storyboards, MalformedBoardsAndUnknownNamesFailClearly) {
    struct Case {
        const char* json;
        // Matched as a substring, so the wording around it may change freely.
        const char* message;  // a part of the error
    } cases[] = {
        {"[", "not valid JSON"},
        {R"({"format": 1})", "no \"storyboard\" object"},
        {R"({"storyboard": {"scenes": []}})", "non-empty array"},
        {R"({"storyboard": {"scenes": [{"identifier": "a"}]}})", "names no \"controller\""},
        {R"({"storyboard": {"scenes": [{"identifier": "a", "controller": "X"}, {"identifier": "a", "controller": "X"}]}})",
         "stands twice"},
        {R"({"storyboard": {"initial": "b", "scenes": [{"identifier": "a", "controller": "X"}]}})", "initial scene b"},
        {R"({"storyboard": {"scenes": [{"identifier": "a", "controller": "X",
            "segues": [{"identifier": "s", "kind": "push", "destination": "a"}]}]}})", "kind \"push\""},
        {R"({"storyboard": {"scenes": [{"identifier": "a", "controller": "X",
            "segues": [{"identifier": "s", "kind": "present", "destination": "b"}]}]}})", "unknown scene b"},
        {R"({"storyboard": {"scenes": [{"identifier": "a", "controller": "X",
            "segues": [{"identifier": "s", "kind": "custom", "destination": "a"}]}]}})", "names no \"segueClass\""},
    };
    for (const auto& c : cases) {
        fnd::Error e;
        EXPECT_FALSE(Storyboard::loadFromString(c.json, "Bad", &e)) << c.json;
        EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
        // The name given to the loader must appear in the message too, to tell which board is at
        // fault.
        EXPECT_NE(e.message.find("Bad"), std::string::npos) << e.message;
    }
    fnd::Error e;
    EXPECT_FALSE(Storyboard::load("NoSuchStoryboard", &e));
    // A board that cannot be found has its own code, so callers need not read the message.
    EXPECT_EQ(e.code, Storyboard::kErrorMissing);

    // A scene whose class is unknown, a missing identifier, no initial scene.
    auto b = Storyboard::loadFromString(R"({"storyboard": {"scenes": [{"identifier": "a", "controller": "Unknown"}]}})", "B");
    // An unknown controller class does not stop the load; it shows up as a null controller when
    // the scene is instantiated.
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->instantiateViewController("a"));
    EXPECT_FALSE(b->instantiateViewController("zz"));
    // Having a single scene does not make it the initial one; the board must name it.
    EXPECT_FALSE(b->instantiateInitialViewController());
}

TEST_F(Storyboards, SceneWithoutViewsOrWithBrokenViewsGetsAPlainView) {
    auto plain = board()->instantiateViewController("plain");
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->view());
    auto b = Storyboard::loadFromString(R"({"storyboard": {"scenes": [{"identifier": "a", "controller": "SceneController",
        "objects": [{"class": "NoSuchView"}]}]}})", "Broken");
    ASSERT_TRUE(b);
    auto vc = b->instantiateViewController("a");
    // Capturing starts before the first call to view(), because the broken layout is reported when
    // the view loads, not when the scene is instantiated.
    fnd::testing::ConsoleCapture console;
    ASSERT_TRUE(vc->view());
    // Exactly one line, naming board and scene, and the controller still gets a usable view.
    EXPECT_EQ(console.linesWith("Broken/a"), 1);
}

// ---- A controller's own layout by nib name.

class NibController : public ViewController {
public:
    void registerOutlets(OutletRegistry& r) override { r.outlet("label", label); }
    // Keeps the message for the test; an empty string means that no failure was reported.
    void nibFailedToLoad(const std::string& m) override { failure = m; }
    std::shared_ptr<Label> label;
    std::string failure;
};

class ControllerLayouts : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        dir_ = std::make_unique<fnd::testing::TempDir>();
        // The search paths are shared by the layouts loaded afterwards, so TearDown has to clear
        // them.
        LayoutResource::setSearchPaths({dir_->path()});
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before a test loads it.
        std::ofstream(dir_->path() + "/NibScreen.json")
            << R"({"format": 1, "padScale": 2, "objects": [{"class": "View", "frame": [0, 0, 100, 100], "subviews": [
                 {"class": "Label", "frame": [0, 0, 50, 10], "outlet": "label", "text": "from the nib"}]}]})";
    }
    void TearDown() override {
        // Cleared while the folder still exists: dir_ is released with the fixture, after
        // TearDown.
        LayoutResource::setSearchPaths({});
        ScreenTest::TearDown();
    }
    std::unique_ptr<fnd::testing::TempDir> dir_;
};

TEST_F(ControllerLayouts, NibNameLoadsWithOutletsAndAMissingOneGivesAPlainView) {
    auto vc = std::make_shared<NibController>();
    vc->setNibName("NibScreen");
    show(vc);
    ASSERT_TRUE(vc->label);
    EXPECT_EQ(vc->label->text(), "from the nib");
    // As with a scene, the root is resized to the screen from its 100 by 100, while the label
    // inside keeps its width.
    EXPECT_EQ(vc->view()->frame(), Screen::main().bounds());
    EXPECT_EQ(vc->label->frame().width(), 50);  // not scaled off the pad

    auto missing = std::make_shared<NibController>();
    missing->setNibName("NoSuchNib");
    // Asking for the view sets off the failing load. The result is a plain view, an unset outlet
    // and a message with the nib's name.
    EXPECT_TRUE(missing->view());
    EXPECT_FALSE(missing->label);
    EXPECT_NE(missing->failure.find("NoSuchNib"), std::string::npos);
}

TEST_F(ControllerLayouts, OnThePadAPhoneNibIsScaled) {
    // The screen type must be set before the view loads, since padScale takes effect while the
    // layout is being built.
    setScreenType(ScreenType::IPad);
    auto vc = std::make_shared<NibController>();
    vc->setNibName("NibScreen");
    vc->loadViewIfNeeded();
    ASSERT_TRUE(vc->label);
    // The label's width of 50 times the nib's padScale of 2.
    EXPECT_EQ(vc->label->frame().width(), 100);
}

TEST(ControllerOrientation, EveryControllerAllowsBothLandscapesUnlessItSaysOtherwise) {
    ViewController plain;
    // 24 is 8 + 16, one bit for each landscape orientation; both methods must give the same
    // default.
    EXPECT_EQ(plain.overrideRotate(), 24);
    EXPECT_EQ(plain.supportedInterfaceOrientations(), 24);
}

}  // namespace
