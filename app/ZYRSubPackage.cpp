/*
 * Turns one module's entry into a dictionary and back, so that a stored record of uneven quality
 * still gives an object with plain defaults.
 */
#include "app/ZYRSubPackage.h"

namespace {

// An archived integer as a byte; anything out of range or of another kind is 0.
std::uint8_t subPackageByte(const fnd::Value& v) {
    if (!v.isInteger()) return 0;
    const std::int64_t n = v.toInt();
    // The range is tested before the cast, so 300 reads as 0; a bare cast would wrap it to 44.
    return n >= 0 && n <= 255 ? static_cast<std::uint8_t>(n) : 0;
}

}  // namespace

fnd::Dictionary ZYRSubPackage::encodeWithCoder() const {
    fnd::Dictionary d;
    d.set("typeID", fnd::Value(static_cast<int>(typeID_)));
    d.set("deviceID", fnd::Value(static_cast<int>(deviceID_)));
    // An unset version writes no key, and initWithCoder keeps the optional empty when it finds no
    // string.
    if (firmwareVersion_) d.set("firmwareVersion", fnd::Value(*firmwareVersion_));
    return d;
}

std::shared_ptr<ZYRSubPackage> ZYRSubPackage::initWithCoder(const fnd::Value& coded) {
    if (!coded.isDictionary()) return nullptr;
    const fnd::Dictionary& d = coded.dictionary();
    auto p = std::make_shared<ZYRSubPackage>();
    p->typeID_ = subPackageByte(d["typeID"]);
    p->deviceID_ = subPackageByte(d["deviceID"]);
    if (d["firmwareVersion"].isString()) p->firmwareVersion_ = d["firmwareVersion"].string();
    return p;
}
