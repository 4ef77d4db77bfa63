// The video editor engine's track arithmetic on a long project: a video
// track of 1,000 sections and a music track of 1,000 segments (with gaps).
// (1) A 3-section block inserted in the middle with its push-back: goal
// <= 1 ms median. (2) A move of a late segment before an early one: goal
// <= 1 ms. (3) The clipped copies of a 30 s window: goal <= 50 us.
// (4) The video track's render size: goal <= 50 us. (5) One music-displayer
// window change: goal <= 1 ms. The edits run on a
// track reset to the same layout before each iteration, untimed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VEKernel/Displayer/VEMusicDisplayer.h"
#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/VEFilmSegmentManager.h"
#include "VEKernel/Film/VEVideoManager.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Messenger/IVEWatchFilmSection.h"
#include "VEKernel/Messenger/VEVideoMessenger.h"
#include "VEKernel/Messenger/VEWaveformMessenger.h"

namespace {

constexpr int kSegments = 1000;
constexpr int kBlock = 3;
constexpr double kWindowSeconds = 30;

// Times are counted in units of 1/600 s, so the whole and half seconds used here are exact:
// sec(0.5) is 300 units, and no rounding error builds up along the track.
av::Time sec(double s) { return av::Time::makeWithSeconds(s, 600); }

// One track as made, with every segment's start so that an edit can be undone.
struct BenchTrack {
    std::unique_ptr<VEFilmSegmentManager> manager;
    VEFilmSegmentManager::SegmentList originals;
    // Runs parallel to originals: starts[i] belongs to originals[i]. The starts are held by value
    // because an edit may shift the shared segments themselves.
    std::vector<av::Time> starts;

    // Puts back the starts and the membership of the track, nothing else. A benchmark that changed
    // a duration or a uuid would have to restore it here too. The starts are written before the
    // segments are handed over, so the manager is refilled from the old layout and not from the
    // edited one.
    void reset() {
        for (std::size_t i = 0; i < originals.size(); ++i) originals[i]->setStartTimeInTrack(starts[i]);
        manager->removeAllSegments();
        manager->addSegments(originals);
        // Emptied after the refill, so that nothing the refill leaves in the list is carried into
        // the timed edit.
        manager->addedObjects().clear();
    }
    // Half a second inside segment 500, taken from the saved starts and so the same before and
    // after an edit. Five video sections last 2 + 3 + 4 + 5 + 6 = 20 s, which puts section 500 at
    // 2000 s and the result at 2000.5 s; on the music track it is 2500.5 s.
    av::Time middle() const { return starts[starts.size() / 2].add(sec(0.5)); }
};

// Sections of 2 to 6 s, packed, of three shapes (every tenth a photo).
BenchTrack videoTrack() {
    BenchTrack t;
    t.manager = std::make_unique<VEVideoManager>();
    const ui::Size shapes[] = {{1280, 720}, {1920, 1080}, {1080, 1920}};
    // The end of the track so far: sections start at 0, 2, 5, 9, 14, 20 s and so on, and the whole
    // film lasts 4000 s.
    double at = 0;
    for (int i = 0; i < kSegments; ++i) {
        auto s = std::make_shared<VEVideoSegment>();
        s->setUuid("SECTION-" + std::to_string(i));
        // Each photo lasts 6 s, since i % 10 == 9 implies i % 5 == 4.
        s->setType(i % 10 == 9 ? VEVideoSegment::kTypePhoto : VEVideoSegment::kTypeVideo);
        s->setRenderSize(shapes[i % 3]);
        s->setDurationTime(sec(2 + i % 5));
        s->setStartTimeInTrack(sec(at));
        at += 2 + i % 5;
        t.originals.push_back(s);
        // Read back from the segment instead of computed again, so reset() writes the value the
        // segment itself reported.
        t.starts.push_back(s->startTimeInTrack());
    }
    // The manager is still empty here. Filling it through reset() gives the read-only benchmarks,
    // which never call reset() themselves, the same layout as the others.
    t.reset();
    return t;
}

// Songs of 4 s with a 1 s gap after each.
BenchTrack musicTrack() {
    BenchTrack t;
    t.manager = std::make_unique<VEFilmSegmentManager>();
    for (int i = 0; i < kSegments; ++i) {
        auto s = std::make_shared<VEMusicSegment>();
        s->setUuid("MUSIC-" + std::to_string(i));
        s->setDurationTime(sec(4));
        s->setStartTimeInTrack(sec(5.0 * i));
        t.originals.push_back(s);
        t.starts.push_back(s->startTimeInTrack());
    }
    t.reset();
    return t;
}

// The benchmark's argument picks the track: 0 is video, anything else music.
// BM_InsertBlockInTheMiddle and trackLabel() repeat this test and have to agree with it.
BenchTrack track(const benchmark::State& state) { return state.range(0) == 0 ? videoTrack() : musicTrack(); }

// Makes the block without start times, as the place is given to addSegments. Three segments of 3 s
// make 9 s to push back by. The kind has to suit the track it goes into.
VEFilmSegmentManager::SegmentList block(bool video) {
    VEFilmSegmentManager::SegmentList out;
    for (int i = 0; i < kBlock; ++i) {
        std::shared_ptr<VEFilmSegment> s;
        if (video) s = std::make_shared<VEVideoSegment>();
        else s = std::make_shared<VEMusicSegment>();
        s->setUuid("BLOCK-" + std::to_string(i));
        s->setDurationTime(sec(3));
        out.push_back(s);
    }
    return out;
}

void trackLabel(benchmark::State& state) { state.SetLabel(state.range(0) == 0 ? "video" : "music"); }

void BM_InsertBlockInTheMiddle(benchmark::State& state) {
    BenchTrack t = track(state);
    const bool video = state.range(0) == 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Clears out the previous iteration's block before a new one is made, as each block bears
        // the same three uuids.
        t.reset();
        auto segments = block(video);
        state.ResumeTiming();
        benchmark::DoNotOptimize(t.manager->addSegments(segments, t.middle()));
    }
    state.counters["pushed"] = double(t.manager->updatedObjects().size());
    trackLabel(state);
}
BENCHMARK(BM_InsertBlockInTheMiddle)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_MoveBeforeTarget(benchmark::State& state) {
    BenchTrack t = track(state);
    // Segment 900 goes before segment 100, so the move spans 800 places. The uuids are copied out
    // once, outside the timed part.
    const std::string moved = t.originals[kSegments * 9 / 10]->uuid(), target = t.originals[kSegments / 10]->uuid();
    for (auto _ : state) {
        state.PauseTiming();
        // Without this the second iteration would start with the segment already moved and time a
        // different edit.
        t.reset();
        state.ResumeTiming();
        t.manager->moveSegmentWithUUID(moved, target);
    }
    trackLabel(state);
}
BENCHMARK(BM_MoveBeforeTarget)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_SegmentsInRange30s(benchmark::State& state) {
    BenchTrack t = track(state);
    // A start and a length. On the video track 2000.5 to 2030.5 s touches 9 sections, the last
    // starting at 2029 s; on the music track 2500.5 to 2530.5 s touches 7 songs.
    const av::TimeRange window{t.middle(), sec(kWindowSeconds)};
    std::size_t copies = 0;
    for (auto _ : state) {
        auto inRange = t.manager->segmentsInRange(window);
        copies = inRange.size();
        benchmark::DoNotOptimize(inRange.data());
    }
    state.counters["copies"] = double(copies);
    trackLabel(state);
}
BENCHMARK(BM_SegmentsInRange30s)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ComposeSize(benchmark::State& state) {
    BenchTrack t = videoTrack();
    // The cast is unchecked and holds because videoTrack() makes a VEVideoManager; a track from
    // musicTrack() must not be used here.
    const auto& video = static_cast<const VEVideoManager&>(*t.manager);
    for (auto _ : state) benchmark::DoNotOptimize(video.composeSize());
}
BENCHMARK(BM_ComposeSize)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Counts the create, update, remove and refresh announcements, so the benchmark can show how much
// each window change causes. Splits and creation times are left uncounted.
class MusicTrackWatcher : public IVEWatchFilmSection {
public:
    void filmSectionChangeByCreate(const SegmentPtr&) override { ++calls; }
    void filmSectionChangeByUpdate(const SegmentPtr&) override { ++calls; }
    void filmSectionChangeByRemove(const SegmentPtr&) override { ++calls; }
    void filmSectionChangeByRefresh(const SegmentPtr&) override { ++calls; }
    void filmSectionChangeBySplit(const SegmentPtr&, const SegmentPtr&) override {}
    void filmSectionDidCreateAtTime(const av::Time&) override {}
    long calls = 0;
};

// One scroll step of the music displayer over 1,000 songs of 5 s: a 60 s
// window moved on by 2.5 s (on the main thread, so announcements are made at
// once). Goal: <= 1 ms.
void BM_MusicDisplayerWindowChange(benchmark::State& state) {
    auto manager = std::make_shared<VEFilmSegmentManager>();
    VEFilmSegmentManager::SegmentList segments;
    for (int i = 0; i < kSegments; ++i) {
        auto s = std::make_shared<VEMusicSegment>();
        s->setUuid("MUSIC-" + std::to_string(i));
        s->setStartTimeInTrack(sec(i * 5.0));
        s->setDurationTime(sec(5.0));
        segments.push_back(std::move(s));
    }
    manager->addSegments(segments);
    auto messenger = std::make_shared<VEVideoMessenger>();
    auto watcher = std::make_shared<MusicTrackWatcher>();
    messenger->addObserver(watcher);
    auto waveforms = std::make_shared<VEWaveformMessenger>();
    // Declared last and so destroyed first, while the manager and both messengers still exist.
    VEMusicDisplayer displayer(manager, messenger);
    displayer.setWaveformMessenger(waveforms);
    double start = 0;
    for (auto _ : state) {
        // A step is half a song, so songs enter and leave by turns: 0 to 60 s covers 12 songs, 2.5
        // to 62.5 s covers 13, and 5 to 65 s covers 12 again.
        displayer.displayWithTimeRange({sec(start), sec(60)});
        // Wraps after the window at 4900 s, which keeps every window inside the 5000 s of music.
        // The jump back to 0 replaces all the songs shown, once in 1,961 steps.
        start = start < 4900 ? start + 2.5 : 0;
    }
    // Divided by the number of iterations, giving announcements per window change.
    state.counters["announcements"] = benchmark::Counter(double(watcher->calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MusicDisplayerWindowChange)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

class EditorReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // Only the median aggregate is kept, which exists because the benchmarks are repeated. The
        // key is the function's name, a slash and the arguments: "BM_MoveBeforeTarget/0", or
        // "BM_ComposeSize/" when there are none. The time comes in the run's own unit, so every
        // benchmark must be registered in microseconds.
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && !r.error_occurred)
                medians_[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime();
    }
    // The median in microseconds (the benchmarks' unit); negative when it did not run.
    double us(const std::string& name) const {
        const auto it = medians_.find(name);
        return it == medians_.end() ? -1 : it->second;
    }
    void line(const char* what, const std::string& name, double goalUs) const {
        const double v = us(name);
        // A benchmark left out by a command-line filter prints no line. A name that matches no key
        // is just as silent.
        if (v < 0) return;
        std::printf("editor: %s %.2f us median (goal <= %.0f us): %s\n", what, v, goalUs,
                    v <= goalUs ? "MET" : "not met");
    }

private:
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    EditorReporter r;
    benchmark::RunSpecifiedBenchmarks(&r);
    benchmark::Shutdown();
    std::printf("\n");  // past the console's colour reset
    // The names must match the keys built in ReportRuns, including the closing slash of benchmarks
    // without arguments.
    r.line("3-section block inserted mid-track of 1000 sections", "BM_InsertBlockInTheMiddle/0", 1000);
    r.line("3-segment block inserted mid-track of 1000 music segments", "BM_InsertBlockInTheMiddle/1", 1000);
    r.line("move before a target, 1000 sections", "BM_MoveBeforeTarget/0", 1000);
    r.line("move before a target, 1000 music segments", "BM_MoveBeforeTarget/1", 1000);
    r.line("30 s window copies, 1000 sections", "BM_SegmentsInRange30s/0", 50);
    r.line("30 s window copies, 1000 music segments", "BM_SegmentsInRange30s/1", 50);
    r.line("render size of 1000 sections", "BM_ComposeSize/", 50);
    r.line("music-displayer window change over 1000 songs", "BM_MusicDisplayerWindowChange/", 1000);
    // A missed goal is only printed; it does not change the exit code.
    return 0;
}
