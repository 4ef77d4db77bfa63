/*
 * Runs the editor's core: it owns the store accessors, builders, track managers, displayers and
 * messengers and carries out edits on them. Parts made at start-up live as long as the kernel,
 * while managers, displayers, style generators and undo history are made again for a project that
 * is created or opened. A typical committed edit changes the track in memory, updates the
 * duration, records one named undo step that writes and saves the rows, and rebuilds the movie.
 * The NoCoreData methods change memory alone and leave the step to a later StoreToCoreData call.
 * Undo goes from the store back into the managers.
 */
#include "VEKernel/VEKernel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <optional>

#include "VEKernel/Displayer/VEDisplayer.h"
#include "VEKernel/Displayer/VEMusicDisplayer.h"
#include "VEKernel/Displayer/VETransitionDisplayer.h"
#include "VEKernel/Displayer/VEVideoDisplayer.h"
#include "VEKernel/Event/VEEventEnumerateAlbum.h"
#include "VEKernel/Event/VEEventFactory.h"
#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Film/FilmMusic/VEMusicBuilder.h"
#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/FilmMusic/VEWaveformXMLManager.h"
#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VEFilmFilter.h"
#include "VEKernel/Film/VEFilmSegmentManager.h"
#include "VEKernel/Film/VEFilterSturationParam.h"
#include "VEKernel/Film/VEPIPBuilder.h"
#include "VEKernel/Film/VEPIPSegment.h"
#include "VEKernel/Film/VEPIPStyleMaker.h"
#include "VEKernel/Film/VETextBuilder.h"
#include "VEKernel/Film/VETextSegment.h"
#include "VEKernel/Film/VETextStyleGenerator.h"
#include "VEKernel/Film/VETransitionBuilder.h"
#include "VEKernel/Film/VETransitionItem.h"
#include "VEKernel/Film/VETransitionManager.h"
#include "VEKernel/Film/VEVideoBuilder.h"
#include "VEKernel/Film/VEVideoManager.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Helper/VEHelper.h"
#include "VEKernel/Messenger/IVEMovieChanging.h"
#include "VEKernel/Messenger/VEExportMessenger.h"
#include "VEKernel/Messenger/VEMusicMessenger.h"
#include "VEKernel/Messenger/VEPIPMessenger.h"
#include "VEKernel/Messenger/VEProjectMessenger.h"
#include "VEKernel/Messenger/VETextMessenger.h"
#include "VEKernel/Messenger/VEThumbnailMessenger.h"
#include "VEKernel/Messenger/VETransitionMessenger.h"
#include "VEKernel/Messenger/VEVideoMessenger.h"
#include "VEKernel/Messenger/VEWaveformMessenger.h"
#include "VEKernel/Store/VEEntityAccessor.h"
#include "VEKernel/Store/VEEnvironment.h"
#include "VEKernel/Store/VEMusicEntityAccessor.h"
#include "VEKernel/Store/VEPIPEntityAccessor.h"
#include "VEKernel/Store/VEProjectEntityAccessor.h"
#include "VEKernel/Store/VETextEntityAccessor.h"
#include "VEKernel/Store/VETransitionEntityAccessor.h"
#include "VEKernel/Store/VEVideoEntityAccessor.h"
#include "VEKernel/Thumbnail/VEThumbnailContext.h"
#include "VEKernel/Undo/VEUndoActionNames.h"
#include "VEKernel/Undo/VEUndoHistoryManager.h"
#include "VEKernel/Undo/VEUndoHistoryMessenger.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/Asset.h"
#include "av/ImageGenerator.h"
#include "dispatch/Dispatch.h"
#include "fnd/Data.h"
#include "fnd/Date.h"
#include "fnd/Singleton.h"
#include "fnd/UserDefaults.h"
#include "persistence/ZYRUndoManager.h"
#include "photos/MediaItem.h"
#include "photos/PhotoLibrary.h"
#include "ui/Image.h"
#include "ui/Screen.h"

namespace vekernel {

std::atomic<int> startups{0};

// The poster: the picture at `seconds`, fitting 304 × 171 whatever the
// source's shape (the generator fits a longest side only).
std::shared_ptr<ui::Image> posterImage(const std::string& path, double seconds) {
    // Two reads at most. A 4:3 source read at a longest side of 304 gives 304 × 228, which is too
    // high; the second read asks for floor(304 × 171 / 228) = 228 and gives 228 × 171. A 16:9
    // source is 304 × 171 at once. A null picture is handed back as it is.
    const ui::Size box = VEKernel::kPosterSize;
    auto image = av::copyImageAtTime(path, seconds, int(box.width));
    if (!image || image->pixelHeight() <= int(box.height)) return image;
    const int longest = std::max(image->pixelWidth(), image->pixelHeight());
    // Scales the longest side and not the height, because that is the measure the generator takes;
    // rounding down keeps the height from passing the box.
    const int side = int(std::floor(double(longest) * box.height / double(image->pixelHeight())));
    return av::copyImageAtTime(path, seconds, side);
}

// Writes that are no undo step: the project rows written by create, open,
// close and rename, and a whole project's removal.
template <class Body>
void withoutUndoRegistration(const std::shared_ptr<ZYRManagedObjectContext>& context, Body&& body) {
    // The manager is held for the whole body, so the enable goes to the same one that was
    // disabled. Without a context or an undo manager the body still runs.
    const auto manager = context ? context->undoManager() : nullptr;
    if (manager) manager->disableUndoRegistration();
    body();
    if (manager) manager->enableUndoRegistration();
}

// Keeps the order and drops entries that are null or of another type, so the result can be shorter
// than the input.
template <class T>
std::vector<std::shared_ptr<T>> as(const VEEntityAccessor::SegmentList& segments) {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& s : segments)
        if (auto t = std::dynamic_pointer_cast<T>(s)) out.push_back(std::move(t));
    return out;
}

}  // namespace vekernel

// ---- The display queue.

void VEDisplayQueue::addOperation(std::function<void()> work) {
    // Operations run one after the other on the main queue: at most one is posted at a time and
    // the rest wait in the list. An operation that adds another while it runs finds running_ set,
    // so the new one waits its turn.
    waiting_.push_back(std::move(work));
    if (!running_) startNext();
}

// Drops what still waits. An operation already posted has left the list and still runs: with A
// posted and B waiting, a cancel followed by an add of C runs A, then C.
void VEDisplayQueue::cancelAllOperations() { waiting_.clear(); }

void VEDisplayQueue::startNext() {
    // Idle is noted here, when the list has run dry, so addOperation knows when it has to start
    // the chain again.
    if (waiting_.empty()) {
        running_ = false;
        return;
    }
    running_ = true;
    auto work = std::move(waiting_.front());
    waiting_.pop_front();
    // Work on the main queue; a queue gone meanwhile runs nothing more.
    dispatch::asyncMain([weak = weak_from_this(), work = std::move(work)] {
        auto self = weak.lock();
        if (!self) return;
        work();
        self->startNext();
    });
}

// ---- The kernel.

std::shared_ptr<VEKernel> VEKernel::defaultKernel() { return fnd::singleton<VEKernel>(); }

int VEKernel::startupCount() { return vekernel::startups.load(); }

VEKernel::VEKernel() { startup(); }

VEKernel::~VEKernel() = default;

// Makes the parts that outlast a project. The order matters: the environment opens the store
// before the object context is asked of it, and the video accessor exists before the transition
// accessor is given it. Managers and displayers are not made here, so the track queries report
// empty tracks until a project is created or opened.
void VEKernel::startup() {
    ++vekernel::startups;
    // 1-2. The sizes are written at every start-up; the window starts at 0 .. 320.
    setPlaybackSize(kPlaybackSize);
    setRenderSize(kRenderSize);
    displaybegin_ = 0;
    displayend_ = kInitialDisplayEnd;
    // 3. Made idle: nothing in the system starts its passes.
    thumbContext_ = VEThumbnailContext::make();
    // 4. The environment opens the store.
    environment_ = std::make_shared<VEEnvironment>();
    // 5.
    eventFactory_ = std::make_shared<VEEventFactory>();
    eventFactory_->setEnvironment(environment_);
    enumerateAlbum_ = eventFactory_->enumerateAlbum();
    // 6.
    videoBuilder_ = std::make_shared<VEVideoBuilder>();
    musicBuilder_ = std::make_shared<VEMusicBuilder>();
    pipBuilder_ = std::make_shared<VEPIPBuilder>();
    // 7.
    videoMessenger_ = std::make_shared<VEVideoMessenger>();
    // The messengers belong to the kernel and not to a project, so observers registered once keep
    // hearing of projects opened later.
    projectMessenger_ = std::make_shared<VEProjectMessenger>();
    musicMessenger_ = std::make_shared<VEMusicMessenger>();
    textMessenger_ = std::make_shared<VETextMessenger>();
    pipMessenger_ = std::make_shared<VEPIPMessenger>();
    thumbnailMessenger_ = std::make_shared<VEThumbnailMessenger>();
    waveformMessenger_ = std::make_shared<VEWaveformMessenger>();
    exportMessenger_ = std::make_shared<VEExportMessenger>();
    // 8.
    displayQueue_ = std::make_shared<VEDisplayQueue>();
    // 9.
    const auto context = environment_->objectContext();
    // The accessors share one object context, which lets a save through the project accessor also
    // store rows written by the others.
    videoAccessor_ = std::make_shared<VEVideoEntityAccessor>(context);
    musicAccessor_ = std::make_shared<VEMusicEntityAccessor>(context);
    textAccessor_ = std::make_shared<VETextEntityAccessor>(context);
    pipAccessor_ = std::make_shared<VEPIPEntityAccessor>(context);
    projectAccessor_ = std::make_shared<VEProjectEntityAccessor>(context);
    // 10.
    transitionBuilder_ = std::make_shared<VETransitionBuilder>();
    transitionMessenger_ = std::make_shared<VETransitionMessenger>();
    transitionAccessor_ = std::make_shared<VETransitionEntityAccessor>(context);
    transitionAccessor_->setAccessor(videoAccessor_);
    // 11.
    unndoHistoryMessenger_ = std::make_shared<VEUndoHistoryMessenger>(context);
    // 12.
    waveformXMLManager_ = std::make_shared<VEWaveformXMLManager>();
    waveformXMLManager_->checkAndDeleteXMLFileThatWithoutSource();
    // 13.
    contextOfMovie_ = VEMovieContext::make();
}

// ---- Settings.

ui::Size VEKernel::playbackSize() const { return VEHelper::playbackSize(); }
void VEKernel::setPlaybackSize(const ui::Size& size) { VEHelper::setPlaybackSize(size); }
ui::Size VEKernel::renderSize() const { return VEHelper::renderSize(); }
void VEKernel::setRenderSize(const ui::Size& size) { VEHelper::setRenderSize(size); }
float VEKernel::scale() const { return VEHelper::scale(); }
void VEKernel::setScale(float scale) { VEHelper::setScale(scale); }
bool VEKernel::firstLunch() const { return fnd::UserDefaults::standard().boolForKey(kFirstLaunchKey); }
void VEKernel::setFirstLunch(bool value) { fnd::UserDefaults::standard().setBool(kFirstLaunchKey, value); }

// ---- Projects.

void VEKernel::makeProjectMembers(const std::shared_ptr<VEFilmProject>& project) {
    // Shared by both ways of creating a project. What holds a track's content is made anew, while
    // the kernel's own messengers and accessors are kept. Within the list, a manager comes before
    // the displayer that shows it, the text style generator before the builder using it, and the
    // video manager before the transition manager that refers to it.
    filmProject_ = project;
    // 2.
    videoManager_ = std::make_shared<VEVideoManager>();
    videoDisplay_ = makeVideoDisplayer(videoManager_, videoMessenger_);
    videoBuilder_->setProject(project);
    // 3.
    textStyleGenerator_ = std::make_shared<VETextStyleGenerator>(project);
    textBuilder_ = std::make_shared<VETextBuilder>(textStyleGenerator_);
    textManager_ = std::make_shared<VEFilmSegmentManager>();
    textDisplay_ = std::make_shared<VEDisplayer>(textManager_, textMessenger_);
    textAccessor_->setGenerator(textStyleGenerator_);
    // 4.
    musicManager_ = std::make_shared<VEFilmSegmentManager>();
    musicBuilder_->setProject(project);
    musicDisplay_ = std::make_shared<VEMusicDisplayer>(musicManager_, musicMessenger_);
    musicDisplay_->setWaveformMessenger(waveformMessenger_);
    // 5.
    pipStyleGenerator_ = VEPIPStyleMaker::generatorWithProject(project);
    pipManager_ = std::make_shared<VEFilmSegmentManager>();
    pipDisplay_ = makeVideoDisplayer(pipManager_, pipMessenger_);
    pipBuilder_->setProject(project);
    pipBuilder_->setStyleGenerator(pipStyleGenerator_);
    // 6.
    transitionBuilder_->setProject(project);
    transitionManager_ = std::make_shared<VETransitionManager>();
    transitionManager_->setVideoMgr(videoManager_);
    transitionDisplay_ = std::make_shared<VETransitionDisplayer>(transitionManager_, transitionMessenger_);
}

// Used for the main track and for picture-in-picture, whose segments are video segments too; both
// displayers share one thumbnail context and report through the same thumbnail messenger.
std::shared_ptr<VEVideoDisplayer> VEKernel::makeVideoDisplayer(
    const std::shared_ptr<VEFilmSegmentManager>& manager, const std::shared_ptr<VEVideoMessenger>& messenger) const {
    auto displayer = std::make_shared<VEVideoDisplayer>(manager, messenger);
    displayer->setContext(thumbContext_);
    displayer->setThumbnailMessenger(thumbnailMessenger_);
    return displayer;
}

// Makes an empty project whose row is stored at once. The row goes in before the undo manager is
// replaced, and initUndoManager comes last because it hands the history the members made just
// before.
void VEKernel::createFilmProject() {
    auto project = std::make_shared<VEFilmProject>();
    project->setCreationDate(fnd::Date::now());
    makeProjectMembers(project);
    writeProjectRow(project);
    initUndoManager();
}

// Differs from the unnamed creation in that the name is set before the row is written, so the
// first save already has it.
void VEKernel::createFilmProjectWithProjectName(const std::string& name) {
    auto project = std::make_shared<VEFilmProject>();
    project->setCreationDate(fnd::Date::now());
    project->setName(name);
    makeProjectMembers(project);
    writeProjectRow(project);
    initUndoManager();
}

// Opens a stored project: reads its tracks, builds the movie, then makes the displayers and shows
// the first screen width. The displayers come after the managers are filled, so the first window
// is drawn from complete tracks. On failure the previous project's members are dropped too,
// without a poster being made, and the error is returned; success gives nullopt.
fnd::OptionalError VEKernel::createFilmProjectWithUUID(const std::string& UUID) {
    // 1. An unknown UUID leaves nothing of the previous project to act on.
    auto project = projectAccessor_->projectWithUUID(UUID);
    if (!project) {
        dropProjectMembers();
        undoHistoryManager_.reset();
        ZYRLog("%@: %@", kOpenFailureName, kOpenFailureReason);
        return fnd::Error{kOpenFailureName, 0, kOpenFailureReason};
    }
    filmProject_ = project;
    // 2-3.
    projectMessenger_->didUpdate(project);
    videoBuilder_->setProject(project);
    transitionBuilder_->setProject(project);
    // 4.
    videoManager_ = std::make_shared<VEVideoManager>();
    // Filled before the transitions, which are attached to these very section objects.
    videoManager_->addSegments(videoAccessor_->objectsFromEntitiesWithUUIDOfProject(UUID));
    // 5. The read nodes name copies of the sections: re-linked to the track's own.
    transitionManager_ = std::make_shared<VETransitionManager>();
    transitionManager_->setVideoMgr(videoManager_);
    transitionManager_->attachTransitionsToVideos(transitionAccessor_->itemsFromEntitiesWithUUIDOfProject(UUID));
    transitionManager_->arrangeObjects();
    // 6.
    musicBuilder_->setProject(project);
    const auto music = musicAccessor_->objectsFromEntitiesWithUUIDOfProject(UUID);
    musicManager_ = std::make_shared<VEFilmSegmentManager>();
    musicManager_->addSegments(music);
    // Checks the waveform files of the songs just read; entries that are no music segments are
    // left out by the cast.
    waveformXMLManager_->chechAndUpdateXMLFilesWithSegment(vekernel::as<VEMusicSegment>(music));
    // 7.
    textStyleGenerator_ = std::make_shared<VETextStyleGenerator>(project);
    textBuilder_ = std::make_shared<VETextBuilder>(textStyleGenerator_);
    textManager_ = std::make_shared<VEFilmSegmentManager>();
    // The text accessor outlives projects, so it is given this project's generator before the
    // titles are read through it.
    textAccessor_->setGenerator(textStyleGenerator_);
    textManager_->addSegments(textAccessor_->objectsFromEntitiesWithUUIDOfProject(UUID));
    // 8.
    pipStyleGenerator_ = VEPIPStyleMaker::generatorWithProject(project);
    pipBuilder_->setProject(project);
    pipBuilder_->setStyleGenerator(pipStyleGenerator_);
    pipManager_ = std::make_shared<VEFilmSegmentManager>();
    pipManager_->addSegments(pipAccessor_->objectsFromEntitiesWithUUIDOfProject(UUID));
    // 9.
    updateProjectDuration();
    composition();
    // 10.
    videoDisplay_ = makeVideoDisplayer(videoManager_, videoMessenger_);
    musicDisplay_ = std::make_shared<VEMusicDisplayer>(musicManager_, musicMessenger_);
    musicDisplay_->setWaveformMessenger(waveformMessenger_);
    textDisplay_ = std::make_shared<VEDisplayer>(textManager_, textMessenger_);
    pipDisplay_ = makeVideoDisplayer(pipManager_, pipMessenger_);
    transitionDisplay_ = std::make_shared<VETransitionDisplayer>(transitionManager_, transitionMessenger_);
    // 11. At the thumbnail context's scale; until the machine is set up it
    // has none (0, a window of endless times), so the stored one, or 1.
    const float thumbScale = thumbContext_->requireScale();
    // Falls back in steps, from the thumbnail scale to the stored scale to 1, so the division in
    // displayAllSegmentsFromStart has a positive divisor.
    const float windowScale = thumbScale > 0 ? thumbScale : (scale() > 0 ? scale() : 1.0f);
    displayAllSegmentsFromStart(0, float(ui::Screen::main().bounds().width()), windowScale);
    // 12-13.
    writeProjectRow(project);
    // A fresh history, so an undo cannot reach back to before the opening.
    initUndoManager();
    return std::nullopt;
}

// Makes the history for the project now held and replaces the former one. Its constructor installs
// a new undo manager on the context, so earlier steps are gone. It must run after the managers and
// displayers have been made: the history is given the pointers of this moment and keeps them
// weakly, so later replacements would not reach it.
void VEKernel::initUndoManager() {
    auto history = std::make_shared<VEUndoHistoryManager>(environment_->objectContext());
    history->setUndoHistoryMessenger(unndoHistoryMessenger_);
    history->setVideoAccessor(videoAccessor_);
    history->setMusicAccessor(musicAccessor_);
    history->setTextAccessor(textAccessor_);
    history->setPipAccessor(pipAccessor_);
    history->setTransitionAccessor(transitionAccessor_);
    // The reader holds the accessor weakly, so the history does not prolong its life; with the
    // accessor gone the project reads as having no transitions.
    history->setTransitionReader([weak = std::weak_ptr<VETransitionEntityAccessor>(transitionAccessor_)](
                                     const std::string& projectUUID) {
        const auto accessor = weak.lock();
        return accessor ? accessor->itemsFromEntitiesWithUUIDOfProject(projectUUID)
                        : VEUndoHistoryManager::TransitionItems{};
    });
    history->setProjectAccessor(projectAccessor_);
    history->setVideoManager(videoManager_);
    history->setMusicManager(musicManager_);
    history->setTextManager(textManager_);
    history->setPipManager(pipManager_);
    history->setTransitionManager(transitionManager_);
    history->setFilmProject(filmProject_);
    history->setVideoDisplay(videoDisplay_);
    history->setMusicDisplay(musicDisplay_);
    history->setTextDisplay(textDisplay_);
    history->setPipDisplay(pipDisplay_);
    history->setTransitionDisplayer(transitionDisplay_);
    history->setPipStyleGenerator(pipStyleGenerator_);
    undoHistoryManager_ = std::move(history);
}

// Takes the poster from the first section at its in-point, stores it as JPEG in the project and
// writes the row without an undo step. The caller has to make sure the track is not empty, since
// front() is used unchecked. If the source cannot be opened or gives no picture, the reason is
// logged and the former poster stays.
void VEKernel::makePoster() {
    const auto first = std::dynamic_pointer_cast<VEVideoSegment>(videoManager_->segments().front());
    if (!first) return;
    fnd::Error error;
    const auto asset = av::Asset::open(first->URL(), &error);
    std::shared_ptr<ui::Image> image;
    if (asset) {
        image = vekernel::posterImage(asset->path(), first->splitTime().seconds());
        if (!image) error = fnd::Error{"VEKernel", 0, "no picture at " + std::to_string(first->splitTime().seconds())};
    }
    if (!image) {
        ZYRLog("creare poster image error %@", error.description());
        return;
    }
    filmProject_->setImageOfTitle(fnd::Data(image->jpegData(kPosterQuality)));
    writeProjectRow(filmProject_);
}

// The poster is made before the members are dropped, because it needs both the track and the
// project. The thumbnail context is cleaned up after them and is kept for the next project. With
// no project open the method just clears up.
void VEKernel::closeFilmProject() {
    if (filmProject_) {
        if (filmProject_->duration() <= 0) removeFilmProjectWithUUID(filmProject_->UUID());
        if (videoManager_ && !videoManager_->segments().empty()) makePoster();
    }
    dropProjectMembers();
    thumbContext_->cleanup();
    ZYRLog("closeFilmProject");
}

// Releases the open project with its managers, displayers and style generators; the null checks
// let it run when nothing is open or twice in a row. The text and picture-in-picture managers are
// cleaned up before they are let go.
void VEKernel::dropProjectMembers() {
    filmProject_.reset();
    videoManager_.reset();
    musicManager_.reset();
    if (textManager_) textManager_->cleanup();
    textManager_.reset();
    if (pipManager_) pipManager_->cleanup();
    pipManager_.reset();
    transitionBuilder_->setProject(nullptr);
    if (transitionManager_) {
        // The transition manager is emptied and cut from the video manager first, so that another
        // holder of it keeps no chain of items and no track.
        transitionManager_->setFirstObject(nullptr);
        transitionManager_->setVideoMgr(nullptr);
    }
    transitionManager_.reset();
    videoDisplay_.reset();
    musicDisplay_.reset();
    textDisplay_.reset();
    pipDisplay_.reset();
    transitionDisplay_.reset();
    pipStyleGenerator_.reset();
    textStyleGenerator_.reset();
}

std::vector<std::shared_ptr<VEFilmProject>> VEKernel::allOfProjects() const { return projectAccessor_->projects(); }

// Deletes a project with its tracks as a change that cannot be undone. The five segment accessors
// drop their rows first and the project accessor then removes its own; the result tells of that
// last part.
bool VEKernel::removeFilmProjectWithUUID(const std::string& UUID) {
    bool removed = false;
    vekernel::withoutUndoRegistration(environment_->objectContext(), [&] {
        // The project's other rows go in the project accessor's save.
        for (const auto& accessor : std::initializer_list<std::shared_ptr<VEEntityAccessor>>{
                 videoAccessor_, musicAccessor_, textAccessor_, pipAccessor_, transitionAccessor_})
            accessor->dropEntitiesWithProjectUUID(UUID);
        removed = projectAccessor_->removeProjectWithUUID(UUID);
    });
    return removed;
}

void VEKernel::writeProjectRow(const std::shared_ptr<VEFilmProject>& project) {
    vekernel::withoutUndoRegistration(environment_->objectContext(), [&] {
        projectAccessor_->writeObject(project);
        projectAccessor_->save();
    });
}

// Renames through the stored project, so the project need not be open; an unknown UUID changes
// nothing.
void VEKernel::updateProjectWithUUDD(const std::string& UUID, const std::string& name) {
    auto project = projectAccessor_->projectWithUUID(UUID);
    if (!project) return;
    project->setName(name);
    writeProjectRow(project);
}

void VEKernel::saveProject() {
    if (!filmProject_ || !undoHistoryManager_) return;
    const auto accessor = projectAccessor_;
    // The step writes a copy, so it holds the project's values as they are at this moment.
    const auto snapshot = filmProject_->copy();
    undoHistoryManager_->undoPreset([accessor, snapshot] { accessor->writeObject(snapshot); },
                                    [accessor] { accessor->save(); }, veundoaction::kSaveProject);
}

// Without an open project the four level getters answer 0.
std::int32_t VEKernel::videoLevel() const { return filmProject_ ? filmProject_->videoLevel() : 0; }
std::int32_t VEKernel::musicLevel() const { return filmProject_ ? filmProject_->musicLevel() : 0; }
std::int32_t VEKernel::textLevel() const { return filmProject_ ? filmProject_->textLevel() : 0; }
std::int32_t VEKernel::pipLevel() const { return filmProject_ ? filmProject_->pipLevel() : 0; }

// Sets the four levels together and commits them as one SAVE_PROJECT step, so a single undo takes
// them back together.
void VEKernel::setVideoLevel(std::int32_t video, std::int32_t music, std::int32_t text, std::int32_t pip) {
    if (!filmProject_) return;
    filmProject_->setVideoLevel(video);
    filmProject_->setMusicLevel(music);
    filmProject_->setTextLevel(text);
    filmProject_->setPipLevel(pip);
    saveProject();
}

// Reads from the store and not from the open track, so the project need not be open and
// uncommitted changes do not show.
std::vector<std::shared_ptr<VEVideoSegment>> VEKernel::allVideoSegmentsForProjectUUID(const std::string& UUID) const {
    return vekernel::as<VEVideoSegment>(videoAccessor_->objectsFromEntitiesWithUUIDOfProject(UUID));
}

// ---- Composition and playback.

void VEKernel::composition() {
    // The movie context outlives the managers, so it is handed the current four before the build;
    // after a change of project it would otherwise build from the former tracks.
    contextOfMovie_->setVideoManager(videoManager_);
    contextOfMovie_->setTextManager(textManager_);
    contextOfMovie_->setPIPManager(pipManager_);
    contextOfMovie_->setMusicManager(musicManager_);
    contextOfMovie_->buildMovieForPlayback();
}

void VEKernel::buildMovieForPlayback() { composition(); }

// Hands over no managers: it builds from those given by the latest composition call.
void VEKernel::buildMovieForPlaybackInEditing() { contextOfMovie_->buildMovieForPlaybackInEditing(); }

void VEKernel::updateProjectDuration() {
    if (!filmProject_) return;
    // The film lasts until its last track ends. With the video ending at 12 s, music at 15 s and
    // titles at 3 s the duration becomes 15 s. Transitions are not counted, a missing manager is
    // skipped, and the observer is told even when the value has not changed.
    std::vector<double> ends;
    // The cast gives the list one element type; the video manager's pointer would otherwise differ
    // from the other three.
    for (const VEFilmSegmentManager* manager : {static_cast<VEFilmSegmentManager*>(videoManager_.get()), musicManager_.get(),
                                textManager_.get(), pipManager_.get()})
        if (manager) ends.push_back(manager->endTime());
    filmProject_->setDuration(VEHelper::maxForNumbers(ends));
    movieChange(filmProject_);
}

void VEKernel::movieChange(const std::shared_ptr<VEFilmProject>& project) {
    if (auto observer = movieChanging_.lock()) observer->movieChange(project);
}

// ---- Display window.

void VEKernel::displayAllSegmentsFromStart(float start, float end, float scale) {
    // Turns a window in points into a time range by dividing by the scale, which is in points per
    // second. From 0 to 320 at a scale of 2 the range is 0 s to 160 s, in ticks of 1/600 s. A
    // start below 0 is raised to 0 while the end stays as given. The scale must be above 0.
    const float begin = std::max(start, 0.0f);
    const av::Time from = av::Time::makeWithSeconds(double(begin / scale), 600);
    const av::Time to = av::Time::makeWithSeconds(double(end / scale), 600);
    const av::TimeRange range{from, to.subtract(from)};
    displaybegin_ = begin;
    displayend_ = end;
    // The scale is set before the range is shown, so that the video and picture-in-picture
    // displayers work with the new value.
    if (videoDisplay_) videoDisplay_->setScale(scale);
    if (pipDisplay_) pipDisplay_->setScale(scale);
    for (const auto& displayer :
         std::initializer_list<std::shared_ptr<VEDisplayer>>{videoDisplay_, musicDisplay_, pipDisplay_, textDisplay_})
        if (displayer) displayer->displayWithTimeRange(range);
}

void VEKernel::updateWithDisplay(VEDisplayer& displayer) { displayer.refresh(); }

// Rearranges the transition items and tells the observers later, on the display queue, reading the
// managers when it runs. That is why waiting operations can be dropped first: one late run shows
// the newest state. The displayer is held weakly and may be gone by then; the messages still go
// out.
void VEKernel::updateWithTransitionDisplay(const std::shared_ptr<VETransitionDisplayer>& displayer) {
    // The queue belongs to the kernel: an operation that runs finds it alive.
    std::weak_ptr<VETransitionDisplayer> weakDisplayer = displayer;
    auto operation = [this, weakDisplayer] {
        if (transitionManager_) {
            transitionManager_->arrangeObjects();
            if (const auto first = transitionManager_->firstObject()) transitionMessenger_->didUpdateWithObject(first);
        }
        if (videoManager_) transitionMessenger_->didUpdate(videoManager_->segments());
        if (auto d = weakDisplayer.lock()) d->refresh();
    };
    displayQueue_->cancelAllOperations();
    displayQueue_->addOperation(std::move(operation));
}

void VEKernel::createWithTransitionDisplay(const std::shared_ptr<VETransitionDisplayer>& displayer,
                                           const std::vector<std::shared_ptr<VEVideoSegment>>& segments) {
    // Queued without a cancel, so several creations are shown one after the other. The section
    // list is copied into the operation, but the transitions are asked of the sections when it
    // runs; sections that have none are skipped.
    std::weak_ptr<VETransitionDisplayer> weakDisplayer = displayer;
    displayQueue_->addOperation([weakDisplayer, segments] {
        auto d = weakDisplayer.lock();
        if (!d) return;
        std::vector<VETransitionDisplayer::ItemPtr> items;
        for (const auto& s : segments)
            if (s && s->transition()) items.push_back(s->transition());
        d->addSegments(items);
    });
}

// ---- Thumbnails.

void VEKernel::startStateMachineWithHeight(float height, float totalWidth, float scale) {
    // Height, width and scale are set before the mission starts, so the run begins with the new
    // values.
    thumbContext_->setRequireThumbH(height);
    thumbContext_->setRequireTotalW(totalWidth);
    thumbContext_->setRequireScale(scale);
    thumbContext_->startMission();
}

float VEKernel::sampleThumbnailIsComplete() const { return thumbContext_->prepareComplete(); }

bool VEKernel::fullCacheIsComplete() const { return thumbContext_->countOfRemainingRequest() == 0; }

void VEKernel::registerSampleThumbnailObserver(const std::shared_ptr<IVEThumbnailExporting>& observer) {
    thumbContext_->setDelegateOfSample(observer);
}

void VEKernel::appendSampleIndexPath(const ui::IndexPath& indexPath, const std::string& UUID) {
    thumbContext_->appendIndexPath(indexPath, UUID);
}

void VEKernel::removeSampleIndexPathForUUID(const std::string& UUID) { thumbContext_->removeIndexPathWithUUID(UUID); }

void VEKernel::exportThumbnailsForURL(const std::string& URL) { thumbContext_->startHighestMissionWithURLs({URL}); }

// Collects the sources from the stored rows, so the project need not be open. The same URL can
// appear more than once when sections share a source, as after a split; the list is passed on as
// collected.
void VEKernel::exportThumbnailsForUUID(const std::string& projectUUID) {
    std::vector<std::string> URLs;
    // A picture-in-picture segment is a video segment: its URL is read the same way.
    for (const auto& accessor : std::initializer_list<std::shared_ptr<VEEntityAccessor>>{videoAccessor_, pipAccessor_})
        for (const auto& row : vekernel::as<VEVideoSegment>(
                 accessor->objectsFromEntitiesWithUUIDOfProject(projectUUID)))
            // A row without a source names no asset.
            if (!row->URL().empty()) URLs.push_back(row->URL());
    thumbContext_->startHighestMissionWithURLs(URLs);
}

void VEKernel::cancelExportFullThumbnails() { thumbContext_->cancelHighestMission(); }

// ---- Export.

void VEKernel::exportWithName(const std::string& name, const std::string& preset, const std::string& /*UUID*/) {
    // The export reports through this messenger, so it is set before the export starts.
    contextOfMovie_->setExporting(exportMessenger_);
    contextOfMovie_->exportWithName(name, preset);
}

void VEKernel::cancelFilmExport() { contextOfMovie_->cancelExport(); }

// ---- Album.

bool VEKernel::enumerateAlbum() { return enumerateAlbum_->execute(); }

void VEKernel::addObserverForEnumerateAlbum(const ObserverPtr& observer) {
    if (auto set = enumerateAlbum_->observers()) set->addObserver(observer);
}

// ---- Video sections.

namespace vekernelsections {

using Items = std::vector<std::shared_ptr<VETransitionItem>>;
using Sections = std::vector<std::shared_ptr<VEVideoSegment>>;

// Track times use 600 ticks a second: 2.5 s becomes 1500/600. A time between two ticks falls on a
// tick, so the finest step is about 1.7 ms.
av::Time seconds(double s) { return av::Time::makeWithSeconds(s, 600); }

// The stand-in accessor of transition rows writes none.
void writeItems(const std::shared_ptr<VEEntityAccessor>& accessor, const Items& items) {
    if (const auto transitions = std::dynamic_pointer_cast<VETransitionEntityAccessor>(accessor))
        transitions->writeObjects(items);
}

// Names the row order within a step's write part; an append starts with the items, a move with the
// sections.
enum class Order { ItemsProjectSections, ItemsSectionsProject, SectionsItemsProject };

// One step of the whole track, in the table's order, from what the track
// holds now: a copy of the project, a new list of the track's own sections,
// the manager's items. `before` runs first (the removal's deletions).
void recordTrackStep(VEKernel& kernel, const char* actionName, Order order,
                     std::function<void()> before = nullptr) {
    // Takes its content before the write runs: sections and items are lists of shared pointers to
    // live objects, while the project is a copy. A caller must therefore finish its changes to
    // track, name and duration first. It also needs an open project, since the kernel's members
    // are used unchecked; with no history nothing is recorded.
    const auto history = kernel.undoHistoryManager();
    if (!history) return;
    const auto project = kernel.filmProject()->copy();
    const VEKernel::SegmentList sections = kernel.videoManager()->segments();
    const Items items = kernel.transitionManager()->transitions();
    const auto videos = kernel.videoAccessor();
    const std::shared_ptr<VEEntityAccessor> transitions = kernel.transitionAccessor();
    const auto projects = kernel.projectAccessor();
    auto write = [=] {
        if (before) before();
        const auto writeItemRows = [&] { writeItems(transitions, items); };
        const auto writeSections = [&] { videos->writeObjects(sections); };
        const auto writeProject = [&] { projects->writeObject(project); };
        switch (order) {
            case Order::ItemsProjectSections: writeItemRows(), writeProject(), writeSections(); break;
            case Order::ItemsSectionsProject: writeItemRows(), writeSections(), writeProject(); break;
            case Order::SectionsItemsProject: writeSections(), writeItemRows(), writeProject(); break;
        }
    };
    history->undoPreset(write, [projects] { projects->save(); }, actionName);
}

// The items re-linked to the track's sections.
void relinkItems(VEKernel& kernel) {
    const auto& manager = kernel.transitionManager();
    // The manager is given the current track before it arranges, and the items are attached after
    // the arranging, when their list is settled.
    manager->setVideoMgr(kernel.videoManager());
    manager->arrangeObjects();
    manager->attachTransitionsToVideos(manager->transitions());
}

// The project's render size follows the video track, so it is taken anew after sections are added,
// removed or split.
void takeRenderSize(VEKernel& kernel) { kernel.filmProject()->setRenderSize(kernel.videoManager()->renderSize()); }

// Steps 3 to 10 of an append.
void appendSections(VEKernel& kernel, const Sections& sections, const av::Time& time) {
    const auto& track = kernel.videoManager();
    const auto& transitions = kernel.transitionManager();
    // Read before the track grows: the builder is told how many sections stood there already, and
    // 0 means that the first new item heads the chain.
    const std::size_t before = track->segments().size();
    const Items items = kernel.transitionBuilder()->transitionsWithVideoSegments(sections, unsigned(before));
    if (before == 0 && !items.empty()) transitions->setFirstObject(items.front());
    track->addSegments(VEKernel::SegmentList(sections.begin(), sections.end()), time);
    relinkItems(kernel);
    takeRenderSize(kernel);
    kernel.updateProjectDuration();
    if (const auto& displayer = kernel.videoDisplay())
        for (const auto& section : sections) displayer->appendSegment(section);
    kernel.composition();
    const auto& project = kernel.filmProject();
    // A project without a row has no stored name yet. The name is generated before the step below,
    // which copies the project and so writes the name with it.
    if (!kernel.projectAccessor()->entityForUUID(project->UUID()))
        project->setName(kernel.projectAccessor()->generateProjectName());
    recordTrackStep(kernel, veundoaction::kVideoAppendFilmSections, Order::ItemsProjectSections);
    // The change lists are emptied once the step is recorded, so the next edit starts without
    // these sections in them.
    track->addedObjects().clear();
    track->updatedObjects().clear();
}

std::optional<std::string> appendTrimmedSection(VEKernel& kernel, const std::shared_ptr<VEVideoSegment>& section,
                                                double time, double duration, float imageHeight, double in,
                                                double out) {
    // A null section means that the builder could not use the asset; nothing is changed then. The
    // times are stored as given, for example in-point 2, out-point 7 and duration 5 for a part of
    // 5 s, and the UUID of the new section is returned.
    if (!section) return std::nullopt;
    section->setThumbH(imageHeight);
    section->setDurationTime(seconds(duration));
    section->setSplitTime(seconds(in));
    section->setSplitEndTime(seconds(out));
    appendSections(kernel, {section}, seconds(time));
    return section->uuid();
}

// Steps 2 to 4 of a committed move.
void commitMove(VEKernel& kernel, const char* actionName) {
    // The transition refresh is queued and runs later on the main queue, while the step and the
    // new movie are made right away from the track as it is now. The list of updated sections is
    // cleared last, after the displayer has been refreshed.
    kernel.projectMessenger()->didUpdate(kernel.filmProject());
    if (const auto& displayer = kernel.videoDisplay()) kernel.updateWithDisplay(*displayer);
    kernel.updateWithTransitionDisplay(kernel.transitionDisplay());
    recordTrackStep(kernel, actionName, Order::SectionsItemsProject);
    kernel.composition();
    kernel.videoManager()->updatedObjects().clear();
}

}  // namespace vekernelsections

// Also true when no project is open.
bool VEKernel::VideoTrackIsEmpty() const { return !videoManager_ || videoManager_->segments().empty(); }

// Null for an unknown UUID, without a project, or when the segment is no video segment.
std::shared_ptr<VEVideoSegment> VEKernel::videoSegmentWithUUID(const std::string& UUID) const {
    return videoManager_ ? std::dynamic_pointer_cast<VEVideoSegment>(videoManager_->segmentForUUID(UUID)) : nullptr;
}

std::vector<std::shared_ptr<VEVideoSegment>> VEKernel::getAllVideoSegments() const {
    return videoManager_ ? vekernel::as<VEVideoSegment>(videoManager_->segments()) : vekernelsections::Sections{};
}

std::vector<std::shared_ptr<VETransitionItem>> VEKernel::getAllTransitionSegments() const {
    // Empty when the track has no section, even if the manager still holds items.
    if (VideoTrackIsEmpty() || !transitionManager_) return {};
    return transitionManager_->transitions();
}

std::optional<std::string> VEKernel::getFilmSectionAssetURL(const std::string& UUID) const {
    const auto section = videoSegmentWithUUID(UUID);
    // nullopt stands for an unknown section; a section without a source gives an empty string
    // instead.
    if (!section) return std::nullopt;
    return section->URL();
}

// Builds the sections first and leaves out assets the builder rejects, so the rest go in together
// as one undo step. If none can be built, neither track nor history changes.
void VEKernel::appendFilmSectionsWithAsset(const std::vector<photos::Asset>& assets, double time, float imageHeight) {
    if (!filmProject_ || !videoManager_) return;
    vekernelsections::Sections sections;
    for (const auto& asset : assets) {
        auto section = videoBuilder_->videoSegmentWithAsset(asset);
        if (!section) continue;
        section->setThumbH(imageHeight);
        sections.push_back(std::move(section));
    }
    if (!sections.empty()) vekernelsections::appendSections(*this, sections, vekernelsections::seconds(time));
}

std::optional<std::string> VEKernel::appendFilmSectionWithAsset(const photos::Asset& asset, double time,
                                                                double duration, float imageHeight,
                                                                double splitStartTime, double splitEndTime) {
    if (!filmProject_ || !videoManager_) return std::nullopt;
    return vekernelsections::appendTrimmedSection(*this, videoBuilder_->videoSegmentWithAsset(asset), time, duration,
                                                  imageHeight, splitStartTime, splitEndTime);
}

std::optional<std::string> VEKernel::appendFilmSectionWithAsset(const std::shared_ptr<av::Asset>& asset, double time,
                                                                double duration, float imageHeight,
                                                                double splitStartTime, double splitEndTime) {
    if (!filmProject_ || !videoManager_) return std::nullopt;
    return vekernelsections::appendTrimmedSection(*this, videoBuilder_->videoSegmentWithAVAsset(asset), time, duration,
                                                  imageHeight, splitStartTime, splitEndTime);
}

// Removes a section and the transition it carries. The item is fetched from the removed section
// before the track is rearranged, observers hear of it, and both rows are deleted inside the
// step's write part. The deletions are needed because the step otherwise writes what the track
// still holds, which would leave the old rows in the store.
void VEKernel::removeFilmSectionWithUUID(const std::string& UUID) {
    if (!filmProject_ || !videoManager_) return;
    const auto removed = std::dynamic_pointer_cast<VEVideoSegment>(videoManager_->removeSegmentWithUUID(UUID));
    if (!removed) return;
    const auto item = removed->transition();
    if (item) transitionMessenger_->didRemoveWithObject(item);
    vekernelsections::takeRenderSize(*this);
    // With the last section gone no item may head the chain any longer.
    if (videoManager_->segments().empty()) transitionManager_->setFirstObject(nullptr);
    updateProjectDuration();
    if (videoDisplay_) updateWithDisplay(*videoDisplay_);
    transitionManager_->arrangeObjects();
    const auto videos = videoAccessor_;
    const std::shared_ptr<VEEntityAccessor> transitions = transitionAccessor_;
    // The UUID is kept as a string for the write part; empty stands for a section without a
    // transition.
    const std::string itemUUID = item ? item->uuid() : std::string();
    vekernelsections::recordTrackStep(*this, veundoaction::kVideoRemoveFilmSections,
                                      vekernelsections::Order::ItemsSectionsProject, [=] {
                                          videos->removeObjectWithUUID(UUID);
                                          if (!itemUUID.empty()) transitions->removeObjectWithUUID(itemUUID);
                                      });
    composition();
    videoManager_->updatedObjects().clear();
}

// Clears the track in memory, display and movie. No step is recorded here and no row is deleted,
// so the store keeps its sections.
void VEKernel::removeAllFilmSections() {
    if (!filmProject_ || !videoManager_) return;
    videoManager_->removeAllSegments();
    vekernelsections::takeRenderSize(*this);
    transitionManager_->setFirstObject(nullptr);
    updateProjectDuration();
    if (videoDisplay_) updateWithDisplay(*videoDisplay_);
    transitionManager_->arrangeObjects();
    composition();
}

void VEKernel::moveSegmentWithUUID(const std::string& UUID, const std::string& targetUUID) {
    // Both sections have to exist, otherwise nothing moves and no step is recorded.
    if (!videoManager_ || !videoManager_->segmentForUUID(UUID) || !videoManager_->segmentForUUID(targetUUID)) return;
    videoManager_->moveSegmentWithUUID(UUID, targetUUID);
    vekernelsections::commitMove(*this, veundoaction::kVideoMoveSegment);
}

void VEKernel::moveSegmentToLatestWithUUID(const std::string& UUID) {
    if (!videoManager_ || !videoManager_->segmentForUUID(UUID)) return;
    videoManager_->moveSegmentToLastWithUUID(UUID);
    vekernelsections::commitMove(*this, veundoaction::kVideoSegmentToLatest);
}

void VEKernel::moveSegmentNoCoreDataWithUUID(const std::string& UUID, const std::string& targetUUID) {
    // A move in memory without a step, a refresh or a new movie. An empty or unknown target sends
    // the section to the end; moveFilmSectionStoreToCoreData commits the result.
    if (!videoManager_ || !videoManager_->segmentForUUID(UUID)) return;
    if (!targetUUID.empty() && videoManager_->segmentForUUID(targetUUID))
        videoManager_->moveSegmentWithUUID(UUID, targetUUID);
    else
        videoManager_->moveSegmentToLastWithUUID(UUID);
    transitionManager_->arrangeObjects();
}

void VEKernel::moveFilmSectionStoreToCoreData() {
    if (!filmProject_ || !videoManager_) return;
    // Commits the moves made before in memory under the same name as a direct move, so several of
    // them are undone together.
    vekernelsections::recordTrackStep(*this, veundoaction::kVideoMoveSegment,
                                      vekernelsections::Order::SectionsItemsProject);
    composition();
    if (videoDisplay_) updateWithDisplay(*videoDisplay_);
    videoManager_->updatedObjects().clear();
}

// Trims a section in memory. Trimming the front moves the in-point by what the length lost: a 10 s
// section with in-point 2 cut to 7 s gets 2 + (10 − 7) = 5, so it still ends at 12 in the source.
// Lengthened to 13 s the in-point would be −1 and is held at 0. Without isChangeStart the in-point
// stays. The undo step comes with changeFilmSectionStoreToCoreData.
void VEKernel::changeFilmSectionNoCoreDataIsChangeStart(bool isChangeStart, double duration,
                                                        const std::string& UUID) {
    const auto section = videoSegmentWithUUID(UUID);
    if (!section) return;
    const av::Time before = section->durationTime();
    const av::Time after = vekernelsections::seconds(duration);
    section->setDurationTime(after);
    if (isChangeStart) {
        av::Time in = section->splitTime().add(before.subtract(after));
        if (in < av::Time::zero()) in = av::Time::zero();
        section->setSplitTime(in);
    }
    videoManager_->didChangeForSegment(section);
    updateProjectDuration();
    videoManager_->updatedObjects().clear();
}

// Sets in-point and length together and keeps both within the source. With a source of 20 s, a
// start of 18 and a duration of 5 the length is cut to 2; a start of 25 is brought back to 20 and
// leaves a length of 0. A start below 0 counts as 0.
void VEKernel::changeFilmSectionNoCoreDataIsChangeStartTime(double startTime, double duration,
                                                            const std::string& UUID) {
    const auto section = videoSegmentWithUUID(UUID);
    if (!section) return;
    const av::Time length = section->maxOfDurationTime();
    section->setDurationTime(vekernelsections::seconds(duration));
    av::Time in = startTime < 0 ? av::Time::zero() : vekernelsections::seconds(startTime);
    if (length < in) in = length;
    section->setSplitTime(in);
    // Compared after the in-point has been clamped, as the room left depends on it.
    if (length < in.add(section->durationTime())) section->setDurationTime(length.subtract(in));
    videoManager_->didChangeForSegment(section);
    updateProjectDuration();
    videoManager_->updatedObjects().clear();
}

void VEKernel::changeFilmSectionStoreToCoreData() {
    if (!filmProject_ || !videoManager_) return;
    // Turns the trims made so far in memory into one undo step; the movie is rebuilt here too, as
    // the trims themselves leave it alone.
    vekernelsections::recordTrackStep(*this, veundoaction::kVideoChangeFilmSection,
                                      vekernelsections::Order::SectionsItemsProject);
    composition();
}

std::shared_ptr<VEVideoSegment> VEKernel::removeFilmSectionNoCoreDataWithUUID(const std::string& UUID) {
    // The last section is not removed this way; the call returns null for it, as for an unknown
    // UUID. The removed section goes back to the caller, and neither a step nor a new movie is
    // made.
    if (!videoManager_ || videoManager_->segments().size() <= 1) return nullptr;
    const auto removed = std::dynamic_pointer_cast<VEVideoSegment>(videoManager_->removeSegmentWithUUID(UUID));
    if (!removed) return nullptr;
    vekernelsections::takeRenderSize(*this);
    if (videoManager_->segments().empty()) transitionManager_->setFirstObject(nullptr);
    updateProjectDuration();
    transitionManager_->arrangeObjects();
    videoManager_->updatedObjects().clear();
    return removed;
}

// Splits a section at a time. The builder makes the second part from the first, the track is
// sorted so the part stands at its start time, and the items are linked again because the
// neighbours have changed. If the builder returns nothing, no part is added and no step is
// recorded.
void VEKernel::splitSegmentWithSpecifiedUUIDOfSegment(const std::string& UUID, double time) {
    const auto section = videoSegmentWithUUID(UUID);
    if (!section) return;
    const auto second = videoBuilder_->videoSegmentWithVideoSegment(*section, vekernelsections::seconds(time));
    if (!second) return;
    videoManager_->addSegments({second});
    videoManager_->sortSegmentsAccordingToStartTime();
    vekernelsections::relinkItems(*this);
    vekernelsections::takeRenderSize(*this);
    // The displayer is told of both parts instead of being refreshed as a whole.
    if (videoDisplay_) videoDisplay_->didSplitSegment(section, second);
    composition();
    vekernelsections::recordTrackStep(*this, veundoaction::kVideoSplitSegment,
                                      vekernelsections::Order::ItemsSectionsProject);
    videoManager_->addedObjects().clear();
}

// Changes the live section without a step or a new movie; updateVideoVolumeForCoreData commits.
// Setting a volume also ends the muting.
void VEKernel::updateVideoVolumeForCache(double volume, const std::string& UUID) {
    const auto section = videoSegmentWithUUID(UUID);
    if (!section) return;
    section->setVolume(volume);
    section->setIsSilent(false);
}

// Writes two attributes of one row in place of the whole track. The row is looked up before the
// step, and the write part reads volume and mute from the live section, which was changed just
// before. Without a history nothing changes, not even the section.
void VEKernel::updateVideoVolumeForCoreData(double volume, const std::string& UUID) {
    const auto section = videoSegmentWithUUID(UUID);
    if (!section || !undoHistoryManager_) return;
    section->setVolume(volume);
    section->setIsSilent(false);
    const auto videos = videoAccessor_;
    const auto row = videos->entityForUUID(UUID);
    const auto projects = projectAccessor_;
    undoHistoryManager_->undoPreset(
        [videos, row, section] {
            videos->updateEntityVolume(row, *section);
            videos->updateEntityIsSilent(row, *section);
        },
        [projects] { projects->save(); }, veundoaction::kVideoChangeVolume);
    composition();
}

// The volume is left alone, so unmuting brings back the former one. One attribute of one row is
// written.
void VEKernel::setVideoSilentValue(bool silent, const std::string& UUID) {
    const auto section = videoSegmentWithUUID(UUID);
    if (!section || !undoHistoryManager_) return;
    section->setIsSilent(silent);
    const auto videos = videoAccessor_;
    const auto row = videos->entityForUUID(UUID);
    const auto projects = projectAccessor_;
    undoHistoryManager_->undoPreset([videos, row, section] { videos->updateEntityIsSilent(row, *section); },
                                    [projects] { projects->save(); }, veundoaction::kVideoChangeSilentProperty);
    composition();
}

// ---- Undo.

void VEKernel::queueDisplayRefresh() {
    // An undo that updates and deletes rows calls this twice. A refresh still waiting is replaced
    // by the newer one; one already posted still runs before it.
    displayQueue_->cancelAllOperations();
    displayQueue_->addOperation([this] {
        for (const auto& displayer :
             std::initializer_list<std::shared_ptr<VEDisplayer>>{videoDisplay_, musicDisplay_, pipDisplay_, textDisplay_})
            if (displayer) displayer->refresh();
        if (transitionDisplay_) transitionDisplay_->refresh();
    });
}

void VEKernel::undoComplete() {
    // The items read back name copies of the sections.
    if (transitionManager_) transitionManager_->arrangeObjects();
    // The order counts: the duration is worked out from the rebuilt tracks before the movie is
    // composed from them.
    updateProjectDuration();
    composition();
}

void VEKernel::undo(const std::string& UUID) {
    if (!undoHistoryManager_) return;
    // The refresh callbacks merely queue work, so the displayers are redrawn after undoComplete
    // has put the items, duration and movie in order.
    undoHistoryManager_->undoWithProjectUUID(
        UUID, [] {}, [this] { queueDisplayRefresh(); }, [this] { queueDisplayRefresh(); }, [this] { undoComplete(); });
}

void VEKernel::redo(const std::string& UUID) {
    if (!undoHistoryManager_) return;
    undoHistoryManager_->redoWithProjectUUID(
        UUID, [] {}, [this] { queueDisplayRefresh(); }, [this] { queueDisplayRefresh(); }, [this] { undoComplete(); });
}

bool VEKernel::isUndoing() const { return undoHistoryManager_ && undoHistoryManager_->isContextUndoing(); }

void VEKernel::addObserverForUndoHistory(const ObserverPtr& observer) {
    ZYRLog("_unndoHistoryMessenger = %@", static_cast<const void*>(unndoHistoryMessenger_.get()));
    unndoHistoryMessenger_->addObserver(observer);
}

void VEKernel::removeObserverForUndoHistory(const ObserverPtr& observer) {
    unndoHistoryMessenger_->removeObserverFromList(observer);
}

// ---- Registrations.

void VEKernel::addObserverForSection(const ObserverPtr& o) { videoMessenger_->addObserver(o); }
void VEKernel::removeObserverForSection(const ObserverPtr& o) { videoMessenger_->removeObserverFromList(o); }
void VEKernel::appendObserverForExport(const ObserverPtr& o) { exportMessenger_->addObserver(o); }
void VEKernel::removeObserverForExport(const ObserverPtr& o) { exportMessenger_->removeObserverFromList(o); }
void VEKernel::registerMovieComposing(const std::shared_ptr<IVEMovieComposing>& o) { contextOfMovie_->setComposing(o); }
// Held weakly and one at a time: a new registration replaces the former, and the owner has to keep
// the observer alive for it to hear of changes.
void VEKernel::registerMovieChanging(const std::shared_ptr<IVEMovieChanging>& o) { movieChanging_ = o; }
void VEKernel::registerThumbnailDelegate(const ObserverPtr& o) { thumbnailMessenger_->addObserver(o); }
void VEKernel::unregisterThumbnailDelegate(const ObserverPtr& o) { thumbnailMessenger_->removeObserverFromList(o); }
void VEKernel::addObserverForText(const ObserverPtr& o) { textMessenger_->addObserver(o); }
void VEKernel::removeObserverForText(const ObserverPtr& o) { textMessenger_->removeObserverFromList(o); }
void VEKernel::addObserverForMusic(const ObserverPtr& o) { musicMessenger_->addObserver(o); }
void VEKernel::removeObserverForMusic(const ObserverPtr& o) { musicMessenger_->removeObserverFromList(o); }
void VEKernel::registerWaveformDelegate(const ObserverPtr& o) { waveformMessenger_->addObserver(o); }
void VEKernel::unregisterWaveformDelegate(const ObserverPtr& o) { waveformMessenger_->removeObserverFromList(o); }
void VEKernel::addObserverForTransition(const ObserverPtr& o) { transitionMessenger_->addObserver(o); }
void VEKernel::removeObserverForTransition(const ObserverPtr& o) { transitionMessenger_->removeObserverFromList(o); }
void VEKernel::addObserverOfPIP(const ObserverPtr& o) { pipMessenger_->addObserver(o); }
void VEKernel::removeObserverOfPIP(const ObserverPtr& o) { pipMessenger_->removeObserverFromList(o); }

// ---- Transitions and section filters.

std::shared_ptr<VETransitionItem> VEKernel::firstTransitionItem() const {
    return transitionManager_ ? transitionManager_->firstObject() : nullptr;
}

void VEKernel::changeTransitionStyle(std::int32_t style, const std::shared_ptr<VETransitionItem>& item) {
    if (!item || !transitionManager_ || !undoHistoryManager_) return;
    // The caller may hold a copy of the item, so the style is set on it and then, by UUID, on the
    // manager's own, which is the one written. An item unknown to the manager ends the method
    // without a step.
    item->setStyle(style);
    transitionManager_->changeTransitionStyle(style, item->uuid());
    const auto own = transitionManager_->itemForUUID(item->uuid());
    if (!own) return;
    // The manager's item itself, not a copy: the write part reads it when run.
    const auto accessor = transitionAccessor_;
    undoHistoryManager_->undoPreset([accessor, own] { accessor->writeObjects({own}); },
                                    [accessor] { accessor->save(); }, veundoaction::kTextUpdateSegment);
    composition();
}

std::shared_ptr<VEFilmFilter> VEKernel::createFilterWithType(unsigned type) const {
    // Type 0 means no filter and gives null. A type without a class name gives a filter with an
    // empty one rather than null, and type 1 alone gets a parameter set.
    if (type == 0) return nullptr;
    auto filter = std::make_shared<VEFilmFilter>();
    filter->setFilterType(VEFilmFilter::getFilterClassName(type).value_or(std::string()));
    filter->setFilterParamSet(nullptr);
    if (type == 1) filter->setFilterParamSet(std::make_shared<VEFilterSturationParam>());
    return filter;
}

void VEKernel::setFilter(unsigned type, const std::string& sectionUUID) {
    if (!videoManager_) return;
    const auto section = std::dynamic_pointer_cast<VEVideoSegment>(videoManager_->segmentForUUID(sectionUUID));
    // The same type again is left alone, which keeps the filter object with the parameters it has.
    // A change is told to the observers and composed, but no undo step is recorded here.
    if (!section || section->filterType() == std::int32_t(type)) return;
    section->setFilterType(std::int32_t(type));
    section->setFilter(createFilterWithType(type));
    videoMessenger_->didUpdate({section});
    composition();
}

std::shared_ptr<VEFilmFilter> VEKernel::getFilmFilterFromSection(const std::string& sectionUUID) const {
    if (!videoManager_) return nullptr;
    const auto section = std::dynamic_pointer_cast<VEVideoSegment>(videoManager_->segmentForUUID(sectionUUID));
    // A copy, so that a caller changing it does not touch the section's own filter.
    return section && section->filter() ? section->filter()->copy() : nullptr;
}

// ---- Music track.

namespace vekernelmusic {

using Songs = std::vector<std::shared_ptr<VEMusicSegment>>;

// Returned as values by the append methods: this one when no project is open, the next when the
// segment is missing or the given part has no length.
const fnd::Error kNoProject{"VEKernel", 0, "no open project"};
const fnd::Error kNoPart{"VEKernel", 0, "no part of a song to append"};

// Tells whether the project row is written before or after the songs.
enum class Order { ProjectTrack, TrackProject };

// One step of the whole music track and the project, in `order`, from what
// the track holds now; `before` runs first (the removal's deletion).
void recordTrackStep(VEKernel& kernel, const char* actionName, Order order, std::function<void()> before = nullptr) {
    // The song list is taken now and holds the live song objects, while the project is copied, so
    // the track must already be in its final state. An open project is needed when a history
    // exists.
    const auto history = kernel.undoHistoryManager();
    if (!history) return;
    const auto project = kernel.filmProject()->copy();
    const VEKernel::SegmentList songs = kernel.musicManager()->segments();
    const auto music = kernel.musicAccessor();
    const auto projects = kernel.projectAccessor();
    auto write = [=] {
        if (before) before();
        if (order == Order::ProjectTrack) projects->writeObject(project);
        music->writeObjects(songs);
        if (order == Order::TrackProject) projects->writeObject(project);
    };
    history->undoPreset(write, [projects] { projects->save(); }, actionName);
}

// Steps 2 to 9 of an append: the songs one after the other from `time`,
// each announced, the step, the recomposition, the waveform files.
void appendSongs(VEKernel& kernel, const Songs& songs, const av::Time& time) {
    const auto& track = kernel.musicManager();
    // The returned time is passed on to the observers by didCreateByTime once the songs have been
    // announced.
    const av::Time end = track->addSegments(VEKernel::SegmentList(songs.begin(), songs.end()), time);
    kernel.updateProjectDuration();
    if (const auto& displayer = kernel.musicDisplay())
        for (const auto& song : songs) displayer->appendSegment(song);
    kernel.musicMessenger()->didCreateByTime(end);
    const auto& project = kernel.filmProject();
    // A project without a row gets its name before the step copies it.
    if (!kernel.projectAccessor()->containObjectWithUUID(project->UUID()))
        project->setName(kernel.projectAccessor()->generateProjectName());
    recordTrackStep(kernel, veundoaction::kMusicAdd, Order::ProjectTrack);
    kernel.composition();
    track->addedObjects().clear();
    track->updatedObjects().clear();
    kernel.waveformXMLManager()->chechAndUpdateXMLFilesWithSegment(songs);
}

// The step of single attributes of one song's row (`write` gets the row), then the recomposition.
void commitRowStep(VEKernel& kernel, const VEMusicSegment& song, const char* actionName,
                   std::function<void(VEMusicEntityAccessor&, const VEEntityAccessor::Entity&)> write) {
    // Writes selected attributes of one song in place of the whole track. Since `write` runs
    // within the step, the caller must have set the new values on the song before. Without a
    // history there is neither a step nor a new movie.
    const auto history = kernel.undoHistoryManager();
    if (!history) return;
    const auto music = kernel.musicAccessor();
    const auto row = music->entityForUUID(song.uuid());
    const auto projects = kernel.projectAccessor();
    history->undoPreset([music, row, write] { write(*music, row); }, [projects] { projects->save(); }, actionName);
    kernel.composition();
}

}  // namespace vekernelmusic

fnd::OptionalError VEKernel::appendMusicWithUrl(const std::string& URL, const std::string& title, float inTrackTime,
                                                float splitStartTime, float splitEndTime) {
    if (!filmProject_ || !musicManager_) return vekernelmusic::kNoProject;
    fnd::OptionalError error;
    const auto song = musicBuilder_->musicSegmentWithMediaType(VEMusicBuilder::kMediaTypeMusic, URL, title, &error);
    // A song that cannot be built returns the builder's error before the track is touched.
    if (!song) return error;
    return appendMusicWithSegement(song, inTrackTime, splitStartTime, splitEndTime);
}

fnd::OptionalError VEKernel::appendMusicWithMediaItem(const photos::MediaItem& item, float inTrackTime,
                                                      float splitStartTime, float splitEndTime) {
    if (!filmProject_ || !musicManager_) return vekernelmusic::kNoProject;
    fnd::OptionalError error;
    const auto song = musicBuilder_->musicSegmentWithMediaItem(item, &error);
    if (!song) return error;
    return appendMusicWithSegement(song, inTrackTime, splitStartTime, splitEndTime);
}

fnd::OptionalError VEKernel::appendMusicWithSegement(const std::shared_ptr<VEMusicSegment>& segment,
                                                     float inTrackTime, float splitStartTime, float splitEndTime) {
    // Two of the append methods end here with a song they have built, but the method can also be
    // called directly, hence the repeated check.
    if (!filmProject_ || !musicManager_) return vekernelmusic::kNoProject;
    // An out-point not after the in-point would give the track a segment of no length or less.
    if (!segment || !(splitStartTime < splitEndTime)) return vekernelmusic::kNoPart;
    // 1. The part of the source it plays, and all it may use of it.
    const av::Time in = vekernelsections::seconds(splitStartTime);
    // With in-point 10 and out-point 25 both the duration and its maximum become 15 s. The
    // in-point is turned into ticks first and then subtracted, so in-point plus duration meets the
    // out-point exactly.
    const av::Time length = vekernelsections::seconds(splitEndTime).subtract(in);
    segment->setDurationTime(length);
    segment->setSplitTime(in);
    segment->setMaxOfDurationTime(length);
    vekernelmusic::appendSongs(*this, {segment}, vekernelsections::seconds(inTrackTime));
    return std::nullopt;
}

fnd::OptionalError VEKernel::addMusicWithMediaItems(const std::vector<photos::MediaItem>& items,
                                                    const av::Time& time) {
    if (items.empty()) {
        ZYRLog("%@: %@", "", "");
        return fnd::Error{"", 0, ""};
    }
    if (!filmProject_ || !musicManager_) return vekernelmusic::kNoProject;
    // Every song built before the track changes.
    vekernelmusic::Songs songs;
    for (const auto& item : items) {
        fnd::OptionalError error;
        auto song = musicBuilder_->musicSegmentWithMediaItem(item, &error);
        // One failure ends the call with its error, so either the whole list is added as a single
        // undo step or none of it.
        if (!song) return error;
        songs.push_back(std::move(song));
    }
    vekernelmusic::appendSongs(*this, songs, time);
    return std::nullopt;
}

fnd::OptionalError VEKernel::appendMusicWithMediaItem(const std::string& file, const std::string& title,
                                                      const av::Time& time) {
    if (!filmProject_ || !musicManager_) return vekernelmusic::kNoProject;
    fnd::OptionalError error;
    const auto song = musicBuilder_->musicSegmentWithFile(file, title, &error);
    if (!song) return error;
    // Sets no part of its own: duration and in-point are those the builder gave.
    vekernelmusic::appendSongs(*this, {song}, time);
    return std::nullopt;
}

void VEKernel::removeMusicSegmentWithUUID(const std::string& UUID) {
    if (!filmProject_ || !musicManager_) return;
    const auto removed = musicManager_->removeSegmentWithUUID(UUID);
    if (!removed) return;
    if (musicDisplay_) updateWithDisplay(*musicDisplay_);
    updateProjectDuration();
    const auto music = musicAccessor_;
    // The step writes the songs that remain, so the removed song's row has to be deleted
    // explicitly, and within the write part to make the deletion undoable.
    vekernelmusic::recordTrackStep(*this, veundoaction::kMusicRemove, vekernelmusic::Order::TrackProject,
                                   [music, UUID] { music->removeObjectWithUUID(UUID); });
    composition();
    musicManager_->updatedObjects().clear();
}

void VEKernel::moveMusicWithUUID(const std::string& UUID, double time) {
    const auto song = musicSegmentWithUUID(UUID);
    if (UUID.empty() || !song) return;
    song->setStartTimeInTrack(time < 0 ? av::Time::zero() : vekernelsections::seconds(time));
    // Sorted by the new start before the adaptation, which then works on the songs in the order
    // they now have.
    musicManager_->sortSegmentsAccordingToStartTime();
    musicManager_->adaptAllSegments();
    // Music moved past the film's end lengthens it before the commit writes it.
    updateProjectDuration();
    moveMusicStoreToCoreData();
}

void VEKernel::moveMusicStoreToCoreData() {
    if (!filmProject_ || !musicManager_) return;
    // Commits the track as it stands, so it serves the direct move above and can also be called
    // alone after changes in memory.
    vekernelmusic::recordTrackStep(*this, veundoaction::kMusicMove, vekernelmusic::Order::TrackProject);
    composition();
}

// Trims a song in memory. Trimming the front keeps the end in the track and moves start and
// in-point together: a song from 5 to 15 s with in-point 3, cut to 6 s, starts at 9 and gets
// in-point 3 + (10 − 6) = 7. Both are held at 0 or above. Otherwise the start stays and the end
// moves. changeMusicSegmentStoreToCoreData records the step.
void VEKernel::changeMusicSegmentNoCoreDataIsChangeStartInTrack(bool isChangeStartInTrack, double duration,
                                                                const std::string& UUID) {
    const auto song = musicSegmentWithUUID(UUID);
    if (!song) return;
    const av::Time before = song->durationTime();
    const av::Time end = song->endTimeInTrack();
    const av::Time after = vekernelsections::seconds(duration);
    song->setDurationTime(after);
    if (isChangeStartInTrack) {
        // The end stays: the music under it plays where it did.
        av::Time start = end.subtract(after);
        if (start < av::Time::zero()) start = av::Time::zero();
        song->setStartTimeInTrack(start);
        av::Time in = song->splitTime().add(before.subtract(after));
        if (in < av::Time::zero()) in = av::Time::zero();
        song->setSplitTime(in);
    }
    musicManager_->didChangeForSegment(song);
    updateProjectDuration();
    musicManager_->updatedObjects().clear();
}

void VEKernel::changeMusicSegmentStoreToCoreData() {
    if (!filmProject_ || !musicManager_) return;
    vekernelmusic::recordTrackStep(*this, veundoaction::kMusicChange, vekernelmusic::Order::TrackProject);
    composition();
}

void VEKernel::splitMusicSegmentWithSpecifiedUUIDOfSegment(const std::string& UUID, double time) {
    const auto song = musicSegmentWithUUID(UUID);
    if (!song) return;
    const auto second = musicBuilder_->musicSegmentWithMusicSegment(*song, vekernelsections::seconds(time));
    if (!second) return;
    musicManager_->addSegments({second});
    updateProjectDuration();
    musicMessenger_->didSplit(song, second);
    composition();
    // Recorded after the second part has joined the track, so both parts are written and one undo
    // takes the split back.
    vekernelmusic::recordTrackStep(*this, veundoaction::kMusicSplit, vekernelmusic::Order::TrackProject);
    musicManager_->addedObjects().clear();
}

std::vector<std::shared_ptr<VEMusicSegment>> VEKernel::getAllMusicSegments() const {
    return musicManager_ ? musicManager_->segmentsAs<VEMusicSegment>() : vekernelmusic::Songs{};
}

std::shared_ptr<VEMusicSegment> VEKernel::musicSegmentWithUUID(const std::string& UUID) const {
    return musicManager_ ? std::dynamic_pointer_cast<VEMusicSegment>(musicManager_->segmentForUUID(UUID)) : nullptr;
}

bool VEKernel::musicTrackIsEmpty() const { return !musicManager_ || musicManager_->segments().empty(); }

// A live change without a step; it also ends the muting, as does the committed form below.
void VEKernel::updateMusicVolumeForCache(double volume, const std::string& UUID) {
    const auto song = musicSegmentWithUUID(UUID);
    if (!song) return;
    song->setVolume(volume);
    song->setIsSilent(false);
}

void VEKernel::updateMusicVolumeForCoreData(double volume, const std::string& UUID) {
    const auto song = musicSegmentWithUUID(UUID);
    if (!song) return;
    song->setVolume(volume);
    song->setIsSilent(false);
    // The lambda holds the song itself, already changed, and copies volume and mute from it into
    // the row.
    vekernelmusic::commitRowStep(*this, *song, veundoaction::kMusicChangeVolume,
                                 [song](VEMusicEntityAccessor& music, const VEEntityAccessor::Entity& row) {
                                     music.updateEntityVolume(row, *song);
                                     music.updateEntityIsSilent(row, *song);
                                 });
}

void VEKernel::setMusicSilentValue(bool silent, const std::string& UUID) {
    const auto song = musicSegmentWithUUID(UUID);
    if (!song) return;
    song->setIsSilent(silent);
    vekernelmusic::commitRowStep(*this, *song, veundoaction::kMusicChangeSilentProperty,
                                 [song](VEMusicEntityAccessor& music, const VEEntityAccessor::Entity& row) {
                                     music.updateEntityIsSilent(row, *song);
                                 });
}

void VEKernel::updateWaveformMaxSample(std::int32_t maxSample, const std::string& UUID) {
    const auto song = musicSegmentWithUUID(UUID);
    if (!song) return;
    song->setSampleMax(maxSample);
    // Kept out of the undo history: the row is written and saved with registration off. The work
    // runs in the context's block, and the wait keeps the captured references valid.
    const auto& context = environment_->objectContext();
    context->performBlockAndWait([&] {
        vekernel::withoutUndoRegistration(context, [&] {
            musicAccessor_->updateEntityMaxSample(musicAccessor_->entityForUUID(UUID), *song, maxSample);
            musicAccessor_->save();
        });
    });
}

// ---- Titles.

namespace vekerneltitles {

// A track time from seconds: a negative one (or none at all) is 0.
av::Time trackTime(double s) { return av::Time::makeWithSeconds(s > 0 ? s : 0, 600); }

// Tells on which side of the titles the project row is written.
enum class Order { ProjectTitles, TitlesProject };

// One step of the title track as it is now: a copy of the project and a new
// list of the track's own titles. `before` runs first (the removal's delete).
void recordTitleStep(VEKernel& kernel, const char* actionName, Order order, std::function<void()> before = nullptr) {
    // Works like the music form: the titles are the live objects held by the track at this moment,
    // so changes to them must be finished, and a missing history means no step.
    const auto history = kernel.undoHistoryManager();
    if (!history) return;
    const auto project = kernel.filmProject()->copy();
    const VEKernel::SegmentList titles = kernel.textManager()->segments();
    const auto texts = kernel.textAccessor();
    const auto projects = kernel.projectAccessor();
    auto write = [=] {
        if (before) before();
        if (order == Order::ProjectTitles) projects->writeObject(project);
        texts->writeObjects(titles);
        if (order == Order::TitlesProject) projects->writeObject(project);
    };
    history->undoPreset(write, [projects] { projects->save(); }, actionName);
}

void rebuildAnimations(VEKernel& kernel) {
    // Rebuilt for the whole title track and not for one title, so it is called after a title has
    // been added or removed.
    if (const auto& generator = kernel.textStyleGenerator())
        generator->rebuildAnimationForSegments(kernel.textManager()->segmentsAs<VETextSegment>());
}

fnd::OptionalError appendTitle(VEKernel& kernel, std::int32_t style, const std::string& text, double time,
                               bool tellsTime, const char* actionName) {
    const auto& project = kernel.filmProject();
    const auto& track = kernel.textManager();
    // A missing project, track or builder and a style the builder refuses end in the same error,
    // so a null title is the one test needed.
    std::shared_ptr<VETextSegment> title;
    if (project && track && kernel.textBuilder())
        title = kernel.textBuilder()->textSegmentWithStyle(style, text, project->UUID());
    if (!title) {
        ZYRLog("%@: %@", VEKernel::kAppendTextFailureName, VEKernel::kAppendTextFailureReason);
        return fnd::Error{VEKernel::kAppendTextFailureName, 0, VEKernel::kAppendTextFailureReason};
    }
    title->setText(text);
    const av::Time end = track->addSegments({title}, trackTime(time));
    // Needs the new title in the track, and comes before the displayer and the step take the
    // titles.
    rebuildAnimations(kernel);
    kernel.updateProjectDuration();
    if (const auto& displayer = kernel.textDisplay()) displayer->appendSegment(title);
    if (tellsTime) kernel.textMessenger()->didCreateByTime(end);
    if (!kernel.projectAccessor()->containObjectWithUUID(project->UUID()))
        project->setName(kernel.projectAccessor()->generateProjectName());
    recordTitleStep(kernel, actionName, Order::ProjectTitles);
    kernel.composition();
    track->addedObjects().clear();
    track->updatedObjects().clear();
    return std::nullopt;
}

// Shared by the commits of a move and of a trim; with no project open it does nothing.
void commitTitles(VEKernel& kernel, const char* actionName) {
    if (!kernel.filmProject() || !kernel.textManager()) return;
    recordTitleStep(kernel, actionName, Order::TitlesProject);
    kernel.composition();
}

// `set` on the given title and on the track's own of its UUID, then one step
// of a copy of the track's title alone.
template <class Set>
void updateTitle(VEKernel& kernel, const std::shared_ptr<VETextSegment>& given, Set&& set) {
    // The caller may hold a copy of the title, so the change and the style generation are applied
    // to the track's own title and to the given one; when both are the same object the loop ends
    // after the first pass. Nothing happens when the title is no longer in the track.
    const auto history = kernel.undoHistoryManager();
    if (!given || !history) return;
    const auto own = kernel.textSegmentWithUUID(given->uuid());
    if (!own) return;
    const auto& generator = kernel.textStyleGenerator();
    for (const auto& title : {own, given}) {
        set(*title);
        if (generator) generator->generateStyleForSegment(*title);
        if (own == given) break;
    }
    if (const auto& displayer = kernel.textDisplay()) kernel.updateWithDisplay(*displayer);
    // Copied after the change and after the style has been generated, so the step holds the
    // finished title.
    const auto copy = own->copy();
    const auto texts = kernel.textAccessor();
    const auto projects = kernel.projectAccessor();
    history->undoPreset([texts, copy] { texts->writeObjects({copy}); }, [projects] { projects->save(); },
                        veundoaction::kTextUpdateSegment);
    kernel.composition();
}

}  // namespace vekerneltitles

fnd::OptionalError VEKernel::appendTextWithStyle(std::int32_t style, double time) {
    // Starts with an empty text and tells the observers the end time; the form with a text sends
    // no such message.
    return vekerneltitles::appendTitle(*this, style, std::string(), time, true, veundoaction::kTextAppendWithStyle);
}

fnd::OptionalError VEKernel::appendTextWithStyle(std::int32_t style, const std::string& text, double time) {
    return vekerneltitles::appendTitle(*this, style, text, time, false, veundoaction::kTextAppendWithStyleAndText);
}

void VEKernel::moveTextWithUUID(const std::string& UUID, double time) {
    const auto title = UUID.empty() ? nullptr : textSegmentWithUUID(UUID);
    if (!title) return;
    title->setStartTimeInTrack(vekerneltitles::trackTime(time));
    // The order of the titles follows the start time again before they are adapted.
    textManager_->sortSegmentsAccordingToStartTime();
    textManager_->adaptAllSegments();
    updateProjectDuration();
    moveTextStoreToCoreData();
    changeFilmSectionStoreToCoreData();
}

void VEKernel::moveTextStoreToCoreData() { vekerneltitles::commitTitles(*this, veundoaction::kTextMove); }

void VEKernel::changeTextSegmentNoCoreDataIsChangeStartInTrack(bool isChangeStartInTrack, double duration,
                                                               const std::string& UUID) {
    const auto title = textSegmentWithUUID(UUID);
    // A length below 0 (or none) is no trim.
    if (!title || !(duration >= 0)) return;
    // Taken before the length changes, as the front trim works back from it. A title ending at 8 s
    // and stretched to 10 s at the front gets length 8 and start 0; cut to 3 s it starts at 5.
    const av::Time end = title->endTimeInTrack();
    av::Time length = av::Time::makeWithSeconds(duration, 600);
    // Dragged past the track's start: the title begins at 0 and still ends where it did.
    if (isChangeStartInTrack && end < length) length = end;
    title->setDurationTime(length);
    if (isChangeStartInTrack) title->setStartTimeInTrack(end.subtract(length));
    updateProjectDuration();
    textManager_->updatedObjects().clear();
}

void VEKernel::changeTextSegmentStoreToCoreData() { vekerneltitles::commitTitles(*this, veundoaction::kTextChange); }

void VEKernel::removeTextSegmentWithUUID(const std::string& UUID) {
    if (!filmProject_ || !textManager_) return;
    const auto removed = textManager_->removeSegmentWithUUID(UUID);
    vekerneltitles::rebuildAnimations(*this);
    updateProjectDuration();
    if (textDisplay_) updateWithDisplay(*textDisplay_);
    const auto texts = textAccessor_;
    // Empty when the track held no such title; the write part then deletes nothing.
    const std::string removedUUID = removed ? removed->uuid() : std::string();
    vekerneltitles::recordTitleStep(*this, veundoaction::kTextRemoveSegment, vekerneltitles::Order::TitlesProject,
                                    [texts, removedUUID] {
                                        if (!removedUUID.empty()) texts->removeObjectWithUUID(removedUUID);
                                    });
    composition();
    textManager_->updatedObjects().clear();
}

void VEKernel::updateTextSegment(const std::shared_ptr<VETextSegment>& segment, const std::string& text) {
    // The text is captured by reference, which holds because updateTitle applies it before
    // returning.
    vekerneltitles::updateTitle(*this, segment, [&](VETextSegment& title) { title.setText(text); });
}

void VEKernel::updateTextSegment(const std::shared_ptr<VETextSegment>& segment, std::int32_t style) {
    vekerneltitles::updateTitle(*this, segment, [&](VETextSegment& title) { title.setStyle(style); });
}

std::vector<std::shared_ptr<VETextSegment>> VEKernel::getAllTextSegments() const {
    return textManager_ ? textManager_->segmentsAs<VETextSegment>() : std::vector<std::shared_ptr<VETextSegment>>{};
}

std::shared_ptr<VETextSegment> VEKernel::textSegmentWithUUID(const std::string& UUID) const {
    return textManager_ ? std::dynamic_pointer_cast<VETextSegment>(textManager_->segmentForUUID(UUID)) : nullptr;
}

bool VEKernel::textTrackIsEmpty() const { return !textManager_ || textManager_->segments().empty(); }

// ---- Picture-in-picture.

namespace vekernelpip {

// One step from what the track holds now: copies of `segments` and of the
// project written through the accessors, then the store saved. `before`
// runs first in the write action (a removal's deletion). With `nameProject`
// a project not yet in the store gets a generated name, there and in memory.
void recordStep(VEKernel& kernel, const char* actionName, const VEKernel::SegmentList& segments,
                std::function<void()> before = nullptr, bool nameProject = false) {
    // Unlike the whole-track steps of the other tracks, this one writes copies of the segments it
    // is given, so a caller can pass the track or a single changed segment.
    const auto history = kernel.undoHistoryManager();
    if (!history || !kernel.filmProject()) return;
    const auto project = kernel.filmProject()->copy();
    VEKernel::SegmentList copies;
    for (const auto& s : segments) copies.push_back(s->copy());
    const std::weak_ptr<VEFilmProject> open = kernel.filmProject();
    const auto pips = kernel.pipAccessor();
    const auto projects = kernel.projectAccessor();
    auto write = [=] {
        if (before) before();
        // Checked inside the write part, when the store is asked for the row. The name goes into
        // the copy that is written and into the open project, if it still lives, so that both
        // agree.
        if (nameProject && !projects->entityForUUID(project->UUID())) {
            project->setName(projects->generateProjectName());
            if (const auto live = open.lock()) live->setName(project->name());
        }
        pips->writeObjects(copies);
        projects->writeObject(project);
    };
    history->undoPreset(write, [projects] { projects->save(); }, actionName);
}

void recordTrack(VEKernel& kernel, const char* actionName, std::function<void()> before = nullptr,
                 bool nameProject = false) {
    recordStep(kernel, actionName, kernel.pipManager()->segments(), std::move(before), nameProject);
}

void refreshDisplay(VEKernel& kernel) {
    if (const auto& displayer = kernel.pipDisplay()) kernel.updateWithDisplay(*displayer);
}

}  // namespace vekernelpip

std::optional<std::string> VEKernel::appendPartOfPIPWithAsset(const photos::Asset& asset, double time,
                                                              float imageHeight, float splitStartTime,
                                                              float splitEndTime, std::int32_t style) {
    if (!filmProject_ || !pipManager_) return std::nullopt;
    const auto segment = pipBuilder_->pipSegmentWithAsset(asset, style);
    if (!segment) return std::nullopt;
    segment->setThumbH(imageHeight);
    // A segment of another type keeps the times the builder gave it.
    if (segment->type() == VEVideoSegment::kTypeVideo) {
        // The points kept within the source: a stretch past its end, or one
        // of no length, would be a segment that plays nothing.
        const av::Time source = segment->maxOfDurationTime();
        av::Time in = vekernelsections::seconds(std::max(double(splitStartTime), 0.0));
        // With a source of 10 s, points 8 and 14 give an out-point of 10 and a length of 2. Points
        // 12 and 14 leave nothing between in and out, and the call ends before the track is
        // touched.
        av::Time out = vekernelsections::seconds(double(splitEndTime));
        if (source < out) out = source;
        if (!(in < out)) {
            ZYRLog("appendPartOfPIPWithAsset: nothing between %@ and %@", double(splitStartTime),
                   double(splitEndTime));
            return std::nullopt;
        }
        segment->setDurationTime(out.subtract(in));
        segment->setSplitTime(in);
    }
    const av::Time end = pipManager_->addSegments({segment}, vekernelsections::seconds(time));
    updateProjectDuration();
    if (pipDisplay_) pipDisplay_->appendSegment(segment);
    pipMessenger_->didCreateByTime(end);
    composition();
    // With the last argument set, a project that has no row yet is named within this step.
    vekernelpip::recordTrack(*this, veundoaction::kAppendPIP, nullptr, true);
    pipManager_->addedObjects().clear();
    pipManager_->updatedObjects().clear();
    return segment->uuid();
}

void VEKernel::changePIPSegmentNoCoreDataIsChangeStartInTrack(bool isChangeStart, double duration,
                                                              const std::string& UUID) {
    if (!pipManager_) return;
    // Trims in memory. At the front the end in the track stays: a segment from 5 to 15 s with
    // in-point 3, cut to 6 s, starts at 9 with in-point 7. An in-point below 0 becomes 0.
    // changePIPSegmentStoreToCoreData records the result.
    if (const auto segment = pipSegmentWithUUID(UUID)) {
        const av::Time before = segment->durationTime();
        const av::Time end = segment->startTimeInTrack().add(before);
        const av::Time after = vekernelsections::seconds(duration);
        segment->setDurationTime(after);
        if (isChangeStart) {
            segment->setStartTimeInTrack(end.subtract(after));
            av::Time in = segment->splitTime().add(before.subtract(after));
            if (in < av::Time::zero()) in = av::Time::zero();
            segment->setSplitTime(in);
        }
    }
    updateProjectDuration();
    pipManager_->updatedObjects().clear();
}

void VEKernel::changePIPSegmentStoreToCoreData() {
    if (!filmProject_ || !pipManager_) return;
    // Writes the whole track, so trims of several segments made before are covered by one step.
    vekernelpip::recordTrack(*this, veundoaction::kChangePIP);
    composition();
}

void VEKernel::changePIPStyle(std::int32_t style, const std::shared_ptr<VEPIPSegment>& segment) {
    // Works on the track's own segment, found by UUID, since the given one may be a copy. The
    // style is set before the generator makes the segment's properties, and the step writes this
    // one segment and the project.
    const auto own = segment ? pipSegmentWithUUID(segment->uuid()) : nullptr;
    if (!own) return;
    own->setStyle(style);
    if (pipStyleGenerator_) pipStyleGenerator_->makePropertyForSegment(*own);
    vekernelpip::refreshDisplay(*this);
    composition();
    vekernelpip::recordStep(*this, veundoaction::kChangePIPStyle, {own});
}

void VEKernel::removePIPWithUUID(const std::string& UUID) {
    if (!filmProject_ || !pipManager_) return;
    pipManager_->removeSegmentWithUUID(UUID);
    updateProjectDuration();
    vekernelpip::refreshDisplay(*this);
    const auto pips = pipAccessor_;
    // Deleted by UUID in the write part, since the copies written are those of the segments that
    // remain.
    vekernelpip::recordTrack(*this, veundoaction::kRemovePIP, [pips, UUID] { pips->removeObjectWithUUID(UUID); });
    composition();
    pipManager_->updatedObjects().clear();
}

void VEKernel::changePIPPosition(const ui::Point& position, const ui::Size& scale, const std::string& UUID) {
    const auto segment = pipSegmentWithUUID(UUID);
    // This form is for kPIPStyle_WithIn alone; an unknown UUID ends here with the same log line.
    if (!segment || segment->style() != VEPIPStyleMaker::kPIPStyle_WithIn) {
        ZYRLog("画中画样式不是 kPIPStyle_WithIn, 不能进行设置");
        return;
    }
    segment->setWindowScale(scale);
    segment->setPosition(position);
    vekernelpip::refreshDisplay(*this);
    // Only the window moves over the film: nothing to recompose.
    vekernelpip::recordStep(*this, veundoaction::kChangePIPStyle, {segment});
}

void VEKernel::changePIPPosition(const ui::Point& position, const ui::Size& windowScale,
                                 const ui::Rect& visibleRect, const std::string& UUID) {
    const auto segment = pipSegmentWithUUID(UUID);
    if (!segment) return;
    // The reverse of the form above: this one takes a visible rectangle and refuses
    // kPIPStyle_WithIn. It also rebuilds the movie, which the other form leaves out.
    if (segment->style() == VEPIPStyleMaker::kPIPStyle_WithIn) {
        ZYRLog("画中画样式是 kPIPStyle_WithIn, 不能进行设置");
        return;
    }
    segment->setPosition(position);
    segment->setWindowScale(windowScale);
    segment->setVisibleRect(visibleRect);
    vekernelpip::refreshDisplay(*this);
    composition();
    vekernelpip::recordStep(*this, veundoaction::kChangePIPStyle, {segment});
}

void VEKernel::splitPIPSegmentWithSpecifiedUUIDOfSegment(const std::string& UUID, double time) {
    const auto segment = pipSegmentWithUUID(UUID);
    if (!segment) return;
    // The builder makes the second part; with none returned the track gets no new segment and no
    // step is recorded.
    const auto second = pipBuilder_->pipSegmentWithPIPSegment(*segment, vekernelsections::seconds(time));
    if (!second) return;
    pipManager_->addSegments({second});
    if (pipDisplay_) pipDisplay_->didSplitSegment(segment, second);
    composition();
    vekernelpip::recordTrack(*this, veundoaction::kSplitPIP);
    pipManager_->addedObjects().clear();
}

void VEKernel::movePIPWithUUID(const std::string& UUID, double time) {
    if (UUID.empty()) return;
    const auto segment = pipSegmentWithUUID(UUID);
    if (!segment) return;
    segment->setStartTimeInTrack(vekernelsections::seconds(std::max(time, 0.0)));
    pipManager_->sortSegmentsAccordingToStartTime();
    pipManager_->adaptAllSegments();
    // A segment moved or pushed past the film's end lengthens it.
    updateProjectDuration();
    // Recorded after the duration is updated, so the project copy in the step holds the new
    // length.
    movePIPStoreToCoreData();
}

void VEKernel::movePIPStoreToCoreData() {
    if (!filmProject_ || !pipManager_) return;
    vekernelpip::recordTrack(*this, veundoaction::kPIPMove);
    composition();
}

std::vector<std::shared_ptr<VEPIPSegment>> VEKernel::getAllPIPSegments() const {
    if (!pipManager_) return {};
    return vekernel::as<VEPIPSegment>(pipManager_->segments());
}

std::shared_ptr<VEPIPSegment> VEKernel::pipSegmentWithUUID(const std::string& UUID) const {
    return pipManager_ ? std::dynamic_pointer_cast<VEPIPSegment>(pipManager_->segmentForUUID(UUID)) : nullptr;
}

// Also true without an open project, like the other empty checks.
bool VEKernel::pipTrackIsEmpty() const { return !pipManager_ || pipManager_->segments().empty(); }
