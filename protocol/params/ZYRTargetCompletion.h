#pragma once
// A waiting party of a parameter: the object that asked (held weakly) and the
// block to call. An entry whose target has gone is dropped, never called.

#include <functional>
#include <memory>

class ZYRParamValue;

// Second argument of every parameter completion.
enum ParamState : unsigned {
    ParamStateSuccess = 1,  // the value arrived or the write was accepted
    ParamStateFailed = 2,   // the device answered with an error, or no value
    ParamStateTimeout = 3,  // timed out or cancelled
};

using ZYRParamCompletion = std::function<void(const std::shared_ptr<ZYRParamValue>& value, ParamState state)>;

class ZYRTargetCompletion {
public:
    ZYRTargetCompletion(const std::shared_ptr<void>& target, ZYRParamCompletion completion)
        : target_(target), targetAddress_(target.get()), completion_(std::move(completion)) {}

    const std::weak_ptr<void>& target() const { return target_; }
    // Identity of the target, also after it is gone.
    const void* targetAddress() const { return targetAddress_; }
    const ZYRParamCompletion& completion() const { return completion_; }
    bool isLive() const { return completion_ && !target_.expired(); }

private:
    std::weak_ptr<void> target_;
    const void* targetAddress_;
    ZYRParamCompletion completion_;
};
