/*
 * Carries an export through on the compose thread: checks the video composition, sets up a
 * session, starts it and polls its status until it ends. The session's completion block reports
 * the result and sets a flag that background waits for before it returns. Progress goes out in
 * main-queue blocks that hold the step weakly. A cancel from another thread wakes the poll, which
 * passes it on to the session.
 */
#include "VEKernel/Film/FilmComposition/VEMovieExportState.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "VEKernel/Film/FilmComposition/CustomComposition/VEDefaultInstruction.h"
#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Messenger/VEExportMessenger.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "dispatch/Dispatch.h"
#include "fnd/Clock.h"
#include "fnd/Container.h"

namespace vemovieexport {

std::atomic<float> gLastReportedProgress{0.0f};

// Failures met before a session exists are reported with the session's own code, so observers deal
// with one set of values.
constexpr std::int32_t kStatusFailed = static_cast<std::int32_t>(av::AssetExportSessionStatus::Failed);

}  // namespace vemovieexport

float VEMovieExportState::lastReportedProgress() { return vemovieexport::gLastReportedProgress; }

// For example "my trip 1" becomes my_trip_1.mov in the tmp directory.
std::string VEMovieExportState::outputPathForName(const std::string& name) {
    std::string file = name;
    std::replace(file.begin(), file.end(), ' ', '_');
    return fnd::container::tmpPath() + "/" + file + ".mov";
}

double VEMovieExportState::renderScaleForPreset(const std::string& preset, const av::Size& renderSize) {
    const av::Size out = av::AssetExportSession::outputSizeForPreset(preset, renderSize);
    // Written as a negated comparison so that NaN, like zero, falls back to full scale.
    if (!(out.width > 0) || !(out.height > 0)) return 1.0;
    // The smaller ratio makes the frame fit both ways. A 1280x720 film with a 960x540 output gives
    // 0.75; with a 1920x1080 output both ratios are 1.5 and the 1.0 caps them.
    return std::min({1.0, out.width / renderSize.width, out.height / renderSize.height});
}

// The compose thread stores the session while main-queue blocks and the completion read it, hence
// the lock.
std::shared_ptr<av::AssetExportSession> VEMovieExportState::exportSession() const {
    std::lock_guard lock(sessionMutex_);
    return exportSession_;
}

void VEMovieExportState::cleanup() {
    if (auto c = context()) c->clearMovie();
    setNextState(nullptr);
}

void VEMovieExportState::reportFailure() {
    auto c = context();
    if (auto messenger = c ? c->exporting() : nullptr) messenger->didExport(vemovieexport::kStatusFailed, "");
}

void VEMovieExportState::background() {
    auto c = context();
    if (!c) return;
    const auto videoComposition = c->videoComposition;
    if (!videoComposition || !c->composition) {
        reportFailure();
        cleanup();
        return;
    }
    videoComposition->setFrameDuration(av::Time::make(1, 30));
    videoComposition->setRenderSize({c->composeSize.width, c->composeSize.height});
    // Reads back the render size set just above, so the order of these two calls matters.
    videoComposition->setRenderScale(renderScaleForPreset(export_preset_, videoComposition->renderSize()));
    if (!c->instructions.empty()) videoComposition->setInstructions({c->instructions.begin(), c->instructions.end()});
    // For no particular asset, from zero on without end.
    if (!videoComposition->isValidForAsset(nullptr, {av::Time::zero(), av::Time::invalid()}, this)) {
        // Reported, so that an observer waiting for the result hears of it.
        ZYRLog("export: invalid video composition");
        reportFailure();
        cleanup();
        return;
    }
    std::vector<av::AudioMixInputParameters> inputs;
    if (c->musicInputs) inputs.push_back(*c->musicInputs);
    inputs.insert(inputs.end(), c->audioInputs.begin(), c->audioInputs.end());
    if (c->musicMix) c->musicMix->inputParameters = std::move(inputs);

    const std::string path = outputPathForName(export_name_);
    std::error_code ignored;
    // Clears an earlier export of the same name. A missing file is no error here, and the error
    // code overload keeps other failures from throwing.
    std::filesystem::remove(path, ignored);

    // Set before the session starts, because the progress blocks and didFinishExport find the
    // messenger through it.
    weakContext_ = c;
    const auto session = c->exportSessionFactory()(c->composition, export_preset_);
    if (!session) {
        ZYRLog("export: unknown preset %@", export_preset_);
        reportFailure();
        cleanup();
        return;
    }
    session->setVideoComposition(videoComposition);
    session->setAudioMix(c->musicMix);
    session->setOutputFileType(av::AVFileTypeQuickTimeMovie);
    session->setOutputURL(path);
    session->setShouldOptimizeForNetworkUse(true);
    {
        std::lock_guard lock(sessionMutex_);
        // Stored before the export starts: didFinishExport returns without reporting when it finds
        // no session.
        exportSession_ = session;
    }
    ZYRLog("begin export");

    // Shared with the block, so it outlives whichever side finishes first.
    auto completion = std::make_shared<Completion>();
    std::weak_ptr<VEMovieExportState> weakSelf =
        std::static_pointer_cast<VEMovieExportState>(shared_from_this());
    session->exportAsynchronously([weakSelf, path, completion] {
        if (auto self = weakSelf.lock()) {
            self->didFinishExport(path);
            self.reset();  // never the step's last owner on the session's own thread
        }
        // Reached even when the step is gone, and after the result was reported, so the waiter
        // below cannot pass too early.
        std::lock_guard lock(completion->mutex);
        completion->done = true;
        completion->cv.notify_all();
    });

    c.reset();  // the poll holds no context: the caller may let it go meanwhile
    bool cancelSent = false;
    for (;;) {
        const auto status = session->status();
        if (status == av::AssetExportSessionStatus::Completed || status == av::AssetExportSessionStatus::Failed ||
            status == av::AssetExportSessionStatus::Cancelled || status == av::AssetExportSessionStatus::Unknown)
            break;
        if (status == av::AssetExportSessionStatus::Exporting && !stopped_) {
            const float progress = session->progress();
            // The last value may come from an earlier export, so the difference is taken both
            // ways: after one that ended at 1.0, a new one at 0.02 differs by 0.98 and is
            // reported.
            if (std::fabs(progress - vemovieexport::gLastReportedProgress.load()) >= kProgressStep) {
                vemovieexport::gLastReportedProgress = progress;
                dispatch::asyncMain([weakSelf] {
                    auto self = weakSelf.lock();
                    if (!self || self->stopped_) return;
                    auto context = self->weakContext();
                    auto messenger = context ? context->exporting() : nullptr;
                    auto exporter = self->exportSession();
                    // Reads the progress again, so the observer gets the value at delivery, which
                    // may be later than the one that caused the block.
                    if (messenger && exporter) messenger->exporting(exporter->progress());
                });
            }
        }
        if (isCancelled()) {
            stopped_ = true;
            // Sent once. The loop then goes on until the session itself shows a final status.
            if (!cancelSent) session->cancelExport();
            cancelSent = true;
        }
        // Sleeps only during a running export. Before it starts and after a cancel it merely
        // yields, so the next status is seen without waiting out a poll interval.
        if (status == av::AssetExportSessionStatus::Exporting && !stopped_)
            sleepOnePass();
        else
            std::this_thread::yield();
    }
    cleanup();
    // The result reaches the observers before the chain ends.
    std::unique_lock lock(completion->mutex);
    // The predicate covers a completion that came before this wait, whose notification would
    // otherwise be missed.
    completion->cv.wait(lock, [&] { return completion->done; });
    ZYRLog("export done");
}

// Waits one poll interval unless a cancel comes first. The loop tests the flag and the deadline
// again after each return, since a condition variable may wake without cause.
void VEMovieExportState::sleepOnePass() {
    fnd::Clock& clock = fnd::Clock::current();
    const fnd::Micros deadline = clock.now() + fnd::secondsToMicros(kPollSeconds);
    std::unique_lock lock(pollMutex_);
    while (!wake_ && clock.now() < deadline) clock.waitUntil(lock, pollWake_, deadline);
}

void VEMovieExportState::didCancel() {
    std::lock_guard lock(pollMutex_);
    // Stays set, so a cancel that arrives between two sleeps makes the next one return at once.
    wake_ = true;
    pollWake_.notify_all();
}

// Called from the session's completion block. The path is passed on only for a completed export;
// failed and cancelled ones give an empty string, and other statuses report nothing.
void VEMovieExportState::didFinishExport(const std::string& path) {
    const auto session = exportSession();
    if (!session) return;
    auto c = weakContext();
    const auto messenger = c ? c->exporting() : nullptr;
    const auto status = session->status();
    const auto code = static_cast<std::int32_t>(status);
    switch (status) {
        case av::AssetExportSessionStatus::Completed:
            if (messenger) messenger->didExport(code, path);
            break;
        case av::AssetExportSessionStatus::Failed:
            ZYRLog("%@", session->error().description());
            if (messenger) messenger->didExport(code, "");
            break;
        case av::AssetExportSessionStatus::Cancelled:
            if (messenger) messenger->didExport(code, "");
            break;
        default:
            break;
    }
}

// This and the three handlers below answer true, so validation carries on past the first problem
// and the log can show several at once.
bool VEMovieExportState::shouldContinueValidatingAfterFindingInvalidValueForKey(const av::MutableVideoComposition&,
                                                                                const std::string& key) {
    ZYRLog("export InvalidValueForKey:%@", key);
    return true;
}

bool VEMovieExportState::shouldContinueValidatingAfterFindingEmptyTimeRange(const av::MutableVideoComposition&,
                                                                            const av::TimeRange& range) {
    ZYRLog("empty time range:%f %f", range.start.seconds(), range.duration.seconds());
    return true;
}

bool VEMovieExportState::shouldContinueValidatingAfterFindingInvalidTimeRangeInInstruction(
    const av::MutableVideoComposition&, const av::VideoCompositionInstruction& instruction) {
    // The address serves merely to tell instructions apart in the log.
    ZYRLog("nvalidTimeRangeInInstruction:%x", reinterpret_cast<std::uintptr_t>(&instruction));
    return true;
}

bool VEMovieExportState::shouldContinueValidatingAfterFindingInvalidTrackIDInInstruction(
    const av::MutableVideoComposition&, const av::VideoCompositionInstruction&, const av::MutableComposition&) {
    return true;
}
