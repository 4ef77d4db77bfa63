/*
 * Sets, clears and copies the changing state of a device, such as its connection and firmware
 * version.
 */
#include "protocol/product/ZYRDevice.h"

ZYRDevice::ZYRDevice() { ZYRDevice::resetDeviceState(); }

ZYRDevice::ZYRDevice(std::string name) : name_(std::move(name)) { ZYRDevice::resetDeviceState(); }

// The name is left alone, so a device keeps its identity across a reset.
void ZYRDevice::resetDeviceState() {
    isConnected_ = false;
    state_ = 0;
    firmwareVersion_.reset();
    hardwareID_.reset();
    number_ = 0;
    remainBrokenTime_ = 0;
}

// Covers the same fields as the reset; a field added to one belongs in the other.
void ZYRDevice::copyStateFromDevice(const ZYRDevice& other) {
    isConnected_ = other.isConnected_;
    state_ = other.state_;
    firmwareVersion_ = other.firmwareVersion_;
    hardwareID_ = other.hardwareID_;
    number_ = other.number_;
    remainBrokenTime_ = other.remainBrokenTime_;
}
