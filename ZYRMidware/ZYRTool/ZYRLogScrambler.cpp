/*
 * Turns bytes into 16-bit codes through a table built once from a seeded generator. The same
 * generator first fills the table and then picks entries, so a byte repeated in the input may get
 * different codes.
 */
#include "ZYRMidware/ZYRTool/ZYRLogScrambler.h"

#include <memory>

#include "ZYRMidware/ZYRTool/ZYRStringTool.h"
#include "fnd/Files.h"

ZYRLogScrambler& ZYRLogScrambler::shared(const std::string& firstPath) {
    static ZYRLogScrambler scrambler(seedForPath(firstPath));
    return scrambler;
}

std::uint32_t ZYRLogScrambler::seedForPath(const std::string& path) {
    return md5Hash(fnd::files::deletingPathExtension(fnd::files::lastPathComponent(path)));
}

ZYRLogScrambler::ZYRLogScrambler(std::uint32_t seed) : generator_(seed) {
    auto taken = std::make_unique<std::array<bool, 65536>>();
    taken->fill(false);
    // The 256 rows of 256 entries use up all 65536 codes, so the search below finds a free one
    // even for the last entry, and byteOf_ ends with no gaps.
    for (unsigned row = 0; row < 256; ++row) {
        for (unsigned entry = 0; entry < 256; ++entry) {
            auto code = static_cast<std::uint16_t>(generator_() & 0xFFFFu);
            // Next free code upwards, wrapping.
            while ((*taken)[code]) code = static_cast<std::uint16_t>(code + 1);
            (*taken)[code] = true;
            table_[row][entry] = code;
            byteOf_[code] = static_cast<std::uint8_t>(row);
        }
    }
}

std::vector<std::uint8_t> ZYRLogScrambler::scramble(const std::vector<std::uint8_t>& bytes) {
    // Each byte advances the shared generator, so concurrent callers must take turns.
    std::lock_guard lock(mutex_);
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        const std::uint16_t c = table_[byte][generator_() % 256u];
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}
