#pragma once
// The status of one device row of the module-check page.

#include <memory>
#include <string>

#include "fnd/Value.h"

class ZYRDevice;

class ZYRCheckStatusModel {
public:
    bool isDisconnect = false;
    bool isOK = false;
    // Not owned: the status model keeps its devices.
    std::weak_ptr<ZYRDevice> device;
    fnd::Dictionary statusDictionay;

    // "check_status_normal" when OK and connected, else statusStringOfDevice.
    std::string statusString() const;
    // The fixed, untranslated text of a device that is not OK.
    static std::string statusStringOfDevice(const std::shared_ptr<ZYRDevice>& device);
};
