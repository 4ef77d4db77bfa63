/*
 * Holds the state of the one shared on-screen keyboard, tells observers when it comes and goes,
 * and edits text by character position. show() and hide() flip visible_ and post a "will" and a
 * "did" notification one right after the other, both with the start and end frames, the duration
 * and the curve. An accessory view sits in a window's overlay on the keyboard's top edge and
 * leaves with hide() or reset(). The text helpers turn character ranges into byte offsets, so an
 * edit doesn't split a well-formed UTF-8 sequence.
 */
#include "ui/Keyboard.h"

#include <algorithm>

#include "fnd/NotificationCenter.h"
#include "fnd/Singleton.h"
#include "ui/Screen.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace ui {

namespace {

// Byte offsets of each character start (and the end) of UTF-8 text; a stray
// continuation byte counts as a character of its own, so nothing is lost.
std::vector<std::size_t> characterOffsets(const std::string& s) {
    std::vector<std::size_t> offsets;
    std::size_t i = 0;
    while (i < s.size()) {
        offsets.push_back(i);
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte tells the length: 0xC3 starts 2 bytes, 0xE2 3 and 0xF0 4. Anything else
        // counts as 1.
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        // Steps only over real continuation bytes, so a sequence cut short ends where the next
        // character begins.
        std::size_t j = i + 1;
        while (j < s.size() && j < i + n && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) ++j;
        i = j;
    }
    // The end offset makes the list one longer than the number of characters, and empty text still
    // gives one entry, 0.
    offsets.push_back(s.size());
    return offsets;
}

fnd::Value rectValue(const Rect& r) {
    // frameFromUserInfo() reads the four numbers back in this order.
    return fnd::Array{fnd::Value(r.origin.x), fnd::Value(r.origin.y), fnd::Value(r.size.width),
                      fnd::Value(r.size.height)};
}

}  // namespace

std::size_t characterCount(const std::string& utf8) { return characterOffsets(utf8).size() - 1; }

std::string replacingCharacters(const std::string& utf8, TextRange range, const std::string& replacement) {
    auto off = characterOffsets(utf8);
    std::size_t count = off.size() - 1;
    std::size_t loc = std::min(range.location, count);
    // Limiting the length to what is left avoids overflow when a huge length is added to the
    // location. In "héllo" the offsets are 0, 1, 3, 4, 5, 6, so location 1 and length 1 cover
    // bytes 1 to 3.
    std::size_t end = std::min(count, loc + std::min(range.length, count - loc));
    return utf8.substr(0, off[loc]) + replacement + utf8.substr(off[end]);
}

std::string substringWithRange(const std::string& utf8, TextRange range) {
    auto off = characterOffsets(utf8);
    std::size_t count = off.size() - 1;
    // Clamped as in replacingCharacters(): a location past the end gives an empty string.
    std::size_t loc = std::min(range.location, count);
    std::size_t end = std::min(count, loc + std::min(range.length, count - loc));
    return utf8.substr(off[loc], off[end] - off[loc]);
}

Keyboard& Keyboard::shared() {
    static Keyboard k;
    static bool hooked = false;
    // The hook is added on the first call only. It puts the state back to its defaults; the object
    // itself stays.
    if (!hooked) {
        hooked = true;
        fnd::SingletonRegistry::instance().addResetHook([] { k.reset(); });
    }
    return k;
}

// Works byte by byte. In the restricted types every byte from 0x80 up is dropped, so a multi-byte
// character vanishes whole and leaves no fragments.
std::string Keyboard::filter(KeyboardType type, const std::string& text) {
    std::string out;
    switch (type) {
        case KeyboardType::NumberPad:
            for (char c : text) if (c >= '0' && c <= '9') out += c;
            return out;
        case KeyboardType::DecimalPad:
            for (char c : text) if ((c >= '0' && c <= '9') || c == '.') out += c;
            return out;
        case KeyboardType::PhonePad:
        case KeyboardType::NamePhonePad:
            // Shares the case with the phone pad but takes any text, so it leaves the switch and
            // returns the input unfiltered.
            if (type == KeyboardType::NamePhonePad) break;
            for (char c : text) if ((c >= '0' && c <= '9') || c == '*' || c == '#' || c == '+') out += c;
            return out;
        case KeyboardType::ASCIICapable:
        case KeyboardType::NumbersAndPunctuation:
        case KeyboardType::EmailAddress:
        case KeyboardType::URL:
            // Keeps ASCII from the space up, and the newline; tabs and other control characters
            // below the space are dropped.
            for (char c : text) if (static_cast<unsigned char>(c) < 0x80 && (c >= 0x20 || c == '\n')) out += c;
            return out;
        default:
            break;
    }
    return text;
}

bool Keyboard::hasReturnKey(KeyboardType type) {
    return type != KeyboardType::NumberPad && type != KeyboardType::PhonePad && type != KeyboardType::DecimalPad;
}

Rect Keyboard::frameForScreenSize(Size screen) {
    // The longer side is taken as the width whichever way the size is given. A 768 by 1024 screen
    // counts as 1024 by 768, so the keyboard is 352 high and starts at y 416.
    double w = std::max(screen.width, screen.height), h = std::min(screen.width, screen.height);
    double kh = w >= 1024 ? 352 : 162;
    return {0, h - kh, w, kh};
}

Rect Keyboard::frame() const { return frameForScreenSize(Screen::main().size()); }

fnd::Dictionary Keyboard::userInfo(const Rect& begin, const Rect& end) const {
    fnd::Dictionary info;
    info.set(kKeyboardFrameBeginUserInfoKey, rectValue(begin));
    info.set(kKeyboardFrameEndUserInfoKey, rectValue(end));
    info.set(kKeyboardAnimationDurationUserInfoKey, kAnimationDuration);
    info.set(kKeyboardAnimationCurveUserInfoKey, kAnimationCurve);
    return info;
}

void Keyboard::show(KeyboardType type, ReturnKeyType returnKey) {
    // Stored even when the keyboard is already up, so moving between fields can change its type
    // without a new round of notifications.
    type_ = type;
    returnKey_ = returnKey;
    if (visible_) return;
    // Set before posting, so an observer that calls show() in response returns at the check above.
    visible_ = true;
    Rect end = frame();
    // Starts one keyboard height lower, just below the screen: an end at y 416 with height 352
    // begins at 768.
    Rect begin = end.offsetBy(0, end.size.height);
    auto& nc = fnd::NotificationCenter::defaultCenter();
    nc.post(kKeyboardWillShowNotification, {}, userInfo(begin, end));
    nc.post(kKeyboardDidShowNotification, {}, userInfo(begin, end));
}

void Keyboard::setAccessoryView(std::shared_ptr<View> accessory, Window* window) {
    // The old accessory goes even when the new one can't be placed, so passing null simply removes
    // it.
    if (accessory != accessory_) removeAccessory();
    // Needs a visible keyboard, so show() has to come first.
    if (!accessory || !window || !visible_) return;
    accessory_ = std::move(accessory);
    // The keyboard's frame is in screen points; the window may not start at the origin.
    Rect keys = frame().offsetBy(-window->frame().origin.x, -window->frame().origin.y);
    Rect wb = window->bounds();
    double height = accessory_->frame().height();
    // An accessory whose frame has no height yet is asked for the one it needs.
    if (height <= 0) height = accessory_->sizeThatFits({wb.width(), wb.height()}).height;
    const auto& overlay = window->overlayView();
    // Its bottom edge meets the top of the keys: with keys at y 416 and height 44 it sits at 372.
    accessory_->setFrame({0, keys.origin.y - height, wb.width(), height});
    overlay->addSubview(accessory_);
    accessory_->layoutIfNeeded();
}

void Keyboard::removeAccessory() {
    if (!accessory_) return;
    // Taken out of the member first, so accessory_ is already empty while the view is being
    // removed.
    auto view = std::move(accessory_);
    accessory_.reset();
    view->removeFromSuperview();
}

void Keyboard::hide() {
    // Runs before the visibility check, so an accessory is removed even if the keyboard is already
    // down.
    removeAccessory();
    if (!visible_) return;
    visible_ = false;
    Rect begin = frame();
    Rect end = begin.offsetBy(0, begin.size.height);
    auto& nc = fnd::NotificationCenter::defaultCenter();
    nc.post(kKeyboardWillHideNotification, {}, userInfo(begin, end));
    nc.post(kKeyboardDidHideNotification, {}, userInfo(begin, end));
}

// Unlike hide(), this posts no notifications.
void Keyboard::reset() {
    removeAccessory();
    visible_ = false;
    type_ = KeyboardType::Default;
    returnKey_ = ReturnKeyType::Default;
}

Rect Keyboard::frameFromUserInfo(const fnd::Dictionary& userInfo, const char* key) {
    const fnd::Value& v = userInfo[key];
    // A value that is not an array of four gives an empty rectangle.
    if (!v.isArray() || v.array().size() != 4) return {};
    const auto& a = v.array();
    return {a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble()};
}

double Keyboard::durationFromUserInfo(const fnd::Dictionary& userInfo) {
    // The default duration stands in when the dictionary has none to offer.
    return userInfo[kKeyboardAnimationDurationUserInfoKey].toDouble(kAnimationDuration);
}

int Keyboard::curveFromUserInfo(const fnd::Dictionary& userInfo) {
    return static_cast<int>(userInfo[kKeyboardAnimationCurveUserInfoKey].toInt(kAnimationCurve));
}

}  // namespace ui
