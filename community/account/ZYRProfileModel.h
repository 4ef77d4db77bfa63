#pragma once
// The signed-in pilot's profile: fields under fixed profile keys
// ("profile_" + name), read by index. So far what the flight records read:
// the display name (index 0) and the e-mail (index 4).

#include <optional>
#include <string>

#include "fnd/Value.h"

enum ZYRProfileKeyIndex {
    ZYRProfileKeyUsername = 0,
    ZYRProfileKeyRegion = 1,
    ZYRProfileKeyGender = 2,
    ZYRProfileKeyBirthday = 3,
    ZYRProfileKeyEmail = 4,
    ZYRProfileKeyFirstname = 5,
    ZYRProfileKeyLastname = 6,
    ZYRProfileKeyState = 7,
    ZYRProfileKeyCity = 8,
    ZYRProfileKeyCountrycode = 9,
};

class ZYRProfileModel {
public:
    ZYRProfileModel() = default;
    explicit ZYRProfileModel(fnd::Dictionary profileDic) : profileDic_(std::move(profileDic)) {}
    // From the keyed archive ("profile_dic"); none when it is not one.
    static std::optional<ZYRProfileModel> unarchive(fnd::ByteView bytes);
    fnd::Data archive() const;

    // "profile_" + the field's name; empty outside the table.
    static std::string profileKey(int index);
    // Nil outside the table; 0 the display name; else the field when it is text.
    std::optional<std::string> getStringValueByIndex(int index) const;
    // "show_name" up to "@", else first and last name, else the e-mail up to "@".
    std::optional<std::string> getUserDisplayName() const;
    const fnd::Dictionary& profileDic() const { return profileDic_; }

private:
    std::optional<std::string> text(const std::string& key) const;
    fnd::Dictionary profileDic_;
};
