/*
 * Checks how network reachability is worked out and announced. The rule functions get plain tables
 * of addresses, interfaces, route text and times, so they need no network. The shared monitor is
 * then given fixed statuses, whose changes reach an Announcements recorder once the main queue is
 * pumped. The last two cases work on real interfaces: one starts this same executable again in a
 * fresh network namespace with an environment variable set, and the other runs only when it finds
 * that variable, changes links with ip and waits for each announcement.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fnd/Container.h"
#include "fnd/NotificationCenter.h"
#include "fnd/testing/Testing.h"
#include "net/Reachability.h"
#include "net/ReachabilityRules.h"

using net::InterfaceDescription;
using net::NetworkStatus;

namespace {

constexpr auto kNone = NetworkStatus::NotReachable;
constexpr auto kWiFi = NetworkStatus::ReachableViaWiFi;
constexpr auto kCell = NetworkStatus::ReachableViaWWAN;

// The statuses announced while it lives, in order.
class Announcements {
public:
    // The callback captures this, so the object must stay at one address for as long as the
    // observation lasts.
    Announcements()
        : observation_(fnd::NotificationCenter::defaultCenter().addObserver(
              net::kReachabilityChangedNotification, [this](const fnd::Notification& n) {
                  // A notification whose object is not an fnd::Value is recorded as -1, so a wrong
                  // payload shows in the sequence instead of vanishing.
                  const fnd::Value* v = n.objectAs<fnd::Value>();
                  seen.push_back(v ? static_cast<int>(v->toInt(-1)) : -1);
              })) {}
    // Declared before observation_, so it exists before the observer is registered and is
    // destroyed only after observation_.
    std::vector<int> seen;

private:
    fnd::Observation observation_;
};

InterfaceDescription iface(std::string name, bool up, std::vector<std::string> addresses, bool route = true,
                           bool loopback = false) {
    // The description takes loopback third and the route last, while this function takes the route
    // first. Both are bool, so a swap would compile unnoticed.
    return InterfaceDescription{std::move(name), up, loopback, std::move(addresses), route};
}

}  // namespace

TEST(ReachabilityRules, UsableAddresses) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"192.168.1.20", true}, {"10.0.0.1", true},  {"2001:db8::5", true},  {"100.64.1.1", true},
        {"127.0.0.1", false},   {"127.9.9.9", false}, {"169.254.10.1", false}, {"0.0.0.0", false},
        {"::1", false},         {"::", false},        {"fe80::1", false},      {"febf::1", false},
        {"fe80::1%eth0", false}, {"::ffff:169.254.1.1", false}, {"::ffff:192.168.0.1", true},
        {"", false},            {"not an address", false},
    };
    for (const auto& [address, usable] : cases) EXPECT_EQ(net::isUsableAddress(address), usable) << address;
}

TEST(ReachabilityRules, StatusOfInterfaceTables) {
    const auto lo = iface("lo", true, {"127.0.0.1", "::1"}, false, true);
    struct Case {
        const char* what;
        std::vector<InterfaceDescription> interfaces;
        bool routesKnown;
        NetworkStatus status;
    };
    // An interface counts when it is up, is no loopback, has a usable address and, if routes are
    // known, a default route. The cases "no default route" and "routes unknown" share one table
    // and differ only in routesKnown, which turns kNone into kWiFi. The name picks the kind: ppp0
    // and wwan0 are cellular, the others count as Wi-Fi. Wi-Fi wins even when the cellular
    // interface is listed first.
    const std::vector<Case> cases = {
        {"nothing", {}, true, kNone},
        {"loopback only", {lo}, true, kNone},
        {"loopback with a route", {iface("lo", true, {"127.0.0.1"}, true, true)}, true, kNone},
        {"wired", {lo, iface("eth0", true, {"192.168.1.5"})}, true, kWiFi},
        {"wireless, IPv6 only", {lo, iface("wlan0", true, {"fe80::2", "2001:db8::2"})}, true, kWiFi},
        {"down", {lo, iface("eth0", false, {"192.168.1.5"})}, true, kNone},
        {"link-local only", {lo, iface("eth0", true, {"169.254.3.4", "fe80::1"})}, true, kNone},
        {"no address", {lo, iface("eth0", true, {})}, true, kNone},
        {"no default route", {lo, iface("docker0", true, {"172.17.0.1"}, false)}, true, kNone},
        {"routes unknown", {lo, iface("docker0", true, {"172.17.0.1"}, false)}, false, kWiFi},
        {"cellular ppp", {lo, iface("ppp0", true, {"10.64.1.2"})}, true, kCell},
        {"cellular wwan", {lo, iface("wwan0", true, {"2001:db8::9"})}, true, kCell},
        {"Wi-Fi wins over cellular", {iface("wwan0", true, {"10.1.1.1"}), iface("wlan0", true, {"10.2.2.2"})}, true, kWiFi},
        {"cellular down, wired up", {iface("ppp0", false, {"10.1.1.1"}), iface("eth1", true, {"10.2.2.2"})}, true, kWiFi},
        {"bridge without route, cellular with", {iface("br0", true, {"10.3.3.3"}, false), iface("ppp0", true, {"10.1.1.1"})}, true, kCell},
    };
    for (const Case& c : cases) EXPECT_EQ(net::statusForInterfaces(c.interfaces, c.routesKnown), c.status) << c.what;
}

TEST(ReachabilityRules, DefaultRoutesFromProcFiles) {
    // A default route has both destination and mask 00000000. The second eth0 row and docker0 are
    // subnet routes, and the flags 0002 of down0 lack the up bit 0001. The header and the short
    // line must be skipped without harm to the other rows.
    const std::string v4 =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
        "docker0\t000011AC\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
        "down0\t00000000\t0101A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n"  // not RTF_UP
        "short line\n";
    // Here a default route is an all-zero destination with prefix length 00, and the flags are the
    // ninth column. For lo, 00200200 lacks the up bit; for tun9, 00000201 is up but also carries
    // the reject bit 0200; wwan0 is up but its prefix length is 40 in hex, a 64-bit subnet. That
    // leaves wlan0.
    const std::string v6 =
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n"
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fe800000000000000000000000000001 00000400 00000001 00000000 00450003    wlan0\n"
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 00000400 00000001 00000000 00000201     tun9\n"
        "20010db8000000000000000000000000 40 00000000000000000000000000000000 00 00000000000000000000000000000000 00000100 00000001 00000000 00000001  wwan0\n";
    EXPECT_EQ(net::defaultRouteInterfaces(v4, v6), (std::set<std::string>{"eth0", "wlan0"}));
    EXPECT_TRUE(net::defaultRouteInterfaces("", "").empty());
}

TEST(ReachabilityRules, ThrottleCoalescesBurstsToOncePerSecond) {
    // Times are in microseconds. noteEvent returns when to evaluate, or nothing while an
    // evaluation is already due, and evaluated() makes room for the next. The due time is the
    // later of the event and the last evaluation plus the interval: 5.1 s after an evaluation at
    // 5.0 s gives 6.0 s, while 9.0 s after one at 6.0 s stays 9.0 s.
    net::ReevaluationThrottle throttle(1'000'000);
    EXPECT_EQ(throttle.noteEvent(5'000'000), 5'000'000);  // the first event evaluates at once
    throttle.evaluated(5'000'000);
    EXPECT_EQ(throttle.noteEvent(5'100'000), 6'000'000);  // a second later
    EXPECT_EQ(throttle.noteEvent(5'200'000), std::nullopt);  // taken in by the due one
    EXPECT_EQ(throttle.noteEvent(5'900'000), std::nullopt);
    throttle.evaluated(6'000'000);
    EXPECT_EQ(throttle.noteEvent(9'000'000), 9'000'000);  // quiet for long: at once again
    throttle.evaluated(9'000'000);
    // One microsecond short of the interval still has to wait.
    EXPECT_EQ(throttle.noteEvent(9'999'999), 10'000'000);
}

TEST(ReachabilityRules, ParseMode) {
    using Mode = std::optional<std::optional<NetworkStatus>>;
    // The outer optional is empty for text that names no mode, the inner one for automatic, so
    // "auto" and a typing error stay distinct. Matching is exact: a capital or a trailing blank is
    // enough to be refused.
    const std::vector<std::pair<std::string, Mode>> cases = {
        {"auto", Mode{std::optional<NetworkStatus>{}}}, {"none", Mode{kNone}}, {"wifi", Mode{kWiFi}},
        {"cellular", Mode{kCell}}, {"", Mode{}}, {"WiFi", Mode{}}, {"2", Mode{}}, {"wifi ", Mode{}},
    };
    for (const auto& [text, mode] : cases) EXPECT_EQ(net::Reachability::parseMode(text), mode) << '"' << text << '"';
}

class ReachabilityTest : public fnd::testing::AppTest {};

TEST_F(ReachabilityTest, FixedStatusAnnouncesOnlyChangesOnMain) {
    auto& reach = net::Reachability::shared();
    Announcements notes;
    reach.setFixedStatus(kWiFi);
    EXPECT_EQ(reach.currentStatus(), kWiFi);
    EXPECT_TRUE(notes.seen.empty());  // on the main queue, a later turn
    fnd::testing::pumpMain();
    // The recorded numbers are the status values: 0 for none, 1 for Wi-Fi, 2 for cellular.
    EXPECT_EQ(notes.seen, (std::vector<int>{1}));
    reach.setFixedStatus(kWiFi);
    fnd::testing::pumpMain();
    EXPECT_EQ(notes.seen.size(), 1u);
    // Two changes before the pump give two announcements, each with its own status, so they are
    // not merged into the last. The repeated kNone adds nothing.
    reach.setFixedStatus(kCell);
    reach.setFixedStatus(kNone);
    reach.setFixedStatus(kNone);
    fnd::testing::pumpMain();
    EXPECT_EQ(notes.seen, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(reach.fixedStatus(), kNone);
    EXPECT_FALSE(reach.isReachable());

    // Back to automatic: announced only when the machine's own status differs.
    reach.setFixedStatus(std::nullopt);
    fnd::testing::pumpMain();
    // The network of the machine running the test is unknown, so the expected count follows from
    // its live status: still 3 if that is kNone, the last fixed value, otherwise 4.
    const NetworkStatus live = reach.currentStatus();
    EXPECT_EQ(notes.seen.size(), live == kNone ? 3u : 4u);
    EXPECT_FALSE(reach.fixedStatus());
}

TEST_F(ReachabilityTest, FixedStatusHoldsWhileMonitoring) {
    auto& reach = net::Reachability::shared();
    reach.setFixedStatus(kCell);
    reach.startMonitoring();
    reach.startMonitoring();  // idempotent
    EXPECT_TRUE(reach.isMonitoring());
    EXPECT_EQ(reach.currentStatus(), kCell);
    // One stop is enough after two starts, so starts are not counted.
    reach.stopMonitoring();
    EXPECT_FALSE(reach.isMonitoring());
    EXPECT_EQ(reach.currentStatus(), kCell);
}

// The live monitor in a network namespace of its own: the test runs itself
// again under `unshare -n` and drives interfaces with `ip`.
namespace {

// Tells the two cases below which process they are in, and so keeps the child from starting a
// child of its own.
constexpr const char* kLiveChildVariable = "ZYR_NET_REACHABILITY_CHILD";

// std::system returns a wait status, or -1 when no process could be made, so only an exit with
// status 0 compares equal.
bool sh(const std::string& command) { return std::system(command.c_str()) == 0; }

}  // namespace

TEST(ReachabilityLive, InANetworkNamespaceOfItsOwn) {
    if (std::getenv(kLiveChildVariable)) GTEST_SKIP() << "the child runs the other case";
    if (geteuid() != 0 || !sh("command -v unshare >/dev/null && command -v ip >/dev/null"))
        GTEST_SKIP() << "needs root, unshare and ip";
    if (!sh("unshare -n true 2>/dev/null")) GTEST_SKIP() << "no network namespaces here";

    fnd::testing::TempDir dir;
    const std::string log = dir.path() + "/child.txt";
    char exe[4096] = {};
    // readlink adds no terminator, so the buffer is zeroed and its last byte is kept out of the
    // size.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    const std::string command = std::string(kLiveChildVariable) + "=1 unshare -n '" + exe +
                                "' --gtest_filter=ReachabilityLive.Child > '" + log + "' 2>&1";
    const bool passed = sh(command);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(passed) << text.str();
    // A skipped case also exits with success, so the exit status alone would not prove that the
    // child ran its checks.
    EXPECT_NE(text.str().find("[  PASSED  ] 1 test"), std::string::npos) << text.str();
}

TEST(ReachabilityLive, Child) {
    if (!std::getenv(kLiveChildVariable)) GTEST_SKIP() << "runs only inside the namespace";
    fnd::testing::TempDir home;
    fnd::container::setHome(home.path());
    auto& reach = net::Reachability::shared();
    ASSERT_TRUE(sh("ip link set lo up"));
    EXPECT_EQ(reach.currentStatus(), kNone);  // only the loopback

    Announcements notes;
    reach.startMonitoring();
    // The count is the total since the start, not the number of further announcements.
    const auto waitFor = [&](std::size_t count) {
        return fnd::testing::pumpMainUntil([&] { return notes.seen.size() >= count; }, 5.0);
    };
    // The peer v1 must be up too, or v0 has no carrier. With a usable address and the default
    // route, v0 then counts, and its name makes it Wi-Fi.
    ASSERT_TRUE(sh("ip link add v0 type veth peer name v1 && ip addr add 10.77.0.2/24 dev v0 && "
                   "ip link set v1 up && ip link set v0 up && ip route add default via 10.77.0.1"));
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(reach.currentStatus(), kWiFi);
    ASSERT_TRUE(sh("ip route del default"));
    ASSERT_TRUE(waitFor(2));
    // The link goes down to be renamed, and the name wwan0 makes the same address count as
    // cellular. The default route was deleted in the step before, so the interface would not count
    // without a new one.
    ASSERT_TRUE(sh("ip link set v0 down && ip link set v0 name wwan0 && ip link set wwan0 up && "
                   "ip route add default via 10.77.0.1 dev wwan0"));
    ASSERT_TRUE(waitFor(3));
    fnd::testing::pumpMainUntil([] { return false; }, 1.5);  // the last burst settles: no repeats
    EXPECT_EQ(notes.seen, (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(reach.currentStatus(), kCell);
    reach.stopMonitoring();
    fnd::testing::resetApplication();
}
