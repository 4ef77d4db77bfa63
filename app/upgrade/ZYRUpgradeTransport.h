#pragma once
// How the version list and firmware containers travel: the list can lock the
// motors and an image runs on the aircraft, so both come over https only,
// peer and host verified. Plain http passes only to this machine (127.0.0.0/8,
// ::1, localhost) and only while the setting "ZYRUpgradeLoopbackHTTP" is true
// (test services); redirects are held to the same rule.

namespace net {
struct Request;
}

inline constexpr const char* kZYRUpgradeLoopbackHTTPKey = "ZYRUpgradeLoopbackHTTP";

// Sets the request's transport rule from the settings (any thread).
void ZYRApplyUpgradeTransport(net::Request& request);
