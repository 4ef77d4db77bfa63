// The video sites' temporary copy of a 256 MiB film (random bytes saved to
// the photo library in the bench's home: the copy never parses it) from the
// library folder into the container's tmp/, through each upload client's own
// loop, against a plain read/write loop with the same 128 KiB buffer, in
// the same run, alternately (a warm-up copy of each first, the film then in
// the page cache):
//  - the first site: `publishVideo` on its serial operation queue, each
//    chunk's progress report waited for on the main queue, which the bench
//    pumps; timed from the call to the report of exactly 0.2 (the last chunk
//    written). No data-API service is set, so the send that follows is
//    refused at once (-1.0, its file removed; no alert without a window);
//  - the second site: `videoAssetURLToTempFile`, timed from the call to its
//    finish block on the main queue.
// Goal: each client's throughput at least 0.8 of the plain loop's (medians);
// resident memory flat (under +2 MiB over the size after the warm-up) while
// the copies run, sampled on each main-loop turn.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchHome.h"
#include "bench/BenchRunLoop.h"
#include "bench/ResidentMemory.h"
#include "community/sharing/ZYRYoukuAPIClient.h"
#include "community/sharing/ZYRYoutubeAPIClient.h"
#include "fnd/Clock.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "photos/PhotoLibrary.h"

namespace {

using bench::nowSeconds;

constexpr std::uint64_t kFilmBytes = 256ull << 20;
constexpr std::size_t kChunkBytes = 131072;
constexpr double kGoalRatio = 0.8;
constexpr long kGoalGrowthKiB = 2 * 1024;
constexpr double kTimeoutSeconds = 120;

struct Material {
    std::string home;
    std::optional<photos::Asset> film;
    long baselineKiB = -1;  // after the warm-up copies
    long peakKiB = -1;
};
Material& material() {
    static Material m;
    return m;
}

std::map<std::string, std::vector<double>>& rates() {  // MB/s by case
    static std::map<std::string, std::vector<double>> r;
    return r;
}

void sampleMemory() { material().peakKiB = std::max(material().peakKiB, bench::residentKiB()); }

// Runs the main loop until `done`, sampling the resident size each turn.
bool pumpUntil(const std::function<bool()>& done) {
    const double deadline = nowSeconds() + kTimeoutSeconds;
    while (!done()) {
        if (nowSeconds() > deadline) return false;
        fnd::RunLoop::main().runUntil(fnd::Clock::monotonicNow() + 1000);
        sampleMemory();
    }
    return true;
}

bool writeAll(int fd, const std::uint8_t* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool makeMaterial() {
    Material& m = material();
    m.home = bench::makeHome("zyr-upload-copy-bench");
    if (m.home.empty()) return false;
    const std::string source = fnd::files::join(m.home, "film.MOV");
    {
        const int fd = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        std::mt19937_64 random(63);
        std::vector<std::uint64_t> block((1u << 20) / sizeof(std::uint64_t));
        bool ok = true;
        for (std::uint64_t written = 0; ok && written < kFilmBytes; written += 1u << 20) {
            for (auto& word : block) word = random();
            ok = writeAll(fd, reinterpret_cast<const std::uint8_t*>(block.data()), 1u << 20);
        }
        ok = ::close(fd) == 0 && ok;
        if (!ok) return false;
    }
    fnd::OptionalError error;
    m.film = photos::Library::shared()->writeVideoAtPath(source, &error);
    fnd::files::remove(source);
    return m.film && m.film->size == kFilmBytes;
}

// The plain loop: the library's file into tmp/ through one 128 KiB buffer.
std::optional<double> plainCopy() {
    const std::string out = fnd::files::join(fnd::container::tmpPath(), "plain-copy.MOV");
    const double start = nowSeconds();
    const int in = ::open(material().film->path.c_str(), O_RDONLY | O_CLOEXEC);
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<std::uint8_t> buffer(kChunkBytes);
    bool ok = in >= 0 && fd >= 0;
    std::uint64_t copied = 0;
    for (int chunks = 0; ok;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        ok = writeAll(fd, buffer.data(), static_cast<std::size_t>(got));
        copied += static_cast<std::uint64_t>(got);
        if (++chunks % 64 == 0) sampleMemory();
    }
    if (in >= 0) ::close(in);
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    const double seconds = nowSeconds() - start;
    fnd::files::remove(out);
    if (!ok || copied != kFilmBytes) return std::nullopt;
    return seconds;
}

// The share activity's part of the first site: the time of the copy's end,
// and the end of the job (the refused send).
class CopyWatch final : public UpdateProgressBarDelegate {
public:
    void updateProgressValue(float value) override {
        if (value == static_cast<float>(ZYRYoutubeAPIClient::kCopyShare)) copiedAt = nowSeconds();
        if (value == -1.0f || value == 1.0f) {
            ended = true;
            ZYRYoutubeAPIClient::sharedClient()->setIsUploading(false);
        }
    }
    std::optional<double> copiedAt;
    bool ended = false;
};

std::optional<double> youtubeCopy() {
    auto client = ZYRYoutubeAPIClient::sharedClient();
    auto watch = std::make_shared<CopyWatch>();
    client->setDelegate(watch);
    client->setBCancelUpload(false);
    client->uploadVideoALAsset(*material().film);
    const double start = nowSeconds();
    client->publishVideo();
    const bool ended = pumpUntil([&] { return watch->ended && client->queuedJobCount() == 0; });
    fnd::RunLoop::main().runUntilIdle();
    client->setDelegate({});
    // The job removes its own file; a copy left behind is a fault of the client.
    const bool leftNothing = !fnd::files::exists(client->temporaryFilePath());
    if (!ended || !watch->copiedAt || !leftNothing) return std::nullopt;
    return *watch->copiedAt - start;
}

std::optional<double> youkuCopy() {
    auto client = ZYRYoukuAPIClient::sharedClient();
    std::optional<bool> ok;
    double finishedAt = 0;
    const double start = nowSeconds();
    client->videoAssetURLToTempFile(material().film->url, [&](bool success) {
        finishedAt = nowSeconds();
        ok = success;
    });
    const bool ended = pumpUntil([&] { return ok.has_value(); });
    const std::string copy = client->uploadYoukuModel()->fileName();
    const bool whole = !copy.empty() && fnd::files::size(copy).value_or(0) == kFilmBytes;
    if (!copy.empty()) fnd::files::remove(copy);
    client->uploadYoukuModel()->setFileName({});
    if (!ended || !*ok || !whole) return std::nullopt;
    return finishedAt - start;
}

const std::map<std::string, std::function<std::optional<double>()>>& copies() {
    static const std::map<std::string, std::function<std::optional<double>()>> c{
        {"plain", plainCopy}, {"youtube", youtubeCopy}, {"youku", youkuCopy}};
    return c;
}

void runCase(benchmark::State& state, const std::string& name) {
    if (!material().film) {
        state.SkipWithError("no film in the library");
        for (auto _ : state) {}
        return;
    }
    for (auto _ : state) {
        const auto seconds = copies().at(name)();
        if (!seconds) {
            state.SkipWithError("the copy did not end whole");
            break;
        }
        state.SetIterationTime(*seconds);
        rates()[name].push_back(static_cast<double>(kFilmBytes) / 1e6 / *seconds);
    }
    if (!rates()[name].empty()) state.counters["MB_per_s"] = rates()[name].back();
}

void BM_PlainCopy(benchmark::State& state) { runCase(state, "plain"); }
void BM_YoutubeJobCopy(benchmark::State& state) { runCase(state, "youtube"); }
void BM_YoukuTempFileCopy(benchmark::State& state) { runCase(state, "youku"); }

// The three alternate, so that all meet the machine alike; the medians count.
#define UPLOAD_COPY_ROUND()                                                                                  \
    BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);                  \
    BENCHMARK(BM_YoutubeJobCopy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);             \
    BENCHMARK(BM_YoukuTempFileCopy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)
UPLOAD_COPY_ROUND();
UPLOAD_COPY_ROUND();
UPLOAD_COPY_ROUND();
UPLOAD_COPY_ROUND();
UPLOAD_COPY_ROUND();

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void summary() {
    auto& r = rates();
    const double plain = median(r["plain"]);
    for (const auto& [name, label] : {std::pair<std::string, const char*>{"youtube", "first site's job (per-chunk wait)"},
                                      {"youku", "second site's temporary copy"}}) {
        if (plain <= 0 || r[name].empty()) {
            std::printf("256 MiB copy, %-34s not measured\n", label);
            continue;
        }
        const double ratio = median(r[name]) / plain;
        const auto [low, high] = std::minmax_element(r[name].begin(), r[name].end());
        std::printf("256 MiB copy, %-34s %7.0f MB/s (%.0f-%.0f), plain %7.0f MB/s, ratio %.2f (goal >= %.1f: %s)\n",
                    label, median(r[name]), *low, *high, plain, ratio, kGoalRatio, ratio >= kGoalRatio ? "met" : "NOT met");
    }
    const Material& m = material();
    if (m.baselineKiB > 0 && m.peakKiB > 0) {
        const long growth = m.peakKiB - m.baselineKiB;
        std::printf("resident memory while copying:                   %.1f MiB after the warm-up, peak %+.2f MiB "
                    "(goal < +2 MiB: %s)\n",
                    static_cast<double>(m.baselineKiB) / 1024, static_cast<double>(growth) / 1024,
                    growth < kGoalGrowthKiB ? "met" : "NOT met");
    }
}

}  // namespace

int main(int argc, char** argv) {
    fnd::RunLoop::main();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    fnd::setConsoleEnabled(false);
    if (makeMaterial()) {
        // One copy of each first: the singletons made, the film read into the page cache.
        for (const auto& [name, copy] : copies()) {
            if (!copy()) std::printf("warm-up: the %s copy did not end whole\n", name.c_str());
        }
        material().baselineKiB = bench::residentKiB();
        material().peakKiB = material().baselineKiB;
    } else {
        std::printf("material: the 256 MiB film could not be saved to the library\n");
        material().film.reset();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n");  // past the console's colour reset
    summary();
    fnd::SingletonRegistry::instance().resetAll();
    fnd::RunLoop::main().runUntilIdle();
    if (!material().home.empty()) fnd::files::remove(material().home);
    return 0;
}
