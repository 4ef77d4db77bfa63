/*
 * Reads a pack's container through a new parser for each call, so nothing is cached in between.
 * The URL field is used as a local path, which suits stored packs.
 */
#include "app/upgrade/ZYRFirmwarePack.h"

#include "app/upgrade/ZYRFirmwareParser.h"

std::optional<std::vector<std::shared_ptr<ZYRFirmware>>> ZYRFirmwarePack::getSplitedFirmwareList() const {
    if (firmwarePackURL_.empty()) return std::nullopt;
    return ZYRFirmwareParser(firmwarePackURL_).getSplitedFirmwareList();
}

std::optional<fnd::Data> ZYRFirmwarePack::dataOfFirmware(const ZYRFirmware& firmware) const {
    if (firmwarePackURL_.empty()) return std::nullopt;
    return ZYRFirmwareParser(firmwarePackURL_).dataOfFirmware(firmware);
}
