#include "community/account/ZYRProfileModel.h"

#include "fnd/KeyedArchive.h"

namespace {
constexpr const char* kProfileKeyNames[] = {"username", "region",    "gender", "birthday", "email",
                                            "firstname", "lastname", "state",  "city",     "countrycode"};
constexpr const char* kProfileArchiveKey = "profile_dic";
constexpr const char* kShowNameKey = "show_name";

std::string upToAt(const std::string& s) { return s.substr(0, s.find('@')); }
}  // namespace

std::optional<ZYRProfileModel> ZYRProfileModel::unarchive(fnd::ByteView bytes) {
    auto root = fnd::archive::unarchive(bytes);
    const fnd::Value* dic = root ? root->find(kProfileArchiveKey) : nullptr;
    if (!dic || !dic->isDictionary()) return std::nullopt;
    return ZYRProfileModel(dic->dictionary());
}

fnd::Data ZYRProfileModel::archive() const {
    fnd::Dictionary root;
    root.set(kProfileArchiveKey, fnd::Value(profileDic_));
    return fnd::archive::archive(root);
}

std::string ZYRProfileModel::profileKey(int index) {
    if (index < 0 || index > ZYRProfileKeyCountrycode) return {};
    return std::string("profile_") + kProfileKeyNames[index];
}

std::optional<std::string> ZYRProfileModel::text(const std::string& key) const {
    const fnd::Value* v = profileDic_.find(key);
    if (!v || !v->isString()) return std::nullopt;
    return v->toString();
}

std::optional<std::string> ZYRProfileModel::getStringValueByIndex(int index) const {
    if (index < 0 || index > ZYRProfileKeyCountrycode) return std::nullopt;
    if (index == ZYRProfileKeyUsername) return getUserDisplayName();
    return text(profileKey(index));
}

std::optional<std::string> ZYRProfileModel::getUserDisplayName() const {
    if (auto show = text(kShowNameKey); show && !show->empty()) return upToAt(*show);
    auto first = text(profileKey(ZYRProfileKeyFirstname)), last = text(profileKey(ZYRProfileKeyLastname));
    const bool hasFirst = first && !first->empty(), hasLast = last && !last->empty();
    if (hasFirst && hasLast) return *first + " " + *last;
    if (hasFirst) return *first;
    if (hasLast) return *last;
    if (auto email = text(profileKey(ZYRProfileKeyEmail))) return upToAt(*email);
    return std::nullopt;
}
