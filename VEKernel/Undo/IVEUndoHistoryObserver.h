#pragma once
// Observer of the undo history. Every call is optional: the messenger makes
// a call only when `respondsToCall` says the observer takes it.

#include <string>

#include "VEKernel/Messenger/IVEObserver.h"

enum class VEUndoHistoryCall {
    didChangeHistoryForCanUndo,
    didUndoChange,
    didRedoChange,
};

class IVEUndoHistoryObserver : public virtual IVEObserver {
public:
    virtual bool respondsToCall(VEUndoHistoryCall) const { return true; }

    virtual void didChangeHistoryForCanUndo(bool /*canUndo*/, bool /*canRedo*/) {}
    // The action name of the step undone / redone.
    virtual void didUndoChange(const std::string& /*actionName*/) {}
    virtual void didRedoChange(const std::string& /*actionName*/) {}
};
