#pragma once
// One step of a composing run: its work runs as an operation on the movie
// context's compose queue and names the step that follows; a final step
// names none. Step objects are made once with the context and serve every run.

#include <memory>
#include <mutex>

namespace dispatch { class Operation; }
class VEMovieContext;

class VEMovieState : public std::enable_shared_from_this<VEMovieState> {
public:
    explicit VEMovieState(const std::shared_ptr<VEMovieContext>& context) : context_(context) {}
    virtual ~VEMovieState() = default;
    VEMovieState(const VEMovieState&) = delete;
    VEMovieState& operator=(const VEMovieState&) = delete;

    // A new operation that runs `privateBackground`, kept as the step's operation.
    void prepare();
    std::shared_ptr<dispatch::Operation> backgroundOperation() const;
    std::shared_ptr<VEMovieState> nextState() const;
    void setNextState(std::shared_ptr<VEMovieState> next);
    // The step's work; every step overrides it.
    virtual void background() {}
    // `background`, then `onComplete`.
    void privateBackground();
    // Unless the operation was cancelled, the context moves on to `nextState`.
    void onComplete();

    std::shared_ptr<VEMovieContext> context() const { return context_.lock(); }
    // The running operation's cancel flag (steps that wait check it).
    bool isCancelled() const;
    // Told by the context's cancel, on the cancelling thread, while the step
    // may be running: a step that waits wakes up and sees `isCancelled`.
    virtual void didCancel() {}

private:
    std::weak_ptr<VEMovieContext> context_;
    mutable std::mutex mutex_;  // background_: read by a cancel on another thread
    std::shared_ptr<dispatch::Operation> background_;
    // Weak: steps name themselves and each other, and the context owns them all.
    std::weak_ptr<VEMovieState> nextState_;
};
