#pragma once
// One module's entry of the package summary (ZYRTotalPackage): its device
// type and index and its firmware version, archived as "typeID", "deviceID"
// (integers) and "firmwareVersion".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fnd/Value.h"

class ZYRSubPackage {
public:
    std::uint8_t typeID() const { return typeID_; }
    void setTypeID(std::uint8_t v) { typeID_ = v; }
    std::uint8_t deviceID() const { return deviceID_; }
    void setDeviceID(std::uint8_t v) { deviceID_ = v; }
    const std::optional<std::string>& firmwareVersion() const { return firmwareVersion_; }
    void setFirmwareVersion(std::optional<std::string> v) { firmwareVersion_ = std::move(v); }

    fnd::Dictionary encodeWithCoder() const;
    // Null unless `coded` is a dictionary; values of the wrong kind read as 0 or absent.
    static std::shared_ptr<ZYRSubPackage> initWithCoder(const fnd::Value& coded);

private:
    std::uint8_t typeID_ = 0;
    std::uint8_t deviceID_ = 0;
    std::optional<std::string> firmwareVersion_;
};
