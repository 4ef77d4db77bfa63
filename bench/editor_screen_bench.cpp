// The editor screen on the real engine (its own GL compositor), a photo
// library in the benchmark's home and a window driven as the desktop host
// drives it (ui::FramePacer turns, real clock). Made at start: ten 4 s
// 1080p30 H.264 clips (the movie writer) added to the library, and AAC music
// of 24 s and 12 s (libavcodec). The whole process then runs on one core
// (the first of those it may use: `taskset -c N` chooses it); every thread
// made later, and the ffmpeg child, inherit it. An argument of case letters
// ("ad") runs only those; (c) runs on (a)'s editor.
// (a) Opening the editor on the ten clips, from the presentation (its
//     viewDidLoad) to the first composed picture in the playback view:
//     goal <= 2 s, median of 5 openings; splits: the sections in, the film
//     handed to the player, the player ready, the timeline's thumbnails,
//     and CPU by thread name (/proc/self/task) up to the first picture.
// (b) syncKernelWithSlotList of a 12-slot template (10 clips, a blank slot,
//     a logo slot: 12 appends, each a store step and a recomposition that
//     the next one cancels): goal <= 150 ms, median of 9 calls; beside it
//     the new film handed to the player and its picture, CPU by thread up
//     to it, and the opening of one source, which the engine's builder does
//     per append (its probe kept from the first opening).
// (c) The 5 ms playback tick on the opened film (the observer's body: the
//     end check, the timeline's time and its strip moved): goal <= 50 us,
//     median over the whole 40 s film.
// (d) The film export at "AVAssetExportPreset1280x720" of a 3-slot template
//     film (three 4 s slots, 12 s of music) from compose to the film handed
//     to the album, against `ffmpeg` trimming, concatenating and scaling the
//     same library files bilinearly to 1280x720, adding the music and
//     encoding with the preset's libx264 preset, CRF and threads and AAC at
//     128 kb/s, alternately in the same run: goal >= 0.9 of its frames per
//     second (the best of two runs each); the editor's CPU by thread name,
//     and the CPU seconds of both (the process's, the child's), which a
//     loaded machine's waits leave out.

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "VEKernel/Film/VEFilmProject.h"
#include "VEKernel/Film/VEVideoSegment.h"
#include "VEKernel/VEKernel.h"
#include "ZYRWidget/ZYRViewController.h"
#include "av/Asset.h"
#include "av/AssetExportSession.h"
#include "av/AssetProbeCache.h"
#include "av/Player.h"
#include "bench/BenchClips.h"
#include "bench/BenchHome.h"
#include "bench/BenchRunLoop.h"
#include "bench/BenchTiming.h"
#include "dispatch/Dispatch.h"
#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVEModel.h"
#include "editor/ZYRVEPlaybackView.h"
#include "editor/ZYRVETemplateModel.h"
#include "editor/ZYRVETemplateSegment.h"
#include "editor/ZYRVETemplateSlotObject.h"
#include "editor/ZYRVEViewController.h"
#include "editor/timeline/ZYRVETimeLineObject.h"
#include "editor/timeline/ZYRVETimeLineView.h"
#include "fnd/Clock.h"
#include "fnd/Files.h"
#include "fnd/RunLoop.h"
#include "photos/PhotoLibrary.h"
#include "platform/av/tests/EncodedFile.h"
#include "ui/FramePacer.h"
#include "ui/PlayerView.h"
#include "ui/Screen.h"
#include "ui/Window.h"

namespace {

using bench::nowSeconds;

constexpr int kClips = 10, kClipSeconds = 4, kWidth = 1920, kHeight = 1080, kFps = 30;
constexpr int kOpenings = 5, kSyncRuns = 9, kExportRuns = 2;
constexpr int kSyncSlots = 12, kExportSlots = 3;
constexpr double kSyncSegment = 2, kExportSegment = 4;
const char* const kPreset = av::AVAssetExportPreset1280x720;

struct Material {
    std::vector<photos::Asset> clips;
    std::string syncMusic, exportMusic;
};

bool pinToOneCore() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) {
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
            return sched_setaffinity(0, sizeof set, &set) == 0;
        }
    return false;
}

bool writeMusic(const std::string& path, double seconds) {
    return avtest::writeAacFile(path, seconds, [](double t) {
        return std::pair{float(0.3 * std::sin(2 * M_PI * 440 * t)), float(0.3 * std::sin(2 * M_PI * 330 * t))};
    });
}

// The clips on threads of their own (before the process is pinned), then into the library.
std::optional<Material> makeMaterial(const std::string& home) {
    const double start = nowSeconds();
    std::vector<std::string> paths;
    for (int i = 0; i < kClips; ++i) paths.push_back(fnd::files::join(home, "clip" + std::to_string(i) + ".mov"));
    std::vector<char> written(kClips, 0);
    std::vector<std::thread> writers;
    for (int i = 0; i < kClips; ++i)
        writers.emplace_back([&, i] {
            written[std::size_t(i)] = bench::writeRampClip(paths[std::size_t(i)], kClipSeconds, kWidth, kHeight);
        });
    for (auto& t : writers) t.join();
    Material m;
    m.syncMusic = fnd::files::join(home, "sync music.m4a");
    m.exportMusic = fnd::files::join(home, "export music.m4a");
    bool ok = std::all_of(written.begin(), written.end(), [](char w) { return w != 0; }) &&
              writeMusic(m.syncMusic, kSyncSlots * kSyncSegment) && writeMusic(m.exportMusic, kExportSlots * kExportSegment);
    auto library = photos::Library::shared();
    for (const auto& path : paths) {
        if (!ok) break;
        fnd::OptionalError error;
        auto asset = library->writeVideoAtPath(path, &error);
        ok = asset.has_value();
        if (asset) m.clips.push_back(*asset);
    }
    std::printf("material: %d x %d s %dx%d@%d H.264 in the photo library, %.0f s and %.0f s of AAC, made in %.1f s "
                "(%s)\n",
                kClips, kClipSeconds, kWidth, kHeight, kFps, kSyncSlots * kSyncSegment, kExportSlots * kExportSegment,
                nowSeconds() - start, ok ? "ok" : "FAILED");
    if (!ok) return std::nullopt;
    return m;
}

ZYRVEViewController::Resources itemsOf(const std::vector<photos::Asset>& assets, std::size_t count) {
    ZYRVEViewController::Resources items;
    for (std::size_t i = 0; i < count && i < assets.size(); ++i)
        items.push_back(std::make_shared<ZYRVEModel>(ZYRVELocationTypeLocal, ZYRVEResourceTypeVideo, assets[i].url,
                                                     assets[i].duration));
    return items;
}

// Segments of `segment` seconds over the music; the last one a logo slot when asked.
std::shared_ptr<ZYRVETemplateModel> makeTemplate(const std::string& music, int slots, double segment, bool logo) {
    auto t = std::make_shared<ZYRVETemplateModel>();
    t->setTemplateName("bench " + std::to_string(slots));
    auto clip = std::make_shared<ZYRVEClipModel>();
    clip->setSourceObject(
        std::make_shared<ZYRVEModel>(ZYRVELocationTypeBundle, ZYRVEResourceTypeAudio, music, slots * segment));
    clip->setClipStartTime(0);
    clip->setClipEndTime(slots * segment);
    t->setSorceClip(clip);
    ZYRVETemplateModel::Segments list;
    for (int i = 0; i < slots; ++i)
        list.push_back(std::make_shared<ZYRVETemplateSegment>(logo && i == slots - 1 ? kZYRVETemplateSegmentTypeLogo : 0,
                                                               i * segment, segment));
    t->setSegments(list);
    return t;
}

// The window and its root, turned as the desktop host turns them.
class Host {
public:
    Host() {
        ui::Screen::main().configure(ui::ScreenType::IPhone6, true);
        window_ = std::make_shared<ui::Window>(ui::Screen::main().bounds());
        window_->makeKeyAndVisible();
        root_ = std::make_shared<ZYRViewController>();
        window_->setRootViewController(root_);
        pacer_ = std::make_unique<ui::FramePacer>(*window_, ui::Screen::main().scale());
    }
    ~Host() {
        pacer_.reset();
        window_->setRootViewController(nullptr);
    }
    const std::shared_ptr<ZYRViewController>& root() const { return root_; }

    // Host turns until `done` (checked at least every millisecond); false when `seconds` passed first.
    template <typename F>
    bool turnUntil(F done, double seconds) {
        const double deadline = nowSeconds() + seconds;
        while (!done()) {
            if (nowSeconds() > deadline) return false;
            const fnd::Micros wake = pacer_->turn();
            const fnd::Micros now = fnd::Clock::monotonicNow();
            if (wake > now) fnd::RunLoop::main().runUntil(std::min(wake, now + 1000));
        }
        return true;
    }
    void turnFor(double seconds) {
        const double until = nowSeconds() + seconds;
        turnUntil([&] { return nowSeconds() >= until; }, seconds + 1);
    }

private:
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ZYRViewController> root_;
    std::unique_ptr<ui::FramePacer> pacer_;
};

// CPU seconds by thread name while it lives: /proc/self/task sampled every
// 50 ms (a thread's last 50 ms before it ends are lost).
class ThreadTimes {
public:
    ThreadTimes() : thread_([this] {
        pthread_setname_np(pthread_self(), "bench.sampler");
        while (!stop_) {
            sample();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }) {}
    // Name and seconds, the largest first.
    std::vector<std::pair<std::string, double>> finish() {
        stop_ = true;
        thread_.join();
        sample();
        std::map<std::string, double> byName;
        const double tick = double(::sysconf(_SC_CLK_TCK));
        for (const auto& [tid, t] : threads_) byName[t.name] += double(t.last - t.first) / tick;
        std::vector<std::pair<std::string, double>> out(byName.begin(), byName.end());
        std::sort(out.begin(), out.end(), [](const auto& x, const auto& y) { return x.second > y.second; });
        return out;
    }

private:
    struct Seen {
        std::string name;
        long long first = 0, last = 0;
    };
    void sample() {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
            std::FILE* f = std::fopen((entry.path() / "stat").c_str(), "r");
            if (!f) continue;
            char line[1024] = {};
            const std::size_t n = std::fread(line, 1, sizeof line - 1, f);
            std::fclose(f);
            const std::string text(line, n);
            const auto open = text.find('('), close = text.rfind(')');
            if (open == std::string::npos || close == std::string::npos) continue;
            // After the name: state and 10 more fields, then utime and stime.
            std::istringstream rest(text.substr(close + 2));
            std::string field;
            for (int i = 0; i < 11; ++i) rest >> field;
            long long user = 0, system = 0;
            rest >> user >> system;
            const std::string name = text.substr(open + 1, close - open - 1);
            auto [it, added] = threads_.try_emplace(entry.path().filename().string(), Seen{name, user + system, 0});
            // A thread that was not there at the start counts from its birth.
            if (added && started_) it->second.first = 0;
            it->second.name = name;
            it->second.last = user + system;
        }
        started_ = true;
    }
    std::atomic<bool> stop_{false};
    bool started_ = false;
    std::map<std::string, Seen> threads_;
    std::thread thread_;
};

// "name 1.23 s, …" of the first `count`.
std::string describeThreads(const std::vector<std::pair<std::string, double>>& threads, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < threads.size() && i < count; ++i) {
        char part[96];
        std::snprintf(part, sizeof part, "%s%s %.2f s", i ? ", " : "", threads[i].first.c_str(), threads[i].second);
        out += part;
    }
    return out;
}

std::uint64_t picturesShown(const ZYRVEViewController& editor) {
    const auto& playback = editor.playbackView();
    return playback && playback->playerLayer() ? playback->playerLayer()->picturesShown() : 0;
}

std::size_t sectionCount() { return VEKernel::defaultKernel()->getAllVideoSegments().size(); }

std::size_t thumbnailCount(const ZYRVEViewController& editor) {
    std::size_t n = 0;
    if (auto timeline = editor.timelineView())
        for (const auto& object : timeline->mainTrack()) n += object->thumbnailArray().size();
    return n;
}

// One opening: milliseconds from the presentation to the sections in, the
// film handed to the player, the player ready, its first picture shown;
// none on a time-out.
struct Opening {
    std::shared_ptr<ZYRVEViewController> editor;
    double sectionsIn = 0, handed = 0, ready = 0, firstPicture = 0;
    // CPU by thread name up to the first picture.
    std::vector<std::pair<std::string, double>> threads;
};

std::optional<Opening> openEditor(Host& host, ZYRVEViewController::Resources items,
                                  std::shared_ptr<ZYRVETemplateModel> model, std::size_t sections,
                                  ZYRVEViewController::AlbumWriter writer = {}) {
    Opening o;
    o.editor = std::make_shared<ZYRVEViewController>(std::move(items), std::move(model), std::move(writer),
                                                     photos::Library::shared());
    ThreadTimes threads;
    const double start = nowSeconds();
    host.root()->present(o.editor, false);
    auto& e = *o.editor;
    const bool in = host.turnUntil([&] { return sectionCount() == sections; }, 30);
    o.sectionsIn = (nowSeconds() - start) * 1000;
    const bool handed = in && host.turnUntil([&] { return e.playbackView() && e.playbackView()->currentPlayerItem(); }, 30);
    o.handed = (nowSeconds() - start) * 1000;
    const bool ready = handed && host.turnUntil([&] {
        const auto& player = e.playbackView()->avPlayer();
        return player && player->status() != av::PlayerStatus::Unknown;
    }, 30);
    o.ready = (nowSeconds() - start) * 1000;
    const bool shown = ready && host.turnUntil([&] { return picturesShown(e) > 0; }, 30);
    o.firstPicture = (nowSeconds() - start) * 1000;
    o.threads = threads.finish();
    if (!shown) {
        std::fprintf(stderr, "the opening stopped: %zu of %zu sections, %s, %llu pictures\n", sectionCount(), sections,
                     e.playbackView() && e.playbackView()->currentPlayerItem() ? "a player item" : "no player item",
                     static_cast<unsigned long long>(picturesShown(e)));
        return std::nullopt;
    }
    return o;
}

void closeEditor(Host& host, std::shared_ptr<ZYRVEViewController>& editor) {
    if (!editor) return;
    editor->exitAction();
    host.turnUntil([&] { return !host.root()->presentedViewController(); }, 5);
    editor.reset();
    host.turnFor(0.2);
}

const char* verdict(bool met) { return met ? "met" : "NOT met"; }

// (a) Returns the last opening, still open, for (c).
std::shared_ptr<ZYRVEViewController> runOpenings(Host& host, const Material& m) {
    std::vector<double> totals, ins, handed;
    std::vector<std::vector<std::pair<std::string, double>>> threads;
    std::shared_ptr<ZYRVEViewController> last;
    double thumbnailsAt = 0;
    for (int run = 0; run < kOpenings; ++run) {
        closeEditor(host, last);
        const double start = nowSeconds();
        auto o = openEditor(host, itemsOf(m.clips, kClips), nullptr, kClips);
        if (!o) return nullptr;
        totals.push_back(o->firstPicture);
        ins.push_back(o->sectionsIn);
        handed.push_back(o->handed);
        threads.push_back(o->threads);
        last = o->editor;
        // The timeline's thumbnails (every 0.5 s of each source) before the next opening.
        const std::size_t all = std::size_t(kClips) * std::size_t(kClipSeconds / 0.5);
        host.turnUntil([&] { return thumbnailCount(*last) >= all; }, 30);
        thumbnailsAt = (nowSeconds() - start) * 1000;
        std::printf("    opening %d: sections in %.0f ms, film to the player %.0f ms, player ready %.0f ms, first picture "
                    "%.0f ms, %zu thumbnails at %.0f ms\n",
                    run + 1, o->sectionsIn, o->handed, o->ready, o->firstPicture, thumbnailCount(*last), thumbnailsAt);
    }
    const double median = bench::median(totals);
    std::printf("(a) opening on %d library clips to the first composed picture, one core: median %.0f ms of %d "
                "(sections in %.0f ms, film to the player %.0f ms) (goal <= 2000 ms: %s)\n",
                kClips, median, kOpenings, bench::median(ins), bench::median(handed), verdict(median <= 2000));
    const auto middle = std::find(totals.begin(), totals.end(), median) - totals.begin();
    std::printf("    of the median opening, CPU by thread up to the first picture: %s\n",
                describeThreads(threads[std::size_t(middle)], 6).c_str());
    return last;
}

// The engine's section builder opens every source it is given (its parser's
// check): the opening of one of the clips (the probe kept from before), and
// the stream probe that a first opening makes.
void printSourceOpening(const Material& m) {
    std::vector<double> opens, probes;
    for (int round = 0; round < 3; ++round)
        for (const auto& clip : m.clips) {
            opens.push_back(bench::millisecondsOf([&] { av::Asset::open(clip.path); }));
            AVFormatContext* format = nullptr;
            if (avformat_open_input(&format, clip.path.c_str(), nullptr, nullptr) < 0) continue;
            probes.push_back(bench::millisecondsOf([&] { avformat_find_stream_info(format, nullptr); }));
            avformat_close_input(&format);
        }
    const auto cache = av::AssetProbeCache::shared();
    std::printf("    of it: the section builder opens each source, av::Asset::open of a clip opened before %.2f ms "
                "(%llu probes, %llu reuses so far), a first opening's avformat_find_stream_info (the first picture "
                "decoded) %.2f ms\n",
                bench::median(opens), static_cast<unsigned long long>(cache->probes()),
                static_cast<unsigned long long>(cache->reuses()), bench::median(probes));
}

// The slot objects' thumbnails, every 0.5 s of each filled slot's clip.
bool slotThumbnailsIn(Host& host, const ZYRVEViewController& editor) {
    std::size_t expected = 0;
    for (const auto& slot : editor.currentSlotInfo())
        if (const auto& clip = slot->clipInfo())
            expected += std::size_t(std::ceil(clip->clipDuration() / 0.5 - 1e-9));
    return host.turnUntil([&] { return thumbnailCount(editor) >= expected; }, 60);
}

// (b)
bool runSync(Host& host, const Material& m) {
    auto o = openEditor(host, itemsOf(m.clips, kClips), makeTemplate(m.syncMusic, kSyncSlots, kSyncSegment, true),
                        kSyncSlots);
    if (!o) return false;
    auto editor = o->editor;
    slotThumbnailsIn(host, *editor);
    std::vector<double> calls, recomposed, handed;
    const auto film = [&]() -> const void* {
        const auto& item = editor->playbackView() ? editor->playbackView()->currentPlayerItem() : std::nullopt;
        return item ? item->asset.get() : nullptr;
    };
    std::vector<std::vector<std::pair<std::string, double>>> threads;
    for (int run = 0; run < kSyncRuns; ++run) {
        const void* old = film();
        ThreadTimes times;
        const double start = nowSeconds();
        const double ms = bench::millisecondsOf([&] { editor->syncKernelWithSlotList(editor->currentSlotInfo()); });
        calls.push_back(ms);
        // The new film handed to the player, then a picture shown after that.
        if (!host.turnUntil([&] { return film() != old; }, 20)) continue;
        handed.push_back((nowSeconds() - start) * 1000);
        const std::uint64_t before = picturesShown(*editor);
        if (host.turnUntil([&] { return picturesShown(*editor) > before; }, 20)) {
            recomposed.push_back((nowSeconds() - start) * 1000);
            threads.push_back(times.finish());
        }
        host.turnFor(0.2);
    }
    const bool whole = sectionCount() == std::size_t(kSyncSlots);
    const double median = bench::median(calls);
    std::printf("(b) syncKernelWithSlotList of %d slots (%zu sections written), one core: median %.1f ms of %d, the "
                "new film handed to the player %.0f ms and its picture %.0f ms from the call's start (%zu of %d) "
                "(goal <= 150 ms: %s)\n",
                kSyncSlots, sectionCount(), median, kSyncRuns, bench::median(handed), bench::median(recomposed),
                recomposed.size(), kSyncRuns,
                verdict(whole && median <= 150));
    if (!recomposed.empty()) {
        const auto middle =
            std::find(recomposed.begin(), recomposed.end(), bench::median(recomposed)) - recomposed.begin();
        if (std::size_t(middle) < threads.size())
            std::printf("    of the median run, CPU by thread up to the picture: %s\n",
                        describeThreads(threads[std::size_t(middle)], 6).c_str());
    }
    printSourceOpening(m);
    closeEditor(host, editor);
    return whole;
}

// (c)
bool runTicks(const std::shared_ptr<ZYRVEViewController>& editor) {
    auto timeline = editor ? editor->timelineView() : nullptr;
    if (!timeline || !editor->currentProject()) return false;
    const double end = editor->currentProject()->duration();
    timeline->setTimeLineStatus(ZYRVETimeLineStatusPlaying);
    std::vector<double> ticks;
    for (double t = 0; t < end - 0.01; t += 0.005)
        ticks.push_back(bench::millisecondsOf([&] { editor->playerTimeDidChange(t); }));
    timeline->setTimeLineStatus(ZYRVETimeLineStatusIdle);
    const double median = bench::median(ticks) * 1000;
    std::sort(ticks.begin(), ticks.end());
    const double p99 = ticks.empty() ? 0 : ticks[ticks.size() * 99 / 100] * 1000;
    std::printf("(c) playback tick of 5 ms over the %.1f s film (%zu sections), one core: median %.2f us, p99 %.2f us "
                "over %zu ticks (goal <= 50 us: %s)\n",
                end, timeline->mainTrack().size(), median, p99, ticks.size(), verdict(median <= 50));
    return !ticks.empty();
}

// (d)

std::string ffmpegCommand(const Material& m, const std::string& out) {
    av::ExportPresetSettings s;
    av::AssetExportSession::settingsForPreset(kPreset, &s);
    const av::Size size = av::AssetExportSession::outputSizeForPreset(kPreset, {kWidth, kHeight});
    std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y";
    char part[512];
    for (int i = 0; i < kExportSlots; ++i) {
        std::snprintf(part, sizeof part, " -t %.3f -i '%s'", kExportSegment, m.clips[std::size_t(i)].path.c_str());
        cmd += part;
    }
    std::snprintf(part, sizeof part, " -i '%s'", m.exportMusic.c_str());
    cmd += part;
    std::snprintf(part, sizeof part,
                  " -filter_complex '[0:v][1:v][2:v]concat=n=3:v=1:a=0,scale=%d:%d:flags=bilinear[v];"
                  "[3:a]aresample=44100,volume=1.00[a]' -map '[v]' -map '[a]'",
                  int(size.width), int(size.height));
    cmd += part;
    cmd += " -c:v libx264 -preset " + s.x264Preset + " -crf " + std::to_string(s.crf) + " -threads " +
           std::to_string(s.threads) + " -pix_fmt yuv420p -r " + std::to_string(kFps);
    cmd += " -c:a aac -b:a 128k -ar 44100 -ac 2 -f mov '" + out + "'";
    return cmd;
}

struct ExportRun {
    double seconds = 0, cpuSeconds = 0;
    std::vector<std::pair<std::string, double>> threads;
};

// User and system seconds of this process (`RUSAGE_SELF`) or of its ended children.
double cpuSecondsOf(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The editor's export, from compose to the film handed to the album; none on a failure.
std::optional<ExportRun> exportOnce(Host& host, const Material& m) {
    std::optional<double> handedAt;
    std::string film;
    auto writer = [&](const std::string& path, const std::string&, ZYRVEViewController::AlbumWriteCompletion done) {
        handedAt = nowSeconds();
        film = path;
        dispatch::asyncMain([done] { done("assets-library://asset/asset.mov?id=BENCH&ext=mov", std::nullopt); });
    };
    std::vector<photos::Asset> clips(m.clips.begin(), m.clips.begin() + kExportSlots);
    auto o = openEditor(host, itemsOf(clips, clips.size()),
                        makeTemplate(m.exportMusic, kExportSlots, kExportSegment, false), kExportSlots, writer);
    if (!o) return std::nullopt;
    auto editor = o->editor;
    slotThumbnailsIn(host, *editor);  // not the export's work
    ThreadTimes threads;
    const double start = nowSeconds(), cpuStart = cpuSecondsOf(RUSAGE_SELF);
    editor->saveAction();
    const bool ended = host.turnUntil([&] { return handedAt.has_value(); }, 600);
    const double cpu = cpuSecondsOf(RUSAGE_SELF) - cpuStart;
    ExportRun run{ended ? *handedAt - start : 0, cpu, threads.finish()};
    host.turnUntil([&] { return editor->shutDown() && !host.root()->presentedViewController(); }, 10);
    closeEditor(host, editor);
    const auto asset = film.empty() ? nullptr : av::Asset::open(film);
    const auto tracks = asset ? asset->tracksWithMediaType(av::MediaType::Video) : std::vector<av::AssetTrack>{};
    if (!ended || tracks.empty()) {
        std::fprintf(stderr, "the export %s\n", ended ? "wrote no film" : "did not end");
        return std::nullopt;
    }
    std::printf("    editor's film: %.0fx%.0f, %.2f s, exported in %.2f s\n", tracks[0].naturalSize.width,
                tracks[0].naturalSize.height, tracks[0].timeRange.duration.seconds(), run.seconds);
    std::filesystem::remove(film);
    return run;
}

bool runExport(Host& host, const Material& m, const std::string& home) {
    const double frames = kExportSlots * kExportSegment * kFps;
    const bool haveFfmpeg = std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
    const std::string out = fnd::files::join(home, "ffmpeg.mov");
    const std::string cmd = ffmpegCommand(m, out);
    if (haveFfmpeg) std::printf("    ffmpeg: %s\n", cmd.c_str());
    std::optional<ExportRun> best;
    double ffmpegFps = 0, ffmpegCpu = 0, editorCpu = 0;
    // Editor and ffmpeg alternate, so that both meet the machine alike; the best of each counts.
    for (int run = 0; run < kExportRuns; ++run) {
        if (auto r = exportOnce(host, m)) {
            editorCpu = editorCpu > 0 ? std::min(editorCpu, r->cpuSeconds) : r->cpuSeconds;
            if (!best || r->seconds < best->seconds) best = std::move(r);
        }
        if (!haveFfmpeg) continue;
        const double start = nowSeconds(), cpuStart = cpuSecondsOf(RUSAGE_CHILDREN);
        if (std::system(cmd.c_str()) == 0) {
            ffmpegFps = std::max(ffmpegFps, frames / (nowSeconds() - start));
            const double cpu = cpuSecondsOf(RUSAGE_CHILDREN) - cpuStart;
            ffmpegCpu = ffmpegCpu > 0 ? std::min(ffmpegCpu, cpu) : cpu;
        }
        std::filesystem::remove(out);
    }
    if (!best || ffmpegFps == 0) {
        std::printf("(d) film export of %d slots at 1280x720: %s\n", kExportSlots,
                    !best ? "the editor's export failed" : "no ffmpeg (scripts/setup installs it)");
        return false;
    }
    const double editorFps = frames / best->seconds;
    const double ratio = editorFps / ffmpegFps;
    std::printf("(d) film export of %d x %.0f s slots + %.0f s AAC at 1280x720, one core: editor %.1f fps, ffmpeg "
                "%.1f fps, ratio %.2f (goal >= 0.9: %s)\n",
                kExportSlots, kExportSegment, kExportSlots * kExportSegment, editorFps, ffmpegFps, ratio,
                verdict(ratio >= 0.9));
    std::printf("    CPU, the least of each: editor %.2f s, ffmpeg %.2f s, ratio %.2f\n", editorCpu, ffmpegCpu,
                editorCpu > 0 ? ffmpegCpu / editorCpu : 0.0);
    std::printf("    of the editor's %.2f s, CPU by thread: %s\n", best->seconds,
                describeThreads(best->threads, 6).c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // `a`, `b`, `c`, `d` or several: only those cases (c runs with a).
    const std::string only = argc > 1 ? argv[1] : "abcd";
    const auto runs = [&](char c) { return only.find(c) != std::string::npos; };
    const std::string home = bench::makeHome("editor_screen");
    if (home.empty()) return 1;
    fnd::RunLoop::main();
    const auto material = makeMaterial(home);
    if (!material) return 1;
    if (!pinToOneCore()) std::printf("(not pinned to one core)\n");
    bool ok = true;
    {
        Host host;
        if (runs('a') || runs('c')) {
            auto opened = runOpenings(host, *material);
            ok = opened != nullptr;
            if (runs('c')) ok = runTicks(opened) && ok;
            closeEditor(host, opened);
        }
        if (runs('b')) ok = runSync(host, *material) && ok;
        if (runs('d')) ok = runExport(host, *material, home) && ok;
    }
    if (auto kernel = VEKernel::defaultKernel()) kernel->cancelFilmExport();
    fnd::RunLoop::main().runUntilIdle();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return ok ? 0 : 1;
}
