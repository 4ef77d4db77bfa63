/*
 * Turns taps and drags into an on/off state and keeps the icon at the matching end of the view.
 * viewDidInit() notes the alpha, places the icon and attaches the recognizers. A tap goes through
 * actionOn(), which calls setOn() and then the callback and the delegate; a drag moves the icon
 * directly and chooses at its end between actionOn() and a silent return. While a drag holds
 * isSwitching_, setOn() does nothing.
 */
#include "ZYRWidget/ZYRSwitch.h"

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"

void ZYRSwitch::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("iconView", iconView_);
    r.outlet("bgView", bgView_);
}

void ZYRSwitch::viewDidInit() {
    ZYRView::viewDidInit();
    originAlpha_ = static_cast<float>(alpha());
    isSwitching_ = false;
    // Forced, because on_ is already false and a plain call would return before placing the icon.
    setOn(false, false, true);
    // Made by the loader or by create(): owned by a shared pointer by now.
    auto owned = weak_from_this().lock();
    if (!owned) return;
    // The switch keeps the recognizers, so a strong pointer in their handlers would keep the
    // switch alive for ever.
    std::weak_ptr<ZYRSwitch> weak = std::static_pointer_cast<ZYRSwitch>(owned);
    panGesture_ = std::make_shared<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        if (auto s = weak.lock()) s->panGestureAction(static_cast<ui::PanGestureRecognizer&>(g));
    });
    tapGesture_ = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        if (auto s = weak.lock()) s->tapGestureAction(g);
    });
    addGestureRecognizer(panGesture_);
    addGestureRecognizer(tapGesture_);
}

// A square view counts as horizontal.
bool ZYRSwitch::isHorizon() const { return frame().height() <= frame().width(); }

ui::Point ZYRSwitch::endCenter(bool on) const {
    auto icon = iconView();
    if (!icon) return {};
    ui::Rect f = frame(), k = icon->frame();
    ui::Point c = icon->center();
    // In a view 60 wide a 20 wide icon rests at x = 10 for off and x = 50 for on.
    if (isHorizon()) return {on ? f.width() - k.width() / 2 : k.width() / 2, c.y};
    return {c.x, on ? f.height() - k.height() / 2 : k.height() / 2};
}

void ZYRSwitch::setOn(bool on, bool animated, bool force) {
    if (isSwitching_) return;
    if (!force && on == on_) return;
    on_ = on;
    auto icon = iconView();
    if (!icon) return;
    if (animated) {
        animateCenterTo(*icon, endCenter(on), 0.3f);
    } else {
        icon->removeAnimation(kZYRPopKeyCenter);  // a glide still running would undo it
        icon->setCenter(endCenter(on));
    }
}

void ZYRSwitch::actionOn(bool on) {
    // Comes first so that the callback and the delegate find on() already changed.
    setOn(on, true);
    if (switchAction_) switchAction_(on);
    if (auto d = delegate()) d->ZYR_switchSwitchTo(*this, on);
}

void ZYRSwitch::tapGestureAction(ui::GestureRecognizer& g) {
    if (g.state() == ui::GestureState::Ended) actionOn(!on_);
}

bool ZYRSwitch::checkIsOn() const {
    auto icon = iconView();
    if (!icon) return on_;
    ui::Point mid = pointInCenter(*this);
    // An icon exactly in the middle counts as off.
    if (isHorizon()) return icon->center().x > mid.x;
    return icon->center().y > mid.y;
}

// The leading :: is needed; without it the method would call itself.
float ZYRSwitch::restrainValue(float v, float min, float max) { return ::restrainValue(v, min, max); }

void ZYRSwitch::setEnable(bool e) {
    enable_ = e;
    setUserInteractionEnabled(e);
    // Worked out from the noted alpha, not the current one, so disabling twice still gives half:
    // 0.8 becomes 0.4 and stays there.
    setAlpha(e ? originAlpha_ : originAlpha_ * 0.5);
}

void ZYRSwitch::panGestureAction(ui::PanGestureRecognizer& g) {
    auto icon = iconView();
    if (!icon) return;
    auto st = g.state();
    if (st == ui::GestureState::Began) isSwitching_ = true;
    ui::Point t = g.translationInView(this);
    ui::Rect f = frame(), k = icon->frame();
    if (isHorizon()) {
        float lo = float(k.width() / 2), hi = float(f.width() - k.width() / 2);
        // The translation counts from the start of the drag, so it is added to the resting end and
        // not to the last position. With ends at 10 and 50, a switch that is on and dragged by -15
        // shows 35; by -70 it is held at 10.
        float x = restrainValue(float((on_ ? hi : lo) + t.x), lo, hi);
        icon->setCenter({x, icon->center().y});
    } else {
        float lo = float(k.height() / 2), hi = float(f.height() - k.height() / 2);
        float y = restrainValue(float((on_ ? hi : lo) + t.y), lo, hi);
        icon->setCenter({icon->center().x, y});
    }
    if (st == ui::GestureState::Ended) {
        // Cleared before the calls below, since setOn() would otherwise return at once.
        isSwitching_ = false;
        bool n = checkIsOn();
        // The icon did not cross the middle; force makes it glide back although the state is the
        // same, and nobody is told.
        if (n == on_) setOn(n, true, true);
        else actionOn(n);
    } else if (st == ui::GestureState::Cancelled || st == ui::GestureState::Failed) {
        // A cancelled drag ends the switching phase too, so that later
        // programmatic changes are not ignored for ever; the knob goes back
        // to the end of the state it has.
        isSwitching_ = false;
        setOn(on_, true, true);
    }
}
