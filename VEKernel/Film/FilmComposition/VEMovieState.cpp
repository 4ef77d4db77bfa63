/*
 * Runs a step's work as one queue operation and hands the chain to its successor. The operation
 * made by `prepare` enters at `privateBackground`, which lets the step work and name its successor
 * before `onComplete` switches the context. Each run needs a fresh `prepare`, since completion
 * drops the operation.
 */
#include "VEKernel/Film/FilmComposition/VEMovieState.h"

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "dispatch/OperationQueue.h"

void VEMovieState::prepare() {
    // Weak: the step holds its operation, and the queue holds it only until it has run.
    std::weak_ptr<VEMovieState> weak = weak_from_this();
    auto operation = std::make_shared<dispatch::Operation>([weak] {
        if (auto self = weak.lock()) self->privateBackground();
    });
    std::lock_guard lock(mutex_);
    background_ = std::move(operation);
}

std::shared_ptr<dispatch::Operation> VEMovieState::backgroundOperation() const {
    std::lock_guard lock(mutex_);
    return background_;
}

std::shared_ptr<VEMovieState> VEMovieState::nextState() const { return nextState_.lock(); }

void VEMovieState::setNextState(std::shared_ptr<VEMovieState> next) { nextState_ = next; }

void VEMovieState::privateBackground() {
    background();
    onComplete();
}

void VEMovieState::onComplete() {
    // Stays true when no operation is kept, so a run without `prepare` does not move the chain on.
    bool cancelled = true;
    {
        std::lock_guard lock(mutex_);
        if (background_) cancelled = background_->isCancelled();
        background_.reset();
    }
    if (cancelled) return;
    // Outside the lock: a step may be its own successor, and `prepare` takes the same mutex.
    if (auto c = context()) c->changeState(nextState());
}

bool VEMovieState::isCancelled() const {
    std::lock_guard lock(mutex_);
    return background_ && background_->isCancelled();
}
