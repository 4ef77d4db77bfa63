// Text fields and text views: the delegate's order, keyboard types, the
// keyboard's notifications, the return key.

#include <gtest/gtest.h>

#include <functional>

#include "fnd/NotificationCenter.h"
#include "ui/Keyboard.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "ui/Window.h"
#include "ui/testing/ScreenTest.h"

namespace {

using namespace ui;

// Drives text fields and a text view as a user would, through the screen-test helpers that tap,
// type, delete and press return, and checks what the delegate, the control events and the shared
// keyboard report. The recorder writes its delegate calls as strings into one list and answers
// from flags a test can flip, so a test can read the list back as a sequence. Editing has to
// begin, by a tap or by becoming first responder, before typed text has an effect; the tests then
// look at text, editing state and notifications.
class Recorder : public TextFieldDelegate {
public:
    std::vector<std::string> calls;
    bool allowBegin = true, allowEnd = true, allowReturn = true;
    // While this is empty, edits are accepted; a test sets it to judge the range and replacement
    // itself. It runs before the edit, so the field it receives still holds the old text.
    std::function<bool(TextField&, TextRange, const std::string&)> change;
    bool textFieldShouldBeginEditing(TextField&) override { calls.push_back("shouldBegin"); return allowBegin; }
    void textFieldDidBeginEditing(TextField&) override { calls.push_back("didBegin"); }
    bool textFieldShouldEndEditing(TextField&) override { calls.push_back("shouldEnd"); return allowEnd; }
    void textFieldDidEndEditing(TextField&) override { calls.push_back("didEnd"); }
    bool textFieldShouldChangeCharacters(TextField& f, TextRange r, const std::string& s) override {
        // Logged before the verdict, so refused edits show up too. A deletion has an empty
        // replacement: backspace after "ab" reads "shouldChange(1,1,)".
        calls.push_back("shouldChange(" + std::to_string(r.location) + "," + std::to_string(r.length) + "," + s + ")");
        return change ? change(f, r, s) : true;
    }
    // The text is read at the moment of the call, which shows that the edit is already in place
    // when the delegate hears of it.
    void textFieldDidChange(TextField& f) override { calls.push_back("didChange:" + f.text()); }
    bool textFieldShouldReturn(TextField&) override { calls.push_back("shouldReturn"); return allowReturn; }
    bool textFieldShouldClear(TextField&) override { calls.push_back("shouldClear"); return true; }
};

class TextFieldTest : public ui::testing::ScreenTest {
protected:
    std::shared_ptr<TextField> field(Rect frame = {100, 100, 200, 30}) {
        auto f = std::make_shared<TextField>(frame);
        f->setBorderStyle(TextBorderStyle::RoundedRect);
        showView(f);
        return f;
    }
};

TEST_F(TextFieldTest, DelegateHearsEditingInThePlatformsOrder) {
    auto f = field();
    auto rec = std::make_shared<Recorder>();
    f->setDelegate(rec);
    std::vector<std::string> events;
    f->addAction([&](Control&, const Event*) { events.push_back("began"); }, ControlEventEditingDidBegin);
    f->addAction([&](Control&, const Event*) { events.push_back("changed"); }, ControlEventEditingChanged);
    f->addAction([&](Control&, const Event*) { events.push_back("ended"); }, ControlEventEditingDidEnd);
    // Written to both lists, so its place can be checked among the control events and among the
    // delegate calls. Having this action is also what lets return end the editing here.
    f->addAction([&](Control&, const Event*) { events.push_back("onExit"); rec->calls.push_back("onExit"); },
                 ControlEventEditingDidEndOnExit);
    tap(*f);
    EXPECT_TRUE(f->isEditing());
    EXPECT_TRUE(f->isFirstResponder());
    // Both letters arrive as one edit, so a single shouldChange(0,0,ab) is expected.
    type("ab");
    backspace();
    pressReturn();
    EXPECT_FALSE(f->isEditing());
    EXPECT_EQ(f->text(), "a");
    std::vector<std::string> expected = {"shouldBegin", "didBegin", "shouldChange(0,0,ab)", "didChange:ab",
                                         "shouldChange(1,1,)", "didChange:a", "shouldReturn", "onExit",
                                         "shouldEnd", "didEnd"};
    EXPECT_EQ(rec->calls, expected);
    EXPECT_EQ(events, (std::vector<std::string>{"began", "changed", "changed", "onExit", "ended"}));
}

TEST_F(TextFieldTest, RefusalsStopEachStep) {
    auto f = field();
    auto rec = std::make_shared<Recorder>();
    f->setDelegate(rec);
    rec->allowBegin = false;
    EXPECT_FALSE(f->becomeFirstResponder());
    EXPECT_FALSE(f->isEditing());
    rec->allowBegin = true;
    ASSERT_TRUE(f->becomeFirstResponder());
    // At most three characters.
    rec->change = [](TextField& tf, TextRange r, const std::string& s) {
        // Measures the text as it would become: "12" plus "34" makes four characters and is
        // refused whole, while "12" plus "3" makes three and passes.
        return characterCount(replacingCharacters(tf.text(), r, s)) <= 3;
    };
    type("12");
    type("34");
    EXPECT_EQ(f->text(), "12");
    type("3");
    EXPECT_EQ(f->text(), "123");
    // Return without an end-on-exit target keeps editing.
    pressReturn();
    EXPECT_TRUE(f->isEditing());
    rec->allowEnd = false;
    EXPECT_FALSE(f->resignFirstResponder());
    EXPECT_TRUE(f->isEditing());
    rec->allowEnd = true;
    EXPECT_TRUE(f->resignFirstResponder());
    EXPECT_FALSE(f->isEditing());
    // Typing while not editing goes nowhere.
    f->insertText("9");
    EXPECT_EQ(f->text(), "123");
}

TEST_F(TextFieldTest, KeyboardTypesFilterWhatCanBeTyped) {
    struct Case { KeyboardType type; const char* typed; const char* result; };
    // The filter drops single characters and keeps the rest: the number pad turns "12a-3.4" into
    // "1234", the decimal pad keeps the point but not the minus. The UTF-8 literals are split
    // before "c" and "1" because a hex escape would otherwise swallow those as further hex digits.
    for (Case c : {Case{KeyboardType::NumberPad, "12a-3.4", "1234"}, Case{KeyboardType::DecimalPad, "-2.5x", "2.5"},
                   Case{KeyboardType::ASCIICapable, "ab\xE4\xB8\xAD" "c", "abc"},
                   Case{KeyboardType::NumbersAndPunctuation, "-2.5", "-2.5"},
                   Case{KeyboardType::Default, "\xE4\xB8\xAD" "1", "\xE4\xB8\xAD" "1"},
                   Case{KeyboardType::EmailAddress, "a@b.c", "a@b.c"}}) {
        auto f = field();
        f->setKeyboardType(c.type);
        ASSERT_TRUE(f->becomeFirstResponder());
        EXPECT_EQ(Keyboard::shared().type(), c.type);
        type(c.typed);
        EXPECT_EQ(f->text(), c.result) << int(c.type);
        // Ends editing before the field goes, so the next row starts with a fresh field and no
        // responder left over.
        f->resignFirstResponder();
        f->removeFromSuperview();
    }
    EXPECT_FALSE(Keyboard::hasReturnKey(KeyboardType::NumberPad));
    EXPECT_TRUE(Keyboard::hasReturnKey(KeyboardType::ASCIICapable));
}

TEST_F(TextFieldTest, KeyboardShowsOnceAcrossFieldsAndHidesAtTheEnd) {
    auto a = field({50, 50, 150, 30});
    auto b = field({50, 100, 150, 30});
    std::vector<std::string> notes;
    Rect shownFrame;
    auto& nc = fnd::NotificationCenter::defaultCenter();
    auto t1 = nc.addObserver(kKeyboardWillShowNotification, [&](const fnd::Notification& n) {
        notes.push_back("willShow");
        shownFrame = Keyboard::frameFromUserInfo(n.userInfo);
        EXPECT_DOUBLE_EQ(Keyboard::durationFromUserInfo(n.userInfo), 0.25);
        EXPECT_EQ(Keyboard::curveFromUserInfo(n.userInfo), 7);
    });
    auto t2 = nc.addObserver(kKeyboardWillHideNotification, [&](const fnd::Notification&) { notes.push_back("willHide"); });
    tap(*a);
    // Focus passes straight from one field to the other, so the keyboard stays up and neither a
    // hide nor a second show is posted.
    tap(*b);
    EXPECT_TRUE(b->isEditing());
    EXPECT_FALSE(a->isEditing());
    EXPECT_EQ(notes, (std::vector<std::string>{"willShow"}));
    // Landscape 667 x 375: the keyboard's 162 points at the bottom.
    EXPECT_EQ(shownFrame, (Rect{0, 375 - 162, 667, 162}));
    b->resignFirstResponder();
    EXPECT_EQ(notes, (std::vector<std::string>{"willShow", "willHide"}));
    EXPECT_FALSE(Keyboard::shared().isVisible());
}

TEST_F(TextFieldTest, SecureEntryPlaceholderAndClearButton) {
    auto f = field();
    f->setSecureTextEntry(true);
    f->setPlaceholder("Password");
    f->setClearButtonMode(TextFieldViewMode::WhileEditing);
    auto rec = std::make_shared<Recorder>();
    f->setDelegate(rec);
    EXPECT_FALSE(f->isClearButtonVisible());
    tap(*f);
    // Five bytes but four characters, so the length of the mask shows whether characters or bytes
    // are counted.
    type("p\xC3\xA4ss");
    EXPECT_EQ(f->text(), "p\xC3\xA4ss");
    EXPECT_EQ(characterCount(f->displayedText()), 4u);
    EXPECT_EQ(f->displayedText().find('p'), std::string::npos);
    EXPECT_TRUE(f->isClearButtonVisible());
    // The rectangle is in the field's own coordinates; adding the field's origin, 100 in both
    // directions, gives the screen point to tap.
    Rect cb = f->clearButtonRectForBounds(f->bounds());
    tap({100 + cb.midX(), 100 + cb.midY()});
    EXPECT_EQ(f->text(), "");
    EXPECT_TRUE(f->isEditing());
    EXPECT_NE(std::find(rec->calls.begin(), rec->calls.end(), "shouldClear"), rec->calls.end());
    // Still editing, but with no text there is nothing to clear, so the button goes.
    EXPECT_FALSE(f->isClearButtonVisible());
    // Text rect leaves room for the clear button only while it shows.
    type("x");
    EXPECT_LT(f->textRectForBounds(f->bounds()).maxX(), cb.minX());
}

TEST_F(TextFieldTest, TextViewEditsLinesAndScrollsToARange) {
    auto tv = std::make_shared<TextView>(Rect{10, 10, 200, 60});
    tv->setFont(Font::systemFont(12));
    showView(tv);
    std::string log;
    for (int i = 0; i < 20; ++i) log += "line " + std::to_string(i) + "\n";
    tv->setText(log);
    EXPECT_GE(tv->lines().size(), 20u);
    EXPECT_GT(tv->contentSize().height, 20 * tv->font().lineHeight());
    // The last character is the final newline, so bringing it into view must scroll to the end.
    tv->scrollRangeToVisible({characterCount(log) - 1, 1});
    EXPECT_NEAR(tv->contentOffset().y, tv->maximumContentOffset().y, 1.0);
    // A read-only view takes no keyboard.
    tv->setEditable(false);
    EXPECT_FALSE(tv->becomeFirstResponder());
    tv->setEditable(true);
    ASSERT_TRUE(tv->becomeFirstResponder());
    tv->setSelectedRange({0, 0});
    type("Hi");
    // In a text view return inserts a newline and editing goes on, unlike the field with an
    // end-on-exit action.
    pressReturn();
    EXPECT_EQ(tv->text().substr(0, 3), "Hi\n");
    EXPECT_TRUE(tv->isEditing());
}

}  // namespace
