/*
 * Copies one packed table entry into an object of its own, splitting the type flag into its two
 * nibbles and joining the version bytes as text.
 */
#include "app/upgrade/ZYRFirmware.h"

#include <cstring>
#include <string>


// A type flag of 0x10 gives encryption 1 and compression 0; 0x21 gives encryption 0 and
// compression 1, because a nibble of 2 counts as 0.
ZYRFirmware::ZYRFirmware(const ZYRFirmwareEntry& entry)
    : moduleId_(entry.mModuleIdentifier),
      encryptionType_(encryptionTypeOfFirmware(static_cast<std::uint8_t>(entry.mTypeFlag >> 4))),
      compressionType_(compressionTypeOfFirmware(static_cast<std::uint8_t>(entry.mTypeFlag & 0x0F))),
      priority_(entry.mPriority),
      firmwareVersion_(std::to_string(entry.mVersion[0]) + "." + std::to_string(entry.mVersion[1]) + "." +
                       std::to_string(entry.mVersion[2]) + "." + std::to_string(entry.mVersion[3])),
      offset_(entry.mDataOffset),
      firmwareSize_(entry.mDataLength),
      originLength_(entry.mDataOriginLength) {
    std::memcpy(md5_.data(), entry.mMD5, md5_.size());
}

std::shared_ptr<ZYRFirmware> ZYRFirmware::initWithFirmwareItem(fnd::ByteView entryBytes) {
    if (entryBytes.size() != sizeof(ZYRFirmwareEntry)) return nullptr;
    ZYRFirmwareEntry entry;
    // Copied instead of cast, since the view may start at any address; the length test above makes
    // the copy exact.
    std::memcpy(&entry, entryBytes.data(), sizeof entry);
    return std::make_shared<ZYRFirmware>(entry);
}

std::uint8_t ZYRFirmware::encryptionTypeOfFirmware(std::uint8_t nibble) { return nibble == 1 ? 1 : 0; }

std::uint8_t ZYRFirmware::compressionTypeOfFirmware(std::uint8_t nibble) { return nibble == 1 ? 1 : 0; }
