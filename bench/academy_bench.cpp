// The academy's figures:
// (a) the list files: loading both with 100 manuals and 100 videos, each with
//     its PNG, and merging a 200-entry reply into them through the content
//     manager (each under 20 ms on one core);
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
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "community/academy/ZYRCollegeContentManager.h"
#include "fnd/Container.h"
#include "fnd/DateFormatter.h"
#include "fnd/Files.h"
#include "fnd/Value.h"
#include "pdf/Document.h"
#include "pdf/testing/PdfWriter.h"

namespace {

// At scale 2 the box of 116 x 165 points becomes 232 x 330 pixels, the size both renderers aim at
// and also the size of the cover PNGs in the list files.
constexpr double kCoverWidth = 116, kCoverHeight = 165, kScale = 2;

struct Manual {
    std::string folder, path;
    Manual() {
        // mkdtemp writes the final name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char name[] = "/tmp/bench_academy_XXXXXX";
        folder = ::mkdtemp(name) ? name : "/tmp";
        path = folder + "/manual.pdf";
        pdf::testing::writePdf(path, pdf::testing::a4Pages("Product manual", 3));
    }
    ~Manual() { fnd::files::remove(folder); }
};

// Built on the first call, so a run filtered down to the list benchmarks never writes the PDF.
Manual& manual() {
    static Manual m;
    return m;
}

template <typename F>
double secondsOf(F&& f) {
    // The steady clock does not jump when the system time is set, so the difference cannot be
    // negative.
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
    // The placement is worked out for the same pixel size that renderPage gets; change one without
    // the other and the scale and offset no longer fit the bitmap.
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
    // The smaller ratio keeps the whole page inside the box. For A4, about 595 x 842 points, the
    // ratios are 232/595 = 0.390 and 330/842 = 0.392, so the width decides and the picture is
    // about 232 x 328 pixels.
    const double scale = std::min(kCoverWidth * kScale / box.width(), kCoverHeight * kScale / box.height());
    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
    renderer.set_image_format(poppler::image::format_argb32);
    // Poppler takes dots per inch and a PDF point is 1/72 inch, so 72 * scale gives `scale` pixels
    // per point: about 28 dpi for A4.
    const poppler::image image = renderer.render_page(page.get(), 72 * scale, 72 * scale);
    // The pixel count doubles as the success flag: 0 means that the page did not render.
    return image.is_valid() ? image.width() * image.height() : 0;
}

// (a) The list files: a container of their own with 100 manuals (each
// downloaded, with its cover) and 100 videos (each with its thumbnail).
constexpr int kItems = 100;

std::string pngOf(int width, int height, std::uint8_t shade) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4));
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = shade;
        // The green value runs on from row to row modulo 251. At 320 pixels wide each row starts
        // 69 further on, so the rows differ and the PNG is not one flat colour.
        rgba[i + 1] = static_cast<std::uint8_t>((i / 4) % 251);
        rgba[i + 2] = static_cast<std::uint8_t>(255 - shade);
        rgba[i + 3] = 255;
    }
    const auto png = ui::Image::fromRGBA(rgba.data(), width, height)->pngData();
    return {png.begin(), png.end()};
}

// The entries vary on purpose by guid: odd ones have the language "en" and even ones an empty one,
// and multiples of 3 carry the GUID as a string. So 1001 gives "en" and a number, 1002 an empty
// language and the string "1002".
fnd::Dictionary entry(int guid, bool document) {
    const std::string id = std::to_string(guid);
    return {{"language", guid % 2 ? "en" : ""},
            {"GUID", guid % 3 ? fnd::Value(guid) : fnd::Value(id)},
            {"createtime", fnd::Value(std::int64_t{1450000000000} + guid)},
            {"name", "Academy item " + id},
            {"thumbnails", "http://academy.zyr.example:8080/thumbnails/" + id + ".png"},
            {"url", "http://academy.zyr.example:8080/" + std::string(document ? "manuals/" : "videos/") + id +
                        (document ? ".pdf" : ".html")}};
}

// The reply's content dictionary: 100 videos and 100 manuals.
fnd::Dictionary content() {
    // The videos take GUIDs 1000 to 1099 and the manuals 2000 to 2099, so the two ranges never
    // meet.
    fnd::Array videos, documents;
    for (int i = 0; i < kItems; ++i) {
        videos.emplace_back(entry(1000 + i, false));
        documents.emplace_back(entry(2000 + i, true));
    }
    return {{"video", std::move(videos)}, {"document", std::move(documents)}};
}

// The starting state of both list benchmarks. The home folder and the language are set before the
// manager is asked for; then a reply is merged, each item gets its picture, and the result is
// saved for the loading case to read back.
struct Lists {
    std::string home;
    std::shared_ptr<ZYRCollegeContentManager> manager;
    Lists() {
        char name[] = "/tmp/bench_academy_home_XXXXXX";
        home = ::mkdtemp(name) ? name : "/tmp/bench_academy_home";
        fnd::container::setHome(home);
        fnd::setPreferredLanguagesForTesting({"en"});
        manager = ZYRCollegeContentManager::sharedManager();
        manager->setContentDic(content());
        manager->updateContentList();
        const std::string thumbnail = pngOf(320, 180, 90), cover = pngOf(232, 330, 200);
        for (const auto& v : manager->getVideoList())
            v->setThumbnailImage(ui::Image::fromData(reinterpret_cast<const std::uint8_t*>(thumbnail.data()), thumbnail.size()));
        for (const auto& d : manager->getDocumentList()) {
            d->setThumbnailImage(ui::Image::fromData(reinterpret_cast<const std::uint8_t*>(cover.data()), cover.size()));
            // The name is set first because localFileFullPath is asked for the place to write just
            // below. Item 2000 gets "2000_2000.pdf".
            d->setLocalFilePath(std::to_string(d->guid()) + "_" + std::to_string(d->guid()) + ".pdf");
            fnd::files::createDirectories(ZYRCollegeContentModel::getCollegePath());
            fnd::files::writeAtomically(d->localFileFullPath(), fnd::ByteView(reinterpret_cast<const std::uint8_t*>("%PDF"), 4), false);
            d->setStatus(kZYRCollegeDocDownloaded);
        }
        manager->saveToDisk();
    }
    ~Lists() { fnd::files::remove(home); }
};

// Both list benchmarks share this one object and call it ahead of their loops, so its setup is not
// in their times.
Lists& lists() {
    static Lists l;
    return l;
}

void BM_LoadListFiles(benchmark::State& state) {
    auto& manager = *lists().manager;
    for (auto _ : state) {
        manager.loadFromDisk();
        benchmark::DoNotOptimize(manager.getDocumentList().data());
    }
    // Checked once after the timing, on the last item of each list, so that a load that stops
    // early is reported as an error and not as a fast result.
    if (manager.getDocumentList().size() != kItems || manager.getVideoList().size() != kItems ||
        !manager.getVideoList().back()->thumbnailImage() ||
        manager.getDocumentList().back()->status() != kZYRCollegeDocDownloaded)
        state.SkipWithError("the list files did not load whole");
}
// Process CPU time counts the work of all threads, so work handed to another thread still shows in
// the figure.
BENCHMARK(BM_LoadListFiles)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_MergeReply(benchmark::State& state) {
    auto& manager = *lists().manager;
    // The reply holds the same GUIDs that Lists merged, so the loop measures updating 200 known
    // items and the lists must stay at 100 each. It carries only thumbnail addresses, so a picture
    // found on the first video afterwards is one that the merge kept.
    const fnd::Dictionary reply = content();
    for (auto _ : state) {
        manager.setContentDic(reply);
        manager.updateContentList();
    }
    if (manager.getVideoList().size() != kItems || !manager.getVideoList().front()->thumbnailImage())
        state.SkipWithError("the merge did not keep the items");
}
BENCHMARK(BM_MergeReply)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_CoverAgainstPoppler(benchmark::State& state) {
    const std::string& path = manual().path;
    // One untimed call of each proves that both can render, and the PDF has already been written
    // by then.
    if (!cover(path) || popplerCover(path) == 0) {
        state.SkipWithError("the manual does not render");
        return;
    }
    // The smallest time of each side is kept, which drops runs disturbed by other load; 1e9
    // seconds is just a start value that the first run replaces.
    double ours = 1e9, theirs = 1e9;
    for (auto _ : state) {
        ours = std::min(ours, secondsOf([&] { benchmark::DoNotOptimize(cover(path)); }));
        theirs = std::min(theirs, secondsOf([&] { benchmark::DoNotOptimize(popplerCover(path)); }));
    }
    // The benchmark's own time covers both renders of an iteration together, so the separate
    // figures and their ratio are given as counters.
    state.counters["cover_ms"] = ours * 1e3;
    state.counters["poppler_ms"] = theirs * 1e3;
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_CoverAgainstPoppler)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
