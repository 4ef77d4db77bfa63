/*
 * Shows modal alerts over the key window, one at a time. A queue shared by the alerts holds the
 * visible one and those waiting; show() either takes the free slot or joins the line, and
 * dismiss() frees the slot and brings up the next. A button press dismisses first and then tells
 * the delegate. A button's index is its position in titles_, whatever its place on screen.
 */
#include "ui/AlertView.h"

#include <algorithm>
#include <deque>

#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/Window.h"

namespace ui {

namespace {

// Holds strong references, so an alert lives while it is visible or waiting even if its creator
// lets go of it.
struct AlertQueue {
    std::shared_ptr<AlertView> visible;
    std::deque<std::shared_ptr<AlertView>> waiting;
};

AlertQueue& alertQueue() {
    static AlertQueue q;
    static bool hooked = false;
    // The hook is added once, on first use. It empties the queue at a registry reset, since the
    // static queue itself outlives the reset.
    if (!hooked) {
        hooked = true;
        fnd::SingletonRegistry::instance().addResetHook([] {
            alertQueue().visible.reset();
            alertQueue().waiting.clear();
        });
    }
    return q;
}

constexpr double kBoxWidth = 280;
constexpr double kPadding = 16;
constexpr double kButtonHeight = 44;
constexpr Color kButtonBlue = Color::rgb(0, 122, 255);
constexpr double kFieldHeight = 28;
constexpr double kFadeSeconds = 0.25;

}  // namespace

AlertView::AlertView() {
    // The alert view itself is the dimming layer; it resizes with the overlay, and the box is
    // centred within it at layout.
    setBackgroundColor(Color::black().withAlpha(0.4));
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    box_ = std::make_shared<View>();
    box_->setBackgroundColor(Color::rgb(220, 220, 224));
    box_->layer()->setCornerRadius(12);
    box_->setClipsToBounds(true);
    header_ = std::make_shared<View>();
    header_->setBackgroundColor(Color::rgb(248, 248, 248));
    box_->addSubview(header_);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(Font::boldSystemFont(17));
    titleLabel_->setTextColor(Color::black());
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setNumberOfLines(0);
    messageLabel_ = std::make_shared<Label>();
    messageLabel_->setFont(Font::systemFont(14));
    messageLabel_->setTextColor(Color::black());
    messageLabel_->setTextAlignment(TextAlignment::Center);
    messageLabel_->setNumberOfLines(0);
    box_->addSubview(titleLabel_);
    box_->addSubview(messageLabel_);
    addSubview(box_);
}

AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
                     std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : AlertView() {
    setTitle(std::move(title));
    setMessage(std::move(message));
    delegate_ = std::move(delegate);
    // The cancel title, when given, takes index 0, and empty titles take no index. "Cancel" with
    // {"A", "", "B"} gives Cancel 0, A 1, B 2.
    if (!cancelButtonTitle.empty()) {
        hasCancel_ = true;
        titles_.push_back(std::move(cancelButtonTitle));
    }
    for (auto& t : otherButtonTitles)
        if (!t.empty()) titles_.push_back(std::move(t));
    rebuildButtons();
}

AlertView::~AlertView() = default;

void AlertView::setTitle(std::string t) {
    title_ = std::move(t);
    titleLabel_->setText(title_);
    setNeedsLayout();
}

void AlertView::setMessage(std::string m) {
    message_ = std::move(m);
    messageLabel_->setText(message_);
    setNeedsLayout();
}

// The field is created on the first style that needs it and then kept. Going back to Default hides
// it rather than destroying it, so a later switch reuses the same field.
void AlertView::setAlertViewStyle(AlertViewStyle style) {
    style_ = style;
    if (style != AlertViewStyle::Default && !textField_) {
        textField_ = std::make_shared<TextField>();
        textField_->setBorderStyle(TextBorderStyle::RoundedRect);
        textField_->setBackgroundColor(Color::white());
        textField_->setFont(Font::systemFont(14));
        textField_->setAutocorrectionType(TextAutocorrectionType::No);
        box_->addSubview(textField_);
    }
    if (textField_) {
        textField_->setSecureTextEntry(style == AlertViewStyle::SecureTextInput);
        textField_->setHidden(style == AlertViewStyle::Default);
    }
    setNeedsLayout();
}

// Gives null in the Default style even when a hidden field exists. Layout and show() rely on this
// to decide whether the field takes space and focus.
std::shared_ptr<TextField> AlertView::textFieldAtIndex(int index) const {
    return index == 0 && style_ != AlertViewStyle::Default ? textField_ : nullptr;
}

// Leaves hasCancel_ alone, so a button added here to an alert without a cancel button gets no
// cancel styling or placement, even at index 0.
int AlertView::addButtonWithTitle(std::string title) {
    titles_.push_back(std::move(title));
    rebuildButtons();
    return numberOfButtons() - 1;
}

std::string AlertView::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return titles_[static_cast<std::size_t>(index)];
}

// Recreates the buttons from titles_ so that the indices held by their actions match the titles
// again.
void AlertView::rebuildButtons() {
    for (auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        auto b = std::make_shared<Button>(ButtonType::System);
        b->setTitle(titles_[i]);
        b->setTitleColor(kButtonBlue);
        b->setTitleColor(kButtonBlue.withAlpha(0.4), ControlStateHighlighted);
        bool cancel = hasCancel_ && i == 0;
        b->titleLabel()->setFont(cancel ? Font::boldSystemFont(17) : Font::systemFont(17));
        b->setBackgroundColor(Color::rgb(248, 248, 248));
        int index = static_cast<int>(i);
        // The alert owns the button and the button owns this action, so capturing a shared pointer
        // to the alert would keep it alive for good.
        b->addAction([this, index](Control&, const Event*) { clickButtonAtIndex(index); }, ControlEventTouchUpInside);
        box_->addSubview(b);
        buttons_.push_back(b);
    }
    setNeedsLayout();
}

void AlertView::layoutSubviews() {
    View::layoutSubviews();
    double inner = kBoxWidth - 2 * kPadding;
    // y runs down the box as parts are stacked. With only a title 20 high, it goes 20, then 46
    // after the gap, then 66 as the header height.
    double y = kPadding + 4;
    if (!title_.empty()) {
        Size s = titleLabel_->sizeThatFits({inner, 1e6});
        titleLabel_->setFrame({kPadding, y, inner, s.height});
        y += s.height + 6;
    }
    titleLabel_->setHidden(title_.empty());
    if (!message_.empty()) {
        Size s = messageLabel_->sizeThatFits({inner, 1e6});
        messageLabel_->setFrame({kPadding, y, inner, s.height});
        y += s.height;
    }
    messageLabel_->setHidden(message_.empty());
    if (textFieldAtIndex(0)) {
        y += 10;
        textField_->setFrame({kPadding, y, inner, kFieldHeight});
        y += kFieldHeight;
    }
    y += kPadding + 4;
    header_->setFrame({0, 0, kBoxWidth, y});
    // Two buttons side by side (cancel on the left), else one under another;
    // the 1-point gaps show the box's grey as separators.
    if (buttons_.size() == 2) {
        // Widths work out as 139.5 + 1 + 139.5 = 280, so the pair fills the box around the
        // separator.
        double w = (kBoxWidth - 1) / 2;
        buttons_[0]->setFrame({0, y + 1, w, kButtonHeight});
        buttons_[1]->setFrame({w + 1, y + 1, kBoxWidth - w - 1, kButtonHeight});
        y += kButtonHeight + 1;
    } else {
        // The cancel button goes last, as the system's alert has it.
        std::vector<std::shared_ptr<Button>> order(buttons_.begin(), buttons_.end());
        // Turns {Cancel, A, B} into {A, B, Cancel}. Only this copy is rotated; buttons_ keeps the
        // order that the indices depend on.
        if (hasCancel_ && order.size() > 1) std::rotate(order.begin(), order.begin() + 1, order.end());
        for (auto& b : order) {
            b->setFrame({0, y + 1, kBoxWidth, kButtonHeight});
            y += kButtonHeight + 1;
        }
    }
    Rect b = bounds();
    double h = std::min(y, b.height() - 20);
    box_->setFrame({b.midX() - kBoxWidth / 2, b.midY() - h / 2, kBoxWidth, h});
}

// False for a waiting alert, and false from the start of dismiss(), while the fade may still be
// running.
bool AlertView::isVisible() const { return alertQueue().visible.get() == this; }

std::shared_ptr<AlertView> AlertView::visibleAlert() { return alertQueue().visible; }

void AlertView::show() {
    ZYR_ASSERT_MAIN_THREAD();
    auto& q = alertQueue();
    auto me = selfAlert();
    // Showing an alert that is already visible or waiting does nothing, so it can't be queued
    // twice.
    if (q.visible == me || std::find(q.waiting.begin(), q.waiting.end(), me) != q.waiting.end()) return;
    Window* w = Window::keyWindow();
    // Without a key window the call has no effect: the alert is neither shown nor queued.
    if (!w) return;
    if (q.visible) {
        q.waiting.push_back(me);
        return;
    }
    q.visible = me;
    auto& overlay = w->overlayView();
    setFrame(overlay->bounds());
    overlay->addSubview(me);
    // Layout runs first so that the text field has its frame before it takes focus.
    layoutIfNeeded();
    if (auto field = textFieldAtIndex(0)) field->becomeFirstResponder();
}

void AlertView::dismiss(bool animated) {
    ZYR_ASSERT_MAIN_THREAD();
    auto& q = alertQueue();
    auto me = selfAlert();
    // A waiting alert is just dropped from the line; the rest of the method concerns the visible
    // one.
    q.waiting.erase(std::remove(q.waiting.begin(), q.waiting.end(), me), q.waiting.end());
    if (q.visible != me) return;
    if (textField_ && textField_->isFirstResponder()) textField_->resignFirstResponder();
    // The slot must be free before the next show(), which would otherwise put that alert back in
    // the line. The next alert can therefore appear while this one fades.
    q.visible.reset();
    if (animated) {
        // The captured pointer keeps the alert alive until the fade ends. Alpha goes back to 1 so
        // the same alert can be shown again.
        View::animate(kFadeSeconds, [me] { me->setAlpha(0); }, [me](bool) {
            me->removeFromSuperview();
            me->setAlpha(1);
        });
    } else {
        removeFromSuperview();
    }
    while (!q.waiting.empty()) {
        auto next = q.waiting.front();
        // Popped before show(), which returns early for an alert it still finds in the line.
        q.waiting.pop_front();
        if (Window::keyWindow()) {
            next->show();
            break;
        }
    }
}

void AlertView::clickButtonAtIndex(int index) {
    if (index < 0 || index >= numberOfButtons()) return;
    // The queue may hold the last reference, and dismiss() gives it up; this one keeps the object
    // valid for the delegate call.
    auto keep = selfAlert();
    dismiss();
    // By now the next waiting alert may be up, so one shown by the delegate joins the line behind
    // it.
    if (auto d = delegate_.lock()) d->alertViewClickedButtonAtIndex(*this, index);
}

}  // namespace ui
