/*
 * Runs the edit of a name and a password field through the text field delegate calls. Return
 * validates the text and raises a flag before giving up focus; the end of the edit reads that flag
 * and either hands the text to the stored action or puts back the value held by ZYRRCLogic. A
 * number tells which field is being edited, and together with both texts it can be saved, passed
 * to another cell and restored. The save has to happen while the edit is still running, because
 * its end clears the number.
 */
#include "remotepanels/ZYRRCTableInputCell.h"

#include <algorithm>

#include "ZYRWidget/ZYRUIKit.h"
#include "analytics/Analytics.h"
#include "remote/ZYRRCLogic.h"
#include "ui/AlertView.h"
#include "ui/Font.h"
#include "ui/Strings.h"

namespace {

constexpr double kInputCaptionWidth = 72, kInputFieldWidth = 60, kInputFieldHeight = 28;
constexpr ui::Color kInputEditingBorder{0, 0.85, 1, 1};

// Counts UTF-8 characters, not bytes, by skipping the continuation bytes, whose top bits are 10.
// An "é" is stored as C3 A9: C3 counts, A9 does not, so the result is 1.
std::size_t inputCharacterCount(const std::string& s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// An empty string passes, which lets a deletion through while typing; the length is tested
// separately on Return.
bool inputIsDigits(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::shared_ptr<ZYRLabel> inputCellCaption(const char* key, ui::TextAlignment alignment) {
    auto label = std::make_shared<ZYRLabel>();
    label->setBackgroundColor(ui::Color::clear());
    label->setTextColor(ui::Color::white());
    label->setFont(ui::Font::systemFont(13));
    label->setTextAlignment(alignment);
    label->setText(ui::localizedString(key));
    return label;
}

std::shared_ptr<ui::TextField> inputCellField(ui::KeyboardType keyboard) {
    auto f = std::make_shared<ui::TextField>();
    f->setBackgroundColor(ui::Color::clear());
    f->setTextColor(ui::Color::white());
    f->setTextAlignment(ui::TextAlignment::Center);
    f->setFont(ui::Font::systemFont(14));
    f->setAutocorrectionType(ui::TextAutocorrectionType::No);
    f->setKeyboardType(keyboard);
    f->setReturnKeyType(ui::ReturnKeyType::Done);
    f->layer()->setBorderWidth(1);
    f->layer()->setBorderColor(ui::Color::white());
    f->layer()->setCornerRadius(5);
    return f;
}

}  // namespace

ZYRRCTableInputCell::ZYRRCTableInputCell() {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(ui::Color::clear());
    rcNameLabel_ = inputCellCaption("rc_name", ui::TextAlignment::Left);
    rcPasswordLabel_ = inputCellCaption("rc_password", ui::TextAlignment::Right);
    rcNameField_ = inputCellField(ui::KeyboardType::ASCIICapable);
    // An edit is committed only by Return, a key that the phone's plain number pad does not have,
    // so that pad is used on the iPad alone.
    const bool pad = UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad;
    rcPasswordField_ = inputCellField(pad ? ui::KeyboardType::NumberPad : ui::KeyboardType::NumbersAndPunctuation);
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             rcNameLabel_, rcNameField_, rcPasswordLabel_, rcPasswordField_})
        contentView()->addSubview(v);
    placeViews();
}

// Runs at construction, on each offset change and on each layout pass, because the vertical centre
// depends on the content view's current height. The stored x values are centres: the password
// field at 253 with width 60 spans 223 to 283.
void ZYRRCTableInputCell::placeViews() {
    const double midY = contentView()->bounds().midY();
    auto place = [midY](ui::View& v, double x, double width, double height) {
        v.setFrame({x - width / 2, midY - height / 2, width, height});
    };
    place(*rcNameLabel_, nameLabelX_, kInputCaptionWidth, kInputFieldHeight);
    place(*rcNameField_, nameFieldX_, kInputFieldWidth, kInputFieldHeight);
    place(*rcPasswordLabel_, passwordLabelX_, kInputCaptionWidth, kInputFieldHeight);
    place(*rcPasswordField_, passwordFieldX_, kInputFieldWidth, kInputFieldHeight);
}

void ZYRRCTableInputCell::layoutSubviews() {
    ZYRTableViewCell::layoutSubviews();
    // The flag limits this to the first layout pass.
    if (!wired_) {
        // The cell is owned by a shared pointer only once made: the fields' delegate is set here.
        wired_ = true;
        auto self = std::dynamic_pointer_cast<ui::TextFieldDelegate>(shared_from_this());
        rcNameField_->setDelegate(self);
        rcPasswordField_->setDelegate(self);
    }
    placeViews();
}

void ZYRRCTableInputCell::setPasswordHidden(bool hidden) {
    rcPasswordField_->setHidden(hidden);
    rcPasswordLabel_->setHidden(hidden);
}

// A new action replaces the earlier one, so there is one listener at a time.
void ZYRRCTableInputCell::addInputNameAction(std::function<void(const std::string&)> action) {
    if (action) inputNameAction_ = std::move(action);
}

void ZYRRCTableInputCell::addInputPasswordAction(std::function<void(const std::string&)> action) {
    if (action) inputPasswordAction_ = std::move(action);
}

// Only the start of the change is tested: in the name field positions 0 to 5 are accepted and 6 is
// refused. Deleting the last of six characters starts at 5 and so still works. The full length is
// checked on Return.
bool ZYRRCTableInputCell::textFieldShouldChangeCharacters(ui::TextField& f, ui::TextRange range, const std::string& text) {
    if (&f == rcNameField_.get()) return range.location < kZYRRCNameMaxLength;
    if (&f == rcPasswordField_.get()) return range.location < kZYRRCPasswordLength && inputIsDigits(text);
    return true;
}

void ZYRRCTableInputCell::setEditingBorder(ui::TextField& f, bool editing) {
    f.layer()->setBorderWidth(1);
    f.layer()->setCornerRadius(5);
    f.layer()->setBorderColor(editing ? kInputEditingBorder : ui::Color::white());
}

void ZYRRCTableInputCell::textFieldDidBeginEditing(ui::TextField& f) {
    const bool name = &f == rcNameField_.get();
    analytics::logEvent(name ? "FPV_RCSettings_RCStatus_TextField_RCName"
                             : "FPV_RCSettings_RCStatus_TextField_ConnectionPassword");
    // 1 stands for the name field, 2 for the password field and 0 for no edit; saveFirstResign and
    // loadFirstResign rely on these numbers.
    curResignType_ = name ? 1 : 2;
    setEditingBorder(f, true);
}

bool ZYRRCTableInputCell::textFieldShouldReturn(ui::TextField& f) {
    const bool name = &f == rcNameField_.get();
    const std::size_t length = inputCharacterCount(f.text());
    const bool valid = name ? length >= 1 && length <= kZYRRCNameMaxLength
                            : length == kZYRRCPasswordLength && inputIsDigits(f.text());
    if (valid) {
        // Must be set before focus is given up, since textFieldDidEndEditing reads it to choose
        // between committing and restoring.
        isReturnPress_ = true;
        f.resignFirstResponder();
        return true;
    }
    // Invalid text keeps the focus, so the user can go on typing after the alert. The alert has no
    // delegate because its button needs no answer.
    auto alert = std::make_shared<ui::AlertView>(ui::localizedString("warning"),
                                                 ui::localizedString(name ? "rc_name_warning" : "rc_password_warning"),
                                                 std::weak_ptr<ui::AlertViewDelegate>(),
                                                 ui::localizedString("rc_input_continue"));
    alert->show();
    return false;
}

void ZYRRCTableInputCell::textFieldDidEndEditing(ui::TextField& f) {
    const bool name = &f == rcNameField_.get();
    curResignType_ = 0;
    setEditingBorder(f, false);
    if (isReturnPress_) {
        const std::string text = f.text();
        if (name && inputNameAction_) inputNameAction_(text);
        if (!name && inputPasswordAction_) inputPasswordAction_(text);
    } else {
        // The edit ended without Return, so the typed text is dropped. If the logic holds no
        // value, the field becomes empty.
        auto logic = ZYRRCLogic::sharedInstance();
        const auto& value = name ? logic->rcName() : logic->rcPassword();
        f.setText(value.value_or(""));
    }
    // Cleared on both paths, so the next edit starts as uncommitted.
    isReturnPress_ = false;
}

// Call this before the reload ends the edit: afterwards curResignType_ is 0 and loadFirstResign
// would restore nothing.
void ZYRRCTableInputCell::saveFirstResign() {
    saveResignType_ = curResignType_;
    tmpName_ = rcNameField_->text();
    tmpPassword_ = rcPasswordField_->text();
}

// The draft is set after the focus call, so it replaces whatever the field shows by then. A hidden
// password field is not given the focus.
void ZYRRCTableInputCell::loadFirstResign() {
    if (saveResignType_ == 1) {
        rcNameField_->becomeFirstResponder();
        rcNameField_->setText(tmpName_);
    } else if (saveResignType_ == 2 && !rcPasswordField_->isHidden()) {
        rcPasswordField_->becomeFirstResponder();
        rcPasswordField_->setText(tmpPassword_);
    }
}

// Only the saved state moves, not the running edit. The order is saveFirstResign on the old cell,
// this call on the new one, then loadFirstResign on the new one.
void ZYRRCTableInputCell::takeSavedResign(const ZYRRCTableInputCell& from) {
    saveResignType_ = from.saveResignType_;
    tmpName_ = from.tmpName_;
    tmpPassword_ = from.tmpPassword_;
}
