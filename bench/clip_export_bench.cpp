// The quick clip's export against the ffmpeg program doing the same work.
// Made at start in a temporary folder by `ffmpeg`: a 60 s 1080p30 H.264
// source (a moving test picture, a key frame every 2 s) with 128 kb/s AAC
// sound. (1) Three 10 s clips (0–10, 20–30, 40–50 s) cut by the clip export
// view, each through its composition and the export session at
// "AVAssetExportPreset1280x720" into the temporary folder (the album's save
// answered at once), against `ffmpeg` cutting the same three ranges one
// after another with the same bilinear scaling to 1280×720, libx264 preset,
// CRF and threads and AAC at 128 kb/s, alternately in the same run on the
// same cores (the child inherits the benchmark's affinity): goal >= 0.9 of
// its frames per second. (2) Ten such runs of the view: the resident memory
// after each, flat from the second on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/BenchRunLoop.h"
#include "ResidentMemory.h"
#include "av/AssetExportSession.h"
#include "dispatch/Dispatch.h"
#include "editor/ZYRVEClipExportView.h"
#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVEModel.h"
#include "fnd/Clock.h"
#include "fnd/Container.h"
#include "fnd/RunLoop.h"

namespace {

using bench::nowSeconds;
using bench::pumpUntil;

constexpr int kFps = 30;
constexpr double kSourceSeconds = 60, kClipSeconds = 10;
constexpr double kClipStarts[] = {0, 20, 40};
constexpr int kMemoryRuns = 10;
const char* const kPreset = av::AVAssetExportPreset1280x720;

struct Material {
    std::string folder, source;
    bool ok = false;
};
Material& material() {
    static Material m;
    return m;
}

bool haveFfmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

bool makeMaterial() {
    Material& m = material();
    m.folder = (std::filesystem::temp_directory_path() / ("zyr-clip-export-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(m.folder + "/home/tmp");
    fnd::container::setHome(m.folder + "/home");
    m.source = m.folder + "/source.mov";
    if (!haveFfmpeg()) return false;
    const double start = nowSeconds();
    char cmd[1024];
    std::snprintf(cmd, sizeof cmd,
                  "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=%d "
                  "-f lavfi -i 'sine=frequency=440:sample_rate=44100' -t %.0f -c:v libx264 -preset veryfast "
                  "-g 60 -pix_fmt yuv420p -c:a aac -b:a 128k -ac 2 -f mov '%s'",
                  kFps, kSourceSeconds, m.source.c_str());
    m.ok = std::system(cmd) == 0;
    std::printf("material: %.0f s %dx%d@%d H.264 with AAC made in %.1f s (%s)\n", kSourceSeconds, 1920, 1080, kFps,
                nowSeconds() - start, m.ok ? "ok" : "FAILED");
    return m.ok;
}

struct Outcome {
    bool error = true;
    int saved = 0;
};

// One run of the view over the three clips; none when it timed out.
std::optional<Outcome> runView() {
    std::vector<std::shared_ptr<ZYRVEClipModel>> clips;
    auto source = std::make_shared<ZYRVEModel>(ZYRVELocationTypeLocal, ZYRVEResourceTypeVideo, material().source,
                                               kSourceSeconds);
    for (double start : kClipStarts) {
        auto c = std::make_shared<ZYRVEClipModel>();
        c->setSourceObject(source);
        c->setClipStartTime(start);
        c->setClipEndTime(start + kClipSeconds);
        clips.push_back(c);
    }
    std::optional<Outcome> outcome;
    auto view = ZYRVEClipExportView::initWithExportClips(
        clips, [&outcome](bool error, int, int saved) { outcome = Outcome{error, saved}; },
        [](const std::string&, const std::string&, ZYRVEClipExportView::SaveCompletion done) {
            dispatch::asyncMain([done] { done("bench://saved", {}); });
        });
    if (!view) return Outcome{};
    view->show();
    if (!pumpUntil([&] { return outcome.has_value(); }, 1800)) return std::nullopt;
    fnd::RunLoop::main().runUntilIdle();
    return outcome;
}

std::map<std::string, double>& fpsByCase() {
    static std::map<std::string, double> m;
    return m;
}
std::vector<long>& memoryRuns() {
    static std::vector<long> runs;
    return runs;
}

constexpr double kFrames = 3 * kClipSeconds * kFps;

void BM_ClipExportView(benchmark::State& state) {
    if (!material().ok) {
        state.SkipWithError("no material (the ffmpeg program makes it)");
        for (auto _ : state) {}
        return;
    }
    for (auto _ : state) {
        const double start = nowSeconds();
        const auto outcome = runView();
        const double seconds = nowSeconds() - start;
        if (!outcome || outcome->error || outcome->saved != 3) {
            state.SkipWithError(outcome ? "export failed" : "export timed out");
            return;
        }
        state.SetIterationTime(seconds);
        const double fps = kFrames / seconds;
        fpsByCase()["view"] = std::max(fpsByCase()["view"], fps);
        state.counters["fps"] = fps;
        state.counters["rss_MiB"] = double(bench::residentKiB()) / 1024;
    }
}

// The same three cuts, scaling, encoders and settings by ffmpeg, one after another.
std::string ffmpegCommand(double start, const std::string& out) {
    av::ExportPresetSettings s;
    av::AssetExportSession::settingsForPreset(kPreset, &s);
    const av::Size size = av::AssetExportSession::outputSizeForPreset(kPreset, {1920, 1080});
    char cmd[1024];
    std::snprintf(cmd, sizeof cmd,
                  "ffmpeg -nostdin -hide_banner -loglevel error -y -ss %.3f -t %.3f -i '%s' "
                  "-vf scale=%d:%d:flags=bilinear -c:v libx264 -preset %s -crf %d -threads %d -pix_fmt yuv420p "
                  "-c:a aac -b:a 128k -ar 44100 -ac 2 -f mov '%s'",
                  start, kClipSeconds, material().source.c_str(), int(size.width), int(size.height),
                  s.x264Preset.c_str(), s.crf, s.threads, out.c_str());
    return cmd;
}

void BM_FfmpegClips(benchmark::State& state) {
    if (!material().ok) {
        state.SkipWithError("no material or no ffmpeg (scripts/setup installs it)");
        for (auto _ : state) {}
        return;
    }
    static bool shown = false;
    if (!shown) std::printf("ffmpeg: %s (and the other two ranges)\n", ffmpegCommand(0, "clip.mov").c_str());
    shown = true;
    for (auto _ : state) {
        const double start = nowSeconds();
        int index = 0;
        for (double from : kClipStarts) {
            const std::string out = material().folder + "/ffmpeg_" + std::to_string(index++) + ".mov";
            if (std::system(ffmpegCommand(from, out).c_str()) != 0) {
                state.SkipWithError("ffmpeg failed");
                return;
            }
        }
        const double seconds = nowSeconds() - start;
        state.SetIterationTime(seconds);
        const double fps = kFrames / seconds;
        fpsByCase()["ffmpeg"] = std::max(fpsByCase()["ffmpeg"], fps);
        state.counters["fps"] = fps;
    }
}

void BM_ClipExportTenRuns(benchmark::State& state) {
    if (!material().ok) {
        state.SkipWithError("no material");
        for (auto _ : state) {}
        return;
    }
    for (auto _ : state) {
        memoryRuns().clear();
        for (int i = 0; i < kMemoryRuns; ++i) {
            const auto outcome = runView();
            if (!outcome || outcome->error) {
                state.SkipWithError("export failed");
                return;
            }
            memoryRuns().push_back(bench::residentKiB());
        }
        state.counters["rss_first_MiB"] = double(memoryRuns()[1]) / 1024;
        state.counters["rss_last_MiB"] = double(memoryRuns().back()) / 1024;
    }
}

// View and reference alternate, so that both meet the machine alike; the best of each counts.
BENCHMARK(BM_ClipExportView)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_FfmpegClips)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ClipExportView)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_FfmpegClips)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ClipExportView)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_FfmpegClips)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ClipExportTenRuns)->Unit(benchmark::kSecond)->Iterations(1);

void summary() {
    auto& f = fpsByCase();
    if (f.count("view") && f.count("ffmpeg")) {
        const double r = f["view"] / f["ffmpeg"];
        std::printf("3 x 10 s of 1080p30 + AAC to 1280x720:       view %6.1f fps, ffmpeg %6.1f fps, ratio %.2f "
                    "(goal >= 0.9: %s)\n",
                    f["view"], f["ffmpeg"], r, r >= 0.9 ? "met" : "MISSED");
    } else {
        std::printf("3 x 10 s of 1080p30 + AAC to 1280x720:       not measured\n");
    }
    const auto& runs = memoryRuns();
    if (runs.size() == std::size_t(kMemoryRuns)) {
        std::printf("resident memory over %d runs:                 %.1f MiB after the 2nd, %.1f MiB after the last "
                    "(%+.1f MiB)\n",
                    kMemoryRuns, double(runs[1]) / 1024, double(runs.back()) / 1024,
                    double(runs.back() - runs[1]) / 1024);
    }
}

}  // namespace

int main(int argc, char** argv) {
    fnd::RunLoop::main();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    makeMaterial();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n");  // past the console's colour reset
    summary();
    std::error_code ignored;
    if (!material().folder.empty()) std::filesystem::remove_all(material().folder, ignored);
    return 0;
}
