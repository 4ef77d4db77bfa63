#pragma once
// Network reachability: one monitor, fed by a NETLINK_ROUTE socket on the
// HTTP engine's worker thread. Changes are announced on the main queue as
// "ZYRReachabilityChangedNotification" with the new status as the object
// (an integer fnd::Value: 0 none, 1 Wi-Fi or wired, 2 cellular).

#include <memory>
#include <optional>
#include <string>

namespace net {

enum class NetworkStatus { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };
inline constexpr const char* kReachabilityChangedNotification = "ZYRReachabilityChangedNotification";

class Reachability {
public:
    static Reachability& shared();

    void startMonitoring();                        // idempotent; netlink on the engine's worker thread
    void stopMonitoring();
    bool isMonitoring() const;
    NetworkStatus currentStatus() const;           // any thread; reads the system when not monitoring
    bool isReachable() const { return currentStatus() != NetworkStatus::NotReachable; }
    // Fixes the state (the --reachability option, tests); nullopt = automatic. Posts the notification
    // (main queue) when the state changes.
    void setFixedStatus(std::optional<NetworkStatus> status);
    std::optional<NetworkStatus> fixedStatus() const;
    // "auto" -> nullopt inside an engaged optional; "none" "wifi" "cellular"; anything else -> empty.
    static std::optional<std::optional<NetworkStatus>> parseMode(const std::string& text);

    ~Reachability();

private:
    Reachability();
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace net
