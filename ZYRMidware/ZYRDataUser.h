#pragma once
// A weakly held target and the block to call for it: one reader, observer
// or writer of a ZYRData. Called on the thread that completes the read or
// write, outside the value's lock.

#include <functional>
#include <memory>

#include "fnd/Value.h"

class ZYRData;

// (value, error, info). Errors: 0 success, 1 the value was reset, 3 the
// device exchange failed. Info is whatever the completing code passes.
using ZYRDataCompletionBlock =
    std::function<void(const std::shared_ptr<ZYRData>& data, unsigned error, const fnd::Value& info)>;

class ZYRDataUser {
public:
    ZYRDataUser(std::weak_ptr<void> user, ZYRDataCompletionBlock block)
        : user_(std::move(user)), block_(std::move(block)) {}

    const std::weak_ptr<void>& user() const { return user_; }
    const ZYRDataCompletionBlock& block() const { return block_; }
    // Target still alive and a block to call.
    bool isLive() const { return block_ && !user_.expired(); }
    bool isUser(const void* target) const;

private:
    std::weak_ptr<void> user_;
    ZYRDataCompletionBlock block_;
};
