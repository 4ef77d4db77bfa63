/*
 * Shows a list of choices over a window's content and reports the chosen one to a delegate. The
 * titles are the source: a change to them rebuilds the buttons, restyles them and asks for layout,
 * which places the box at the bottom on phones and by the anchor on pads. Both show methods
 * convert their anchor to window coordinates and meet in showAnchored, which puts the sheet in the
 * window's overlay. One sheet is shown at a time, held in a process-wide pointer that dismiss
 * clears.
 */
#include "ui/ActionSheet.h"

#include <algorithm>

#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"
#include "ui/Button.h"
#include "ui/Event.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/ShareSheet.h"
#include "ui/Window.h"

namespace ui {

namespace {

// Owns the visible sheet, so it stays alive even if the caller keeps no pointer to it.
std::shared_ptr<ActionSheet>& shownSheet() {
    static std::shared_ptr<ActionSheet> sheet;
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        fnd::SingletonRegistry::instance().addResetHook([] { shownSheet().reset(); });
    }
    return sheet;
}

constexpr double kTitleHeight = 36;
constexpr Color kSheetBlue = Color::rgb(0, 122, 255);
constexpr Color kDestructiveRed = Color::rgb(255, 59, 48);

bool isDark(ActionSheetStyle s) { return s == ActionSheetStyle::BlackOpaque || s == ActionSheetStyle::BlackTranslucent; }

}  // namespace

ActionSheet::ActionSheet() {
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    box_ = std::make_shared<View>();
    box_->layer()->setCornerRadius(12);
    box_->setClipsToBounds(true);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(Font::systemFont(13));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    box_->addSubview(titleLabel_);
    addSubview(box_);
    restyle();
}

// Button order is destructive, others, cancel, and empty titles are left out. "Delete", "Copy" and
// "Cancel" get the indexes 0, 1 and 2; without a destructive title "Copy" would be 0 and "Cancel"
// 1.
ActionSheet::ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                         std::string cancelButtonTitle, std::string destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : ActionSheet() {
    setTitle(std::move(title));
    delegate_ = std::move(delegate);
    if (!destructiveButtonTitle.empty()) {
        destructiveIndex_ = 0;
        titles_.push_back(std::move(destructiveButtonTitle));
    }
    for (auto& t : otherButtonTitles)
        if (!t.empty()) titles_.push_back(std::move(t));
    if (!cancelButtonTitle.empty()) {
        cancelIndex_ = numberOfButtons();
        titles_.push_back(std::move(cancelButtonTitle));
    }
    rebuildButtons();
}

ActionSheet::~ActionSheet() = default;

void ActionSheet::setTitle(std::string t) {
    title_ = std::move(t);
    titleLabel_->setText(title_);
    titleLabel_->setHidden(title_.empty());
    setNeedsLayout();
}

void ActionSheet::setActionSheetStyle(ActionSheetStyle style) {
    style_ = style;
    restyle();
}

// Returns the index the delegate will see for the new button. Adding "Move" to Delete, Copy,
// Cancel returns 2 and shifts Cancel to 3, so an index for the cancel button noted earlier is out
// of date.
int ActionSheet::addButtonWithTitle(std::string title) {
    int index = numberOfButtons();
    if (cancelIndex_ >= 0) {
        // The cancel button stays last.
        index = cancelIndex_;
        titles_.insert(titles_.begin() + cancelIndex_, std::move(title));
        ++cancelIndex_;
    } else {
        titles_.push_back(std::move(title));
    }
    rebuildButtons();
    return index;
}

// An index out of range gives an empty string.
std::string ActionSheet::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return titles_[static_cast<std::size_t>(index)];
}

// Makes all buttons anew, because each one has its index fixed in its action and an inserted title
// shifts those after it.
void ActionSheet::rebuildButtons() {
    for (auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        auto b = std::make_shared<Button>(ButtonType::System);
        b->setTitle(titles_[i]);
        int index = static_cast<int>(i);
        b->titleLabel()->setFont(index == cancelIndex_ ? Font::boldSystemFont(20) : Font::systemFont(20));
        b->addAction([this, index](Control&, const Event*) { clickButtonAtIndex(index); }, ControlEventTouchUpInside);
        box_->addSubview(b);
        buttons_.push_back(b);
    }
    restyle();
    setNeedsLayout();
}

// Sets colours from the style alone, without touching layout. It must run again after the buttons
// are rebuilt, since new ones have no sheet colours.
void ActionSheet::restyle() {
    bool dark = isDark(style_);
    box_->setBackgroundColor(dark ? Color::rgb(60, 60, 60) : Color::rgb(200, 200, 204));
    titleLabel_->setTextColor(dark ? Color::rgb(200, 200, 200) : Color::rgb(143, 142, 148));
    titleLabel_->setBackgroundColor(dark ? Color::black().withAlpha(0.8) : Color::rgb(248, 248, 248));
    box_->setAlpha(style_ == ActionSheetStyle::BlackTranslucent ? 0.9 : 1);
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        auto& b = buttons_[i];
        // Red for the destructive button wins over the dark style's white.
        Color text = int(i) == destructiveIndex_ ? kDestructiveRed : dark ? Color::white() : kSheetBlue;
        b->setTitleColor(text);
        b->setTitleColor(text.withAlpha(0.4), ControlStateHighlighted);
        b->setBackgroundColor(dark ? Color::black().withAlpha(0.8) : Color::rgb(248, 248, 248));
    }
}

// Rows are one unit apart, where the box's background shows as a separating line. A title and
// three buttons take 36, three button heights and three gaps. The closing minus one removes the
// gap after the last button.
Size ActionSheet::boxSize() const {
    double h = title_.empty() ? 0 : kTitleHeight + 1;
    h += double(buttons_.size()) * (kButtonHeight + 1) - (buttons_.empty() ? 0 : 1);
    return {kBoxWidth, h};
}

void ActionSheet::layoutSubviews() {
    View::layoutSubviews();
    Size s = boxSize();
    Rect b = bounds();
    // Keeps the box inside the margins. The inner max stops the limit from going below zero while
    // the sheet is smaller than its two margins.
    s.height = std::min(s.height, std::max(0.0, b.height() - 2 * kMargin));
    Rect f;
    if (Device::isPad()) {
        if (anchored_) {
            // On pads a sheet shown from a rect is placed like a popover beside it.
            f = ShareSheet::popoverFrame(anchor_, s, b.insetBy(kMargin, kMargin), PopoverArrowDirectionAny, nullptr);
        } else {
            // Shown in a view, it is centred on that view: with the middle at x 400 and a box 300
            // wide, it starts at 250.
            f = {anchor_.midX() - s.width / 2, anchor_.midY() - s.height / 2, s.width, s.height};
        }
    } else {
        // Phones: at the bottom, as wide as the screen allows.
        s.width = std::min(b.width() - 2 * kMargin, 2 * kBoxWidth);
        f = {b.midX() - s.width / 2, b.maxY() - kMargin - s.height, s.width, s.height};
    }
    box_->setFrame(f);
    // These steps must match boxSize, which counts the same title height, button height and gaps.
    double y = 0;
    if (!title_.empty()) {
        titleLabel_->setFrame({0, 0, f.width(), kTitleHeight});
        y = kTitleHeight + 1;
    }
    for (auto& button : buttons_) {
        button->setFrame({0, y, f.width(), kButtonHeight});
        y += kButtonHeight + 1;
    }
}

bool ActionSheet::isVisible() const { return shownSheet().get() == this; }

std::shared_ptr<ActionSheet> ActionSheet::visibleSheet() { return shownSheet(); }

// A view that is in no window has nowhere to show the sheet, so the call does nothing.
void ActionSheet::showFromRect(const Rect& rect, const View& view, bool) {
    ZYR_ASSERT_MAIN_THREAD();
    Window* w = view.window();
    if (!w) return;
    showAnchored(*w, view.convertRectTo(rect, nullptr), true);
}

// Passes the view's whole bounds as the anchor, marked as not anchored so that pads centre the
// box.
void ActionSheet::showInView(const View& view) {
    ZYR_ASSERT_MAIN_THREAD();
    Window* w = view.window();
    if (!w) return;
    showAnchored(*w, view.convertRectTo(view.bounds(), nullptr), false);
}

void ActionSheet::showAnchored(Window& window, const Rect& anchorInWindow, bool anchored) {
    auto me = selfSheet();
    auto& shown = shownSheet();
    // The sheet shown before is taken down without word to its delegate. Showing the same sheet
    // again skips this and just moves it to the new anchor.
    if (shown && shown != me) shown->dismiss();
    shown = me;
    anchor_ = anchorInWindow;
    anchored_ = anchored;
    // Phones dim the content behind the sheet; pads leave it clear. The sheet fills the overlay in
    // both cases, so touches beside the box reach it.
    setBackgroundColor(Device::isPad() ? Color::clear() : Color::black().withAlpha(0.4));
    auto& overlay = window.overlayView();
    setFrame(overlay->bounds());
    if (superviewPtr() != overlay.get()) overlay->addSubview(me);
    overlay->bringSubviewToFront(this);
    setNeedsLayout();
    layoutIfNeeded();
}

void ActionSheet::dismiss() {
    ZYR_ASSERT_MAIN_THREAD();
    // Keeps the sheet alive to the end of the method, as the shared pointer and the superview may
    // be its last owners.
    auto me = selfSheet();
    auto& shown = shownSheet();
    if (shown != me) return;
    shown.reset();
    removeFromSuperview();
}

void ActionSheet::clickButtonAtIndex(int index) {
    if (index < 0 || index >= numberOfButtons()) return;
    // dismiss may drop the last other owner, and the delegate still gets *this afterwards. The
    // sheet goes first, so the delegate can show another one from its callback.
    auto keep = selfSheet();
    dismiss();
    if (auto d = delegate_.lock()) d->actionSheetClickedButtonAtIndex(*this, index);
}

// Remembers whether a finger came down beside the box; touchesEnded closes the sheet only after
// that.
void ActionSheet::touchesBegan(const TouchSet& touches, const Event&) {
    touchBeganOutside_ = false;
    for (auto& t : touches)
        if (!box_->frame().contains(t->locationInView(this))) touchBeganOutside_ = true;
}

// A touch must both start and end outside the box to close the sheet, so sliding from outside onto
// the box leaves it open. If there is a cancel button this counts as clicking it, and the delegate
// hears its index; otherwise it hears actionSheetCancel.
void ActionSheet::touchesEnded(const TouchSet& touches, const Event&) {
    if (!touchBeganOutside_ || !isVisible()) return;
    touchBeganOutside_ = false;
    for (auto& t : touches)
        if (box_->frame().contains(t->locationInView(this))) return;
    auto keep = selfSheet();
    if (cancelIndex_ >= 0) {
        clickButtonAtIndex(cancelIndex_);
        return;
    }
    dismiss();
    if (auto d = delegate_.lock()) d->actionSheetCancel(*this);
}

}  // namespace ui
