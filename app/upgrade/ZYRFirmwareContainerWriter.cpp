/*
 * Builds a container in memory: one pass over the entries writes the table, a later one appends
 * the images in the same order, so each offset is computed ahead of the bytes it points to. The
 * limits are tested before any output is made, and an empty result means refusal. The file variant
 * can rely on that, because even a container without entries has 49 bytes.
 */
#include "app/upgrade/ZYRFirmwareContainerWriter.h"

#include <cstring>
#include <limits>

#include "crypto/Md5.h"
#include "fnd/Files.h"

fnd::Data ZYRWriteFirmwareContainer(const std::vector<ZYRFirmwareContainerEntry>& entries) {
    const std::size_t count = entries.size();
    if (count > kZYRFirmwareMaxEntryCount) return {};
    // Summed in 64 bits, so the 32-bit limit below is compared with the true total and not a
    // wrapped one.
    std::uint64_t total = ZYRFirmwareHeaderLength(count) + kZYRFirmwareCRCSize;
    for (const auto& e : entries) {
        if (e.image.size() > kZYRFirmwareMaxImageSize) return {};  // no reader would take it
        total += e.image.size();
    }
    // Offsets and lengths are 32-bit: the whole container must be addressable by them.
    if (total > std::numeric_limits<std::uint32_t>::max()) return {};
    const std::size_t headerLength = ZYRFirmwareHeaderLength(count);
    ZYRFirmwareFileHeader header{};
    header.mMagicNumber = kZYRFirmwareMagicNumber;
    header.mFormatVersion = 1;
    header.mHeaderLength = static_cast<std::uint16_t>(headerLength + kZYRFirmwareCRCSize);
    std::memcpy(header.mManufacturerName, "ZYR", 3);
    header.mFirmwareItemCount = static_cast<std::uint16_t>(count);

    fnd::Data out;
    out.append(&header, sizeof header);
    // With two entries the first image starts at 47 + 72 + 2 = 121; if it has 100 bytes, the
    // second starts at 221.
    std::uint64_t offset = headerLength + kZYRFirmwareCRCSize;
    for (const auto& e : entries) {
        ZYRFirmwareEntry entry{};
        entry.mModuleIdentifier = e.moduleId;
        entry.mTypeFlag = e.typeFlag;
        entry.mPriority = e.priority;
        std::memcpy(entry.mVersion, e.version.data(), 4);
        entry.mDataOffset = static_cast<std::uint32_t>(offset);
        entry.mDataLength = static_cast<std::uint32_t>(e.image.size());
        entry.mDataOriginLength = e.originLength.value_or(static_cast<std::uint32_t>(e.image.size()));
        // Digests the image as stored, which is what the parser reads back and compares.
        const auto digest = crypto::md5(e.image.view());
        std::memcpy(entry.mMD5, digest.data(), digest.size());
        out.append(&entry, sizeof entry);
        offset += e.image.size();
    }
    // Must run when the output holds the header and the full table but no image yet. The low byte
    // goes first, as readHeaderCRC expects.
    const std::uint16_t crc = ZYRFirmwareHeaderCRC(out.view());
    out.append(static_cast<std::uint8_t>(crc & 0xFF));
    out.append(static_cast<std::uint8_t>(crc >> 8));
    for (const auto& e : entries) out.append(e.image.view());
    return out;
}

bool ZYRWriteFirmwareContainerFile(const std::string& path, const std::vector<ZYRFirmwareContainerEntry>& entries) {
    const fnd::Data container = ZYRWriteFirmwareContainer(entries);
    return !container.empty() && fnd::files::writeAtomically(path, container.view());
}
