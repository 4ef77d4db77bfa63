/*
 * Shows one navigation item as a left view, a centred title and a right view above a hairline.
 * setItem() subscribes to the item, and refresh() rebuilds the subviews from it, subscribing to
 * the bar button items on the way through viewForItem(). A later change to any of them calls
 * refresh() again, which requests layout, and layoutSubviews() places whatever is attached at that
 * time. Buttons are cached between refreshes, so being attached to the bar, not merely existing,
 * is what marks one as in use.
 */
#include "ui/NavigationBar.h"

#include <algorithm>

#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/Screen.h"

namespace ui {

namespace {

constexpr double kFontSize = 17;
constexpr double kButtonPadding = 8;
constexpr double kMinButtonWidth = 44;
constexpr double kItemGap = 8;

}  // namespace

NavigationBar::NavigationBar() {
    setBackgroundColor(Color::rgb(248, 248, 248));
    setAutoresizingMask(FlexibleWidth | FlexibleBottomMargin);
    hairline_ = std::make_shared<View>();
    hairline_->setBackgroundColor(Color::rgb(178, 178, 178));
    hairline_->setUserInteractionEnabled(false);
    addSubview(hairline_);
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(Font::boldSystemFont(kFontSize));
    titleLabel_->setTextColor(Color::black());
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setLineBreakMode(LineBreakMode::TruncateTail);
    addSubview(titleLabel_);
}

// Items are shared and can outlive the bar, so the handlers it installed are removed from the
// navigation item and its current bar button items.
NavigationBar::~NavigationBar() {
    if (item_) {
        item_->setChangeHandler({});
        for (auto* i : {&item_->leftBarButtonItem(), &item_->rightBarButtonItem()})
            if (*i) (*i)->setChangeHandler({});
    }
}

// Call this once a shared_ptr owns the bar: the handlers capture a weak pointer, and one taken
// earlier would stay empty and ignore changes. A null item clears the bar.
void NavigationBar::setItem(std::shared_ptr<NavigationItem> item, std::string backTitle) {
    // Setting the same item again skips the unsubscribing; its handler is simply overwritten
    // below.
    if (item_ && item_ != item) {
        item_->setChangeHandler({});
        for (auto* i : {&item_->leftBarButtonItem(), &item_->rightBarButtonItem()})
            if (*i) (*i)->setChangeHandler({});
    }
    item_ = std::move(item);
    backTitle_ = std::move(backTitle);
    if (item_) {
        std::weak_ptr<Responder> weak = weak_from_this();
        item_->setChangeHandler([weak] {
            if (auto bar = std::static_pointer_cast<NavigationBar>(weak.lock())) bar->refresh();
        });
    }
    refresh();
}

// Returns the item's custom view, or else configures the button in the caller's slot, creating it
// on first use. Callers compare the result with that slot to tell the two cases apart. A null item
// gives null.
std::shared_ptr<View> NavigationBar::viewForItem(const std::shared_ptr<BarButtonItem>& item, const char* identifier,
                                                 std::shared_ptr<Button>& button) {
    if (!item) return nullptr;
    std::weak_ptr<Responder> weak = weak_from_this();
    // Subscribed before the custom view check, so items with custom views trigger a refresh too.
    item->setChangeHandler([weak] {
        if (auto bar = std::static_pointer_cast<NavigationBar>(weak.lock())) bar->refresh();
    });
    if (auto& custom = item->customView()) return custom;
    if (!button) {
        button = std::make_shared<Button>(ButtonType::System);
        button->setTitleColor(kButtonColor);
        button->setTitleColor(kButtonColor.withAlpha(0.4), ControlStateHighlighted);
        button->setTitleColor(Color::rgb(170, 170, 170), ControlStateDisabled);
        button->setAccessibilityIdentifier(identifier);
    }
    // Held weakly, so the cached button does not keep an item alive after the bar has moved on to
    // another.
    std::weak_ptr<BarButtonItem> weakItem = item;
    // One pair per button: a new item replaces the old one's action.
    button->addTarget(this, "barButtonItem", [weakItem](Control&, const Event*) {
        if (auto i = weakItem.lock()) i->sendAction();
    }, ControlEventTouchUpInside);
    button->setTitle(item->title());
    bool bold = item->style() == BarButtonItemStyle::Done;
    button->titleLabel()->setFont(bold ? Font::boldSystemFont(kFontSize) : Font::systemFont(kFontSize));
    button->setEnabled(item->isEnabled());
    return button;
}

// Detaches everything that depends on the item and then attaches what the current item asks for.
// Custom views are forgotten, while the bar's own buttons are only detached and kept for reuse.
void NavigationBar::refresh() {
    for (auto* v : {&leftCustom_, &rightCustom_, &titleView_})
        if (*v) {
            // A custom view may have been moved to another parent in the meantime; it must not be
            // pulled out from there.
            if ((*v)->superviewPtr() == this) (*v)->removeFromSuperview();
            v->reset();
        }
    for (auto* b : {&leftButton_, &rightButton_, &backButton_})
        if (*b) (*b)->removeFromSuperview();
    titleLabel_->setText(item_ ? item_->title() : std::string());
    if (item_ && item_->titleView()) {
        titleView_ = item_->titleView();
        addSubview(titleView_);
    }
    titleLabel_->setHidden(titleView_ != nullptr);
    if (item_) {
        if (auto left = viewForItem(item_->leftBarButtonItem(), "nav-left", leftButton_)) {
            if (left != leftButton_) leftCustom_ = left;
            addSubview(left);
        } else if (!backTitle_.empty() && !item_->hidesBackButton()) {
            if (!backButton_) {
                backButton_ = std::make_shared<Button>(ButtonType::System);
                backButton_->setTitleColor(kButtonColor);
                backButton_->setTitleColor(kButtonColor.withAlpha(0.4), ControlStateHighlighted);
                backButton_->titleLabel()->setFont(Font::systemFont(kFontSize));
                backButton_->setAccessibilityIdentifier("nav-back");
                std::weak_ptr<Responder> weak = weak_from_this();
                backButton_->addAction([weak](Control&, const Event*) {
                    auto bar = std::static_pointer_cast<NavigationBar>(weak.lock());
                    if (bar && bar->onBack) {
                        // The callback may replace onBack or release the bar. The copy keeps the
                        // running function alive, and the locked pointer keeps the bar alive until
                        // it returns.
                        auto back = bar->onBack;
                        back();
                    }
                }, ControlEventTouchUpInside);
            }
            backButton_->setTitle("\u2039 " + backTitle_);
            addSubview(backButton_);
        }
        if (auto right = viewForItem(item_->rightBarButtonItem(), "nav-right", rightButton_)) {
            if (right != rightButton_) rightCustom_ = right;
            addSubview(right);
        }
    }
    setNeedsLayout();
}

// A cached button can exist while detached, so it counts only when this bar is its superview. The
// back button is not reported here.
std::shared_ptr<View> NavigationBar::leftView() const {
    if (leftCustom_) return leftCustom_;
    return leftButton_ && leftButton_->superviewPtr() == this ? leftButton_ : nullptr;
}

std::shared_ptr<View> NavigationBar::rightView() const {
    if (rightCustom_) return rightCustom_;
    return rightButton_ && rightButton_->superviewPtr() == this ? rightButton_ : nullptr;
}

void NavigationBar::layoutSubviews() {
    View::layoutSubviews();
    Rect b = bounds();
    double scale = Screen::main().scale();
    // One device pixel high: at scale 2 that is half a point.
    hairline_->setFrame({0, b.height() - 1 / scale, b.width(), 1 / scale});
    // Places one side view and returns the width it takes, or 0 if nothing is attached there.
    // Views other than buttons are measured by their current frame, so a custom view needs a size
    // before it is set.
    auto place = [&](const std::shared_ptr<View>& v, bool left) -> double {
        if (!v || v->superviewPtr() != this) return 0;
        Size s = v->frame().size;
        if (std::dynamic_pointer_cast<Button>(v)) {
            Size fit = v->sizeThatFits({b.width() / 2, b.height()});
            // A button fills the bar's height and adds 8 points on each side: a 50 point title
            // gives 66, while a 20 point title gives 36 and is raised to 44.
            s = {std::max(kMinButtonWidth, fit.width + 2 * kButtonPadding), b.height()};
        }
        // Each side stays within its own half, so the left and right views cannot overlap.
        s.width = std::min(s.width, b.width() / 2 - kSideMargin);
        s.height = std::min(s.height, b.height());
        double x = left ? kSideMargin : b.width() - kSideMargin - s.width;
        v->setFrame({x, (b.height() - s.height) / 2, s.width, s.height});
        return s.width;
    };
    double leftWidth = place(leftView() ? leftView() : (backButton_ && backButton_->superviewPtr() == this
                                                           ? std::static_pointer_cast<View>(backButton_)
                                                           : nullptr),
                             true);
    double rightWidth = place(rightView(), false);
    // The title stays centred on the bar between the items.
    double side = kSideMargin + std::max(leftWidth, rightWidth) + kItemGap;
    Rect titleRect{side, 0, std::max(0.0, b.width() - 2 * side), b.height()};
    titleLabel_->setFrame(titleRect);
    if (titleView_) {
        Size s = titleView_->frame().size;
        s.width = std::min(s.width, titleRect.width());
        s.height = std::min(s.height, b.height());
        titleView_->setFrame({b.midX() - s.width / 2, (b.height() - s.height) / 2, s.width, s.height});
    }
}

}  // namespace ui
