/*
 * Runs a state's step on its own queue and then tells the context which state follows. start
 * queues runStep, runStep calls the subclass's background, and next weighs the mission's interrupt
 * and restore channels against the state chosen by the step. executing_ is set from start until
 * background has returned, and it both blocks a second start and tells stop whether to wait.
 */
#include "VEKernel/Thumbnail/VEThumbState.h"

#include <string>

#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "dispatch/OperationQueue.h"

VEThumbState::VEThumbState(const std::shared_ptr<VEThumbnailContext>& context, const char* name, NextRule rule)
    : context_(context), name_(name), rule_(rule),
      queue_(std::make_unique<dispatch::OperationQueue>(std::string(name) + "_queue")) {}

// Defined here because the header only declares OperationQueue, and deleting it needs the full
// type.
VEThumbState::~VEThumbState() = default;

void VEThumbState::start() {
    // A step that executes is not doubled; one that has ended may be followed by itself.
    if (executing_.exchange(true)) return;
    // The operation holds the state weakly, so a queued step does not keep it alive and does
    // nothing once it has gone.
    queue_->addOperation([weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->runStep();
    });
}

void VEThumbState::runStep() {
    // The strong reference keeps the context alive for the whole step and the change of state
    // after it.
    const auto context = context_.lock();
    if (!context) {
        executing_ = false;
        return;
    }
    background(*context);
    // The completion: the step has stopped executing, so the context may stop
    // and restart this very state.
    executing_ = false;
    context->changeState(next());
}

void VEThumbState::stop() {
    // Never from the step itself: its completion runs after `executing_` is cleared.
    if (executing_) queue_->waitUntilAllOperationsAreFinished();
}

IVEThumbStatePtr VEThumbState::next() {
    const auto context = context_.lock();
    if (!context) return nullptr;
    if (rule_ == NextRule::Plain) return nextState();
    struct Choice {
        IVEThumbStatePtr state;
        bool decided = false;
        bool interrupted = false;
        IVEThumbStatePtr current, restore;
    };
    const Choice choice = context->withMission([&](VEThumbnailMission& m) {
        Choice c;
        // The interrupt comes before a cancelled mission's restore. It is only read here;
        // VEJudgeState clears it.
        if (m.channelOfInterrupt) {
            c.state = m.channelOfInterrupt;
            c.decided = c.interrupted = true;
        } else if (rule_ == NextRule::Cache && m.immediateRestore) {
            // Consumed under the lock, so one cancellation leads to one restore.
            m.immediateRestore = false;
            c.state = m.channelOfRestore;
            c.decided = true;
            c.current = m.currentState;
            c.restore = m.channelOfRestore;
        }
        return c;
    });
    if (!choice.decided) return nextState();
    if (rule_ == NextRule::Cache) {
        if (choice.interrupted) {
            ZYRLog("VEAppendToCacheState => freePulse");
        } else {
            ZYRLog("immediateRestore: %@ ==> %@", choice.current ? choice.current->name() : "(null)",
                   choice.restore ? choice.restore->name() : "(null)");
        }
    }
    return choice.state;
}

IVEThumbStatePtr VEThumbState::nextState() const {
    std::lock_guard lock(nextMutex_);
    // Null when no state was chosen or the chosen one has gone.
    return nextState_.lock();
}

void VEThumbState::setNextState(const IVEThumbStatePtr& state) {
    std::lock_guard lock(nextMutex_);
    nextState_ = state;
}

void VEThumbState::waitUntilIdle() { queue_->waitUntilAllOperationsAreFinished(); }
