// The academy's figures:
// (a) the list files: loading both with 100 manuals and 100 videos, each with
//     its PNG, and merging a 200-entry reply into them (each under 20 ms on
//     one core) — comes with the content manager;
// (b) a manual's cover: page 1 of an A4 PDF fitted into 116 x 165 points at
//     scale 2 through pdf::Document (open, crop box, placement, render),
//     against poppler's own render of that page at the same resolution,
//     opened the same way, alternately in one run: goal <= 1.3x.
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "fnd/Files.h"
#include "pdf/Document.h"
#include "pdf/testing/PdfWriter.h"

namespace {

constexpr double kCoverWidth = 116, kCoverHeight = 165, kScale = 2;

struct Manual {
    std::string folder, path;
    Manual() {
        char name[] = "/tmp/bench_academy_XXXXXX";
        folder = ::mkdtemp(name) ? name : "/tmp";
        path = folder + "/manual.pdf";
        pdf::testing::writePdf(path, pdf::testing::a4Pages("Product manual", 3));
    }
    ~Manual() { fnd::files::remove(folder); }
};

Manual& manual() {
    static Manual m;
    return m;
}

template <typename F>
double secondsOf(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// What the cover maker does with a downloaded manual.
ui::ImagePtr cover(const std::string& path) {
    auto doc = pdf::Document::open(path);
    if (!doc || doc->pageCount() < 1) return nullptr;
    const ui::Rect box = doc->cropBox(0);
    const pdf::PixelSize size{static_cast<int>(kCoverWidth * kScale), static_cast<int>(kCoverHeight * kScale)};
    const pdf::Placement place = pdf::centredPlacement(box.size, size, false);
    auto image = doc->renderPage(0, size, place.scale, place.offset);
    return image ? image->withScale(kScale) : nullptr;
}

// Poppler alone: the same page at the same pixels per point, the whole page.
int popplerCover(const std::string& path) {
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path));
    if (!doc || doc->pages() < 1) return 0;
    std::unique_ptr<poppler::page> page(doc->create_page(0));
    const poppler::rectf box = page->page_rect(poppler::crop_box);
    const double scale = std::min(kCoverWidth * kScale / box.width(), kCoverHeight * kScale / box.height());
    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
    renderer.set_image_format(poppler::image::format_argb32);
    const poppler::image image = renderer.render_page(page.get(), 72 * scale, 72 * scale);
    return image.is_valid() ? image.width() * image.height() : 0;
}

// (a) The list files' load and merge go here with the content manager.

void BM_CoverAgainstPoppler(benchmark::State& state) {
    const std::string& path = manual().path;
    if (!cover(path) || popplerCover(path) == 0) {
        state.SkipWithError("the manual does not render");
        return;
    }
    double ours = 1e9, theirs = 1e9;
    for (auto _ : state) {
        ours = std::min(ours, secondsOf([&] { benchmark::DoNotOptimize(cover(path)); }));
        theirs = std::min(theirs, secondsOf([&] { benchmark::DoNotOptimize(popplerCover(path)); }));
    }
    state.counters["cover_ms"] = ours * 1e3;
    state.counters["poppler_ms"] = theirs * 1e3;
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_CoverAgainstPoppler)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
