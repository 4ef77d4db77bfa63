/*
 * Filters typing in a text field and settles the final value when editing ends. The platform's
 * delegate calls arrive at a small adapter that passes them to the field: begin saves the text,
 * each edit is tried on the would-be result, and end either commits or rolls back. Which end it is
 * depends on isReturnPress_, set by the return-key event, so that event has to come before the
 * end-of-editing call.
 */
#include "ZYRWidget/ZYRTextField.h"

#include <algorithm>
#include <cctype>

#include "fnd/Format.h"
#include "ui/Keyboard.h"
#include "ZYRMidware/ZYRTool/ZYRStringTool.h"
#include "ZYRWidget/ZYRUIKit.h"

// Holds a plain pointer back to the field, which owns this object through delegate_; a shared
// pointer here would form a cycle.
class ZYRTextField::Delegate : public ui::TextFieldDelegate {
public:
    explicit Delegate(ZYRTextField* f) : field(f) {}
    ZYRTextField* field;
    void textFieldDidBeginEditing(ui::TextField&) override { field->textFieldDidBeginEditing(); }
    bool textFieldShouldChangeCharacters(ui::TextField&, ui::TextRange range, const std::string& r) override {
        return field->textFieldShouldChangeCharacters(range, r);
    }
    bool textFieldShouldReturn(ui::TextField&) override { return true; }
    void textFieldDidEndEditing(ui::TextField&) override { field->textFieldDidEndEditing(); }
};

namespace {
// A finished number has at least one digit ("" and "-" are only steps of typing).
bool hasDigit(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}
}  // namespace

std::shared_ptr<ZYRTextField> ZYRTextField::create() {
    auto f = std::make_shared<ZYRTextField>();
    f->setInputType(ZYRTextFieldInputDefault);
    f->minInputNum_.reset();
    f->maxInputNum_.reset();
    f->maxInputLength_ = 0;
    // -1 turns off the fixed number of decimals; a field built by a constructor alone keeps 0,
    // which formats 2.7 as "3".
    f->maxFloatDigitNum_ = -1;
    return f;
}

ZYRTextField::ZYRTextField() { initObject(); }
ZYRTextField::ZYRTextField(const ui::Rect& frame) : ui::TextField(frame) { initObject(); }
ZYRTextField::~ZYRTextField() = default;

void ZYRTextField::awakeFromLayout() { initObject(); }

// Runs in the constructor and again from awakeFromLayout, so it must bear repeating: the delegate
// and the observation are replaced by assignment, and the target is removed before it is added, or
// one return would fire it twice.
void ZYRTextField::initObject() {
    delegate_ = std::make_shared<Delegate>(this);
    ui::TextField::setDelegate(delegate_);
    isReturnPress_ = false;
    resignToken_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRTextFieldResignFirstResponder, [this](const fnd::Notification&) { resignFirstResponder(); });
    removeTarget(this, "textFieldDidEndAndReturn:", ui::ControlEventEditingDidEndOnExit);
    addTarget(this, "textFieldDidEndAndReturn:", [this](ui::Control&, const ui::Event*) { textFieldDidEndAndReturn(); },
              ui::ControlEventEditingDidEndOnExit);
}

void ZYRTextField::resignAllFirstResponder() {
    fnd::NotificationCenter::defaultCenter().post(kZYRTextFieldResignFirstResponder);
}

void ZYRTextField::hideKeyboard() {
    if (canResignFirstResponder()) resignFirstResponder();
}

// Types 0 to 3 also reset the length limit to 9, so a custom limit has to be set after the type.
// Types 4 and 5 leave the limit as it was.
void ZYRTextField::setInputType(ZYRTextFieldInputType t) {
    inputType_ = t;
    bool pad = UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad;
    switch (t) {
        case 0:
        case 1:
            setKeyboardType(pad ? ui::KeyboardType::NumberPad : ui::KeyboardType::ASCIICapable);
            maxInputLength_ = 9;
            break;
        case 2:
        case 3:
            setKeyboardType(pad ? ui::KeyboardType::DecimalPad : ui::KeyboardType::ASCIICapable);
            maxInputLength_ = 9;
            break;
        case 4: setKeyboardType(ui::KeyboardType::ASCIICapable); break;
        case 5: setKeyboardType(ui::KeyboardType::Default); break;
        default: break;
    }
}

// Tests the maximum but not the minimum, because a valid number passes through smaller ones: with
// a minimum of 10, the "1" of "15" must be let in. For types 4 and 5 the maximum counts
// characters. Integer types cut the limit to a whole number, so 9.7 acts as 9.
bool ZYRTextField::validateInputString(const std::string& s) const {
    bool ok = true;
    switch (inputType_) {
        case 0:
            ok = isUnsignedIntValue(s) && (!maxInputNum_ || fnd::intValue(s) <= int(*maxInputNum_));
            break;
        case 1:
            ok = isIntValue(s) && (!maxInputNum_ || fnd::intValue(s) <= int(*maxInputNum_));
            break;
        case 2:
            ok = isUnsignedFloatValueWithDigitNum(s, maxFloatDigitNum_) &&
                 (!maxInputNum_ || fnd::floatValue(s) <= float(*maxInputNum_));
            break;
        case 3:
            ok = isFloatValueWithDigitNum(s, maxFloatDigitNum_) &&
                 (!maxInputNum_ || fnd::floatValue(s) <= float(*maxInputNum_));
            break;
        case 4:
        case 5:
            ok = !maxInputNum_ || ui::characterCount(s) <= std::size_t(std::max(0, int(*maxInputNum_)));
            break;
        default: break;
    }
    if (ok && filterString_) ok = isMatchWithRegularExpression(s, *filterString_);
    return ok;
}

// Adds to the keystroke test what holds only for finished input: a digit in the numeric types, and
// the minimum, which is a character count for text.
bool ZYRTextField::validateString(const std::string& s) const {
    if (!validateInputString(s)) return false;
    if (inputType_ <= 3 && !hasDigit(s)) return false;
    if (!minInputNum_) return true;
    switch (inputType_) {
        case 0:
        case 1: return fnd::intValue(s) >= int(*minInputNum_);
        case 2:
        case 3: return fnd::floatValue(s) >= float(*minInputNum_);
        default: return ui::characterCount(s) >= std::size_t(std::max(0, int(*minInputNum_)));
    }
}

// Integers lose leading zeros ("007" becomes "7"). With 2 decimals the inner format builds "%.2f",
// so "1.5" becomes "1.50"; a negative setting uses "%f" and gives "1.500000".
std::string ZYRTextField::transStringCorrect(const std::string& s) const {
    switch (inputType_) {
        case 0:
        case 1: return fnd::format("%d", fnd::intValue(s));
        case 2:
        case 3:
            if (maxFloatDigitNum_ < 0) return fnd::format("%f", double(fnd::floatValue(s)));
            return fnd::format(fnd::format("%%.%df", maxFloatDigitNum_), double(fnd::floatValue(s)));
        default: return s;
    }
}

void ZYRTextField::textFieldDidBeginEditing() {
    isReturnPress_ = false;
    currentText_ = text();
    if (notifyEvent_) notifyEvent_(*this, ZYRTextFieldEventBegin);
}

// With a limit of 9 an edit starting at 8 passes and one at 9 is refused; with 0 the subtraction
// wraps to the largest unsigned value.
bool ZYRTextField::textFieldShouldChangeCharacters(ui::TextRange range, const std::string& replacement) {
    // Unsigned: 0 means no limit, and edits at or past the limit are refused.
    if (!(maxInputLength_ - 1u >= range.location)) return false;
    std::string result = ui::replacingCharacters(text(), range, replacement);
    // Clearing the field is allowed before the filter is asked, which might refuse an empty
    // string.
    if (result.empty()) return true;
    return validateInputString(result);
}

void ZYRTextField::textFieldDidEndAndReturn() { isReturnPress_ = true; }

void ZYRTextField::textFieldDidEndEditing() {
    if (isReturnPress_) {
        if (!notifyEvent_) return;
        std::string typed = text();
        if (validateString(typed)) {
            // The block runs before the reformatting, so it still reads the typed text from the
            // field; inputString_ gets the formatted one.
            notifyEvent_(*this, ZYRTextFieldEventAccepted);
            std::string formatted = transStringCorrect(typed);
            setText(formatted);
            if (inputString_) inputString_(*this, formatted);
        } else {
            // Restored before the event, so the block already sees the old text.
            setText(currentText_);
            notifyEvent_(*this, ZYRTextFieldEventRejected);
        }
        return;
    }
    setText(currentText_);
    if (notifyEvent_) notifyEvent_(*this, ZYRTextFieldEventEnded);
}
