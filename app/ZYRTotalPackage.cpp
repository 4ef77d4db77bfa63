/*
 * Writes the total version and the named module entries to a dictionary and rebuilds them from
 * one, leaving each entry's own coding to ZYRSubPackage.
 */
#include "app/ZYRTotalPackage.h"

#include <cmath>

fnd::Dictionary ZYRTotalPackage::encodeWithCoder() const {
    fnd::Dictionary subs;
    for (const auto& [name, sub] : subPackageVersionDic_)
        if (sub) subs.set(name, fnd::Value(sub->encodeWithCoder()));
    fnd::Dictionary d;
    d.set("totalVersion", fnd::Value(static_cast<float>(totalVersion_)));
    d.set("subPackageVersionDic", fnd::Value(std::move(subs)));
    return d;
}

std::shared_ptr<ZYRTotalPackage> ZYRTotalPackage::initWithCoder(const fnd::Value& coded) {
    if (!coded.isDictionary()) return nullptr;
    const fnd::Dictionary& d = coded.dictionary();
    auto p = std::make_shared<ZYRTotalPackage>();
    // A float from a file: out of the 32-bit range or not a number reads as 0.
    const fnd::Value& total = d["totalVersion"];
    // A boolean is turned away first, so a stored true reads as 0 and not as 1; 12.9 is cut to 12.
    const double t = total.isNumber() && !total.isBool() ? std::trunc(total.toDouble()) : 0;
    // The range test comes before the cast because casting a double outside the target's range is
    // undefined: 3000000000 gives 0.
    p->totalVersion_ = std::isfinite(t) && t >= INT32_MIN && t <= INT32_MAX ? static_cast<std::int32_t>(t) : 0;
    const fnd::Value& subs = d["subPackageVersionDic"];
    if (subs.isDictionary()) {
        for (const auto& [name, value] : subs.dictionary())
            if (auto sub = ZYRSubPackage::initWithCoder(value)) p->subPackageVersionDic_[name] = sub;
    }
    return p;
}
