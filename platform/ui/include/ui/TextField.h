#pragma once
// A one-line text field with the software keyboard: first responder, the
// delegate's questions and reports in the platform's order, keyboard and
// return-key types, secure entry, placeholder, clear button, left and right
// views. Typed text arrives through keyInput() from the window.
//
// Order of one editing session:
//   textFieldShouldBeginEditing → textFieldDidBeginEditing (+ EditingDidBegin)
//   per keystroke: textFieldShouldChangeCharacters → text changes →
//     textFieldDidChange (+ EditingChanged)
//   return key: textFieldShouldReturn → (YES and an EditingDidEndOnExit
//     target: that event, then the field resigns)
//   resigning: textFieldShouldEndEditing → textFieldDidEndEditing (+ EditingDidEnd)

#include <memory>
#include <optional>
#include <string>

#include "ui/Control.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/Keyboard.h"
#include "ui/Text.h"

namespace ui {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    // `range` counts characters of the current text.
    virtual bool textFieldShouldChangeCharacters(TextField&, TextRange range, const std::string& replacement) {
        (void)range; (void)replacement;
        return true;
    }
    // After every accepted change of the text by typing (not by setText).
    virtual void textFieldDidChange(TextField&) {}
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };
enum class TextFieldViewMode { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };

class TextField : public Control, public KeyInput {
public:
    TextField();
    explicit TextField(const Rect& frame);
    ~TextField() override;
    std::string className() const override { return "TextField"; }
    static const LayoutPropertyTable& layoutProperties();

    const std::string& text() const { return text_; }
    // Programmatic: no delegate question, no change event.
    void setText(std::string text);
    const std::optional<AttributedString>& attributedText() const { return attributed_; }
    void setAttributedText(std::optional<AttributedString> t);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string p) { placeholder_ = std::move(p); setNeedsDisplay(); }
    const std::optional<AttributedString>& attributedPlaceholder() const { return attributedPlaceholder_; }
    void setAttributedPlaceholder(std::optional<AttributedString> p) { attributedPlaceholder_ = std::move(p); setNeedsDisplay(); }
    // The text as shown (bullets for secure entry).
    std::string displayedText() const;

    const Font& font() const { return font_; }
    void setFont(const Font& f);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c) { textColor_ = c; setNeedsDisplay(); }
    Color placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(Color c) { placeholderColor_ = c; setNeedsDisplay(); }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { alignment_ = a; setNeedsDisplay(); }
    TextBorderStyle borderStyle() const { return border_; }
    void setBorderStyle(TextBorderStyle b);
    const ImagePtr& background() const { return background_; }
    void setBackground(ImagePtr image) { background_ = std::move(image); setNeedsDisplay(); }
    bool adjustsFontSizeToFitWidth() const { return adjustsFont_; }
    void setAdjustsFontSizeToFitWidth(bool a) { adjustsFont_ = a; setNeedsDisplay(); }
    double minimumFontSize() const { return minFontSize_; }
    void setMinimumFontSize(double s) { minFontSize_ = s; }

    // ---- Keyboard
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType t);
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType t) { returnKeyType_ = t; }
    KeyboardAppearance keyboardAppearance() const { return appearance_; }
    void setKeyboardAppearance(KeyboardAppearance a) { appearance_ = a; }
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool s) { secure_ = s; setNeedsDisplay(); }
    TextAutocapitalizationType autocapitalizationType() const { return autocap_; }
    void setAutocapitalizationType(TextAutocapitalizationType t) { autocap_ = t; }
    TextAutocorrectionType autocorrectionType() const { return autocorrect_; }
    void setAutocorrectionType(TextAutocorrectionType t) { autocorrect_ = t; }
    // The return key does nothing while the text is empty.
    bool enablesReturnKeyAutomatically() const { return returnAuto_; }
    void setEnablesReturnKeyAutomatically(bool e) { returnAuto_ = e; }
    // A view shown above the keyboard while the field is first responder (toolbars).
    const std::shared_ptr<View>& inputAccessoryView() const { return accessory_; }
    void setInputAccessoryView(std::shared_ptr<View> v);

    // ---- Editing
    // Virtual: fields that keep a delegate of their own in front (return-key blocks) override it.
    virtual void setDelegate(std::weak_ptr<TextFieldDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    bool isEditing() const { return editing_; }
    bool clearsOnBeginEditing() const { return clearsOnBegin_; }
    void setClearsOnBeginEditing(bool c) { clearsOnBegin_ = c; }
    // The caret (a selection of length 0) or the selected characters.
    TextRange selectedRange() const { return selection_; }
    void setSelectedRange(TextRange r);

    // ---- Clear button, left and right views
    TextFieldViewMode clearButtonMode() const { return clearMode_; }
    void setClearButtonMode(TextFieldViewMode m) { clearMode_ = m; setNeedsLayout(); setNeedsDisplay(); }
    bool isClearButtonVisible() const;
    // The clear button's action: asks textFieldShouldClear, then empties the text.
    void clearText();
    const std::shared_ptr<View>& leftView() const { return leftView_; }
    void setLeftView(std::shared_ptr<View> v);
    TextFieldViewMode leftViewMode() const { return leftMode_; }
    void setLeftViewMode(TextFieldViewMode m) { leftMode_ = m; setNeedsLayout(); }
    const std::shared_ptr<View>& rightView() const { return rightView_; }
    void setRightView(std::shared_ptr<View> v);
    TextFieldViewMode rightViewMode() const { return rightMode_; }
    void setRightViewMode(TextFieldViewMode m) { rightMode_ = m; setNeedsLayout(); }

    // ---- Geometry
    virtual Rect borderRectForBounds(const Rect& bounds) const;
    virtual Rect textRectForBounds(const Rect& bounds) const;
    virtual Rect placeholderRectForBounds(const Rect& bounds) const;
    virtual Rect editingRectForBounds(const Rect& bounds) const;
    virtual Rect clearButtonRectForBounds(const Rect& bounds) const;
    virtual Rect leftViewRectForBounds(const Rect& bounds) const;
    virtual Rect rightViewRectForBounds(const Rect& bounds) const;

    // ---- Responder
    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    KeyInput* keyInput() override { return this; }

    // ---- KeyInput (the window's keyboard); filtered by the keyboard type
    bool hasText() const override { return !text_.empty(); }
    void insertText(const std::string& utf8) override;
    void deleteBackward() override;
    void returnKey() override;

    // Replaces a range as typing does (delegate question first). False when refused.
    bool replaceRange(TextRange range, const std::string& replacement);

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool drawsContent() const override { return true; }
    bool beginTracking(const Touch& touch, const Event* event) override;
    void endTracking(const Touch* touch, const Event* event) override;

private:
    bool viewModeShows(TextFieldViewMode m) const;
    void finishEditing();

    std::string text_;
    std::optional<AttributedString> attributed_;
    std::string placeholder_;
    std::optional<AttributedString> attributedPlaceholder_;
    Font font_;
    Color textColor_ = Color::black();
    Color placeholderColor_ = Color::gray(0.7);
    TextAlignment alignment_ = TextAlignment::Left;
    TextBorderStyle border_ = TextBorderStyle::None;
    ImagePtr background_;
    bool adjustsFont_ = false;
    double minFontSize_ = 0;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    KeyboardAppearance appearance_ = KeyboardAppearance::Default;
    bool secure_ = false;
    TextAutocapitalizationType autocap_ = TextAutocapitalizationType::Sentences;
    TextAutocorrectionType autocorrect_ = TextAutocorrectionType::Default;
    bool returnAuto_ = false;
    std::shared_ptr<View> accessory_;
    std::weak_ptr<TextFieldDelegate> delegate_;
    bool editing_ = false;
    bool clearsOnBegin_ = false;
    bool ending_ = false;
    TextRange selection_;
    TextFieldViewMode clearMode_ = TextFieldViewMode::Never;
    std::shared_ptr<View> leftView_, rightView_;
    TextFieldViewMode leftMode_ = TextFieldViewMode::Never, rightMode_ = TextFieldViewMode::Never;
    bool touchOnClear_ = false;
};

using TextFieldPtr = std::shared_ptr<TextField>;

}  // namespace ui
