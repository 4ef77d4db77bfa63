// The editor's export against the ffmpeg program doing the same work.
// Made at start in a temporary folder: three 10 s 1080p30 H.264 sections
// (the movie writer) and 30 s of AAC music (libavcodec). (1) The project
// (the three sections, the music at volume 0.8) exported through the movie
// context (its steps, the default compositor, the writer, the export
// session) at 1920x1080 with the film preset, against `ffmpeg` decoding the
// three, concatenating them, mixing the music and encoding with libx264 at
// the preset's x264 preset, CRF and threads, in the same run on the same
// cores (the child inherits the benchmark's affinity): goal >= 0.9 of its
// frames per second. (2) The same with the saturation look on every section
// against `-vf eq=saturation=1.5`: goal >= 0.5 (Mesa's software
// rasteriser). Each export also reports its progress calls (goal <= 101)
// and the resident memory over it (flat). (3) A playback chain of a
// 20-section project composed, no frames drawn: goal <= 50 ms median.
// `--long_export` adds a 5-minute export (30 sections) for the memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include "bench/BenchRunLoop.h"
#include "ResidentMemory.h"
#include "VEKernel/Film/FilmComposition/VEMovieContext.h"
#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Film/VEFilmFilter.h"
#include "VEKernel/Film/VEFilmSegmentManager.h"
#include "VEKernel/Film/VEFilterSturationParam.h"
#include "VEKernel/Film/VEVideoManager.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/Helper/VEHelper.h"
#include "VEKernel/Messenger/IVEWatchExport.h"
#include "VEKernel/Messenger/VEExportMessenger.h"
#include "av/Asset.h"
#include "av/AssetExportSession.h"
#include "av/MovieWriter.h"
#include "dispatch/Dispatch.h"
#include "fnd/Clock.h"
#include "fnd/Container.h"
#include "fnd/RunLoop.h"
#include "platform/av/tests/EncodedFile.h"
#include "platform/av/tests/TestMedia.h"
#include "vt/PixelBuffer.h"

namespace {

using bench::nowSeconds;
using bench::pumpUntil;

// Three sections of 10 s are exactly as long as the 30 s of music, which makes a film of 900
// frames. The ffmpeg filter graph is written for three sections with the music as the fourth
// input, so kSections cannot be changed without it.
constexpr int kWidth = 1920, kHeight = 1080, kFps = 30;
constexpr double kSectionSeconds = 10, kMusicSeconds = 30, kMusicVolume = 0.8;
constexpr int kSections = 3, kLongSections = 30, kPlaybackSections = 20;
// The export and the ffmpeg command both take their encoder settings from this one preset, so they
// change together.
const char* const kFilmPreset = av::AVAssetExportPreset1920x1080;

// At 600 units a second one frame of 30 fps is 20 units, so frame times are exact.
av::Time sec(double s) { return av::Time::makeWithSeconds(s, 600); }
// Stays not ok until all files are written; the benchmarks look at this flag first and skip
// themselves without it.
struct Material {
    std::string folder;
    std::vector<std::string> sections;
    std::string music;
    bool ok = false;
};
Material& material() {
    static Material m;
    return m;
}
// Set in main before the benchmarks run; they receive nothing but their state, so the option
// reaches them through here.
bool& longExport() {
    static bool on = false;
    return on;
}

// A picture that moves and differs per section, so that the encoders work
// as on real footage: diagonal bands drifting, a bright block going across.
void drawFrame(vt::PixelBuffer& p, int section, int frame) {
    // The plane addresses are asked for only while the buffer is locked. The picture needs three
    // planes: brightness in 0 and the two colour planes in 1 and 2.
    p.lockBaseAddress();
    auto* y = static_cast<std::uint8_t*>(p.baseAddressOfPlane(0));
    // A row in memory can be longer than the picture is wide, so rows are found by this stride and
    // not by kWidth.
    const std::size_t ys = p.bytesPerRowOfPlane(0);
    for (int r = 0; r < kHeight; ++r) {
        std::uint8_t* row = y + std::size_t(r) * ys;
        // The value rises by 5 every 4 pixels and wraps at 256 through the cast. Each frame shifts
        // the bands by 6 pixels and each section adds 40: the first pixel of frame 0 is 0 in
        // section 0 and 40 in section 1.
        for (int c = 0; c < kWidth; ++c) row[c] = std::uint8_t(((c + 2 * r + frame * 6) >> 2) * 5 + section * 40);
        if (r >= 400 && r < 680) {
            // The remainder keeps the block inside the row: the start is at most 1639, so the 280
            // bytes end before 1920. At frame 97 it wraps, as 97 x 17 = 1649 leaves 9.
            const int x0 = (frame * 17) % (kWidth - 280);
            std::memset(row + x0, 235, 280);
        }
    }
    // The sizes come from the buffer, as the colour planes may be smaller than the picture.
    // Section 2 starts at 150 in plane 1 and at 110 in plane 2, against 90 and 160 for section 0.
    for (std::size_t plane = 1; plane < 3; ++plane) {
        auto* b = static_cast<std::uint8_t*>(p.baseAddressOfPlane(plane));
        const std::size_t bs = p.bytesPerRowOfPlane(plane);
        for (std::size_t r = 0; r < std::size_t(p.heightOfPlane(plane)); ++r)
            for (std::size_t c = 0; c < std::size_t(p.widthOfPlane(plane)); ++c)
                b[r * bs + c] = std::uint8_t(plane == 1 ? 90 + section * 30 + (c >> 4) : 160 - section * 25 + (r >> 4));
    }
    p.unlockBaseAddress();
}

// 10 s at 30 fps are 300 frames, each drawn by the callback from its section and frame number.
bool writeSection(const std::string& path, int section) {
    return avtest::writeClip(path, int(kSectionSeconds * kFps), kWidth, kHeight,
                             [section](vt::PixelBuffer& picture, int frame) { drawFrame(picture, section, frame); }, 600);
}

// Stereo AAC at 128 kb/s in an MPEG-4 file: two tones beating.
bool writeMusic(const std::string& path, double seconds) {
    // Returns the left and right sample for a time in seconds. The two amplitudes add up to at
    // most 0.5, so the sum cannot clip.
    return avtest::writeAacFile(path, seconds, [](double t) {
        return std::pair{float(0.3 * std::sin(2 * M_PI * 440 * t) + 0.2 * std::sin(2 * M_PI * 554 * t)),
                         float(0.3 * std::sin(2 * M_PI * 330 * t) + 0.2 * std::sin(2 * M_PI * 660 * t))};
    });
}

// Creates the folder, moves the container's home into it and writes the media. The process id in
// the name keeps two runs at the same time apart.
bool makeMaterial() {
    Material& m = material();
    m.folder = (std::filesystem::temp_directory_path() / ("zyr-export-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(m.folder + "/home/tmp");
    fnd::container::setHome(m.folder + "/home");
    const double start = nowSeconds();
    std::vector<std::thread> writers;
    // A char for each section and not a bool: vector<bool> packs its values into shared bytes, and
    // the threads writing neighbouring results would race.
    std::vector<char> written(kSections, 0);
    // All paths are in place before the first thread starts, as a growing vector could move the
    // strings while a thread reads them.
    for (int i = 0; i < kSections; ++i) m.sections.push_back(m.folder + "/section" + std::to_string(i) + ".mov");
    for (int i = 0; i < kSections; ++i)
        writers.emplace_back([&, i] { written[std::size_t(i)] = writeSection(m.sections[std::size_t(i)], i); });
    // The results may be read only after the joins.
    for (auto& t : writers) t.join();
    m.music = m.folder + "/music.m4a";
    // The music is written only if every section succeeded. One failure leaves the material not
    // ok.
    m.ok = std::all_of(written.begin(), written.end(), [](char w) { return w != 0; }) && writeMusic(m.music, kMusicSeconds);
    std::printf("material: 3 x %.0f s %dx%d@%d H.264 and %.0f s of AAC made in %.1f s (%s)\n", kSectionSeconds,
                kWidth, kHeight, kFps, kMusicSeconds, nowSeconds() - start, m.ok ? "ok" : "FAILED");
    return m.ok;
}

// Turns the callbacks of export and composing into plain fields that the benchmarks poll while
// they pump the main loop. It must be owned by a shared_ptr, because didExport calls
// shared_from_this().
class Watch final : public IVEWatchExport, public IVEMovieComposing, public std::enable_shared_from_this<Watch> {
public:
    void willExport() override {}
    void exportProgress(float) override { ++progressCalls; }
    void didExport(std::int32_t s, const std::string& f) override {
        // The result is set in a task on the main queue, where the waiting code reads it, so the
        // fields need no lock. The captured pointer keeps the object alive until the task has run.
        dispatch::asyncMain([self = shared_from_this(), s, f] {
            self->status = s;
            self->file = f;
            self->exported = true;
        });
    }
    void didCompose(const std::shared_ptr<av::PlayerItem>& item, const std::vector<std::shared_ptr<ui::Layer>>&,
                    const std::string&) override {
        // Holds the latest result only. The counter goes up without a player item too, so a
        // waiting benchmark also wakes when composing failed.
        composed = bool(item);
        ++composeCount;
    }
    int progressCalls = 0;
    bool exported = false;
    std::int32_t status = 0;
    std::string file;
    bool composed = false;
    int composeCount = 0;
};

// A project on the four managers with its context.
struct Project {
    // Fills the managers first and then hands them to a new context. Look and music are optional,
    // so the same type serves the export and playback cases.
    explicit Project(int sections, double sectionSeconds, bool look, bool withMusic) {
        VEFilmSegmentManager::SegmentList list;
        for (int i = 0; i < sections; ++i) {
            auto s = std::make_shared<VEVideoSegment>();
            s->setUuid(VEHelper::createUUID());
            // The three files are used in turn, so section 4 plays section1.mov; that is how 20 or
            // 30 sections need no further material.
            s->setURL(material().sections[std::size_t(i % kSections)]);
            s->setType(VEVideoSegment::kTypeVideo);
            s->setDurationTime(sec(sectionSeconds));
            // The maximum is the length of the file, also where a section shows only 2 s of it.
            s->setMaxOfDurationTime(sec(kSectionSeconds));
            s->setSplitTime(av::Time::zero());
            s->setSplitEndTime(av::Time::zero());
            s->setRenderSize({kWidth, kHeight});
            s->setVolume(1.0);
            if (look) {
                auto filter = std::make_shared<VEFilmFilter>();
                filter->setFilterType(*VEFilmFilter::getFilterClassName(1));
                // The parameters stay as the constructor sets them, while the ffmpeg command names
                // its saturation outright. The look cases compare equal work only as long as both
                // values agree.
                filter->setFilterParamSet(std::make_shared<VEFilterSturationParam>());
                s->setFilter(filter);
            }
            list.push_back(s);
        }
        video->addSegments(list, av::Time::zero());
        if (withMusic) {
            auto m = std::make_shared<VEMusicSegment>();
            m->setUuid(VEHelper::createUUID());
            m->setURL(material().music);
            m->setStartTimeInTrack(av::Time::zero());
            // The music keeps its 30 s whatever the film's length, which is 40 s for the playback
            // case and 300 s for the long export.
            m->setDurationTime(sec(kMusicSeconds));
            m->setMaxOfDurationTime(sec(kMusicSeconds));
            m->setSplitTime(av::Time::zero());
            m->setVolume(kMusicVolume);
            music->addSegments({m});
        }
        // The watcher is connected twice: through the messenger for the export, and directly to
        // the context for composing.
        messenger->addObserver(watch);
        context = VEMovieContext::make();
        context->setVideoManager(video);
        context->setTextManager(text);
        context->setPIPManager(pip);
        context->setMusicManager(music);
        context->setComposing(watch);
        context->setExporting(messenger);
    }
    ~Project() {
        // Stops composing first, then drops the context while the managers, the messenger and the
        // watcher still exist.
        context->cancelCompose();
        context.reset();
    }
    std::shared_ptr<VEVideoManager> video = std::make_shared<VEVideoManager>();
    std::shared_ptr<VEFilmSegmentManager> text = std::make_shared<VEFilmSegmentManager>();
    std::shared_ptr<VEFilmSegmentManager> pip = std::make_shared<VEFilmSegmentManager>();
    std::shared_ptr<VEFilmSegmentManager> music = std::make_shared<VEFilmSegmentManager>();
    std::shared_ptr<VEExportMessenger> messenger = std::make_shared<VEExportMessenger>();
    std::shared_ptr<Watch> watch = std::make_shared<Watch>();
    std::shared_ptr<VEMovieContext> context;
};

// Frames per second by case, for the summary.
std::map<std::string, double>& fpsByCase() {
    // Keys join the side and the case, such as "chain/look" or "ffmpeg/plain". A case that was
    // skipped or failed leaves no entry, which the summary reports as not measured.
    static std::map<std::string, double> m;
    return m;
}

// Samples the resident size every 100 ms while it lives.
class MemorySampler {
public:
    // The thread starts in the initialiser and uses the flag and the samples at once. Members are
    // built in the order of their declaration, so thread_ has to stay the last one.
    MemorySampler() : thread_([this] {
        while (!stop_) {
            samples_.push_back(bench::residentKiB());
            // The 100 ms are slept in ten slices with a look at the flag between them, so finish()
            // waits for about 10 ms and not for a whole period.
            for (int i = 0; i < 10 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }) {}
    std::vector<long> finish() {
        // Has to be called exactly once before the sampler goes: destroying a thread that was not
        // joined ends the program. Joining first also makes the unlocked samples readable.
        stop_ = true;
        thread_.join();
        return samples_;
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<long> samples_;
    std::thread thread_;
};

// Exports a new project in each iteration and records speed, progress calls and memory under the
// given key. The benchmark's argument chooses the look.
void exportChain(benchmark::State& state, int sections, const std::string& key) {
    const bool look = state.range(0) != 0;
    if (!material().ok) {
        state.SkipWithError("no material");
        return;
    }
    for (auto _ : state) {
        // Built before the clock starts, so setting up segments and context does not count as
        // export time.
        Project p(sections, kSectionSeconds, look, true);
        const long before = bench::residentKiB();
        MemorySampler memory;
        const double start = nowSeconds();
        p.context->exportWithName("export bench", kFilmPreset);
        // The end of the export arrives as a task on the main queue, so this thread must keep its
        // loop running; simply blocking here would never see the flag.
        const bool ended = pumpUntil([&] { return p.watch->exported; }, 1800);
        const double seconds = nowSeconds() - start;
        // Comes before the check below, whose early return would otherwise destroy a sampler that
        // is still running.
        const auto samples = memory.finish();
        if (!ended || p.watch->status != 3) {
            state.SkipWithError(ended ? "export failed" : "export timed out");
            return;
        }
        state.SetIterationTime(seconds);
        // The film is as long as the longer of picture and music: 30 s for three sections, 300 s
        // for thirty.
        const double filmSeconds = std::max(sections * kSectionSeconds, kMusicSeconds);
        const auto film = av::Asset::open(p.watch->file);
        // The length of the video track in the written file, reported as film_s; it is 0 if the
        // file does not open or has no video track.
        const double written = film && !film->tracksWithMediaType(av::MediaType::Video).empty()
                                   ? film->tracksWithMediaType(av::MediaType::Video)[0].timeRange.duration.seconds()
                                   : 0;
        // Counts the film's frames over the wall time: 30 s at 30 fps exported in 15 s are 900 /
        // 15 = 60 fps.
        const double fps = filmSeconds * kFps / seconds;
        fpsByCase()[key + (look ? "/look" : "/plain")] = fps;
        state.counters["fps"] = fps;
        state.counters["progress_calls"] = p.watch->progressCalls;
        state.counters["film_s"] = written;
        long peak = before;
        for (long s : samples) peak = std::max(peak, s);
        // Flat: the last quarter's highest against the second quarter's.
        auto highest = [&](std::size_t from, std::size_t to) {
            // The upper bound is also held to the number of samples, and an empty range gives 0.
            long h = 0;
            for (std::size_t i = from; i < to && i < samples.size(); ++i) h = std::max(h, samples[i]);
            return h;
        };
        const std::size_t n = samples.size();
        state.counters["rss_before_MiB"] = double(before) / 1024;
        state.counters["rss_peak_MiB"] = double(peak) / 1024;
        // With 40 samples this compares numbers 30 to 39 with 10 to 19. The first quarter is left
        // out, since memory still rises while the export gets going. A value near 0 means flat,
        // and it can be negative.
        state.counters["rss_growth_late_MiB"] = double(highest(3 * n / 4, n) - highest(n / 4, n / 2)) / 1024;
        std::filesystem::remove(p.watch->file);
        // Runs the tasks still waiting on the main loop before the project is destroyed at the end
        // of the iteration.
        fnd::RunLoop::main().runUntilIdle();
    }
}

void BM_ExportChain(benchmark::State& state) { exportChain(state, kSections, "chain"); }
void BM_ExportChainFiveMinutes(benchmark::State& state) {
    // Off by default. When it is on, its result goes under a key of its own, so it cannot replace
    // the figure of the 30 s case in the summary.
    if (!longExport()) {
        state.SkipWithError("off (--long_export)");
        for (auto _ : state) {}
        return;
    }
    exportChain(state, kLongSections, "chain-long");
}

// The same decoding, concatenation, AAC mix and libx264 encoding by ffmpeg.
std::string ffmpegCommand(bool look, const std::string& out) {
    av::ExportPresetSettings s;
    // Reads the x264 preset, CRF and thread count from the export session's own table, so the two
    // sides cannot drift apart.
    av::AssetExportSession::settingsForPreset(kFilmPreset, &s);
    const Material& m = material();
    std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y";
    // The order of the inputs matters: the sections become 0 to 2 and the music 3, which is how
    // the graph below names them.
    for (const auto& section : m.sections) cmd += " -i '" + section + "'";
    cmd += " -i '" + m.music + "'";
    char graph[512];
    // The pictures are joined without their sound (a=0), and the look, if wanted, is applied once
    // after the joining. The sound of the result is the music alone, at the same volume as in the
    // project.
    std::snprintf(graph, sizeof graph,
                  "[0:v][1:v][2:v]concat=n=3:v=1:a=0%s[v];[3:a]aresample=44100,volume=%.2f[a]",
                  look ? ",eq=saturation=1.5" : "", kMusicVolume);
    // The single quotes keep the shell from reading the brackets and semicolons of the graph.
    cmd += std::string(" -filter_complex '") + graph + "' -map '[v]' -map '[a]'";
    cmd += " -c:v libx264 -preset " + s.x264Preset + " -crf " + std::to_string(s.crf) + " -threads " +
           std::to_string(s.threads) + " -pix_fmt yuv420p -r " + std::to_string(kFps);
    cmd += " -c:a aac -b:a 128k -ar 44100 -ac 2 -f mov '" + out + "'";
    return cmd;
}

void BM_FfmpegReference(benchmark::State& state) {
    const bool look = state.range(0) != 0;
    // The shell's lookup returns non-zero when ffmpeg is not on the path; the case is then skipped
    // and the export cases still run.
    if (!material().ok || std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        state.SkipWithError("no material or no ffmpeg (scripts/setup installs it)");
        for (auto _ : state) {}
        return;
    }
    const std::string out = material().folder + "/ffmpeg.mov";
    const std::string cmd = ffmpegCommand(look, out);
    // The function runs once or more for each argument, but the command is printed only the first
    // time.
    static bool shown = false;
    if (!shown) std::printf("ffmpeg: %s\n", cmd.c_str());
    shown = true;
    for (auto _ : state) {
        const double start = nowSeconds();
        // Waits for the child to end, so starting the process is part of the time.
        const int rc = std::system(cmd.c_str());
        const double seconds = nowSeconds() - start;
        if (rc != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        state.SetIterationTime(seconds);
        // The same formula as for the export, so the two figures can be divided by each other.
        const double fps = std::max(kSections * kSectionSeconds, kMusicSeconds) * kFps / seconds;
        fpsByCase()[std::string("ffmpeg") + (look ? "/look" : "/plain")] = fps;
        state.counters["fps"] = fps;
        // The largest child's peak so far (KiB), beside the chain's.
        rusage children{};
        ::getrusage(RUSAGE_CHILDREN, &children);
        state.counters["rss_peak_MiB"] = double(children.ru_maxrss) / 1024;
        std::filesystem::remove(out);
    }
}

// Chain and reference alternate, so that both meet the machine alike.
BENCHMARK(BM_ExportChain)->Arg(0)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
// With manual time only the value given to SetIterationTime counts, which leaves out setup, checks
// and deleting the files. The argument 0 or 1 arrives as state.range(0).
BENCHMARK(BM_FfmpegReference)->Arg(0)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ExportChain)->Arg(1)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_FfmpegReference)->Arg(1)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ExportChainFiveMinutes)->Arg(0)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// A playback chain of 20 sections of 2 s composed: from the call to the
// player item on the main queue.
void BM_PlaybackChain20Sections(benchmark::State& state) {
    if (!material().ok) {
        state.SkipWithError("no material");
        return;
    }
    // One project serves all iterations, so each run after the first composes again on a context
    // that has already done it.
    Project p(kPlaybackSections, 2, false, true);
    std::vector<double> runs;
    for (auto _ : state) {
        // Waiting for the counter to rise works for every run, whereas the composed flag would
        // still be true from the run before.
        const int before = p.watch->composeCount;
        const double start = nowSeconds();
        p.context->buildMovieForPlayback();
        if (!pumpUntil([&] { return p.watch->composeCount > before; }, 30)) {
            state.SkipWithError("no movie composed");
            return;
        }
        const double seconds = nowSeconds() - start;
        state.SetIterationTime(seconds);
        runs.push_back(seconds * 1000);
    }
    // The flag belongs to the last run, so this catches a final callback that came without an
    // item.
    if (!p.watch->composed) state.SkipWithError("composed without a player item");
    std::sort(runs.begin(), runs.end());
    // Of 20 sorted runs this takes the eleventh, the upper of the two middle values.
    if (!runs.empty()) state.counters["median_ms"] = runs[runs.size() / 2];
}
BENCHMARK(BM_PlaybackChain20Sections)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// Here the ratio is ours over ffmpeg's, so larger is better: 54 fps against 60 is 0.90.
void summary() {
    auto& f = fpsByCase();
    auto ratio = [&](const char* label, const std::string& ours, const std::string& theirs, double goal) {
        // Asks with count() first, as the [] operator would add a missing case with 0 fps.
        if (!f.count(ours) || !f.count(theirs)) {
            std::printf("%-44s not measured\n", label);
            return;
        }
        const double r = f[ours] / f[theirs];
        std::printf("%-44s chain %6.1f fps, ffmpeg %6.1f fps, ratio %.2f (goal >= %.1f: %s)\n", label, f[ours],
                    f[theirs], r, goal, r >= goal ? "met" : "MISSED");
    };
    ratio("3 x 10 s 1080p30 + 30 s AAC, no look:", "chain/plain", "ffmpeg/plain", 0.9);
    ratio("the same, saturation 1.5 on every section:", "chain/look", "ffmpeg/look", 0.5);
}

}  // namespace

int main(int argc, char** argv) {
    // Fetched here so that its first use is on the main thread, before any writer thread starts.
    fnd::RunLoop::main();
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        // The own option is taken out before the library sees the list; left in, it would be
        // reported as unrecognized and end the program.
        if (std::strcmp(argv[i], "--long_export") == 0) longExport() = true;
        else args.push_back(argv[i]);
    }
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    // Returns before the media is made, so a mistyped option ends the run at once.
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    // The result is not needed here: without material each benchmark skips itself, and the folder
    // is still removed at the end.
    makeMaterial();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n");  // past the console's colour reset
    summary();
    std::error_code ignored;
    // The error code overload does not throw, so a folder that cannot be removed does not spoil a
    // finished run.
    if (!material().folder.empty()) std::filesystem::remove_all(material().folder, ignored);
    return 0;
}
