#pragma once
// Bringing the device links up and down in the order of the start-up:
// the service manager is created with automatic transport choice (all
// seven links, none started); later the connection listeners register
// (root controller first), the pack manager's sink becomes the commands
// delegate (received bytes go from the link to the protocol, through no
// screen) and the manager starts listening.

#include <memory>
#include <optional>
#include <vector>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "app/home/ZYRRootController.h"

struct ZYRLinkStartupOptions {
    // The root controller; one is made when none is given.
    std::shared_ptr<ZYRRootController> rootController;
    // Listeners after the root controller, in order (the product manager,
    // then the parameter store, once they exist).
    std::vector<std::shared_ptr<ZYRCommStatusListener>> listeners;
    // Where the links' command bytes go; the shared pack manager's sink when
    // none is given. Kept alive here until the links start again.
    std::shared_ptr<ZYRCommandDelegate> commands;
    // Ports and addresses; the defaults unless given.
    std::optional<ZYRServiceManager::Configuration> configuration;
};

// Creates the service manager with automatic choice (setServiceType 0).
std::shared_ptr<ZYRServiceManager> createServiceManager(
    const std::optional<ZYRServiceManager::Configuration>& configuration = std::nullopt);

// Registers the listeners (each held weakly, once per manager), sets the
// commands delegate and starts listening. Returns the manager.
std::shared_ptr<ZYRServiceManager> startDeviceLinks(const ZYRLinkStartupOptions& options = {});

// Stops listening (termination); the links can be started again.
void stopDeviceLinks();

// The root controller given to (or made by) startDeviceLinks, else null.
std::shared_ptr<ZYRRootController> linkRootController();
