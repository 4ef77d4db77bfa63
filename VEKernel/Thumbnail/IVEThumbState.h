#pragma once
// A state of the thumbnail machine: one short step per `start`, on a queue
// of its own; when the step has ended the context is handed `next`.

#include <memory>

class IVEThumbState {
public:
    virtual ~IVEThumbState() = default;
    // Runs one step unless one is executing.
    virtual void start() = 0;
    // Waits for an executing step.
    virtual void stop() = 0;
    // The state after the step (none ends the machine).
    virtual std::shared_ptr<IVEThumbState> next() = 0;
    // The class name, for the log.
    virtual const char* name() const = 0;
};

using IVEThumbStatePtr = std::shared_ptr<IVEThumbState>;
