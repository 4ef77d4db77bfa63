#pragma once
// Tells the undo history's observers, in list order, each only of the calls
// it takes.

#include <memory>
#include <string>

#include "VEKernel/Messenger/VEObserverManager.h"
#include "VEKernel/Undo/IVEUndoHistoryObserver.h"
#include "persistence/ZYRManagedObjectContext.h"

class VEUndoHistoryMessenger : public VEObserverManager {
public:
    explicit VEUndoHistoryMessenger(std::shared_ptr<ZYRManagedObjectContext> context);

    const std::shared_ptr<ZYRManagedObjectContext>& context() const { return context_; }

    // `didChangeHistoryForCanUndo:canRedo:` with the context's undo manager's
    // canUndo / canRedo now (NO, NO without one).
    void didChangeHistory();
    void didUndo(const std::string& actionName);
    void didRedo(const std::string& actionName);

private:
    template <class Call>
    void relayWhenTaken(VEUndoHistoryCall which, Call&& call) const {
        relay<IVEUndoHistoryObserver>([&](IVEUndoHistoryObserver& o) {
            if (o.respondsToCall(which)) call(o);
        });
    }

    std::shared_ptr<ZYRManagedObjectContext> context_;
};
