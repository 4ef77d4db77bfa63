#pragma once
// One registered dispatch queue of ZYRDispatch.

#include <string>

#include "dispatch/Dispatch.h"

class ZYRDispatchObject {
public:
    // The name is the queue's label; a serial queue unless asked otherwise.
    explicit ZYRDispatchObject(const std::string& name, dispatch::QueueKind type = dispatch::QueueKind::Serial);

    const dispatch::QueuePtr& dispatchQueue() const { return dispatchQueue_; }

private:
    const dispatch::QueuePtr dispatchQueue_;
};
