// The web view's layout and drawing: a page of about 50 KB with 20 pictures
// (from a loopback server, already in the image loader's memory cache) shown
// in a 667 x 375 point view at scale 2, from loadHTMLString to the finish with
// the visible part drawn, against Qt's rich-text document laying out and
// drawing the same HTML and pictures into one 667 x 375 picture at scale 2, in
// the same run (goal: at most 1.5x); then a scroll through the page in steps
// of 30 points: the tiles each step draws (goal: only what it uncovers, at
// most one 256-point tile a step).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchHome.h"
#include "bench/BenchRunLoop.h"
#include "bench/BenchTiming.h"
#include "dispatch/Dispatch.h"
#include "fnd/Console.h"
#include "fnd/Data.h"
#include "fnd/RunLoop.h"
#include "net/testing/HttpTestServer.h"
#include "ui/Image.h"
#include "ui/Screen.h"
#include "ui/ScrollView.h"
#include "web/DocumentBaseline.h"
#include "web/ImageLoader.h"
#include "web/WebView.h"

namespace {

// The page's img tags, the server's PNGs and the loaded count that the layout case insists on all
// follow this number, so change it only here.
constexpr int kPictures = 20;
constexpr double kGoal = 1.5;
constexpr double kWidth = 667, kHeight = 375, kScale = 2;

// Returns the PNG bytes as a string, ready to be a response body. n shifts green and blue, so the
// pictures differ: at x = 160, y = 100, n = 1 the pixel is red 127, green 127 + 37 = 164, blue
// (160 ^ 100) + 1 = 197.
std::string picturePng(int n) {
    const int w = 320, h = 200;
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
            p[0] = std::uint8_t(x * 255 / w);
            p[1] = std::uint8_t((y * 255 / h + n * 37) & 255);
            p[2] = std::uint8_t((x ^ y) + n);
            p[3] = 255;
        }
    }
    auto png = ui::Image::fromRGBA(rgba.data(), w, h)->pngData();
    return {png.begin(), png.end()};
}

// About 50 KB: headings, paragraphs with links and emphasis, lists, a table
// and 20 pictures spread through it.
std::string pageHtml() {
    std::string html = "<html><head><title>Flight guide</title></head><body><h1>Flight guide</h1>";
    int section = 0;
    // The size is tested before a whole section is added, so the page ends somewhat over 50 KiB,
    // by less than one section and the closing tags.
    while (html.size() < 50 * 1024) {
        html += "<h2>Section " + std::to_string(section) + "</h2>";
        for (int p = 0; p < 3; ++p)
            html += "<p>Before each flight check the <a href=\"/props\">propellers</a>, the <em>battery level</em> "
                    "and the <b>compass</b>. Keep the aircraft in sight, away from people, buildings and power "
                    "lines, and mind the local rules about heights and zones.</p>";
        html += "<ul><li>Calibrate the compass away from metal</li><li>Wait for a GPS fix</li>"
                "<li>Set the return-home height</li></ul>";
        html += "<table border=\"1\"><tr><th>Mode</th><th>Speed</th></tr><tr><td>Normal</td><td>10 m/s</td></tr>"
                "<tr><td>Sport</td><td>18 m/s</td></tr></table>";
        if (section < kPictures)
            html += "<p><img src=\"pictures/" + std::to_string(section) + ".png\" width=\"320\" height=\"200\"></p>";
        ++section;
    }
    // If the text reached its size in fewer than 20 sections, the remaining pictures follow here.
    // The count carries on from the loop above, so no picture is missed or repeated.
    for (; section < kPictures; ++section)
        html += "<p><img src=\"pictures/" + std::to_string(section) + ".png\" width=\"320\" height=\"200\"></p>";
    return html + "</body></html>";
}

// A failure raises both counts, so a wait on `ended` stops for either outcome and `failed` then
// tells which it was.
class Delegate : public web::WebViewDelegate {
public:
    void webViewDidFinishLoad(web::WebView&) override { ++ended; }
    void webViewDidFailLoadWithError(web::WebView&, const fnd::Error&) override { ++ended, ++failed; }
    int ended = 0, failed = 0;
};

// Holds what both benchmarks share. The server's handler captures `this`, so a Scene must stay
// where it was built and not be copied or moved.
struct Scene {
    net::testing::HttpTestServer server;
    std::vector<std::string> pngs;
    std::string html;
    std::shared_ptr<web::WebView> view;
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    std::vector<std::pair<std::string, ui::ImagePtr>> pictures;

    Scene() {
        fnd::setConsoleEnabled(false);
        bench::makeHome("web-bench");
        fnd::RunLoop::main();
        ui::Screen::main().configure({kWidth, kHeight}, kScale);
        // The PNGs are made before the route is added, because the handler indexes into them.
        for (int i = 0; i < kPictures; ++i) pngs.push_back(picturePng(i));
        server.setRecordedRequestLimit(16);
        server.get(R"(/pictures/(\d+)\.png)", [this](const net::testing::TestRequest& r) {
            net::testing::TestResponse answer;
            answer.contentType = "image/png";
            // "/pictures/" is 10 characters long, so "/pictures/7.png" leaves "7.png" and stoi
            // stops at the dot with 7. The remainder keeps a number above 19 inside the vector.
            answer.body = pngs[std::size_t(std::stoi(r.path.substr(10)) % kPictures)];
            return answer;
        });
        html = pageHtml();
        for (int i = 0; i < kPictures; ++i) {
            const std::string& b = pngs[std::size_t(i)];
            // These names are spelled exactly as the img src values in pageHtml. The images are
            // built once here, outside the timed parts.
            pictures.emplace_back("pictures/" + std::to_string(i) + ".png",
                                  ui::Image::fromData(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
        }
        view = std::make_shared<web::WebView>(ui::Rect{0, 0, kWidth, kHeight});
        view->setDelegate(delegate);
    }
    // A relative src replaces the last part of this URL, so pictures/3.png resolves to
    // /pictures/3.png, which the route above answers.
    std::string base() const { return server.url("guide.html"); }
    // The page shown to its finish; false on a time-out or a failure.
    bool show() {
        // The counts run on over the view's whole life, so each load is judged by the change since
        // this point.
        const int before = delegate->ended, failedBefore = delegate->failed;
        view->loadHTMLString(html, base());
        return bench::pumpUntil([&] { return delegate->ended > before; }, 30) && delegate->failed == failedBefore;
    }
};

// Built on the first call and kept for the process, so the second benchmark meets the same server,
// view and page.
Scene& scene() {
    static Scene s;
    return s;
}

// Runs the main loop until `done`, looking often: the times here are a few milliseconds.
template <typename F>
bool pumpClosely(F done, double seconds) {
    const double deadline = bench::nowSeconds() + seconds;
    // The condition is tested before the deadline, so one that came true during the last run still
    // counts, even if that run ended late.
    while (!done()) {
        if (bench::nowSeconds() > deadline) return false;
        fnd::RunLoop::main().runUntil(fnd::Clock::monotonicNow() + 100);
    }
    return true;
}

void BM_PageLayoutAndDraw(benchmark::State& state) {
    Scene& s = scene();
    if (!s.show() || s.view->loadedPictureCount() != kPictures) {  // warm: the pictures into the cache
        state.SkipWithError("the page or its pictures did not load");
        return;
    }
    // The warm-up load ran to its finish, so this is the height of the full page, against which
    // the first screen is compared below.
    const double fullHeight = s.view->scrollView()->contentSize().height;
    std::vector<double> firstScreen, whole, plain, plainWhole;
    for (auto _ : state) {
        const int ended = s.delegate->ended;
        const double start = bench::nowSeconds();
        s.view->loadHTMLString(s.html, s.base());
        // The first screen: the view's turn that shows the page runs first
        // (queued before this), the rest of its layout on a later one.
        double shown = 0, shownHeight = 0;
        std::size_t shownTiles = 0;
        dispatch::asyncMain([&] {
            // Read inside the queued block, not after the wait: the loop may run further layout
            // turns before pumpClosely looks again.
            shown = bench::nowSeconds();
            shownHeight = s.view->scrollView()->contentSize().height;
            shownTiles = s.view->tilesDrawn();
        });
        // `shown` stays 0 until the block has run. A height already equal to the full one means
        // the whole page was laid out in that turn, so the time would not be that of a first
        // screen.
        if (!pumpClosely([&] { return shown > 0; }, 30) || shownHeight >= fullHeight || shownTiles == 0) {
            state.SkipWithError("the page's first screen was not drawn alone");
            return;
        }
        firstScreen.push_back((shown - start) * 1e3);
        if (!pumpClosely([&] { return s.delegate->ended > ended; }, 30)) {
            state.SkipWithError("the page did not finish");
            return;
        }
        // Counted from the same start as the first screen, so it includes that time.
        whole.push_back((bench::nowSeconds() - start) * 1e3);
        double t = bench::nowSeconds();
        // DoNotOptimize keeps the result in use, so the compiler cannot drop the drawing. Both
        // baselines run in the same iteration as the view they are compared with.
        benchmark::DoNotOptimize(
            web::drawWithDocumentOnly(s.html, s.base(), s.pictures, kWidth, kHeight, kScale, false));
        plain.push_back((bench::nowSeconds() - t) * 1e3);
        t = bench::nowSeconds();
        benchmark::DoNotOptimize(
            web::drawWithDocumentOnly(s.html, s.base(), s.pictures, kWidth, kHeight, kScale, true));
        plainWhole.push_back((bench::nowSeconds() - t) * 1e3);
    }
    const double first = bench::median(firstScreen), all = bench::median(whole);
    const double plainFirst = bench::median(plain), plainAll = bench::median(plainWhole);
    state.counters["first_screen_ms"] = first;
    state.counters["finished_ms"] = all;
    state.counters["document_ms"] = plainFirst;
    state.counters["document_whole_ms"] = plainAll;
    state.counters["html_KiB"] = double(s.html.size()) / 1024;
    state.counters["page_height"] = s.view->scrollView()->contentSize().height;
    // With the goal at 1.5, a document draw of 10 ms allows the first screen 15 ms.
    bench::ratioLine("50 KB, 20 pictures: first screen vs document's draw", first, "ms", plainFirst, kGoal);
    bench::ratioLine("the same to the finish vs document's whole layout", all, "ms", plainAll, kGoal);
}

// The main loop is not run between the two tile counts, so a step is charged only with tiles drawn
// during setContentOffset itself.
void BM_ScrollStep(benchmark::State& state) {
    Scene& s = scene();
    if (!s.show()) {
        state.SkipWithError("the page did not load");
        return;
    }
    std::size_t steps = 0, worst = 0, total = 0;
    std::vector<double> times;
    for (auto _ : state) {
        // The jump back to the top comes before the first count is read, so its tiles are not
        // charged to a step.
        s.view->scrollView()->setContentOffset({0, 0});
        // The last offset that still fills the view. A page 3000 points high gives 2625, so the
        // steps run from 30 to 2610, 87 in all; a page shorter than the view gives none, hence the
        // guards for zero steps below.
        const double end = s.view->scrollView()->contentSize().height - kHeight;
        for (double y = 30; y <= end; y += 30) {
            const std::size_t before = s.view->tilesDrawn();
            const double start = bench::nowSeconds();
            s.view->scrollView()->setContentOffset({0, y});
            times.push_back((bench::nowSeconds() - start) * 1e6);
            const std::size_t drawn = s.view->tilesDrawn() - before;
            worst = std::max(worst, drawn);
            total += drawn;
            ++steps;
        }
    }
    state.counters["steps"] = double(steps);
    state.counters["tiles_per_step"] = steps ? double(total) / double(steps) : 0;
    state.counters["most_tiles_a_step"] = double(worst);
    // Sorted so that the last entry is the slowest step.
    std::sort(times.begin(), times.end());
    const double slowest = times.empty() ? 0 : times.back();
    state.counters["step_median_us"] = bench::median(times);
    state.counters["step_slowest_us"] = slowest;
    // The goal is judged by the worst step, since an average could hide one that drew several
    // tiles.
    std::printf("scroll steps of 30 pt: %zu steps, %.2f tiles each, at most %zu in one (goal <= 1: %s), "
                "median %.1f us, slowest %.1f us\n",
                steps, steps ? double(total) / double(steps) : 0.0, worst, worst <= 1 ? "met" : "NOT met",
                bench::median(times), slowest);
}

}  // namespace

// The library's own time per iteration also covers the two document draws, so the results to read
// are the counters, medians of these 20 passes.
BENCHMARK(BM_PageLayoutAndDraw)->Iterations(20)->Unit(benchmark::kMillisecond);
// One pass is enough, as it already gives a sample for every step down the page.
BENCHMARK(BM_ScrollStep)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
