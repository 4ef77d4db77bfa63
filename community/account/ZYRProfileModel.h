#pragma once
// The signed-in pilot's profile as the community service returns it: fields
// under fixed profile keys ("profile_" + name, also their string-table keys),
// read and set by index, with typed views of the display name, gender,
// birthday and country. Replies are mapped through the bundle list
// "ProfileApiMap" (service field -> profile key). The class tables (keys, the
// map and its reverse, the country codes and names) are built once per run,
// on first need; a reset of the application drops them. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "fnd/Date.h"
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

enum ZYRProfileGender : int {
    ZYRProfileGenderMale = 0,
    ZYRProfileGenderFemale = 1,
    ZYRProfileGenderNotSpecific = 2,
};

// The plain key of the name the community shows.
inline constexpr const char* kZYRProfileShowNameKey = "show_name";

class ZYRProfileModel {
public:
    // Empty (copies are copyWithZone: the dictionary copied, values shared).
    ZYRProfileModel();
    explicit ZYRProfileModel(fnd::Dictionary profileDic);
    // From the keyed archive ("profile_dic"); none when it is not one.
    static std::optional<ZYRProfileModel> unarchive(fnd::ByteView bytes);
    fnd::Data archive() const;

    // Builds the class tables once; later calls return at once.
    static void initKeyNames();
    // The field's name; none outside the table.
    static std::optional<std::string> getName(int index);
    // "profile_" + the name; none outside the table.
    static std::optional<std::string> getKey(int index);
    // getKey or empty.
    static std::string profileKey(int index);
    // The field's label: the string table's text for its key.
    static std::string getLocalizedName(int index);
    // The country's name in the first preferred language; none for a code not in the list.
    static std::optional<std::string> getLocalizedCountryName(const std::string& code);
    // The ISO country codes in the system's order.
    static std::vector<std::string> getCountryCodeArray();

    // None outside the table; 0 the display name, 1 the country name, 2 the
    // gender text; else the value under the key when it is text.
    std::optional<std::string> getStringValueByIndex(int index) const;
    // The same, but arrays and dictionaries too for the other indexes.
    std::optional<fnd::Value> getObjectValueByIndex(int index) const;
    // Stores `value` under the index's key; nothing for the region (1), the
    // gender (2: setGenderEnum), an index outside the table or a null value.
    void setObject(const fnd::Value& value, int index);
    // Merges a profile reply: each field the map knows whose value is text, an
    // array or a dictionary; other fields keep their values.
    void updateWithData(const fnd::Dictionary& data);
    // The fields to send in a profile write: by service name, without the
    // region, "country_code" sent as "country".
    fnd::Dictionary getApiParam() const;

    // "show_name" up to "@", else first and last name, else the e-mail up to "@".
    std::optional<std::string> getUserDisplayName() const;
    // The string table's text of the gender.
    std::string getGender() const;
    ZYRProfileGender getGenderEnum() const;
    // 0 "male", 1 "female", anything else "not_specific".
    void setGenderEnum(int gender);
    // "yyyy-MM-dd" in the current calendar and time zone; none when missing or unparsable.
    std::optional<fnd::Date> getBirthday() const;
    // The date so formatted, or the empty text for none.
    void setBirthday(std::optional<fnd::Date> birthday);
    // The country code's name; none when it is not text or not in the list.
    std::optional<std::string> getCountryName() const;

    const fnd::Dictionary& profileDic() const { return profileDic_; }
    void setProfileDic(fnd::Dictionary profileDic) { profileDic_ = std::move(profileDic); }

private:
    std::optional<std::string> text(const std::string& key) const;
    fnd::Dictionary profileDic_;
};
