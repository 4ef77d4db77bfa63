/*
 * Drives one movie build at a time: a start call cancels the chain that runs, copies the tracks
 * and queues the begin step, then changeState passes control from step to step on the compose
 * queue. lock_ guards the fields shared by the starting thread and the steps, while the movie
 * being built is left to the steps without a lock. A cancel raises a flag, wakes the running step,
 * waits for the queue to drain and then lowers the flag, in that order. Notices to the composing
 * observer travel in main-queue blocks that hold the context weakly.
 */
#include "VEKernel/Film/FilmComposition/VEMovieContext.h"

#include "VEKernel/Film/FilmComposition/CustomComposition/VEDefaultCompositor.h"
#include "VEKernel/Film/FilmComposition/VEComposeFinalState.h"
#include "VEKernel/Film/FilmComposition/VEMovieExportState.h"
#include "VEKernel/Film/FilmComposition/VEMusicBeginState.h"
#include "VEKernel/Film/FilmComposition/VEMusicComposeState.h"
#include "VEKernel/Film/FilmComposition/VEPIPEditingBeginState.h"
#include "VEKernel/Film/FilmComposition/VETextBeginState.h"
#include "VEKernel/Film/FilmComposition/VETextComposeState.h"
#include "VEKernel/Film/FilmComposition/VEVideoComposeState.h"
#include "VEKernel/Film/FilmComposition/VEVideoPrepareState.h"
#include "VEKernel/Film/VEFilmSegment.h"
#include "VEKernel/Film/VEFilmSegmentManager.h"
#include "VEKernel/Film/VEVideoManager.h"
#include "VEKernel/Helper/VEHelper.h"
#include "VEKernel/Messenger/VEExportMessenger.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "dispatch/Dispatch.h"
#include "dispatch/OperationQueue.h"
#include "photos/PhotoLibrary.h"

namespace vemoviecontext {

// A missing manager gives an empty list. Null segments are left out, so the list can be shorter
// than the manager's own and its indexes need not match.
VEMovieContext::SegmentList copiesOf(const std::shared_ptr<VEFilmSegmentManager>& manager) {
    VEMovieContext::SegmentList copies;
    if (!manager) return copies;
    copies.reserve(manager->segments().size());
    for (const auto& s : manager->segments())
        if (s) copies.push_back(s->copy());
    return copies;
}

}  // namespace vemoviecontext

VEMovieContext::VEMovieContext()
    : composeQueue_(std::make_unique<dispatch::OperationQueue>("VEMovieContext.compose")),
      compositorFactory_([] { return VEDefaultCompositor::make(); }),
      exportSessionFactory_([](std::shared_ptr<const av::MutableComposition> asset, const std::string& preset) {
          return av::AssetExportSession::make(std::move(asset), preset);
      }) {
    photoDirectory = VEHelper::documentsDirectory() + "/videos_from_photos";
}

std::shared_ptr<VEMovieContext> VEMovieContext::make() {
    // The steps take the context's shared pointer, which does not exist yet inside the
    // constructor, so they are made here.
    std::shared_ptr<VEMovieContext> c(new VEMovieContext());
    c->stateOfEditingBeginPIP = std::make_shared<VEPIPEditingBeginState>(c);
    c->stateOfBeginMusic = std::make_shared<VEMusicBeginState>(c);
    c->stateOfComposeMusic = std::make_shared<VEMusicComposeState>(c);
    c->stateOfBeginText = std::make_shared<VETextBeginState>(c);
    c->stateOfComposeText = std::make_shared<VETextComposeState>(c);
    c->stateOfBeginVideo = std::make_shared<VEVideoPrepareState>(c);
    c->stateOfComposeVideo = std::make_shared<VEVideoComposeState>(c);
    c->stateOfFinal = std::make_shared<VEComposeFinalState>(c);
    return c;
}

VEMovieContext::~VEMovieContext() {
    // The queue's end lets the running step finish.
    stopRunningChain();
    // Ended by hand: members are destroyed in reverse order of declaration, so the states and
    // factories declared after the queue would otherwise go before it.
    composeQueue_.reset();
}

void VEMovieContext::stopRunningChain() {
    std::shared_ptr<VEMovieState> running;
    {
        // Flag and cancel fall under one lock. A changeState on another thread has then either
        // queued its step already, and the cancel covers it, or it comes later and sees the flag.
        std::lock_guard lock(lock_);
        waitForCancelCompose_ = true;
        composeQueue_->cancelAllOperations();
        running = activeState_;
    }
    // A step that waits (an export's poll, a title's layer) stops waiting.
    if (running) running->didCancel();
}

void VEMovieContext::buildMovieForPlayback() { buildMovieForPlaybackInEditing(); }

void VEMovieContext::buildMovieForPlaybackInEditing() {
    if (!startChain(stateOfFinal)) return;
    {
        std::lock_guard lock(lock_);
        // Numbered after the old chain has ended, so that chain's didCompose has captured the old
        // number. If run 1 has posted its item when run 2 starts, its block compares 1 with 2 and
        // drops the item. Exports do not count, so a playback item posted just before an export is
        // still delivered.
        runOfChain_ = ++playbackRuns_;
    }
    std::weak_ptr<VEMovieContext> weak = weak_from_this();
    // Posted before the first step is queued, which puts willCompose ahead of this run's
    // didCompose on the main queue.
    dispatch::asyncMain([weak] {
        auto self = weak.lock();
        if (auto observer = self ? self->composing() : nullptr) observer->willCompose();
    });
    changeState(beginState());
}

void VEMovieContext::exportWithName(const std::string& name, const std::string& preset) {
    // Made anew for each export, unlike the steps from make(): it carries its own name and preset,
    // and its cancel marks are not lowered again after use.
    auto exportState = std::make_shared<VEMovieExportState>(shared_from_this());
    exportState->setExport_name(name);
    exportState->setExport_preset(preset);
    if (!startChain(exportState)) return;
    std::weak_ptr<VEMovieContext> weak = weak_from_this();
    dispatch::asyncMain([weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto messenger = self->exporting()) messenger->willExport();
    });
    changeState(beginState());
}

bool VEMovieContext::startChain(const std::shared_ptr<VEMovieState>& final) {
    // Called without the lock: the cancel waits for the running step, which may itself need the
    // lock on the compose thread.
    if (activeState()) cancelCompose();
    std::lock_guard lock(lock_);
    beginState_ = stateOfEditingBeginPIP;
    finalState_ = final;
    if (activeState_) return false;
    takeCopiesOfTracks();
    // Set under the same lock as the test above, so the next start call finds a chain to cancel.
    activeState_ = beginState_;
    return true;
}

// Runs with lock_ held by startChain, and the manager getters lock it again, which works because
// the mutex is recursive. The render size is taken together with the copies, so both describe the
// same moment of the edit.
void VEMovieContext::takeCopiesOfTracks() {
    startVideo_ = vemoviecontext::copiesOf(videoManager());
    startText_ = vemoviecontext::copiesOf(textManager());
    startPIP_ = vemoviecontext::copiesOf(PIPManager());
    startMusic_ = vemoviecontext::copiesOf(musicManager());
    const auto video = videoManager();
    startComposeSize_ = video ? video->composeSize() : ui::Size{};
}

VEMovieContext::SegmentList VEMovieContext::copiesOfSegments(Track track) const {
    std::lock_guard lock(lock_);
    switch (track) {
        case Track::Video: return startVideo_;
        case Track::Text: return startText_;
        case Track::PIP: return startPIP_;
        case Track::Music: return startMusic_;
    }
    return {};
}

ui::Size VEMovieContext::composeSizeAtStart() const { return lockedLoad(startComposeSize_); }

void VEMovieContext::cancelExport() { cancelCompose(); }

// Must not be called from a step on the compose queue, which would wait for its own end.
void VEMovieContext::cancelCompose() {
    stopRunningChain();
    // Outside the lock: a step finishing meanwhile takes it, sees the flag and queues nothing.
    composeQueue_->waitUntilAllOperationsAreFinished();
    std::lock_guard lock(lock_);
    // Lowered only once the queue is empty. Lowered earlier, it would let a finishing step queue
    // its successor into a chain that was cancelled. Clearing the active state then lets
    // startChain go ahead.
    waitForCancelCompose_ = false;
    activeState_.reset();
}

// After a cancel request the call does nothing, not even prepare. A null state marks the chain as
// ended. prepare runs on the caller's thread with the lock held, so it should stay short. When a
// state gives no operation, it stays active with nothing queued.
void VEMovieContext::changeState(const std::shared_ptr<VEMovieState>& state) {
    std::lock_guard lock(lock_);
    if (waitForCancelCompose_) return;
    activeState_ = state;
    if (!state) return;
    state->prepare();
    if (auto operation = state->backgroundOperation()) composeQueue_->addOperation(operation);
}

void VEMovieContext::didCompose(const std::shared_ptr<av::PlayerItem>& item, const LayerList& layers,
                                const std::string& UUID) {
    std::weak_ptr<VEMovieContext> weak = weak_from_this();
    // Read while the chain still runs, so it names the run that built this item. The block tests
    // it later against the newest run.
    const std::uint64_t run = lockedLoad(runOfChain_);
    dispatch::asyncMain([weak, item, layers, UUID, run] {
        auto self = weak.lock();
        // A film whose run a later edit's run followed is stale: handing it
        // to the player only delays the film of the last edit.
        if (!self || run != self->lockedLoad(self->playbackRuns_)) return;
        if (auto observer = self->composing()) observer->didCompose(item, layers, UUID);
    });
}

// The segment copies, counters, sizes and end times are not touched here. The opened sources go
// too, so the next run opens its files afresh.
void VEMovieContext::clearMovie() {
    videoTracks.clear();
    audioTracks.clear();
    audioInputs.clear();
    instructions.clear();
    composition.reset();
    videoComposition.reset();
    trackOfPIP.reset();
    trackOfMusic.reset();
    musicInputs.reset();
    musicMix.reset();
    textLayer.clear();
    assets_.clear();
}

std::shared_ptr<const av::Asset> VEMovieContext::assetForURL(const std::string& url) {
    // The entry found may be null: a failed open is remembered as well, so a bad source is tried
    // and logged once until clearMovie empties the map.
    if (const auto it = assets_.find(url); it != assets_.end()) return it->second;
    std::string path = url;
    static constexpr std::string_view kLibraryScheme = "assets-library://";
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. Other URLs are used as file paths unchanged.
    if (url.rfind(kLibraryScheme, 0) == 0) {
        const auto library = photos::Library::shared();
        const auto asset = library ? library->assetForURL(url) : std::nullopt;
        // An asset the library does not know gives an empty path, which skips the open below and
        // selects the log text about the photo library.
        path = asset ? asset->path : std::string();
    }
    fnd::Error error;
    std::shared_ptr<const av::Asset> opened = path.empty() ? nullptr : av::Asset::open(path, &error);
    if (!opened) ZYRLog("cannot open the source %@: %@", url, path.empty() ? std::string("not in the photo library") : error.description());
    assets_.emplace(url, opened);
    return opened;
}

// The factories are handed out as copies, so a caller runs one without holding the lock and a
// later swap does not disturb it.
av::VideoCompositorFactory VEMovieContext::videoCompositorFactory() const { return lockedLoad(compositorFactory_); }

void VEMovieContext::setVideoCompositorFactory(av::VideoCompositorFactory factory) {
    std::lock_guard lock(lock_);
    compositorFactory_ = std::move(factory);
}

VEMovieContext::ExportSessionFactory VEMovieContext::exportSessionFactory() const { return lockedLoad(exportSessionFactory_); }

void VEMovieContext::setExportSessionFactory(ExportSessionFactory factory) {
    std::lock_guard lock(lock_);
    exportSessionFactory_ = std::move(factory);
}

// Only weak references are stored, so the context does not keep managers or observers alive.
void VEMovieContext::setVideoManager(const std::shared_ptr<VEVideoManager>& m) { lockedStore(videoManager_, m); }
void VEMovieContext::setTextManager(const std::shared_ptr<VEFilmSegmentManager>& m) { lockedStore(textManager_, m); }
void VEMovieContext::setPIPManager(const std::shared_ptr<VEFilmSegmentManager>& m) { lockedStore(PIPManager_, m); }
void VEMovieContext::setMusicManager(const std::shared_ptr<VEFilmSegmentManager>& m) { lockedStore(musicManager_, m); }
void VEMovieContext::setComposing(const std::shared_ptr<IVEMovieComposing>& observer) { lockedStore(composing_, observer); }
void VEMovieContext::setExporting(const std::shared_ptr<VEExportMessenger>& messenger) { lockedStore(exporting_, messenger); }

// For weak fields the lockedLoad overload returns a shared pointer: null once the owner is gone,
// otherwise keeping the object alive while the caller uses it. A vanished manager thus counts as
// an empty track.
std::shared_ptr<VEVideoManager> VEMovieContext::videoManager() const { return lockedLoad(videoManager_); }
std::shared_ptr<VEFilmSegmentManager> VEMovieContext::textManager() const { return lockedLoad(textManager_); }
std::shared_ptr<VEFilmSegmentManager> VEMovieContext::PIPManager() const { return lockedLoad(PIPManager_); }
std::shared_ptr<VEFilmSegmentManager> VEMovieContext::musicManager() const { return lockedLoad(musicManager_); }
std::shared_ptr<IVEMovieComposing> VEMovieContext::composing() const { return lockedLoad(composing_); }
std::shared_ptr<VEExportMessenger> VEMovieContext::exporting() const { return lockedLoad(exporting_); }

// Null after a cancel or once changeState was given null, which is how startChain tells that
// nothing runs.
std::shared_ptr<VEMovieState> VEMovieContext::activeState() const { return lockedLoad(activeState_); }
std::shared_ptr<VEMovieState> VEMovieContext::beginState() const { return lockedLoad(beginState_); }
std::shared_ptr<VEMovieState> VEMovieContext::finalState() const { return lockedLoad(finalState_); }
