#pragma once
// One listener record of the pack manager: a weakly held target, the block
// to call with each received packet of the listened class (or a subclass).
// The block is called on the main thread.

#include <atomic>
#include <functional>
#include <memory>

#include "protocol/frame/ZYRBasePack.h"

using ZYRPackListenBlock = std::function<void(const ZYRPackPtr& pack)>;

class ZYRPackTargetBlock {
public:
    ZYRPackTargetBlock(const std::shared_ptr<void>& target, ZYRPackListenBlock block, const ZYRPackClass& listenClass)
        : ZYRPackTargetBlock(target, std::move(block), listenClass, listenClass) {}
    // A record heard on behalf of a listener registered for another class
    // (the flight controller's copy of a radio display record).
    ZYRPackTargetBlock(const std::shared_ptr<void>& target, ZYRPackListenBlock block, const ZYRPackClass& listenClass,
                       const ZYRPackClass& registeredClass)
        : target_(target),
          targetAddress_(target.get()),
          block_(std::move(block)),
          listenClass_(&listenClass),
          registeredClass_(&registeredClass) {}

    const std::weak_ptr<void>& target() const { return target_; }
    // The target's address, for removal by identity (also after it is gone).
    const void* targetAddress() const { return targetAddress_; }
    const ZYRPackListenBlock& block() const { return block_; }
    const ZYRPackClass& listenClass() const { return *listenClass_; }
    // The class the caller registered (differs from listenClass for an alias).
    const ZYRPackClass& registeredClass() const { return *registeredClass_; }
    // Target alive, not removed and a block to call.
    bool isLive() const { return block_ && !removed_ && !target_.expired(); }
    // Removed: a batch already matched skips it.
    void markRemoved() const { removed_ = true; }
    bool isRemoved() const { return removed_; }

private:
    mutable std::atomic<bool> removed_{false};
    std::weak_ptr<void> target_;
    const void* targetAddress_;
    ZYRPackListenBlock block_;
    const ZYRPackClass* listenClass_;
    const ZYRPackClass* registeredClass_;
};
