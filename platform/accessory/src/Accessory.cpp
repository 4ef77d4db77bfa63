#include "accessory/Accessory.h"

#include <algorithm>

#include "fnd/Format.h"

namespace accessory {

bool Accessory::offers(const std::string& protocol) const {
    return std::find(protocolStrings_.begin(), protocolStrings_.end(), protocol) != protocolStrings_.end();
}

std::string Accessory::description() const {
    // Names come from the folder: escaped for the log.
    std::string text = "<Accessory " + fnd::printable(name_) + " id " + std::to_string(connectionID_) + " [";
    for (std::size_t i = 0; i < protocolStrings_.size(); ++i) {
        if (i) text += ", ";
        text += fnd::printable(protocolStrings_[i]);
    }
    return text + "]" + (isConnected() ? "" : " gone") + ">";
}

}  // namespace accessory
