#include "net/ReachabilityRules.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace net {

namespace {

constexpr unsigned kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned kRouteReject = 0x0200;  // RTF_REJECT

bool startsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

bool allZeros(std::string_view hex) {
    return !hex.empty() && std::all_of(hex.begin(), hex.end(), [](char c) { return c == '0'; });
}

unsigned parseHex(const std::string& text) {
    try {
        return static_cast<unsigned>(std::stoul(text, nullptr, 16));
    } catch (...) {
        return 0;
    }
}

}  // namespace

bool isUsableAddress(const std::string& numericAddress) {
    // A zone ("fe80::1%eth0") marks a scoped, link-local address.
    if (numericAddress.find('%') != std::string::npos) return false;
    in_addr v4{};
    if (inet_pton(AF_INET, numericAddress.c_str(), &v4) == 1) {
        const std::uint32_t a = ntohl(v4.s_addr);
        if ((a >> 24) == 127 || (a >> 24) == 0) return false;  // loopback, "this network"
        if ((a >> 16) == 0xA9FE) return false;                  // 169.254/16 link-local
        return true;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, numericAddress.c_str(), &v6) == 1) {
        const auto* b = v6.s6_addr;
        if (IN6_IS_ADDR_UNSPECIFIED(&v6) || IN6_IS_ADDR_LOOPBACK(&v6)) return false;
        if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return false;  // fe80::/10 link-local
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, b + 12, text, sizeof text);
            return isUsableAddress(text);
        }
        return true;
    }
    return false;
}

bool isCellularInterface(const std::string& name) { return startsWith(name, "ppp") || startsWith(name, "wwan"); }

NetworkStatus statusForInterfaces(const std::vector<InterfaceDescription>& interfaces, bool routesKnown) {
    bool cellular = false;
    for (const auto& i : interfaces) {
        if (!i.up || i.loopback) continue;
        if (routesKnown && !i.hasDefaultRoute) continue;
        if (std::none_of(i.addresses.begin(), i.addresses.end(), isUsableAddress)) continue;
        if (!isCellularInterface(i.name)) return NetworkStatus::ReachableViaWiFi;
        cellular = true;
    }
    return cellular ? NetworkStatus::ReachableViaWWAN : NetworkStatus::NotReachable;
}

std::set<std::string> defaultRouteInterfaces(std::string_view ipv4Routes, std::string_view ipv6Routes) {
    std::set<std::string> out;
    {
        // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; a header line first.
        std::istringstream lines{std::string(ipv4Routes)};
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream f(line);
            std::string iface, dest, gateway, flags, refcnt, use, metric, mask;
            if (!(f >> iface >> dest >> gateway >> flags >> refcnt >> use >> metric >> mask)) continue;
            if (dest.size() != 8 || !allZeros(dest) || !allZeros(mask)) continue;
            const unsigned bits = parseHex(flags);
            if ((bits & kRouteUp) && !(bits & kRouteReject) && iface != "lo") out.insert(iface);
        }
    }
    {
        // dest prefix src srcprefix nexthop metric refcnt use flags iface
        std::istringstream lines{std::string(ipv6Routes)};
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream f(line);
            std::string dest, prefix, src, srcPrefix, nextHop, metric, refcnt, use, flags, iface;
            if (!(f >> dest >> prefix >> src >> srcPrefix >> nextHop >> metric >> refcnt >> use >> flags >> iface)) continue;
            if (dest.size() != 32 || !allZeros(dest) || prefix != "00") continue;
            const unsigned bits = parseHex(flags);
            if ((bits & kRouteUp) && !(bits & kRouteReject) && iface != "lo") out.insert(iface);
        }
    }
    return out;
}

std::optional<std::int64_t> ReevaluationThrottle::noteEvent(std::int64_t now) {
    if (scheduled_) return std::nullopt;
    scheduled_ = true;
    if (!hasEvaluated_) return now;
    return std::max(now, last_ + interval_);
}

void ReevaluationThrottle::evaluated(std::int64_t now) {
    last_ = now;
    hasEvaluated_ = true;
    scheduled_ = false;
}

}  // namespace net
