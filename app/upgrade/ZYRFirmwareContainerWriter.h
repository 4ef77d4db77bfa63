#pragma once
// Writes firmware containers (tools/firmware-pack and tests): the header with
// its check value, the entry table, then the images one after the other.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/upgrade/ZYRFirmwareFormat.h"
#include "fnd/Data.h"

struct ZYRFirmwareContainerEntry {
    std::uint8_t moduleId = 0;
    std::uint8_t typeFlag = 0;
    std::uint8_t priority = 0;
    std::array<std::uint8_t, 4> version{};
    fnd::Data image;
    // Length before compression; the image's length when unset.
    std::optional<std::uint32_t> originLength;
};

// The whole container: header, entries, check value, images. Empty when it
// cannot be written as one (more than 65535 entries, an image over
// kZYRFirmwareMaxImageSize, past 4 GiB).
fnd::Data ZYRWriteFirmwareContainer(const std::vector<ZYRFirmwareContainerEntry>& entries);
// The same written to a file (atomically); false when it cannot be written.
bool ZYRWriteFirmwareContainerFile(const std::string& path, const std::vector<ZYRFirmwareContainerEntry>& entries);
