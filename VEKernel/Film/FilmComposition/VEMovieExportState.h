#pragma once
// The export chain's final step: finishes and checks the video composition
// (composed at the preset's output size), writes the movie to
// tmp/<name>.mov, reports progress on the main queue and the result to the
// export observers, then drops the movie.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "VEKernel/Film/FilmComposition/VEMovieState.h"
#include "av/AssetExportSession.h"
#include "av/VideoComposition.h"

class VEMovieExportState : public VEMovieState, public av::VideoCompositionValidationHandling {
public:
    using VEMovieState::VEMovieState;

    static constexpr double kPollSeconds = 0.1;
    static constexpr float kProgressStep = 0.01f;

    const std::string& export_name() const { return export_name_; }
    void setExport_name(std::string v) { export_name_ = std::move(v); }
    const std::string& export_preset() const { return export_preset_; }
    void setExport_preset(std::string v) { export_preset_ = std::move(v); }
    std::shared_ptr<av::AssetExportSession> exportSession() const;
    std::shared_ptr<VEMovieContext> weakContext() const { return weakContext_.lock(); }

    // tmp/<name with every blank as "_">.mov
    static std::string outputPathForName(const std::string& name);
    // The last progress reported, process-wide (0 at start).
    static float lastReportedProgress();
    // The frames are composed at the size the preset encodes `renderSize`
    // at (never enlarged): the render size keeps the film's coordinates.
    static double renderScaleForPreset(const std::string& preset, const av::Size& renderSize);

    void background() override;
    // Empties the context's movie and ends the chain after this step.
    void cleanup();
    // Wakes the poll so that it cancels the session at once.
    void didCancel() override;

    bool shouldContinueValidatingAfterFindingInvalidValueForKey(const av::MutableVideoComposition&,
                                                                const std::string& key) override;
    bool shouldContinueValidatingAfterFindingEmptyTimeRange(const av::MutableVideoComposition&,
                                                            const av::TimeRange& range) override;
    bool shouldContinueValidatingAfterFindingInvalidTimeRangeInInstruction(
        const av::MutableVideoComposition&, const av::VideoCompositionInstruction& instruction) override;
    bool shouldContinueValidatingAfterFindingInvalidTrackIDInInstruction(const av::MutableVideoComposition&,
                                                                         const av::VideoCompositionInstruction&,
                                                                         const av::MutableComposition&) override;

private:
    struct Completion {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    void reportFailure();
    void didFinishExport(const std::string& path);
    void sleepOnePass();

    std::string export_name_, export_preset_;
    mutable std::mutex sessionMutex_;
    std::shared_ptr<av::AssetExportSession> exportSession_;
    std::weak_ptr<VEMovieContext> weakContext_;
    std::mutex pollMutex_;
    std::condition_variable pollWake_;
    bool wake_ = false;
    // Set once the poll has seen the cancel: progress blocks still queued report nothing.
    std::atomic<bool> stopped_{false};
};
