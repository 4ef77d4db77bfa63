#pragma once
// An engine event: one run, started at once, its result told later.

class IVEEvent {
public:
    virtual ~IVEEvent() = default;
    virtual bool execute() = 0;
};
