#pragma once
// Rebuilds a movie from the project's tracks: a chain of steps run one at a
// time on the compose queue, ending in the playback final step (a player
// item for the composing observer) or the export step (a file). The kernel
// calls it on the editing (main) thread; the steps run on the compose
// queue's thread; the observers hear on the main queue.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "av/AssetExportSession.h"
#include "av/Asset.h"
#include "av/AudioMix.h"
#include "av/Composition.h"
#include "av/PlayerItem.h"
#include "av/Time.h"
#include "av/VideoComposition.h"
#include "ui/Geometry.h"

namespace dispatch { class OperationQueue; }
namespace ui { class Layer; }
class VEDefaultInstruction;
class VEExportMessenger;
class VEFilmSegment;
class VEFilmSegmentManager;
class VEMovieState;
class VEVideoManager;

// The composing observer.
class IVEMovieComposing {
public:
    virtual ~IVEMovieComposing() = default;
    // A playback chain has started.
    virtual void willCompose() {}
    // A new movie for playback, with the title layers and the project's UUID.
    virtual void didCompose(const std::shared_ptr<av::PlayerItem>& item,
                            const std::vector<std::shared_ptr<ui::Layer>>& textLayer, const std::string& UUID) {
        (void)item, (void)textLayer, (void)UUID;
    }
};

class VEMovieContext : public std::enable_shared_from_this<VEMovieContext> {
public:
    using SegmentList = std::vector<std::shared_ptr<VEFilmSegment>>;
    using LayerList = std::vector<std::shared_ptr<ui::Layer>>;

    // Makes the steps and the compose queue (one operation at a time).
    static std::shared_ptr<VEMovieContext> make();
    ~VEMovieContext();

    // The kernel's calls.
    void buildMovieForPlayback();
    void buildMovieForPlaybackInEditing();
    void exportWithName(const std::string& name, const std::string& preset);
    void cancelExport();
    // Stops the running chain; returns when its running step has finished.
    void cancelCompose();

    void setVideoManager(const std::shared_ptr<VEVideoManager>& m);
    void setTextManager(const std::shared_ptr<VEFilmSegmentManager>& m);
    void setPIPManager(const std::shared_ptr<VEFilmSegmentManager>& m);
    void setMusicManager(const std::shared_ptr<VEFilmSegmentManager>& m);
    void setComposing(const std::shared_ptr<IVEMovieComposing>& observer);
    void setExporting(const std::shared_ptr<VEExportMessenger>& messenger);

    // The steps' calls (compose queue): queue the next step (none ends the run).
    void changeState(const std::shared_ptr<VEMovieState>& state);
    // The playback final step's result, relayed to the composing observer on
    // the main queue unless a later playback run has started meanwhile.
    void didCompose(const std::shared_ptr<av::PlayerItem>& item, const LayerList& textLayer, const std::string& UUID);

    // The four tracks as the kernel's thread left them when the chain
    // started: copies taken by the start call (the managers change only on
    // that thread), handed to the begin steps.
    enum class Track { Video, Text, PIP, Music };
    SegmentList copiesOfSegments(Track track) const;
    // The video manager's render size at the start (zero without a manager).
    ui::Size composeSizeAtStart() const;

    // What every video composition's compositor is made by (the default
    // compositor unless a test swaps it), and how an export's session is made.
    using ExportSessionFactory = std::function<std::shared_ptr<av::AssetExportSession>(
        std::shared_ptr<const av::MutableComposition>, const std::string& preset)>;
    av::VideoCompositorFactory videoCompositorFactory() const;
    void setVideoCompositorFactory(av::VideoCompositorFactory factory);
    ExportSessionFactory exportSessionFactory() const;
    void setExportSessionFactory(ExportSessionFactory factory);

    // Drops the movie of the run: tracks, inputs, instructions, the
    // composition and video composition, the music track and mix, the titles.
    void clearMovie();
    // The source of a segment's URL, opened once per run (sections cut from
    // one clip share it); a photo-library URL is read through the library's
    // file. None when it cannot be opened.
    std::shared_ptr<const av::Asset> assetForURL(const std::string& url);

    // ---- What a run builds, read and written by the steps.
    // Copies of the managers' segments taken by the begin steps: the steps
    // read only these, never the managers' lists the main thread edits.
    SegmentList videoSegments, textSegments, PIPSegments, musicSegments;
    std::shared_ptr<av::MutableComposition> composition;
    std::shared_ptr<av::MutableVideoComposition> videoComposition;
    std::vector<std::shared_ptr<av::CompositionTrack>> videoTracks;  // A and B
    std::vector<std::shared_ptr<av::CompositionTrack>> audioTracks;  // the sections' sound on A and B
    std::vector<av::AudioMixInputParameters> audioInputs;
    std::vector<std::shared_ptr<const VEDefaultInstruction>> instructions;
    std::int32_t indexOfVideo = 0, countOfVideo = 0;
    std::string UUIDOfProject;
    std::string photoDirectory;  // Documents/"videos_from_photos"
    LayerList textLayer;
    std::int32_t indexOfText = 0, countOfText = 0;
    std::int32_t indexOfPIP = 0, countOfPIP = 0;
    std::shared_ptr<av::CompositionTrack> trackOfPIP;
    std::shared_ptr<av::CompositionTrack> trackOfMusic;
    std::int32_t indexOfMusic = 0, countOfMusic = 0;
    std::shared_ptr<av::AudioMixInputParameters> musicInputs;
    std::shared_ptr<av::AudioMix> musicMix;
    ui::Size composeSize;
    double latestVolume = 1.0;
    av::Time videoEndTime, textEndTime, PIPEndTime, musicEndTime;

    // ---- The managers and observers (weak) and the steps.
    std::shared_ptr<VEVideoManager> videoManager() const;
    std::shared_ptr<VEFilmSegmentManager> textManager() const;
    std::shared_ptr<VEFilmSegmentManager> PIPManager() const;
    std::shared_ptr<VEFilmSegmentManager> musicManager() const;
    std::shared_ptr<IVEMovieComposing> composing() const;
    std::shared_ptr<VEExportMessenger> exporting() const;

    std::shared_ptr<VEMovieState> stateOfEditingBeginPIP, stateOfBeginMusic, stateOfComposeMusic, stateOfBeginText,
        stateOfComposeText, stateOfBeginVideo, stateOfComposeVideo, stateOfFinal;
    std::shared_ptr<VEMovieState> activeState() const;
    std::shared_ptr<VEMovieState> beginState() const;
    std::shared_ptr<VEMovieState> finalState() const;

private:
    VEMovieContext();
    // Cancels what runs, then starts from the begin step; answers whether it started.
    bool startChain(const std::shared_ptr<VEMovieState>& final);
    void takeCopiesOfTracks();

    // Cancels what is queued and wakes a waiting step; the flag keeps a
    // finishing step from queueing its successor.
    void stopRunningChain();
    // The fields the kernel and the steps share, each read or written whole under the lock.
    template <class T>
    std::shared_ptr<T> lockedLoad(const std::weak_ptr<T>& field) const {
        std::lock_guard lock(lock_);
        return field.lock();
    }
    template <class T>
    T lockedLoad(const T& field) const {
        std::lock_guard lock(lock_);
        return field;
    }
    template <class T, class V>
    void lockedStore(T& field, const V& value) {
        std::lock_guard lock(lock_);
        field = value;
    }

    std::map<std::string, std::shared_ptr<const av::Asset>> assets_;  // the run's, on the compose thread
    mutable std::recursive_mutex lock_;
    bool waitForCancelCompose_ = false;
    // Playback runs started (kernel's thread), and the number of the one running.
    std::uint64_t playbackRuns_ = 0, runOfChain_ = 0;
    std::unique_ptr<dispatch::OperationQueue> composeQueue_;
    std::weak_ptr<VEVideoManager> videoManager_;
    std::weak_ptr<VEFilmSegmentManager> textManager_, PIPManager_, musicManager_;
    std::weak_ptr<IVEMovieComposing> composing_;
    std::weak_ptr<VEExportMessenger> exporting_;
    std::shared_ptr<VEMovieState> activeState_, beginState_, finalState_;
    SegmentList startVideo_, startText_, startPIP_, startMusic_;
    ui::Size startComposeSize_;
    av::VideoCompositorFactory compositorFactory_;
    ExportSessionFactory exportSessionFactory_;
};
