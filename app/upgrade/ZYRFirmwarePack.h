#pragma once
// One firmware pack: a container to download, or one in the store.

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/upgrade/ZYRFirmware.h"
#include "fnd/Data.h"

class ZYRFirmwarePack {
public:
    // packState values.
    static constexpr std::uint32_t kPackStateFromConfig = 0;
    static constexpr std::uint32_t kPackStateStored = 2;

    // nullopt without firmwarePackURL; otherwise a new parser on it and its list.
    std::optional<std::vector<std::shared_ptr<ZYRFirmware>>> getSplitedFirmwareList() const;
    // The same with the parser's image read (MD5-checked).
    std::optional<fnd::Data> dataOfFirmware(const ZYRFirmware& firmware) const;

    // The download address of the container, or its local path once stored.
    const std::string& firmwarePackURL() const { return firmwarePackURL_; }
    void setFirmwarePackURL(std::string url) { firmwarePackURL_ = std::move(url); }
    // The file name in the store.
    const std::string& firmwarePackName() const { return firmwarePackName_; }
    void setFirmwarePackName(std::string name) { firmwarePackName_ = std::move(name); }
    std::uint32_t firmwarePackSize() const { return firmwarePackSize_; }
    void setFirmwarePackSize(std::uint32_t size) { firmwarePackSize_ = size; }
    std::uint32_t firmwarePackDownloadedSize() const { return firmwarePackDownloadedSize_; }
    void setFirmwarePackDownloadedSize(std::uint32_t size) { firmwarePackDownloadedSize_ = size; }
    const std::string& fimewarePackCreateTime() const { return fimewarePackCreateTime_; }
    void setFimewarePackCreateTime(std::string time) { fimewarePackCreateTime_ = std::move(time); }
    std::uint32_t packState() const { return packState_; }
    void setPackState(std::uint32_t state) { packState_ = state; }
    const std::any& attachedObject() const { return attachedObject_; }
    void setAttachedObject(std::any object) { attachedObject_ = std::move(object); }

private:
    std::string firmwarePackURL_;
    std::string firmwarePackName_;
    std::uint32_t firmwarePackSize_ = 0;
    std::uint32_t firmwarePackDownloadedSize_ = 0;
    std::string fimewarePackCreateTime_;
    std::uint32_t packState_ = 0;
    std::any attachedObject_;
};
