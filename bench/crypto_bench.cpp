// MD5 of a 64 MiB file through crypto::md5OfFile (1 MiB reads) against a
// plain EVP loop over the same bytes in memory, in the same run. The ratio
// counter is the file path's throughput over the in-memory one (goal >= 0.9);
// the resident set before and after the file digests shows it stays flat.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crypto/Md5.h"

namespace {

// 64u << 20 is 67,108,864 bytes. The file and the vector both have this size, so the throughput of
// the two paths can be compared directly.
constexpr std::size_t kFileBytes = 64u << 20;

// Holds the same bytes twice, on disk and in memory, so that both paths digest equal input. The
// vector stays allocated for the whole run and is therefore part of every resident size read here.
struct Sample {
    std::string folder, path;
    std::vector<std::uint8_t> bytes;

    Sample() {
        folder = (std::filesystem::temp_directory_path() / "zyrbench-XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in the string itself, so from here on folder names the
        // directory that was really made.
        if (!mkdtemp(folder.data())) std::abort();
        path = folder + "/image.bin";
        bytes.resize(kFileBytes);
        // A fixed seed gives the same bytes on each run. The top byte is taken because the low
        // bits of such a generator repeat after short periods; the first x is 1025555898, which
        // gives the byte 61.
        std::uint32_t x = 7;
        for (auto& b : bytes) {
            x = x * 1664525u + 1013904223u;
            b = static_cast<std::uint8_t>(x >> 24);
        }
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before anything reads the file.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~Sample() { std::filesystem::remove_all(folder); }
};

// Built on the first call and then shared by the benchmarks; the destructor removes the folder at
// normal exit.
Sample& sample() {
    static Sample s;
    return s;
}

crypto::Md5Digest evpInMemory(const std::vector<std::uint8_t>& bytes) {
    crypto::Md5Digest out{};
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    EVP_DigestUpdate(ctx, bytes.data(), bytes.size());
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx, out.data(), &n);
    EVP_MD_CTX_free(ctx);
    return out;
}

// The second field of statm counts resident pages: 1000 pages of 4096 bytes give 4000 KiB. An
// unreadable file gives 0.
double residentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

template <typename F>
double secondsOf(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Md5OfFile(benchmark::State& state) {
    Sample& s = sample();
    for (auto _ : state) benchmark::DoNotOptimize(crypto::md5OfFile(s.path));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFileBytes));
}
BENCHMARK(BM_Md5OfFile)->Unit(benchmark::kMillisecond);

void BM_EvpInMemory(benchmark::State& state) {
    Sample& s = sample();
    for (auto _ : state) benchmark::DoNotOptimize(evpInMemory(s.bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFileBytes));
}
BENCHMARK(BM_EvpInMemory)->Unit(benchmark::kMillisecond);

// Both in each iteration (alternating, best of each), so the ratio comes from one run.
void BM_FileOverMemoryRatio(benchmark::State& state) {
    Sample& s = sample();
    // Compared before any timing, since a ratio between different results would mean nothing.
    if (crypto::md5OfFile(s.path) != evpInMemory(s.bytes)) {
        state.SkipWithError("the digests differ");
        return;
    }
    double bestFile = 1e9, bestMemory = 1e9;
    const double before = residentKiB();
    double peak = before;
    for (auto _ : state) {
        bestFile = std::min(bestFile, secondsOf([&] { benchmark::DoNotOptimize(crypto::md5OfFile(s.path)); }));
        // Read after the digest has returned, so memory already given back by then does not show.
        peak = std::max(peak, residentKiB());
        bestMemory = std::min(bestMemory, secondsOf([&] { benchmark::DoNotOptimize(evpInMemory(s.bytes)); }));
    }
    // The byte counts are equal, so the throughput ratio is the inverse ratio of times: 100 ms in
    // memory against 110 ms from the file gives 0.91.
    state.counters["ratio"] = bestMemory / bestFile;
    state.counters["rss_before_KiB"] = before;
    state.counters["rss_after_KiB"] = residentKiB();
    state.counters["rss_peak_KiB"] = peak;
}
BENCHMARK(BM_FileOverMemoryRatio)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
