/*
 * Runs a one-line text input: it holds the text, draws it with caret, placeholder and clear
 * button, and works the shared keyboard. becomeFirstResponder() opens an editing session and
 * resignFirstResponder() closes it through finishEditing(); insertText() and deleteBackward() meet
 * in replaceRange(), which refuses to work outside a session. Starting, ending and typing ask the
 * delegate first, then change the state, then tell the delegate, the control's targets and the
 * notification center, in that order. text_ is UTF-8, but selection_ counts characters, not bytes.
 * The rectangles used for drawing also serve layout and touches.
 */
#include "ui/TextField.h"

#include <algorithm>

#include "fnd/NotificationCenter.h"
#include "ui/AppFonts.h"
#include "ui/Canvas.h"
#include "ui/Path.h"
#include "ui/LayoutProperties.h"

namespace ui {

namespace {

constexpr double kTextFieldFontSize = 17;
constexpr double kClearButtonSize = 19;
constexpr const char* kBullet = "\xE2\x97\x8F";  // ●

// True while a text input takes over the keyboard from another, so the old
// one's resignation does not hide the keyboard in between.
bool gSwitchingInput = false;

}  // namespace

TextField::TextField() : font_(Font::systemFont(kTextFieldFontSize)) {
    registerApplicationFonts();
    layer()->setNeedsDisplayOnBoundsChange(true);
    setContentVerticalAlignment(ControlContentVerticalAlignment::Center);
}

TextField::TextField(const Rect& frame) : TextField() { setFrame(frame); }

TextField::~TextField() = default;

void TextField::setText(std::string text) {
    // Plain text replaces styled text, or drawRect() would go on drawing the old styled one. The
    // caret goes to the end, and neither the delegate nor the targets hear of it.
    attributed_.reset();
    text_ = std::move(text);
    std::size_t n = characterCount(text_);
    selection_ = {n, 0};
    setNeedsDisplay();
    setNeedsLayout();
}

void TextField::setAttributedText(std::optional<AttributedString> t) {
    attributed_ = std::move(t);
    // text_ mirrors the styled string, since counting, the clear button and secure display work
    // from it. Passing nothing empties the field.
    text_ = attributed_ ? attributed_->string() : std::string();
    selection_ = {characterCount(text_), 0};
    setNeedsDisplay();
}

std::string TextField::displayedText() const {
    if (!secure_) return text_;
    std::string s;
    // One bullet for each character, not each byte, so a position in selection_ means the same in
    // the bullets as in the text.
    for (std::size_t i = 0, n = characterCount(text_); i < n; ++i) s += kBullet;
    return s;
}

void TextField::setFont(const Font& f) {
    // A null font stands for the default one, so font_ can be measured without a check.
    font_ = f.isNull() ? Font::systemFont(kTextFieldFontSize) : f;
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
}

void TextField::setBorderStyle(TextBorderStyle b) {
    border_ = b;
    setNeedsDisplay();
    setNeedsLayout();
}

void TextField::setKeyboardType(KeyboardType t) {
    keyboardType_ = t;
    // Showing the keyboard again switches it while it is up; otherwise the type waits for
    // becomeFirstResponder().
    if (editing_) Keyboard::shared().show(keyboardType_, returnKeyType_);
}

void TextField::setInputAccessoryView(std::shared_ptr<View> v) {
    accessory_ = std::move(v);
    if (editing_ && isFirstResponder()) Keyboard::shared().setAccessoryView(accessory_, window());
}

void TextField::setSelectedRange(TextRange r) {
    std::size_t n = characterCount(text_);
    // The location is limited first, so n - r.location cannot wrap below zero. In a text of 5
    // characters, {3, 10} becomes {3, 2} and {9, 1} becomes {5, 0}.
    r.location = std::min(r.location, n);
    r.length = std::min(r.length, n - r.location);
    selection_ = r;
    setNeedsDisplay();
}

void TextField::setLeftView(std::shared_ptr<View> v) {
    // The old view may have moved to another parent since; it is taken out only if it still sits
    // here.
    if (leftView_ && leftView_->superviewPtr() == this) leftView_->removeFromSuperview();
    leftView_ = std::move(v);
    if (leftView_) addSubview(leftView_);
    setNeedsLayout();
}

void TextField::setRightView(std::shared_ptr<View> v) {
    if (rightView_ && rightView_->superviewPtr() == this) rightView_->removeFromSuperview();
    rightView_ = std::move(v);
    if (rightView_) addSubview(rightView_);
    setNeedsLayout();
}

bool TextField::viewModeShows(TextFieldViewMode m) const {
    switch (m) {
        case TextFieldViewMode::Never: return false;
        case TextFieldViewMode::WhileEditing: return editing_;
        case TextFieldViewMode::UnlessEditing: return !editing_;
        case TextFieldViewMode::Always: return true;
    }
    return false;
}

bool TextField::isClearButtonVisible() const { return !text_.empty() && viewModeShows(clearMode_); }

void TextField::clearText() {
    // Keeps the field alive should a delegate or target drop the last reference to it. This needs
    // a field owned by a shared_ptr; without one shared_from_this() throws.
    auto keep = shared_from_this();
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return;
    // Checked after the question, so the delegate is asked even for an empty field, but an empty
    // one reports no change.
    if (text_.empty()) return;
    text_.clear();
    attributed_.reset();
    selection_ = {0, 0};
    setNeedsDisplay();
    setNeedsLayout();
    // Outside a session the text is cleared silently, as with setText().
    if (editing_) {
        if (auto d = delegate()) d->textFieldDidChange(*this);
        sendActionsForControlEvents(ControlEventEditingChanged);
        fnd::NotificationCenter::defaultCenter().post(kTextFieldTextDidChangeNotification, {}, {}, this);
    }
}

// ---- Geometry

Rect TextField::borderRectForBounds(const Rect& bounds) const { return bounds; }

Rect TextField::leftViewRectForBounds(const Rect& bounds) const {
    if (!leftView_) return {};
    Size s = leftView_->frame().size;
    // The view keeps its own size and is centred in height, so one taller than the field sticks
    // out evenly.
    return {bounds.origin.x, bounds.origin.y + (bounds.size.height - s.height) / 2, s.width, s.height};
}

Rect TextField::rightViewRectForBounds(const Rect& bounds) const {
    if (!rightView_) return {};
    Size s = rightView_->frame().size;
    return {bounds.origin.x + bounds.size.width - s.width, bounds.origin.y + (bounds.size.height - s.height) / 2,
            s.width, s.height};
}

Rect TextField::clearButtonRectForBounds(const Rect& bounds) const {
    double right = bounds.origin.x + bounds.size.width - 5;
    // The button moves left of a visible right view: in a width of 200 with a right view of 30, it
    // starts at 200 - 5 - 30 - 19 = 146.
    if (rightView_ && viewModeShows(rightMode_)) right -= rightViewRectForBounds(bounds).size.width;
    return {right - kClearButtonSize, bounds.origin.y + (bounds.size.height - kClearButtonSize) / 2,
            kClearButtonSize, kClearButtonSize};
}

Rect TextField::textRectForBounds(const Rect& bounds) const {
    double left = bounds.origin.x, right = bounds.origin.x + bounds.size.width;
    double pad = border_ == TextBorderStyle::None ? 0 : 7;
    left += pad;
    right -= pad;
    // The larger of padding and view width counts, not their sum: with a padding of 7 and a left
    // view of 20, the text starts at 20.
    if (leftView_ && viewModeShows(leftMode_)) left = std::max(left, bounds.origin.x + leftViewRectForBounds(bounds).size.width);
    if (rightView_ && viewModeShows(rightMode_))
        right = std::min(right, bounds.origin.x + bounds.size.width - rightViewRectForBounds(bounds).size.width);
    // The clear button takes its room only while shown: in a width of 200 without a right view it
    // starts at 176, so the text ends at 174.
    if (isClearButtonVisible()) right = std::min(right, clearButtonRectForBounds(bounds).origin.x - 2);
    return {left, bounds.origin.y, std::max(0.0, right - left), bounds.size.height};
}

Rect TextField::placeholderRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }
Rect TextField::editingRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }

void TextField::layoutSubviews() {
    Control::layoutSubviews();
    Rect b = bounds();
    if (leftView_) {
        leftView_->setFrame(leftViewRectForBounds(b));
        // Whether a side view shows can depend on editing_, which is why starting and ending a
        // session ask for layout.
        leftView_->setHidden(!viewModeShows(leftMode_));
    }
    if (rightView_) {
        rightView_->setFrame(rightViewRectForBounds(b));
        rightView_->setHidden(!viewModeShows(rightMode_));
    }
}

Size TextField::sizeThatFits(Size) const {
    double w = font_.widthOfText(text_.empty() ? placeholder_ : displayedText());
    // 14 is the padding of 7 that textRectForBounds() takes off each side. Side views and the
    // clear button are not counted.
    double pad = border_ == TextBorderStyle::None ? 0 : 14;
    return {std::ceil(w + pad), std::ceil(font_.lineHeight() + (border_ == TextBorderStyle::None ? 0 : 8))};
}

// ---- Responder

bool TextField::canBecomeFirstResponder() const { return isEnabled(); }

bool TextField::becomeFirstResponder() {
    // A second call during a session succeeds without asking the delegate or sending the begin
    // events again.
    if (editing_ && isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto keep = shared_from_this();
    // Asked before the focus moves, so a refusal leaves the other input untouched.
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
    bool switching = currentFirstResponder() != nullptr && currentFirstResponder() != this;
    // Raised only around the base call, in which the old input resigns and its finishEditing()
    // reads the flag. It is lowered before the result is checked, so a failed change cannot leave
    // it set and keep the keyboard up later.
    gSwitchingInput = switching;
    bool ok = Control::becomeFirstResponder();
    gSwitchingInput = false;
    if (!ok) return false;
    editing_ = true;
    // Emptied before the begin events, so their receivers already see the empty text; no change
    // event is sent for it.
    if (clearsOnBegin_ && !text_.empty()) {
        text_.clear();
        attributed_.reset();
    }
    selection_ = {characterCount(text_), 0};
    Keyboard::shared().show(keyboardType_, returnKeyType_);
    Keyboard::shared().setAccessoryView(accessory_, window());
    setNeedsDisplay();
    setNeedsLayout();
    if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    fnd::NotificationCenter::defaultCenter().post(kTextFieldTextDidBeginEditingNotification, {}, {}, this);
    return true;
}

bool TextField::resignFirstResponder() {
    // Without a session there is nothing to finish, but the field may still hold the focus.
    if (!editing_) return Control::resignFirstResponder();
    // A nested call while the base class gives up the focus returns here, so the delegate is not
    // asked twice and finishEditing() runs once.
    if (ending_) return true;
    auto keep = shared_from_this();
    if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this)) return false;
    ending_ = true;
    bool ok = Control::resignFirstResponder();
    // A failed base call counts only if the focus is still here. If it has gone anyway, the
    // session must end, or editing_ would stay set without focus.
    if (!ok && isFirstResponder()) {
        ending_ = false;
        return false;
    }
    finishEditing();
    ending_ = false;
    return true;
}

void TextField::finishEditing() {
    // Cleared before anyone is told, so receivers find the field no longer editing.
    editing_ = false;
    // When another input is taking over, the keyboard stays up for it.
    if (!gSwitchingInput) Keyboard::shared().hide();
    setNeedsDisplay();
    setNeedsLayout();
    if (auto d = delegate()) d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    fnd::NotificationCenter::defaultCenter().post(kTextFieldTextDidEndEditingNotification, {}, {}, this);
}

// ---- Typing

bool TextField::replaceRange(TextRange range, const std::string& replacement) {
    if (!editing_) return false;
    auto keep = shared_from_this();
    std::size_t n = characterCount(text_);
    // Limited as in setSelectedRange(), so the delegate and replacingCharacters() see a range that
    // lies within the text.
    range.location = std::min(range.location, n);
    range.length = std::min(range.length, n - range.location);
    if (auto d = delegate(); d && !d->textFieldShouldChangeCharacters(*this, range, replacement)) return false;
    text_ = replacingCharacters(text_, range, replacement);
    attributed_.reset();
    // The caret lands behind the new text: in "hello", replacing {1, 3} with "a" gives "hao" and
    // caret 2.
    selection_ = {range.location + characterCount(replacement), 0};
    setNeedsDisplay();
    setNeedsLayout();
    if (auto d = delegate()) d->textFieldDidChange(*this);
    sendActionsForControlEvents(ControlEventEditingChanged);
    fnd::NotificationCenter::defaultCenter().post(kTextFieldTextDidChangeNotification, {}, {}, this);
    return true;
}

void TextField::insertText(const std::string& utf8) {
    if (!editing_) return;
    // One line: a newline is the return key.
    std::size_t nl = utf8.find('\n');
    // What follows the first newline is dropped: "ab\ncd" types "ab" and presses return. Without a
    // newline, nl is npos and substr() takes the whole text.
    std::string typed = Keyboard::filter(keyboardType_, utf8.substr(0, nl));
    // Input that was filtered away entirely must not go on, as an empty replacement would delete
    // the selection.
    if (!typed.empty()) replaceRange(selection_, typed);
    if (nl != std::string::npos) returnKey();
}

void TextField::deleteBackward() {
    if (!editing_) return;
    TextRange r = selection_;
    // A selection is deleted whole; a bare caret takes the one character before it, and at the
    // start nothing happens.
    if (r.length == 0) {
        if (r.location == 0) return;
        r = {r.location - 1, 1};
    }
    replaceRange(r, "");
}

void TextField::returnKey() {
    if (!editing_) return;
    // With returnAuto_ set, the key is dead while the field is empty, and the delegate is not
    // asked.
    if (returnAuto_ && text_.empty()) return;
    auto keep = shared_from_this();
    bool ok = true;
    // Without a delegate the key goes through; a false answer ends it here.
    if (auto d = delegate()) ok = d->textFieldShouldReturn(*this);
    if (!ok) return;
    // As on the platform: the keyboard goes away on return only for a field
    // with an end-on-exit target.
    if (allControlEvents() & ControlEventEditingDidEndOnExit) {
        sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
        // A target may have ended the session already, so it is checked again.
        if (editing_) resignFirstResponder();
    }
}

// ---- Touches

bool TextField::beginTracking(const Touch& touch, const Event* event) {
    Control::beginTracking(touch, event);
    // Remembers whether the touch began on the button, whose area is widened by 6 points a side,
    // from 19 to 31.
    touchOnClear_ = isClearButtonVisible() && clearButtonRectForBounds(bounds()).insetBy(-6, -6).contains(
                                                  touch.locationInView(this));
    return true;
}

void TextField::endTracking(const Touch* touch, const Event* event) {
    Control::endTracking(touch, event);
    if (!touch || !isTouchInside()) return;
    // Clearing needs the touch to begin and end on the button. One that slides off it but stays in
    // the field starts editing instead.
    if (touchOnClear_ && clearButtonRectForBounds(bounds()).insetBy(-6, -6).contains(touch->locationInView(this))) {
        clearText();
        return;
    }
    if (!editing_) becomeFirstResponder();
}

// ---- Drawing

void TextField::drawRect(Canvas& canvas, const Rect&) {
    Rect b = bounds();
    // A background image takes the place of the border style.
    if (background_) {
        canvas.drawImage(*background_, b);
    } else {
        switch (border_) {
            case TextBorderStyle::Line:
                canvas.setStrokeColor(Color::black());
                canvas.setLineWidth(1);
                // The half point keeps the 1 point line inside the bounds.
                canvas.strokeRect(b.insetBy(0.5, 0.5));
                break;
            case TextBorderStyle::Bezel:
                canvas.setStrokeColor(Color::gray(0.5));
                canvas.setLineWidth(1);
                canvas.strokeRect(b.insetBy(0.5, 0.5));
                break;
            case TextBorderStyle::RoundedRect: {
                Path p = Path::roundedRect(b.insetBy(0.5, 0.5), 5);
                canvas.setFillColor(Color::white());
                canvas.fillPath(p);
                canvas.setStrokeColor(Color::gray(0.8));
                canvas.setLineWidth(1);
                canvas.strokePath(p);
                break;
            }
            case TextBorderStyle::None: break;
        }
    }
    Rect tr = editing_ ? editingRectForBounds(b) : textRectForBounds(b);
    Font f = font_;
    std::string shown = displayedText();
    if (adjustsFont_ && !shown.empty() && tr.size.width > 0) {
        double w = f.widthOfText(shown);
        // With no minimum set the limit is 8 points, or the font's own size if that is smaller, so
        // shrinking never enlarges the text.
        double minSize = minFontSize_ > 0 ? minFontSize_ : std::min(f.pointSize(), 8.0);
        // Scaled by how far the text overflows: size 17 with 200 points of text in 100 becomes
        // 8.5, while 300 points would give about 5.7 and stop at 8.
        if (w > tr.size.width) f = f.withSize(std::max(minSize, f.pointSize() * tr.size.width / w));
    }
    double lineH = f.lineHeight();
    Rect line{tr.origin.x, tr.origin.y + (tr.size.height - lineH) / 2, tr.size.width, lineH};
    canvas.save();
    canvas.clipToRect(tr);
    if (shown.empty()) {
        // A styled placeholder wins over the plain one.
        if (attributedPlaceholder_) {
            canvas.drawAttributedText(*attributedPlaceholder_, placeholderRectForBounds(b), f, placeholderColor_,
                                      alignment_);
        } else if (!placeholder_.empty()) {
            canvas.drawText(placeholder_, line, f, placeholderColor_, alignment_, LineBreakMode::TruncateTail, 1);
        }
    } else if (attributed_ && !secure_) {
        // Secure fields are kept out of this branch, since the styled string holds the readable
        // text.
        canvas.drawAttributedText(*attributed_, line, f, textColor_, alignment_);
    } else {
        // While editing the end of a long text stays visible.
        double w = f.widthOfText(shown);
        Rect r = line;
        if (editing_ && w > tr.size.width) {
            // Moved left by the overflow: 150 points of text in a rectangle at 7 that is 100 wide
            // start at -43, so the end meets the right edge at 107 and the clip hides the
            // beginning.
            r.origin.x = tr.origin.x + tr.size.width - w;
            r.size.width = w;
            canvas.drawText(shown, r, f, textColor_, TextAlignment::Left, LineBreakMode::Clip, 1);
        } else {
            canvas.drawText(shown, r, f, textColor_, alignment_, editing_ ? LineBreakMode::Clip : LineBreakMode::TruncateTail, 1);
        }
    }
    if (editing_) {
        // The caret after the text before the selection.
        std::string before = substringWithRange(shown.empty() ? std::string() : displayedText(), {0, selection_.location});
        // The caret repeats the offsets the text was drawn with, and has to change with them.
        // Centred in 100 points, a text of 40 starts 30 in; an overflowing one ignores the
        // alignment and is right-aligned. For an empty field the width is 0, so the caret stands
        // at the left, middle or right.
        double textW = f.widthOfText(shown);
        double x0 = tr.origin.x;
        if (textW > tr.size.width) x0 = tr.origin.x + tr.size.width - textW;
        else if (alignment_ == TextAlignment::Center) x0 += (tr.size.width - textW) / 2;
        else if (alignment_ == TextAlignment::Right) x0 += tr.size.width - textW;
        double cx = x0 + f.widthOfText(before);
        canvas.setFillColor(tintColor());
        canvas.fillRect({cx, line.origin.y, 2, lineH});
    }
    // The clip to the text rectangle must end first, as the clear button lies outside it.
    canvas.restore();
    if (isClearButtonVisible()) {
        Rect cr = clearButtonRectForBounds(b);
        canvas.setFillColor(Color::gray(0.7));
        canvas.fillEllipse(cr);
        canvas.setStrokeColor(Color::white());
        canvas.setLineWidth(1.5);
        // The cross fills the middle 7 points of the 19 point disc.
        Rect x = cr.insetBy(6, 6);
        canvas.drawLine({x.minX(), x.minY()}, {x.maxX(), x.maxY()});
        canvas.drawLine({x.maxX(), x.minY()}, {x.minX(), x.maxY()});
    }
}

// ---- Layout properties

const LayoutPropertyTable& TextField::layoutProperties() {
    static const LayoutNames<TextBorderStyle> borders = {
        {"none", TextBorderStyle::None}, {"line", TextBorderStyle::Line}, {"bezel", TextBorderStyle::Bezel},
        {"roundedrect", TextBorderStyle::RoundedRect}};
    static const LayoutNames<ReturnKeyType> returnKeys = {
        {"default", ReturnKeyType::Default}, {"go", ReturnKeyType::Go}, {"next", ReturnKeyType::Next},
        {"search", ReturnKeyType::Search}, {"send", ReturnKeyType::Send}, {"done", ReturnKeyType::Done},
        {"join", ReturnKeyType::Join}, {"route", ReturnKeyType::Route}};
    static const LayoutNames<TextFieldViewMode> viewModes = {
        {"never", TextFieldViewMode::Never}, {"whileediting", TextFieldViewMode::WhileEditing},
        {"unlessediting", TextFieldViewMode::UnlessEditing}, {"always", TextFieldViewMode::Always}};
    static const LayoutPropertyTable table =
        LayoutProperties<TextField>(Control::layoutProperties())
            .text("text", &TextField::setText)
            .text("placeholder", &TextField::setPlaceholder)
            .add("font", &TextField::setFont)
            .add("textColor", &TextField::setTextColor)
            .add("placeholderColor", &TextField::setPlaceholderColor)
            .add("textAlignment", &TextField::setTextAlignment, layout::textAlignments())
            .add("borderStyle", &TextField::setBorderStyle, borders)
            .add("keyboardType", &TextField::setKeyboardType, layout::keyboardTypes())
            .add("returnKeyType", &TextField::setReturnKeyType, returnKeys)
            .add("secureTextEntry", &TextField::setSecureTextEntry)
            .add("clearButtonMode", &TextField::setClearButtonMode, viewModes)
            .add("clearsOnBeginEditing", &TextField::setClearsOnBeginEditing)
            .add("background", &TextField::setBackground)
            .table();
    return table;
}

}  // namespace ui
