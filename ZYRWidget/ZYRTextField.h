#pragma once
// The numeric and text entry field of the settings panels: the keyboard from
// an input type, keystrokes refused when they would make the text invalid,
// the finished value checked against a minimum and a maximum on return,
// reformatted, and reported through two blocks; leaving the field any other
// way restores the previous text.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "fnd/NotificationCenter.h"
#include "ui/LayoutResource.h"
#include "ui/TextField.h"

inline constexpr const char* kZYRTextFieldResignFirstResponder = "ZYRTextFieldResignFirstResponder";

using ZYRTextFieldInputType = unsigned;
inline constexpr ZYRTextFieldInputType ZYRTextFieldInputUnsignedInt = 0;
inline constexpr ZYRTextFieldInputType ZYRTextFieldInputInt = 1;
inline constexpr ZYRTextFieldInputType ZYRTextFieldInputUnsignedFloat = 2;
inline constexpr ZYRTextFieldInputType ZYRTextFieldInputFloat = 3;
inline constexpr ZYRTextFieldInputType ZYRTextFieldInputText = 4;
inline constexpr ZYRTextFieldInputType ZYRTextFieldInputDefault = 5;

using ZYRTextFieldEvent = int;
inline constexpr ZYRTextFieldEvent ZYRTextFieldEventBegin = 0;
inline constexpr ZYRTextFieldEvent ZYRTextFieldEventAccepted = 1;
inline constexpr ZYRTextFieldEvent ZYRTextFieldEventRejected = 2;
inline constexpr ZYRTextFieldEvent ZYRTextFieldEventEnded = 3;

class ZYRTextField : public ui::TextField, public ui::LayoutConfigurable {
public:
    // init: input type 5, no limits, no length limit, any number of decimals.
    static std::shared_ptr<ZYRTextField> create();
    ZYRTextField();  // initWithFrame / from a layout: the zero values
    explicit ZYRTextField(const ui::Rect& frame);
    ~ZYRTextField() override;
    std::string className() const override { return "ZYRTextField"; }

    static void resignAllFirstResponder();
    void hideKeyboard();
    ui::View* customOverlayContainer() { return this; }

    ZYRTextFieldInputType inputType() const { return inputType_; }
    void setInputType(ZYRTextFieldInputType t);
    std::optional<double> minInputNum() const { return minInputNum_; }
    void setMinInputNum(std::optional<double> v) { minInputNum_ = v; }
    std::optional<double> maxInputNum() const { return maxInputNum_; }
    void setMaxInputNum(std::optional<double> v) { maxInputNum_ = v; }
    int maxFloatDigitNum() const { return maxFloatDigitNum_; }
    void setMaxFloatDigitNum(int n) { maxFloatDigitNum_ = n; }
    unsigned maxInputLength() const { return maxInputLength_; }
    void setMaxInputLength(unsigned n) { maxInputLength_ = n; }
    const std::optional<std::string>& filterString() const { return filterString_; }
    void setFilterString(std::optional<std::string> f) { filterString_ = std::move(f); }
    const std::string& currentText() const { return currentText_; }
    bool isReturnPress() const { return isReturnPress_; }

    using NotifyEvent = std::function<void(ZYRTextField&, ZYRTextFieldEvent)>;
    using InputString = std::function<void(ZYRTextField&, const std::string&)>;
    void setNotifyEvent(NotifyEvent b) { notifyEvent_ = std::move(b); }
    void setInputString(InputString b) { inputString_ = std::move(b); }

    // The keystroke test and the final test.
    bool validateInputString(const std::string& text) const;
    bool validateString(const std::string& text) const;
    std::string transStringCorrect(const std::string& text) const;

    // The field's own delegate answers.
    void textFieldDidBeginEditing();
    bool textFieldShouldChangeCharacters(ui::TextRange range, const std::string& replacement);
    void textFieldDidEndAndReturn();
    void textFieldDidEndEditing();

    void awakeFromLayout() override;

private:
    class Delegate;
    void initObject();
    ZYRTextFieldInputType inputType_ = 0;
    std::optional<double> minInputNum_, maxInputNum_;
    int maxFloatDigitNum_ = 0;
    unsigned maxInputLength_ = 0;
    std::optional<std::string> filterString_;
    std::string currentText_;
    bool isReturnPress_ = false;
    NotifyEvent notifyEvent_;
    InputString inputString_;
    std::shared_ptr<Delegate> delegate_;
    fnd::Observation resignToken_;
};
