/*
 * Turns requests on views and layers into animations filed under fixed keys, so two requests that
 * share a key, such as a spring and a timed scale, replace each other. The finished flag carries
 * the outcome, and the code relies on it: a hide that was replaced leaves the view visible, and a
 * broken flashing chain stops. Text colour takes a separate route, a timer that steps a map of
 * running labels. The text and image cross-fades put a temporary copy with the old content over
 * the original and fade the two in opposite directions.
 */
#include "ZYRWidget/ZYRPopAnimation.h"

#include <map>
#include <utility>
#include <vector>

#include "fnd/Clock.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "ZYRWidget/ZYRLabel.h"

namespace {

// An empty completion is not wrapped, because calling an empty std::function throws.
void attach(ui::Animation& a, ZYRPopCompletion completion) {
    if (completion) a.completion = [completion](bool finished) { completion(finished); };
}

void addToView(ui::View& view, const std::shared_ptr<ui::PropertyAnimation>& a, const char* key) {
    view.addAnimation(a, key);
}

// Text colour is a label's own value, not a layer's: a small keyed stepper
// on the main run loop drives it, with the engine's rules (replacement
// completes the old animation with finished false).
class TextColorAnimator {
public:
    static TextColorAnimator& shared() {
        static TextColorAnimator a;
        return a;
    }
    // Starts from the colour the label has now, so a new target given halfway through a change
    // continues without a jump. Completions are posted to the main run loop and not called here,
    // so a caller never hears back before add returns; a replaced animation's false is posted
    // ahead of an immediate true.
    void add(ui::Label& label, ui::Color to, double duration, ZYRPopCompletion completion) {
        Entry e;
        // Held weakly, so a running colour change does not keep its label alive.
        e.label = std::static_pointer_cast<ui::Label>(label.self());
        e.from = label.textColor();
        e.to = to;
        e.start = fnd::Clock::monotonicNow();
        e.duration = duration;
        e.completion = std::move(completion);
        auto it = running_.find(&label);
        if (it != running_.end()) {
            auto old = std::move(it->second.completion);
            running_.erase(it);
            if (old) fnd::RunLoop::main().perform([old] { old(false); });
        }
        // Nothing to step, and tick would divide by this duration.
        if (duration <= 0) {
            label.setTextColor(to);
            if (e.completion) {
                auto c = e.completion;
                fnd::RunLoop::main().perform([c] { c(true); });
            }
            return;
        }
        // The entry goes in before the timer is ensured, as tick shuts the timer down when the map
        // is empty.
        running_[&label] = std::move(e);
        ensureTimer();
    }
    // Stops the label's colour where it is; the completion hears finished false.
    void stop(const ui::Label& label) {
        auto it = running_.find(&label);
        if (it == running_.end()) return;
        auto old = std::move(it->second.completion);
        running_.erase(it);
        if (old) fnd::RunLoop::main().perform([old] { old(false); });
    }
    // Drops the entries without calling their completions and stops the timer, so no tick follows
    // until the next add.
    void reset() {
        running_.clear();
        if (timer_) timer_->invalidate();
        timer_.reset();
    }

private:
    struct Entry {
        std::weak_ptr<ui::Label> label;
        ui::Color from, to;
        fnd::Micros start = 0;
        double duration = 0;
        ZYRPopCompletion completion;
    };
    // One repeating timer, 60 ticks a second, serves all the labels; it exists only while
    // something is running.
    void ensureTimer() {
        if (timer_ && timer_->isValid()) return;
        timer_ = fnd::Timer::scheduledOn(fnd::RunLoop::main(), 1.0 / 60, true, [this](fnd::Timer&) { tick(); });
    }
    // Progress comes from elapsed time and not from a count of ticks, so late ticks do not
    // lengthen the change. With a duration of 0.5 seconds, a tick 0.25 seconds after the start
    // gives t = 0.5.
    void tick() {
        fnd::Micros now = fnd::Clock::monotonicNow();
        std::vector<ZYRPopCompletion> done;
        for (auto it = running_.begin(); it != running_.end();) {
            auto l = it->second.label.lock();
            // The label is gone: its entry is dropped and its completion is not called.
            if (!l) {
                it = running_.erase(it);
                continue;
            }
            double t = fnd::microsToSeconds(now - it->second.start) / it->second.duration;
            if (t >= 1) {
                // Sets the exact target, since the last tick usually lands past the end and is not
                // interpolated.
                l->setTextColor(it->second.to);
                if (it->second.completion) done.push_back(it->second.completion);
                it = running_.erase(it);
                continue;
            }
            double e = ui::TimingFunction::easeInEaseOut().evaluate(t);
            l->setTextColor(it->second.from.lerp(it->second.to, e));
            ++it;
        }
        // The timer is cleared before the completions run, so a completion that starts a new
        // colour change gets a fresh timer from ensureTimer.
        if (running_.empty() && timer_) {
            timer_->invalidate();
            timer_.reset();
        }
        // Called after the loop because a completion may call add or stop, which change running_
        // and could invalidate the iterator.
        for (auto& c : done) c(true);
    }
    std::map<const ui::Label*, Entry> running_;
    std::shared_ptr<fnd::Timer> timer_;
};

// Constructing one registers the hook that clears the shared animator when the singletons are
// reset.
struct ResetHook {
    ResetHook() {
        fnd::SingletonRegistry::instance().addResetHook([] { TextColorAnimator::shared().reset(); });
    }
};

}  // namespace

std::shared_ptr<ui::BasicAnimation> zyrBasicAnimation(const std::string& keyPath, std::optional<ui::AnimValue> from,
                                                      ui::AnimValue to, double duration, ui::TimingFunction timing) {
    auto a = ui::BasicAnimation::make(keyPath, std::move(from), std::move(to), duration, timing);
    // The functions below do not set the end value themselves; they depend on the animation
    // writing it to the model. flashStep also reads the written alpha to pick its next direction.
    a->writesModel = true;
    return a;
}

std::shared_ptr<ui::SpringAnimation> zyrSpringAnimation(const std::string& keyPath, std::optional<ui::AnimValue> from,
                                                        ui::AnimValue to, double bounciness, double speed) {
    auto a = ui::SpringAnimation::make(keyPath, std::move(from), std::move(to), bounciness, speed);
    a->writesModel = true;
    return a;
}

// ---------------------------------------------------------------- views

void springScaleTo(ui::View& view, ui::Size scale, float bounciness, float speed, ZYRPopCompletion completion) {
    auto a = zyrSpringAnimation("transform.scale", std::nullopt, scale, bounciness, speed);
    attach(*a, std::move(completion));
    addToView(view, a, kZYRPopKeyScale);
}
void springScaleTo(ui::View& view, ui::Size scale, ZYRPopCompletion completion) {
    springScaleTo(view, scale, kZYRPopSpringBounciness, kZYRPopSpringSpeed, std::move(completion));
}
void springRotateTo(ui::View& view, float angle, float bounciness, float speed, ZYRPopCompletion completion) {
    auto a = zyrSpringAnimation("transform.rotation.z", std::nullopt, double(angle), bounciness, speed);
    attach(*a, std::move(completion));
    view.layer()->addAnimation(a, kZYRPopKeyRotate);
}
void springRotateTo(ui::View& view, float angle, ZYRPopCompletion completion) {
    springRotateTo(view, angle, kZYRPopSpringBounciness, kZYRPopSpringSpeed, std::move(completion));
}
// Shared by setHidden, flashing and the cross-fades. They use one key, so the latest of them takes
// over the view's alpha.
void animateAlphaTo(ui::View& view, float alpha, float duration, ZYRPopCompletion completion) {
    auto a = zyrBasicAnimation("alpha", std::nullopt, double(alpha), duration);
    attach(*a, std::move(completion));
    addToView(view, a, kZYRPopKeyAlpha);
}
void animateScaleFrom(ui::View& view, ui::Size from, ui::Size to, float duration, ZYRPopCompletion completion) {
    auto a = zyrBasicAnimation("transform.scale", from, to, duration);
    attach(*a, std::move(completion));
    addToView(view, a, kZYRPopKeyScale);
}
void animateScaleTo(ui::View& view, ui::Size to, float duration, ZYRPopCompletion completion) {
    auto a = zyrBasicAnimation("transform.scale", std::nullopt, to, duration);
    attach(*a, std::move(completion));
    addToView(view, a, kZYRPopKeyScale);
}
void animateRotateTo(ui::View& view, float angle, float duration, ZYRPopCompletion completion) {
    // Both view forms go through the layer form, so rotations share one key and one lookup of the
    // timing name.
    animateRotateTo(*view.layer(), angle, duration, "easeInEaseOut", std::move(completion));
}
void animateRotateTo(ui::View& view, float angle, float duration, const std::string& timeFunction,
                     ZYRPopCompletion completion) {
    animateRotateTo(*view.layer(), angle, duration, timeFunction, std::move(completion));
}
void animateFrameTo(ui::View& view, const ui::Rect& frame, float duration, ZYRPopCompletion completion) {
    auto a = zyrBasicAnimation("frame", std::nullopt, frame, duration);
    attach(*a, std::move(completion));
    addToView(view, a, kZYRPopKeyFrame);
}
void animateCenterTo(ui::View& view, ui::Point center, float duration, ZYRPopCompletion completion) {
    auto a = zyrBasicAnimation("center", std::nullopt, center, duration);
    attach(*a, std::move(completion));
    addToView(view, a, kZYRPopKeyCenter);
}
// Reaches the frame r through the layer's bounds and position instead of the frame property. The
// bounds keep their origin and take only the size of r. The completion belongs to the bounds
// animation alone, so it is called once.
void animateFrameByBoundsTo(ui::View& view, const ui::Rect& r, float duration, ZYRPopCompletion completion) {
    ui::Rect b = view.bounds();
    auto a = zyrBasicAnimation("bounds", std::nullopt, ui::Rect(b.origin, r.size), duration);
    attach(*a, std::move(completion));
    addToView(view, a, kZYRPopKeyBounds);
    ui::Point anchor = view.layer()->anchorPoint();
    // The position is where the anchor point falls inside r: for r at (10, 20) sized 100 by 40 and
    // an anchor of (0.5, 0.5) it is (60, 40).
    ui::Point pos{r.x() + r.width() * anchor.x, r.y() + r.height() * anchor.y};
    view.layer()->addAnimation(zyrBasicAnimation("position", std::nullopt, pos, duration), kZYRPopKeyPosition);
}
void animateSizeTo(ui::View& view, ui::Size size, float duration, ZYRPopCompletion completion) {
    auto a = zyrBasicAnimation("bounds.size", std::nullopt, size, duration);
    attach(*a, std::move(completion));
    addToView(view, a, kZYRPopKeySize);
}
void animateBorderColorTo(ui::View& view, ui::Color color, float duration, ZYRPopCompletion completion) {
    auto a = zyrBasicAnimation("borderColor", std::nullopt, color, duration);
    attach(*a, std::move(completion));
    view.layer()->addAnimation(a, kZYRPopKeyBorderColor);
}
void animateBgColorTo(ui::View& view, ui::Color color, float duration, ZYRPopCompletion completion) {
    // A view without a background colour gets a clear one first, so there is a colour to animate
    // from.
    if (!view.backgroundColor()) view.setBackgroundColor(ui::Color::clear());
    auto a = zyrBasicAnimation("backgroundColor", std::nullopt, color, duration);
    attach(*a, std::move(completion));
    addToView(view, a, kZYRPopKeyBgColor);
}
void animatePosition(ui::View& view, ui::Point position, float duration, ZYRPopCompletion) {
    view.layer()->addAnimation(zyrBasicAnimation("position", std::nullopt, position, duration), kZYRPopKeyPosition);
}

// ---------------------------------------------------------------- show and hide

void setHidden(ui::View& view, bool hidden, ZYRPopTransitionType type) {
    setHidden(view, hidden, 0.3, type, nullptr);
}
void setHidden(ui::View& view, bool hidden, ZYRPopTransitionType type, std::function<void()> completion) {
    setHidden(view, hidden, 0.3, type, std::move(completion));
}

// Combines up to three effects: scale, slide and fade. The fade bit is not tested, as the alpha
// changes for every nonzero type; a type of 0 leaves the view untouched. Scale, translation and
// alpha run under separate keys, so they play together and a reverse call replaces each one in
// mid-course.
void setHidden(ui::View& view, bool hidden, double d, ZYRPopTransitionType type, std::function<void()> completion) {
    if (type == 0) return;
    if (type & ZYRPopTransitionScale) {
        double s = hidden ? 0.3 : 1.0;
        if (d > 0) animateScaleTo(view, {s, s}, static_cast<float>(d));
        else view.setTransform(ui::AffineTransform::scale(s, s));
    }
    constexpr unsigned kSlide = ZYRPopTransitionLeft | ZYRPopTransitionRight | ZYRPopTransitionUp | ZYRPopTransitionDown;
    if (type & kSlide) {
        double tx = 0, ty = 0;
        // Showing keeps both offsets at 0, so the view slides back to its own place whatever the
        // direction bit.
        if (hidden) {
            ui::Rect b = view.layer()->bounds();
            unsigned h = type & (ZYRPopTransitionLeft | ZYRPopTransitionRight);
            unsigned v = type & (ZYRPopTransitionUp | ZYRPopTransitionDown);
            // Opposite bits together match neither test and give no movement on that axis. Hiding
            // a 100 by 40 view with left and up gives (-100, -40).
            if (h == ZYRPopTransitionLeft) tx = -b.width();
            else if (h == ZYRPopTransitionRight) tx = b.width();
            if (v == ZYRPopTransitionUp) ty = -b.height();
            else if (v == ZYRPopTransitionDown) ty = b.height();
        }
        if (d > 0) {
            view.layer()->addAnimation(zyrBasicAnimation("transform.translation", std::nullopt, ui::Size(tx, ty), d),
                                       kZYRPopKeyTranslationXY);
        } else {
            view.setTransform(ui::AffineTransform::translation(tx, ty));
        }
    }
    if (d <= 0) {
        if (hidden) {
            view.setHidden(true);
            // The alpha goes to 0 along with the hidden flag, so a later animated show has a
            // transparent view to fade in from.
            view.setAlpha(0);
        } else {
            view.setAlpha(1);
            view.setHidden(false);
        }
        return;
    }
    if (!hidden) {
        // Cleared before the fade starts, otherwise the fade in would not be seen.
        view.setHidden(false);
        animateAlphaTo(view, 1, static_cast<float>(d), [completion](bool finished) {
            if (finished && completion) completion();
        });
    } else {
        // The callback holds the view so that it still exists when the fade ends and the hidden
        // flag is set.
        auto strong = view.self();
        animateAlphaTo(view, 0, static_cast<float>(d), [strong, completion](bool finished) {
            // A show that begins during the fade replaces this animation under the alpha key.
            // Setting the flag then would hide a view that is on its way back.
            if (!finished) return;
            strong->setHidden(true);
            if (completion) completion();
        });
    }
}

namespace {
// Plays one half of the flash, and its completion starts the opposite half, so a full cycle lasts
// two intervals: 1 second for an interval of 0.5. The chain ends when the view is gone or when a
// step is removed or replaced. The weak pointer keeps the endless chain from holding the view
// alive.
void flashStep(const std::weak_ptr<ui::View>& weak, double from, double to, double interval) {
    auto v = weak.lock();
    if (!v) return;
    auto a = zyrBasicAnimation("alpha", from, to, interval);
    a->completion = [weak, interval](bool finished) {
        if (!finished) return;
        auto view = weak.lock();
        if (!view) return;
        // The alpha left by the finished step tells the direction: after 0 to 1 it reads 1, so the
        // next step fades out.
        if (view->alpha() > 0.5) flashStep(weak, 1.0, 0.0, interval);
        else flashStep(weak, 0.0, 1.0, interval);
    };
    v->addAnimation(a, kZYRPopKeyAlpha);
}
}  // namespace

void startFlashingWithTimerInterval(ui::View& view, double interval) {
    view.setHidden(false);
    flashStep(view.self(), 0.0, 1.0, interval);
}

void stopFlashing(ui::View& view) {
    // Removing the running step completes it with finished false, which breaks the chain before
    // the final fade to 0. The view ends transparent, but its hidden flag is not set.
    view.removeAnimation(kZYRPopKeyAlpha);
    animateAlphaTo(view, 0, 0.3f);
}

void stopAllAnimations(ui::View& view) {
    auto& layer = *view.layer();
    // What is on screen now, read before any removal refreshes the others.
    std::vector<std::pair<std::string, ui::AnimValue>> shown;
    std::vector<std::string> keys;
    for (const auto& key : layer.animationKeys()) {
        auto a = std::dynamic_pointer_cast<ui::PropertyAnimation>(layer.animationForKey(key));
        // Animations that are not property animations have no key path to read back, so they stay
        // in place.
        if (!a) continue;
        keys.push_back(key);
        if (auto v = layer.valueForKeyPath(a->keyPath, true)) shown.emplace_back(a->keyPath, *v);
    }
    for (const auto& key : keys) layer.removeAnimation(key);
    // Writes the captured values back after the last removal, so the view rests where it was seen
    // and not at a start or end value.
    for (const auto& [keyPath, value] : shown) layer.setValueForKeyPath(keyPath, value);
    // The colour change of a label is not among the layer's animations, so it is stopped
    // separately.
    if (auto* label = dynamic_cast<ui::Label*>(&view)) TextColorAnimator::shared().stop(*label);
}

// ---------------------------------------------------------------- layers

void animateRotateTo(ui::Layer& layer, float angle, float duration, ZYRPopCompletion completion) {
    animateRotateTo(layer, angle, duration, "easeInEaseOut", std::move(completion));
}
void animateRotateTo(ui::Layer& layer, float angle, float duration, const std::string& timeFunction,
                     ZYRPopCompletion completion) {
    // A timing name that is not known falls back to ease in, ease out.
    auto timing = ui::TimingFunction::named(timeFunction).value_or(ui::TimingFunction::easeInEaseOut());
    auto a = zyrBasicAnimation("transform.rotation.z", std::nullopt, double(angle), duration, timing);
    attach(*a, std::move(completion));
    layer.addAnimation(a, kZYRPopKeyRotate);
}

// ---------------------------------------------------------------- labels

void animateTextColorTo(ui::Label& label, ui::Color color, float duration, ZYRPopCompletion completion) {
    // A function-local static, so the reset hook is registered once, on the first use.
    static ResetHook hook;
    TextColorAnimator::shared().add(label, color, duration, std::move(completion));
}

void changeText(ui::Label& label, const std::string& text, unsigned type, float duration) {
    // A ZYRLabel goes through its own changeText for the checks on unchanged text and hidden
    // state. That method calls changeTextOfLabel and not this function, which would send it
    // straight back.
    if (auto* z = dynamic_cast<ZYRLabel*>(&label)) {
        z->changeText(text, type, duration);
        return;
    }
    changeTextOfLabel(label, text, type, duration);
}

// The copy takes over the label's place and old text while the label itself, already holding the
// new text, fades in beneath it. Callers that read the label's text during the animation therefore
// get the new value.
void changeTextOfLabel(ui::Label& label, const std::string& text, unsigned type, float duration) {
    auto parent = label.superview();
    // Without a superview there is nowhere to put the copy, so the text changes at once.
    if (type == 0 || !parent) {
        label.setText(text);
        return;
    }
    std::shared_ptr<ui::Label> temp;
    if (dynamic_cast<ZYRLabel*>(&label)) {
        auto z = std::make_shared<ZYRLabel>(label.frame());
        z->layer()->setShadowRadius(label.layer()->shadowRadius());
        z->layer()->setShadowColor(label.layer()->shadowColor());
        z->layer()->setShadowOffset(label.layer()->shadowOffset());
        z->layer()->setShadowOpacity(label.layer()->shadowOpacity());
        temp = z;
    } else {
        temp = std::make_shared<ui::Label>(label.frame());
    }
    temp->setFont(label.font());
    temp->setTextAlignment(label.textAlignment());
    temp->setTextColor(label.textColor());
    temp->setBackgroundColor(ui::Color::clear());
    // The old text must be copied before the label receives the new one below.
    temp->setText(label.text());
    temp->setAlpha(1);
    temp->setHidden(false);
    temp->setLineBreakMode(ui::LineBreakMode::Clip);
    parent->insertSubviewAbove(temp, &label);
    label.setText(text);
    label.setAlpha(0);
    // The lowest bit adds scaling: the old text shrinks from 1 to 0.01 while the new grows from
    // 0.1 to 1. Other nonzero types only fade.
    if (type & 0x1) {
        animateScaleFrom(*temp, {1, 1}, {0.01, 0.01}, duration);
        animateScaleFrom(label, {0.1, 0.1}, {1, 1}, duration);
    }
    animateAlphaTo(label, 1, duration);
    std::weak_ptr<ui::Label> weakTemp = temp;
    // The finished flag is ignored, so the copy leaves its parent even when its fade is cut short.
    // The weak pointer avoids a cycle in which the copy's own animation would hold the copy.
    animateAlphaTo(*temp, 0, duration, [weakTemp](bool) {
        if (auto t = weakTemp.lock()) t->removeFromSuperview();
    });
}

// ---------------------------------------------------------------- image views

void changeImage(ui::ImageView& view, ui::ImagePtr image, unsigned type) {
    auto parent = view.superview();
    if (type == 0 || !parent) {
        view.setImage(std::move(image));
        return;
    }
    auto temp = std::make_shared<ui::ImageView>(view.frame());
    temp->setImage(view.image());
    // The copy takes the view's present alpha, so a translucent image does not brighten when the
    // swap starts.
    temp->setAlpha(view.alpha());
    temp->setContentMode(view.contentMode());
    parent->addSubview(temp);
    view.setImage(std::move(image));
    view.setAlpha(0);
    if (type & 0x1) animateScaleFrom(*temp, {1, 1}, {0.01, 0.01}, 0.3f);
    animateAlphaTo(view, 1, 0.3f);
    std::weak_ptr<ui::ImageView> weakTemp = temp;
    animateAlphaTo(*temp, 0, 0.3f, [weakTemp](bool) {
        if (auto t = weakTemp.lock()) t->removeFromSuperview();
    });
}
