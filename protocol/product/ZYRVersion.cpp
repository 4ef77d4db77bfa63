#include "protocol/product/ZYRVersion.h"

std::string ZYRVersion::description() const {
    auto text = [](const std::optional<std::string>& v) { return v ? *v : std::string("(null)"); };
    return "<ZYRVersion type " + std::to_string(type_) + " subType " + std::to_string(subType_) + " hardware " +
           text(hardwareVersion_) + " firmware " + text(firmwareVersion_) + " loader " + text(loaderVersion_) + ">";
}
