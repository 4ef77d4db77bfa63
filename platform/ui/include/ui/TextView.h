#pragma once
// A multi-line text view on a scroll view: editable or read-only, with the
// keyboard model of the text field, a selected range and scrolling a range
// into view. Its content height follows the wrapped text.

#include <memory>
#include <string>

#include "ui/Font.h"
#include "ui/Keyboard.h"
#include "ui/ScrollView.h"

namespace ui {

class TextView;

class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    virtual bool textViewShouldChangeText(TextView&, TextRange range, const std::string& replacement) {
        (void)range; (void)replacement;
        return true;
    }
    virtual void textViewDidChange(TextView&) {}
    virtual void textViewDidChangeSelection(TextView&) {}
};

class TextView : public ScrollView, public KeyInput {
public:
    TextView();
    explicit TextView(const Rect& frame);
    std::string className() const override { return "TextView"; }
    static const LayoutPropertyTable& layoutProperties();

    virtual void setDelegate(std::weak_ptr<TextViewDelegate> d);
    std::shared_ptr<TextViewDelegate> textDelegate() const { return textDelegate_.lock(); }

    const std::string& text() const { return text_; }
    // Programmatic: no delegate question, no change report.
    void setText(std::string text);
    const Font& font() const { return font_; }
    void setFont(const Font& f);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c) { textColor_ = c; setNeedsDisplay(); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { alignment_ = a; setNeedsDisplay(); }
    EdgeInsets textContainerInset() const { return inset_; }
    void setTextContainerInset(EdgeInsets i) { inset_ = i; relayoutText(); }
    bool isEditable() const { return editable_; }
    void setEditable(bool e);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool s) { selectable_ = s; }

    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType t) { keyboardType_ = t; }
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType t) { returnKeyType_ = t; }
    // A view shown above the keyboard while the view is first responder (toolbars).
    const std::shared_ptr<View>& inputAccessoryView() const { return accessory_; }
    void setInputAccessoryView(std::shared_ptr<View> v);
    bool isSecureTextEntry() const { return false; }

    TextRange selectedRange() const { return selection_; }
    void setSelectedRange(TextRange r);
    // The rect (content coordinates) of the characters of a range.
    Rect rectForRange(TextRange range) const;
    void scrollRangeToVisible(TextRange range);
    // The wrapped lines as drawn.
    std::vector<std::string> lines() const;
    bool isEditing() const { return editing_; }

    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    KeyInput* keyInput() override { return editable_ ? this : nullptr; }
    bool hasText() const override { return !text_.empty(); }
    void insertText(const std::string& utf8) override;
    void deleteBackward() override;
    void returnKey() override { insertText("\n"); }
    bool replaceRange(TextRange range, const std::string& replacement);

    void setFrame(const Rect& frame) override;
    void setBounds(const Rect& bounds) override;
    void layoutSubviews() override;
    // The view that draws the text (a subview the size of the content).
    const std::shared_ptr<View>& textContentView() const { return textContent_; }
    void touchesEnded(const TouchSet& touches, const Event& event) override;

private:
    void relayoutText();
    double lineHeight() const { return font_.lineHeight(); }

    std::weak_ptr<TextViewDelegate> textDelegate_;
    std::string text_;
    Font font_;
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    EdgeInsets inset_{8, 5, 8, 5};
    bool editable_ = true, selectable_ = true, editing_ = false, ending_ = false;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    std::shared_ptr<View> accessory_;
    TextRange selection_;
    std::vector<std::string> lines_;
    std::shared_ptr<View> textContent_;
    friend class TextViewContent;
    std::vector<std::size_t> lineStarts_;  // character index where each line starts
    double laidOutWidth_ = -1;
};

}  // namespace ui
