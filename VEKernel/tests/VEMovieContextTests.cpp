// The movie context's chains with the real compose queue and the main queue
// pumped: the step order, tracks A and B, cancelling by a new edit or an
// export, and the timeline cases checked on the built composition and mix.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VEKernel/Film/FilmComposition/CustomComposition/VEDefaultInstruction.h"
#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Film/FilmComposition/VEMovieState.h"
#include "VEKernel/Film/VEFilmSegmentManager.h"
#include "VEKernel/Film/VEVideoManager.h"
#include "VEKernel/Messenger/VEExportMessenger.h"
#include "VEKernel/tests/VEMovieTestSupport.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "av/Asset.h"
#include "fnd/Container.h"
#include "fnd/testing/Testing.h"

namespace vemoviecontexttests {

using vemovietest::sec;

// Stands in a context slot: notes its name, runs the real step and hands
// over what it chose (the real steps name the slots, so the chain stays on
// the recorders).
class RecordingStep final : public VEMovieState {
public:
    // The inner step and the recorder are both given the same context, but the chain runs only the
    // object in the slot, so the recorder must behave like the step it wraps.
    RecordingStep(const std::shared_ptr<VEMovieContext>& c, std::string name, std::shared_ptr<VEMovieState> inner,
                  std::shared_ptr<std::vector<std::string>> log)
        : VEMovieState(c), name_(std::move(name)), inner_(std::move(inner)), log_(std::move(log)) {}
    void background() override {
        log_->push_back(name_);  // one step at a time: the compose queue runs one operation
        // The inner step has to choose its successor before this call returns, because the choice
        // is read on the next line.
        inner_->background();
        // The choice was stored on the inner step, while the chain asks the object in the slot.
        // Without the copy the recorder would hand over nothing of what the inner step decided.
        setNextState(inner_->nextState());
    }

private:
    std::string name_;
    std::shared_ptr<VEMovieState> inner_;
    // One log is shared by the eight recorders and the test body, so the names form a single
    // sequence across the whole chain.
    std::shared_ptr<std::vector<std::string>> log_;
};

// The four tracks start empty and stay reachable as fields, so a test edits the same managers that
// the context reads when a build starts. A test must install recorders or a holding step before it
// asks for a build.
class MovieContextTest : public fnd::testing::AppTest {
protected:
    // Makes the lazy clips before the first SetUp, so later calls inside a test only return
    // finished paths.
    static void SetUpTestSuite() { vemovietest::clips(); }

    // The base is set up first and torn down last, so the context is created and dropped while the
    // base's environment stands.
    void SetUp() override {
        AppTest::SetUp();
        context = VEMovieContext::make();
        context->setVideoCompositorFactory(vemovietest::plainCompositor());
        context->setVideoManager(video);
        context->setTextManager(text);
        context->setPIPManager(pip);
        context->setMusicManager(musicTrack);
        context->setComposing(observer);
    }
    void TearDown() override {
        // Drops the fixture's hold on the context before the base is taken down.
        context.reset();
        AppTest::TearDown();
    }

    // Replaces every slot by a recorder around its step.
    std::shared_ptr<std::vector<std::string>> recordSteps() {
        // The caller keeps this pointer too, and reads it only after compose has seen the chain
        // end, when no step is writing any more.
        auto log = std::make_shared<std::vector<std::string>>();
        // The slot comes in by reference: its present step becomes the recorder's inner step, then
        // the recorder takes its place. Calling this twice on one slot would log each run twice.
        auto wrap = [&](std::shared_ptr<VEMovieState>& slot, const char* name) {
            slot = std::make_shared<RecordingStep>(context, name, slot, log);
        };
        wrap(context->stateOfEditingBeginPIP, "PIPBegin");
        wrap(context->stateOfBeginMusic, "MusicBegin");
        wrap(context->stateOfComposeMusic, "MusicCompose");
        wrap(context->stateOfBeginText, "TextBegin");
        wrap(context->stateOfComposeText, "TextCompose");
        wrap(context->stateOfBeginVideo, "VideoPrepare");
        wrap(context->stateOfComposeVideo, "VideoCompose");
        wrap(context->stateOfFinal, "Final");
        return log;
    }

    // Builds for playback and waits for the one player item.
    std::shared_ptr<av::PlayerItem> compose() {
        // Counting first lets a test that already has an item wait for the next one. With one item
        // there, the wait ends at two.
        const std::size_t before = observer->items.size();
        context->buildMovieForPlayback();
        EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return observer->items.size() > before; }, 30));
        // The item can arrive before the final step has been cleared as the active one. Waiting
        // for that too lets the caller read the context, or start another build, with no chain
        // running.
        EXPECT_TRUE(fnd::testing::pumpMainUntil([&] { return !context->activeState(); }, 5));
        // After a timeout this gives null as well as the failed expectation, so callers assert the
        // result before using it.
        return observer->items.size() > before ? observer->items.back() : nullptr;
    }

    std::shared_ptr<VEVideoManager> video = std::make_shared<VEVideoManager>();
    std::shared_ptr<VEFilmSegmentManager> text = std::make_shared<VEFilmSegmentManager>();
    std::shared_ptr<VEFilmSegmentManager> pip = std::make_shared<VEFilmSegmentManager>();
    std::shared_ptr<VEFilmSegmentManager> musicTrack = std::make_shared<VEFilmSegmentManager>();
    std::shared_ptr<vemovietest::ComposingObserver> observer = std::make_shared<vemovietest::ComposingObserver>();
    std::shared_ptr<VEMovieContext> context;
};

// Keeps one entry for each instruction, in order. An instruction of another class becomes a null
// entry instead of being dropped, so indexes still match the composition's.
std::vector<std::shared_ptr<const VEDefaultInstruction>> instructionsOf(const av::PlayerItem& item) {
    std::vector<std::shared_ptr<const VEDefaultInstruction>> out;
    // Reads through the video composition without a check, so the item must have one.
    for (const auto& i : item.videoComposition->instructions())
        out.push_back(std::dynamic_pointer_cast<const VEDefaultInstruction>(i));
    return out;
}

// Finds a filled segment after passing over the given number of filled ones; null when there are
// too few. The pointer is into the track's own list and lasts no longer than the track.
const av::CompositionTrackSegment* firstFilled(const av::CompositionTrack& track, std::size_t skip = 0) {
    for (const auto& s : track.segments())
        if (!s.isEmpty && skip-- == 0) return &s;
    return nullptr;
}

// A track that alternates with another has empty stretches where the other one plays, so only the
// filled segments tell how many sections lie on it.
std::size_t filledCount(const av::CompositionTrack& track) {
    return static_cast<std::size_t>(
        std::count_if(track.segments().begin(), track.segments().end(), [](const auto& s) { return !s.isEmpty; }));
}

// With nothing on any track each begin step passes straight on, so no compose step appears in the
// log, yet an item is still delivered.
TEST_F(MovieContextTest, AnEmptyProjectRunsTheShortChainToAPlayerItemOverAnEmptyComposition) {
    auto steps = recordSteps();
    const auto item = compose();
    ASSERT_TRUE(item);
    EXPECT_EQ(*steps, (std::vector<std::string>{"PIPBegin", "MusicBegin", "TextBegin", "VideoPrepare", "Final"}));
    ASSERT_TRUE(item->asset);
    EXPECT_TRUE(item->asset->tracks().empty());
    ASSERT_TRUE(item->videoComposition);
    EXPECT_TRUE(item->videoComposition->instructions().empty());
    // One thirtieth of a second for each frame, compared as an exact time and not as rounded
    // seconds.
    EXPECT_EQ(item->videoComposition->frameDuration(), av::Time::make(1, 30));
    EXPECT_EQ(item->videoComposition->renderScale(), 0.5);
    EXPECT_EQ(item->videoComposition->renderSize(), (av::Size{1920, 1080})) << "the manager's size without sections";
    EXPECT_TRUE(item->videoComposition->customVideoCompositorFactory());
    EXPECT_FALSE(item->audioMix);
    EXPECT_EQ(observer->willComposeCount, 1);
    // The observer clears this flag at a didCompose that comes with no willCompose before it, so
    // it covers the order and not just the two counts.
    EXPECT_TRUE(observer->willComposeBeforeDid);
    EXPECT_EQ(observer->layerCounts.back(), 0u);
    EXPECT_EQ(observer->UUIDs.back(), "");
    EXPECT_FALSE(context->composition) << "the final step drops the movie";
    EXPECT_TRUE(context->videoTracks.empty());

    // Nothing running: a cancel returns at once and leaves no active step.
    context->cancelCompose();
    EXPECT_FALSE(context->activeState());
}

// The title step runs once more than there are titles: two titles give three runs, the last of
// which moves on. With no section the video step then goes directly to the final one.
TEST_F(MovieContextTest, TitlesWithoutSectionsRunTheTitleStepsAndGiveNoVideo) {
    text->addSegments({vemovietest::title(0, 2), vemovietest::title(2, 2)});
    auto steps = recordSteps();
    const auto item = compose();
    ASSERT_TRUE(item);
    EXPECT_EQ(*steps, (std::vector<std::string>{"PIPBegin", "MusicBegin", "TextBegin", "TextCompose", "TextCompose",
                                                "TextCompose", "VideoPrepare", "Final"}));
    EXPECT_TRUE(item->asset->tracksWithMediaType(av::MediaType::Video).empty()) << "no blank filler";
    EXPECT_EQ(observer->layerCounts.back(), 0u) << "the composing observer never gets the title layers";
}

// Three sections of one second are laid in turn on two tracks, so the first and third share A and
// the second is on B. The sound tracks follow the same pattern.
TEST_F(MovieContextTest, ThreeSectionsGoOnTracksABAWithTheirSoundAndNoGap) {
    const auto& clips = vemovietest::clips();
    video->addSegments({vemovietest::section(clips.sound, 0, 1), vemovietest::section(clips.sound, 1, 1),
                        vemovietest::section(clips.sound, 2, 1)});
    auto steps = recordSteps();
    const auto item = compose();
    ASSERT_TRUE(item);
    // Three sections and one closing run, as with the titles.
    EXPECT_EQ(std::count(steps->begin(), steps->end(), "VideoCompose"), 4);
    EXPECT_EQ(steps->back(), "Final");
    const auto videoTracks = item->asset->tracksWithMediaType(av::MediaType::Video);
    const auto audioTracks = item->asset->tracksWithMediaType(av::MediaType::Audio);
    ASSERT_EQ(videoTracks.size(), 2u);
    ASSERT_EQ(audioTracks.size(), 2u);
    const auto instructions = instructionsOf(*item);
    ASSERT_EQ(instructions.size(), 3u) << "no longer music or titles: no gap";
    // The IDs are read from the tracks instead of being assumed. The list is in the order of
    // creation, so the first one is the track of the first section.
    const std::int32_t A = videoTracks[0]->trackID(), B = videoTracks[1]->trackID();
    EXPECT_EQ(instructions[0]->requiredTrack(), A);
    EXPECT_EQ(instructions[1]->requiredTrack(), B);
    EXPECT_EQ(instructions[2]->requiredTrack(), A);
    for (std::size_t i = 0; i < 3; ++i) {
        // Section i fills the second from i to i + 1, so the three ranges touch without overlap.
        EXPECT_EQ(instructions[i]->timeRange(), (av::TimeRange{sec(double(i)), sec(1)}));
        EXPECT_EQ(instructions[i]->typeOfAsset(), VEDefaultInstruction::kTypeVideo);
    }
    EXPECT_EQ(filledCount(*videoTracks[0]), 2u);
    EXPECT_EQ(filledCount(*videoTracks[1]), 1u);
    EXPECT_EQ(filledCount(*audioTracks[0]), 2u) << "the sound alternates as the picture does";
    EXPECT_EQ(filledCount(*audioTracks[1]), 1u);
    // The size comes from the sections here, not the 1920 by 1080 that an empty project gets.
    EXPECT_EQ(item->videoComposition->renderSize(), (av::Size{320, 180}));
    EXPECT_FALSE(item->audioMix) << "without music: no mix, the sections' sound at its level";
}

// The sections lie at 0 to 3 s, 3 to 5 s and 5 to 9 s on A, B and A, and the audible music runs to
// 12 s. That leaves a gap of 3 s, and brings stretching, silence, a photo and the mix into a
// single build.
TEST_F(MovieContextTest, StretchedPhotoAndSilentSectionsAndTheGapUpToTheMusic) {
    const auto& clips = vemovietest::clips();
    const std::string uuid = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
    std::filesystem::create_directories(context->photoDirectory);
    // The photo section is found by the id in its asset URL: its movie is expected in the photo
    // directory as that id with the ending .mov. The copy must be in place before the build.
    std::filesystem::copy_file(clips.shortGrey, context->photoDirectory + "/" + uuid + ".mov");
    video->addSegments({
        // 3 s wanted from 0.5 s of a 2 s clip: what is left (about 1.5 s) stretched to 3 s.
        vemovietest::section(clips.sound, 0, 3, 0.5),
        // An out-point: 1 s of source (0.25 … 1.25) filling 2 s, silent.
        vemovietest::section(clips.sound, 3, 2, 0.25, 1.25, true),
        // A photo: its 1 s movie stretched to 4 s.
        vemovietest::section("assets-library://asset/asset.JPG?id=" + uuid + "&ext=JPG", 5, 4, 0, 0, false,
                             VEVideoSegment::kTypePhoto),
    });
    // Music to 14 s: volumes 0.5 then 0.8, a silent one left out.
    musicTrack->addSegments({vemovietest::music(clips.tone, 0, 6, 0.5), vemovietest::music(clips.tone, 6, 6, 0.8),
                             vemovietest::music(clips.tone, 12, 2, 1.0, true)});
    const auto item = compose();
    ASSERT_TRUE(item);
    const auto videoTracks = item->asset->tracksWithMediaType(av::MediaType::Video);
    const auto audioTracks = item->asset->tracksWithMediaType(av::MediaType::Audio);
    ASSERT_EQ(videoTracks.size(), 2u);
    // The music steps run before the video steps, so the music's track comes first in the list and
    // the sections' A and B sound tracks follow at 1 and 2.
    ASSERT_EQ(audioTracks.size(), 3u) << "the music track, then the sections' two";
    const auto& music = *audioTracks[0];
    const auto& A = *videoTracks[0];
    const auto& B = *videoTracks[1];

    // The source's own length bounds the range: its video track may end before its sound.
    const auto soundClip = av::Asset::open(clips.sound);
    ASSERT_TRUE(soundClip);
    // Measured from the clip instead of written as 1.5, since an encoded track need not last
    // exactly 2 s. The in-point of 0.5 s is taken off what the picture track has.
    const av::Time available =
        soundClip->tracksWithMediaType(av::MediaType::Video).front().timeRange.duration.subtract(sec(0.5));
    const auto* stretched = firstFilled(A);
    ASSERT_TRUE(stretched);
    // The section asks for 3 s but the source has only about 1.5 s after the in-point, so the
    // source range is cut to that and the target still lasts the full 3 s.
    EXPECT_EQ(stretched->source, (av::TimeRange{sec(0.5), available}));
    EXPECT_EQ(stretched->target, (av::TimeRange{sec(0), sec(3)}));
    const auto* sound = firstFilled(*audioTracks[1]);
    ASSERT_TRUE(sound);
    // Only the picture is stretched: the sound covers about the first 1.5 s of the 3 s section,
    // and the rest of it has none.
    EXPECT_EQ(sound->target, (av::TimeRange{sec(0), available})) << "the sound keeps its own length";

    const auto* trimmed = firstFilled(B);
    ASSERT_TRUE(trimmed);
    // The out-point sets the source length: 1.25 less 0.25 is 1 s, which is then spread over the 2
    // s wanted.
    EXPECT_EQ(trimmed->source, (av::TimeRange{sec(0.25), sec(1)}));
    EXPECT_EQ(trimmed->target, (av::TimeRange{sec(3), sec(2)}));
    // The B sound track still exists, it just has nothing placed on it.
    EXPECT_EQ(filledCount(*audioTracks[2]), 0u) << "a silent section leaves its sound out";

    // Skips one filled segment, the stretched section, to reach the second thing on A, the photo.
    const auto* photo = firstFilled(A, 1);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->source, (av::TimeRange{sec(0), sec(1)}));
    EXPECT_EQ(photo->target, (av::TimeRange{sec(5), sec(4)}));

    // The gap from the last section's end (9 s) to the music's end (12 s: the
    // silent segment is not placed) on the track after the last section.
    const auto instructions = instructionsOf(*item);
    // Three sections and one instruction for the gap.
    ASSERT_EQ(instructions.size(), 4u);
    EXPECT_EQ(instructions[2]->typeOfAsset(), VEDefaultInstruction::kTypePhoto);
    EXPECT_EQ(instructions[2]->requiredTrack(), A.trackID());
    EXPECT_EQ(instructions[3]->timeRange(), (av::TimeRange{sec(9), sec(3)}));
    // The last section, the third, is on A, so the gap is given to B. The alternation goes on as
    // if a fourth section followed.
    EXPECT_EQ(instructions[3]->requiredTrack(), B.trackID());
    EXPECT_EQ(instructions[3]->typeOfAsset(), VEDefaultInstruction::kTypeVideo);
    EXPECT_FALSE(instructions[3]->trackFilter());
    EXPECT_EQ(B.timeRange().end(), sec(12)) << "the blank filler fills the gap";
    EXPECT_EQ(filledCount(music), 2u);

    // The mix: the music's steps, then each section's sound ramped off at its start.
    ASSERT_TRUE(item->audioMix);
    // One set of inputs for the music and one for each of the two section sound tracks, in the
    // order of the audio tracks.
    ASSERT_EQ(item->audioMix->inputParameters.size(), 3u);
    const auto& musicInputs = item->audioMix->inputParameters[0];
    EXPECT_EQ(musicInputs.trackID(), music.trackID());
    ASSERT_EQ(musicInputs.ramps().size(), 2u);
    // A volume change is a very short ramp from the level before it. The first starts from full
    // volume, 1.0, and reaches 0.5 in 3/600 s, which is 5 ms.
    EXPECT_EQ(musicInputs.ramps()[0].startVolume, 1.0f);
    EXPECT_EQ(musicInputs.ramps()[0].endVolume, 0.5f);
    EXPECT_EQ(musicInputs.ramps()[0].range, (av::TimeRange{sec(0), av::Time::make(3, 600)}));
    // The second ramp begins at the 0.5 left by the first segment, at the 6 s where the second one
    // starts.
    EXPECT_EQ(musicInputs.ramps()[1].startVolume, 0.5f);
    EXPECT_EQ(musicInputs.ramps()[1].endVolume, 0.8f);
    EXPECT_EQ(musicInputs.ramps()[1].range, (av::TimeRange{sec(6), av::Time::make(3, 600)}));
    const auto& sectionInputs = item->audioMix->inputParameters[1];
    EXPECT_EQ(sectionInputs.trackID(), audioTracks[1]->trackID());
    // The grey movie of the photo has no sound, so of the two sections on A only the first brings
    // a ramp.
    ASSERT_EQ(sectionInputs.ramps().size(), 1u);
    EXPECT_EQ(sectionInputs.ramps()[0].endVolume, 0.0f);
    EXPECT_EQ(sectionInputs.volumeAtTime(sec(1)), 0.0f) << "with music the section's own sound is silent";
    // The only section on B is silent and placed no sound, so there is nothing to ramp.
    EXPECT_TRUE(item->audioMix->inputParameters[2].ramps().empty());
}

// One missing file must not fail the whole build: the sections around it are still placed, and the
// one after it keeps its own start time instead of moving forward.
TEST_F(MovieContextTest, ASectionThatCannotBeOpenedIsLeftOutAndLogged) {
    const auto& clips = vemovietest::clips();
    video->addSegments({vemovietest::section(clips.grey, 0, 1),
                        vemovietest::section(fnd::container::tmpPath() + "/missing.mov", 1, 1),
                        vemovietest::section(clips.grey, 2, 1)});
    const auto item = compose();
    ASSERT_TRUE(item);
    const auto instructions = instructionsOf(*item);
    ASSERT_EQ(instructions.size(), 2u);
    EXPECT_EQ(instructions[1]->timeRange().start, sec(2)) << "a hole where the section was";
    // The log text is the only trace of the skipped section, since the build itself reports no
    // error.
    EXPECT_NE(ZYRLogCenter::defaultCenter()->logContent().find("videoOfAsset == nil"), std::string::npos);
}

// Two chains start but only one may deliver. The first is stopped inside a step, so that the
// second build meets a chain that is certainly running.
TEST_F(MovieContextTest, ANewEditDuringAChainGivesOneDidComposeFromTheNewChain) {
    const auto& clips = vemovietest::clips();
    // A title is needed for the chain to reach the compose step for text, where the holding step
    // stands.
    text->addSegments({vemovietest::title(0, 1)});
    auto holding = std::make_shared<vemovietest::HoldingStep>(context, context->stateOfBeginVideo);
    // The same holding step serves both chains. The cancel of the first releases it, and from its
    // second run on it does not block, so the new chain passes through.
    context->stateOfComposeText = holding;
    context->buildMovieForPlaybackInEditing();
    // The signal comes from inside the step, so after this wait the first chain is known to be
    // under way and blocked.
    ASSERT_TRUE(holding->entered.wait(10));

    // The edit: a section, then the recomposition cancels the held chain.
    video->addSegments({vemovietest::section(clips.grey, 0, 1)});
    context->buildMovieForPlaybackInEditing();
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !observer->items.empty(); }, 30));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !context->activeState(); }, 5));
    // Lets a late delivery from the cancelled chain arrive, so that the count below would show it.
    fnd::testing::pumpMain();
    ASSERT_EQ(observer->items.size(), 1u);
    // Both builds announced themselves; the cancelled one has no didCompose to match.
    EXPECT_EQ(observer->willComposeCount, 2);
    ASSERT_TRUE(observer->items[0]);
    // The first chain started with only a title and would have given no video track. With a
    // section there are two, which tells the films apart.
    EXPECT_EQ(observer->items[0]->asset->tracksWithMediaType(av::MediaType::Video).size(), 2u)
        << "the item is the new chain's, with the section";
}

// Here the first chain is over before the second build, so there is nothing left to cancel. What
// must be held back is a finished film that is waiting for the main queue.
TEST_F(MovieContextTest, AFilmStillOnTheMainQueueWhenTheNextEditsRunStartsIsNotHandedOver) {
    // Quick runs end before the next edit: the films of a burst of edits,
    // each on its way to the main queue, would reach the player one by one.
    const auto& clips = vemovietest::clips();
    video->addSegments({vemovietest::section(clips.grey, 0, 1)});
    context->buildMovieForPlaybackInEditing();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(fnd::testing::scaledBound(30));
    // Sleeps and does not pump on purpose. Pumping here would deliver the first film and the case
    // under test would not arise.
    while (context->activeState() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(context->activeState()) << "the first run ended, its film not delivered";

    video->addSegments({vemovietest::section(clips.grey, 1, 1)});
    context->buildMovieForPlaybackInEditing();
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !observer->items.empty(); }, 30));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !context->activeState(); }, 5));
    fnd::testing::pumpMain();
    // The one item must be the newer film: the older one was still queued when the second build
    // began and is dropped.
    ASSERT_EQ(observer->items.size(), 1u);
    EXPECT_EQ(observer->willComposeCount, 2);
    ASSERT_TRUE(observer->items[0]);
    // The first film has one section and the second two, so the number of instructions shows which
    // one was delivered.
    EXPECT_EQ(instructionsOf(*observer->items[0]).size(), 2u) << "the second run's film";

    // A run that nothing follows hands its film over.
    ASSERT_TRUE(compose());
    EXPECT_EQ(observer->items.size(), 2u);
}

// The chain must work on copies made at its start. Both kinds of edit are tried while it is held
// before the video steps: emptying the manager, and changing a segment object that the manager
// held.
TEST_F(MovieContextTest, TheChainReadsTheTracksAsTheyWereWhenItStarted) {
    const auto& clips = vemovietest::clips();
    text->addSegments({vemovietest::title(0, 1)});
    // Kept by the test so that the same object can be changed after it has been removed from the
    // manager.
    const auto first = vemovietest::section(clips.grey, 0, 1);
    video->addSegments({first, vemovietest::section(clips.grey, 1, 1)});
    auto holding = std::make_shared<vemovietest::HoldingStep>(context, context->stateOfBeginVideo);
    context->stateOfComposeText = holding;
    context->buildMovieForPlayback();
    ASSERT_TRUE(holding->entered.wait(10));
    // Edits made meanwhile on this thread, with no recomposition asked.
    video->removeAllSegments();
    first->setDurationTime(sec(0.5));
    // No new build cancels this chain, so the test has to let the step go itself; otherwise the
    // wait below would time out.
    holding->release();
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !observer->items.empty(); }, 30));
    const auto instructions = instructionsOf(*observer->items[0]);
    ASSERT_EQ(instructions.size(), 2u);
    // One second, as when the chain began, not the 0.5 s set on the segment during the hold.
    EXPECT_EQ(instructions[0]->timeRange().duration, sec(1));
}

// An export and a playback build share one context and one active chain, so starting the export
// has to end the playback chain, and that chain must not deliver an item afterwards.
TEST_F(MovieContextTest, AnExportStartedDuringAPlaybackChainCancelsIt) {
    text->addSegments({vemovietest::title(0, 1)});
    auto holding = std::make_shared<vemovietest::HoldingStep>(context, context->stateOfBeginVideo);
    context->stateOfComposeText = holding;
    auto messenger = std::make_shared<VEExportMessenger>();
    // Takes the ID of this thread, the one that pumps the main queue, to tell calls made on it
    // from calls made elsewhere.
    auto exportObserver = std::make_shared<vemovietest::ExportObserver>(std::this_thread::get_id());
    messenger->addObserver(exportObserver);
    // The messenger must be set before the export starts, as the observer hears of it through the
    // messenger.
    context->setExporting(messenger);
    context->buildMovieForPlayback();
    ASSERT_TRUE(holding->entered.wait(10));

    // Titles only: the export chain ends in the export step, which fails it.
    context->exportWithName("during playback", av::AVAssetExportPresetMediumQuality);
    // The result may come on another thread, so it is polled through the observer's locked count.
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return exportObserver->resultCount() == 1; }, 30));
    ASSERT_TRUE(fnd::testing::pumpMainUntil([&] { return !context->activeState(); }, 5));
    fnd::testing::pumpMain();
    EXPECT_EQ(exportObserver->willExportCount, 1);
    // The failed export is reported once, with an empty file name.
    EXPECT_EQ(exportObserver->results[0], (std::pair<std::int32_t, std::string>{4, ""}));
    EXPECT_TRUE(observer->items.empty()) << "no didCompose from the cancelled chain";
    // Only the playback build counts here; the export announces itself through willExport instead.
    EXPECT_EQ(observer->willComposeCount, 1);
    // The space in the export's name becomes an underscore in the file name. A failed export must
    // leave no such file behind.
    EXPECT_FALSE(std::filesystem::exists(fnd::container::tmpPath() + "/during_playback.mov"));
}

}  // namespace vemoviecontexttests
