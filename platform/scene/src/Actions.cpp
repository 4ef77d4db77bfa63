/*
 * Advances actions over a shared time budget. A step takes the seconds left by reference, and
 * actions that last some time subtract what they used, so a sequence passes the remainder to its
 * next action within the same frame. Starting an action captures the target's state, so start must
 * come before step.
 */
#include "scene/Actions.h"

#include <algorithm>

#include "scene/Animation.h"

namespace scene {

// With duration 1, elapsed 0.75 and 0.5 seconds given, it uses 0.25, leaves 0.25 and updates with
// fraction 1. A zero duration finishes at once, also with fraction 1.
bool IntervalAction::step(double& seconds) {
    double need = duration_ - elapsed_;
    double used = std::min(std::max(seconds, 0.0), need);
    elapsed_ += used;
    seconds -= used;
    bool done = elapsed_ >= duration_;
    update(duration_ > 0 ? std::min(1.0, elapsed_ / duration_) : 1.0);
    return done;
}

void AnimateTrack::update(double fraction) {
    if (Animation* a = target_ ? target_->animation() : nullptr) a->setTrackPosition(track_, float(fraction));
}

void CrossFadeTracks::start(Node& target) {
    IntervalAction::start(target);
    Animation* a = target.animation();
    fromWeight_ = a ? a->blendingWeight(from_) : 0;
    // What was shown stays shown: the weight moves over in full.
    if (fromWeight_ <= 0) fromWeight_ = 1;
}

void CrossFadeTracks::update(double fraction) {
    Animation* a = target_ ? target_->animation() : nullptr;
    if (!a) return;
    a->setBlendingWeight(from_, float(fromWeight_ * (1 - fraction)));
    a->setBlendingWeight(to_, float(fromWeight_ * fraction));
}

void MoveTo::start(Node& target) {
    IntervalAction::start(target);
    begin_ = target.location();
}

void MoveTo::update(double fraction) {
    if (!target_) return;
    auto f = float(fraction);
    target_->setLocation({begin_.x + (end_.x - begin_.x) * f, begin_.y + (end_.y - begin_.y) * f,
                          begin_.z + (end_.z - begin_.z) * f});
}

// Leaves the seconds untouched, so a sequence goes on to the next action in the same step.
bool CallFunc::step(double& /*seconds*/) {
    if (fn_) fn_();
    return true;
}

void Sequence::start(Node& target) {
    Action::start(target);
    index_ = 0;
    if (!actions_.empty() && actions_[0]) actions_[0]->start(target);
}

bool Sequence::step(double& seconds) {
    while (index_ < actions_.size()) {
        if (!actions_[index_] || actions_[index_]->step(seconds)) {
            ++index_;
            // Started only when reached, so a move begins where the previous one left the node.
            if (index_ < actions_.size() && actions_[index_]) actions_[index_]->start(*target_);
            continue;
        }
        return false;
    }
    return true;
}

double Sequence::duration() const {
    double d = 0;
    for (auto& a : actions_)
        if (a) d += a->duration();
    return d;
}

void RepeatForever::start(Node& target) {
    Action::start(target);
    if (action_) action_->start(target);
}

bool RepeatForever::step(double& seconds) {
    if (!action_) return true;
    // An action of no duration runs once a step, not endlessly within one.
    bool instant = action_->duration() <= 0;
    // A 0.5 second action given 1.25 seconds completes twice and is 0.25 into its third run.
    while (action_->step(seconds)) {
        action_->start(*target_);
        if (instant || seconds <= 0) break;
    }
    seconds = 0;
    return false;
}

}  // namespace scene
