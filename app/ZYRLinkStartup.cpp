/*
 * Creates the link service manager, registers the connection listeners and the command sink with
 * it, and starts it listening. createServiceManager may be called earlier on its own;
 * startDeviceLinks then gets the same instance. The variables below keep alive what the manager
 * holds weakly, and startupMutex guards the root and the sink among them.
 */
#include "app/ZYRLinkStartup.h"

#include <mutex>
#include <vector>

#include "protocol/ZYRPackCommandSink.h"

namespace {
std::mutex startupMutex;
std::weak_ptr<ZYRRootController> startedRoot;
// The manager holds listeners and the commands delegate weakly: a root
// controller made here, and the commands delegate, are kept here.
std::shared_ptr<ZYRRootController> madeRoot;
std::shared_ptr<ZYRCommandDelegate> commands;
// The listeners' observations, one per listener and manager (main thread).
struct Listening {
    std::weak_ptr<ZYRServiceManager> manager;
    std::weak_ptr<ZYRCommStatusListener> listener;
    fnd::Observation observation;
};
std::vector<Listening> listening;

// Keeps one observation per pair of manager and listener, so starting the links again registers
// nobody twice.
void listen(const std::shared_ptr<ZYRServiceManager>& manager, const std::shared_ptr<ZYRCommStatusListener>& listener) {
    if (!listener) return;
    // Entries whose manager or listener has died go first, so the list does not grow over
    // restarts.
    std::erase_if(listening, [](const Listening& l) { return l.manager.expired() || l.listener.expired(); });
    for (const auto& l : listening)
        if (l.manager.lock() == manager && l.listener.lock() == listener) return;
    listening.push_back({manager, listener, manager->observeCommStatus(listener)});
}
}  // namespace

std::shared_ptr<ZYRServiceManager> createServiceManager(
    const std::optional<ZYRServiceManager::Configuration>& configuration) {
    // A configuration counts only while no instance exists; later ones are ignored.
    if (!ZYRServiceManager::existingInstance() && configuration)
        ZYRServiceManager::setDefaultConfiguration(*configuration);
    auto manager = ZYRServiceManager::existingInstance();
    if (!manager) {
        manager = ZYRServiceManager::sharedInstance();
        manager->setServiceType(0);
    }
    return manager;
}

std::shared_ptr<ZYRServiceManager> startDeviceLinks(const ZYRLinkStartupOptions& options) {
    auto manager = createServiceManager(options.configuration);
    auto root = options.rootController ? options.rootController : std::make_shared<ZYRRootController>();
    listen(manager, root);
    for (const auto& l : options.listeners) listen(manager, l);
    // Made here, on the main thread: the link threads never create the pack manager.
    auto sink = options.commands ? options.commands : std::make_shared<ZYRPackCommandSink>();
    manager->setCommandsDelegate(sink);
    {
        std::lock_guard lock(startupMutex);
        startedRoot = root;
        // A root passed in stays its owner's: linkRootController returns null once the owner drops
        // it.
        madeRoot = options.rootController ? nullptr : root;
        commands = sink;
    }
    manager->startListen();
    return manager;
}

void stopDeviceLinks() {
    if (auto manager = ZYRServiceManager::existingInstance()) manager->stopListen();
}

std::shared_ptr<ZYRRootController> linkRootController() {
    std::lock_guard lock(startupMutex);
    return startedRoot.lock();
}
