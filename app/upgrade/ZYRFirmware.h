#pragma once
// One firmware image of a container: made from its 36-byte entry. The bytes
// themselves stay in the container until the pack reads them (`data` is
// empty until someone sets it).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/upgrade/ZYRFirmwareFormat.h"
#include "fnd/Data.h"

class ZYRFirmware {
public:
    explicit ZYRFirmware(const ZYRFirmwareEntry& entry);
    // initWithFirmwareItem: from the 36 entry bytes; nullptr for any other length.
    static std::shared_ptr<ZYRFirmware> initWithFirmwareItem(fnd::ByteView entryBytes);

    // A nibble of the type flag: 1 gives 1, any other value 0.
    static std::uint8_t encryptionTypeOfFirmware(std::uint8_t nibble);
    static std::uint8_t compressionTypeOfFirmware(std::uint8_t nibble);

    std::uint8_t moduleId() const { return moduleId_; }
    std::uint8_t encryptionType() const { return encryptionType_; }
    std::uint8_t compressionType() const { return compressionType_; }
    std::uint8_t priority() const { return priority_; }
    // "%d.%d.%d.%d" of the four version bytes in order.
    const std::string& firmwareVersion() const { return firmwareVersion_; }
    std::uint32_t offset() const { return offset_; }
    std::uint32_t firmwareSize() const { return firmwareSize_; }
    std::uint32_t originLength() const { return originLength_; }
    const ZYRFirmwareMD5& md5() const { return md5_; }
    // Always 0 for an image of a container.
    int firmwareType() const { return 0; }

    const fnd::Data& data() const { return data_; }
    void setData(fnd::Data data) { data_ = std::move(data); }

private:
    std::uint8_t moduleId_ = 0;
    std::uint8_t encryptionType_ = 0;
    std::uint8_t compressionType_ = 0;
    std::uint8_t priority_ = 0;
    std::string firmwareVersion_;
    std::uint32_t offset_ = 0;
    std::uint32_t firmwareSize_ = 0;
    std::uint32_t originLength_ = 0;
    ZYRFirmwareMD5 md5_{};
    fnd::Data data_;
};
