#pragma once
// The application-wide version checker. On every flight-controller
// connection it asks the 19 modules for their versions, compares each answer
// with the published version list, keeps the expiry messages per group and
// the lock flags, and runs the forced-upgrade lock: a 3-day grace period
// under "Force_Upgarde_Timestamp", then "kVersionCheckDidMCLockStateChanged"
// with YES; NO once every module has answered and none is locked.
//
// It also keeps the published list in step with the upgrade service: on each
// reachability report that says reachable, one job on a background thread
// asks "/getday" and, when the stamp changed, "/redirect/links/vroel"; the
// list goes into memory and "allversions.dat" (Documents), newest first.
//
// Checks, the delegate and the lock handling run on the main thread; the
// list is replaced by the job under the logic's own mutex.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/ZYRTotalPackage.h"
#include "community/support/ZYRAnnouncementViewController.h"  // kFetchAnnouncementNotification
#include "fnd/Observation.h"
#include "fnd/Value.h"
#include "protocol/commands/ZYRCommonCommands.h"
#include "protocol/product/ZYRLogic.h"
#include "protocol/product/ZYRVersion.h"
#include "protocol/product/ZYRVersionCheckSource.h"

namespace fnd {
class SingletonRegistry;
struct Notification;
}
namespace ui {
class AlertView;
}

inline constexpr const char* kForceUpgradeTimestampKey = "Force_Upgarde_Timestamp";
inline constexpr const char* kLastFetchDataTimeKey = "Last_Fetch_Data_Time";
inline constexpr const char* kTotalPackageKey = "totalPackage";
inline constexpr const char* kHistoryVersionFileName = "allversions.dat";
inline constexpr const char* kVersionPublishedDatePath = "/getday";
inline constexpr const char* kVersionPublishedListPath = "/redirect/links/vroel";

class ZYRVersionLogic : public ZYRLogic, public ZYRVersionCheckSource, public std::enable_shared_from_this<ZYRVersionLogic> {
public:
    using VersionCompletion = std::function<void(const std::shared_ptr<ZYRVersion>&)>;
    using VersionList = std::vector<fnd::Dictionary>;

    static std::shared_ptr<ZYRVersionLogic> sharedInstance();
    ~ZYRVersionLogic() override;

    // ---- the version check (main thread) -------------------------------------
    void receiveDeviceConnection(const fnd::Notification& note);
    // The 19 requests, when needReloadVersionInfo is set.
    void fetchVersionWithCompletion(VersionCompletion completion);
    void requestVersion(const std::shared_ptr<ZYRCommonGetVersionPack>& pack, VersionCompletion completion);
    void onModuleVersionLoaded(const std::shared_ptr<ZYRVersion>& version);
    // Checks every module version the main status model holds (after a new list).
    void onServerVersionsUpdated();
    bool checkVersion(const std::string& version, const std::string& key);
    bool checkMainControllerVersion();
    void checkVersionExpire(const ZYRVersion& version);
    void checkModule(const std::string& key, const std::optional<std::string>& version);
    static std::optional<std::string> bigModuleKeyWithKey(const std::string& key);
    void notifyCheckVersionCompleted();

    bool firmwareVersionExpired() const override { return firmwareVersionExpired_; }
    bool shouldLockMainController() const;
    bool isAllVersionChecked() const override;
    // Group key ("Camera", "RC", "Battery", "MC") to its expiry message.
    const std::map<std::string, std::string>& versionCompareResult() const override { return mVersionCompareErrorDict_; }
    bool needReloadVersionInfo() const { return needReloadVersionInfo_; }
    void setNeedReloadVersionInfo(bool v) { needReloadVersionInfo_ = v; }
    std::shared_ptr<ZYRVersionLogicDelegate> delegate() const { return delegate_.lock(); }
    // Calls versionLogicDidCheckVersionCompleted at once.
    void setDelegate(std::weak_ptr<ZYRVersionLogicDelegate> delegate) override;

    // ---- the published list -------------------------------------------------
    void onNetworkConnectionStatusChanged(const fnd::Notification& note);
    // Starts one fetch job unless one runs (any thread). False when one ran.
    bool checkLatestVersionFromInternet();
    // Blocking (never on the main thread).
    std::optional<fnd::Value> getLatestVersionPublishedDateFromServer();
    std::optional<VersionList> getAllVersionPublishedListFromServer();
    static std::string historyVersionFilePath();
    void saveHistoryVersionToFile();
    static std::optional<VersionList> loadHistoryVersionFromFile();
    // A copy taken under the logic's mutex.
    VersionList serverVersionList() const;
    void setServerVersionList(VersionList list);
    bool isCheckingVersion() const { return mCheckingVersion_.load(); }

    // ---- the package summary (nothing calls these yet) ------------------------
    const std::shared_ptr<ZYRTotalPackage>& totalPackage() const { return totalPackage_; }
    void setTotalPackage(std::shared_ptr<ZYRTotalPackage> p) { totalPackage_ = std::move(p); }
    void saveTotalPackageInfoToLocal();
    void loadTotalPackageInfoFromLocal();

    // ---- inspection ------------------------------------------------------------
    std::uint32_t checkFlag() const { return mCheckFlag_; }
    std::uint8_t ecCheckFlag() const { return mECCheckFlag_; }
    std::uint8_t svCheckFlag() const { return mSVCheckFlag_; }
    const std::optional<std::string>& mainControllerFirmwareVersion() const { return mMainControllerFirmwareVersion_; }
    const std::optional<std::string>& mainControllerLoaderVersion() const { return mMainControllerLoaderVersion_; }
    bool isCameraLock() const { return mIsCameraLock_; }
    bool isGimbalLock() const { return mIsGimbalLock_; }
    bool isBatteryLock() const { return mIsBatteryLock_; }
    bool isMainControllerLock() const { return mIsMainControllerLock_; }
    bool isRemoteControllerLock() const { return mIsRemoteControllerLock_; }
    // The 19 requests of one connection, in their order.
    static std::vector<std::shared_ptr<ZYRCommonGetVersionPack>> versionRequests();

private:
    friend class fnd::SingletonRegistry;
    ZYRVersionLogic();
    void setUp();
    void resetForConnection();
    // The job holds the logic weakly: a logic gone meanwhile (the
    // application's reset) is not kept alive by it, and its results are dropped.
    static void runFetchJob(const std::weak_ptr<ZYRVersionLogic>& weak);
    // The walk of the lock rules over a copy of the list: `older` says whether
    // an entry is a newer release than what the module runs and whether it is
    // forced; nullopt when the entry has no value for the module.
    struct EntryVerdict {
        bool newer;
        bool forced;
    };
    bool walkLockRule(const std::function<std::optional<EntryVerdict>(const fnd::Dictionary&)>& verdict) const;
    void showAlert(const std::string& message);

    mutable std::mutex listMutex_;
    VersionList mServerVersionList_;

    std::optional<std::string> mMainControllerFirmwareVersion_;
    std::optional<std::string> mMainControllerLoaderVersion_;
    std::map<std::string, std::string> mVersionCompareErrorDict_;
    bool mIsCameraLock_ = false;
    bool mIsGimbalLock_ = false;
    bool mIsBatteryLock_ = false;
    bool mIsMainControllerLock_ = false;
    bool mIsRemoteControllerLock_ = false;
    std::uint32_t mCheckFlag_ = 0;
    std::uint8_t mECCheckFlag_ = 0;
    std::uint8_t mSVCheckFlag_ = 0;
    bool mForceUpgradeNotifyed_ = false;
    std::atomic<bool> mCheckingVersion_{false};
    bool firmwareVersionExpired_ = false;
    bool needReloadVersionInfo_ = true;
    std::weak_ptr<ZYRVersionLogicDelegate> delegate_;
    std::shared_ptr<ZYRTotalPackage> totalPackage_;
    std::vector<std::shared_ptr<ui::AlertView>> alerts_;
    std::vector<fnd::Observation> observations_;
};
