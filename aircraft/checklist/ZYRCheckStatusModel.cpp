/*
 * Turns the two status flags into a row's text; a device that is OK but disconnected still reads
 * "Error".
 */
#include "aircraft/checklist/ZYRCheckStatusModel.h"

#include "protocol/product/ZYRDevice.h"
#include "ui/Strings.h"

std::string ZYRCheckStatusModel::statusString() const {
    if (isOK && !isDisconnect) return ui::localizedString("check_status_normal");
    return statusStringOfDevice(device.lock());
}

std::string ZYRCheckStatusModel::statusStringOfDevice(const std::shared_ptr<ZYRDevice>&) { return "Error"; }
