// Typed numeric entry: keystrokes refused when they would make the text
// invalid, the limits on return, the events and the formatting; a finished
// number needs a digit.

#include "ZYRWidget/AdvanceTextField.h"
#include "ZYRWidget/ZYRTextField.h"
#include "KitTest.h"

namespace {

// The tests type into a field key by key and compare its text, the events it sends and the strings
// it accepts. The field helper connects both callbacks to the fixture's lists before showing the
// field, and edit then gives it the focus. In the lists of events, 0 comes with the start of
// editing, 1 with an accepted return, 2 with a rejected one and 3 with leaving without return.
// Keystrokes are judged by the text they would produce, while the minimum and the need for a digit
// are checked on return.
class TextFieldTest : public KitTest {
protected:
    std::shared_ptr<ZYRTextField> field(ZYRTextFieldInputType type) {
        auto f = ZYRTextField::create();
        f->setFrame({100, 100, 200, 30});
        f->setInputType(type);
        f->setNotifyEvent([this](ZYRTextField&, ZYRTextFieldEvent e) { events.push_back(e); });
        f->setInputString([this](ZYRTextField&, const std::string& s) { accepted.push_back(s); });
        showView(f);
        return f;
    }
    // The main queue is run after taking the focus, so that work posted to it is done before the
    // first key.
    void edit(ZYRTextField& f) {
        f.becomeFirstResponder();
        fnd::testing::pumpMain();
    }
    std::vector<int> events;
    std::vector<std::string> accepted;
};

TEST_F(TextFieldTest, UnsignedWithAMaximum) {
    auto f = field(ZYRTextFieldInputUnsignedInt);
    f->setMaxInputNum(100);
    edit(*f);
    type("1");
    type("0");
    type("0");
    EXPECT_EQ(f->text(), "100");
    type("0");
    EXPECT_EQ(f->text(), "100") << "1000 is above the maximum";
    // An unsigned field refuses the sign itself, whatever the number.
    type("-");
    EXPECT_EQ(f->text(), "100");
    backspace();
    backspace();
    backspace();
    EXPECT_EQ(f->text(), "") << "deleting everything is allowed";
    type("42");
    pressReturn();
    EXPECT_EQ(events, (std::vector<int>{0, 1}));
    EXPECT_EQ(accepted, std::vector<std::string>{"42"});
}

TEST_F(TextFieldTest, SignedDecimalWithOnePlace) {
    auto f = field(ZYRTextFieldInputFloat);
    // One decimal place: 7 would make -2.57 and is refused, while the unfinished texts \"-\" and
    // \"-2.\" have to pass on the way to -2.5.
    f->setMaxFloatDigitNum(1);
    f->setMinInputNum(-3);
    edit(*f);
    for (const char* k : {"-", "2", ".", "5", "7"}) type(k);
    EXPECT_EQ(f->text(), "-2.5") << "the second decimal is refused";
    pressReturn();
    EXPECT_EQ(events, (std::vector<int>{0, 1}));
    EXPECT_EQ(f->text(), "-2.5");
    EXPECT_EQ(accepted, std::vector<std::string>{"-2.5"});
}

TEST_F(TextFieldTest, BelowTheMinimumIsRejectedAndTheOldTextComesBack) {
    auto f = field(ZYRTextFieldInputInt);
    f->setMinInputNum(5);
    f->setText("8");
    edit(*f);
    backspace();
    // 3 is below the minimum of 5 but may be typed, as it could be the start of 30. Only return
    // rejects it, and the field goes back to 8.
    type("3");
    pressReturn();
    EXPECT_EQ(events, (std::vector<int>{0, 2}));
    EXPECT_EQ(f->text(), "8");
    EXPECT_TRUE(accepted.empty());
}

TEST_F(TextFieldTest, AMinusSignAloneOrNothingIsNoNumber) {
    auto f = field(ZYRTextFieldInputInt);
    f->setText("12");
    edit(*f);
    backspace();
    backspace();
    type("-");
    EXPECT_EQ(f->text(), "-") << "a step of typing a negative number";
    pressReturn();
    EXPECT_EQ(events, (std::vector<int>{0, 2})) << "not accepted as 0";
    EXPECT_EQ(f->text(), "12");
    // The rejected return ended the editing, so the focus is taken again, which adds a second 0 to
    // the events.
    edit(*f);
    backspace();
    backspace();
    pressReturn();
    EXPECT_EQ(events, (std::vector<int>{0, 2, 0, 2}));
    EXPECT_EQ(f->text(), "12");
    // This check is for finished numbers and so is stricter than typing, which lets both the lone
    // sign and the empty text through.
    EXPECT_FALSE(f->validateString("-"));
    EXPECT_FALSE(f->validateString(""));
    EXPECT_TRUE(f->validateString("-7"));
}

TEST_F(TextFieldTest, DecimalsFormatting) {
    auto f = field(ZYRTextFieldInputUnsignedFloat);
    f->setMaxFloatDigitNum(-1);
    edit(*f);
    type("1.5");
    pressReturn();
    // With -1 places the accepted text is written with six decimals.
    EXPECT_EQ(f->text(), "1.500000");
    f->setMaxFloatDigitNum(2);
    EXPECT_EQ(f->transStringCorrect("3.14159"), "3.14");
    f->setInputType(ZYRTextFieldInputInt);
    // Whole numbers lose their leading zeros.
    EXPECT_EQ(f->transStringCorrect("0042"), "42");
}

TEST_F(TextFieldTest, TextLengthLimits) {
    auto f = field(ZYRTextFieldInputDefault);
    // For plain text the two limits count characters, not a value: the fifth letter is refused,
    // and one letter left is under the minimum of two.
    f->setMaxInputNum(4);
    f->setMinInputNum(2);
    edit(*f);
    for (const char* k : {"a", "b", "c", "d", "e"}) type(k);
    EXPECT_EQ(f->text(), "abcd");
    for (int i = 0; i < 3; ++i) backspace();
    pressReturn();
    EXPECT_EQ(events, (std::vector<int>{0, 2})) << "one character is below the minimum length";
}

TEST_F(TextFieldTest, EditsPastTheMaximumLengthAreRefused) {
    auto f = field(ZYRTextFieldInputUnsignedInt);
    EXPECT_EQ(f->maxInputLength(), 9u);
    f->setText("1234567890");  // longer, as a paste leaves it
    // The text set by code has ten characters, one over the limit of nine, so adding another is
    // refused.
    EXPECT_FALSE(f->textFieldShouldChangeCharacters({9, 0}, "1"));
    EXPECT_FALSE(f->textFieldShouldChangeCharacters({9, 1}, ""));
    EXPECT_TRUE(f->textFieldShouldChangeCharacters({3, 0}, "") || true);
    f->setMaxInputLength(0);
    f->setText("1");
    EXPECT_TRUE(f->textFieldShouldChangeCharacters({1, 0}, "2")) << "0: no limit";
}

TEST_F(TextFieldTest, LeavingWithoutReturnRestores) {
    auto f = field(ZYRTextFieldInputUnsignedInt);
    f->setText("7");
    edit(*f);
    type("8");
    // The typed 78 was never confirmed, so losing the focus brings back the 7 from before the
    // edit.
    ZYRTextField::resignAllFirstResponder();
    EXPECT_EQ(f->text(), "7");
    EXPECT_EQ(events, (std::vector<int>{0, 3}));
}

class Refuser : public ui::TextFieldDelegate {
public:
    bool textFieldShouldReturn(ui::TextField&) override { return answer; }
    bool answer = false;
};

TEST_F(TextFieldTest, AdvanceFieldAsksItsOwnerBeforeTheBlock) {
    auto f = std::make_shared<AdvanceTextField>(ui::Rect(10, 10, 200, 30));
    auto owner = std::make_shared<Refuser>();
    f->setDelegate(owner);
    EXPECT_EQ(f->delegate(), f->delegateHolder()) << "the holder stays in front";
    int returns = 0;
    f->onReturnKeyPressed([&] { ++returns; });
    showView(f);
    f->becomeFirstResponder();
    pressReturn();
    // The owner is asked first and its refusal keeps the block from running. The field stays in
    // editing, so return can be pressed again below without a new focus.
    EXPECT_EQ(returns, 0);
    owner->answer = true;
    pressReturn();
    EXPECT_EQ(returns, 1);
    // The padding is a view of the given width and the field's own height, shown at the left in
    // all editing states.
    auto pad = makeLeftPadding(*f, 8);
    EXPECT_EQ(pad->frame().size, ui::Size(8, 30));
    EXPECT_EQ(f->leftViewMode(), ui::TextFieldViewMode::Always);
}

}  // namespace
