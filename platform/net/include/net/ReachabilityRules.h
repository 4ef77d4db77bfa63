#pragma once
// The pure part of reachability: which interfaces make the network
// reachable, the default routes of /proc/net, and the once-a-second limit
// on re-evaluation. The monitor feeds these from the system.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "net/Reachability.h"

namespace net {

struct InterfaceDescription {
    std::string name;
    bool up = false;                      // IFF_UP and IFF_RUNNING
    bool loopback = false;                // IFF_LOOPBACK
    std::vector<std::string> addresses;   // numeric IPv4 / IPv6 text
    bool hasDefaultRoute = false;
};

// An address a remote host can answer: not loopback, link-local or unspecified.
bool isUsableAddress(const std::string& numericAddress);
// ppp* and wwan* are cellular.
bool isCellularInterface(const std::string& name);
// Wi-Fi (wired counts) when any usable non-cellular interface is up, else
// cellular when a cellular one is, else none. With routesKnown an interface
// also needs a default route.
NetworkStatus statusForInterfaces(const std::vector<InterfaceDescription>& interfaces, bool routesKnown);

// Interfaces holding a usable default route in the text of /proc/net/route
// and /proc/net/ipv6_route (rejecting routes skipped).
std::set<std::string> defaultRouteInterfaces(std::string_view ipv4Routes, std::string_view ipv6Routes);

// Coalesces bursts of change events: at most one evaluation per interval.
class ReevaluationThrottle {
public:
    explicit ReevaluationThrottle(std::int64_t intervalMicros = 1'000'000) : interval_(intervalMicros) {}
    // An event at `now`: when to evaluate (now or later), or nullopt when an
    // evaluation is already due and takes this event in.
    std::optional<std::int64_t> noteEvent(std::int64_t now);
    // The due evaluation ran at `now`.
    void evaluated(std::int64_t now);
    void reset() { scheduled_ = false; hasEvaluated_ = false; }

private:
    std::int64_t interval_;
    std::int64_t last_ = 0;
    bool hasEvaluated_ = false;
    bool scheduled_ = false;
};

}  // namespace net
