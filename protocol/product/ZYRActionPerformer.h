/*
 * Gives each action call a default that declines: the queries answer false and the perform calls
 * do nothing. A subclass that offers actions overrides the queries together with the matching
 * perform call.
 */
#pragma once
// What a module could offer as actions. The modules of this system answer
// nothing here.

#include <functional>
#include <memory>
#include <string>

#include "fnd/Value.h"

class ZYRActionPerformer {
public:
    using ActionCompletion = std::function<void(const fnd::Value& result, bool ok)>;

    virtual ~ZYRActionPerformer() = default;
    virtual bool hasAction(const std::string& action) const { (void)action; return false; }
    virtual bool canPerformAction(const std::string& action) const { (void)action; return false; }
    // The default drops the completion without calling it, so a caller that waits for a result
    // should ask canPerformAction first.
    virtual void performAction(const std::string& action, const std::shared_ptr<void>& target, ActionCompletion completion) {
        (void)action; (void)target; (void)completion;
    }
    // The overloads differ only in their parameters. Overriding one in a subclass hides the others
    // there unless a using declaration brings them back.
    virtual void performAction(const std::string& action, const fnd::Value& object, const std::shared_ptr<void>& target,
                               ActionCompletion completion) {
        (void)action; (void)object; (void)target; (void)completion;
    }
    virtual void performAction(const std::string& action, const fnd::Value& object, const fnd::Value& otherObject,
                               ActionCompletion completion) {
        (void)action; (void)object; (void)otherObject; (void)completion;
    }
    virtual void performActionWithObjects(const std::string& action, const fnd::Array& objects,
                                          const std::shared_ptr<void>& target, ActionCompletion completion) {
        (void)action; (void)objects; (void)target; (void)completion;
    }
};
