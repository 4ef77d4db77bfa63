#pragma once
// The model behind the home screen's module states and the about page's
// module versions. While the flight controller is connected it keeps one
// status per watched module: heard from on each status push, silent after
// five seconds without one.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Observation.h"
#include "protocol/commands/ZYRStatus.h"
#include "protocol/product/ZYRVersion.h"

namespace fnd {
class Timer;
class SingletonRegistry;
struct Notification;
}

inline constexpr const char* kZYRMainStatusChangeNotification = "ZYRMainStatusChangeNotification";

// What the about page's list offers the manager (a table view).
class ZYRVersionTableView {
public:
    virtual ~ZYRVersionTableView() = default;
    virtual void reloadData() = 0;
};

class ZYRMainModelManager : public std::enable_shared_from_this<ZYRMainModelManager> {
public:
    static std::shared_ptr<ZYRMainModelManager> sharedInstance();
    ~ZYRMainModelManager();

    // ---- module states (main thread) ----------------------------------------
    // Null while the flight controller is not connected.
    using StatusList = std::vector<std::shared_ptr<ZYRStatus>>;
    const std::optional<StatusList>& status() const { return status_; }
    const std::optional<StatusList>& allStatus() const { return status_; }
    const std::map<std::uint32_t, std::size_t>& statusMapDict() const { return statusMapDict_; }

    // ---- versions (any thread) -------------------------------------------------
    std::vector<std::shared_ptr<ZYRVersion>> versions() const;
    std::vector<std::shared_ptr<ZYRVersion>> allVersion() const { return versions(); }
    void addVersionObject(const std::shared_ptr<ZYRVersion>& version);
    void resetVersion();
    std::vector<std::shared_ptr<ZYRVersion>> displayVersions() const;
    void setVersionTableView(const std::shared_ptr<ZYRVersionTableView>& view) { versionTableView_ = view; }
    void reloadVersion();

    const std::string& appStartupString() const { return appStartupString_; }

    // ---- internal ------------------------------------------------------------
    void initStatus();
    void resetStatus();
    void startCountDown();
    void stopCountDown();
    void countDown();
    void deviceReceiveConnection(const fnd::Notification& note);
    void listenPushPack();
    void connectSuccess() {}
    void connectBroken() {}
    // A status push from a module of that device type.
    void heardFrom(std::uint32_t deviceType);

private:
    friend class fnd::SingletonRegistry;
    ZYRMainModelManager();
    void setUp();
    void addAppInVersions();
    void postStatusChange();

    std::weak_ptr<ZYRVersionTableView> versionTableView_;
    std::string appStartupString_;
    mutable std::mutex versionsMutex_;
    std::optional<std::vector<std::shared_ptr<ZYRVersion>>> versions_;
    std::map<std::uint32_t, std::size_t> statusMapDict_;
    std::optional<StatusList> status_;
    std::shared_ptr<fnd::Timer> countDownTimer_;
    std::vector<fnd::Observation> observations_;
};
