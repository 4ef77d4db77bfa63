// The system alert: button indexes, one on screen at a time, above presented
// controllers, the weak delegate, and a readable drawing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/ViewController.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

using namespace ui;

namespace {

// Stores the alert's tag with each index, so clicks from different alerts can be told apart. The
// flag starts out true, so false proves that a click came after the alert had closed.
class Recorder : public AlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(AlertView& a, int index) override {
        clicks.push_back({a.tag(), index});
        wasVisibleAtClick = a.isVisible();
    }
    std::vector<std::pair<int, int>> clicks;
    bool wasVisibleAtClick = true;
};

class Alerts : public ui::testing::ScreenTest {
protected:
    // The base set-up makes the window that show() needs, so it runs first. The fixture keeps the
    // recorder alive, because an alert holds its delegate weakly.
    void SetUp() override {
        ScreenTest::SetUp();
        root = std::make_shared<ViewController>();
        show(root);
        delegate = std::make_shared<Recorder>();
    }
    std::shared_ptr<ViewController> root;
    std::shared_ptr<Recorder> delegate;
};

TEST_F(Alerts, ButtonIndexesStartAtTheCancelButton) {
    // The cancel button comes first when there is one and the others follow; -1 means there is
    // none. In the last case the empty title makes no button, so Only gets index 0.
    struct Case {
        std::string cancel;
        std::vector<std::string> others;
        std::vector<std::string> titles;  // by index
        int cancelIndex;
    } cases[] = {
        {"Cancel", {"One", "Two"}, {"Cancel", "One", "Two"}, 0},
        {"", {"One", "Two"}, {"One", "Two"}, -1},
        {"OK", {}, {"OK"}, 0},
        {"", {"", "Only"}, {"Only"}, -1},
    };
    for (const auto& c : cases) {
        AlertView a("T", "M", {}, c.cancel, c.others);
        ASSERT_EQ(a.numberOfButtons(), static_cast<int>(c.titles.size()));
        for (int i = 0; i < a.numberOfButtons(); ++i) EXPECT_EQ(a.buttonTitleAtIndex(i), c.titles[i]);
        EXPECT_EQ(a.cancelButtonIndex(), c.cancelIndex);
        // An index past the last button gives an empty title.
        EXPECT_EQ(a.buttonTitleAtIndex(9), "");
    }
    AlertView a("T", "M", {}, "Cancel");
    // Cancel keeps index 0 and the added button goes to the end; on an action sheet it would go in
    // before Cancel.
    EXPECT_EQ(a.addButtonWithTitle("More"), 1);
}

TEST_F(Alerts, ATapClosesTheAlertThenTellsTheDelegateTheIndex) {
    auto a = std::make_shared<AlertView>("Title", "Message", delegate, "Cancel", std::vector<std::string>{"Go"});
    // The tag comes back in the recorded pair, so {7, 1} below means the second button of this
    // alert.
    a->setTag(7);
    a->show();
    layout();
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(AlertView::visibleAlert(), a);
    tap(*a->buttons()[1]);
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(a->superview());
    // The alert has left the screen before the delegate hears of it.
    EXPECT_FALSE(delegate->wasVisibleAtClick);
    EXPECT_EQ(delegate->clicks, (std::vector<std::pair<int, int>>{{7, 1}}));
    // dismiss() takes it away without a click.
    a->show();
    a->dismiss();
    EXPECT_FALSE(a->isVisible());
    // Still the one click from the tap above.
    EXPECT_EQ(delegate->clicks.size(), 1u);
}

TEST_F(Alerts, OneAtATimeAndAboveThePresentedController) {
    auto top = std::make_shared<ViewController>();
    root->present(top, false);
    auto first = std::make_shared<AlertView>("First", "", delegate, "OK");
    auto second = std::make_shared<AlertView>("Second", "", delegate, "OK");
    first->show();
    // The first alert is on screen, so this one waits for its turn.
    second->show();
    second->show();  // already waiting: no second entry
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    // Over everything the window shows: the overlay is its last subview.
    EXPECT_EQ(first->superview(), window().overlayView());
    EXPECT_EQ(window().subviews().back(), window().overlayView());
    // Answering the first alert brings up the waiting one within the same call, with no clock step
    // needed.
    first->clickButtonAtIndex(0);
    EXPECT_TRUE(second->isVisible());
    second->clickButtonAtIndex(0);
    // Had the repeated show() made a second entry, the alert would have come back after its own
    // click.
    EXPECT_FALSE(AlertView::visibleAlert());
    EXPECT_EQ(delegate->clicks.size(), 2u);
    // Showing an alert already on screen does nothing.
    first->show();
    first->show();
    first->dismiss();
    // Had the second show() queued the alert, it would be up again after the dismissal.
    EXPECT_FALSE(AlertView::visibleAlert());
}

TEST_F(Alerts, ADelegateThatIsGoneHearsNothing) {
    auto a = std::make_shared<AlertView>("T", "M", delegate, "OK");
    // Drops the only strong reference, so the alert's weak one has expired before the click.
    delegate.reset();
    a->show();
    a->clickButtonAtIndex(0);
    // The alert is closed by now and has no button 5; the call must be harmless.
    a->clickButtonAtIndex(5);  // no such button
    EXPECT_FALSE(a->isVisible());
}

TEST_F(Alerts, DrawnPlainlyInTheMiddle) {
    auto a = std::make_shared<AlertView>("Update", "A newer version is needed.", delegate, "Upgrade");
    a->show();
    layout();
    // A light box in the middle of a dimmed screen, its texts laid out.
    Rect w = window().bounds();
    Color middle = pixelAt({w.midX(), w.midY()});
    Color corner = pixelAt({4, 4});
    // The middle of the window lies inside the light box, the corner outside it. The limits are
    // loose, so small changes in shade do not fail the test.
    EXPECT_GT(middle.r, 0.8);
    EXPECT_LT(corner.r, 0.8);
    // Hidden labels are left out, so the count is of what can be seen.
    auto labels = a->findAll([](const View& v) { return dynamic_cast<const Label*>(&v) && !v.isHidden(); });
    ASSERT_EQ(labels.size(), 3u);  // title, message, the button's title
    // A label that was never laid out would have no height.
    for (auto& l : labels) EXPECT_GT(l->frame().height(), 10);
}

TEST_F(Alerts, ATextFieldPlainOrSecureTakesTheTypingAndKeepsItsKeyboard) {
    for (AlertViewStyle style : {AlertViewStyle::PlainTextInput, AlertViewStyle::SecureTextInput}) {
        auto a = std::make_shared<AlertView>("Information", "Password", delegate, "Cancel", std::vector<std::string>{"OK"});
        // The default style has no text field; setting an input style creates the one at index 0.
        EXPECT_FALSE(a->textFieldAtIndex(0));
        a->setAlertViewStyle(style);
        auto field = a->textFieldAtIndex(0);
        ASSERT_TRUE(field);
        EXPECT_FALSE(a->textFieldAtIndex(1));
        // Set before the alert is shown, and it must survive the showing: the number pad is what
        // drops the letter, so 12a34 arrives as 1234.
        field->setKeyboardType(KeyboardType::NumberPad);
        a->show();
        layout();
        // Showing the alert gives its field the focus, so type() reaches it without a tap.
        EXPECT_TRUE(field->isFirstResponder());
        EXPECT_GT(field->frame().height(), 20);
        EXPECT_GT(field->frame().origin.y, 0);
        type("12a34");
        EXPECT_EQ(field->text(), "1234");
        const bool secure = style == AlertViewStyle::SecureTextInput;
        EXPECT_EQ(field->isSecureTextEntry(), secure);
        // Compares two truths: the plain field displays the text as typed, the secure one displays
        // something else.
        EXPECT_EQ(field->displayedText() == "1234", !secure);
        tap(*a->buttons()[1]);
        EXPECT_FALSE(field->isFirstResponder());
        EXPECT_EQ(a->textFieldAtIndex(0)->text(), "1234");  // still readable by the delegate
        // Going back to the default style takes the field away again.
        a->setAlertViewStyle(AlertViewStyle::Default);
        EXPECT_FALSE(a->textFieldAtIndex(0));
    }
}

TEST_F(Alerts, TheTitleChangesWhileShownAndAFadedDismissalLetsTheNextOneShowAtOnce) {
    auto first = std::make_shared<AlertView>("60", "Pairing", delegate, "cancel");
    auto second = std::make_shared<AlertView>("Done", "", delegate, "OK");
    first->show();
    layout();
    // Changes the title of an alert already on screen; the layout after it brings the label up to
    // date.
    first->setTitle("59");
    layout();
    auto title = first->findAll([](const View& v) {
        auto* l = dynamic_cast<const Label*>(&v);
        return l && l->text() == "59" && !v.isHidden();
    });
    // Exactly one visible label carries the new title.
    EXPECT_EQ(title.size(), 1u);
    second->show();
    // The animated dismissal gives up the alert's turn at once, so the second shows while the
    // first is still fading in the view tree.
    first->dismiss(true);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(first->superview());  // still fading
    // Long enough for the fade to end, which takes the view out of its superview.
    step(0.5);
    EXPECT_FALSE(first->superview());
    // The fade lowered the alpha; it has to be back at 1, or the alert would be invisible when
    // shown again.
    EXPECT_EQ(first->alpha(), 1);
    // Neither showing nor dismissing counts as a click.
    EXPECT_TRUE(delegate->clicks.empty());
    second->dismiss(false);
    // Without the fade the view is gone as soon as dismiss() returns.
    EXPECT_FALSE(second->superview());
}

}  // namespace
