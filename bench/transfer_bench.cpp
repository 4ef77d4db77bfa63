// The application-driven firmware transfer of a 16 MiB image to the
// emulator's ground converter, in process: how long it takes, and that the
// resident size stays flat while the blocks go (each block is cut from the
// image's bytes; the image is never copied).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "bench/ResidentMemory.h"
#include "app/upgrade/ZYRFirmware.h"
#include "app/upgrade/ZYRFirmwareContainerWriter.h"
#include "app/upgrade/ZYRFirmwarePack.h"
#include "app/upgrade/ZYRUpgradeManager.h"
#include "fnd/Console.h"
#include "fnd/RunLoop.h"
#include "protocol/ZYRPackManager.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/protocol/EmulatorTransfer.h"

namespace {


class IntoConverter final : public ZYRPackWriter {
public:
    explicit IntoConverter(emulator::EmulatorProtocolDevice& d) : device_(d) {}
    bool writePackData(const fnd::Data& frame) override {
        device_.commandBytesFromApp(frame.view());
        return true;
    }

private:
    emulator::EmulatorProtocolDevice& device_;
};

// Samples the resident size before each block once the image is loaded.
struct TransferWatch final : ZYRUpgradeManagerDelegate {
    long lowKiB = -1, highKiB = -1;
    bool ended = false, failed = false;
    std::function<void()> onBlock;
    void upgradeManagerDidUpgradModule(ZYRUpgradeManager&, const std::shared_ptr<ZYRFirmware>&, std::int32_t) override {
        if (onBlock) onBlock();
        const long kib = bench::residentKiB();
        if (lowKiB < 0 || kib < lowKiB) lowKiB = kib;
        if (kib > highKiB) highKiB = kib;
    }
    void upgradeManagerDidEndUpgradeModuleWithError(ZYRUpgradeManager&, const std::optional<fnd::Error>& e) override {
        ended = true;
        failed = e.has_value();
    }
};

void BM_Transfer16MiBToEmulator(benchmark::State& state) {
    fnd::setConsoleEnabled(false);
    fnd::RunLoop::main();
    const std::size_t size = 16u << 20;
    fnd::Data image(size);
    std::mt19937 rng(7);
    for (std::size_t i = 0; i < size; ++i) image.mutableBytes()[i] = static_cast<std::uint8_t>(rng());
    const std::string folder = std::filesystem::temp_directory_path() / ("transfer-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/image.bin";
    ZYRFirmwareContainerEntry entry;
    entry.moduleId = 3;
    entry.image = std::move(image);
    if (!ZYRWriteFirmwareContainerFile(path, {entry})) {
        state.SkipWithError("cannot write the container");
        return;
    }
    entry.image = {};

    auto device = std::make_shared<emulator::EmulatorProtocolDevice>();
    device->setRunLoop(fnd::RunLoop::mainShared());
    auto converter = emulator::EmulatorTransfer::install(*device);
    converter->setBlockSize(emulator::EmulatorTransfer::kMaxBlockSize);
    auto packs = ZYRPackManager::sharedInstance();
    packs->setPackWriter(std::make_shared<IntoConverter>(*device));
    device->setOutput([packs](const fnd::Data& f) { packs->receiveCommandData(f); });

    long growthKiB = 0, blocks = 0;
    for (auto _ : state) {
        auto manager = ZYRUpgradeManager::create();
        auto watch = std::make_shared<TransferWatch>();
        manager->setDelegate(watch);
        // The emulated device logs every request it gets; that log is not the transfer's.
        watch->onBlock = [&device] { device->clearRequests(); };
        auto pack = std::make_shared<ZYRFirmwarePack>();
        pack->setFirmwarePackURL(path);
        manager->startUpgradeWithFirmwarePack(pack);
        while (!watch->ended) fnd::RunLoop::main().runUntilIdle();
        if (watch->failed || converter->state().finishResult != 0) {
            state.SkipWithError("the converter did not get the image whole");
            break;
        }
        growthKiB = std::max(growthKiB, watch->highKiB - watch->lowKiB);
        blocks = converter->state().blocks;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
    state.counters["blocks"] = static_cast<double>(blocks);
    // Resident growth between the first and the last block (KiB): flat means
    // no copy of the image per block and nothing kept per block.
    state.counters["rss_growth_KiB"] = static_cast<double>(growthKiB);
    packs->setPackWriter(nullptr);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Transfer16MiBToEmulator)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
