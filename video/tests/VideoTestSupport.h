#pragma once
// Helpers of the video tests: fixtures, Annex-B splitting and an SPS writer.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "fnd/Clock.h"
#include "fnd/Console.h"
#include "fnd/Data.h"
#include "fnd/testing/Testing.h"

namespace videotest {

// A test clock whose waits return after each short slice, so a waiting
// thread always re-checks its own condition (a notification that races a
// slice's time-out is never lost). Time moves only through advance().
class PollingClock final : public fnd::Clock {
public:
    fnd::Micros now() const override { return now_.load(); }
    double wallNow() const override { return 1433124309.120 + fnd::microsToSeconds(now_.load()); }
    bool isManual() const override { return true; }
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, fnd::Micros deadline) override {
        if (now() >= deadline) return false;
        ++waiters_;
        cv.wait_for(lock, std::chrono::microseconds(500));
        --waiters_;
        return now() < deadline;
    }
    void advanceSeconds(double s) { now_ += fnd::secondsToMicros(s); }
    int waiterCount() const { return waiters_.load(); }

private:
    std::atomic<fnd::Micros> now_{1'000'000'000};
    std::atomic<int> waiters_{0};
};

using Bytes = std::vector<std::uint8_t>;

inline constexpr bool kAddressSanitizer = fnd::testing::kAddressSanitizer;

// A "VmHWM:"-style field of /proc/self/status in KiB, or -1.
inline long procStatusKiB(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, field.size(), field) == 0) return std::atol(line.c_str() + field.size());
    return -1;
}

// Starts the peak resident size (VmHWM) afresh from the current one; false
// where the kernel does not allow it.
inline bool resetPeakResidentSize() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return bool(out);
}

inline std::string sourceDir() {
    const char* root = std::getenv("ZYR_SOURCE_DIR");
    if (root && *root) return root;
#ifdef ZYR_VIDEO_SOURCE_DIR
    return ZYR_VIDEO_SOURCE_DIR;
#else
    return ".";
#endif
}

inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline Bytes fixture(const std::string& name) { return readFile(sourceDir() + "/video/tests/fixtures/" + name); }

// Access units of a fixture: each begins at a 00 00 00 01 09 delimiter.
inline std::vector<Bytes> accessUnits(const Bytes& s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i + 4 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 0 && s[i + 3] == 1 && (s[i + 4] & 0x1F) == 9)
            starts.push_back(i);
    std::vector<Bytes> out;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : s.size();
        out.emplace_back(s.begin() + std::ptrdiff_t(starts[k]), s.begin() + std::ptrdiff_t(end));
    }
    return out;
}

// NAL units (without start codes) of an Annex-B buffer.
inline std::vector<Bytes> nalUnits(const Bytes& s) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i + 2 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) starts.push_back(i + 3);
    std::vector<Bytes> out;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        std::size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : s.size();
        while (end > starts[k] && s[end - 1] == 0) --end;
        out.emplace_back(s.begin() + std::ptrdiff_t(starts[k]), s.begin() + std::ptrdiff_t(end));
    }
    return out;
}

class BitWriter {
public:
    void bit(unsigned b) {
        if (n_ % 8 == 0) bytes_.push_back(0);
        if (b) bytes_.back() |= std::uint8_t(0x80 >> (n_ % 8));
        ++n_;
    }
    void bits(std::uint64_t v, int count) {
        for (int i = count - 1; i >= 0; --i) bit(unsigned((v >> i) & 1));
    }
    void ue(std::uint32_t v) {
        const std::uint64_t x = std::uint64_t(v) + 1;
        int len = 0;
        while ((x >> len) > 1) ++len;
        bits(0, len);
        bits(x, len + 1);
    }
    void se(int v) { ue(v > 0 ? std::uint32_t(2 * v - 1) : std::uint32_t(-2 * v)); }
    Bytes finish() {
        bit(1);
        while (n_ % 8) bit(0);
        return bytes_;
    }

private:
    Bytes bytes_;
    int n_ = 0;
};

struct SpsOptions {
    int profile = 77;
    int mbWidth = 80, mbHeight = 45;  // in macroblocks
    bool vui = true;
    bool timing = true;
    std::uint32_t numUnitsInTick = 1000;
    std::uint32_t timeScale = 60000;
    int log2MaxFrameNum = 4;
};

// An SPS NAL unit (header byte first, no emulation bytes inserted).
inline Bytes makeSps(const SpsOptions& o) {
    BitWriter w;
    w.bits(0x67, 8);
    w.bits(unsigned(o.profile), 8);
    w.bits(0, 8);
    w.bits(31, 8);
    w.ue(0);                      // sps id
    if (o.profile == 100) {
        w.ue(1);                  // chroma 4:2:0
        w.ue(0);
        w.ue(0);                  // 8 bits
        w.bit(0);                 // transform bypass
        w.bit(0);                 // no scaling matrix
    }
    w.ue(std::uint32_t(o.log2MaxFrameNum - 4));
    w.ue(2);                      // poc type 2
    w.ue(1);                      // ref frames
    w.bit(0);
    w.ue(std::uint32_t(o.mbWidth - 1));
    w.ue(std::uint32_t(o.mbHeight - 1));
    w.bit(1);                     // frame mbs only
    w.bit(1);                     // direct 8x8
    w.bit(0);                     // no crop
    w.bit(o.vui ? 1 : 0);
    if (o.vui) {
        w.bit(0);                 // aspect ratio
        w.bit(0);                 // overscan
        w.bit(0);                 // video signal
        w.bit(0);                 // chroma loc
        w.bit(o.timing ? 1 : 0);
        if (o.timing) {
            w.bits(o.numUnitsInTick, 32);
            w.bits(o.timeScale, 32);
            w.bit(1);
        }
        w.bit(0);                 // nal hrd
        w.bit(0);                 // vcl hrd
        w.bit(0);                 // pic struct
        w.bit(0);                 // bitstream restriction
    }
    return w.finish();
}

inline Bytes withEmulationBytes(const Bytes& raw) {
    Bytes out;
    int zeros = 0;
    for (std::uint8_t b : raw) {
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace videotest
