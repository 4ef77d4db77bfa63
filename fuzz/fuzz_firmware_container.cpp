// Firmware containers come from download servers: any file must list or fail
// cleanly, and no entry may make the reader allocate past the file or read
// outside it. The check value is made right before reading, so the fuzzer
// reaches the entry table and the images behind it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/upgrade/ZYRFirmwareParser.h"
#include "fnd/Files.h"

namespace {

const std::string& containerPath() {
    static const std::string path = [] {
        std::string dir = "/tmp/fuzz-firmware-XXXXXX";
        if (!mkdtemp(dir.data())) std::abort();
        return dir + "/pack.bin";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fnd::Data bytes(data, size);
    if (size >= kZYRFirmwareFileHeaderSize) {
        const std::size_t length = ZYRFirmwareHeaderLength(bytes[44] | (bytes[45] << 8));
        if (size >= length + kZYRFirmwareCRCSize) {
            const std::uint16_t crc = ZYRFirmwareParser::makeCRC(bytes.subdata(0, length).view());
            bytes[length] = static_cast<std::uint8_t>(crc & 0xFF);
            bytes[length + 1] = static_cast<std::uint8_t>(crc >> 8);
        }
    }
    if (!fnd::files::writeAtomically(containerPath(), bytes.view(), false)) std::abort();
    ZYRFirmwareParser parser(containerPath());
    if (const auto list = parser.getSplitedFirmwareList())
        for (const auto& firmware : *list)
            if (const auto image = parser.dataOfFirmware(*firmware))
                if (image->size() != firmware->firmwareSize() || firmware->offset() + image->size() > size)
                    __builtin_trap();
    return 0;
}
