// The asset's keys loaded on a thread of its own, and the export's one
// completion whatever becomes of it: cancelled before the start, and the
// track's turn written into the exported file.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "av/AssetExportSession.h"
#include "av/Composition.h"
#include "av/URLAsset.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/testing/Testing.h"
#include "platform/av/tests/TaggedClipFiles.h"

namespace urlassettest {

// Tests that load an asset's keys and run exports end to end on small clips, which avtaggedclips
// writes into the container's tmp path. A test makes its media, hands a callback from Completions
// to the asset or the session, blocks in wait(), then checks the statuses and how often the
// callback ran. Completions is shared between the test's thread and the thread that runs the
// callback, with its mutex guarding the count and the thread id. The run count is read last, once
// the asset is gone or after a short pause, since wait() returns at the first run and a second
// could still follow.
const std::vector<std::string> kKeys = {av::kAssetKeyPlayable, av::kAssetKeyComposable, av::kAssetKeyTracks,
                                        av::kAssetKeyDuration};

// Counts a callback's runs and the thread of the last; waits for the first.
struct Completions {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    std::thread::id thread;
    // The function returned holds a bare pointer to this object, so the object must outlive the
    // last run of the callback.
    std::function<void()> callback() {
        return [this] {
            std::lock_guard<std::mutex> lock(mutex);
            ++count;
            thread = std::this_thread::get_id();
            // Notified with the lock still held: a waiter cannot leave wait() and destroy the
            // condition variable while notify_all is still using it.
            changed.notify_all();
        };
    }
    // The predicate makes a callback that ran before this call count at once, and ignores spurious
    // wakeups. False means that the scaled bound passed without a run.
    bool wait() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(fnd::testing::scaledBound(60)), [&] { return count > 0; });
    }
    int completions() {
        std::lock_guard<std::mutex> lock(mutex);
        return count;
    }
    // A late second run would show by now (for an owner that does not join its thread).
    int settledCount() {
        // The sleep comes before the lock: held during the sleep, the mutex would keep a second
        // run from being counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard<std::mutex> lock(mutex);
        return count;
    }
};

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace urlassettest

class URLAssetTest : public fnd::testing::RealTimeAppTest {
protected:
    std::string file(const std::string& name) const { return fnd::files::join(fnd::container::tmpPath(), name); }
};

TEST_F(URLAssetTest, KeysLoadOnAThreadOfTheAssetsWithAStatusEach) {
    using namespace urlassettest;
    const std::string movie = file("sound.mov"), subtitles = file("words.srt"), text = file("notes.mov");
    // Sound but no turn and no ramp. The default 15 pictures at 30 a second give the 0.5 s checked
    // below.
    ASSERT_TRUE(avtaggedclips::writeRoadClip(movie, {64, 36, 0, false, true, false}));
    {
        std::FILE* f = std::fopen(subtitles.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("1\n00:00:00,000 --> 00:00:01,000\nhello\n\n", f);
        std::fclose(f);
        // Plain text under a movie's name, so that the expected failure comes from the contents
        // and not from the extension.
        f = std::fopen(text.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("not a movie at all", f);
        std::fclose(f);
    }
    struct Case {
        std::string url;
        av::KeyValueStatus status;
        std::int64_t code;  // of every key's error when failed
        bool playable, composable;
        std::size_t videoTracks, audioTracks;
    };
    const std::vector<Case> cases = {
        {"file://" + movie, av::KeyValueStatus::Loaded, 0, true, true, 1, 1},
        // Neither video nor sound: nothing a composition cannot read, nothing to play.
        {subtitles, av::KeyValueStatus::Loaded, 0, false, true, 0, 0},
        {file("missing.mov"), av::KeyValueStatus::Failed, av::kErrorFileNotFound, false, false, 0, 0},
        {text, av::KeyValueStatus::Failed, av::kErrorFileFormatNotRecognized, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto asset = av::URLAsset::make(c.url);
        // Making the asset starts no load: even the missing file is Unknown until its keys are
        // asked for.
        EXPECT_EQ(asset->statusOfValueForKey(av::kAssetKeyTracks), av::KeyValueStatus::Unknown);
        Completions done;
        asset->loadValuesAsynchronouslyForKeys(kKeys, done.callback());
        ASSERT_TRUE(done.wait());
        // This read needs no lock: wait() took the mutex after the callback released it, so the id
        // written by that run is visible here.
        EXPECT_NE(done.thread, std::this_thread::get_id());
        for (const auto& key : kKeys) {
            fnd::Error error;
            EXPECT_EQ(asset->statusOfValueForKey(key, &error), c.status) << key;
            if (c.status == av::KeyValueStatus::Failed) {
                EXPECT_EQ(error.code, c.code) << key;
            }
        }
        EXPECT_EQ(asset->isPlayable(), c.playable);
        EXPECT_EQ(asset->isComposable(), c.composable);
        EXPECT_EQ(asset->tracksWithMediaType(av::MediaType::Video).size(), c.videoTracks);
        EXPECT_EQ(asset->tracksWithMediaType(av::MediaType::Audio).size(), c.audioTracks);
        if (c.videoTracks) {
            EXPECT_NEAR(asset->duration().seconds(), 0.5, 0.05);
        }
        // The asset joins its loading threads when it goes: any second run has come by then.
        asset.reset();
        EXPECT_EQ(done.completions(), 1);
    }
    // An unknown key fails on its own; a second load completes again, once.
    auto asset = av::URLAsset::make(movie);
    Completions first, second;
    asset->loadValuesAsynchronouslyForKeys({av::kAssetKeyDuration, "lyrics"}, first.callback());
    ASSERT_TRUE(first.wait());
    asset->loadValuesAsynchronouslyForKeys({av::kAssetKeyDuration}, second.callback());
    ASSERT_TRUE(second.wait());
    EXPECT_EQ(asset->statusOfValueForKey("lyrics"), av::KeyValueStatus::Failed);
    EXPECT_EQ(asset->statusOfValueForKey(av::kAssetKeyDuration), av::KeyValueStatus::Loaded);
    // Playable was in neither request, so loading other keys must leave it untouched.
    EXPECT_EQ(asset->statusOfValueForKey(av::kAssetKeyPlayable), av::KeyValueStatus::Unknown);
    asset.reset();
    // Both waits saw at least one run, so a sum of 2 means exactly one each.
    EXPECT_EQ(first.completions() + second.completions(), 2);
    // A cancel leaves no key loading and still completes once.
    auto cancelled = av::URLAsset::make(movie);
    Completions third;
    cancelled->loadValuesAsynchronouslyForKeys(kKeys, third.callback());
    cancelled->cancelLoading();
    ASSERT_TRUE(third.wait());
    for (const auto& key : kKeys) {
        const auto s = cancelled->statusOfValueForKey(key);
        // The cancel races the loading thread, so a key that finished first may stay Loaded;
        // Unknown, Loading or Failed would be wrong.
        EXPECT_TRUE(s == av::KeyValueStatus::Cancelled || s == av::KeyValueStatus::Loaded) << key;
    }
    cancelled.reset();
    EXPECT_EQ(third.completions(), 1);
}

TEST_F(URLAssetTest, AnExportCancelledBeforeItStartsStillCompletesOnce) {
    using namespace urlassettest;
    const std::string source = file("source.mov"), out = file("never.mov");
    ASSERT_TRUE(avtaggedclips::writeRoadClip(source, {64, 36, 0, false, true, false}));
    auto asset = av::Asset::open(source);
    ASSERT_TRUE(asset);
    auto composition = std::make_shared<av::MutableComposition>();
    auto track = composition->addMutableTrack(av::MediaType::Video);
    ASSERT_TRUE(track->insertTimeRange(asset->tracksWithMediaType(av::MediaType::Video)[0].timeRange,
                                       asset->tracksWithMediaType(av::MediaType::Video)[0], av::Time::zero()));
    auto session = av::AssetExportSession::make(composition, av::AVAssetExportPreset1280x720);
    ASSERT_TRUE(session);
    session->setOutputURL(out);
    session->setOutputFileType(av::AVFileTypeQuickTimeMovie);
    EXPECT_EQ(session->status(), av::AssetExportSessionStatus::Unknown);
    // Cancelled while still Unknown; the export call that follows must report through its callback
    // and not start writing.
    session->cancelExport();
    Completions done;
    session->exportAsynchronously(done.callback());
    ASSERT_TRUE(done.wait());
    // The session is still alive here, so no join rules out a second run, hence the settled count.
    EXPECT_EQ(done.settledCount(), 1);
    EXPECT_EQ(session->status(), av::AssetExportSessionStatus::Cancelled);
    // Pins the numeric value too: reordering the enum breaks this even where the names still
    // match.
    EXPECT_EQ(int(session->status()), 5);
    EXPECT_FALSE(exists(out));
    // Started, it is never at 0 again, however soon it is asked.
    auto running = av::AssetExportSession::make(composition, av::AVAssetExportPreset1280x720);
    running->setOutputURL(file("soon.mov"));
    Completions ended;
    running->exportAsynchronously(ended.callback());
    // Asked without waiting, so the status must have moved on before exportAsynchronously returns.
    // A fast export may already be done, so no particular status is expected.
    EXPECT_NE(running->status(), av::AssetExportSessionStatus::Unknown);
    ASSERT_TRUE(ended.wait());
    EXPECT_EQ(running->status(), av::AssetExportSessionStatus::Completed);
}

TEST_F(URLAssetTest, TheExportWritesTheCompositionTracksTurn) {
    using namespace urlassettest;
    const std::string source = file("turned.mov"), out = file("turned-out.mov");
    ASSERT_TRUE(avtaggedclips::writeRoadClip(source, {64, 36, 0, true, false, false}));
    auto asset = av::Asset::open(source);
    ASSERT_TRUE(asset);
    const av::AssetTrack video = asset->tracksWithMediaType(av::MediaType::Video).at(0);
    // Were the source's transform the identity, both cases below would be the same and the turn
    // would go untested.
    ASSERT_FALSE(video.preferredTransform.isIdentity());
    struct Case {
        av::AffineTransform turn;
    };
    // The source's own quarter turn, and the identity (no matrix written).
    for (const Case& c : {Case{video.preferredTransform}, Case{av::AffineTransform::identity()}}) {
        auto composition = std::make_shared<av::MutableComposition>();
        auto track = composition->addMutableTrack(av::MediaType::Video);
        ASSERT_TRUE(track->insertTimeRange(video.timeRange, video, av::Time::zero()));
        // Set in both cases, so that the result does not depend on what inserting the range does
        // to the track's transform.
        track->setPreferredTransform(c.turn);
        // Both cases export to the same path; without this the second could meet the first one's
        // file. On the first pass there may be nothing to remove, so the result is ignored.
        std::remove(out.c_str());
        auto session = av::AssetExportSession::make(composition, av::AVAssetExportPreset1280x720);
        session->setOutputURL(out);
        session->setOutputFileType(av::AVFileTypeQuickTimeMovie);
        Completions done;
        session->exportAsynchronously(done.callback());
        ASSERT_TRUE(done.wait());
        ASSERT_EQ(session->status(), av::AssetExportSessionStatus::Completed) << session->error().message;
        auto written = av::Asset::open(out);
        ASSERT_TRUE(written);
        const auto t = written->tracksWithMediaType(av::MediaType::Video).at(0);
        EXPECT_EQ(t.preferredTransform, c.turn);
        // The stored size stays 64 by 36 in both cases: the turn travels as a transform. Turned
        // pixels would give 36 by 64, and scaling up to the preset would give a larger size.
        EXPECT_EQ(t.naturalSize, (av::Size{64, 36}));
    }
}
