// The container transition between two children on the manual clock, and the
// form-sheet and cover-vertical presentations on a phone and on the pad.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/View.h"
#include "ui/ViewController.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

using namespace ui;

namespace transitiontest {

// Appends a line to the shared log for each appearance callback, so a test can check the order of
// events across both children. The log is held by reference and must outlive the controller.
class Child : public ViewController {
public:
    explicit Child(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void viewWillAppear(bool) override { log_.push_back(name_ + " will appear"); }
    void viewDidAppear(bool) override { log_.push_back(name_ + " did appear"); }
    void viewWillDisappear(bool) override { log_.push_back(name_ + " will disappear"); }
    void viewDidDisappear(bool) override { log_.push_back(name_ + " did disappear"); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class Transitions : public ui::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        parent = std::make_shared<ViewController>();
        show(parent);
        album = std::make_shared<Child>("album", log);
        profile = std::make_shared<Child>("profile", log);
        // Both children are registered with the parent here, though only the album's view goes
        // into the hierarchy. A controller that skips addChild is refused as a transition partner.
        for (auto& c : {album, profile}) {
            parent->addChild(c);
            c->didMoveToParent(parent.get());
        }
        album->view()->setFrame({10, 20, 300, 200});
        parent->view()->addSubview(album->view());
        // The album's view was added by hand, so its appearance is driven by hand too, as a begin
        // and end pair. Clearing the log afterwards leaves only the callbacks that a test itself
        // causes.
        album->beginAppearanceTransition(true, false);
        album->endAppearanceTransition();
        log.clear();
    }
    // Declared before the controllers so that it is destroyed after them, since the children keep
    // a reference to it.
    std::vector<std::string> log;
    std::shared_ptr<ViewController> parent;
    std::shared_ptr<Child> album, profile;
};

TEST_F(Transitions, TheSwapTakesTheWholeDurationThenCompletes) {
    // A vector rather than a flag, so that a second completion call would also fail the
    // comparison.
    std::vector<bool> done;
    parent->transitionFromViewController(album, profile, 1.0, 0, nullptr, [&done](bool f) { done.push_back(f); });
    EXPECT_EQ(profile->view()->superviewPtr(), parent->view().get());
    EXPECT_EQ(log, (std::vector<std::string>{"album will disappear", "profile will appear"}));
    step(0.5);
    EXPECT_TRUE(done.empty());
    EXPECT_EQ(album->view()->superviewPtr(), parent->view().get());
    // Brings the total to 1.01 seconds, just past the 1.0 second duration.
    step(0.51);
    EXPECT_EQ(done, (std::vector<bool>{true}));
    EXPECT_EQ(album->view()->superviewPtr(), nullptr);
    EXPECT_EQ(log.back(), "profile did appear");
    EXPECT_TRUE(profile->isVisible());
    EXPECT_EQ(album->appearanceState(), 0);
}

TEST_F(Transitions, AnimationsRunOverTheDurationAndBadPairsFailAtOnce) {
    profile->view()->setAlpha(0);
    bool finished = false;
    parent->transitionFromViewController(album, profile, 0.4, AnimationCurveLinear,
                                         [this] { profile->view()->setAlpha(1); }, [&finished](bool f) { finished = f; });
    step(0.2);
    // Linear curve, 0.2 of 0.4 seconds: opacity is halfway from 0 to 1. The presentation layer is
    // read because it carries the value in flight.
    EXPECT_NEAR(profile->view()->layer()->presentation().opacity, 0.5, 0.05);
    settle();
    EXPECT_TRUE(finished);
    // The stranger was never added to the parent, and the second call names the same controller
    // twice. Both completions must receive false before the call returns, as the clock isn't
    // stepped in between.
    auto stranger = std::make_shared<ViewController>();
    std::vector<bool> refused;
    parent->transitionFromViewController(profile, stranger, 1.0, 0, nullptr, [&refused](bool f) { refused.push_back(f); });
    parent->transitionFromViewController(profile, profile, 1.0, 0, nullptr, [&refused](bool f) { refused.push_back(f); });
    EXPECT_EQ(refused, (std::vector<bool>{false, false}));
}

class Presentations : public ui::testing::ScreenTest {
protected:
    // Replaces root on every call and returns with the animated presentation still under way, so
    // callers step or settle before checking final frames.
    std::shared_ptr<ViewController> presentSheet(ScreenType type) {
        setScreenType(type);
        root = std::make_shared<ViewController>();
        show(root);
        auto sheet = std::make_shared<ViewController>();
        sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
        sheet->setModalTransitionStyle(ModalTransitionStyle::CoverVertical);
        root->present(sheet, true);
        return sheet;
    }
    std::shared_ptr<ViewController> root;
};

TEST_F(Presentations, AFormSheetIsCentredOnThePadAndFullScreenOnPhones) {
    auto pad = presentSheet(ScreenType::IPad);
    Rect wb = window().bounds();
    // Half of 540 by 620 is 270 by 310, which puts the sheet's middle on the window's middle.
    Rect centred{wb.midX() - 270, wb.midY() - 310, 540, 620};
    // Cover vertical: it rises from below the window.
    step(ViewController::kPresentationDuration / 2);
    double y = pad->view()->layer()->presentation().position.y;
    // The layer's position is its centre, which travels from window height plus 310 up to the
    // window's middle. Halfway through it must lie strictly between the two, with a point to spare
    // at each end.
    EXPECT_GT(y, centred.midY() + 1);
    EXPECT_LT(y, wb.height() + centred.height() / 2 - 1);
    settle();
    EXPECT_EQ(frameInWindow(*pad->view()), centred);
    EXPECT_TRUE(root->isVisible());  // the presenter stays under the sheet
    EXPECT_FALSE(root->view()->isHidden());

    // Each pass gets a new presenter from presentSheet, so root below is the one under the current
    // phone sheet.
    for (auto type : {ScreenType::IPhone5, ScreenType::IPhone6Plus}) {
        auto phone = presentSheet(type);
        settle();
        EXPECT_EQ(frameInWindow(*phone->view()), window().bounds());
        EXPECT_FALSE(root->isVisible());  // covered
        phone->dismiss(true);
        settle();
        EXPECT_TRUE(root->isVisible());
        EXPECT_EQ(phone->presentingViewController(), nullptr);
    }
}

}  // namespace transitiontest
