// The media download of a 32 MiB clip from the emulator's camera, in
// process, through the real loopback USB link (the application's service
// manager on ports the system picks, the emulator connected to it): the
// real download session from its start to its end (state 7), the transfer
// from the accepted announcement to the whole file (its state 4), the
// resends the camera heard (none on a clean link), the resident size before
// and after, and the main thread's time per data piece in the transfer's
// listener (its copy and queue push), as a median.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "bench/ResidentMemory.h"
#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRMidware/ZYRComm/ZYRVideoSink.h"
#include "fnd/Clock.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/RunLoop.h"
#include "fnd/Singleton.h"
#include "media/ZYRPlayBackDownloadFileSession.h"
#include "media/ZYRPlayBackDownloader.h"
#include "protocol/ZYRPackCommandSink.h"
#include "protocol/ZYRPackManager.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorCamera.h"
#include "tools/emulator/protocol/EmulatorCard.h"
#include "tools/emulator/protocol/EmulatorControlRecord.h"
#include "tools/emulator/protocol/EmulatorPlayback.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/src/Emulator.h"

namespace {

// 33,554,432 bytes, which the decimal MB/s figures below count as 33.55 MB.
constexpr std::size_t kDownloadBytes = 32u << 20;


// The listener's time per piece, kept from the main thread.
std::vector<std::int64_t>& downloadPieceNanos() {
    static std::vector<std::int64_t> nanos;
    return nanos;
}
// A plain function, since it is handed over as the session's piece timer; the samples therefore go
// to a static vector. There is no lock, so calls must come from one thread.
void downloadRecordPiece(std::int64_t nanoseconds) { downloadPieceNanos().push_back(nanoseconds); }

// Drops the video bytes, so that no decoding or storing of video adds to the measured work.
class DownloadNullVideo final : public ZYRVideoSink {
public:
    void push(const std::uint8_t*, int) override {}
};

// The figures of one iteration. ok stays false until the end states have been checked, and the
// times mean something only when it is true.
struct DownloadRun {
    double sessionSeconds = 0;   // start to state 7
    double transferSeconds = 0;  // the accepted announcement to the whole file
    std::size_t resends = 0;
    long rssBeforeKiB = 0, rssAfterKiB = 0, rssPeakKiB = 0;
    double pieceMedianMicros = 0;
    std::size_t pieces = 0;
    bool ok = false;
};

// Runs the main loop until `done`, at most `seconds`; samples the resident size.
bool downloadPumpUntil(const std::function<bool()>& done, double seconds, long& peakKiB) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int turns = 0;
    // The condition is tested before the deadline, so one that already holds returns true without
    // turning the loop. A condition that is constantly false makes this a plain wait that keeps
    // the main loop running and returns false.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        fnd::RunLoop::main().runUntil(fnd::Clock::monotonicNow() + 1000);
        // Sampled on every 64th turn to keep its cost low; a peak between two samples can be
        // missed.
        if (++turns % 64 == 0) peakKiB = std::max(peakKiB, bench::residentKiB());
    }
    return true;
}

// Sets up the card, the service manager and the emulator once, then downloads the same clip in
// each iteration. Only the transfer counts as iteration time; connecting, changing modes and
// settling stay outside it.
void BM_Download32MiBFromEmulator(benchmark::State& state) {
    fnd::setConsoleEnabled(false);
    fnd::RunLoop::main();
    const std::string root =
        (std::filesystem::temp_directory_path() / ("download-bench-" + std::to_string(::getpid()))).string();
    const std::string cardFolder = root + "/card";
    std::filesystem::create_directories(cardFolder);
    std::filesystem::create_directories(root + "/home");
    // Set before the manager and the downloader exist, so that the container paths they ask for
    // lie under the temporary root.
    fnd::container::setHome(root + "/home");
    {
        // The block frees this 32 MiB buffer before any resident size is read. The fixed seed
        // makes the clip the same on every run.
        fnd::Data clip(kDownloadBytes);
        std::mt19937 rng(5);
        for (std::size_t i = 0; i < kDownloadBytes; ++i) clip.mutableBytes()[i] = static_cast<std::uint8_t>(rng());
        if (!fnd::files::writeAtomically(cardFolder + "/ZYR_0001.MP4", clip.view())) {
            state.SkipWithError("cannot write the card");
            return;
        }
    }
    auto card = emulator::EmulatorCard::open(cardFolder);
    // Exactly one clip must be found, matching the download count of 1 requested below.
    if (!card || card->count() != 1) {
        state.SkipWithError("cannot open the card");
        return;
    }

    ZYRServiceManager::Configuration config;
    // Port 0 lets the system pick a free port. The real numbers exist only after startListen,
    // which is why the emulator's options read them through boundPort.
    config.usbPort = 0;
    config.usbVideoPort = 0;
    // The defaults are put in place before this function first asks for the shared manager.
    ZYRServiceManager::setDefaultConfiguration(config);
    auto manager = ZYRServiceManager::sharedInstance();
    manager->setServiceType(0);
    auto packs = ZYRPackManager::sharedInstance();
    auto toPacks = std::make_shared<ZYRPackCommandSink>(packs);  // held weakly by the manager
    manager->setCommandsDelegate(toPacks);
    auto video = std::make_shared<DownloadNullVideo>();
    manager->setVideoSink(video);
    manager->startListen();

    auto device = std::make_shared<emulator::EmulatorProtocolDevice>();
    auto table = emulator::EmulatorParameterTable::create();
    emulator::installParameterTable(*device, table);
    auto control = emulator::EmulatorControlRecord::install(*device, table);
    emulator::EmulatorOptions options;
    options.commandPort = manager->usbService()->usbServer()->boundPort();
    options.videoPort = manager->usbVideoService()->usbServer()->boundPort();
    options.usb = true;
    options.accessory = false;
    options.retrySeconds = 0.02;
    auto emu = std::make_unique<emulator::Emulator>(options, device);
    auto playback = emulator::EmulatorPlayback::install(*device, control->camera(), card, *emu);
    long peak = 0;
    // Waits up to 10 s for both sides: the manager must report the connection and the emulator's
    // video channel must be greeted.
    if (!emu->start() || !downloadPumpUntil(
                             [&] {
                                 return manager->hasStatus(ZYRServiceStatusBit::isConnected) &&
                                        emu->isChannelGreeted(emulator::Channel::Video);
                             },
                             10, peak)) {
        state.SkipWithError("the emulator did not connect");
        return;
    }
    playback->perform("download-mode-delay 0");

    DownloadRun last;
    std::vector<double> rates;
    for (auto _ : state) {
        DownloadRun run;
        control->camera().setWorkMode(emulator::EmulatorCamera::kWorkModePlayback);
        downloadPumpUntil([] { return false; }, 0.3, peak);  // the status push says playback
        // Clears what an earlier iteration left in the documents folder, so that each one starts
        // alike.
        fnd::files::remove(fnd::container::documentsPath());
        downloadPieceNanos().clear();
        // Reserved ahead so that the vector need not reallocate while pieces are being timed; the
        // 64 spare places leave room for extra pieces.
        downloadPieceNanos().reserve(kDownloadBytes / emulator::EmulatorPlayback::kPieceBytes + 64);
        ZYRPlayBackDownloadFileSession::setPieceTimer(downloadRecordPiece);
        // The playback's list of resends grows over all iterations, so a run's own number is the
        // difference from this count.
        const std::size_t resendsBefore = playback->resends().size();
        run.rssBeforeKiB = bench::residentKiB();
        run.rssPeakKiB = run.rssBeforeKiB;

        auto downloader = ZYRPlayBackDownloader::create();
        downloader->setNeedDownloadCount(1);
        const auto started = std::chrono::steady_clock::now();
        downloader->startDownloadSession();
        // Holding the session here keeps it alive, so its final state can still be read after the
        // downloader has ended.
        std::shared_ptr<ZYRPlayBackDownloadFileSession> transfer;
        std::chrono::steady_clock::time_point accepted, whole;
        const bool ended = downloadPumpUntil(
            [&] {
                // The first poll that finds a current file session sets the start time, so it can
                // lag the real acceptance by up to one loop turn.
                if (!transfer && (transfer = downloader->currentDownloadFileSession()))
                    accepted = std::chrono::steady_clock::now();
                // A default time point means not yet set, so the end is stamped only once. The >=
                // also catches a session that passed the downloaded state between two polls.
                if (transfer && whole == std::chrono::steady_clock::time_point{} &&
                    transfer->state() >= DownloadFileSessionStateDownloaded)
                    whole = std::chrono::steady_clock::now();
                // Failure and mode timeout end the wait too, rather than using up the 120 s;
                // run.ok tells them from success afterwards.
                const auto s = downloader->state();
                return s == PlayBackDownloaderStateFinished || s == PlayBackDownloaderStateFailed ||
                       s == PlayBackDownloaderStateModeTimeout;
            },
            120, run.rssPeakKiB);
        const auto finished = std::chrono::steady_clock::now();
        ZYRPlayBackDownloadFileSession::setPieceTimer(nullptr);
        run.ok = ended && downloader->state() == PlayBackDownloaderStateFinished && transfer &&
                 transfer->state() == DownloadFileSessionStateSaved;
        // Both references go before the settling wait, so that the resident size after the run
        // does not include objects held only by them.
        downloader.reset();
        transfer.reset();
        downloadPumpUntil([] { return false; }, 0.3, peak);  // the camera back in playback
        run.rssAfterKiB = bench::residentKiB();
        // Checked before the times are computed, since accepted and whole may be unset after a
        // failed run. The break still leads through the teardown below.
        if (!run.ok) {
            state.SkipWithError("the download did not end in 7 with the file saved");
            break;
        }
        run.sessionSeconds = std::chrono::duration<double>(finished - started).count();
        run.transferSeconds = std::chrono::duration<double>(whole - accepted).count();
        run.resends = playback->resends().size() - resendsBefore;
        auto& nanos = downloadPieceNanos();
        run.pieces = nanos.size();
        if (!nanos.empty()) {
            // Only the middle element needs its sorted place, so a full sort is avoided. With an
            // even count this is the upper middle one: index 2 of 4.
            std::nth_element(nanos.begin(), nanos.begin() + static_cast<std::ptrdiff_t>(nanos.size() / 2), nanos.end());
            run.pieceMedianMicros = static_cast<double>(nanos[nanos.size() / 2]) / 1000.0;
        }
        // In decimal megabytes: 33.55 MB in 1.5 s gives 22.4 MB/s.
        rates.push_back(static_cast<double>(kDownloadBytes) / 1e6 / run.transferSeconds);
        state.SetIterationTime(run.transferSeconds);
        last = run;
        std::printf("download: 32 MiB in %.2f s, %.1f MB/s (goal >= 20), resends %zu, RSS %+.1f MiB (peak %+.1f), "
                    "main thread per piece %.2f us median (goal <= 3) over %zu pieces; session start to 7 %.2f s\n",
                    run.transferSeconds, rates.back(), run.resends,
                    static_cast<double>(run.rssAfterKiB - run.rssBeforeKiB) / 1024.0,
                    static_cast<double>(run.rssPeakKiB - run.rssBeforeKiB) / 1024.0, run.pieceMedianMicros, run.pieces,
                    run.sessionSeconds);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kDownloadBytes));
    // These counters describe the last successful run, not a mean. Without one, transferSeconds is
    // still 0 and the rate is given as 0 instead of dividing by it.
    state.counters["MB_per_s"] = last.transferSeconds > 0 ? static_cast<double>(kDownloadBytes) / 1e6 / last.transferSeconds : 0;
    state.counters["resends"] = static_cast<double>(last.resends);
    state.counters["rss_growth_KiB"] = static_cast<double>(last.rssAfterKiB - last.rssBeforeKiB);
    state.counters["piece_us_median"] = last.pieceMedianMicros;

    // The emulator stops first, while the manager still listens; the table's push sink is cleared
    // before the device is released.
    emu->stop();
    emu.reset();
    table->setPushSink(nullptr);
    playback.reset();
    control.reset();
    device.reset();
    manager->stopListen();
    // The link threads close their streams after the stop; their singletons
    // go before the process ends.
    downloadPumpUntil([] { return false; }, 0.3, peak);
    // The local references are dropped before the registry is reset, so that they do not keep the
    // singletons alive past it. The loop then runs what is still queued before the folder is
    // deleted.
    manager.reset();
    packs.reset();
    toPacks.reset();
    fnd::SingletonRegistry::instance().resetAll();
    fnd::RunLoop::main().runUntilIdle();
    std::filesystem::remove_all(root);
}
// Three downloads share one setup, and the reported time is the transfer time handed to
// SetIterationTime.
BENCHMARK(BM_Download32MiBFromEmulator)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
