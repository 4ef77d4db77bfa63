// The community photo page's pager: a swipe through 200 photos with one
// scroll event per 10 points (about 13,300 events at 667 points a page),
// each running the scroll handler with its page management. The records
// carry no picture address, so a page's load fails at once and no picture
// is decoded: what is timed is the handler, the page plan, the recycling and
// the page set-up. Counters: the cost per event, and the most page views
// alive (visible and kept for reuse) besides the opened photo's page, and
// the slowest event (one that sets up a page).
// Goals: at most 4 pages; under 0.2 ms an event on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "BenchHome.h"
#include "community/feed/ZYRCreateZYRDetailViewController.h"
#include "community/feed/ZYRCreateZYRPhotoModel.h"
#include "community/feed/ZYRCreateZYRScrollPhotoView.h"
#include "fnd/Value.h"
#include "ui/LayoutResource.h"
#include "ui/ScrollView.h"

namespace {

constexpr int kPhotos = 200;
constexpr double kStep = 10;

std::shared_ptr<ZYRCreateZYRPhotoList> photoList() {
    auto list = std::make_shared<ZYRCreateZYRPhotoList>();
    for (int i = 0; i < kPhotos; ++i) {
        auto photo = std::make_shared<ZYRCreateZYRPhotoModel>();
        photo->id_Num = i + 1;
        photo->title = fnd::Value("Photo #" + std::to_string(i + 1));
        photo->account_name = fnd::Value("Pilot");
        list->push_back(photo);
    }
    return list;
}

void BM_PagerSwipe(benchmark::State& state) {
    bench::makeHome("bench_pager");
    auto page = ZYRCreateZYRDetailViewController::instantiate();
    if (!page) {
        state.SkipWithError("the photo page could not be made");
        return;
    }
    auto photos = photoList();
    page->loadViewIfNeeded();
    page->updateScrollViewDataSourceWithArray(photos);
    auto pager = page->photoScrollView();
    const double w = pager->bounds().width();
    std::size_t mostPages = 0;
    double events = 0, seconds = 0, slowest = 0;
    for (auto _ : state) {
        page->switchToSpecificPagePhotoModel(photos->front());
        const double end = (kPhotos - 1) * w;
        const auto t0 = std::chrono::steady_clock::now();
        for (double x = 0; x < end;) {
            x = std::min(end, x + kStep);
            const auto e0 = std::chrono::steady_clock::now();
            pager->setContentOffset({x, 0});
            slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - e0).count());
            mostPages = std::max(mostPages, page->visiblePages().size() + page->recycledPages().size());
            events += 1;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const auto current = page->currentPhotoView();
        if (!current || current->index() != kPhotos - 1) {
            state.SkipWithError("the swipe did not reach the last photo");
            return;
        }
        page->backToPreviousViewAction();
        pager->setContentOffset({0, 0});
    }
    state.counters["us_per_event"] = events > 0 ? seconds / events * 1e6 : 0;
    state.counters["slowest_event_us"] = slowest * 1e6;
    state.counters["most_pages_besides_opened"] = static_cast<double>(mostPages);
    state.counters["events_per_swipe"] = events / static_cast<double>(state.iterations());
    if (mostPages > 4) state.SkipWithError("more than four page views alive");
}
BENCHMARK(BM_PagerSwipe)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
