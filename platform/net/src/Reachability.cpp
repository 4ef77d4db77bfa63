#include "net/Reachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "Engine.h"
#include "dispatch/Dispatch.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Singleton.h"
#include "fnd/Value.h"
#include "net/ReachabilityRules.h"

namespace net {

namespace {

constexpr std::size_t kMaxRouteFileBytes = 1u << 20;

std::int64_t steadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

detail::SteadyTime steadyTimeOf(std::int64_t micros) {
    return detail::SteadyTime(std::chrono::duration_cast<detail::SteadyTime::duration>(std::chrono::microseconds(micros)));
}

std::optional<std::string> readSmallFile(const char* path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::string text(kMaxRouteFileBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

std::vector<InterfaceDescription> readInterfaces(const std::set<std::string>& defaultRoutes) {
    std::map<std::string, InterfaceDescription> byName;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name) continue;
        InterfaceDescription& d = byName[a->ifa_name];
        d.name = a->ifa_name;
        d.up = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
        d.loopback = a->ifa_flags & IFF_LOOPBACK;
        d.hasDefaultRoute = defaultRoutes.count(d.name) > 0;
        if (!a->ifa_addr) continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (a->ifa_addr->sa_family == AF_INET) {
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
            d.addresses.emplace_back(text);
        } else if (a->ifa_addr->sa_family == AF_INET6) {
            inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr, text, sizeof text);
            d.addresses.emplace_back(text);
        }
    }
    freeifaddrs(list);
    std::vector<InterfaceDescription> out;
    for (auto& [name, d] : byName) out.push_back(std::move(d));
    return out;
}

NetworkStatus readSystemStatus() {
    const auto v4 = readSmallFile("/proc/net/route");
    const auto v6 = readSmallFile("/proc/net/ipv6_route");
    const bool routesKnown = v4 || v6;
    const auto routes = defaultRouteInterfaces(v4.value_or(""), v6.value_or(""));
    return statusForInterfaces(readInterfaces(routes), routesKnown);
}

int openNetlink() {
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) return -1;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

struct Reachability::Impl : std::enable_shared_from_this<Reachability::Impl> {
    mutable std::mutex mutex;  // guards the fields up to `generation`
    std::optional<NetworkStatus> fixed;
    NetworkStatus automatic = NetworkStatus::NotReachable;
    NetworkStatus announced = NetworkStatus::NotReachable;
    bool monitoring = false;
    std::uint64_t generation = 0;  // work of an older start does nothing

    // Worker thread only.
    int fd = -1;
    ReevaluationThrottle throttle;

    ~Impl() {
        if (fd >= 0) close(fd);
    }

    NetworkStatus effectiveLocked() const {
        if (fixed) return *fixed;
        return monitoring ? automatic : readSystemStatus();
    }

    // Posts inside the lock so that announcements keep their order.
    void announceLocked() {
        const NetworkStatus now = effectiveLocked();
        if (now == announced) return;
        announced = now;
        dispatch::asyncMain([now] {
            fnd::NotificationCenter::defaultCenter().post(kReachabilityChangedNotification,
                                                         fnd::Value(static_cast<int>(now)));
        });
    }

    void closeOnWorker() {
        if (fd >= 0) {
            detail::Engine::shared().unwatch(fd);
            close(fd);
            fd = -1;
        }
        throttle.reset();
    }

    void attachOnWorker(int socketFd, std::uint64_t gen) {
        closeOnWorker();
        {
            std::lock_guard lock(mutex);
            if (gen != generation) {
                close(socketFd);
                return;
            }
        }
        fd = socketFd;
        std::weak_ptr<Impl> weak = weak_from_this();
        detail::Engine::shared().watch(fd, [weak, gen] {
            if (auto self = weak.lock()) self->readableOnWorker(gen);
        });
    }

    void readableOnWorker(std::uint64_t gen) {
        char buffer[8192];
        for (;;) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0 || (n < 0 && (errno == EINTR || errno == ENOBUFS))) continue;  // ENOBUFS: events lost, still a change
            break;
        }
        const std::int64_t now = steadyMicros();
        const auto due = throttle.noteEvent(now);
        if (!due) return;
        if (*due <= now) {
            evaluateOnWorker(gen);
            return;
        }
        std::weak_ptr<Impl> weak = weak_from_this();
        detail::Engine::shared().postAt(steadyTimeOf(*due), [weak, gen] {
            if (auto self = weak.lock()) self->evaluateOnWorker(gen);
        });
    }

    void evaluateOnWorker(std::uint64_t gen) {
        throttle.evaluated(steadyMicros());
        const NetworkStatus status = readSystemStatus();
        std::lock_guard lock(mutex);
        if (gen != generation || !monitoring) return;
        automatic = status;
        announceLocked();
    }
};

Reachability& Reachability::shared() {
    static Reachability instance;
    return instance;
}

Reachability::Reachability() : impl_(std::make_shared<Impl>()) {
    detail::Engine::shared();  // first: it outlives this monitor and its reset runs before this one's
    fnd::SingletonRegistry::instance().addResetHook([impl = impl_] {
        std::lock_guard lock(impl->mutex);
        impl->monitoring = false;
        impl->fixed.reset();
        impl->announced = NetworkStatus::NotReachable;
        ++impl->generation;
        detail::Engine::shared().post([impl] { impl->closeOnWorker(); });
    });
}

Reachability::~Reachability() = default;

void Reachability::startMonitoring() {
    std::uint64_t gen = 0;
    {
        std::lock_guard lock(impl_->mutex);
        if (impl_->monitoring) return;
        impl_->monitoring = true;
        gen = ++impl_->generation;
        impl_->automatic = readSystemStatus();
        impl_->announceLocked();
    }
    const int fd = openNetlink();
    if (fd < 0) return;  // no change events: the first reading stands
    detail::Engine::shared().post([impl = impl_, fd, gen] { impl->attachOnWorker(fd, gen); });
}

void Reachability::stopMonitoring() {
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->monitoring) return;
        impl_->monitoring = false;
        ++impl_->generation;
        impl_->announceLocked();
    }
    detail::Engine::shared().post([impl = impl_] { impl->closeOnWorker(); });
}

bool Reachability::isMonitoring() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->monitoring;
}

NetworkStatus Reachability::currentStatus() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->effectiveLocked();
}

void Reachability::setFixedStatus(std::optional<NetworkStatus> status) {
    std::lock_guard lock(impl_->mutex);
    impl_->fixed = status;
    impl_->announceLocked();
}

std::optional<NetworkStatus> Reachability::fixedStatus() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->fixed;
}

std::optional<std::optional<NetworkStatus>> Reachability::parseMode(const std::string& text) {
    static const std::pair<const char*, std::optional<NetworkStatus>> kModes[] = {
        {"auto", std::nullopt},
        {"none", NetworkStatus::NotReachable},
        {"wifi", NetworkStatus::ReachableViaWiFi},
        {"cellular", NetworkStatus::ReachableViaWWAN},
    };
    for (const auto& [name, mode] : kModes)
        if (text == name) return mode;
    return std::nullopt;
}

}  // namespace net
