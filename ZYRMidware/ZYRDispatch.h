#pragma once
// The application's registry of named serial queues, created on first use
// and kept for the life of the registry. Callers name their queue after
// their own class: "%@_dispatch_queue" (see queueNameForClass).

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ZYRMidware/ZYRDispatchObject.h"

class ZYRDispatch {
public:
    static std::shared_ptr<ZYRDispatch> sharedInstance();
    ZYRDispatch() = default;
    ZYRDispatch(const ZYRDispatch&) = delete;
    ZYRDispatch& operator=(const ZYRDispatch&) = delete;

    // The queue registered under the name, or a new serial queue labelled
    // with the name and registered under it.
    dispatch::QueuePtr getDispatchQueueWithName(const std::string& name);

    // "<className>_dispatch_queue".
    static std::string queueNameForClass(const std::string& className);

private:
    std::map<std::string, std::shared_ptr<ZYRDispatchObject>> dispatchDict_;
    std::mutex mutex_;
};
