/*
 * Records edits as named steps on the store context's undo manager and plays them back. A step
 * passes through undoPreset into recordStep, which closes pending changes around the write part
 * and then stores with registration off. Undo and redo share undoOrRedo: it changes the store,
 * counts the touched rows, saves, reloads the in-memory managers through refreshCache, then runs
 * the caller's callbacks and tells the messenger. Managers, accessors and messenger are held
 * weakly and locked at use; one that is gone is passed over.
 */
#include "VEKernel/Undo/VEUndoHistoryManager.h"

#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VEFilmSegmentManager.h"
#include "VEKernel/Film/VETransitionManager.h"
#include "VEKernel/Film/VEVideoManager.h"
#include "VEKernel/Store/VEEntityAccessor.h"
#include "VEKernel/Store/VEMusicEntityAccessor.h"
#include "VEKernel/Store/VEProjectEntityAccessor.h"
#include "VEKernel/Store/VETextEntityAccessor.h"
#include "VEKernel/Store/VEVideoEntityAccessor.h"
#include "VEKernel/Undo/VEUndoHistoryMessenger.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "persistence/ZYRUndoManager.h"

VEUndoHistoryManager::VEUndoHistoryManager(std::shared_ptr<ZYRManagedObjectContext> context)
    : context_(std::move(context)) {
    // Without a context the history stays inert: recording, undo and redo return at once.
    if (!context_) return;
    context_->setUndoManager(std::make_shared<ZYRUndoManager>(kLevelsOfUndo));
}

void VEUndoHistoryManager::undoPreset(const Callback& write, const Callback& store, const std::string& actionName) {
    if (!write || !store || !context_) return;
    // The call waits for the block, so the references captured here stay valid, and the store part
    // has run when undoPreset returns.
    context_->performBlockAndWait([&] { recordStep(write, store, actionName); });
}

void VEUndoHistoryManager::recordStep(const Callback& write, const Callback& store, const std::string& actionName) {
    const auto undoManager = context_->undoManager();
    // Changes made outside a step close as their own: the step is exactly the write part.
    context_->processPendingChanges();
    write();
    if (undoManager) undoManager->setActionName(actionName);
    // Closes the step here, so that changes made by the store part cannot join it.
    context_->processPendingChanges();
    if (undoManager) undoManager->disableUndoRegistration();
    store();
    // Flushed while registration is still off; changes left pending until after the enable could
    // be registered as a step.
    context_->processPendingChanges();
    if (undoManager) undoManager->enableUndoRegistration();
    if (auto messenger = undoHistoryMessenger_.lock()) messenger->didChangeHistory();
}

void VEUndoHistoryManager::undoWithProjectUUID(const std::string& uuid, const Callback& inserted,
                                               const Callback& updated, const Callback& deleted,
                                               const Callback& complete) {
    undoOrRedo(false, uuid, inserted, updated, deleted, complete);
}

void VEUndoHistoryManager::redoWithProjectUUID(const std::string& uuid, const Callback& inserted,
                                               const Callback& updated, const Callback& deleted,
                                               const Callback& complete) {
    undoOrRedo(true, uuid, inserted, updated, deleted, complete);
}

void VEUndoHistoryManager::undoOrRedo(bool redo, const std::string& uuid, const Callback& inserted,
                                      const Callback& updated, const Callback& deleted, const Callback& complete) {
    if (!context_) return;
    const auto undoManager = context_->undoManager();
    if (redo)
        context_->redo();
    else
        context_->undo();
    // Counted before the save below, so the numbers describe what the undo or redo itself touched;
    // they decide which row callbacks run.
    const auto insertedCount = context_->insertedObjects().size();
    const auto deletedCount = context_->deletedObjects().size();
    const auto updatedCount = context_->updatedObjects().size();
    if (redo)
        ZYRLog("inserted= %lu, deleted= %lu, updated= %lu", (unsigned long)insertedCount,
               (unsigned long)deletedCount, (unsigned long)updatedCount);
    else
        ZYRLog("inserted= %ld, deleted= %ld, updated= %ld", long(insertedCount), long(deletedCount),
               long(updatedCount));
    // The save is not a step of its own.
    if (undoManager) undoManager->disableUndoRegistration();
    if (context_->hasChanges() && !context_->save())
        ZYRLog("Unresolved error %@, %@", context_->lastError(), "{path = " + context_->path() + "}");
    if (undoManager) undoManager->enableUndoRegistration();
    // Read after the move: an undone step now lies on the redo side and a redone one on the undo
    // side, so the name comes from the opposite stack. Undoing MUSIC_ADD, for example, leaves that
    // name as the redo action name.
    const std::string name = !undoManager ? std::string()
                             : redo       ? undoManager->undoActionName()
                                          : undoManager->redoActionName();
    // The managers are rebuilt before the callbacks run, so these find the new state in them.
    refreshCache(uuid);
    if (insertedCount && inserted) inserted();
    if (updatedCount && updated) updated();
    if (deletedCount && deleted) deleted();
    if (complete) complete();
    if (auto messenger = undoHistoryMessenger_.lock()) {
        if (redo)
            messenger->didRedo(name);
        else
            messenger->didUndo(name);
        messenger->didChangeHistory();
    }
}

void VEUndoHistoryManager::refreshCache(const std::string& uuid) {
    const auto projectAccessor = projectAccessor_.lock();
    const auto videoAccessor = videoAccessor_.lock();
    const auto musicAccessor = musicAccessor_.lock();
    const auto textAccessor = textAccessor_.lock();
    const auto pipAccessor = pipAccessor_.lock();

    // The rows are read from the store before a manager is touched. An accessor that is gone
    // yields an empty list, and its manager is then emptied all the same.
    const auto stored = projectAccessor ? projectAccessor->projectWithUUID(uuid) : nullptr;
    const auto videos = videoAccessor ? videoAccessor->objectsFromEntitiesWithUUIDOfProject(uuid)
                                      : VEEntityAccessor::SegmentList{};
    const auto musics = musicAccessor ? musicAccessor->objectsFromEntitiesWithUUIDOfProject(uuid)
                                      : VEEntityAccessor::SegmentList{};
    const auto texts = textAccessor ? textAccessor->objectsFromEntitiesWithUUIDOfProject(uuid)
                                    : VEEntityAccessor::SegmentList{};
    const auto pips = pipAccessor ? pipAccessor->objectsFromEntitiesWithUUIDOfProject(uuid)
                                  : VEEntityAccessor::SegmentList{};
    const auto transitions = transitionReader_ ? transitionReader_(uuid) : TransitionItems{};

    if (auto project = filmProject_.lock(); project && stored && stored->UUID() == uuid)
        VEProjectEntityAccessor::copyProject(*project, *stored);

    const auto videoManager = videoManager_.lock();
    if (videoManager) {
        videoManager->removeAllSegments();
        videoManager->addSegments(videos);
    }
    // After the video manager is refilled, because the transition items are attached to the
    // sections it now holds.
    if (auto transitionManager = transitionManager_.lock()) {
        transitionManager->setVideoMgr(videoManager);
        transitionManager->attachTransitionsToVideos(transitions);
    }
    // Music, text and picture-in-picture need no linking, so one loop empties and refills them.
    const std::pair<std::weak_ptr<VEFilmSegmentManager>, const VEEntityAccessor::SegmentList*> tracks[] = {
        {musicManager_, &musics}, {textManager_, &texts}, {pipManager_, &pips}};
    for (const auto& [weakManager, segments] : tracks) {
        if (auto manager = weakManager.lock()) {
            manager->removeAllSegments();
            manager->addSegments(*segments);
        }
    }
}

bool VEUndoHistoryManager::isContextUndoing() const {
    const auto undoManager = context_ ? context_->undoManager() : nullptr;
    return undoManager && (undoManager->isUndoing() || undoManager->isRedoing());
}
