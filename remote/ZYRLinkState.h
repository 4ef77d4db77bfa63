#pragma once
// Whether the command link is up: the service manager's status bit
// isConnected (0x02), false before the manager exists. Tests that run
// without a link set the answer. Main thread.

#include <optional>

class ZYRLinkState {
public:
    static bool isConnected();
    // nullopt: the service manager answers again.
    static void setConnectedOverride(std::optional<bool> connected);
};
