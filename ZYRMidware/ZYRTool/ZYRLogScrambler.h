#pragma once
// The code table of scrambled log files: every byte value has a row of 256
// distinct 16-bit codes, and every code belongs to exactly one row. A byte
// is written as the code of its row at an entry the generator picks, so a
// reader needs the same seed (the MD5 hash of the first scrambled file's
// name without folder and extension) to rebuild the table.

#include <array>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <vector>

class ZYRLogScrambler {
public:
    // Built once per process, on the first scrambled write, from that
    // write's file; later writes to any file reuse it.
    static ZYRLogScrambler& shared(const std::string& firstPath);
    // The seed of a file: md5Hash of its name without folder and extension.
    static std::uint32_t seedForPath(const std::string& path);

    explicit ZYRLogScrambler(std::uint32_t seed);

    // Each byte becomes a 16-bit little-endian code.
    std::vector<std::uint8_t> scramble(const std::vector<std::uint8_t>& bytes);
    // The byte a code stands for.
    std::uint8_t byteForCode(std::uint16_t code) const { return byteOf_[code]; }
    std::uint16_t code(std::uint8_t byte, std::uint8_t entry) const { return table_[byte][entry]; }

private:
    std::mutex mutex_;
    std::mt19937 generator_;
    std::array<std::array<std::uint16_t, 256>, 256> table_{};
    std::array<std::uint8_t, 65536> byteOf_{};
};
