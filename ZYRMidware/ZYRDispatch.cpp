#include "ZYRMidware/ZYRDispatch.h"

#include "fnd/Format.h"
#include "fnd/Singleton.h"

std::shared_ptr<ZYRDispatch> ZYRDispatch::sharedInstance() { return fnd::singleton<ZYRDispatch>(); }

dispatch::QueuePtr ZYRDispatch::getDispatchQueueWithName(const std::string& name) {
    {
        std::lock_guard lock(mutex_);
        if (auto it = dispatchDict_.find(name); it != dispatchDict_.end()) return it->second->dispatchQueue();
    }
    // Made outside the lock: a new queue takes the queue and singleton
    // registries' locks. A caller that lost the race drops its unstarted queue.
    auto made = std::make_shared<ZYRDispatchObject>(name);
    std::shared_ptr<ZYRDispatchObject> entry;
    {
        std::lock_guard lock(mutex_);
        entry = dispatchDict_.try_emplace(name, std::move(made)).first->second;
    }
    return entry->dispatchQueue();
}

std::string ZYRDispatch::queueNameForClass(const std::string& className) {
    return fnd::format("%@_dispatch_queue", className);
}
