// The video data separator on arbitrary access units.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "video/ZYRVideoDataSeparator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto separator = std::make_shared<ZYRVideoDataSeparator>();
    // Units with the delimiter in front reach the segment search.
    std::vector<std::uint8_t> unit = {0x00, 0x00, 0x00, 0x01, 0x09, 0x10};
    unit.insert(unit.end(), data, data + size);
    separator->separatorData(unit.data(), int(unit.size()));
    std::vector<std::uint8_t> raw(data, data + size);
    separator->separatorData(raw.data(), int(raw.size()));
    int n = int(size > 4096 ? 4096 : size);
    separator->transferData(raw.data(), &n);
    return 0;
}
