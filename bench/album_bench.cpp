// The local album over a photo library of 2,000 photos and 300 videos in the
// app's two albums ("ZYR Moments", "ZYR Import"; small JPEGs with EXIF, one
// movie made with the movie writer and saved 300 times; thumbnails made
// beforehand, the files in the page cache): a full refresh of the album
// content manager (updateGroupWithTypeFlag 7 on a new manager, to the last
// "section changed" notification), the same refresh again with the items
// cached, and a 4000x3000 photo's full-resolution picture through the
// application's image manager, first read and then from memory.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "av/MovieWriter.h"
#include "dispatch/Dispatch.h"
#include "fnd/Clock.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "imagecache/ImageCache.h"
#include "media/ZYRAlbumContentManager.h"
#include "media/ZYRAlbumImageSource.h"
#include "photos/PhotoLibrary.h"
#include "ui/Image.h"
#include "platform/av/tests/TestMedia.h"
#include "vt/PixelBuffer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using SteadyTime = std::chrono::steady_clock::time_point;

// Each app album gets half of both: 1,000 photos and 150 videos. The refresh benchmarks expect
// exactly 2,300 items in the sections.
constexpr int kAlbumPhotos = 2000;
constexpr int kAlbumVideos = 300;
// The recordings section's post and one for each app album.
constexpr int kRefreshPosts = 3;

double millisSince(SteadyTime start, SteadyTime end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// A little-endian EXIF block: IFD0 (Make, Model, Orientation 1, DateTime)
// and the Exif IFD (ExposureTime, FNumber, ISOSpeedRatings, the pixel size).
Bytes albumExifBlock(int width, int height) {
    // Offsets in the block count from the first of these eight bytes, and the 8 at the end says
    // that IFD0 follows at once. Everything below is appended in the order that the computed
    // offsets assume.
    Bytes t = {'I', 'I', 42, 0, 8, 0, 0, 0};
    // Appends the low `n` bytes of `v`, lowest first: put(0x010F, 2) adds 0F 01.
    auto put = [&t](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) t.push_back(std::uint8_t(v >> (8 * i)));
    };
    // value: the value itself when it fits in four bytes, else its offset.
    auto entry = [&put](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        put(tag, 2);
        put(type, 2);
        put(count, 4);
        put(value, 4);
    };
    constexpr std::uint32_t kIfd0Entries = 5, kExifEntries = 5;
    // Each directory is a 2-byte count, 12 bytes an entry and a 4-byte link. So the Exif IFD
    // starts at 8 + 2 + 60 + 4 = 74 and the data at 74 + 2 + 60 + 4 = 140. A new entry needs its
    // count raised here, or every later offset is wrong.
    constexpr std::uint32_t kExifAt = 8 + 2 + 12 * kIfd0Entries + 4;
    constexpr std::uint32_t kDataAt = kExifAt + 2 + 12 * kExifEntries + 4;
    const std::string model = "FC200", date = "2015:06:01 10:00:00";
    // With these texts and their closing zeros the model is at 140, the date at 146, the exposure
    // at 166 and the f-number at 174; the block ends at 182.
    const std::uint32_t modelAt = kDataAt, dateAt = modelAt + std::uint32_t(model.size() + 1),
                        exposureAt = dateAt + std::uint32_t(date.size() + 1), fnumberAt = exposureAt + 8;
    put(kIfd0Entries, 2);
    entry(0x010F, 2, 4, 'Z' | 'Y' << 8 | 'R' << 16);  // "ZYR" and its end, in place
    entry(0x0110, 2, std::uint32_t(model.size() + 1), modelAt);
    // A 16-bit value belongs in the first two bytes of the value field. In little-endian order
    // those are the low ones, so it can be written as a plain 32-bit number.
    entry(0x0112, 3, 1, 1);
    entry(0x0132, 2, std::uint32_t(date.size() + 1), dateAt);
    entry(0x8769, 4, 1, kExifAt);
    // A zero link ends the chain of directories; these are the last 4 bytes counted in kExifAt.
    put(0, 4);
    put(kExifEntries, 2);
    entry(0x829A, 5, 1, exposureAt);
    entry(0x829D, 5, 1, fnumberAt);
    entry(0x8827, 3, 1, 100);
    entry(0xA002, 4, 1, std::uint32_t(width));
    entry(0xA003, 4, 1, std::uint32_t(height));
    put(0, 4);
    // The order has to match modelAt and dateAt, and the zero after each text is the + 1 in its
    // count.
    for (const std::string* text : {&model, &date}) {
        t.insert(t.end(), text->begin(), text->end());
        t.push_back(0);
    }
    for (std::uint32_t v : {1u, 500u, 28u, 10u}) put(v, 4);  // 1/500 s, f/2.8
    return t;
}

// A real JPEG of a soft gradient (a photo's worth of detail for the decoder) with the EXIF block.
Bytes albumJpeg(int width, int height, int shade, double quality) {
    std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = rgba.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
            p[0] = std::uint8_t(x * 255 / width);
            // The sum may pass 255 and wraps: in the last row of a 120-pixel-high picture with
            // shade 112, 252 + 112 = 364 becomes 108.
            p[1] = std::uint8_t((y * 255 / height + shade) & 0xFF);
            p[2] = std::uint8_t(((x ^ y) & 0x3F) + shade);
            p[3] = 255;
        }
    }
    Bytes encoded = ui::Image::fromRGBA(rgba.data(), width, height)->jpegData(quality);
    const Bytes tiff = albumExifBlock(width, height);
    // The segment length counts its own two bytes and the six of "Exif" with two zeros, but not
    // the FF E1 marker. For the 182-byte block that is 190, stored high byte first as 00 BE,
    // unlike the little-endian block inside.
    const std::size_t length = tiff.size() + 8;
    Bytes app1 = {0xFF, 0xE1, std::uint8_t(length >> 8), std::uint8_t(length), 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    // The first two bytes of a JPEG are its start marker, so the segment goes in right behind them
    // and the encoder's own segments follow it.
    encoded.insert(encoded.begin() + 2, app1.begin(), app1.end());
    return encoded;
}

// A one-second 64x64 movie, made once with the movie writer.
bool albumMovie(const std::string& path) {
    // The grey level starts at 40 and rises by 4 a frame, so it fits in eight bits up to frame 53
    // (252).
    return avtest::writeGreyClip(path, 30, [](int i) { return std::uint8_t(40 + i * 4); }, 64, 64);
}

// Runs the main loop until `done`, at most `seconds`.
bool albumPumpUntil(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // `done` is asked before the deadline, so a condition that already holds gives true without
    // running the loop. Both are looked at again after each slice, on the calling thread.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        fnd::RunLoop::main().runUntil(fnd::Clock::monotonicNow() + 1000);
    }
    return true;
}

// What the setup leaves for the benchmarks. An empty `failure` means the library is whole; each
// benchmark looks at it before using anything else.
struct AlbumBenchLibrary {
    std::string root;
    std::shared_ptr<photos::Library> library;
    std::string bigPhotoURL;
    std::string failure;
    double setupSeconds = 0;
};

// Made on first use, gone at exit.
std::unique_ptr<AlbumBenchLibrary>& albumLibrarySlot() {
    static std::unique_ptr<AlbumBenchLibrary> slot;
    return slot;
}

AlbumBenchLibrary makeAlbumLibrary() {
    AlbumBenchLibrary l;
    const auto started = std::chrono::steady_clock::now();
    // The process id keeps two runs at the same time out of each other's folder. `root` is filled
    // in before anything can fail, so main can remove the folder after a failed setup too.
    l.root = (std::filesystem::temp_directory_path() / ("album-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(l.root + "/home");
    fnd::container::setHome(l.root + "/home");
    l.library = photos::Library::shared();
    fnd::OptionalError error;
    auto moments = l.library->createAlbum(kZYRAlbumMomentsName, &error);
    auto imports = l.library->createAlbum(kZYRAlbumImportName, &error);
    if (!moments || !imports) {
        l.failure = "cannot make the albums";
        return l;
    }
    std::vector<Bytes> pictures;
    // Only eight pictures are encoded, with shades 0, 16 and so on to 112, and the loop below
    // writes them in turn; 2,000 separate encodes would only make the setup longer.
    for (int shade = 0; shade < 8; ++shade) pictures.push_back(albumJpeg(160, 120, shade * 16, 0.8));
    for (int i = 0; i < kAlbumPhotos; ++i) {
        auto asset = l.library->writeImageData(pictures[std::size_t(i) % pictures.size()], "JPG", &error);
        if (!asset) {
            l.failure = "cannot write a photo";
            return l;
        }
        l.library->addAsset(asset->id, (i < kAlbumPhotos / 2 ? moments : imports)->id, &error);
        // The returned thumbnails are dropped; the calls are here so that their cost falls in the
        // setup and not in the first measured refresh.
        l.library->aspectRatioThumbnail(*asset);
        l.library->thumbnail(*asset);
    }
    const std::string movie = l.root + "/clip.mov";
    if (!albumMovie(movie)) {
        l.failure = "cannot make the movie";
        return l;
    }
    for (int i = 0; i < kAlbumVideos; ++i) {
        auto asset = l.library->writeVideoAtPath(movie, &error);
        if (!asset) {
            l.failure = "cannot save a video";
            return l;
        }
        l.library->addAsset(asset->id, (i < kAlbumVideos / 2 ? moments : imports)->id, &error);
    }
    // The big photo is put in neither album, so it does not disturb the count of 2,300 that the
    // refreshes are checked against.
    auto big = l.library->writeImageData(albumJpeg(4000, 3000, 0, 0.9), "JPG", &error);
    if (!big) {
        l.failure = "cannot write the big photo";
        return l;
    }
    l.bigPhotoURL = big->url;
    l.setupSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("album: library of %d photos and %d videos made in %.1f s\n", kAlbumPhotos, kAlbumVideos,
                l.setupSeconds);
    return l;
}

AlbumBenchLibrary& albumLibrary() {
    auto& slot = albumLibrarySlot();
    // A failed setup is kept as well, so later benchmarks report the same failure instead of
    // trying the whole setup again.
    if (!slot) slot = std::make_unique<AlbumBenchLibrary>(makeAlbumLibrary());
    return *slot;
}

// One refresh of all sections, to the last post: milliseconds, or a negative number when it did not end.
double albumRefreshMillis(ZYRAlbumContentManager& manager) {
    int posts = 0;
    SteadyTime last;
    // Delivery on the posting thread takes the time at the post itself, without a wait for another
    // turn of the main loop.
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        ZYRAlbumContentManagerNotification,
        [&](const fnd::Notification&) {
            ++posts;
            last = std::chrono::steady_clock::now();
        },
        fnd::Delivery::PostingThread);
    const auto started = std::chrono::steady_clock::now();
    manager.updateGroupWithTypeFlag(kZYRAlbumGroupTypeAll);
    const bool ended = albumPumpUntil([&] { return posts >= kRefreshPosts; }, 30);
    // The condition never holds, so this runs the loop for the full 20 ms. The result is measured
    // to `last`, so the wait is not part of it, and a fourth post makes the count differ and the
    // refresh fail.
    albumPumpUntil([] { return false; }, 0.02);  // a late extra post would show here
    // The callback writes `posts` and `last` by reference, so it is taken off before they are
    // judged.
    token.reset();
    if (!ended || posts != kRefreshPosts) return -1;
    return millisSince(started, last);
}

std::size_t albumItemCount(const ZYRAlbumContentManager& manager) {
    std::size_t n = 0;
    for (const auto& section : manager.getAllGroups()) n += section->groupContentsArray().size();
    return n;
}

// `millis` comes by value because it is sorted here. The middle is taken at size / 2: the third of
// 5 runs, the sixth of 10. A missed goal is only printed and does not fail the benchmark.
void albumPrintMedian(const char* what, std::vector<double> millis, double goal) {
    if (millis.empty()) return;
    std::sort(millis.begin(), millis.end());
    std::printf("album: %s %.2f ms median (%.2f-%.2f over %zu runs), goal <= %g ms: %s\n", what,
                millis[millis.size() / 2], millis.front(), millis.back(), millis.size(), goal,
                millis[millis.size() / 2] <= goal ? "met" : "NOT MET");
}

void BM_AlbumFullRefresh(benchmark::State& state) {
    auto& lib = albumLibrary();
    if (!lib.failure.empty()) {
        state.SkipWithError(lib.failure.c_str());
        return;
    }
    std::vector<double> runs;
    for (auto _ : state) {
        // A new manager each time, so that no run profits from items held by the manager before
        // it. It is made ahead of the measured span.
        auto manager = std::make_shared<ZYRAlbumContentManager>(lib.library);
        const double ms = albumRefreshMillis(*manager);
        if (ms < 0 || albumItemCount(*manager) != std::size_t(kAlbumPhotos + kAlbumVideos)) {
            state.SkipWithError("the refresh did not end with every item in its section");
            // SkipWithError only marks the run as failed and does not leave the loop, hence the
            // return.
            return;
        }
        // The manual time is in seconds. Only this value is reported, so the 20 ms wait and the
        // counting of items stay out.
        state.SetIterationTime(ms / 1000);
        runs.push_back(ms);
    }
    albumPrintMedian("full refresh of 2,300 items, to the last post:", runs, 1000);
}
BENCHMARK(BM_AlbumFullRefresh)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_AlbumCachedRefresh(benchmark::State& state) {
    auto& lib = albumLibrary();
    if (!lib.failure.empty()) {
        state.SkipWithError(lib.failure.c_str());
        return;
    }
    // One manager serves all iterations, and its first refresh is left unmeasured, so every timed
    // one finds the items already there.
    auto manager = std::make_shared<ZYRAlbumContentManager>(lib.library);
    if (albumRefreshMillis(*manager) < 0) {
        state.SkipWithError("the first refresh did not end");
        return;
    }
    std::vector<double> runs;
    for (auto _ : state) {
        const double ms = albumRefreshMillis(*manager);
        if (ms < 0 || albumItemCount(*manager) != std::size_t(kAlbumPhotos + kAlbumVideos)) {
            state.SkipWithError("the refresh did not end with every item in its section");
            return;
        }
        state.SetIterationTime(ms / 1000);
        runs.push_back(ms);
    }
    albumPrintMedian("second refresh, items cached, to the last post:", runs, 200);
}
BENCHMARK(BM_AlbumCachedRefresh)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_AlbumFullResolutionPicture(benchmark::State& state) {
    auto& lib = albumLibrary();
    if (!lib.failure.empty()) {
        state.SkipWithError(lib.failure.c_str());
        return;
    }
    auto images = ZYRAlbumImages::sharedManager();
    images->cache().ioQueue()->drain();  // the asset table warmed
    std::vector<double> firstRuns, memoryRuns;
    for (auto _ : state) {
        // Emptied each time, as the picture is in memory from the iteration before; otherwise the
        // load would report Memory and fail the LocalAsset check below.
        images->cache().memory().removeAllObjects();
        ui::ImagePtr picture;
        imagecache::CacheType firstType = imagecache::CacheType::None;
        SteadyTime done;
        const auto started = std::chrono::steady_clock::now();
        images->load(lib.bigPhotoURL, imagecache::kImageOptionAssetFullResolution,
                     [&](ui::ImagePtr image, const std::optional<fnd::Error>&, imagecache::CacheType type, bool) {
                         done = std::chrono::steady_clock::now();
                         picture = std::move(image);
                         firstType = type;
                     });
        // The callback may come from a later turn of the main loop, so the loop is run until it
        // does. A load that fails leaves `picture` null and is noticed after the full 10 seconds;
        // the width is read only once there is a picture.
        if (!albumPumpUntil([&] { return picture != nullptr; }, 10) || picture->pixelWidth() != 4000 ||
            firstType != imagecache::CacheType::LocalAsset) {
            state.SkipWithError("the picture did not come from the library");
            return;
        }
        const double first = millisSince(started, done);

        imagecache::CacheType againType = imagecache::CacheType::None;
        const auto again = std::chrono::steady_clock::now();
        images->load(lib.bigPhotoURL, imagecache::kImageOptionAssetFullResolution,
                     [&](ui::ImagePtr, const std::optional<fnd::Error>&, imagecache::CacheType type, bool) {
                         againType = type;
                     });
        // The loop is not run between the load and this line, so a picture from memory has to be
        // delivered before load returns. A later callback would leave the type at None and end the
        // benchmark with an error.
        const double fromMemory = millisSince(again, std::chrono::steady_clock::now());
        if (againType != imagecache::CacheType::Memory) {
            state.SkipWithError("the second load did not come from memory");
            return;
        }
        // Only the load from the library counts as the iteration's time; the one from memory
        // appears in the printed medians alone.
        state.SetIterationTime(first / 1000);
        firstRuns.push_back(first);
        memoryRuns.push_back(fromMemory);
    }
    albumPrintMedian("4000x3000 full-resolution picture, first load:", firstRuns, 200);
    albumPrintMedian("the same from memory:", memoryRuns, 1);
}
BENCHMARK(BM_AlbumFullResolutionPicture)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    fnd::setConsoleEnabled(false);
    fnd::RunLoop::main();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The path is copied out before the slot is emptied, and stays empty when no album benchmark
    // ran. Then the order matters: the library reference goes first, the singletons next, the main
    // loop finishes what they queued, and the files are removed last, when nothing should still be
    // using them.
    const std::string root = albumLibrarySlot() ? albumLibrarySlot()->root : std::string();
    albumLibrarySlot().reset();
    fnd::SingletonRegistry::instance().resetAll();
    fnd::RunLoop::main().runUntilIdle();
    if (!root.empty()) std::filesystem::remove_all(root);
    return 0;
}
