/*
 * Wraps a UTF-8 string into lines and shows them in a scrolling view that can be edited at a
 * caret. The layout step turns the text into two parallel tables, the line strings and the
 * character position where each begins. The content view draws from the first, and the
 * range-to-rectangle code uses both to place the caret and to scroll. Typed input needs an editing
 * session, opened by becoming first responder. Each edit then passes through one replace step that
 * asks the delegate, changes the text, lays it out again and reports the change.
 */
#include "ui/TextView.h"

#include <algorithm>
#include <cmath>

#include "fnd/NotificationCenter.h"
#include "ui/AppFonts.h"
#include "ui/Canvas.h"
#include "ui/LayoutProperties.h"

namespace ui {

// Draws the wrapped lines; lives at the content's origin so scrolling moves it.
class TextViewContent : public View {
public:
    explicit TextViewContent(TextView* owner) : owner_(owner) {
        setUserInteractionEnabled(false);
        layer()->setNeedsDisplayOnBoundsChange(true);
    }
    std::string className() const override { return "TextViewContent"; }
    bool drawsContent() const override { return true; }
    void drawRect(Canvas& canvas, const Rect&) override {
        const TextView& tv = *owner_;
        double lh = tv.font_.lineHeight();
        double w = std::max(0.0, bounds().size.width - tv.inset_.left - tv.inset_.right);
        for (std::size_t i = 0; i < tv.lines_.size(); ++i) {
            Rect r{tv.inset_.left, tv.inset_.top + i * lh, w, lh};
            canvas.drawText(tv.lines_[i], r, tv.font_, tv.textColor_, tv.alignment_, LineBreakMode::Clip, 1);
        }
        // The caret is a zero-length range at the selection's start, so its place comes from the
        // same tables as the lines drawn above.
        if (tv.editing_) {
            Rect c = tv.rectForRange({tv.selection_.location, 0});
            canvas.fillRect({c.origin.x, c.origin.y, 2, lh}, tv.tintColor());
        }
    }

private:
    // Not owning: the text view holds this view by shared pointer, and a shared pointer back would
    // form a cycle.
    TextView* owner_;
};

namespace {
constexpr double kTextViewFontSize = 12;
// Raised while one text view takes over from another responder, so that the one resigning leaves
// the keyboard up.
bool gTextViewSwitching = false;
}

// The content view must exist before any layout, because relayoutText() uses it without a check.
// It cannot be inserted here, since no shared pointer owns this object yet.
TextView::TextView() : font_(Font::systemFont(kTextViewFontSize)) {
    registerApplicationFonts();
    setBackgroundColor(Color::white());
    textContent_ = std::make_shared<TextViewContent>(this);
}

TextView::TextView(const Rect& frame) : TextView() { setFrame(frame); }

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> d) {
    textDelegate_ = d;
    delegate_ = std::weak_ptr<ScrollViewDelegate>(d);
}

// Puts the caret at the end: "abc" gives {3, 0}. This path sends no textViewDidChange, unlike
// replaceRange().
void TextView::setText(std::string text) {
    text_ = std::move(text);
    selection_ = {characterCount(text_), 0};
    relayoutText();
}

void TextView::setFont(const Font& f) {
    font_ = f.isNull() ? Font::systemFont(kTextViewFontSize) : f;
    relayoutText();
}

void TextView::setEditable(bool e) {
    editable_ = e;
    if (!e && editing_) resignFirstResponder();
}

// Wrapping depends on the width, so a move or a change of height alone does not wrap the text
// again.
void TextView::setFrame(const Rect& frame) {
    ScrollView::setFrame(frame);
    if (frame.size.width != laidOutWidth_) relayoutText();
}

void TextView::setBounds(const Rect& b) {
    // Read before the base call overwrites the old width. A change of origin alone needs no new
    // layout.
    bool resized = b.size.width != bounds().size.width;
    ScrollView::setBounds(b);
    if (resized) relayoutText();
}

// Rebuilds lines_ and lineStarts_ together; they must keep the same length and order. For
// "ab\n\ncd" the lines are "ab", "" and "cd", starting at characters 0, 3 and 4. A trailing
// newline yields a last empty line, where the caret can stand.
void TextView::relayoutText() {
    double width = bounds().size.width;
    laidOutWidth_ = width;
    // Insets wider than the view would give a negative wrap width, so it stays at 1 or more.
    double wrap = std::max(1.0, width - inset_.left - inset_.right);
    lines_.clear();
    lineStarts_.clear();
    // Paragraph by paragraph, so empty lines keep their place.
    std::size_t pos = 0, charPos = 0;
    while (true) {
        std::size_t nl = text_.find('\n', pos);
        std::string para = text_.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        std::vector<std::string> ls = para.empty() ? std::vector<std::string>{""}
                                                   : font_.layoutLines(para, wrap, LineBreakMode::WordWrap, 0);
        if (ls.empty()) ls.push_back("");
        std::size_t local = 0;  // byte position inside the paragraph
        for (const auto& l : ls) {
            // Searching from the end of the previous line steps over spaces dropped at a wrap. If
            // "hello world" comes back as "hello" and "world", the second is found at byte 6, not
            // 5.
            std::size_t at = l.empty() ? local : para.find(l, local);
            if (at == std::string::npos) at = local;
            // The search works in bytes but ranges count characters, so the prefix is counted
            // anew.
            lineStarts_.push_back(charPos + characterCount(para.substr(0, at)));
            lines_.push_back(l);
            local = at + l.size();
        }
        charPos += characterCount(para);
        if (nl == std::string::npos) break;
        charPos += 1;  // the newline
        pos = nl + 1;
    }
    double h = inset_.top + inset_.bottom + lines_.size() * lineHeight();
    setContentSize({width, std::ceil(h)});
    // During construction weak_from_this() is expired and the insert is put off; layoutSubviews()
    // does it later.
    if (!weak_from_this().expired() && textContent_->superviewPtr() != this) insertSubview(textContent_, 0);
    textContent_->setFrame({0, 0, width, std::max(std::ceil(h), bounds().size.height)});
    // New text can leave the frame as it was, so the redraw is asked for explicitly.
    textContent_->setNeedsDisplay();
}

void TextView::layoutSubviews() {
    if (textContent_->superviewPtr() != this) insertSubview(textContent_, 0);
    ScrollView::layoutSubviews();
}

std::vector<std::string> TextView::lines() const { return lines_; }

Rect TextView::rectForRange(TextRange range) const {
    double lh = lineHeight();
    if (lines_.empty()) return {inset_.left, inset_.top, 0, lh};
    std::size_t line = 0;
    for (std::size_t i = 0; i < lineStarts_.size(); ++i)
        if (lineStarts_[i] <= range.location) line = i;
    std::size_t col = range.location - lineStarts_[line];
    double x = inset_.left + font_.widthOfText(substringWithRange(lines_[line], {0, col}));
    std::size_t endLoc = range.location + range.length;
    std::size_t endLine = line;
    for (std::size_t i = 0; i < lineStarts_.size(); ++i)
        if (lineStarts_[i] <= endLoc) endLine = i;
    double y = inset_.top + line * lh;
    double w = endLine == line ? font_.widthOfText(substringWithRange(lines_[line], {col, range.length})) : bounds().size.width - x;
    return {x, y, w, (endLine - line + 1) * lh};
}

void TextView::scrollRangeToVisible(TextRange range) {
    Rect r = rectForRange(range);
    // Includes the bottom inset, so the last line scrolls into view with its margin.
    r.size.height += inset_.bottom;
    scrollRectToVisible(r, false);
}

void TextView::setSelectedRange(TextRange r) {
    std::size_t n = characterCount(text_);
    // The location is clamped first, which keeps the unsigned subtraction below from wrapping.
    // With 5 characters, {3, 10} becomes {3, 2} and {9, 1} becomes {5, 0}.
    r.location = std::min(r.location, n);
    r.length = std::min(r.length, n - r.location);
    selection_ = r;
    textContent_->setNeedsDisplay();
    if (auto d = textDelegate()) d->textViewDidChangeSelection(*this);
}

void TextView::setInputAccessoryView(std::shared_ptr<View> v) {
    accessory_ = std::move(v);
    if (editing_ && isFirstResponder()) Keyboard::shared().setAccessoryView(accessory_, window());
}

bool TextView::becomeFirstResponder() {
    if (editing_ && isFirstResponder()) return true;
    if (!editable_) return false;
    // Holds the view through callbacks that might drop its last owner. The view must already be
    // owned by a shared pointer, or this throws.
    auto keep = shared_from_this();
    if (auto d = textDelegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
    // Must be set before the base call, during which the previous responder gives way and reads it
    // in resignFirstResponder().
    gTextViewSwitching = currentFirstResponder() != nullptr && currentFirstResponder() != this;
    bool ok = ScrollView::becomeFirstResponder();
    gTextViewSwitching = false;
    if (!ok) return false;
    editing_ = true;
    Keyboard::shared().show(keyboardType_, returnKeyType_);
    Keyboard::shared().setAccessoryView(accessory_, window());
    textContent_->setNeedsDisplay();
    if (auto d = textDelegate()) d->textViewDidBeginEditing(*this);
    fnd::NotificationCenter::defaultCenter().post(kTextViewTextDidBeginEditingNotification, {}, {}, this);
    return true;
}

bool TextView::resignFirstResponder() {
    if (!editing_) return ScrollView::resignFirstResponder();
    // A nested call while the base class is resigning reports success without asking the delegate
    // twice.
    if (ending_) return true;
    auto keep = shared_from_this();
    if (auto d = textDelegate(); d && !d->textViewShouldEndEditing(*this)) return false;
    ending_ = true;
    bool ok = ScrollView::resignFirstResponder();
    // A refusal counts only if this view still has the focus; otherwise the session is closed as
    // usual.
    if (!ok && isFirstResponder()) {
        ending_ = false;
        return false;
    }
    editing_ = false;
    if (!gTextViewSwitching) Keyboard::shared().hide();
    textContent_->setNeedsDisplay();
    if (auto d = textDelegate()) d->textViewDidEndEditing(*this);
    fnd::NotificationCenter::defaultCenter().post(kTextViewTextDidEndEditingNotification, {}, {}, this);
    ending_ = false;
    return true;
}

// Replaces characters and puts the caret after the new ones: "hello" with {1, 3} replaced by "X"
// becomes "hXo", caret at 2. The delegate may veto while the old text is still in place, and hears
// of the change once text, caret and layout agree.
bool TextView::replaceRange(TextRange range, const std::string& replacement) {
    if (!editing_) return false;
    auto keep = shared_from_this();
    std::size_t n = characterCount(text_);
    range.location = std::min(range.location, n);
    range.length = std::min(range.length, n - range.location);
    if (auto d = textDelegate(); d && !d->textViewShouldChangeText(*this, range, replacement)) return false;
    text_ = replacingCharacters(text_, range, replacement);
    selection_ = {range.location + characterCount(replacement), 0};
    relayoutText();
    if (auto d = textDelegate()) d->textViewDidChange(*this);
    fnd::NotificationCenter::defaultCenter().post(kTextViewTextDidChangeNotification, {}, {}, this);
    // Reads selection_ after the callbacks, so a caret moved by the delegate is the one scrolled
    // to.
    scrollRangeToVisible(selection_);
    return true;
}

void TextView::insertText(const std::string& utf8) {
    if (!editing_) return;
    std::string typed = Keyboard::filter(keyboardType_, utf8);
    // Input filtered down to nothing must not reach replaceRange(), which would delete the
    // selected text.
    if (!typed.empty()) replaceRange(selection_, typed);
}

void TextView::deleteBackward() {
    if (!editing_) return;
    TextRange r = selection_;
    if (r.length == 0) {
        if (r.location == 0) return;
        // With no selection the character before the caret goes: {5, 0} becomes {4, 1}.
        r = {r.location - 1, 1};
    }
    replaceRange(r, "");
}

void TextView::touchesEnded(const TouchSet& touches, const Event& event) {
    // A lift that does not end a drag starts editing; other lifts go to the scroll view.
    if (editable_ && !editing_ && !isDragging()) {
        becomeFirstResponder();
        return;
    }
    ScrollView::touchesEnded(touches, event);
}

// ---- Layout properties

const LayoutPropertyTable& TextView::layoutProperties() {
    static const LayoutPropertyTable table =
        LayoutProperties<TextView>(ScrollView::layoutProperties())
            .text("text", &TextView::setText)
            .add("font", &TextView::setFont)
            .add("textColor", &TextView::setTextColor)
            .add("textAlignment", &TextView::setTextAlignment, layout::textAlignments())
            .add("editable", &TextView::setEditable)
            .add("selectable", &TextView::setSelectable)
            .add("keyboardType", &TextView::setKeyboardType, layout::keyboardTypes())
            .add("textContainerInset", &TextView::setTextContainerInset)
            .table();
    return table;
}

}  // namespace ui
