// The community grid's cell fill: its style view loaded from its layout,
// three records set and three thumbnails shown from the image cache, for 80
// cells in turn (the four arrangements by turns, as screens bring them),
// beside loading the same layouts alone in the same run. Goal: the median
// fill under 2 ms on one core, a sixtieth of a second's frame kept.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchHome.h"
#include "bench/BenchTiming.h"
#include "community/feed/ZYRCreateZYRCollectionViewCell.h"
#include "community/feed/ZYRCreateZYRStyleViews.h"
#include "fnd/Console.h"
#include "fnd/RunLoop.h"
#include "net/testing/HttpTestServer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/LayoutResource.h"
#include "web/ImageLoader.h"

namespace {

constexpr int kCells = 80;
constexpr double kFillGoalMs = 2.0;

// A thumbnail as the feeds send them (JPEG, 320 x 210), its own colour.
std::string thumbnailJpeg(int n) {
    const int w = 320, h = 210;
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
            p[0] = std::uint8_t(x * 255 / w);
            p[1] = std::uint8_t(y * 255 / h);
            p[2] = std::uint8_t(n * 70);
            p[3] = 255;
        }
    auto jpeg = ui::Image::fromRGBA(rgba.data(), w, h)->jpegData(0.75);
    return std::string(jpeg.begin(), jpeg.end());
}

struct Scene {
    net::testing::HttpTestServer server;
    std::vector<std::string> thumbnails;
    ZYRCreateZYRPhotoGroup group;
    std::vector<std::string> urls;

    Scene() {
        fnd::setConsoleEnabled(false);
        bench::makeHome("feed-cells-bench");
        fnd::RunLoop::main();
        for (int i = 0; i < 3; ++i) thumbnails.push_back(thumbnailJpeg(i));
        server.setRecordedRequestLimit(16);
        server.get(R"(/pictures/(\d)\.jpg)", [this](const net::testing::TestRequest& r) {
            net::testing::TestResponse answer;
            answer.contentType = "image/jpeg";
            answer.body = thumbnails[std::size_t(r.path[10] - '0') % thumbnails.size()];
            return answer;
        });
        for (int i = 0; i < 3; ++i) {
            urls.push_back(server.url("pictures/" + std::to_string(i) + ".jpg"));
            group.push_back(std::make_shared<ZYRCreateZYRPhotoModel>(
                fnd::Dictionary{{"id", i + 1}, {"title", "Photo"}, {"thumb_s_url", urls.back()}}));
        }
        ZYRPhotoStyleView::registerClasses();
    }
    // The three pictures in the image cache, as a scrolled grid has them.
    bool warm() {
        std::vector<std::shared_ptr<ui::ImageView>> views;
        for (const auto& url : urls) {
            views.push_back(std::make_shared<ui::ImageView>(ui::Rect{0, 0, 160, 105}));
            web::setImage(views.back(), url);
        }
        for (int turn = 0; turn < 600; ++turn) {
            bool all = true;
            for (const auto& v : views) all = all && v->image() && web::runningImageRequestCount() == 0;
            if (all) return true;
            fnd::RunLoop::main().runUntil(fnd::Clock::monotonicNow() + 50000);
        }
        return false;
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_FillEightyCells(benchmark::State& state) {
    Scene& s = scene();
    if (!s.warm()) {
        state.SkipWithError("the loopback server did not answer");
        return;
    }
    auto cell = std::make_shared<ZYRCreateZYRCollectionViewCell>(ui::Rect{0, 0, 499, 329});
    std::vector<double> fills, layouts;
    std::size_t cached = 0;
    for (auto _ : state) {
        for (int i = 0; i < kCells; ++i) {
            const unsigned type = unsigned(i) % kZYRStyleViewTypes;
            fills.push_back(bench::millisecondsOf([&] {
                // What the grid does for each cell it fills.
                for (const auto& sub : std::vector<std::shared_ptr<ui::View>>(cell->contentView()->subviews()))
                    sub->removeFromSuperview();
                cell->setStyleViewType(type);
                cell->switchStyleViewWithType(type, ZYRCreateZYRContentTypePhoto);
                cell->updateImageViewsWithImageUrlArray(s.urls, type, ZYRCreateZYRContentTypePhoto, s.group);
            }));
            for (int slot = 0; slot < 3; ++slot) {
                auto view = cell->photoStyleView() ? cell->photoStyleView()->photoImageView(slot) : nullptr;
                cached += view && view->contentMode() == ui::ContentMode::ScaleAspectFill;
            }
            layouts.push_back(bench::millisecondsOf([&] {
                auto loaded = ui::LayoutResource::load(ZYRPhotoStyleView::layoutName(type));
                benchmark::DoNotOptimize(loaded.contentView());
            }));
        }
    }
    const double fill = bench::median(fills), layout = bench::median(layouts);
    state.counters["fill_ms"] = fill;
    state.counters["layout_ms"] = layout;
    state.counters["slots_from_cache"] = double(cached) / double(fills.size() * 3);
    std::printf("%-52s %9.3f ms, its layout alone %9.3f ms (goal < %.1f ms: %s)\n", "median cell fill (80 cells)", fill,
                layout, kFillGoalMs, fill < kFillGoalMs ? "met" : "NOT met");
}
BENCHMARK(BM_FillEightyCells)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
