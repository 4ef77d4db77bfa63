/*
 * Changes gather in a single open step, which closing moves to the back of the undo queue, so the
 * newest step sits at the back and the oldest drops off the front. While a step is being applied,
 * changes go to its inverse instead. Undo and redo are handed to the context, held weakly.
 */
#include "persistence/ZYRUndoManager.h"

#include <atomic>
#include <utility>

std::uint64_t ZYRUndoManager::nextSerial() {
    static std::atomic<std::uint64_t> serials{0};
    // Counting starts at 1, so the default serial 0 never matches a real step.
    return ++serials;
}

void ZYRUndoManager::setLevelsOfUndo(std::size_t levels) {
    // With five steps kept, a limit of 3 drops the two oldest; redo steps are not trimmed.
    levels_ = levels;
    while (levels_ && undo_.size() > levels_) undo_.pop_front();
}

bool ZYRUndoManager::canUndo() const { return !undo_.empty() || (open_ && !open_->changes.empty()); }

std::size_t ZYRUndoManager::undoCount() const { return undo_.size() + (open_ && !open_->changes.empty() ? 1 : 0); }

void ZYRUndoManager::setActionName(std::string name) {
    if (!open_) {
        open_ = std::make_unique<Step>();
        open_->serial = nextSerial();
    }
    open_->name = std::move(name);
}

std::string ZYRUndoManager::undoActionName() const {
    if (open_ && !open_->changes.empty()) return open_->name;
    return undo_.empty() ? std::string() : undo_.back().name;
}

std::string ZYRUndoManager::redoActionName() const { return redo_.empty() ? std::string() : redo_.back().name; }

bool ZYRUndoManager::undo() {
    auto context = context_.lock();
    return context && context->undo();
}

bool ZYRUndoManager::redo() {
    auto context = context_.lock();
    return context && context->redo();
}

void ZYRUndoManager::removeAllActions() {
    open_.reset();
    undo_.clear();
    redo_.clear();
}

ZYRUndoManager::Step* ZYRUndoManager::recordingStep() {
    // Must precede the disabled check, or an undo with registration off would leave nothing to
    // redo.
    if (applying_) return applying_.get();
    if (disabled_ > 0) return nullptr;
    if (!open_) {
        open_ = std::make_unique<Step>();
        open_->serial = nextSerial();
    }
    return open_.get();
}

void ZYRUndoManager::closeStep() {
    if (!open_) return;
    std::unique_ptr<Step> step = std::move(open_);
    if (step->changes.empty()) return;
    // Reached only with a real change, so closing an empty step keeps the redo steps.
    redo_.clear();
    pushUndo(std::move(*step));
}

void ZYRUndoManager::pushUndo(Step step) {
    undo_.push_back(std::move(step));
    while (levels_ && undo_.size() > levels_) undo_.pop_front();
}
