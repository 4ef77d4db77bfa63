/*
 * Makes small media files, track segments and observers with which a test can drive the movie
 * context from start to finish. The clips are written on first use, shared by path and kept until
 * the process ends, while the segment helpers turn plain seconds into track times. The observers
 * only collect what they are told, so a test pumps the main queue and then reads their fields. The
 * holding step takes a slot of the chain and blocks the compose queue in its first run, until a
 * cancel or the test releases it.
 */
#pragma once
// Clips, segments, observers and a compositor for the movie context and
// export step tests: small grey H.264 clips, one with sound, a WAV tone.

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "platform/av/tests/PlainCompositor.h"
#include "VEKernel/Film/FilmComposition/VEMovieState.h"
#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/VETextSegment.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Helper/VEHelper.h"
#include "VEKernel/Messenger/IVEWatchExport.h"
#include "av/AssetExportSession.h"
#include "av/Composition.h"
#include "av/MovieWriter.h"
#include "dispatch/Dispatch.h"
#include "fnd/testing/Testing.h"
#include "platform/av/tests/TestMedia.h"
#include "vt/PixelBuffer.h"

namespace vemovietest {

// At a timescale of 600 a frame of 1/30 s is 20 units and 0.25 s is 150, so the times used in the
// tests are whole units and can be compared exactly.
inline av::Time sec(double s) { return av::Time::makeWithSeconds(s, 600); }

// `frames` flat grey pictures at 30 a second.
inline bool writeGreyClip(const std::string& path, int frames, int width = 320, int height = 180) {
    return avtest::writeGreyClip(path, frames, 100, width, height);
}
using avtest::writeToneWav;

// The picture of `grey` with the sound of `wav`, written by the export session.
inline bool writeSoundClip(const std::string& path, const std::string& grey, const std::string& wav) {
    auto video = av::Asset::open(grey), sound = av::Asset::open(wav);
    if (!video || !sound) return false;
    auto composition = std::make_shared<av::MutableComposition>();
    // Takes the first track unchecked, so the grey file must have a picture track and the WAV a
    // sound track.
    const auto v = video->tracksWithMediaType(av::MediaType::Video).front();
    const auto a = sound->tracksWithMediaType(av::MediaType::Audio).front();
    if (!composition->addMutableTrack(av::MediaType::Video)->insertTimeRange(v.timeRange, v, av::Time::zero()))
        return false;
    // The picture's range is used for the sound as well, which cuts the 6 s tone to the 2 s of the
    // picture.
    if (!composition->addMutableTrack(av::MediaType::Audio)->insertTimeRange(v.timeRange, a, av::Time::zero()))
        return false;
    composition->setNaturalSize(v.naturalSize);
    auto session = av::AssetExportSession::make(composition, av::AVAssetExportPresetMediumQuality);
    if (!session) return false;
    session->setOutputURL(path);
    session->setOutputFileType(av::AVFileTypeQuickTimeMovie);
    // The export finishes asynchronously, so the semaphore turns it into a blocking call.
    dispatch::Semaphore done;
    session->exportAsynchronously([&] { done.signal(); });
    // Both are needed: the callback must come within the bound, and the status must be Completed,
    // since a failed export also ends.
    return done.wait(60) && session->status() == av::AssetExportSessionStatus::Completed;
}

// Made once per process, before the manual clock of a test is installed.
struct Clips {
    std::string grey;   // 2 s, no sound
    std::string sound;  // 2 s with a tone
    std::string tone;   // 6 s WAV
    std::string shortGrey;  // 1 s, a photo's movie
};

inline const Clips& clips() {
    static fnd::testing::TempDir* dir = new fnd::testing::TempDir();  // kept for the process
    static const Clips made = [] {
        Clips c{dir->path() + "/grey.mov", dir->path() + "/sound.mov", dir->path() + "/tone.wav",
                dir->path() + "/short.mov"};
        // At 30 pictures a second 60 frames make 2 s, and the 30 below make 1 s.
        EXPECT_TRUE(writeGreyClip(c.grey, 60));
        EXPECT_TRUE(writeGreyClip(c.shortGrey, 30));
        EXPECT_TRUE(writeToneWav(c.tone, 6));
        // Comes last because it reads the grey clip and the tone written above.
        EXPECT_TRUE(writeSoundClip(c.sound, c.grey, c.tone));
        return c;
    }();
    return made;
}

// The start and the duration are in track time, split and splitEnd in source time. When the source
// range is shorter than the duration, the build stretches the picture.
inline std::shared_ptr<VEVideoSegment> section(const std::string& url, double start, double duration,
                                               double split = 0, double splitEnd = 0, bool silent = false,
                                               std::int32_t type = VEVideoSegment::kTypeVideo) {
    auto s = std::make_shared<VEVideoSegment>();
    s->setUuid(VEHelper::createUUID());
    s->setURL(url);
    s->setType(type);
    s->setStartTimeInTrack(sec(start));
    s->setDurationTime(sec(duration));
    s->setSplitTime(sec(split));
    // Zero stands for having no out-point, so the helper's default leaves the source range open at
    // its end.
    s->setSplitEndTime(splitEnd > 0 ? sec(splitEnd) : av::Time::zero());
    s->setIsSilent(silent);
    s->setRenderSize({320, 180});
    return s;
}

inline std::shared_ptr<VEMusicSegment> music(const std::string& url, double start, double duration, double volume,
                                             bool silent = false) {
    auto m = std::make_shared<VEMusicSegment>();
    m->setUuid(VEHelper::createUUID());
    m->setURL(url);
    m->setStartTimeInTrack(sec(start));
    m->setDurationTime(sec(duration));
    // The music starts at the beginning of its file; the trimmed cases are built through the
    // kernel in the music tests.
    m->setSplitTime(av::Time::zero());
    m->setVolume(volume);
    m->setIsSilent(silent);
    return m;
}

inline std::shared_ptr<VETextSegment> title(double start, double duration) {
    auto t = std::make_shared<VETextSegment>();
    t->setUuid(VEHelper::createUUID());
    t->setText("Title");
    t->setStyle(1);
    t->setStartTimeInTrack(sec(start));
    t->setDurationTime(sec(duration));
    return t;
}

using avtest::PlainCompositor;

// Each call of the factory makes a new compositor, so compositions do not share one.
inline av::VideoCompositorFactory plainCompositor() {
    return [] { return std::make_shared<PlainCompositor>(); };
}

// What the composing observer heard, on the main queue.
class ComposingObserver final : public IVEMovieComposing {
public:
    void willCompose() override { ++willComposeCount; }
    void didCompose(const std::shared_ptr<av::PlayerItem>& item, const std::vector<std::shared_ptr<ui::Layer>>& layers,
                    const std::string& UUID) override {
        items.push_back(item);
        layerCounts.push_back(layers.size());
        UUIDs.push_back(UUID);
        // Once false it stays false, so one didCompose without an earlier willCompose is still
        // visible at the end of a test.
        willComposeBeforeDid = willComposeBeforeDid && willComposeCount > 0;
    }
    int willComposeCount = 0;
    bool willComposeBeforeDid = true;
    std::vector<std::shared_ptr<av::PlayerItem>> items;
    // Keeps only the number of layers for each delivery, at the same index as its item and UUID.
    std::vector<std::size_t> layerCounts;
    std::vector<std::string> UUIDs;
};

// What the export observers heard; the result comes on the session's thread.
class ExportObserver final : public IVEWatchExport {
public:
    explicit ExportObserver(std::thread::id main) : main_(main) {}
    void willExport() override {
        std::lock_guard lock(mutex);
        ++willExportCount;
    }
    void exportProgress(float progress) override {
        std::lock_guard lock(mutex);
        progresses.push_back(progress);
        // Counts the progress calls that come on a thread other than the one given at
        // construction.
        if (std::this_thread::get_id() != main_) ++progressOffMain;
    }
    void didExport(std::int32_t status, const std::string& file) override {
        std::lock_guard lock(mutex);
        results.emplace_back(status, file);
        // Notes how many progress calls came before the result; a larger list later means that
        // progress was still reported after it.
        progressesAtResult = progresses.size();
    }
    // Takes the lock because a test polls this while the export's thread may be adding the result.
    // The fields themselves are to be read once the result is in.
    std::size_t resultCount() {
        std::lock_guard lock(mutex);
        return results.size();
    }
    std::mutex mutex;
    int willExportCount = 0, progressOffMain = 0;
    std::vector<float> progresses;
    std::size_t progressesAtResult = 0;
    std::vector<std::pair<std::int32_t, std::string>> results;

private:
    std::thread::id main_;
};

// A step that holds its first run until the chain is cancelled or the test
// lets it go, then hands over as the slot it stands in for would.
class HoldingStep final : public VEMovieState {
public:
    HoldingStep(const std::shared_ptr<VEMovieContext>& context, std::shared_ptr<VEMovieState> next)
        : VEMovieState(context), next_(std::move(next)) {}
    void background() override {
        // Only the first run blocks. A chain started later with the same step in its slot runs
        // straight through.
        if (runs_++ == 0) {
            entered.signal();
            std::unique_lock lock(mutex_);
            // The flag is tested under the lock, so a release that comes before this wait is not
            // lost, and a spurious wake does not let the step go.
            released_.wait(lock, [&] { return released; });
        }
        auto c = context();
        // Moves on to the next title as the slot's own step would. With one title the index goes
        // from 0 to 1, equals the count, and the next step is chosen; with two the step first
        // returns itself. If the context is gone it also chooses the next step.
        if (c && c->indexOfText < c->countOfText) ++c->indexOfText;
        setNextState(c && c->indexOfText < c->countOfText ? shared_from_this() : next_);
    }
    // A cancel has to wake the blocked run, or the compose queue would stay occupied and the next
    // chain could not start.
    void didCancel() override { release(); }
    void release() {
        std::lock_guard lock(mutex_);
        released = true;
        released_.notify_all();
    }
    dispatch::Semaphore entered;
    // Written and waited on under the mutex, and never set back, so one release holds for the life
    // of the step.
    bool released = false;

private:
    std::shared_ptr<VEMovieState> next_;
    int runs_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
};

}  // namespace vemovietest
