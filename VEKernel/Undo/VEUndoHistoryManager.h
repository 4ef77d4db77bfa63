#pragma once
// The undo history of the open project: every committed edit is one named
// step of the store context's undo manager (999 levels, made fresh with the
// history at every create and open). An undo or redo applies the step to the
// store, saves, and rebuilds the open project's in-memory model from the
// store, so live edits made since the last step are lost. Main thread (the
// store context's) only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "persistence/ZYRManagedObjectContext.h"

class VEDisplayer;
class VEEntityAccessor;
class VEFilmProject;
class VEFilmSegmentManager;
class VEMusicEntityAccessor;
class VEPIPStyleMaker;
class VEProjectEntityAccessor;
class VETextEntityAccessor;
class VETransitionDisplayer;
class VETransitionItem;
class VETransitionManager;
class VEUndoHistoryMessenger;
class VEVideoEntityAccessor;
class VEVideoManager;

class VEUndoHistoryManager {
public:
    using Callback = std::function<void()>;
    using TransitionItems = std::vector<std::shared_ptr<VETransitionItem>>;
    // The project's stored transition items (the transition accessor's
    // reading, set by the kernel once that accessor exists).
    using TransitionReader = std::function<TransitionItems(const std::string& projectUUID)>;

    static constexpr int kLevelsOfUndo = 999;

    // A fresh undo manager of 999 levels installed on the context (the
    // previous one and its steps are dropped).
    explicit VEUndoHistoryManager(std::shared_ptr<ZYRManagedObjectContext> context);
    VEUndoHistoryManager(const VEUndoHistoryManager&) = delete;
    VEUndoHistoryManager& operator=(const VEUndoHistoryManager&) = delete;

    // Records one step named `actionName`: exactly what `write` changes. Then
    // `store` (the save) runs with registration off, and the messenger tells
    // of the changed history. Without either part nothing at all happens.
    void undoPreset(const Callback& write, const Callback& store, const std::string& actionName);

    // Undoes the latest step (redo: the latest undone one), saves, rebuilds
    // from the store, calls `inserted` / `updated` / `deleted` when the step
    // brought such rows (a missing callback is skipped), then `complete`, and
    // tells the observers. With nothing to undo all but the row changes run.
    void undoWithProjectUUID(const std::string& uuid, const Callback& inserted, const Callback& updated,
                             const Callback& deleted, const Callback& complete);
    void redoWithProjectUUID(const std::string& uuid, const Callback& inserted, const Callback& updated,
                             const Callback& deleted, const Callback& complete);

    // The project row's values into the open project object (kept, not
    // replaced) when it is that project's, and the five managers emptied and
    // filled from the store, transitions attached to the sections.
    void refreshCache(const std::string& uuid);

    // YES while the undo manager undoes or redoes.
    bool isContextUndoing() const;

    const std::shared_ptr<ZYRManagedObjectContext>& context() const { return context_; }

    std::shared_ptr<VEFilmProject> filmProject() const { return filmProject_.lock(); }
    void setFilmProject(const std::shared_ptr<VEFilmProject>& v) { filmProject_ = v; }
    std::shared_ptr<VEUndoHistoryMessenger> undoHistoryMessenger() const { return undoHistoryMessenger_.lock(); }
    void setUndoHistoryMessenger(const std::shared_ptr<VEUndoHistoryMessenger>& v) { undoHistoryMessenger_ = v; }

    std::shared_ptr<VEVideoManager> videoManager() const { return videoManager_.lock(); }
    void setVideoManager(const std::shared_ptr<VEVideoManager>& v) { videoManager_ = v; }
    std::shared_ptr<VEFilmSegmentManager> musicManager() const { return musicManager_.lock(); }
    void setMusicManager(const std::shared_ptr<VEFilmSegmentManager>& v) { musicManager_ = v; }
    std::shared_ptr<VEFilmSegmentManager> textManager() const { return textManager_.lock(); }
    void setTextManager(const std::shared_ptr<VEFilmSegmentManager>& v) { textManager_ = v; }
    std::shared_ptr<VEFilmSegmentManager> pipManager() const { return pipManager_.lock(); }
    void setPipManager(const std::shared_ptr<VEFilmSegmentManager>& v) { pipManager_ = v; }
    std::shared_ptr<VETransitionManager> transitionManager() const { return transitionManager_.lock(); }
    void setTransitionManager(const std::shared_ptr<VETransitionManager>& v) { transitionManager_ = v; }

    std::shared_ptr<VEProjectEntityAccessor> projectAccessor() const { return projectAccessor_.lock(); }
    void setProjectAccessor(const std::shared_ptr<VEProjectEntityAccessor>& v) { projectAccessor_ = v; }
    std::shared_ptr<VEVideoEntityAccessor> videoAccessor() const { return videoAccessor_.lock(); }
    void setVideoAccessor(const std::shared_ptr<VEVideoEntityAccessor>& v) { videoAccessor_ = v; }
    std::shared_ptr<VEMusicEntityAccessor> musicAccessor() const { return musicAccessor_.lock(); }
    void setMusicAccessor(const std::shared_ptr<VEMusicEntityAccessor>& v) { musicAccessor_ = v; }
    std::shared_ptr<VETextEntityAccessor> textAccessor() const { return textAccessor_.lock(); }
    void setTextAccessor(const std::shared_ptr<VETextEntityAccessor>& v) { textAccessor_ = v; }
    // The picture-in-picture and transition rows are read back through the
    // accessor's own reader; the history only writes and deletes through the base.
    std::shared_ptr<VEEntityAccessor> pipAccessor() const { return pipAccessor_.lock(); }
    void setPipAccessor(const std::shared_ptr<VEEntityAccessor>& v) { pipAccessor_ = v; }
    std::shared_ptr<VEEntityAccessor> transitionAccessor() const { return transitionAccessor_.lock(); }
    void setTransitionAccessor(const std::shared_ptr<VEEntityAccessor>& v) { transitionAccessor_ = v; }
    const TransitionReader& transitionReader() const { return transitionReader_; }
    void setTransitionReader(TransitionReader v) { transitionReader_ = std::move(v); }

    // Held for the kernel; the history does not call them.
    std::shared_ptr<VEPIPStyleMaker> pipStyleGenerator() const { return pipStyleGenerator_.lock(); }
    void setPipStyleGenerator(const std::shared_ptr<VEPIPStyleMaker>& v) { pipStyleGenerator_ = v; }
    std::shared_ptr<VEDisplayer> videoDisplay() const { return videoDisplay_.lock(); }
    void setVideoDisplay(const std::shared_ptr<VEDisplayer>& v) { videoDisplay_ = v; }
    std::shared_ptr<VEDisplayer> musicDisplay() const { return musicDisplay_.lock(); }
    void setMusicDisplay(const std::shared_ptr<VEDisplayer>& v) { musicDisplay_ = v; }
    std::shared_ptr<VEDisplayer> textDisplay() const { return textDisplay_.lock(); }
    void setTextDisplay(const std::shared_ptr<VEDisplayer>& v) { textDisplay_ = v; }
    std::shared_ptr<VEDisplayer> pipDisplay() const { return pipDisplay_.lock(); }
    void setPipDisplay(const std::shared_ptr<VEDisplayer>& v) { pipDisplay_ = v; }
    std::shared_ptr<VETransitionDisplayer> transitionDisplayer() const { return transitionDisplayer_.lock(); }
    void setTransitionDisplayer(const std::shared_ptr<VETransitionDisplayer>& v) { transitionDisplayer_ = v; }

private:
    void undoOrRedo(bool redo, const std::string& uuid, const Callback& inserted, const Callback& updated,
                    const Callback& deleted, const Callback& complete);
    void recordStep(const Callback& write, const Callback& store, const std::string& actionName);
    void applyStep(bool redo, const std::string& uuid, const Callback& inserted, const Callback& updated,
                   const Callback& deleted, const Callback& complete);

    std::shared_ptr<ZYRManagedObjectContext> context_;
    std::weak_ptr<VEFilmProject> filmProject_;
    std::weak_ptr<VEUndoHistoryMessenger> undoHistoryMessenger_;
    std::weak_ptr<VEVideoManager> videoManager_;
    std::weak_ptr<VEFilmSegmentManager> musicManager_, textManager_, pipManager_;
    std::weak_ptr<VETransitionManager> transitionManager_;
    std::weak_ptr<VEProjectEntityAccessor> projectAccessor_;
    std::weak_ptr<VEVideoEntityAccessor> videoAccessor_;
    std::weak_ptr<VEMusicEntityAccessor> musicAccessor_;
    std::weak_ptr<VETextEntityAccessor> textAccessor_;
    std::weak_ptr<VEEntityAccessor> pipAccessor_, transitionAccessor_;
    TransitionReader transitionReader_;
    std::weak_ptr<VEPIPStyleMaker> pipStyleGenerator_;
    std::weak_ptr<VEDisplayer> videoDisplay_, musicDisplay_, textDisplay_, pipDisplay_;
    std::weak_ptr<VETransitionDisplayer> transitionDisplayer_;
};
