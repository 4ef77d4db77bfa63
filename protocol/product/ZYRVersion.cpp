/*
 * Derives the texts by which a version entry is compared and shown from its stored fields. The two
 * full versions share one joining helper, and the keys share one formatter, with the flight
 * controller's loader and firmware as fixed exceptions. Nothing here changes the entry.
 */
#include "protocol/product/ZYRVersion.h"

#include <cstdio>

namespace {

std::optional<std::string> joinedVersion(const std::optional<std::string>& major,
                                         const std::optional<std::string>& build) {
    if (!major || !build) return std::nullopt;
    return *major + "." + *build;
}

}  // namespace

std::optional<std::string> ZYRVersion::fullFirmwareVersion() const {
    return joinedVersion(firmwareVersion_, firmwareBuildVersion_);
}

std::optional<std::string> ZYRVersion::fullLoaderVersion() const {
    return joinedVersion(loaderVersion_, loaderBuildVersion_);
}

std::string ZYRVersion::moduleKey() const {
    // The longest text is the m, ten digits, three digits and the ending zero, 15 bytes, so
    // nothing is cut.
    char key[24];
    std::snprintf(key, sizeof key, "m%02u%02u", static_cast<unsigned>(type_), static_cast<unsigned>(subType_));
    return key;
}

std::string ZYRVersion::firmwareModuleKey() const {
    return type_ == kFlightControllerType ? "m0306" : moduleKey();
}

std::string ZYRVersion::loaderModuleKey() const {
    return type_ == kFlightControllerType ? "m0305" : moduleKey();
}

std::string ZYRVersion::description() const {
    auto text = [](const std::optional<std::string>& v) { return v ? *v : std::string("(null)"); };
    return "<ZYRVersion type " + std::to_string(type_) + " subType " + std::to_string(subType_) + " hardware " +
           text(hardwareVersion_) + " firmware " + text(firmwareVersion_) + " loader " + text(loaderVersion_) + ">";
}
