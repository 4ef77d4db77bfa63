#pragma once
// The action sheet: an optional title over a column of buttons, shown from
// a rectangle in a view (on the pad beside the rectangle, as a popover is,
// over a clear backdrop; on phones at the bottom of a dimmed window) or in a
// view, above every presented controller (in the key window's overlay). A
// tap on a button dismisses the sheet, then tells the (weak) delegate the
// button's index; a tap outside the box dismisses it too, telling the
// delegate actionSheetCancel, or the cancel button's index when there is one.
// Buttons are numbered in order: the destructive one first, the others, the
// cancel button last (each only when given). One sheet is up at a time; a
// new one takes the place of the one shown.

#include <memory>
#include <string>
#include <vector>

#include "ui/View.h"

namespace ui {

class ActionSheet;
class Button;
class Label;

// The platform's values; Automatic draws as Default.
enum class ActionSheetStyle { Automatic = -1, Default = 0, BlackOpaque = 1, BlackTranslucent = 2 };

class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(ActionSheet& actionSheet, int buttonIndex) = 0;
    // Dismissed by a tap outside its box with no cancel button.
    virtual void actionSheetCancel(ActionSheet& actionSheet) { (void)actionSheet; }
};

class ActionSheet : public View {
public:
    static constexpr double kBoxWidth = 272;
    static constexpr double kButtonHeight = 44;
    static constexpr double kMargin = 8;

    ActionSheet();
    // Empty titles are left out.
    ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate, std::string cancelButtonTitle,
                std::string destructiveButtonTitle, std::vector<std::string> otherButtonTitles = {});
    ~ActionSheet() override;
    std::string className() const override { return "ActionSheet"; }

    const std::string& title() const { return title_; }
    void setTitle(std::string t);
    std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ActionSheetDelegate> d) { delegate_ = std::move(d); }
    ActionSheetStyle actionSheetStyle() const { return style_; }
    void setActionSheetStyle(ActionSheetStyle style);

    // Adds a button after the others (before a cancel button); returns its index.
    int addButtonWithTitle(std::string title);
    int numberOfButtons() const { return static_cast<int>(titles_.size()); }
    std::string buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return cancelIndex_; }
    int destructiveButtonIndex() const { return destructiveIndex_; }
    // The button views in index order (tests tap them).
    const std::vector<std::shared_ptr<Button>>& buttons() const { return buttons_; }
    // The box holding the title and the buttons.
    const std::shared_ptr<View>& boxView() const { return box_; }

    // `rect` in `view`'s points; nothing happens when the view is in no window.
    void showFromRect(const Rect& rect, const View& view, bool animated);
    // Centred in the view on the pad, at the bottom of the window on phones.
    void showInView(const View& view);
    // What a tap on the button does: dismisses, then tells the delegate.
    void clickButtonAtIndex(int index);
    // Takes the sheet away without telling the delegate.
    void dismiss();
    bool isVisible() const;
    // The sheet on screen, or null.
    static std::shared_ptr<ActionSheet> visibleSheet();

    void layoutSubviews() override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

private:
    void rebuildButtons();
    void restyle();
    void showAnchored(Window& window, const Rect& anchorInWindow, bool anchored);
    Size boxSize() const;
    std::shared_ptr<ActionSheet> selfSheet() { return std::static_pointer_cast<ActionSheet>(shared_from_this()); }
    std::string title_;
    std::vector<std::string> titles_;
    int cancelIndex_ = -1, destructiveIndex_ = -1;
    std::weak_ptr<ActionSheetDelegate> delegate_;
    ActionSheetStyle style_ = ActionSheetStyle::Automatic;
    std::shared_ptr<View> box_;
    std::shared_ptr<Label> titleLabel_;
    std::vector<std::shared_ptr<Button>> buttons_;
    Rect anchor_;
    bool anchored_ = false;
    bool touchBeganOutside_ = false;
};

}  // namespace ui
