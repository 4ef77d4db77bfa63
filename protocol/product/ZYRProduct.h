#pragma once
// One aircraft with its modules, held under their type names. A module that
// exists several times is held as an array.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/product/ZYRDevice.h"

// What a product holds under one type name: one device or an array of them.
struct ZYRDeviceSlot {
    std::shared_ptr<ZYRDevice> device;
    std::vector<std::shared_ptr<ZYRDevice>> array;
    bool isArray() const { return !device; }
};

class ZYRProduct {
public:
    ZYRProduct() = default;
    virtual ~ZYRProduct() = default;
    ZYRProduct(const ZYRProduct&) = delete;
    ZYRProduct& operator=(const ZYRProduct&) = delete;

    static std::shared_ptr<ZYRProduct> product() { return std::make_shared<ZYRProduct>(); }
    static std::string typeName() { return ""; }

    // In the order the product was built.
    const std::vector<std::pair<std::string, ZYRDeviceSlot>>& devices() const { return devices_; }
    const ZYRDeviceSlot* slotByName(const std::string& name) const;
    // The single device of that name (null for none or an array).
    std::shared_ptr<ZYRDevice> deviceByName(const std::string& name) const;
    // The device (or array) of that device type, from a map built on first use.
    const ZYRDeviceSlot* slotByDeviceType(std::uint32_t type);
    std::shared_ptr<ZYRDevice> deviceByDeviceType(std::uint32_t type);

    // Every device that both products hold under one name copies the other's
    // state (arrays pairwise); then the other product's devices are reset.
    void transferDevicesFromProduct(ZYRProduct& other);
    void resetAllDevicesState();

    const std::string& name() const { return name_; }
    bool isConnected() const { return isConnected_; }
    const std::string& SNCode() const { return SNCode_; }

protected:
    template <class T>
    void addDevice() {
        auto d = ZYRDevice::device<T>();
        devices_.emplace_back(d->name(), ZYRDeviceSlot{d, {}});
    }
    void addDeviceArray(const std::string& name, std::vector<std::shared_ptr<ZYRDevice>> devices) {
        devices_.emplace_back(name, ZYRDeviceSlot{nullptr, std::move(devices)});
    }

    std::string name_;
    std::vector<std::pair<std::string, ZYRDeviceSlot>> devices_;
    std::optional<std::map<std::uint32_t, ZYRDeviceSlot>> deviceTypeMappedDict_;
    bool isConnected_ = false;
    std::string SNCode_;
};
