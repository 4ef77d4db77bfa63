// Pictures from a loopback server loaded into image views by web::setImage:
// (a) 24 thumbnails of 320 x 210 (JPEG, as the feeds send them): the main
// thread's CPU time per picture while the loader fetches, decodes on its
// worker and shows them, against decoding the same bytes on the main thread
// and showing them, in the same run (goal: at most a quarter); (b) 2,000
// distinct pictures (their own URLs) through 24 views as a scrolled list
// loads them: the resident size grown meanwhile against the memory cache's
// cost limit as bytes (4 a pixel at scale 1) plus 10 %.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchHome.h"
#include "bench/BenchRunLoop.h"
#include "bench/BenchTiming.h"
#include "bench/ResidentMemory.h"
#include "fnd/Console.h"
#include "fnd/Data.h"
#include "fnd/RunLoop.h"
#include "net/testing/HttpTestServer.h"
#include "ui/Color.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "web/ImageLoader.h"

namespace {

constexpr int kThumbnails = 24;
constexpr int kDistinctPictures = 2000;
constexpr double kMainThreadGoal = 0.25;

double threadCpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

// A thumbnail with a photo's detail: gradients and a pattern that changes with n.
std::string thumbnailJpeg(int n) {
    const int w = 320, h = 210;
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
            const unsigned v = unsigned(x * 7 + y * 13 + n * 31) ^ unsigned(x * y + n);
            p[0] = std::uint8_t(x * 255 / w);
            p[1] = std::uint8_t(y * 255 / h + (v & 31));
            p[2] = std::uint8_t((v * 2654435761u) >> 24);
            p[3] = 255;
        }
    }
    auto jpeg = ui::Image::fromRGBA(rgba.data(), w, h)->jpegData(0.75);
    return std::string(jpeg.begin(), jpeg.end());
}

// The same picture under another name: a comment segment after the start marker.
std::string withComment(const std::string& jpeg, int id) {
    const std::string text = "picture " + std::to_string(id);
    std::string segment("\xFF\xFE", 2);
    segment += static_cast<char>((text.size() + 2) >> 8);
    segment += static_cast<char>((text.size() + 2) & 0xFF);
    return jpeg.substr(0, 2) + segment + text + jpeg.substr(2);
}

// Runs the main loop until `done`, looking every 50 ms: the loop sleeps while
// nothing comes, so waiting for the server costs the main thread next to nothing.
template <typename F>
bool pumpSlowly(F done, double seconds) {
    const double deadline = bench::nowSeconds() + seconds;
    while (!done()) {
        if (bench::nowSeconds() > deadline) return false;
        fnd::RunLoop::main().runUntil(fnd::Clock::monotonicNow() + 50000);
    }
    return true;
}

struct Scene {
    net::testing::HttpTestServer server;
    std::vector<std::string> thumbnails;
    std::vector<std::shared_ptr<ui::ImageView>> views;

    Scene() {
        fnd::setConsoleEnabled(false);
        bench::makeHome("image-loader-bench");
        fnd::RunLoop::main();
        for (int i = 0; i < kThumbnails; ++i) thumbnails.push_back(thumbnailJpeg(i));
        server.setRecordedRequestLimit(16);
        server.get(R"(/pictures/(\d+)\.jpg)", [this](const net::testing::TestRequest& r) {
            const int id = std::stoi(r.path.substr(10));
            net::testing::TestResponse answer;
            answer.contentType = "image/jpeg";
            answer.body = withComment(thumbnails[std::size_t(id % kThumbnails)], id);
            return answer;
        });
        for (int i = 0; i < kThumbnails; ++i)
            views.push_back(std::make_shared<ui::ImageView>(ui::Rect{0, 0, 160, 105}));
    }
    std::string url(int id) const { return server.url("pictures/" + std::to_string(id) + ".jpg"); }

    // Lets go of the pictures shown (outside the timed parts: freeing the
    // pictures of the other round is no part of this one's work).
    void clearViews() {
        for (auto& v : views) v->setImage(nullptr);
    }
    // Loads pictures first..first+count-1 into the cleared views; false on a time-out.
    bool load(int first, int count) {
        for (int i = 0; i < count; ++i) web::setImage(views[std::size_t(i)], url(first + i));
        return pumpSlowly(
            [&] {
                for (int i = 0; i < count; ++i)
                    if (!views[std::size_t(i)]->image()) return false;
                return true;
            },
            30);
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_TwentyFourThumbnailsMainThread(benchmark::State& state) {
    Scene& s = scene();
    std::vector<fnd::Data> bodies;
    for (int i = 0; i < kThumbnails; ++i) {
        const std::string b = withComment(s.thumbnails[std::size_t(i)], i);
        bodies.emplace_back(reinterpret_cast<const std::uint8_t*>(b.data()), b.size());
    }
    web::clearImageMemoryCache();
    s.clearViews();
    if (!s.load(0, kThumbnails)) {  // warm: the connection, the decoder
        state.SkipWithError("the loopback server did not answer");
        return;
    }
    std::vector<double> loader, onMain;
    for (auto _ : state) {
        web::clearImageMemoryCache();
        s.clearViews();
        const double start = threadCpuMicros();
        if (!s.load(0, kThumbnails)) {
            state.SkipWithError("the loopback server did not answer");
            return;
        }
        loader.push_back((threadCpuMicros() - start) / kThumbnails);

        s.clearViews();
        const double plainStart = threadCpuMicros();
        for (int i = 0; i < kThumbnails; ++i)
            s.views[std::size_t(i)]->setImage(ui::Image::fromData(bodies[std::size_t(i)]));
        onMain.push_back((threadCpuMicros() - plainStart) / kThumbnails);
    }
    const double loaderMedian = bench::median(loader), plainMedian = bench::median(onMain);
    state.counters["loader_main_us"] = loaderMedian;
    state.counters["decode_on_main_us"] = plainMedian;
    double bytes = 0;
    for (const auto& b : bodies) bytes += double(b.size());
    state.counters["jpeg_bytes"] = bytes / kThumbnails;
    bench::ratioLine("main-thread CPU per thumbnail, loader vs decoding on main", loaderMedian, "us", plainMedian,
                     kMainThreadGoal);
}

void BM_TwoThousandPicturesResident(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        // Warm: every server thread and the decoders have run; then the
        // cache emptied and the freed memory given back, so that what grows
        // afterwards is what the loader keeps.
        for (int round = 0; round < 5; ++round) {
            web::clearImageMemoryCache();
            s.clearViews();
            if (!s.load(2000000 + round * kThumbnails, kThumbnails)) {
                state.SkipWithError("the loopback server did not answer");
                return;
            }
        }
        web::clearImageMemoryCache();
        s.clearViews();
        malloc_trim(0);
        const long before = bench::residentKiB();
        int id = 1000000;  // names no other case used
        for (int done = 0; done < kDistinctPictures; done += kThumbnails) {
            const int count = std::min(kThumbnails, kDistinctPictures - done);
            s.clearViews();
            if (!s.load(id, count)) {
                state.SkipWithError("the loopback server did not answer");
                return;
            }
            id += count;
        }
        const long after = bench::residentKiB();
        const double grownMiB = (after - before) / 1024.0;
        const double limitMiB = double(web::imageMemoryCache().totalCostLimit()) * 4 / (1 << 20);
        state.counters["grown_MiB"] = grownMiB;
        state.counters["cached"] = double(web::imageMemoryCache().count());
        std::printf("resident grown by %.1f MiB over %d pictures (%zu cached, cost %zu); cache limit %.1f MiB "
                    "+ 10 %%: %s\n",
                    grownMiB, kDistinctPictures, web::imageMemoryCache().count(), web::imageMemoryCache().totalCost(),
                    limitMiB, grownMiB <= limitMiB * 1.1 ? "met" : "NOT met");
    }
}

}  // namespace

BENCHMARK(BM_TwentyFourThumbnailsMainThread)->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_TwoThousandPicturesResident)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
