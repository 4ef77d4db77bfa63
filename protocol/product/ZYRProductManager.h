#pragma once
// Which aircraft the application serves and which of its modules talk:
// one product per supported aircraft, the current one remembered in
// "lastProduct" and corrected from the ground radio's version; modules are
// connected by their status pushes and lost after three silent ticks of a
// 1.0 s timer. Every change is announced on the main queue.
//
// All state changes on the main thread, where the link's connection calls
// arrive too.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ZYRMidware/ZYRComm/ZYRCommStatusListener.h"
#include "fnd/Value.h"
#include "protocol/product/ZYRProduct.h"

namespace fnd {
class Timer;
class SingletonRegistry;
}

inline constexpr const char* kZYRDeviceConnectionNotification = "ZYRDeviceConnectionNotification";
inline constexpr const char* kZYRDeviceStateChangeNotification = "ZYRDeviceStateChangeNotification";
inline constexpr const char* kZYRDeviceVersionFetchNotification = "ZYRDeviceVersionFetchNotification";
inline constexpr const char* kZYRProductChangeNotification = "ZYRProductChangeNotification";
inline constexpr const char* kZYRLastProductKey = "lastProduct";

class ZYRProductManager : public ZYRCommStatusListener, public std::enable_shared_from_this<ZYRProductManager> {
public:
    static std::shared_ptr<ZYRProductManager> sharedInstance();
    ~ZYRProductManager() override;

    // ---- class operations (main thread) ---------------------------------
    static std::shared_ptr<ZYRProduct> currentProduct();
    static std::shared_ptr<ZYRDevice> deviceByName(const std::string& name);
    // The flight controller's hideVersion (its OSD version), -1 without one
    // or before its first record.
    static int flightControllerHideVersion();
    static std::shared_ptr<ZYRDevice> deviceByDeviceType(std::uint32_t type);
    static bool isConnectedDevice(const std::string& name);

    // Where the active transport comes from (default: the service manager,
    // when it exists). Tests give their own.
    using ServiceTypeProvider = std::function<unsigned()>;
    static void setServiceTypeProvider(ServiceTypeProvider provider);
    static unsigned activeServiceType();

    // ---- instance operations ---------------------------------------------
    void changeToProduct(std::uint32_t type);
    void setCurrentProduct(const std::shared_ptr<ZYRProduct>& product);
    std::shared_ptr<ZYRProduct> current() const { return currentProduct_.lock(); }
    // The product type of the current product (0 for none).
    std::uint32_t currentProductType() const;
    const std::map<std::uint32_t, std::shared_ptr<ZYRProduct>>& productDict() const { return productDict_; }
    std::uint32_t forceProductType() const { return forceProductType_; }
    void setForceProductType(std::uint32_t t) { forceProductType_ = t; }

    void loadLastProduct();
    void startBrokenTimer();
    void stopBrokenTimer();
    void brokenTimerAction();
    void resetAllDeviceState();
    // The ground radio's version, which tells the product; asked again when
    // cancelled by another owner's clear of the waiting requests.
    void fetchRCType(int attempt = 0);
    static constexpr int kRCTypeAttempts = 3;
    void listenPack();
    void callbackConnectionBy(const std::string& name, bool isConnected);
    void callbackStateChangeBy(const std::string& name);
    void callbackVersionFetchBy(const std::string& name);

    // ---- ZYRCommStatusListener (any thread; the work runs on the main thread)
    void onCommConnectSuccessed() override;
    void onCommConnectBroken() override;
    // The work of the two, on the main thread.
    void handleConnectSuccessed();
    void handleConnectBroken();

    // Reading the ground radio's version reply (the product code byte).
    void handleVersionByte(std::uint8_t code);

private:
    friend class fnd::SingletonRegistry;
    ZYRProductManager();
    void setUp();
    void handleStatusWord(const std::shared_ptr<ZYRDevice>& device, std::uint32_t word);
    // Runs the work now on the main thread, else queues it there.
    void onMain(std::function<void(ZYRProductManager&)> work);

    fnd::Dictionary devices_;
    std::map<std::uint32_t, std::shared_ptr<ZYRProduct>> productDict_;
    std::shared_ptr<fnd::Timer> brokenTimer_;
    std::weak_ptr<ZYRProduct> currentProduct_;
    std::weak_ptr<ZYRProduct> lastProduct_;
    std::uint32_t forceProductType_ = 0;
};
