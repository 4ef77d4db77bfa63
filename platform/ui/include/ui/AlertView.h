#pragma once
// The system alert: a title, a message and a row of buttons in a plain box
// over a dimmed window, shown above every presented controller (in the key
// window's overlay). One alert is on screen at a time; one shown while
// another is up waits its turn. A tap dismisses the alert, then tells the
// (weak) delegate the button's index: the cancel button is 0, the other
// buttons follow in the order given (from 0 when there is no cancel button).
// A text-input style adds one field under the message (plain or secure, its
// keyboard type set on the field); the title may change while shown.

#include <memory>
#include <string>
#include <vector>

#include "ui/View.h"

namespace ui {

class AlertView;
class Button;
class Label;
class TextField;

enum class AlertViewStyle { Default, PlainTextInput, SecureTextInput };

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView& alertView, int buttonIndex) = 0;
};

class AlertView : public View {
public:
    AlertView();
    // Empty titles are left out (no cancel button when `cancelButtonTitle` is empty).
    AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
              std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});
    ~AlertView() override;
    std::string className() const override { return "AlertView"; }

    const std::string& title() const { return title_; }
    void setTitle(std::string t);
    const std::string& message() const { return message_; }
    void setMessage(std::string m);
    std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AlertViewDelegate> d) { delegate_ = std::move(d); }

    AlertViewStyle alertViewStyle() const { return style_; }
    // A text-input style makes the field (kept across style changes).
    void setAlertViewStyle(AlertViewStyle style);
    // The field (index 0) of a text-input style, else null.
    std::shared_ptr<TextField> textFieldAtIndex(int index) const;

    // Adds a button after the others; returns its index.
    int addButtonWithTitle(std::string title);
    int numberOfButtons() const { return static_cast<int>(titles_.size()); }
    std::string buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return hasCancel_ ? 0 : -1; }
    // The button views in index order (tests tap them).
    const std::vector<std::shared_ptr<Button>>& buttons() const { return buttons_; }

    // On the key window; a second alert waits until this one goes. Nothing
    // happens without a key window, or when this alert is shown or waiting.
    void show();
    // Takes the alert away without telling the delegate; animated, it fades
    // out (0.25 s) while the next alert already shows.
    void dismiss() { dismiss(false); }
    void dismiss(bool animated);
    // What a tap on the button does: dismisses, then tells the delegate.
    void clickButtonAtIndex(int index);
    bool isVisible() const;
    // The alert on screen, or null.
    static std::shared_ptr<AlertView> visibleAlert();

    void layoutSubviews() override;

private:
    void rebuildButtons();
    std::shared_ptr<AlertView> selfAlert() { return std::static_pointer_cast<AlertView>(shared_from_this()); }
    std::string title_, message_;
    std::vector<std::string> titles_;
    bool hasCancel_ = false;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::shared_ptr<View> box_, header_;
    std::shared_ptr<Label> titleLabel_, messageLabel_;
    AlertViewStyle style_ = AlertViewStyle::Default;
    std::shared_ptr<TextField> textField_;
    std::vector<std::shared_ptr<Button>> buttons_;
};

}  // namespace ui
