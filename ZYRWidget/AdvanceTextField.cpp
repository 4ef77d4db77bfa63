/*
 * Puts a forwarding delegate between a text field and its owner's delegate, so that the return key
 * can also run a block. The callbacks lock the weak user delegate and pass the call on; where an
 * answer is needed and no delegate is there, it is true. The padding functions at the end are
 * independent of this and take a plain text field.
 */
#include "ZYRWidget/AdvanceTextField.h"

bool _TextFieldDelegateObject::textFieldShouldBeginEditing(ui::TextField& f) {
    auto d = userDelegate.lock();
    return d ? d->textFieldShouldBeginEditing(f) : true;
}
void _TextFieldDelegateObject::textFieldDidBeginEditing(ui::TextField& f) {
    if (auto d = userDelegate.lock()) d->textFieldDidBeginEditing(f);
}
bool _TextFieldDelegateObject::textFieldShouldEndEditing(ui::TextField& f) {
    auto d = userDelegate.lock();
    return d ? d->textFieldShouldEndEditing(f) : true;
}
void _TextFieldDelegateObject::textFieldDidEndEditing(ui::TextField& f) {
    if (auto d = userDelegate.lock()) d->textFieldDidEndEditing(f);
}
bool _TextFieldDelegateObject::textFieldShouldChangeCharacters(ui::TextField& f, ui::TextRange range,
                                                               const std::string& r) {
    auto d = userDelegate.lock();
    return d ? d->textFieldShouldChangeCharacters(f, range, r) : true;
}
bool _TextFieldDelegateObject::textFieldShouldClear(ui::TextField& f) {
    auto d = userDelegate.lock();
    return d ? d->textFieldShouldClear(f) : true;
}
// The user delegate can veto: a false from it returns before the block runs. With no delegate, or
// one that agrees, the block runs if it is set.
bool _TextFieldDelegateObject::textFieldShouldReturn(ui::TextField& f) {
    if (auto d = userDelegate.lock())
        if (!d->textFieldShouldReturn(f)) return false;
    if (returnKeyPressedCallBack) returnKeyPressedCallBack();
    return true;
}

AdvanceTextField::AdvanceTextField(const ui::Rect& frame) : ui::TextField(frame) {
    // The base takes its delegate as a weak pointer, so this member is what keeps the holder
    // alive.
    delegateHolder_ = std::make_shared<_TextFieldDelegateObject>();
    ui::TextField::setDelegate(delegateHolder_);
}

void AdvanceTextField::setDelegate(std::weak_ptr<ui::TextFieldDelegate> d) {
    // While the holder is installed, the new delegate goes behind it; putting it in the holder's
    // place would cut off the return key block.
    if (delegate()) delegateHolder_->userDelegate = std::move(d);
    else ui::TextField::setDelegate(std::move(d));
}

std::shared_ptr<ui::View> makeLeftPadding(ui::TextField& field, double width) {
    // The height is read from the field's bounds at this moment, so the field should have its size
    // before the call.
    auto v = std::make_shared<ui::View>(ui::Rect(0, 0, width, field.bounds().height()));
    v->setBackgroundColor(ui::Color::clear());
    field.setLeftView(v);
    field.setLeftViewMode(ui::TextFieldViewMode::Always);
    return v;
}
std::shared_ptr<ui::View> makeRightPadding(ui::TextField& field, double width) {
    auto v = std::make_shared<ui::View>(ui::Rect(0, 0, width, field.bounds().height()));
    v->setBackgroundColor(ui::Color::clear());
    field.setRightView(v);
    field.setRightViewMode(ui::TextFieldViewMode::Always);
    return v;
}
void makePadding(ui::TextField& field, double width) {
    makeLeftPadding(field, width);
    makeRightPadding(field, width);
}
