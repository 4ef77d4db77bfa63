#include "accessory/Accessory.h"

#include <algorithm>

namespace accessory {

bool Accessory::offers(const std::string& protocol) const {
    return std::find(protocolStrings_.begin(), protocolStrings_.end(), protocol) != protocolStrings_.end();
}

std::string Accessory::description() const {
    std::string text = "<Accessory " + name_ + " id " + std::to_string(connectionID_) + " [";
    for (std::size_t i = 0; i < protocolStrings_.size(); ++i) {
        if (i) text += ", ";
        text += protocolStrings_[i];
    }
    return text + "]" + (isConnected() ? "" : " gone") + ">";
}

}  // namespace accessory
