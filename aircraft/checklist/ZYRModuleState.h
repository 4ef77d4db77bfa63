#pragma once
// One module's state in the pre-flight check: its last status words and the
// readable error texts they give. Each update returns whether anything
// changed; the module's own check runs on every change and on its first
// word, whatever that word is. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/commands/ZYRCameraRecords.h"

// The module a state belongs to; the key of the status model's dictionary.
enum ZYRCheckModuleType : int {
    ZYRCheckModuleCamera = 0,
    ZYRCheckModuleMC = 1,
    ZYRCheckModuleGimbal = 2,
    ZYRCheckModuleBattery = 3,
    ZYRCheckModuleRC = 4,
    ZYRCheckModuleCenter = 5,
    ZYRCheckModuleDM368 = 6,
};
inline constexpr int kZYRCheckModuleCount = 7;

// The flight controller's status word changes its layout from this version on.
inline constexpr int kZYRModuleStateMCNewLayoutVersion = 4;

class ZYRModuleState {
public:
    static constexpr std::uint32_t kInitialModuleStatus = 255;

    explicit ZYRModuleState(int moduleType);

    // The common status word; the flight controller's layout follows its
    // `hideVersion` (-1 until it reported it; read when the check runs).
    bool updateModuleStatus(std::uint32_t status);
    bool updateModuleStatus(std::uint32_t status, int mcHideVersion);
    bool updateModuleCameraStatus(const ZYRCameraPushStatusInfoStruct& status);
    // The flight controller's `smartBatteryState` word.
    bool updateModuleMCBatteryStatus(std::uint32_t smartBatteryState);

    // Any of the error flags; stored in the property as well.
    bool hasError();
    bool hasErrorProperty() const { return hasError_; }
    // Null until the first check ran.
    const std::optional<std::vector<std::string>>& localizedErrorList() const { return mErrorList_; }
    int moduleType() const { return moduleType_; }
    std::uint32_t moduleStatus() const { return mModuleStatus_; }

    bool mCameraHasError = false;
    bool mMCHasError = false;
    bool mRCHasError = false;
    bool mBatteryHasError = false;
    bool mGimbalHasError = false;
    bool mCenterHasError = false;
    bool mDM368HasError = false;

private:
    void runCheck(int mcHideVersion);
    void checkCamera();
    void checkMC(int hideVersion);
    void checkRC();
    void checkBattery();
    void checkGimbal();
    void checkCenter();
    void checkDM368();
    // Replaces the list with the texts of the bits that are set, in table order.
    bool checkBits(std::uint32_t word, const std::vector<std::pair<std::uint32_t, const char*>>& table);

    int moduleType_;
    std::uint32_t mModuleStatus_ = kInitialModuleStatus;
    ZYRCameraPushStatusInfoStruct mModuleCameraStatus_{};
    std::uint32_t mModeuleMCBatteryStatus_ = 0;
    // Whether each word has arrived: a first word always runs the check, even
    // when it equals the starting value.
    bool hasModuleStatus_ = false;
    bool hasCameraStatus_ = false;
    bool hasMCBatteryStatus_ = false;
    std::optional<std::vector<std::string>> mErrorList_;
    bool hasError_ = false;
};
