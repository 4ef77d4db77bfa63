#pragma once
// The connected accessories and their connect and disconnect notifications.
// The manager watches the runtime folder (fnd::container::accessoryRuntimePath()
// unless the user-defaults key "ZYRAccessoryRuntimeFolder" or setRuntimeFolder
// names another) with a timer on the main run loop: accessory folders that
// appear or vanish become the notifications, posted on the main thread with
// the Accessory (std::shared_ptr<Accessory>) as the object and its
// connection id under kAccessoryConnectionIDKey in the user info.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "accessory/Accessory.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"

namespace accessory {

inline constexpr const char* kAccessoryDidConnectNotification = "EAAccessoryDidConnectNotification";
inline constexpr const char* kAccessoryDidDisconnectNotification = "EAAccessoryDidDisconnectNotification";
inline constexpr const char* kAccessoryConnectionIDKey = "EAAccessoryConnectionIDKey";
inline constexpr const char* kRuntimeFolderDefaultsKey = "ZYRAccessoryRuntimeFolder";

using AccessoryPtr = std::shared_ptr<Accessory>;

class Session;

class AccessoryManager : public std::enable_shared_from_this<AccessoryManager> {
public:
    static std::shared_ptr<AccessoryManager> shared();

    // Starts watching the folder and posting the notifications.
    void registerForLocalNotifications();
    void unregisterForLocalNotifications();

    std::vector<AccessoryPtr> connectedAccessories();

    std::string runtimeFolder() const;
    void setRuntimeFolder(std::string folder);
    // Seconds between two looks at the folder (0.2 by default).
    void setScanInterval(double seconds);
    // Looks at the folder now; notifications are posted on the calling
    // thread. Accessories found by the first look count as connected before
    // the application started: they are listed but not announced.
    void rescan();

    // When set, entering the background closes every open session and
    // announces the accessories as gone; the foreground finds them anew.
    void setClosesSessionsInBackground(bool closes);

    // Sessions report themselves so the manager can close them.
    void sessionOpened(const std::shared_ptr<Session>& session);

    AccessoryManager();
    ~AccessoryManager();

private:
    void startTimer();
    void stopTimer();
    void enterBackground();
    void enterForeground();

    mutable std::mutex mutex_;
    std::recursive_mutex scanMutex_;
    std::string folder_;
    double scanInterval_ = 0.2;
    bool registered_ = false;
    bool suspended_ = false;
    bool scannedOnce_ = false;
    bool closesInBackground_ = false;
    std::uint64_t nextConnectionID_ = 1;
    struct Entry {
        std::string key;  // folder name and identity of the folder
        AccessoryPtr accessory;
    };
    std::vector<Entry> entries_;
    std::vector<std::weak_ptr<Session>> sessions_;
    std::shared_ptr<fnd::Timer> timer_;
    fnd::Observation backgroundToken_;
    fnd::Observation foregroundToken_;
};

}  // namespace accessory
