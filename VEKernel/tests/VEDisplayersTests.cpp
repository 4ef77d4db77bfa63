/*
 * Exercises the displayers, which turn a time window over a film's track into announcements: what
 * came into view, what changed, what left. Each fixture builds a small track, registers one
 * watcher with the messenger and drives the displayer through show(), which sets a window, runs
 * the main queue and returns the calls noted. A displayer remembers what it showed last, so the
 * windows within a test form a sequence, and each expected log depends on the windows before it.
 * The segment, music and transition displayers are covered in turn, including their behaviour with
 * a null manager or messenger, on a background queue and with loaders swapped in.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "VEKernel/tests/VECallLog.h"
#include "VEKernel/Displayer/VEDisplayer.h"
#include "VEKernel/Displayer/VEMusicDisplayer.h"
#include "VEKernel/Displayer/VETransitionDisplayer.h"
#include "VEKernel/Film/FilmMusic/NewVEWaveformLoader.h"
#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/VEFilmSegmentManager.h"
#include "VEKernel/Film/VETransitionItem.h"
#include "VEKernel/Film/VETransitionManager.h"
#include "VEKernel/Film/VETransitionNode.h"
#include "VEKernel/Film/VEVideoManager.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Messenger/VETransitionMessenger.h"
#include "VEKernel/Messenger/VEVideoMessenger.h"
#include "VEKernel/Messenger/VEWaveformMessenger.h"
#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "dispatch/Dispatch.h"
#include "fnd/Format.h"
#include "fnd/RunLoop.h"
#include "fnd/testing/Testing.h"

namespace displayerstest {

using Log = std::vector<std::string>;

// The timescale of 600 holds whole and half seconds exactly, so the tests can compare ranges for
// equality: 7.5 s is 4500 units.
av::Time sec(double s) { return av::Time::makeWithSeconds(s, 600); }
// Takes the two ends, while a TimeRange stores a start and a duration: window(6, 12) is {6 s, 6
// s}.
av::TimeRange window(double from, double to) { return {sec(from), sec(to - from)}; }
// The half-open form shows touching segments without overlap. Whole seconds must print without
// decimals, as the expected strings compare the text exactly, such as [5,7) beside [5,7.5).
std::string span(const VEFilmSegment& s) {
    return fnd::format("[%@,%@)", s.startTimeInTrack().seconds(), s.endTimeInTrack().seconds());
}

// Every announcement the displayers make, as "<call> <uuid> <span>", with a
// note of any that arrived off the main thread.
class Watcher : public VECallLog, public IVEWatchFilmSection, public IVEWatchFilmTransition, public IVEWaveformObserver {
public:
    void filmSectionChangeByCreate(const SegmentPtr& s) override { note("create " + s->uuid() + " " + span(*s)); }
    void filmSectionChangeByUpdate(const SegmentPtr& s) override { note("update " + s->uuid() + " " + span(*s)); }
    void filmSectionChangeByRemove(const SegmentPtr& s) override { note("remove " + s->uuid()); }
    // Noted as "load", the word the logs use for a segment scrolled into the window; "create" is
    // kept for one appended through the displayer.
    void filmSectionChangeByRefresh(const SegmentPtr& s) override { note("load " + s->uuid() + " " + span(*s)); }
    void filmSectionChangeBySplit(const SegmentPtr& s, const SegmentPtr&) override { note("split " + s->uuid()); }
    // No expected log holds this note, nor "change" below, so either call arriving would fail the
    // comparison it lands in.
    void filmSectionDidCreateAtTime(const av::Time&) override { note("atTime"); }

    // Items are noted without a span, since the transition tests check which items are announced
    // and in what order, not their times.
    void filmTransitionDidCreate(const ItemPtr& i) override { note("create " + i->uuid()); }
    void filmTransitionDidUpdate(const ItemPtr& i) override { note("update " + i->uuid()); }
    void filmTransitionDidRemove(const ItemPtr& i) override { note("remove " + i->uuid()); }
    void filmTransitionDidRefresh(const ItemPtr& i) override { note("refresh " + i->uuid()); }
    void filmTransitionDidChange() override { note("change"); }

    void displayWaveformWithImage(const std::shared_ptr<ui::Image>&, float, float, std::int32_t,
                                  const std::string& uuid) override {
        note("waveform " + uuid);
    }
    void updateAndRemoveWaveforUUID(const std::string& uuid) override { note("waveformRemove " + uuid); }

};

// Builds a segment that belongs to no manager yet; the caller adds it, or hands it straight to a
// loader.
template <class T>
std::shared_ptr<T> segment(const std::string& uuid, double start, double duration) {
    auto s = std::make_shared<T>();
    s->setUuid(uuid);
    s->setStartTimeInTrack(sec(start));
    s->setDurationTime(sec(duration));
    return s;
}

// A track of three segments, A [0, 5), B [5, 10), C [10, 15), its messenger
// with one watcher, and the displayer of the class under test.
template <class Displayer, class Segment>
class TrackFixture : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Only the first pair needs its type spelled out: the element type is deduced from it, and
        // the braced pairs after it convert to that type.
        for (const auto& [uuid, start] : {std::pair{"A", 0.0}, {"B", 5.0}, {"C", 10.0}})
            manager->addSegments({segment<Segment>(uuid, start, 5)});
        messenger->addObserver(watcher);
        displayer = std::make_unique<Displayer>(manager, messenger);
    }
    // The window shown, and what reached the watcher once the main queue ran.
    Log show(double from, double to) {
        // The announcements wait on the main queue, so the log must be read after the pump;
        // reading it earlier would give an empty one. Taking the log also empties it, so each call
        // returns its own window's notes alone.
        displayer->displayWithTimeRange(window(from, to));
        fnd::testing::pumpMain();
        return watcher->take();
    }
    // Copied into an ordered map so that the comparison does not depend on the order of the
    // displayer's own container.
    std::map<std::string, std::string> shown() const {
        std::map<std::string, std::string> out;
        for (const auto& [uuid, s] : displayer->displayedObjects()) out[uuid] = span(*s);
        return out;
    }

    std::shared_ptr<VEFilmSegmentManager> manager = std::make_shared<VEFilmSegmentManager>();
    // The fixture's pointer keeps the messenger alive, as the displayer holds it weakly; letting
    // go of it silences the displayer.
    std::shared_ptr<VEVideoMessenger> messenger = std::make_shared<VEVideoMessenger>();
    std::shared_ptr<Watcher> watcher = std::make_shared<Watcher>();
    std::unique_ptr<Displayer> displayer;
};

using VEDisplayerTest = TrackFixture<VEDisplayer, VEFilmSegment>;

// Each window is compared with the one before. From [1, 7.5) to [6, 12), B goes from [5,7.5) to
// [6,10) and is updated, C enters as [10,12), and A, which ends at 5, is removed. Removals come
// after the updates and loads.
TEST_F(VEDisplayerTest, AnnouncesOnlyWhatAppearedChangedOrVanishedInTheWindow) {
    EXPECT_EQ(show(0, 7), (Log{"load A [0,5)", "load B [5,7)"})) << "clipped copies";
    EXPECT_TRUE(displayer->createObjects().empty()) << "the records are emptied after each window";
    EXPECT_EQ(show(0, 7.5), (Log{"update B [5,7.5)"})) << "a changed duration";
    EXPECT_EQ(show(1, 7.5), (Log{"update A [1,5)"})) << "a changed start";
    EXPECT_EQ(show(1, 7.5), Log{}) << "nothing changed, nothing said";
    EXPECT_EQ(show(6, 12), (Log{"update B [6,10)", "load C [10,12)", "remove A"}));
    EXPECT_EQ(shown(), (std::map<std::string, std::string>{{"B", "[6,10)"}, {"C", "[10,12)"}}));

    // The window stays the same here, so the removal can only be noticed by reading the manager
    // again. C keeps its place at 10 s, or an update of it would be heard too.
    manager->removeSegmentWithUUID("B");
    EXPECT_EQ(show(6, 12), (Log{"remove B"})) << "gone from the manager";

    EXPECT_EQ(show(11, 40), (Log{"update C [11,15)"}));
    EXPECT_EQ(displayer->displayTimeRange(), window(11, 15)) << "the window is cut at the track's end";
    // A window starting beyond the track's end at 15 keeps its start and gets a zero duration,
    // instead of being moved back to the end.
    EXPECT_EQ(show(20, 25), (Log{"remove C"})) << "a window past the end shows nothing";
    EXPECT_EQ(displayer->displayTimeRange(), (av::TimeRange{sec(20), av::Time::zero()}));
    EXPECT_TRUE(displayer->displayedObjects().empty());
    EXPECT_EQ(manager->segments().size(), 2u) << "the manager's own segments are never touched";
    // A was last shown as [1,5), so a full [0,5) here proves that clipping worked on a copy.
    EXPECT_EQ(span(*manager->segments()[0]), "[0,5)");
}

// Nothing changed since the window was shown, yet refresh sends an update for each shown copy,
// where showing the same window again would say nothing.
TEST_F(VEDisplayerTest, RefreshReannouncesEveryShownCopyAndAppendAnnouncesACreation) {
    show(0, 7);
    displayer->refresh();
    fnd::testing::pumpMain();
    EXPECT_EQ(watcher->take(), (Log{"update A [0,5)", "update B [5,7)"}));
    EXPECT_NE(ZYRLogCenter::defaultCenter()->logContent().find("refresh:(0.000000-7.000000)"), std::string::npos);

    // D lies outside the shown window [0, 7), and is still announced and stored whole: appending
    // neither clips to the window nor checks against it.
    auto d = segment<VEFilmSegment>("D", 15, 5);
    manager->addSegments({d});
    displayer->appendSegment(d);
    fnd::testing::pumpMain();
    EXPECT_EQ(watcher->take(), (Log{"create D [15,20)"})) << "unclipped";
    EXPECT_NE(displayer->displayedObjects().at("D"), d) << "a copy is shown, not the manager's segment";
}

TEST_F(VEDisplayerTest, WithoutManagerOrMessengerNothingHappensAndAnEmptyTrackOnlyKeepsTheWindow) {
    displayer->displayWithManager(nullptr, messenger, window(0, 7));
    displayer->displayWithManager(manager, nullptr, window(0, 7));
    EXPECT_TRUE(displayer->displayedObjects().empty());
    EXPECT_EQ(displayer->displayTimeRange(), av::TimeRange{});

    // An empty track has no end to cut the window at, so [3, 9) is kept whole, unlike the window
    // past the end of a filled track.
    auto empty = std::make_shared<VEFilmSegmentManager>();
    displayer->displayWithManager(empty, messenger, window(3, 9));
    fnd::testing::pumpMain();
    EXPECT_EQ(displayer->displayTimeRange(), window(3, 9));
    EXPECT_TRUE(watcher->take().empty());

    // The weak pointer expires only if the fixture held the last strong one, which shows that the
    // displayer did not keep the messenger alive.
    const std::weak_ptr<VEVideoMessenger> weak = messenger;
    messenger.reset();
    EXPECT_TRUE(weak.expired()) << "the displayer holds its messenger weakly";
    EXPECT_EQ(show(0, 7), Log{});
}

// Work done on a background queue: every announcement waits for the main
// queue and arrives there in the order made, across runs.
TEST_F(VEDisplayerTest, AnnouncementsMadeOnABackgroundQueueArriveOnTheMainThreadInOrder) {
    // The serial queue runs the three blocks in order, so each compares against the state the one
    // before left, although none of its announcements has been delivered yet. The blocks capture
    // the fixture by reference, so the queue must be drained before the test ends.
    auto queue = dispatch::createSerialQueue("display");
    queue->async([&] { displayer->displayWithTimeRange(window(0, 7)); });
    queue->async([&] { displayer->displayWithTimeRange(window(6, 12)); });
    queue->async([&] { displayer->refresh(); });
    queue->drain();
    EXPECT_TRUE(watcher->calls.empty()) << "nothing arrives before the main queue runs";
    fnd::testing::pumpMain();
    EXPECT_EQ(watcher->take(), (Log{"load A [0,5)", "load B [5,7)", "update B [6,10)", "load C [10,12)", "remove A",
                                    "update B [6,10)", "update C [10,12)"}));
    EXPECT_EQ(watcher->offMain, 0);
}

// Counts what the music displayer asks of its loader.
class CountingLoader : public NewVEWaveformLoader {
public:
    bool fetchWaveformWithSegment(const std::shared_ptr<VEMusicSegment>& s) override {
        calls.push_back("fetch " + s->uuid());
        return NewVEWaveformLoader::fetchWaveformWithSegment(s);
    }
    // Only records the call, while the fetch and the removal also run the base class's code.
    void updateWaveformWithSegment(const std::shared_ptr<VEMusicSegment>& s) override {
        calls.push_back("update " + s->uuid());
    }
    void removeSegmentWithUUID(const std::string& uuid) override {
        calls.push_back("remove " + uuid);
        NewVEWaveformLoader::removeSegmentWithUUID(uuid);
    }
    Log calls;
};

class VEMusicDisplayerTest : public TrackFixture<VEMusicDisplayer, VEMusicSegment> {
protected:
    // The base SetUp must run first, as it creates the displayer. The same watcher observes both
    // messengers, so one log shows calls from either, and the "waveform" prefix tells them apart.
    void SetUp() override {
        TrackFixture::SetUp();
        waveforms->addObserver(watcher);
        displayer->setWaveformMessenger(waveforms);
    }
    std::shared_ptr<VEWaveformMessenger> waveforms = std::make_shared<VEWaveformMessenger>();
};

// The loader is asked in groups: fetches, then updates, then removals. Going to [7, 12) gives
// "fetch C" before "update B", although B comes first in the track. Emptying the loader's calls
// after each window keeps the steps apart.
TEST_F(VEMusicDisplayerTest, OneFetchPerSegmentScrolledInAndOneRemovalPerSegmentScrolledOut) {
    auto loader = std::make_shared<CountingLoader>();
    displayer->setWaveformLoader(loader);

    EXPECT_EQ(show(0, 6), (Log{"load A [0,5)", "load B [5,6)"})) << "the music messenger hears it; no waveform call";
    EXPECT_EQ(std::exchange(loader->calls, {}), (Log{"fetch A", "fetch B"}));
    // The waveform messenger was set before this loader was, so a replaced loader must still
    // receive it.
    EXPECT_EQ(loader->messenger(), waveforms);

    show(1, 6);
    EXPECT_EQ(std::exchange(loader->calls, {}), Log{"update A"});
    show(7, 12);
    EXPECT_EQ(std::exchange(loader->calls, {}), (Log{"fetch C", "update B", "remove A"}));
    // The same window again asks nothing of the loader; records left over from the last window
    // would repeat its calls here.
    show(7, 12);
    EXPECT_TRUE(loader->calls.empty());
    EXPECT_TRUE(displayer->createObjects().empty());
    EXPECT_TRUE(displayer->updateObjects().empty());
    EXPECT_TRUE(displayer->removeObjects().empty());
}

TEST_F(VEMusicDisplayerTest, TheRealLoaderSendsNothingToTheWaveformMessengerAndForgetsUnknownSegmentsQuietly) {
    const auto loader = displayer->waveformLoader();
    ASSERT_NE(loader, nullptr);
    Log heard;
    for (const auto& [from, to] : {std::pair{0.0, 6.0}, {4.0, 11.0}, {12.0, 15.0}}) {
        const Log calls = show(from, to);
        heard.insert(heard.end(), calls.begin(), calls.end());
    }
    // Two loads for [0, 6); updates of A and B and a load of C for [4, 11); an update of C and
    // removals of A and B for [12, 15): 2 + 3 + 3 = 8.
    EXPECT_EQ(heard.size(), 8u);
    // Searching backwards from position 0 can match only at the very start, so this tests for the
    // prefix.
    for (const auto& call : heard) EXPECT_NE(call.rfind("waveform", 0), 0u) << call;

    loader->removeSegmentWithUUID("never shown");
    EXPECT_TRUE(loader->latestTimeRanges().empty());
    EXPECT_TRUE(loader->cacheForGenerator().empty());
    EXPECT_TRUE(loader->dictionaryForCommand().empty());
    EXPECT_TRUE(loader->fetchWaveformWithSegment(segment<VEMusicSegment>("M", 0, 1)));

    displayer->setWaveformMessenger(nullptr);
    // The loader's messenger is read after another window has been shown, so this does not
    // establish that the setter alone clears it.
    show(0, 1);
    EXPECT_EQ(loader->messenger(), nullptr) << "the loader follows the displayer's weak messenger";
}

// The track A [0, 5), B [5, 10), C [10, 15) with a lead-in L (1 s into A)
// and one item per section: TA (last second of A, first of B), TB (B, C),
// TC (last second of C, no close).
class VETransitionDisplayerTest : public fnd::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        std::vector<std::shared_ptr<VEVideoSegment>> sections;
        for (const auto& [uuid, start] : {std::pair{"A", 0.0}, {"B", 5.0}, {"C", 10.0}}) {
            sections.push_back(segment<VEVideoSegment>(uuid, start, 5));
            video->addSegments({sections.back()});
        }
        // Each call makes a new node, so B has one node as the close of TA and another as the open
        // of TB. At 1 s each, TA spans [4, 6) and TB [9, 11).
        auto node = [](const std::shared_ptr<VEVideoSegment>& s) {
            auto n = std::make_shared<VETransitionNode>();
            n->setVideoSegment(s);
            n->setDuration(sec(1));
            return n;
        };
        auto item = [](const std::string& uuid, std::shared_ptr<VETransitionNode> open,
                       std::shared_ptr<VETransitionNode> close) {
            auto i = std::make_shared<VETransitionItem>();
            i->setUuid(uuid);
            i->setOpenNode(std::move(open));
            i->setCloseNode(std::move(close));
            return i;
        };
        // Either node may be null: L has only a close and TC only an open. The items are set on
        // sections already added to the video manager, which works because it holds these same
        // objects.
        transitions->setFirstObject(item("L", nullptr, node(sections[0])));
        sections[0]->setTransition(item("TA", node(sections[0]), node(sections[1])));
        sections[1]->setTransition(item("TB", node(sections[1]), node(sections[2])));
        sections[2]->setTransition(item("TC", node(sections[2]), nullptr));
        transitions->setVideoMgr(video);
        messenger->addObserver(watcher);
        displayer = std::make_unique<VETransitionDisplayer>(transitions, messenger);
    }
    Log show(double from, double to) {
        displayer->displayWithTimeRange(window(from, to));
        fnd::testing::pumpMain();
        return watcher->take();
    }

    std::shared_ptr<VEVideoManager> video = std::make_shared<VEVideoManager>();
    std::shared_ptr<VETransitionManager> transitions = std::make_shared<VETransitionManager>();
    std::shared_ptr<VETransitionMessenger> messenger = std::make_shared<VETransitionMessenger>();
    std::shared_ptr<Watcher> watcher = std::make_shared<Watcher>();
    std::unique_ptr<VETransitionDisplayer> displayer;
};

// Items that stay are updated even if nothing about them changed, unlike segments, and removals
// come first, before updates and creations. [0, 3) meets only L; [0, 6) also reaches TA at 4 s;
// [9, 15) leaves both behind for TB and TC.
TEST_F(VETransitionDisplayerTest, NewItemsAreCreatedStayingItemsUpdatedAndGoneOnesRemoved) {
    EXPECT_EQ(show(0, 3), Log{"create L"});
    // Holding the first copy keeps its address in use, so the later comparison cannot mistake a
    // new copy for it.
    const auto firstCopy = displayer->displayObjects().at("L");
    EXPECT_NE(firstCopy, transitions->firstObject()) << "copies are shown";

    EXPECT_EQ(show(0, 6), (Log{"update L", "create TA"})) << "an item inside two windows is updated";
    EXPECT_NE(displayer->displayObjects().at("L"), firstCopy) << "and its stored copy replaced";
    EXPECT_TRUE(displayer->createObjects().empty() && displayer->updateObjects().empty());

    EXPECT_EQ(show(9, 15), (Log{"remove L", "remove TA", "create TB", "create TC"}));

    video->removeSegmentWithUUID("B");
    EXPECT_EQ(show(9, 15), (Log{"remove TB", "update TC"})) << "its section left the track";

    displayer->displayWithManager(nullptr, messenger, window(0, 15));
    displayer->displayWithManager(transitions, nullptr, window(0, 15));
    fnd::testing::pumpMain();
    EXPECT_TRUE(watcher->take().empty());
}

TEST_F(VETransitionDisplayerTest, RefreshUpdatesKnownItemsAndRemovesForgottenOnesOnTheMainThread) {
    // Puts items on display directly, with no window. L goes in as a copy, so the refresh cannot
    // find it in the manager by pointer and has to go by UUID.
    displayer->addSegments({transitions->firstObject()->copy(), video->segmentsAs<VEVideoSegment>()[1]->transition()});
    fnd::testing::pumpMain();
    EXPECT_EQ(watcher->take(), (Log{"create L", "create TB"}));

    // TB hangs on section B, so taking B out of the video manager makes the item unknown to the
    // transition manager; the refresh then drops it from the display as well as announcing it.
    video->removeSegmentWithUUID("B");
    auto queue = dispatch::createSerialQueue("display");
    queue->async([&] { displayer->refresh(); });
    queue->drain();
    EXPECT_TRUE(watcher->calls.empty());
    fnd::testing::pumpMain();
    EXPECT_EQ(watcher->take(), (Log{"update L", "remove TB"}));
    EXPECT_EQ(watcher->offMain, 0);
    EXPECT_EQ(displayer->displayObjects().count("TB"), 0u);
    const std::string log = ZYRLogCenter::defaultCenter()->logContent();
    EXPECT_NE(log.find("transition update refresh UUID:L"), std::string::npos);
    EXPECT_NE(log.find("transition remove refresh UUID:TB"), std::string::npos);
}

}  // namespace displayerstest
