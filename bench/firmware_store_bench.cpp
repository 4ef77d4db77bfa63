// Listing a firmware store of large containers: the store lists file sizes
// and each pack reads only its header, so resident memory stays flat however
// large the images are. The store holds 8 sparse containers of 256 MiB, each
// with 16 entries of 16 MiB.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/ResidentMemory.h"
#include "app/upgrade/ZYRFirmwareContainerWriter.h"
#include "app/upgrade/ZYRFirmwareManager.h"
#include "fnd/Container.h"
#include "fnd/Files.h"

namespace {

constexpr int kContainers = 8;
constexpr int kEntriesPerContainer = 16;
constexpr std::uint32_t kImageBytes = 16u << 20;


// The header of a container whose images follow as zeros, grown to its full
// size as a sparse file (the images are never written, so never resident).
bool writeSparseContainer(const std::string& path) {
    std::vector<ZYRFirmwareContainerEntry> entries(kEntriesPerContainer);
    for (int i = 0; i < kEntriesPerContainer; ++i) entries[i].moduleId = static_cast<std::uint8_t>(i + 1);
    // One small image per entry gives the header; the lengths are then set to 16 MiB each.
    for (auto& e : entries) e.image = fnd::Data(1);
    fnd::Data container = ZYRWriteFirmwareContainer(entries);
    const std::size_t headerEnd = ZYRFirmwareHeaderLength(kEntriesPerContainer) + kZYRFirmwareCRCSize;
    for (int i = 0; i < kEntriesPerContainer; ++i) {
        ZYRFirmwareEntry entry;
        std::uint8_t* at = container.mutableBytes() + kZYRFirmwareFileHeaderSize + i * kZYRFirmwareEntrySize;
        std::memcpy(&entry, at, sizeof entry);
        entry.mDataOffset = static_cast<std::uint32_t>(headerEnd + std::size_t(i) * kImageBytes);
        entry.mDataLength = entry.mDataOriginLength = kImageBytes;
        std::memcpy(at, &entry, sizeof entry);
    }
    container.resize(headerEnd);
    const std::uint16_t crc = ZYRFirmwareHeaderCRC(container.subdata(0, headerEnd - 2).view());
    container[headerEnd - 2] = static_cast<std::uint8_t>(crc & 0xFF);
    container[headerEnd - 1] = static_cast<std::uint8_t>(crc >> 8);
    if (!fnd::files::writeAtomically(path, container.view(), false)) return false;
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) return false;
    const bool grown = ::ftruncate(fd, static_cast<off_t>(headerEnd + std::size_t(kEntriesPerContainer) * kImageBytes)) == 0;
    ::close(fd);
    return grown;
}

void BM_ListStoreOfLargeContainers(benchmark::State& state) {
    std::string home = (std::filesystem::temp_directory_path() / "zyrbench-XXXXXX").string();
    if (!mkdtemp(home.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    fnd::container::setHome(home);
    for (int i = 0; i < kContainers; ++i)
        if (!writeSparseContainer(fnd::files::join(ZYRFirmwareManager::firmwaresDirectory(),
                                                   "pack-" + std::to_string(i) + ".bin"))) {
            state.SkipWithError("cannot write the store");
            return;
        }
    auto manager = ZYRFirmwareManager::create();
    const long before = bench::residentKiB();
    long peak = before;
    std::size_t entries = 0;
    std::uint64_t storeBytes = 0;
    for (auto _ : state) {
        entries = 0;
        storeBytes = 0;
        for (const auto& pack : manager->getFirmwarePacks()) {
            storeBytes += pack->firmwarePackSize();
            if (const auto list = pack->getSplitedFirmwareList()) entries += list->size();
        }
        peak = std::max(peak, bench::residentKiB());
    }
    if (entries != std::size_t(kContainers) * kEntriesPerContainer) state.SkipWithError("entries missing");
    state.counters["entries"] = double(entries);
    state.counters["store_MiB"] = double(storeBytes) / (1 << 20);
    state.counters["rss_before_KiB"] = double(before);
    state.counters["rss_growth_KiB"] = double(peak - before);
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_ListStoreOfLargeContainers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
