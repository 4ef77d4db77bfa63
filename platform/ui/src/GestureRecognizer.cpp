/*
 * Keeps the state, tracked touches and action targets that concrete gesture recognizers build on.
 * A recognizer asks for a new state with setState; an installed arenaHook_ is handed the request
 * instead, otherwise commitState stores it and calls the targets. Location queries average the
 * tracked touches and fall back on the position saved when the last one was untracked. reset
 * clears touches and state for a next gesture.
 */
#include "ui/GestureRecognizer.h"

#include <algorithm>

#include "ui/View.h"

namespace ui {

GestureRecognizer::GestureRecognizer() = default;
GestureRecognizer::GestureRecognizer(Action action) { addTarget(std::move(action)); }
GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(Action action, const void* target) {
    if (action) targets_.push_back({std::move(action), target});
}

// A null target clears the whole list, including entries added with a target of their own.
void GestureRecognizer::removeTarget(const void* target) {
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(),
                                  [&](const Target& t) { return !target || t.target == target; }),
                   targets_.end());
}

void GestureRecognizer::setState(GestureState s) {
    if (arenaHook_) arenaHook_(*this, s);
    else commitState(s);
}

void GestureRecognizer::commitState(GestureState s) {
    pendingState_ = GestureState::Possible;
    // Changed may follow itself, since every move is reported; another state asked for twice in a
    // row acts once.
    if (state_ == s && s != GestureState::Changed) return;
    state_ = s;
    if (s == GestureState::Began || s == GestureState::Changed || s == GestureState::Ended ||
        s == GestureState::Cancelled)
        sendActions();
}

void GestureRecognizer::sendActions() {
    // An action may drop the last outside reference to this recognizer. The object must be owned
    // by a shared_ptr.
    auto keep = shared_from_this();
    // Actions may add or remove targets, so the loop walks a copy; a target removed midway is
    // still called this round.
    auto copy = targets_;
    for (auto& t : copy) t.action(*this);
}

void GestureRecognizer::setEnabled(bool e) {
    enabled_ = e;
    if (!e) {
        if (state_ == GestureState::Began || state_ == GestureState::Changed) commitState(GestureState::Cancelled);
        // An idle recognizer stays ready: it takes touches again once enabled.
        else if (state_ == GestureState::Possible && !touches_.empty()) commitState(GestureState::Failed);
    }
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
    if (other && other.get() != this) requireFail_.push_back(other);
}

Point GestureRecognizer::locationInView(const View* view) const {
    // lastLocation_ is in window coordinates and is converted when this recognizer has a view and
    // one is passed in; without a saved location the result is the origin.
    if (touches_.empty()) return lastLocation_ ? view_ && view ? view->convertPointFrom(*lastLocation_, nullptr)
                                                               : *lastLocation_
                                               : Point{};
    double x = 0, y = 0;
    for (auto& t : touches_) {
        Point p = t->locationInView(view);
        x += p.x;
        y += p.y;
    }
    return {x / double(touches_.size()), y / double(touches_.size())};
}

Point GestureRecognizer::locationOfTouch(std::size_t i, const View* view) const {
    if (i >= touches_.size()) return {};
    return touches_[i]->locationInView(view);
}

void GestureRecognizer::touchesBegan(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesMoved(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesEnded(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    if (state_ == GestureState::Began || state_ == GestureState::Changed) setState(GestureState::Cancelled);
    else if (state_ == GestureState::Possible) setState(GestureState::Failed);
}

void GestureRecognizer::reset() {
    touches_.clear();
    state_ = GestureState::Possible;
    pendingState_ = GestureState::Possible;
}

void GestureRecognizer::ignoreTouch(const Touch& t) {
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [&](const TouchPtr& x) { return x->identifier() == t.identifier(); }),
                   touches_.end());
}

void GestureRecognizer::trackTouch(const TouchPtr& t) {
    for (auto& x : touches_)
        if (x == t) return;
    touches_.push_back(t);
}

void GestureRecognizer::untrackTouch(const TouchPtr& t) {
    // Saved before the sole remaining touch leaves the list, so later queries still have a point.
    if (touches_.size() == 1 && touches_.front() == t) lastLocation_ = t->windowLocation();
    touches_.erase(std::remove(touches_.begin(), touches_.end(), t), touches_.end());
}

}  // namespace ui
