/*
 * Keeps a map from protocol string to the connected accessory that offers it, so that callers can
 * look an accessory up by protocol. The map is filled by a scan at set-up and then follows the
 * connect and disconnect notifications. Each access to it takes the mutex, as lookups may come
 * from other threads than the notifications.
 */
#include "ZYRMidware/ZYRComm/MFI/ZYRMFIEAAccessoryManager.h"

#include "ZYRMidware/ZYRTool/ZYRLogCenter.h"
#include "fnd/Format.h"
#include "fnd/Singleton.h"

namespace {
std::string protocolList(const accessory::Accessory& accessory) {
    std::string text = "(";
    for (std::size_t i = 0; i < accessory.protocolStrings().size(); ++i) {
        if (i) text += ", ";
        text += fnd::printable(accessory.protocolStrings()[i]);
    }
    return text + ")";
}

// Null when the notification carries no accessory pointer; both handlers then return without
// touching the map.
accessory::AccessoryPtr accessoryOf(const fnd::Notification& notification) {
    const auto* p = notification.objectAs<accessory::AccessoryPtr>();
    return p ? *p : nullptr;
}
}  // namespace

std::shared_ptr<ZYRMFIEAAccessoryManager> ZYRMFIEAAccessoryManager::defaultManager() {
    return fnd::SingletonRegistry::instance().getWith<ZYRMFIEAAccessoryManager>([] {
        auto manager = std::make_shared<ZYRMFIEAAccessoryManager>();
        // Set-up cannot move into the constructor: weak_from_this() is empty until a shared_ptr
        // owns the object, and the observers would then never reach it.
        manager->setUp();
        return manager;
    });
}

ZYRMFIEAAccessoryManager::ZYRMFIEAAccessoryManager() = default;

void ZYRMFIEAAccessoryManager::setUp() {
    // The observers hold only a weak reference, so they neither keep the manager alive nor call
    // into one that has been destroyed.
    std::weak_ptr<ZYRMFIEAAccessoryManager> weak = weak_from_this();
    auto& center = fnd::NotificationCenter::defaultCenter();
    connectToken_ = center.addObserver(accessory::kAccessoryDidConnectNotification, [weak](const fnd::Notification& n) {
        if (auto self = weak.lock()) self->accessoryDidConnect(n);
    });
    disconnectToken_ =
        center.addObserver(accessory::kAccessoryDidDisconnectNotification, [weak](const fnd::Notification& n) {
            if (auto self = weak.lock()) self->accessoryDidDisconnect(n);
        });
    // The observers are in place before registration and the scan, so a connection in between is
    // not missed. An accessory seen by both just writes the same entries again.
    accessory::AccessoryManager::shared()->registerForLocalNotifications();
    addConnectedAccessories();
}

void ZYRMFIEAAccessoryManager::addConnectedAccessories() {
    for (const auto& a : accessory::AccessoryManager::shared()->connectedAccessories()) addConnectedAccessory(a);
}

void ZYRMFIEAAccessoryManager::addConnectedAccessory(const accessory::AccessoryPtr& accessory) {
    if (!accessory) return;
    ZYRLog("new connected accessory: %@", accessory->description());
    ZYRLog("new connected accessory protocolStrings: %@", protocolList(*accessory));
    std::lock_guard lock(mutex_);
    // One entry per protocol: when two accessories offer the same one, the later replaces the
    // earlier.
    for (const auto& p : accessory->protocolStrings()) accessoryDictionary_[p] = accessory;
}

void ZYRMFIEAAccessoryManager::accessoryDidConnect(const fnd::Notification& notification) {
    auto accessory = accessoryOf(notification);
    if (!accessory) return;
    addConnectedAccessory(accessory);
    // Posted after the map is updated and its lock released, so an observer can look the new
    // accessory up straight away.
    fnd::NotificationCenter::defaultCenter().post(ZYRAccessoryConnectedNotificationName);
}

void ZYRMFIEAAccessoryManager::accessoryDidDisconnect(const fnd::Notification& notification) {
    auto accessory = accessoryOf(notification);
    if (!accessory) return;
    // Another accessory still there that offers a protocol takes its place.
    const auto others = accessory::AccessoryManager::shared()->connectedAccessories();
    std::lock_guard lock(mutex_);
    for (const auto& p : accessory->protocolStrings()) {
        auto it = accessoryDictionary_.find(p);
        // The entry may already belong to another accessory. If A and then B connected with the
        // same protocol, A's disconnect must leave B's entry alone.
        if (it == accessoryDictionary_.end() || it->second->connectionID() != accessory->connectionID()) continue;
        accessoryDictionary_.erase(it);
        // The loop does not stop at the first match, so the last suitable accessory wins, as it
        // does in the scan. With none, the protocol stays out of the map and lookups give null.
        for (const auto& other : others)
            if (other->isConnected() && other->connectionID() != accessory->connectionID() && other->offers(p))
                accessoryDictionary_[p] = other;
    }
}

// The returned pointer shares ownership, so the object stays valid for the caller even if a
// disconnect removes its entry meanwhile.
accessory::AccessoryPtr ZYRMFIEAAccessoryManager::accessoryForProtocolString(const std::string& protocolString) const {
    std::lock_guard lock(mutex_);
    auto it = accessoryDictionary_.find(protocolString);
    return it == accessoryDictionary_.end() ? nullptr : it->second;
}
