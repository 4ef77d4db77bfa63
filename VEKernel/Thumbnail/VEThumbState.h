#pragma once
// What every thumbnail state shares: the context (weak), an operation queue
// of its own, the step that runs on it and the state chosen to follow. The
// step's completion hands `next` to the context's `changeState`, after the
// step has stopped executing, so a state may follow itself.

#include <atomic>
#include <memory>
#include <mutex>

#include "VEKernel/Thumbnail/IVEThumbState.h"

namespace dispatch { class OperationQueue; }
class VEThumbnailContext;

class VEThumbState : public IVEThumbState, public std::enable_shared_from_this<VEThumbState> {
public:
    // How `next` chooses.
    enum class NextRule {
        // The interrupt when set, else `nextState` (the pass states).
        Pass,
        // The interrupt when set ("VEAppendToCacheState => freePulse"), else
        // the restore state when the mission was cancelled, else `nextState`.
        Cache,
        // `nextState` only (the judge, the photo movie).
        Plain,
    };

    VEThumbState(const std::shared_ptr<VEThumbnailContext>& context, const char* name, NextRule rule);
    ~VEThumbState() override;

    void start() override;
    void stop() override;
    IVEThumbStatePtr next() override;
    const char* name() const override { return name_; }

    bool isExecuting() const { return executing_.load(); }
    IVEThumbStatePtr nextState() const;
    void setNextState(const IVEThumbStatePtr& state);
    // Blocks until no step waits or runs (tests; not from a step).
    void waitUntilIdle();

protected:
    // One step; it sets `nextState` before it returns. Runs only while the
    // context lives.
    virtual void background(VEThumbnailContext& context) = 0;
    std::shared_ptr<VEThumbnailContext> context() const { return context_.lock(); }

private:
    void runStep();

    std::weak_ptr<VEThumbnailContext> context_;
    const char* name_;
    NextRule rule_;
    std::atomic<bool> executing_{false};
    mutable std::mutex nextMutex_;
    std::weak_ptr<IVEThumbState> nextState_;  // a sibling: the context owns every state
    std::unique_ptr<dispatch::OperationQueue> queue_;  // last: joined before the rest goes
};
