#pragma once
// One module's version entry. A fresh entry has every field 0 or absent.

#include <cstdint>
#include <optional>
#include <string>

class ZYRVersion {
public:
    ZYRVersion() = default;

    std::uint32_t type() const { return type_; }  // the module's device type; 2 is the application
    void setType(std::uint32_t type) { type_ = type; }
    std::uint8_t subType() const { return subType_; }  // the module's index
    void setSubType(std::uint8_t subType) { subType_ = subType; }

    const std::optional<std::string>& hardwareVersion() const { return hardwareVersion_; }
    void setHardwareVersion(std::optional<std::string> v) { hardwareVersion_ = std::move(v); }
    const std::optional<std::string>& firmwareVersion() const { return firmwareVersion_; }
    void setFirmwareVersion(std::optional<std::string> v) { firmwareVersion_ = std::move(v); }
    const std::optional<std::string>& loaderVersion() const { return loaderVersion_; }
    void setLoaderVersion(std::optional<std::string> v) { loaderVersion_ = std::move(v); }
    const std::optional<std::string>& firmwareBuildVersion() const { return firmwareBuildVersion_; }
    void setFirmwareBuildVersion(std::optional<std::string> v) { firmwareBuildVersion_ = std::move(v); }
    const std::optional<std::string>& loaderBuildVersion() const { return loaderBuildVersion_; }
    void setLoaderBuildVersion(std::optional<std::string> v) { loaderBuildVersion_ = std::move(v); }

    // "firmwareVersion.firmwareBuildVersion" (four fields, 03.00.00.11), as
    // every check compares it; nullopt when either part is missing.
    std::optional<std::string> fullFirmwareVersion() const;
    // "loaderVersion.loaderBuildVersion"; nullopt when either part is missing.
    std::optional<std::string> fullLoaderVersion() const;
    // Only a record with both firmware parts takes part in a check (the
    // application's own entry carries no build part and is skipped).
    bool takesPartInCheck() const { return firmwareVersion_ && firmwareBuildVersion_; }

    // The columns of the published version list: "m%02d%02d" of type and
    // subType (m0100 camera, m1201 the second ESC); the flight controller
    // (type 3) has "m0305" for its loader and "m0306" for its firmware.
    std::string moduleKey() const;
    std::string firmwareModuleKey() const;
    std::string loaderModuleKey() const;
    static constexpr std::uint32_t kFlightControllerType = 3;

    std::string description() const;

private:
    std::uint32_t type_ = 0;
    std::uint8_t subType_ = 0;
    std::optional<std::string> hardwareVersion_;
    std::optional<std::string> firmwareVersion_;
    std::optional<std::string> loaderVersion_;
    std::optional<std::string> firmwareBuildVersion_;
    std::optional<std::string> loaderBuildVersion_;
};
