#pragma once
// The undo history of one object context: named steps of the insertions,
// deletions and attribute changes (old and new value) made through the
// context while registration is on. A step is exactly the changes between its
// start and the context's `processPendingChanges` (or `save`): there is no
// grouping by run-loop turns. Undo and redo apply a step to the same object
// instances, unsaved. Main thread (the context's) only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "persistence/ZYRManagedObjectContext.h"

class ZYRUndoManager {
public:
    // 0 levels: no limit.
    explicit ZYRUndoManager(std::size_t levelsOfUndo = 0) : levels_(levelsOfUndo) {}
    ZYRUndoManager(const ZYRUndoManager&) = delete;
    ZYRUndoManager& operator=(const ZYRUndoManager&) = delete;

    // At most this many undo steps are kept; a step beyond drops the oldest.
    std::size_t levelsOfUndo() const { return levels_; }
    void setLevelsOfUndo(std::size_t levels);

    // The open step (if it holds a change) counts as the step `undo` takes.
    bool canUndo() const;
    bool canRedo() const { return !redo_.empty(); }
    std::size_t undoCount() const;
    std::size_t redoCount() const { return redo_.size(); }
    // True while a step is being applied.
    bool isUndoing() const { return undoing_; }
    bool isRedoing() const { return redoing_; }

    // Names the open step (opening an empty one when none is open; a step
    // closed empty is dropped with its name).
    void setActionName(std::string name);
    // The names of the steps `undo` and `redo` would apply ("" for none).
    std::string undoActionName() const;
    std::string redoActionName() const;

    // Nested: registration is on again after as many enables as disables.
    // Applying a step records its inverse whatever the setting.
    void disableUndoRegistration() { ++disabled_; }
    void enableUndoRegistration() {
        if (disabled_ > 0) --disabled_;
    }
    bool isUndoRegistrationEnabled() const { return disabled_ == 0; }

    // Undoes (redoes) a step on the context the manager is installed on:
    // NO when there is none or the manager is on no context.
    bool undo();
    bool redo();
    // Forgets every step, the open one included.
    void removeAllActions();

private:
    friend class ZYRManagedObjectContext;
    enum class ChangeKind { Insert, Delete, Attribute };
    struct Change {
        ChangeKind kind;
        std::shared_ptr<ZYRManagedObject> object;  // strong: a deleted object must come back as itself
        std::string key;
        ZYRAttributeValue oldValue, newValue;
    };
    struct Step {
        std::uint64_t serial = 0;
        std::string name;
        std::vector<Change> changes;
    };

    // Where a change made now is recorded: the inverse step while applying,
    // else the open step (opened on demand); null while registration is off.
    Step* recordingStep();
    // Closes the open step: kept (clearing the redo steps) when it holds a change.
    void closeStep();
    void pushUndo(Step step);
    // Unique across managers: an object remembers the step that inserted it.
    static std::uint64_t nextSerial();

    std::size_t levels_ = 0;
    int disabled_ = 0;
    bool undoing_ = false, redoing_ = false;
    std::unique_ptr<Step> open_;
    std::unique_ptr<Step> applying_;  // the inverse of the step being applied
    std::deque<Step> undo_;
    std::vector<Step> redo_;
    std::weak_ptr<ZYRManagedObjectContext> context_;
};
