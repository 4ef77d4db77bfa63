/*
 * Lays out a row of bar button items from left to right, with flexible spaces sharing the leftover
 * width. setItems() subscribes to the items and calls refresh(), which fills views_ in parallel
 * with items_; a change to an item runs refresh() again. layoutSubviews() depends on the two lists
 * having equal length and matching indexes, so items_ must not change without a refresh.
 */
#include "ui/Toolbar.h"

#include <algorithm>
#include <string>

#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/Screen.h"

namespace ui {

namespace toolbarLayout {

constexpr double kFontSize = 17;
constexpr double kButtonPadding = 8;
constexpr double kMinButtonWidth = 44;
constexpr Color kButtonColor = Color::rgb(0, 122, 255);

}  // namespace toolbarLayout


Toolbar::Toolbar() : Toolbar(Rect{}) {}

Toolbar::Toolbar(const Rect& frame) : View(frame) {
    setAutoresizingMask(FlexibleWidth);
    hairline_ = std::make_shared<View>();
    hairline_->setUserInteractionEnabled(false);
    addSubview(hairline_);
    // Must follow the creation of the hairline, whose colour it sets.
    applyBackground();
}

Toolbar::~Toolbar() {
    for (auto& item : items_) item->setChangeHandler({});
}

// Old handlers are cleared before new ones are installed, so an item present in both lists ends up
// subscribed. Null entries are dropped here, which lets the other methods use items without
// checking. The bar must already be owned by a shared_ptr for the handlers to reach it.
void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool /*animated*/) {
    for (auto& item : items_) item->setChangeHandler({});
    items_.clear();
    for (auto& item : items)
        if (item) items_.push_back(std::move(item));
    std::weak_ptr<Responder> weak = weak_from_this();
    for (auto& item : items_)
        item->setChangeHandler([weak] {
            if (auto bar = std::static_pointer_cast<Toolbar>(weak.lock())) bar->refresh();
        });
    refresh();
}

void Toolbar::setBarStyle(BarStyle style) {
    style_ = style;
    applyBackground();
}

void Toolbar::setTranslucent(bool translucent) {
    translucent_ = translucent;
    applyBackground();
}

void Toolbar::applyBackground() {
    bool black = style_ == BarStyle::Black;
    Color base = black ? Color::rgb(20, 20, 20) : Color::rgb(248, 248, 248);
    setBackgroundColor(translucent_ ? base.withAlpha(0.92) : base);
    hairline_->setBackgroundColor(black ? Color::rgb(60, 60, 60) : Color::rgb(178, 178, 178));
    setNeedsDisplay();
}

// Gives null both for an item that is not in the bar and for a space, which has no view.
std::shared_ptr<View> Toolbar::viewForItem(const std::shared_ptr<BarButtonItem>& item) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == item) return views_[i];
    return nullptr;
}

void Toolbar::refresh() {
    for (auto& v : views_)
        if (v && v->superviewPtr() == this) v->removeFromSuperview();
    std::vector<std::shared_ptr<View>> old = std::move(views_);
    views_.assign(items_.size(), nullptr);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const auto& item = items_[i];
        if (item->isSpace()) continue;
        if (item->customView()) {
            views_[i] = item->customView();
        } else {
            // Reuse the button the item had, so a change keeps touches going.
            std::shared_ptr<Button> button;
            // Matched by position, not by item: after setItems() a button may serve a different
            // item, so title, font, action and enabled state are all set again below.
            if (i < old.size()) button = std::dynamic_pointer_cast<Button>(old[i]);
            if (!button) {
                button = std::make_shared<Button>(ButtonType::System);
                button->setTitleColor(toolbarLayout::kButtonColor);
                button->setTitleColor(toolbarLayout::kButtonColor.withAlpha(0.4), ControlStateHighlighted);
                button->setTitleColor(Color::rgb(170, 170, 170), ControlStateDisabled);
            }
            button->setAccessibilityIdentifier("toolbar-item-" + std::to_string(i));
            std::weak_ptr<BarButtonItem> weakItem = item;
            button->addTarget(this, "barButtonItem", [weakItem](Control&, const Event*) {
                if (auto it = weakItem.lock()) it->sendAction();
            }, ControlEventTouchUpInside);
            button->setTitle(item->title());
            bool bold = item->style() == BarButtonItemStyle::Done;
            const double size = toolbarLayout::kFontSize;
            button->titleLabel()->setFont(bold ? Font::boldSystemFont(size) : Font::systemFont(size));
            button->setEnabled(item->isEnabled());
            views_[i] = button;
        }
        addSubview(views_[i]);
    }
    setNeedsLayout();
}

// Ignores the proposed size: the bar wants the full width of its parent, or of the screen while it
// has none, at a fixed height.
Size Toolbar::sizeThatFits(Size /*size*/) const {
    const View* parent = superviewPtr();
    double width = parent ? parent->bounds().width() : Screen::main().size().width;
    return {width, kHeight};
}

void Toolbar::layoutSubviews() {
    View::layoutSubviews();
    Rect b = bounds();
    double scale = Screen::main().scale();
    hairline_->setFrame({0, 0, b.width(), 1 / scale});
    // The widths of everything but the flexible spaces first.
    std::vector<double> widths(items_.size(), 0);
    double used = 0;
    int flexible = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const auto& item = items_[i];
        if (item->isFlexibleSpace()) {
            ++flexible;
            continue;
        }
        if (item->isSpace()) {
            // A negative width on a fixed space counts as 0, so it cannot pull its neighbours
            // together.
            widths[i] = std::max(0.0, item->width());
        } else if (std::dynamic_pointer_cast<Button>(views_[i])) {
            Size fit = views_[i]->sizeThatFits({b.width(), b.height()});
            const double natural = std::max(toolbarLayout::kMinButtonWidth, fit.width + 2 * toolbarLayout::kButtonPadding);
            // A positive item width overrides the measured one, even below the 44 point minimum.
            // Custom views keep their frame width instead.
            widths[i] = item->width() > 0 ? item->width() : natural;
        } else if (views_[i]) {
            widths[i] = views_[i]->frame().width();
        }
        used += widths[i];
    }
    std::size_t n = items_.size();
    // Spaces count as items here, so there is a gap on both sides of a space between two buttons.
    double gaps = n > 1 ? kItemGap * double(n - 1) : 0;
    // Example: with 120 points left over, two flexible spaces get 60 each. If the items need more
    // than the bar offers, flexible spaces shrink to 0 and the row runs on past the right margin.
    double free = std::max(0.0, b.width() - 2 * kSideMargin - used - gaps);
    double share = flexible > 0 ? free / flexible : 0;
    double x = kSideMargin;
    for (std::size_t i = 0; i < n; ++i) {
        double w = items_[i]->isFlexibleSpace() ? share : widths[i];
        if (const auto& v = views_[i]) {
            // Buttons take the full bar height, which enlarges their touch area; custom views keep
            // their own height up to that of the bar and are centred vertically.
            double h = std::dynamic_pointer_cast<Button>(v) ? b.height() : std::min(v->frame().height(), b.height());
            v->setFrame({x, (b.height() - h) / 2, w, h});
        }
        x += w + kItemGap;
    }
}

}  // namespace ui
