#pragma once
// The application-driven firmware transfer: sends firmware images to a
// module block by block over the packet protocol (enter → readiness polls →
// receive → blocks → finish, per image), and the sky actions by which the
// aircraft runs an upgrade itself. Main thread only; every packet's
// completion holds the manager weakly. Each image is read and checked off
// the main thread when its turn comes; the transfer goes on from the main
// queue once it is.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/upgrade/ZYRFirmwareFormat.h"
#include "fnd/Data.h"
#include "fnd/Error.h"
#include "protocol/frame/ZYRBasePack.h"

class ZYRFirmware;
class ZYRFirmwarePack;

namespace fnd {
class Timer;
}

// A module named in the aircraft's upgrade request (10 bytes).
class ZYRUpgradeModule {
public:
    static constexpr std::size_t kRecordSize = 10;
    // initWithData: exactly 10 bytes, else nullptr.
    static std::shared_ptr<ZYRUpgradeModule> initWithData(fnd::ByteView data);

    std::uint8_t moduleId() const { return mUpgradeModule_[0]; }
    std::string moduleName() const { return moduleNameFromId(moduleId()); }
    std::uint32_t firmwareSize() const;
    std::uint32_t firmwareType() const { return typeOfFirmware(mUpgradeModule_[1]); }
    std::string firmwareVersion() const;
    const std::array<std::uint8_t, kRecordSize>& mUpgradeModule() const { return mUpgradeModule_; }

    // The localised module name by the low four bits ("Unknow device:%d" for 0).
    static std::string moduleNameFromId(std::uint8_t moduleId);
    // 1 → 0, 2 → 1, 3 → 2, any other → 3.
    static std::uint32_t typeOfFirmware(std::uint8_t code);

private:
    std::array<std::uint8_t, kRecordSize> mUpgradeModule_{};
};

// A module's upgrade status (8 bytes).
class ZYRModuleStatus {
public:
    static constexpr std::size_t kRecordSize = 8;
    static std::shared_ptr<ZYRModuleStatus> initWithData(fnd::ByteView data);

    std::uint8_t moduleId() const { return mStatus_[0]; }
    std::uint32_t firmwareType() const { return ZYRUpgradeModule::typeOfFirmware(mStatus_[1]); }
    // 0, 1 or 2; any other value 3.
    std::int32_t upgradeStatus() const;
    std::uint8_t upgradeProgress() const { return mStatus_[7]; }
    const std::array<std::uint8_t, kRecordSize>& mStatus() const { return mStatus_; }

private:
    std::array<std::uint8_t, kRecordSize> mStatus_{};
};

class ZYRUpgradeManager;

using ZYRUpgradeModuleList = std::vector<std::shared_ptr<ZYRUpgradeModule>>;
using ZYRModuleStatusList = std::vector<std::shared_ptr<ZYRModuleStatus>>;
using ZYRFirmwareList = std::vector<std::shared_ptr<ZYRFirmware>>;

// All optional.
class ZYRUpgradeManagerDelegate {
public:
    virtual ~ZYRUpgradeManagerDelegate() = default;
    virtual void upgradeManagerDidReceivedSkyModuleUpgradeRequest(ZYRUpgradeManager&, const ZYRUpgradeModuleList&) {}
    virtual void upgradeManagerDidUpdateSkyModulesStatus(ZYRUpgradeManager&, const ZYRModuleStatusList&) {}
    // The list argument is always null.
    virtual void upgradeManagerDidPrepareUpgradeModules(ZYRUpgradeManager&, const ZYRFirmwareList*) {}
    virtual void upgradeManagerDidStartUpgradeModule(ZYRUpgradeManager&, const std::shared_ptr<ZYRFirmware>&) {}
    virtual void upgradeManagerDidUpgradModule(ZYRUpgradeManager&, const std::shared_ptr<ZYRFirmware>&,
                                               std::int32_t /*progress*/) {}
    // No error: every image went through.
    virtual void upgradeManagerDidEndUpgradeModuleWithError(ZYRUpgradeManager&, const std::optional<fnd::Error>&) {}
};

class ZYRUpgradeManager : public std::enable_shared_from_this<ZYRUpgradeManager> {
public:
    static constexpr const char* kUpgradeErrorDomain = "UpgradeErrorDomain";
    // Error codes.
    static constexpr std::int64_t kErrorEnter = 0;
    static constexpr std::int64_t kErrorReceive = 1;
    static constexpr std::int64_t kErrorBlock = 2;
    static constexpr std::int64_t kErrorFinish = 3;
    static constexpr std::int64_t kErrorNotReady = 4;
    // The image bytes could not be read, their MD5 is not the entry's, or the
    // image is larger than kZYRFirmwareMaxImageSize (beyond any code byte of
    // the aircraft's notice).
    static constexpr std::int64_t kErrorImageData = 256;

    // Modes.
    static constexpr std::uint32_t kModeGround = 0;
    static constexpr std::uint32_t kModeSky = 1;
    static constexpr std::uint32_t kModeNone = 2;

    static constexpr std::int32_t kStepRetries = 3;
    static constexpr std::int32_t kReadinessPolls = 50;
    static constexpr double kReadinessInterval = 0.1;
    // Every image goes to the ground converter, which relays it.
    static constexpr std::uint32_t kUpgradeTarget = 16;
    // The largest block whose request fits one frame (1023 − 13 − 7).
    static constexpr std::uint32_t kMaxBlockSize = 1003;

    using Completion = std::function<void(bool)>;

    // init: the initial state, then startListenUpgradeStatus.
    static std::shared_ptr<ZYRUpgradeManager> create();
    ~ZYRUpgradeManager();
    ZYRUpgradeManager(const ZYRUpgradeManager&) = delete;
    ZYRUpgradeManager& operator=(const ZYRUpgradeManager&) = delete;

    void setDelegate(std::weak_ptr<ZYRUpgradeManagerDelegate> delegate) { delegate_ = std::move(delegate); }

    void startListenUpgradeStatus();
    void stopListenUpgradeStatus();

    void onReceiveUpgradeStatus(const ZYRPackPtr& pack);
    void onReceiveUpgradeRequest(const ZYRPackPtr& pack);
    void onReceiveUpgradeCompleted(const ZYRPackPtr& pack);

    bool setUpgradeMode(std::uint32_t mode);
    std::uint32_t upgradeMode() const { return mUpgradeMode_; }
    bool isUpgrading() const { return isUpgrading_; }
    const ZYRUpgradeModuleList& upgradeModules() const { return mUpgradeModules_; }

    void startUpgrade(Completion completion);
    void cancelUpgrade(Completion completion);
    void pauseUpgrade(Completion completion);
    void terminateUpgrade(Completion completion);

    // The images of a pack, their bytes read through the pack as each one's turn comes.
    void startUpgradeWithFirmwarePack(const std::shared_ptr<ZYRFirmwarePack>& pack);
    // The local file the ground upgrade sends as one image (a regular file
    // of at most kZYRFirmwareMaxImageSize; its MD5 is taken as it is read).
    void setGroundUpgradeFilePath(std::string path) { groundUpgradeFilePath_ = std::move(path); }

    // ---- state, for inspection ----------------------------------------------
    std::int32_t currentFirmwareIndex() const { return mCurrentFirmwareIndex_; }
    std::uint32_t currentTransBlockSize() const { return mCurrentTransBlockSize_; }
    std::int64_t currentBlockIndex() const { return mCurrentBlockIndex_; }
    std::uint32_t upgradeTarget() const { return mUpgradeTarget_; }
    std::int32_t waitTimeTicks() const { return mWaitTimeTicks_; }
    // The current image is being read and checked (off the main thread).
    bool isLoadingFirmware() const { return loadingFirmware_; }

private:
    ZYRUpgradeManager();

    void startGroundUpgrade(Completion completion);
    void startSkyUpgrade(Completion completion);
    void sendSkyAction(std::uint32_t action, Completion completion);

    void upgradeStarted();
    void upgradeNext();
    void resetFirmwareIndex();
    std::shared_ptr<ZYRFirmware> getNextFirmware();
    // Starts the read of the current image; currentFirmwareLoaded follows on the main queue.
    void loadCurrentFirmwareData();
    struct LoadedImage {
        fnd::Data bytes;
        ZYRFirmwareMD5 digest{};
    };
    void currentFirmwareLoaded(std::optional<LoadedImage> image);
    // The read itself (any thread): nullopt when unreadable, damaged or too large.
    static std::optional<LoadedImage> readFirmwareImage(const ZYRFirmware& firmware,
                                                        const std::shared_ptr<ZYRFirmwarePack>& pack,
                                                        const std::string& groundPath);
    void resetUpgradeTarget(const ZYRFirmware& firmware);
    void requestForEnterUpgradeMode();
    void queryDeviceStatus();
    void enterUpgradeMode();
    void requestForReceiveFirmwareData();
    void transferBlock();
    std::int32_t getProgress() const;
    void writeFirmwareBlockData();
    void writeFirmwareCompleted();
    void upgradeCompleted();
    void upgradeError(std::int64_t code);
    void endUpgrade(const std::optional<fnd::Error>& error);

    // Sends a step's packet; the completion runs only while this manager
    // lives and the same run of the transfer is going on.
    void sendStep(const ZYRPackPtr& pack, std::function<void(ZYRUpgradeManager&, const ZYRPackPtr&, unsigned)> step);
    std::shared_ptr<ZYRUpgradeManagerDelegate> delegate() const { return delegate_.lock(); }

    std::uint32_t mUpgradeMode_ = kModeNone;
    ZYRUpgradeModuleList mUpgradeModules_;
    ZYRFirmwareList mFirmwareList_;
    std::int32_t mCurrentFirmwareIndex_ = -1;
    std::shared_ptr<ZYRFirmware> mCurrentFirmware_;
    std::uint32_t mCurrentTransBlockSize_ = 0;
    // Wide, so that a device's resync index cannot wrap the offsets.
    std::int64_t mCurrentBlockIndex_ = -1;
    std::uint32_t mUpgradeTarget_ = 0;
    std::int32_t mWaitTimeTicks_ = 0;
    std::int32_t mRequestEnterRetryTime_ = kStepRetries;
    std::int32_t mRequestReceiveRetryTime_ = kStepRetries;
    std::int32_t mTransBlockRetryTime_ = kStepRetries;
    std::int32_t mWriteFinishDataRetryTime_ = kStepRetries;
    bool isUpgrading_ = false;
    std::weak_ptr<ZYRUpgradeManagerDelegate> delegate_;

    std::shared_ptr<ZYRFirmwarePack> pack_;
    // The current image's bytes (read through the pack, or the image's own);
    // blocks are cut from it without copying it.
    std::shared_ptr<const fnd::Data> currentData_;
    std::vector<std::uint8_t> blockBuffer_;
    std::string groundUpgradeFilePath_;
    // The list is the ground file, whose entry gets its MD5 once read.
    bool groundImage_ = false;
    bool loadingFirmware_ = false;
    std::uint64_t run_ = 0;  // bumps on each start and end: stale completions do nothing
    std::shared_ptr<fnd::Timer> pollTimer_;
};
