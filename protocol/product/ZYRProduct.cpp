/*
 * Finds a product's devices by name or type, and moves their state to another product when the
 * aircraft changes. The name lookup scans devices_ in build order; the type lookup uses a map
 * cached on first use.
 */
#include "protocol/product/ZYRProduct.h"

#include <algorithm>

const ZYRDeviceSlot* ZYRProduct::slotByName(const std::string& name) const {
    for (const auto& [key, slot] : devices_) {
        // The pointer leads into devices_, so adding a device can invalidate it.
        if (key == name) return &slot;
    }
    return nullptr;
}

std::shared_ptr<ZYRDevice> ZYRProduct::deviceByName(const std::string& name) const {
    const ZYRDeviceSlot* slot = slotByName(name);
    return slot ? slot->device : nullptr;
}

const ZYRDeviceSlot* ZYRProduct::slotByDeviceType(std::uint32_t type) {
    // The map holds copies of the slots that share the device pointers. Devices added or retyped
    // after this point are not seen, so the product must be complete before its first lookup by
    // type.
    if (!deviceTypeMappedDict_) {
        deviceTypeMappedDict_.emplace();
        for (const auto& [key, slot] : devices_) {
            if (slot.device) {
                // emplace keeps an existing key, so with two devices of one type the first built
                // wins.
                deviceTypeMappedDict_->emplace(slot.device->deviceType(), slot);
            } else if (!slot.array.empty() && slot.array.front()) {
                deviceTypeMappedDict_->emplace(slot.array.front()->deviceType(), slot);
            }
        }
    }
    auto it = deviceTypeMappedDict_->find(type);
    return it == deviceTypeMappedDict_->end() ? nullptr : &it->second;
}

std::shared_ptr<ZYRDevice> ZYRProduct::deviceByDeviceType(std::uint32_t type) {
    const ZYRDeviceSlot* slot = slotByDeviceType(type);
    return slot ? slot->device : nullptr;
}

void ZYRProduct::transferDevicesFromProduct(ZYRProduct& other) {
    for (const auto& [key, theirs] : other.devices_) {
        const ZYRDeviceSlot* mine = slotByName(key);
        if (!mine) continue;
        if (mine->device && theirs.device) {
            mine->device->copyStateFromDevice(*theirs.device);
        } else if (mine->isArray() && theirs.isArray()) {
            // Arrays of different length copy only the common part: 4 against 2 copies two.
            const std::size_t n = std::min(mine->array.size(), theirs.array.size());
            for (std::size_t i = 0; i < n; ++i) {
                if (mine->array[i] && theirs.array[i]) mine->array[i]->copyStateFromDevice(*theirs.array[i]);
            }
        }
    }
    other.resetAllDevicesState();
}

void ZYRProduct::resetAllDevicesState() {
    for (const auto& [key, slot] : devices_) {
        if (slot.device) slot.device->resetDeviceState();
        for (const auto& d : slot.array) {
            if (d) d->resetDeviceState();
        }
    }
}
