/*
 * Builds a button and a scrolling list of item buttons in one view and animates between them.
 * setItems() makes the rows and works out the open frame from originFrame_, the closed one. A tap
 * on the main button runs pullDownAction(), setIsDroped() and pullDown(); a tap on a row runs
 * buttonsAction(), which selects, closes through pickUp() and then tells the delegate.
 * initObject() has to run before initUI(), because the layout reads the frame and defaults it
 * sets.
 */
#include "ZYRWidget/ZYRPullDownView.h"

#include "ui/AppFonts.h"
#include "ui/Label.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKitText.h"

namespace {
ui::Color accent() { return UIColorZYRUIKit::zyrBrilliantBlueColor(); }
}

std::shared_ptr<ZYRPullDownView> ZYRPullDownView::create(const ui::Rect& frame) {
    // The shared pointer exists before the set-up starts, so weak_from_this() can succeed by the
    // time wire() needs it.
    auto v = std::make_shared<ZYRPullDownView>(frame);
    v->initObject();
    v->initUI();
    return v;
}

void ZYRPullDownView::awakeFromNib() {
    ZYRView::awakeFromNib();
    initObject();
    initUI();
}

void ZYRPullDownView::initObject() {
    selectedIndex_ = 0;
    isDroped_ = false;
    direction_ = 1;
    visibleItemsNum_ = 6;
    // The frame at this moment becomes the closed frame, and its height becomes the height of each
    // row.
    originFrame_ = frame();
    pullDownBgColor_ = ui::Color::black();
}

ui::Font ZYRPullDownView::titleFont() const {
    return font_ ? *font_ : ui::applicationFont("AvantGardeCE-Demi", 13);
}

void ZYRPullDownView::initUI() {
    layer()->setCornerRadius(5.0);
    layer()->setBorderWidth(1.0);
    layer()->setBorderColor(ui::Color::lightGray());
    // From setItems() on, the list view is a full window high, so clipping keeps its rows inside
    // the frame while the view grows or shrinks.
    layer()->setMasksToBounds(true);
    ui::Rect local(0, 0, frame().width(), frame().height());
    // A second call replaces the earlier list and button instead of stacking new ones over them.
    if (containerView_) containerView_->removeFromSuperview();
    containerView_ = std::make_shared<ui::ScrollView>(local);
    containerView_->setIndicatorStyle(ui::ScrollViewIndicatorStyle::White);
    containerView_->setBackgroundColor(ui::Color::clear());
    containerView_->setDelaysContentTouches(true);
    containerView_->setCanCancelContentTouches(false);
    containerView_->setHidden(true);
    addSubview(containerView_);
    if (pullDownButton_) pullDownButton_->removeFromSuperview();
    pullDownButton_ = std::make_shared<ZYRButton>(local);
    pullDownButton_->setBackgroundColor(ui::Color::clear());
    pullDownButton_->setTitle(std::string("None"), ui::ControlStateNormal);
    pullDownButton_->setTitleColor(ui::Color::white(), ui::ControlStateNormal);
    pullDownButton_->setTitleColor(accent(), ui::ControlStateHighlighted);
    pullDownButton_->setHidden(false);
    pullDownButton_->titleLabel()->setFont(titleFont());
    addSubview(pullDownButton_);
    // The new button has no targets yet, so wire() must be allowed to run again.
    wired_ = false;
    // Items stored before the views existed get their rows now. The argument is passed by value,
    // so moving it into items_ is harmless.
    if (!items_.empty()) setItems(items_);
}

// Actions need the view's own shared pointer, which it has only once made.
void ZYRPullDownView::wire() {
    if (wired_) return;
    auto owned = weak_from_this().lock();
    // Without a shared owner wired_ stays false, and the next setItems() tries again.
    if (!owned) return;
    wired_ = true;
    // The closures hold a weak pointer because the view owns the button that stores them; a shared
    // one would keep the view alive for good.
    std::weak_ptr<ZYRPullDownView> weak = std::static_pointer_cast<ZYRPullDownView>(owned);
    auto& b = *pullDownButton_;
    b.addTarget(this, "pressDown:", [weak](ui::Control& c, const ui::Event*) {
        if (auto v = weak.lock()) v->pressDown(c);
    }, ui::ControlEventTouchDown);
    b.addTarget(this, "pressUp:", [weak](ui::Control& c, const ui::Event*) {
        if (auto v = weak.lock()) v->pressUp(c);
    }, ui::ControlEventTouchUpInside | ui::ControlEventTouchUpOutside | ui::ControlEventTouchCancel);
    b.addTarget(this, "pullDownAction:", [weak](ui::Control& c, const ui::Event*) {
        if (auto v = weak.lock()) v->pullDownAction(c);
    }, ui::ControlEventTouchUpInside);
}

void ZYRPullDownView::setItems(const std::vector<std::string>& items) {
    // Each string is converted to an item, and the vector's new type selects the other overload.
    setItems(std::vector<ZYRPullDownItem>(items.begin(), items.end()));
}

void ZYRPullDownView::setItems(std::vector<ZYRPullDownItem> items) {
    items_ = std::move(items);
    // Before initUI() the items are only kept; initUI() lays them out later.
    if (!containerView_) return;
    wire();
    double w = originFrame_.width(), h = originFrame_.height();
    unsigned n = visibleItemsNum_;
    // Works on a copy of the subview list, since removing a view changes the original. The scroll
    // view's own indicators have to stay.
    for (auto& s : std::vector<std::shared_ptr<ui::View>>(containerView_->subviews()))
        if (s != containerView_->horizontalIndicator() && s != containerView_->verticalIndicator()) s->removeFromSuperview();
    itemButtons_.clear();
    auto owned = weak_from_this().lock();
    std::weak_ptr<ZYRPullDownView> weak;
    if (owned) weak = std::static_pointer_cast<ZYRPullDownView>(owned);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto b = std::make_shared<ZYRButton>(ui::Rect(0, i * h, w, h));
        // The tag carries the row number for buttonsAction(): row 3 gets 10000003.
        b->setTag(int(i) + kItemTagBase);
        if (auto* a = std::get_if<ui::AttributedString>(&items_[i])) {
            b->setAttributedTitle(*a, ui::ControlStateNormal);
            // Attributed text holds a colour in each run, so the highlighted and selected titles
            // need a recoloured copy. Runs are copied by value, which leaves the stored item
            // unchanged.
            ui::AttributedString blue;
            for (auto run : a->runs()) {
                run.attributes.color = accent();
                blue.append(run.text, run.attributes);
            }
            b->setAttributedTitle(blue, ui::ControlStateHighlighted);
            b->setAttributedTitle(blue, ui::ControlStateSelected);
        } else {
            b->setTitle(std::get<std::string>(items_[i]), ui::ControlStateNormal);
            b->titleLabel()->setLineBreakMode(ui::LineBreakMode::Clip);
            b->setTitleColor(ui::Color::white(), ui::ControlStateNormal);
            b->setTitleColor(accent(), ui::ControlStateHighlighted);
            b->setTitleColor(accent(), ui::ControlStateSelected);
        }
        b->addTarget(this, "buttonsAction:", [weak](ui::Control& c, const ui::Event*) {
            if (auto v = weak.lock()) v->buttonsAction(c);
        }, ui::ControlEventTouchUpInside);
        b->titleLabel()->setFont(titleFont());
        containerView_->addSubview(b);
        itemButtons_.push_back(b);
    }
    std::size_t count = items_.size();
    // The list view is one window high and its content as high as all rows: with 10 rows of 30 and
    // a window of 6, 180 points show 300.
    containerView_->setFrame({0, 0, w, n * h});
    containerView_->setContentSize({w, count * h});
    // The open frame is never higher than the rows there are: 4 items in a window of 6 give m = 4.
    double m = static_cast<double>(std::min<std::size_t>(n, count));
    double x = originFrame_.x(), y = originFrame_.y();
    // Direction 0 keeps the top edge and grows down; 1 keeps the bottom edge and grows up. With y
    // = 200, h = 30 and m = 4, growing up gives y = 110 and height 120, so the bottom stays at
    // 230. Another direction leaves the open frame as it was.
    if (direction_ == 0) pullDownFrame_ = {x, y, w, m * h};
    else if (direction_ == 1) pullDownFrame_ = {x, y - (m - 1) * h, w, m * h};
    if (count > 0) {
        if (selectedIndex_ >= count) selectedIndex_ = unsigned(count - 1);
        // Each rebuild with items selects the first row, even one caused by setDirection(). The
        // delegate is not told.
        setSelectedIndex(0);
    }
}

void ZYRPullDownView::setDirection(unsigned d) {
    direction_ = d;
    if (!items_.empty()) setItems(items_);
}

void ZYRPullDownView::clearSelection() {
    if (selectedIndex_ < itemButtons_.size()) itemButtons_[selectedIndex_]->setSelected(false);
    // One past the last row matches no button, so the range checks in setSelectedIndex() skip the
    // unmarking next time.
    selectedIndex_ = static_cast<unsigned>(items_.size());
    if (pullDownButton_) {
        pullDownButton_->setAttributedTitle(std::nullopt, ui::ControlStateNormal);
        pullDownButton_->setTitle(std::string(), ui::ControlStateNormal);
    }
}

void ZYRPullDownView::setSelectedIndex(unsigned index) {
    // An index out of range changes nothing; clearSelection() is the way to have no choice.
    if (items_.empty() || index >= items_.size()) return;
    if (selectedIndex_ < itemButtons_.size()) itemButtons_[selectedIndex_]->setSelected(false);
    selectedIndex_ = index;
    if (index < itemButtons_.size()) itemButtons_[index]->setSelected(true);
    double h = originFrame_.height();
    unsigned count = unsigned(items_.size());
    // Unsigned on purpose: a list shorter than the window always takes the index's row.
    unsigned top = (count - visibleItemsNum_ < index) ? count - visibleItemsNum_ : index;
    containerView_->scrollRectToVisible({0, top * h, originFrame_.width(), visibleItemsNum_ * h}, true);
    if (auto* a = std::get_if<ui::AttributedString>(&items_[index])) {
        pullDownButton_->setAttributedTitle(*a, ui::ControlStateNormal);
    } else {
        // Removes the attributed title an earlier choice may have left before the plain one is
        // set.
        pullDownButton_->setAttributedTitle(std::nullopt, ui::ControlStateNormal);
        pullDownButton_->setTitle(std::get<std::string>(items_[index]), ui::ControlStateNormal);
    }
}

void ZYRPullDownView::setIsDroped(bool d) {
    // hitTest() asks for closing on every miss, so an unchanged state must not start the
    // animations again.
    if (d == isDroped_) return;
    isDroped_ = d;
    if (d) pullDown();
    else pickUp();
}

void ZYRPullDownView::pullDownAction(ui::Control&) {
    setIsDroped(true);
    // Runs as soon as the opening animation has been started, not when it ends.
    if (pullDownCompletion_) pullDownCompletion_();
}

void ZYRPullDownView::buttonsAction(ui::Control& button) {
    // Undoes the tag offset: 10000003 % 10000000 is row 3.
    unsigned index = unsigned(button.tag() % kItemTagBase);
    setSelectedIndex(index);
    setIsDroped(false);
    if (auto d = delegate()) d->didPullDownButton(*this, selectedIndex_);
}

void ZYRPullDownView::pullDown() {
    // Closed, the view may have moved since the list was laid out (a row
    // stretched to its table's width): the list opens from where it is now.
    const ui::Rect now = frame();
    if (now.origin.x != originFrame_.origin.x || now.origin.y != originFrame_.origin.y) {
        // Both frames shift by the same distance, so the list keeps its place relative to the
        // button. Moving from x = 10 to x = 30 adds 20 to the open frame; sizes stay as laid out.
        pullDownFrame_.origin.x += now.origin.x - originFrame_.origin.x;
        pullDownFrame_.origin.y += now.origin.y - originFrame_.origin.y;
        originFrame_.origin = now.origin;
    }
    ::setHidden(*containerView_, false, ZYRPopTransitionFade);
    ::setHidden(*pullDownButton_, true, ZYRPopTransitionFade);
    animateBgColorTo(*this, pullDownBgColor_, 0.3f);
    std::weak_ptr<ui::ScrollView> weak = containerView_;
    // The indicators flash only if the opening ran to its end and this list view still exists.
    animateFrameTo(*this, pullDownFrame_, 0.3f, [weak](bool finished) {
        auto c = weak.lock();
        if (finished && c) c->flashScrollIndicators();
    });
}

void ZYRPullDownView::pickUp() {
    ::setHidden(*containerView_, true, ZYRPopTransitionFade);
    ::setHidden(*pullDownButton_, false, ZYRPopTransitionFade);
    animateBgColorTo(*this, ui::Color::clear(), 0.3f);
    // Returns to the position pullDown() last recorded, so an opening and closing pair ends where
    // it began.
    animateFrameTo(*this, originFrame_, 0.3f);
}

void ZYRPullDownView::pressDown(ui::Control& button) {
    if (auto* b = dynamic_cast<ui::Button*>(&button)) animateTextColorTo(*b->titleLabel(), accent(), 0.3f);
    // The border belongs to the whole view, so only the main button changes its colour.
    if (&button == pullDownButton_.get()) animateBorderColorTo(*this, accent(), 0.3f);
}

void ZYRPullDownView::pressUp(ui::Control& button) {
    if (auto* b = dynamic_cast<ui::Button*>(&button)) animateTextColorTo(*b->titleLabel(), ui::Color::white(), 0.3f);
    if (&button == pullDownButton_.get()) animateBorderColorTo(*this, ui::Color::lightGray(), 0.3f);
}

std::shared_ptr<ui::View> ZYRPullDownView::hitTest(ui::Point p, const ui::Event* event) {
    auto hit = ZYRView::hitTest(p, event);
    // A touch tested here that lands outside the view closes an open list; the result is passed on
    // unchanged.
    if (!hit) setIsDroped(false);
    return hit;
}

void ZYRPullDownView::setFont(std::optional<ui::Font> f) {
    if (f == font_) return;
    font_ = std::move(f);
    // With no font given the labels keep their present one; titleFont() supplies the default when
    // buttons are next built.
    if (!font_) return;
    pullDownButton_->titleLabel()->setFont(*font_);
    for (auto& b : itemButtons_) b->titleLabel()->setFont(*font_);
}
