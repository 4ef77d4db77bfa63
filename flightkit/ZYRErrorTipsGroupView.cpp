/*
 * Shows a stack of short-lived tip cards on one overlay shared by the whole app. A push slides the
 * new card in at the top, moves the older ones down and drops those above the maximum, while a
 * repeating timer removes expired cards from the old end of the queue. The overlay must first be
 * placed in a view, as static pushes before that are dropped. All entry points that change the
 * stack expect the main thread.
 */
#include "flightkit/ZYRErrorTipsGroupView.h"

#include <algorithm>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "fnd/Clock.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"

namespace {

constexpr double kErrorTipsMoveDuration = 0.3;
constexpr double kErrorTipsPushOutDuration = 0.3;
constexpr double kErrorTipsExpireDuration = 0.5;
constexpr double kErrorTipsTimerInterval = 1.0;

// The one app-wide overlay, kept in the singleton registry so that a reset ends it.
struct ZYRErrorTipsSharedOverlay {
    std::shared_ptr<ZYRErrorTipsGroupView> view;
};

// Fades a card that has left the queue and takes it off the overlay.
void fadeOutTips(const std::shared_ptr<ZYRErrorTipsView>& card, double duration) {
    // The callback holds the card weakly, so the animation does not keep alive a card whose
    // overlay has already gone.
    std::weak_ptr<ZYRErrorTipsView> weak = card;
    animateAlphaTo(*card, 0.0f, static_cast<float>(duration), [weak](bool) {
        if (auto c = weak.lock()) c->removeFromSuperview();
    });
}

}  // namespace

ZYRErrorTipsGroupView::ZYRErrorTipsGroupView(const ui::Rect& frame) : ZYRView(frame) {
    setBackgroundColor(ui::Color::clear());
    setAlpha(1.0);
    // The overlay covers its whole parent, so it must let touches through to the controls beneath.
    setUserInteractionEnabled(false);
    // The destructor invalidates the timer, so `this` outlives every tick.
    hiddenTimer_ = fnd::Timer::scheduled(kErrorTipsTimerInterval, true, [this](fnd::Timer&) { hiddenLastTips(); });
}

ZYRErrorTipsGroupView::~ZYRErrorTipsGroupView() {
    if (hiddenTimer_) hiddenTimer_->invalidate();
}

std::shared_ptr<ZYRErrorTipsGroupView> ZYRErrorTipsGroupView::shared() {
    auto& registry = fnd::SingletonRegistry::instance();
    // Asks before getting, so that a mere query does not create the holder.
    if (!registry.exists<ZYRErrorTipsSharedOverlay>()) return nullptr;
    return registry.get<ZYRErrorTipsSharedOverlay>()->view;
}

void ZYRErrorTipsGroupView::placeInView(const std::shared_ptr<ui::View>& view) {
    ZYR_ASSERT_MAIN_THREAD();
    if (!view) return;
    auto holder = fnd::singleton<ZYRErrorTipsSharedOverlay>();
    const ui::Rect frame{0, 0, view->frame().width(), view->frame().height()};
    if (!holder->view) {
        holder->view = std::make_shared<ZYRErrorTipsGroupView>(frame);
        holder->view->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        view->addSubview(holder->view);
        return;
    }
    // Already in the right place: adding it again would needlessly change its order among its
    // siblings.
    if (holder->view->superviewPtr() == view.get()) return;
    // The holder keeps the overlay alive during the move, so cards on show travel along to the new
    // parent.
    holder->view->removeFromSuperview();
    holder->view->setFrame(frame);
    view->addSubview(holder->view);
}

unsigned ZYRErrorTipsGroupView::defaultDirection() {
    return UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad ? ZYRErrorTipsDirectionLeft
                                                                  : ZYRErrorTipsDirectionRight;
}

void ZYRErrorTipsGroupView::pushShared(unsigned type, const std::string& title,
                                       const std::optional<std::string>& content) {
    ZYR_ASSERT_MAIN_THREAD();
    // Before the flight screen has placed the overlay a push has nowhere to show.
    if (auto overlay = shared()) overlay->pushTipsWithType(type, title, content, defaultDirection());
}

void ZYRErrorTipsGroupView::pushErrorTips(const std::string& title, const std::optional<std::string>& content) {
    pushShared(ZYRErrorTipsTypeError, title, content);
}

void ZYRErrorTipsGroupView::pushNotifyTips(const std::string& title, const std::optional<std::string>& content) {
    pushShared(ZYRErrorTipsTypeNotice, title, content);
}

void ZYRErrorTipsGroupView::pushTipsWithType(unsigned type, const std::string& title,
                                             const std::optional<std::string>& content, unsigned direction) {
    ZYR_ASSERT_MAIN_THREAD();
    auto card = ZYRErrorTipsView::viewWithType(type, title, content);
    if (!card) return;
    const double w = card->frame().width();
    const double h = card->frame().height();
    // Sets the starting place just outside the final one, by the card's own height or width; an
    // unknown direction leaves the card where it is and it only fades in.
    switch (direction) {
        case ZYRErrorTipsDirectionTop: card->setFrame({0, -h, w, h}); break;
        case ZYRErrorTipsDirectionRight: card->setFrame({w, 0, w, h}); break;
        case ZYRErrorTipsDirectionLeft: card->setFrame({-w, 0, w, h}); break;
        default: break;
    }
    card->setAlpha(0.0);

    // The cards on screen move down under the new one, newest first.
    double y = h + intervalHeight_;
    for (unsigned i = tipsQueue_.count(); i-- > 0;) {
        auto old = tipsQueue_.objectAtIndex(i);
        if (!old) continue;
        const ui::Rect f = old->frame();
        animateFrameTo(*old, {0, y, f.width(), f.height()}, static_cast<float>(kErrorTipsMoveDuration));
        y += f.height() + intervalHeight_;
    }
    // A lowered maximum takes out every card above it, not only one.
    while (tipsQueue_.count() > 0 && tipsQueue_.count() >= std::max(maxTipsNum_, 1u)) {
        auto oldest = tipsQueue_.front();
        tipsQueue_.dequeue();
        if (oldest) fadeOutTips(oldest, kErrorTipsPushOutDuration);
    }
    addSubview(card);
    tipsQueue_.enqueue(card);
    animateFrameTo(*card, {0, 0, w, h}, static_cast<float>(kErrorTipsMoveDuration));
    animateAlphaTo(*card, 1.0f, static_cast<float>(kErrorTipsMoveDuration));
}

// Takes out at most one card per tick, so cards pushed together leave about a second apart.
void ZYRErrorTipsGroupView::hiddenLastTips() {
    ZYR_ASSERT_MAIN_THREAD();
    auto oldest = tipsQueue_.front();
    if (!oldest) return;
    // The monotonic clock keeps a change of the device's time from expiring cards early or holding
    // them.
    const double now = fnd::microsToSeconds(fnd::Clock::monotonicNow());
    if (now - oldest->showTime() < hiddenInterval_) return;
    tipsQueue_.dequeue();
    fadeOutTips(oldest, kErrorTipsExpireDuration);
}
