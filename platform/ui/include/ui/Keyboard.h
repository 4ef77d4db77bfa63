#pragma once
// The software keyboard model: which keys a keyboard type offers, the return
// key, and the keyboard's frame per screen; showing and hiding post the
// platform's notifications with the frames, the duration and the curve. The
// first responder's input accessory view (a toolbar, say) is shown in its
// window's overlay just above the keyboard's frame while the keyboard is up.

#include <memory>
#include <string>

#include "fnd/Value.h"
#include "ui/Geometry.h"

namespace ui {

class View;
class Window;

// The platform's values.
enum class KeyboardType {
    Default = 0, ASCIICapable = 1, NumbersAndPunctuation = 2, URL = 3, NumberPad = 4, PhonePad = 5,
    NamePhonePad = 6, EmailAddress = 7, DecimalPad = 8, Twitter = 9, WebSearch = 10,
};

enum class ReturnKeyType {
    Default = 0, Go = 1, Google = 2, Join = 3, Next = 4, Route = 5, Search = 6, Send = 7, Yahoo = 8, Done = 9,
    EmergencyCall = 10,
};

enum class KeyboardAppearance { Default = 0, Dark = 1, Light = 2 };
enum class TextAutocapitalizationType { None = 0, Words = 1, Sentences = 2, AllCharacters = 3 };
enum class TextAutocorrectionType { Default = 0, No = 1, Yes = 2 };

// The notification names and user-info keys.
inline constexpr const char* kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* kKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* kKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* kKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* kKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

// Text-input notifications (object: the field or text view).
inline constexpr const char* kTextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char* kTextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline constexpr const char* kTextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";
inline constexpr const char* kTextViewTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
inline constexpr const char* kTextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
inline constexpr const char* kTextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";

class Keyboard {
public:
    static constexpr double kAnimationDuration = 0.25;
    static constexpr int kAnimationCurve = 7;

    static Keyboard& shared();

    // The part of `text` the keyboard of `type` can type (a number pad types
    // digits only, a decimal pad digits and one kind of point, the ASCII
    // keyboards ASCII only). Host key presses pass through it.
    static std::string filter(KeyboardType type, const std::string& text);
    // Whether the keyboard of that type has a return key.
    static bool hasReturnKey(KeyboardType type);

    bool isVisible() const { return visible_; }
    KeyboardType type() const { return type_; }
    ReturnKeyType returnKeyType() const { return returnKey_; }
    // The keyboard's frame on the main screen when shown (screen coordinates).
    Rect frame() const;
    // The frame it takes on a landscape screen of that point size.
    static Rect frameForScreenSize(Size screen);

    // Called by the text inputs when they become or stop being first responder.
    void show(KeyboardType type, ReturnKeyType returnKey);
    void hide();
    // The input that became first responder shows its accessory view (none
    // removes the one shown) in `window`; hiding the keyboard removes it.
    void setAccessoryView(std::shared_ptr<View> accessory, Window* window);
    const std::shared_ptr<View>& accessoryView() const { return accessory_; }
    // Test reset.
    void reset();

    // Reading the notifications' user info.
    static Rect frameFromUserInfo(const fnd::Dictionary& userInfo, const char* key = kKeyboardFrameEndUserInfoKey);
    static double durationFromUserInfo(const fnd::Dictionary& userInfo);
    static int curveFromUserInfo(const fnd::Dictionary& userInfo);

private:
    fnd::Dictionary userInfo(const Rect& begin, const Rect& end) const;
    void removeAccessory();
    bool visible_ = false;
    std::shared_ptr<View> accessory_;
    KeyboardType type_ = KeyboardType::Default;
    ReturnKeyType returnKey_ = ReturnKeyType::Default;
};

// Character-based text editing (ranges count Unicode characters, not bytes).
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
    bool operator==(const TextRange&) const = default;
};
std::size_t characterCount(const std::string& utf8);
// `text` with the characters of `range` replaced (the range clamped to the text).
std::string replacingCharacters(const std::string& utf8, TextRange range, const std::string& replacement);
// The characters of `range`.
std::string substringWithRange(const std::string& utf8, TextRange range);

}  // namespace ui
