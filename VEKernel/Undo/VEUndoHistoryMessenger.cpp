/*
 * Passes undo events on to the registered observers. The history calls didUndo or didRedo with the
 * step's name and then didChangeHistory; after a recorded step it calls didChangeHistory alone.
 */
#include "VEKernel/Undo/VEUndoHistoryMessenger.h"

#include "persistence/ZYRUndoManager.h"

VEUndoHistoryMessenger::VEUndoHistoryMessenger(std::shared_ptr<ZYRManagedObjectContext> context)
    : context_(std::move(context)) {}

void VEUndoHistoryMessenger::didChangeHistory() {
    // The undo manager is looked up afresh at the call, because a new history installs another one
    // on the context.
    const auto undoManager = context_ ? context_->undoManager() : nullptr;
    const bool canUndo = undoManager && undoManager->canUndo();
    const bool canRedo = undoManager && undoManager->canRedo();
    relayWhenTaken(VEUndoHistoryCall::didChangeHistoryForCanUndo,
                   [&](IVEUndoHistoryObserver& o) { o.didChangeHistoryForCanUndo(canUndo, canRedo); });
}

void VEUndoHistoryMessenger::didUndo(const std::string& actionName) {
    relayWhenTaken(VEUndoHistoryCall::didUndoChange, [&](IVEUndoHistoryObserver& o) { o.didUndoChange(actionName); });
}

void VEUndoHistoryMessenger::didRedo(const std::string& actionName) {
    relayWhenTaken(VEUndoHistoryCall::didRedoChange, [&](IVEUndoHistoryObserver& o) { o.didRedoChange(actionName); });
}
