#include "ZYRMidware/ZYRDispatch.h"

#include "fnd/Format.h"
#include "fnd/Singleton.h"

std::shared_ptr<ZYRDispatch> ZYRDispatch::sharedInstance() { return fnd::singleton<ZYRDispatch>(); }

dispatch::QueuePtr ZYRDispatch::getDispatchQueueWithName(const std::string& name) {
    std::shared_ptr<ZYRDispatchObject> entry;
    {
        std::lock_guard lock(mutex_);
        auto& slot = dispatchDict_[name];
        if (!slot) slot = std::make_shared<ZYRDispatchObject>(name);
        entry = slot;
    }
    return entry->dispatchQueue();
}

std::string ZYRDispatch::queueNameForClass(const std::string& className) {
    return fnd::format("%@_dispatch_queue", className);
}
