/*
 * Declares a shared registry that maps protocol strings to accessories, with handlers for connect
 * and disconnect notifications and a lookup by protocol.
 */
#pragma once
// Which connected accessory offers which protocol.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "accessory/AccessoryManager.h"
#include "fnd/NotificationCenter.h"

inline constexpr const char* ZYRAccessoryConnectedNotificationName = "ZYRAccessoryConnectedNotificationName";

class ZYRMFIEAAccessoryManager : public std::enable_shared_from_this<ZYRMFIEAAccessoryManager> {
public:
    static std::shared_ptr<ZYRMFIEAAccessoryManager> defaultManager();

    void addConnectedAccessories();
    void addConnectedAccessory(const accessory::AccessoryPtr& accessory);
    void accessoryDidConnect(const fnd::Notification& notification);
    void accessoryDidDisconnect(const fnd::Notification& notification);
    // ZYRMFIService asks again before each open, and opens nothing when the result is null or no
    // longer connected.
    accessory::AccessoryPtr accessoryForProtocolString(const std::string& protocolString) const;

    // An instance must be owned by a shared_ptr before shared_from_this is used, or that call
    // throws.
    ZYRMFIEAAccessoryManager();

private:
    void setUp();

    // Mutable so that the const lookup can lock it.
    mutable std::mutex mutex_;
    std::map<std::string, accessory::AccessoryPtr> accessoryDictionary_;
    fnd::Observation connectToken_;
    fnd::Observation disconnectToken_;
};
