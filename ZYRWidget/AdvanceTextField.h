#pragma once
// A plain text field that runs a block when the return key is pressed; the
// owner's delegate sits behind a private holder that asks it first.

#include <functional>
#include <memory>

#include "ui/TextField.h"

class _TextFieldDelegateObject : public ui::TextFieldDelegate {
public:
    std::weak_ptr<ui::TextFieldDelegate> userDelegate;
    std::function<void()> returnKeyPressedCallBack;

    bool textFieldShouldBeginEditing(ui::TextField& f) override;
    void textFieldDidBeginEditing(ui::TextField& f) override;
    bool textFieldShouldEndEditing(ui::TextField& f) override;
    void textFieldDidEndEditing(ui::TextField& f) override;
    bool textFieldShouldChangeCharacters(ui::TextField& f, ui::TextRange range, const std::string& r) override;
    bool textFieldShouldClear(ui::TextField& f) override;
    bool textFieldShouldReturn(ui::TextField& f) override;
};

class AdvanceTextField : public ui::TextField {
public:
    AdvanceTextField() : AdvanceTextField(ui::Rect()) {}
    explicit AdvanceTextField(const ui::Rect& frame);
    std::string className() const override { return "AdvanceTextField"; }
    void setDelegate(std::weak_ptr<ui::TextFieldDelegate> d) override;
    void onReturnKeyPressed(std::function<void()> block) { delegateHolder_->returnKeyPressedCallBack = std::move(block); }
    const std::shared_ptr<_TextFieldDelegateObject>& delegateHolder() const { return delegateHolder_; }

private:
    std::shared_ptr<_TextFieldDelegateObject> delegateHolder_;
};

// UITextField(Padding): clear pad views at the ends (always shown).
std::shared_ptr<ui::View> makeLeftPadding(ui::TextField& field, double width);
std::shared_ptr<ui::View> makeRightPadding(ui::TextField& field, double width);
void makePadding(ui::TextField& field, double width);
