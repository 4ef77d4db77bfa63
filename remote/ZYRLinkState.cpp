/*
 * Answers whether the link is up: from the override if one is set, else from the service manager,
 * where a missing manager counts as no link.
 */
#include "remote/ZYRLinkState.h"

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"

namespace {
std::optional<bool>& linkStateOverride() {
    static std::optional<bool> value;
    return value;
}
}  // namespace

bool ZYRLinkState::isConnected() {
    if (const auto& o = linkStateOverride()) return *o;
    auto manager = ZYRServiceManager::existingInstance();
    return manager && manager->hasStatus(ZYRServiceStatusBit::isConnected);
}

void ZYRLinkState::setConnectedOverride(std::optional<bool> connected) { linkStateOverride() = connected; }
