#pragma once
// The package summary: a total version (archived as a float under
// "totalVersion") and the modules' entries (ZYRSubPackage) by name, archived
// under "subPackageVersionDic". Stored by ZYRVersionLogic under the user
// default "totalPackage"; no check reads it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/ZYRSubPackage.h"
#include "fnd/Value.h"

class ZYRTotalPackage {
public:
    std::int32_t totalVersion() const { return totalVersion_; }
    void setTotalVersion(std::int32_t v) { totalVersion_ = v; }
    std::map<std::string, std::shared_ptr<ZYRSubPackage>>& subPackageVersionDic() { return subPackageVersionDic_; }
    const std::map<std::string, std::shared_ptr<ZYRSubPackage>>& subPackageVersionDic() const {
        return subPackageVersionDic_;
    }

    fnd::Dictionary encodeWithCoder() const;
    // Null unless `coded` is a dictionary; entries that are not records are left out.
    static std::shared_ptr<ZYRTotalPackage> initWithCoder(const fnd::Value& coded);

private:
    std::int32_t totalVersion_ = 0;
    std::map<std::string, std::shared_ptr<ZYRSubPackage>> subPackageVersionDic_;
};
