#pragma once
// The editor engine's one entry: the stored projects, the one open project
// with its tracks, the timeline's display window, composing and export,
// undo and redo, and the observer registrations. One object per process
// (`defaultKernel`), started once; main thread only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VEKernel/Store/VEPIPEntityAccessor.h"
#include "VEKernel/Store/VETransitionEntityAccessor.h"
#include "av/Time.h"
#include "fnd/Error.h"
#include "ui/Geometry.h"

namespace av { class Asset; }
namespace fnd { class SingletonRegistry; }
namespace photos { struct Asset; struct MediaItem; }
namespace ui { struct IndexPath; }
class IVEMovieChanging;
class IVEMovieComposing;
class IVEObserver;
class IVEThumbnailExporting;
class VEDisplayer;
class VEEnvironment;
class VEEventEnumerateAlbum;
class VEEventFactory;
class VEExportMessenger;
class VEFilmFilter;
class VEFilmProject;
class VEFilmSegment;
class VEFilmSegmentManager;
class VEEntityAccessor;
class VEMovieContext;
class VEMusicDisplayer;
class VEMusicBuilder;
class VEMusicEntityAccessor;
class VEMusicMessenger;
class VEMusicSegment;
class VEPIPBuilder;
class VEPIPMessenger;
class VEPIPSegment;
class VEPIPStyleMaker;
class VEProjectEntityAccessor;
class VEProjectMessenger;
class VETextBuilder;
class VETextEntityAccessor;
class VETextMessenger;
class VETextSegment;
class VETextStyleGenerator;
class VEThumbnailContext;
class VEThumbnailMessenger;
class VETransitionBuilder;
class VETransitionDisplayer;
class VETransitionItem;
class VETransitionManager;
class VETransitionMessenger;
class VEUndoHistoryManager;
class VEUndoHistoryMessenger;
class VEVideoBuilder;
class VEVideoDisplayer;
class VEVideoEntityAccessor;
class VEVideoManager;
class VEVideoMessenger;
class VEVideoSegment;
class VEWaveformMessenger;
class VEWaveformXMLManager;
class ZYRManagedObjectContext;

// The kernel's display queue: one operation at a time, in the order added,
// each run on the main queue (the displayers and managers live there).
// The first waiting operation counts as running once it is handed to the
// main queue; `cancelAllOperations` drops only what still waits.
class VEDisplayQueue : public std::enable_shared_from_this<VEDisplayQueue> {
public:
    void addOperation(std::function<void()> work);
    void cancelAllOperations();
    // Waiting and running.
    std::size_t operationCount() const { return waiting_.size() + (running_ ? 1 : 0); }

private:
    void startNext();
    std::deque<std::function<void()>> waiting_;
    bool running_ = false;
};

class VEKernel {
public:
    using SegmentPtr = std::shared_ptr<VEFilmSegment>;
    using SegmentList = std::vector<SegmentPtr>;
    using ObserverPtr = std::shared_ptr<IVEObserver>;

    // The failure of opening a UUID the store does not hold.
    static constexpr const char* kOpenFailureName = "createFilmProjectWithUUID";
    static constexpr const char* kOpenFailureReason = "project not exist";
    static constexpr const char* kSaveProjectActionName = "SAVE_PROJECT";
    static constexpr ui::Size kPlaybackSize{320, 180};
    static constexpr ui::Size kRenderSize{1920, 1080};
    static constexpr float kInitialDisplayEnd = 320;
    // The poster's box and quality.
    static constexpr ui::Size kPosterSize{304, 171};
    static constexpr double kPosterQuality = 0.75;
    static constexpr const char* kFirstLaunchKey = "firstLaunch";

    // The one kernel, made and started on the first call (the singleton
    // registry's reset drops it, so a test starts a fresh one).
    static std::shared_ptr<VEKernel> defaultKernel();
    ~VEKernel();
    VEKernel(const VEKernel&) = delete;
    VEKernel& operator=(const VEKernel&) = delete;

    // ---- Settings (the user defaults through VEHelper).
    ui::Size playbackSize() const;
    void setPlaybackSize(const ui::Size& size);
    ui::Size renderSize() const;
    void setRenderSize(const ui::Size& size);
    float scale() const;
    void setScale(float scale);
    bool firstLunch() const;
    void setFirstLunch(bool value);
    float displaybegin() const { return displaybegin_; }
    void setDisplaybegin(float v) { displaybegin_ = v; }
    float displayend() const { return displayend_; }
    void setDisplayend(float v) { displayend_ = v; }

    // ---- Projects.
    // A new project (empty name, or the given one) becomes the open one,
    // replacing one still open without closing it.
    void createFilmProject();
    void createFilmProjectWithProjectName(const std::string& name);
    // Opens the stored project. An unknown UUID opens nothing: no project,
    // managers, displayers or history afterwards, and the named failure.
    fnd::OptionalError createFilmProjectWithUUID(const std::string& UUID);
    // A project of no duration is deleted; one with sections gets its poster.
    void closeFilmProject();
    // Oldest first.
    std::vector<std::shared_ptr<VEFilmProject>> allOfProjects() const;
    // The project's row and its section, music, title, picture-in-picture
    // and transition rows, in one save; the pools forget them.
    bool removeFilmProjectWithUUID(const std::string& UUID);
    // Renames a stored project; no undo step.
    void updateProjectWithUUDD(const std::string& UUID, const std::string& name);
    // The open project's row as the undo step "SAVE_PROJECT"; nothing without one.
    void saveProject();
    std::int32_t videoLevel() const;
    std::int32_t musicLevel() const;
    std::int32_t textLevel() const;
    std::int32_t pipLevel() const;
    void setVideoLevel(std::int32_t video, std::int32_t music, std::int32_t text, std::int32_t pip);
    std::vector<std::shared_ptr<VEVideoSegment>> allVideoSegmentsForProjectUUID(const std::string& UUID) const;

    // ---- Composition and playback.
    void composition();
    void buildMovieForPlayback();
    void buildMovieForPlaybackInEditing();
    // The largest end of the video, music, title and picture-in-picture
    // tracks becomes the duration; then `movieChange`.
    void updateProjectDuration();
    void movieChange(const std::shared_ptr<VEFilmProject>& project);

    // ---- Display window (points; scale in points per second).
    void displayAllSegmentsFromStart(float start, float end, float scale);
    void updateWithDisplay(VEDisplayer& displayer);
    // Queues a transition refresh, cancelling what still waits.
    void updateWithTransitionDisplay(const std::shared_ptr<VETransitionDisplayer>& displayer);
    // Queues the sections' items for the displayer behind what is queued.
    void createWithTransitionDisplay(const std::shared_ptr<VETransitionDisplayer>& displayer,
                                     const std::vector<std::shared_ptr<VEVideoSegment>>& segments);

    // ---- Thumbnails (the thumbnail context's; nothing here starts the machine).
    // The thumbnail height, the strip width and the timeline scale, in this
    // order, then the passes.
    void startStateMachineWithHeight(float height, float totalWidth, float scale);
    float sampleThumbnailIsComplete() const;
    // YES exactly when no request of a mission is left.
    bool fullCacheIsComplete() const;
    void registerSampleThumbnailObserver(const std::shared_ptr<IVEThumbnailExporting>& observer);
    void appendSampleIndexPath(const ui::IndexPath& indexPath, const std::string& UUID);
    void removeSampleIndexPathForUUID(const std::string& UUID);
    // An urgent mission for one asset.
    void exportThumbnailsForURL(const std::string& URL);
    // An urgent mission for the stored project's assets: its sections' URLs
    // in track order, then its picture-in-picture items' (a row without a
    // URL is left out).
    void exportThumbnailsForUUID(const std::string& projectUUID);
    void cancelExportFullThumbnails();

    // ---- Export (the open project, whatever the UUID).
    void exportWithName(const std::string& name, const std::string& preset, const std::string& UUID);
    // Returns when the chain's queue is empty.
    void cancelFilmExport();

    // ---- Album.
    bool enumerateAlbum();
    void addObserverForEnumerateAlbum(const ObserverPtr& observer);

    // ---- Video sections (the open project's video track; nothing without one).
    // Live edits change memory only; every other change is one undo step
    // writing the track, its items and the project, then a recomposition.
    // One section per asset the builder accepts, placed at `time`.
    void appendFilmSectionsWithAsset(const std::vector<photos::Asset>& assets, double time, float imageHeight);
    // One trimmed section; its UUID, or none (nothing changed) when refused.
    std::optional<std::string> appendFilmSectionWithAsset(const photos::Asset& asset, double time, double duration,
                                                          float imageHeight, double splitStartTime,
                                                          double splitEndTime);
    std::optional<std::string> appendFilmSectionWithAsset(const std::shared_ptr<av::Asset>& asset, double time,
                                                          double duration, float imageHeight,
                                                          double splitStartTime, double splitEndTime);
    void removeFilmSectionWithUUID(const std::string& UUID);
    // Memory only, but recomposed.
    void removeAllFilmSections();
    // An unknown UUID to move or to move before changes nothing.
    void moveSegmentWithUUID(const std::string& UUID, const std::string& targetUUID);
    void moveSegmentToLatestWithUUID(const std::string& UUID);
    // Before the target when it names a section, else to the end.
    void moveSegmentNoCoreDataWithUUID(const std::string& UUID, const std::string& targetUUID);
    void moveFilmSectionStoreToCoreData();
    // A drag at the start moves the in-point by the length given up (not below 0).
    void changeFilmSectionNoCoreDataIsChangeStart(bool isChangeStart, double duration, const std::string& UUID);
    // The in-point kept within the source, the duration cut to what follows it.
    void changeFilmSectionNoCoreDataIsChangeStartTime(double startTime, double duration, const std::string& UUID);
    void changeFilmSectionStoreToCoreData();
    // Refused (none) with one section or none.
    std::shared_ptr<VEVideoSegment> removeFilmSectionNoCoreDataWithUUID(const std::string& UUID);
    // `time` from the section's start; a section under 2 s stays whole.
    void splitSegmentWithSpecifiedUUIDOfSegment(const std::string& UUID, double time);
    void updateVideoVolumeForCache(double volume, const std::string& UUID);
    void updateVideoVolumeForCoreData(double volume, const std::string& UUID);
    void setVideoSilentValue(bool silent, const std::string& UUID);
    std::shared_ptr<VEVideoSegment> videoSegmentWithUUID(const std::string& UUID) const;
    std::vector<std::shared_ptr<VEVideoSegment>> getAllVideoSegments() const;
    // Empty while the track is.
    std::vector<std::shared_ptr<VETransitionItem>> getAllTransitionSegments() const;
    bool VideoTrackIsEmpty() const;
    std::optional<std::string> getFilmSectionAssetURL(const std::string& UUID) const;

    // ---- Undo.
    void undo(const std::string& UUID);
    void redo(const std::string& UUID);
    bool isUndoing() const;
    void addObserverForUndoHistory(const ObserverPtr& observer);
    void removeObserverForUndoHistory(const ObserverPtr& observer);

    // ---- Registrations.
    void addObserverForSection(const ObserverPtr& observer);
    void removeObserverForSection(const ObserverPtr& observer);
    void appendObserverForExport(const ObserverPtr& observer);
    void removeObserverForExport(const ObserverPtr& observer);
    void registerMovieComposing(const std::shared_ptr<IVEMovieComposing>& observer);
    void registerMovieChanging(const std::shared_ptr<IVEMovieChanging>& observer);
    void registerThumbnailDelegate(const ObserverPtr& observer);
    void unregisterThumbnailDelegate(const ObserverPtr& observer);
    void addObserverForText(const ObserverPtr& observer);
    void removeObserverForText(const ObserverPtr& observer);
    void addObserverForMusic(const ObserverPtr& observer);
    void removeObserverForMusic(const ObserverPtr& observer);
    void registerWaveformDelegate(const ObserverPtr& observer);
    void unregisterWaveformDelegate(const ObserverPtr& observer);
    void addObserverForTransition(const ObserverPtr& observer);
    void removeObserverForTransition(const ObserverPtr& observer);
    void addObserverOfPIP(const ObserverPtr& observer);
    void removeObserverOfPIP(const ObserverPtr& observer);

    // ---- Transitions and section filters.
    // The transition manager's leading item; null without a project or sections.
    std::shared_ptr<VETransitionItem> firstTransitionItem() const;
    // Restyles `item` and the manager's own item of its UUID, then records
    // that item under "TEXT_UPDATE_SEGMENT" and recomposes. No transition
    // event, no displayer refresh.
    void changeTransitionStyle(std::int32_t style, const std::shared_ptr<VETransitionItem>& item);
    // A new filter of the look at `type`: null for 0; past the list, one
    // without a kind name; the saturation parameters for 1.
    std::shared_ptr<VEFilmFilter> createFilterWithType(unsigned type) const;
    // Gives the section its look, tells the section observers and
    // recomposes; the look it has already, or an unknown UUID, changes
    // nothing. In memory only: no row, no undo step.
    void setFilter(unsigned type, const std::string& sectionUUID);
    // A copy of the section's filter; null without one or such a section.
    std::shared_ptr<VEFilmFilter> getFilmFilterFromSection(const std::string& sectionUUID) const;

    // ---- Music track (the open project's; nothing without one).
    // Every change but the live ones is one undo step writing the track and
    // the project, then a recomposition. An append answers the builder's
    // failure, or the kernel's without an open project, and then changes
    // nothing; each one tells the music observers where its segments end and
    // has the waveform files of its songs checked.
    // The song at `URL` (media type 1), its part from `splitStartTime` to
    // `splitEndTime` placed at `inTrackTime` (seconds).
    fnd::OptionalError appendMusicWithUrl(const std::string& URL, const std::string& title, float inTrackTime,
                                          float splitStartTime, float splitEndTime);
    fnd::OptionalError appendMusicWithMediaItem(const photos::MediaItem& item, float inTrackTime,
                                                float splitStartTime, float splitEndTime);
    // The segment cut to the part and appended; the out-point is after the in-point.
    fnd::OptionalError appendMusicWithSegement(const std::shared_ptr<VEMusicSegment>& segment, float inTrackTime,
                                               float splitStartTime, float splitEndTime);
    // Whole songs, one after the other from `time`, each one announced; an
    // empty list fails with an empty name and reason.
    fnd::OptionalError addMusicWithMediaItems(const std::vector<photos::MediaItem>& items, const av::Time& time);
    // The whole song of the URL string as it stands, at `time`.
    fnd::OptionalError appendMusicWithMediaItem(const std::string& file, const std::string& title,
                                                const av::Time& time);
    // An unknown UUID changes nothing.
    void removeMusicSegmentWithUUID(const std::string& UUID);
    // To `time` (a negative one is 0), the track re-laid without overlaps,
    // the duration recomputed, committed. An empty or unknown UUID changes nothing.
    void moveMusicWithUUID(const std::string& UUID, double time);
    void moveMusicStoreToCoreData();
    // Live: the new duration; from the start, the end stays where it was and
    // the in-point moves by the length given up (not below 0).
    void changeMusicSegmentNoCoreDataIsChangeStartInTrack(bool isChangeStartInTrack, double duration,
                                                          const std::string& UUID);
    void changeMusicSegmentStoreToCoreData();
    // `time` from the segment's start; a segment under 2 s stays whole.
    void splitMusicSegmentWithSpecifiedUUIDOfSegment(const std::string& UUID, double time);
    // In track order.
    std::vector<std::shared_ptr<VEMusicSegment>> getAllMusicSegments() const;
    std::shared_ptr<VEMusicSegment> musicSegmentWithUUID(const std::string& UUID) const;
    bool musicTrackIsEmpty() const;
    // Both unmute; the live one changes memory only.
    void updateMusicVolumeForCache(double volume, const std::string& UUID);
    void updateMusicVolumeForCoreData(double volume, const std::string& UUID);
    void setMusicSilentValue(bool silent, const std::string& UUID);
    // The waveform's peak, written and saved at once: no undo step, no recomposition.
    void updateWaveformMaxSample(std::int32_t maxSample, const std::string& UUID);
    const std::shared_ptr<VEMusicBuilder>& musicBuilder() const { return musicBuilder_; }

    // ---- Titles (the open project's title track; nothing without one).
    // Times are seconds on the track; a negative one is 0. Every commit is
    // one undo step, then a recomposition; live trims change memory only.
    static constexpr const char* kAppendTextFailureName = "appendTextWithStyle";
    static constexpr const char* kAppendTextFailureReason = "textSegment == nil";
    // A title of 3 s at `time`, or at the end of the title covering it; the
    // titles in its way move behind it. Tells `filmSectionDidCreateAtTime`
    // its end. Without an open project the named failure, nothing changed.
    fnd::OptionalError appendTextWithStyle(std::int32_t style, double time);
    // The same with its text, but no `filmSectionDidCreateAtTime`.
    fnd::OptionalError appendTextWithStyle(std::int32_t style, const std::string& text, double time);
    // Two steps: the titles', then the video track's commit.
    void moveTextWithUUID(const std::string& UUID, double time);
    void moveTextStoreToCoreData();
    // The new length; with `isChangeStartInTrack` the end stays and the start moves.
    void changeTextSegmentNoCoreDataIsChangeStartInTrack(bool isChangeStartInTrack, double duration,
                                                        const std::string& UUID);
    void changeTextSegmentStoreToCoreData();
    // An unknown UUID still records the step, of the unchanged track.
    void removeTextSegmentWithUUID(const std::string& UUID);
    // On the given object and the track's title of its UUID; a title not in
    // the track changes nothing and records no step.
    void updateTextSegment(const std::shared_ptr<VETextSegment>& segment, const std::string& text);
    void updateTextSegment(const std::shared_ptr<VETextSegment>& segment, std::int32_t style);
    // The track's own titles, in track order.
    std::vector<std::shared_ptr<VETextSegment>> getAllTextSegments() const;
    std::shared_ptr<VETextSegment> textSegmentWithUUID(const std::string& UUID) const;
    bool textTrackIsEmpty() const;

    // ---- Picture-in-picture (the open project's; nothing without one).
    // Every commit is one undo step writing the segments it names and the
    // project; the segments count in the duration but are never composed.
    // One segment of the library asset in `style`, placed at `time` (or at
    // the end of a segment covering it); a video plays its source from
    // `splitStartTime` to `splitEndTime`, a photo keeps its own length.
    // Its UUID, or none (nothing changed) when the builder refuses the
    // asset or the video's points leave nothing of it.
    std::optional<std::string> appendPartOfPIPWithAsset(const photos::Asset& asset, double time, float imageHeight,
                                                        float splitStartTime, float splitEndTime, std::int32_t style);
    // Live: memory only, the duration recomputed. A trim at the start keeps
    // the end and moves the in-point by the length given up (not below 0).
    void changePIPSegmentNoCoreDataIsChangeStartInTrack(bool isChangeStart, double duration, const std::string& UUID);
    void changePIPSegmentStoreToCoreData();
    // The track's segment of `segment`'s UUID laid out anew; nothing for one not in the track.
    void changePIPStyle(std::int32_t style, const std::shared_ptr<VEPIPSegment>& segment);
    // An unknown UUID still records the unchanged track.
    void removePIPWithUUID(const std::string& UUID);
    // The movable window only (style 2), not recomposed; any other segment
    // is refused with a log line and no step.
    void changePIPPosition(const ui::Point& position, const ui::Size& scale, const std::string& UUID);
    // Every style but the movable window's; that one is refused with a log
    // line and no step, as is a UUID that names no segment.
    void changePIPPosition(const ui::Point& position, const ui::Size& windowScale, const ui::Rect& visibleRect,
                           const std::string& UUID);
    // `time` from the segment's start; a segment under 2 s stays whole.
    void splitPIPSegmentWithSpecifiedUUIDOfSegment(const std::string& UUID, double time);
    // To `time` (not before 0), pushing what it lands on back; then committed.
    void movePIPWithUUID(const std::string& UUID, double time);
    void movePIPStoreToCoreData();
    std::vector<std::shared_ptr<VEPIPSegment>> getAllPIPSegments() const;
    std::shared_ptr<VEPIPSegment> pipSegmentWithUUID(const std::string& UUID) const;
    bool pipTrackIsEmpty() const;

    // ---- Members (for the operations of the tracks and for tests).
    const std::shared_ptr<VEEnvironment>& environment() const { return environment_; }
    const std::shared_ptr<VEFilmProject>& filmProject() const { return filmProject_; }
    const std::shared_ptr<VEVideoManager>& videoManager() const { return videoManager_; }
    const std::shared_ptr<VEFilmSegmentManager>& musicManager() const { return musicManager_; }
    const std::shared_ptr<VEFilmSegmentManager>& textManager() const { return textManager_; }
    const std::shared_ptr<VEFilmSegmentManager>& pipManager() const { return pipManager_; }
    const std::shared_ptr<VETransitionManager>& transitionManager() const { return transitionManager_; }
    const std::shared_ptr<VEProjectEntityAccessor>& projectAccessor() const { return projectAccessor_; }
    const std::shared_ptr<VEVideoEntityAccessor>& videoAccessor() const { return videoAccessor_; }
    const std::shared_ptr<VEMusicEntityAccessor>& musicAccessor() const { return musicAccessor_; }
    const std::shared_ptr<VETextEntityAccessor>& textAccessor() const { return textAccessor_; }
    const std::shared_ptr<VEPIPEntityAccessor>& pipAccessor() const { return pipAccessor_; }
    const std::shared_ptr<VETransitionEntityAccessor>& transitionAccessor() const { return transitionAccessor_; }
    const std::shared_ptr<VEVideoBuilder>& videoBuilder() const { return videoBuilder_; }
    const std::shared_ptr<VEPIPBuilder>& pipBuilder() const { return pipBuilder_; }
    const std::shared_ptr<VETextBuilder>& textBuilder() const { return textBuilder_; }
    const std::shared_ptr<VETransitionBuilder>& transitionBuilder() const { return transitionBuilder_; }
    const std::shared_ptr<VEPIPStyleMaker>& pipStyleGenerator() const { return pipStyleGenerator_; }
    const std::shared_ptr<VETextStyleGenerator>& textStyleGenerator() const { return textStyleGenerator_; }
    const std::shared_ptr<VEMovieContext>& contextOfMovie() const { return contextOfMovie_; }
    const std::shared_ptr<VEVideoMessenger>& videoMessenger() const { return videoMessenger_; }
    const std::shared_ptr<VEMusicMessenger>& musicMessenger() const { return musicMessenger_; }
    const std::shared_ptr<VETextMessenger>& textMessenger() const { return textMessenger_; }
    const std::shared_ptr<VEPIPMessenger>& pipMessenger() const { return pipMessenger_; }
    const std::shared_ptr<VETransitionMessenger>& transitionMessenger() const { return transitionMessenger_; }
    const std::shared_ptr<VEProjectMessenger>& projectMessenger() const { return projectMessenger_; }
    const std::shared_ptr<VEExportMessenger>& exportMessenger() const { return exportMessenger_; }
    const std::shared_ptr<VEThumbnailMessenger>& thumbnailMessenger() const { return thumbnailMessenger_; }
    const std::shared_ptr<VEWaveformMessenger>& waveformMessenger() const { return waveformMessenger_; }
    const std::shared_ptr<VEWaveformXMLManager>& waveformXMLManager() const { return waveformXMLManager_; }
    const std::shared_ptr<VEUndoHistoryManager>& undoHistoryManager() const { return undoHistoryManager_; }
    const std::shared_ptr<VEUndoHistoryMessenger>& unndoHistoryMessenger() const { return unndoHistoryMessenger_; }
    const std::shared_ptr<VEThumbnailContext>& thumbContext() const { return thumbContext_; }
    const std::shared_ptr<VEVideoDisplayer>& videoDisplay() const { return videoDisplay_; }
    const std::shared_ptr<VEMusicDisplayer>& musicDisplay() const { return musicDisplay_; }
    const std::shared_ptr<VEDisplayer>& textDisplay() const { return textDisplay_; }
    const std::shared_ptr<VEVideoDisplayer>& pipDisplay() const { return pipDisplay_; }
    const std::shared_ptr<VETransitionDisplayer>& transitionDisplay() const { return transitionDisplay_; }
    VEDisplayQueue& displayQueue() { return *displayQueue_; }
    // How many times `startup` ran in this process's kernels (tests).
    static int startupCount();

private:
    friend class fnd::SingletonRegistry;
    VEKernel();
    void startup();
    void makeProjectMembers(const std::shared_ptr<VEFilmProject>& project);
    // A video displayer on the manager, given the thumbnail context and messenger.
    std::shared_ptr<VEVideoDisplayer> makeVideoDisplayer(const std::shared_ptr<VEFilmSegmentManager>& manager,
                                                         const std::shared_ptr<VEVideoMessenger>& messenger) const;
    void dropProjectMembers();
    void initUndoManager();
    void makePoster();
    // The row and its save, outside the undo history.
    void writeProjectRow(const std::shared_ptr<VEFilmProject>& project);
    // The undo and redo callbacks: one refresh of every displayer, cancelling what waits.
    void queueDisplayRefresh();
    void undoComplete();

    std::shared_ptr<VEEnvironment> environment_;
    std::shared_ptr<VEEventFactory> eventFactory_;
    std::shared_ptr<VEEventEnumerateAlbum> enumerateAlbum_;
    std::shared_ptr<VEThumbnailContext> thumbContext_;
    std::shared_ptr<VEFilmProject> filmProject_;
    std::shared_ptr<VEProjectMessenger> projectMessenger_;
    std::shared_ptr<VEProjectEntityAccessor> projectAccessor_;
    std::shared_ptr<VEVideoManager> videoManager_;
    std::shared_ptr<VEVideoBuilder> videoBuilder_;
    std::shared_ptr<VEVideoMessenger> videoMessenger_;
    std::shared_ptr<VEVideoEntityAccessor> videoAccessor_;
    std::shared_ptr<VEMovieContext> contextOfMovie_;
    std::shared_ptr<VEExportMessenger> exportMessenger_;
    std::shared_ptr<VEDisplayQueue> displayQueue_;
    std::shared_ptr<VEFilmSegmentManager> musicManager_;
    std::shared_ptr<VEMusicMessenger> musicMessenger_;
    std::shared_ptr<VEMusicEntityAccessor> musicAccessor_;
    std::shared_ptr<VEFilmSegmentManager> textManager_;
    std::shared_ptr<VETextBuilder> textBuilder_;
    std::shared_ptr<VETextStyleGenerator> textStyleGenerator_;
    std::shared_ptr<VETextMessenger> textMessenger_;
    std::shared_ptr<VETextEntityAccessor> textAccessor_;
    std::shared_ptr<VEFilmSegmentManager> pipManager_;
    std::shared_ptr<VEPIPEntityAccessor> pipAccessor_;
    std::shared_ptr<VEPIPMessenger> pipMessenger_;
    std::shared_ptr<VEPIPBuilder> pipBuilder_;
    std::shared_ptr<VEPIPStyleMaker> pipStyleGenerator_;
    std::shared_ptr<VETransitionBuilder> transitionBuilder_;
    std::shared_ptr<VETransitionManager> transitionManager_;
    std::shared_ptr<VETransitionMessenger> transitionMessenger_;
    std::shared_ptr<VETransitionEntityAccessor> transitionAccessor_;
    std::shared_ptr<VEUndoHistoryManager> undoHistoryManager_;
    std::shared_ptr<VEUndoHistoryMessenger> unndoHistoryMessenger_;
    std::shared_ptr<VEVideoDisplayer> videoDisplay_;
    std::shared_ptr<VEMusicDisplayer> musicDisplay_;
    std::shared_ptr<VEDisplayer> textDisplay_;
    std::shared_ptr<VEVideoDisplayer> pipDisplay_;
    std::shared_ptr<VETransitionDisplayer> transitionDisplay_;
    std::shared_ptr<VEThumbnailMessenger> thumbnailMessenger_;
    std::shared_ptr<VEWaveformMessenger> waveformMessenger_;
    std::shared_ptr<VEWaveformXMLManager> waveformXMLManager_;
    std::weak_ptr<IVEMovieChanging> movieChanging_;
    float displaybegin_ = 0;
    float displayend_ = 0;

    // Music track.
    std::shared_ptr<VEMusicBuilder> musicBuilder_;
};
