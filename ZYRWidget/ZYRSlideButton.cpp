/*
 * Moves a thumb along a track with the finger and decides on release whether the slide counts.
 * awakeFromNib() attaches the pan recognizer to the icon, and panGestureAction() does the rest: it
 * moves the icon, stretches the "on" view to the icon's centre and, at the end, animates both to
 * one side. The delegate is called from the completion of the forward animation.
 */
#include "ZYRWidget/ZYRSlideButton.h"

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"

void ZYRSlideButton::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("slideIcon", slideIcon_);
    r.outlet("slideOffView", slideOffView_);
    r.outlet("slideOnView", slideOnView_);
}

void ZYRSlideButton::awakeFromNib() {
    ZYRView::awakeFromNib();
    auto icon = slideIcon();
    // Without an icon there is nothing to drag, so no recognizer is made.
    if (!icon) return;
    std::weak_ptr<ZYRSlideButton> weak = std::static_pointer_cast<ZYRSlideButton>(self());
    panGesture_ = std::make_shared<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        if (auto b = weak.lock()) b->panGestureAction(static_cast<ui::PanGestureRecognizer&>(g));
    });
    icon->addGestureRecognizer(panGesture_);
    if (auto on = slideOnView()) {
        ui::Rect f = on->frame();
        // At rest the "on" view ends at the middle of the thumb, as it does during a drag.
        on->setFrame({f.x(), f.y(), icon->frame().width() / 2, f.height()});
    }
}

bool ZYRSlideButton::initWithDefaultNib(fnd::Error* error) {
    if (!ZYRView::initWithDefaultNib(error)) return false;
    awakeFromNib();
    return true;
}

bool ZYRSlideButton::checkIsAction() const {
    auto icon = slideIcon();
    if (!icon) return false;
    // On a button 300 wide the centre must be beyond 180.
    return icon->center().x > 0.6 * static_cast<double>(frame().width());
}

void ZYRSlideButton::callbackAction() {
    if (auto d = delegate()) d->slideButtonAction(*this);
}

void ZYRSlideButton::panGestureAction(ui::PanGestureRecognizer& g) {
    auto icon = slideIcon();
    auto on = slideOnView();
    if (!icon) return;
    float W = static_cast<float>(frame().width());
    float w = static_cast<float>(icon->frame().width());
    // The translation counts from the start of the pan, so it is added to this fixed start and not
    // to the moving centre.
    if (g.state() == ui::GestureState::Began) startSlideX_ = static_cast<float>(icon->center().x);
    float tx = static_cast<float>(g.translationInView(this).x);
    // The limits keep the whole thumb on the track: for W = 300 and w = 60 its centre stays
    // between 30 and 270.
    float x = restrainValue(startSlideX_ + tx, w / 2, W - w / 2);
    icon->setCenter({x, icon->center().y});
    if (on) {
        ui::Rect f = on->frame();
        on->setFrame({f.x(), f.y(), icon->center().x, f.height()});
    }
    if (g.state() != ui::GestureState::Ended) return;
    if (checkIsAction()) {
        // Touches stop before the animation starts, so a second slide cannot report again.
        setUserInteractionEnabled(false);
        double c = icon->center().x;
        // The further the thumb already is, the shorter the glide: with W = 300 and w = 60, a
        // centre of 200 gives 0.3 * (1 - 100 / 270), about 0.19 s, and 270 gives 0.15 s.
        float d = static_cast<float>(0.3 * (1 - (c / 2) / (W - w / 2.0)));
        std::weak_ptr<ZYRSlideButton> weak = std::static_pointer_cast<ZYRSlideButton>(self());
        animateCenterTo(*icon, {W - w / 2, icon->center().y}, d, [weak](bool finished) {
            auto b = weak.lock();
            if (finished && b) b->callbackAction();
        });
        if (on) {
            ui::Rect f = on->frame();
            animateFrameTo(*on, {f.x(), f.y(), W, f.height()}, d);
        }
    } else {
        animateCenterTo(*icon, {w / 2, icon->center().y}, 0.3f);
        if (on) {
            ui::Rect f = on->frame();
            animateFrameTo(*on, {f.x(), f.y(), w / 2, f.height()}, 0.3f);
        }
    }
}
