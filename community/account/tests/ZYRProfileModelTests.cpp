// The profile: fields by index, the reply mapping through "ProfileApiMap",
// the typed views, the archive and the country tables on ICU.
#include <gtest/gtest.h>

#include "community/account/ZYRProfileModel.h"
#include "fnd/DateFormatter.h"
#include "fnd/KeyedArchive.h"
#include "fnd/Locale.h"
#include "fnd/PropertyList.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"

namespace profile_model_tests {

class ProfileModel : public fnd::testing::AppTest {};

// Falls back to an empty dictionary when the text does not parse, so the caller still gets a
// usable model. The check is an EXPECT because gtest's ASSERT macros return without a value and
// cannot stand in a function that returns one.
ZYRProfileModel profileOf(const char* json) {
    auto parsed = fnd::json::parse(json);
    EXPECT_TRUE(parsed && parsed->isDictionary()) << json;
    return ZYRProfileModel(parsed ? parsed->dictionary() : fnd::Dictionary());
}

TEST_F(ProfileModel, TheKeyTable) {
    EXPECT_EQ(ZYRProfileModel::getName(ZYRProfileKeyUsername), "username");
    EXPECT_EQ(ZYRProfileModel::getName(ZYRProfileKeyCountrycode), "countrycode");
    EXPECT_EQ(ZYRProfileModel::getKey(ZYRProfileKeyFirstname), "profile_firstname");
    // Values on both sides of the valid range, so a missing lower or upper bound check shows up.
    // The two static lookups and the two readers must give no result rather than read outside the
    // table.
    for (int outside : {-1, 10, 1000}) {
        EXPECT_FALSE(ZYRProfileModel::getName(outside));
        EXPECT_FALSE(ZYRProfileModel::getKey(outside));
        EXPECT_FALSE(ZYRProfileModel().getStringValueByIndex(outside));
        EXPECT_FALSE(ZYRProfileModel().getObjectValueByIndex(outside));
    }
    // Each key is also its label's string-table key, with a real text.
    for (int i = 0; i <= ZYRProfileKeyCountrycode; ++i)
        EXPECT_NE(ZYRProfileModel::getLocalizedName(i), ZYRProfileModel::profileKey(i)) << i;
    // The label is worded for the user and does not follow the field's name, so it is pinned here
    // as text.
    EXPECT_EQ(ZYRProfileModel::getLocalizedName(ZYRProfileKeyRegion), "Country or region");
}

TEST_F(ProfileModel, TheDisplayName) {
    struct Case {
        const char* profile;
        std::optional<std::string> name;
    } cases[] = {
        {R"({"show_name":"sky@pilot.example","profile_firstname":"Ann"})", "sky"},
        {R"({"show_name":"Sky Pilot"})", "Sky Pilot"},
        {R"({"show_name":"","profile_firstname":"","profile_lastname":"Lee"})", "Lee"},
        {R"({"profile_firstname":"Ann","profile_lastname":"Lee","profile_email":"a@zyr.example"})", "Ann Lee"},
        {R"({"profile_firstname":"Ann"})", "Ann"},
        {R"({"show_name":7,"profile_email":"pilot@zyr.example"})", "pilot"},
        {R"({"profile_email":"no-at-sign"})", "no-at-sign"},
        {R"({"profile_username":"user"})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto& c : cases) {
        const ZYRProfileModel profile = profileOf(c.profile);
        EXPECT_EQ(profile.getUserDisplayName(), c.name) << c.profile;
        // Reading the username index gives the computed display name, not the stored
        // profile_username, so both readers must agree, including when there is no name.
        EXPECT_EQ(profile.getStringValueByIndex(ZYRProfileKeyUsername), c.name) << c.profile;
    }
}

TEST_F(ProfileModel, GenderInAnyCase) {
    struct Case {
        const char* profile;
        ZYRProfileGender gender;
        const char* text;
    } cases[] = {
        {R"({"profile_gender":"MALE"})", ZYRProfileGenderMale, "Male"},
        {R"({"profile_gender":"Female"})", ZYRProfileGenderFemale, "Female"},
        {R"({"profile_gender":"other"})", ZYRProfileGenderNotSpecific, "Not specified"},
        {R"({"profile_gender":1})", ZYRProfileGenderNotSpecific, "Not specified"},
        {R"({})", ZYRProfileGenderNotSpecific, "Not specified"},
    };
    // Three views of one stored value: the enum, its label, and the read by index, which gives the
    // label "Female" rather than the stored word. Unknown words, a number and a missing field all
    // end as not specific.
    for (const auto& c : cases) {
        const ZYRProfileModel profile = profileOf(c.profile);
        EXPECT_EQ(profile.getGenderEnum(), c.gender) << c.profile;
        EXPECT_EQ(profile.getGender(), c.text) << c.profile;
        EXPECT_EQ(profile.getStringValueByIndex(ZYRProfileKeyGender), c.text) << c.profile;
    }
    ZYRProfileModel profile;
    // The setter takes a plain int, so out-of-range values can reach it. 7 and -1 are stored as
    // "not_specific", and the stored words are lower case whatever case the reader accepts.
    for (const auto& [value, stored] : std::vector<std::pair<int, const char*>>{
             {0, "male"}, {1, "female"}, {2, "not_specific"}, {7, "not_specific"}, {-1, "not_specific"}}) {
        profile.setGenderEnum(value);
        EXPECT_EQ(profile.profileDic()["profile_gender"], fnd::Value(stored)) << value;
    }
}

TEST_F(ProfileModel, WritesByIndexAndTheirRefusals) {
    ZYRProfileModel profile;
    profile.setGenderEnum(ZYRProfileGenderFemale);
    profile.setObject(fnd::Value("male"), ZYRProfileKeyGender);      // only through setGenderEnum
    profile.setObject(fnd::Value("Europe"), ZYRProfileKeyRegion);    // read only
    profile.setObject(fnd::Value("x"), 10);
    profile.setObject(fnd::Value("x"), -1);
    profile.setObject(fnd::Value(), ZYRProfileKeyCity);              // nil
    EXPECT_EQ(profile.getGenderEnum(), ZYRProfileGenderFemale);
    // The one entry is the gender written by setGenderEnum. The five refused writes must leave no
    // key behind, not even one with a null value.
    EXPECT_EQ(profile.profileDic().size(), 1u);

    profile.setObject(fnd::Value("DE"), ZYRProfileKeyCountrycode);
    EXPECT_EQ(profile.getStringValueByIndex(ZYRProfileKeyCountrycode), "DE");
    // No region was ever written here: reading that index derives the name from the country code,
    // so "DE" gives "Germany".
    EXPECT_EQ(profile.getStringValueByIndex(ZYRProfileKeyRegion), "Germany");
    EXPECT_EQ(profile.getCountryName(), "Germany");
    // The write accepts a value that is not text. The string reader then gives nothing, while the
    // object reader still returns the array.
    profile.setObject(fnd::Value(fnd::Array{fnd::Value("a"), fnd::Value("b")}), ZYRProfileKeyCity);
    EXPECT_FALSE(profile.getStringValueByIndex(ZYRProfileKeyCity));  // not text
    ASSERT_TRUE(profile.getObjectValueByIndex(ZYRProfileKeyCity));
    EXPECT_TRUE(profile.getObjectValueByIndex(ZYRProfileKeyCity)->isArray());
    // An unknown code replaces "DE" and both names disappear, so no name from the earlier code
    // lingers.
    profile.setObject(fnd::Value("ZZ"), ZYRProfileKeyCountrycode);
    EXPECT_FALSE(profile.getCountryName());
    EXPECT_FALSE(profile.getStringValueByIndex(ZYRProfileKeyRegion));
}

TEST_F(ProfileModel, RepliesMergeThroughTheMapAndGoBackWithoutTheRegion) {
    ZYRProfileModel profile = profileOf(R"({"profile_birthday":"1990-02-03","profile_city":"Old"})");
    auto reply = fnd::json::parse(R"({"status":0,"status_msg":"ok","username":"sky","email":"pilot@zyr.example",
        "first_name":"Ann","last_name":"Lee","gender":"female","region":"Europe","state":null,"city":12,
        "country_code":"FR","show_name":"Sky","unknown":"x","interests":["a"]})");
    ASSERT_TRUE(reply);
    // Merges into the stored fields instead of replacing them: reply names are translated to
    // stored keys, and a value that is not text leaves the old one alone. So city 12 keeps "Old",
    // and the birthday survives because the reply lacks it.
    profile.updateWithData(reply->dictionary());
    const fnd::Dictionary& d = profile.profileDic();
    EXPECT_EQ(d["profile_username"], fnd::Value("sky"));
    EXPECT_EQ(d["profile_email"], fnd::Value("pilot@zyr.example"));
    EXPECT_EQ(d["profile_firstname"], fnd::Value("Ann"));
    EXPECT_EQ(d["profile_region"], fnd::Value("Europe"));
    EXPECT_EQ(d["profile_countrycode"], fnd::Value("FR"));
    EXPECT_EQ(d["show_name"], fnd::Value("Sky"));
    EXPECT_EQ(d["profile_city"], fnd::Value("Old"));            // a number is not stored
    EXPECT_FALSE(d.contains("profile_state"));                  // nor a null
    EXPECT_EQ(d["profile_birthday"], fnd::Value("1990-02-03"));  // not in the reply: kept
    EXPECT_FALSE(d.contains("status"));
    EXPECT_FALSE(d.contains("unknown"));
    // The name comes from the code "FR", even though a region "Europe" is stored beside it.
    EXPECT_EQ(profile.getCountryName(), "France");

    const fnd::Dictionary sent = profile.getApiParam();
    EXPECT_FALSE(sent.contains("region"));
    EXPECT_FALSE(sent.contains("country_code"));
    // The two directions are not mirror images: the code arrives as "country_code" and leaves as
    // "country".
    EXPECT_EQ(sent["country"], fnd::Value("FR"));
    EXPECT_EQ(sent["first_name"], fnd::Value("Ann"));
    EXPECT_EQ(sent["show_name"], fnd::Value("Sky"));
    EXPECT_EQ(sent["city"], fnd::Value("Old"));
    // The size check catches a stored field that gets lost on the way out, or an extra one, which
    // the single checks above would miss.
    EXPECT_EQ(sent.size(), d.size() - 1);  // every stored field but the region
}

TEST_F(ProfileModel, BirthdayInTheCurrentZone) {
    // The zone outlives the model objects, so the last line of this test sets it again. The checks
    // between are EXPECTs, which do not return early, so that line is reached after a failure too.
    fnd::setTimeZoneForTesting("America/Los_Angeles");
    ZYRProfileModel profile;
    // 05:00 UTC on 3 February is still 2 February in California.
    profile.setBirthday(fnd::Date(634021200.0));
    EXPECT_EQ(profile.profileDic()["profile_birthday"], fnd::Value("1990-02-02"));
    // The stored text holds a day and no time, so the hour is lost: what comes back is the local
    // date, not the instant passed in.
    EXPECT_EQ(profile.getBirthday(), fnd::Date::fromLocal(1990, 2, 2));
    profile.setBirthday(std::nullopt);
    // Clearing the birthday keeps the key with a text value, which reads back as no date.
    EXPECT_EQ(profile.profileDic()["profile_birthday"], fnd::Value(""));
    EXPECT_FALSE(profile.getBirthday());
    // Parsing is strict: 30 February is refused rather than rolled into March, and so are other
    // separators, another field order and trailing characters.
    for (const char* bad : {"1990-13-01", "1990-02-30", "1990/02/03", "02-03-1990", "1990-02-03x", "abc"})
        EXPECT_FALSE(profileOf((std::string(R"({"profile_birthday":")") + bad + "\"}").c_str()).getBirthday()) << bad;
    EXPECT_EQ(profileOf(R"({"profile_birthday":"2000-02-29"})").getBirthday(), fnd::Date::fromLocal(2000, 2, 29));
    fnd::setTimeZoneForTesting("");
}

TEST_F(ProfileModel, ArchiveAndCopyKeepEveryField) {
    const ZYRProfileModel profile = profileOf(R"({"profile_email":"pilot@zyr.example","show_name":"Sky",
        "profile_city":["a","b"],"profile_state":{"code":"BY"},"profile_gender":"male"})");
    auto back = ZYRProfileModel::unarchive(profile.archive().view());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->profileDic(), profile.profileDic());
    // The archive is a keyed archive with one value, "profile_dic".
    auto root = fnd::archive::unarchive(profile.archive().view());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->keys(), std::vector<std::string>{"profile_dic"});

    // Three failures at different depths: bytes that are no archive, an archive without
    // "profile_dic", and one where that value is text instead of a dictionary.
    const fnd::Data notAnArchive(std::vector<std::uint8_t>{1, 2, 3});
    EXPECT_FALSE(ZYRProfileModel::unarchive(notAnArchive.view()));
    EXPECT_FALSE(ZYRProfileModel::unarchive(fnd::archive::archive({{"other", fnd::Value(1)}}).view()));
    EXPECT_FALSE(ZYRProfileModel::unarchive(fnd::archive::archive({{"profile_dic", fnd::Value("text")}}).view()));

    ZYRProfileModel copy = profile;
    copy.setObject(fnd::Value("Munich"), ZYRProfileKeyCity);
    // Writing to the copy must not reach the source, whose city is still the array.
    EXPECT_TRUE(profile.profileDic()["profile_city"].isArray());
}

TEST_F(ProfileModel, CountriesFromIcuInThePreferredLanguage) {
    const auto codes = ZYRProfileModel::getCountryCodeArray();
    EXPECT_EQ(codes, fnd::locale::isoCountryCodes());
    EXPECT_GT(codes.size(), 200u);
    EXPECT_EQ(ZYRProfileModel::getLocalizedCountryName("DE"), "Germany");
    EXPECT_EQ(ZYRProfileModel::getLocalizedCountryName("JP"), "Japan");
    // Codes are matched exactly, without folding case, so a caller must pass them in upper case.
    EXPECT_FALSE(ZYRProfileModel::getLocalizedCountryName("de"));
    EXPECT_FALSE(ZYRProfileModel::getLocalizedCountryName("XX"));
    EXPECT_FALSE(ZYRProfileModel::getLocalizedCountryName(""));
}

// The tables are built once per run: a run in German names the countries in German.
TEST_F(ProfileModel, ARunInAnotherLanguage) {
    // The language has to be set before the first name lookup, because that lookup fixes the
    // table. An earlier lookup in the same run would leave other names in it.
    fnd::UserDefaults::standard().setObject("AppleLanguages", fnd::Value(fnd::Array{fnd::Value("de")}));
    EXPECT_EQ(ZYRProfileModel::getLocalizedCountryName("DE"), "Deutschland");
    fnd::UserDefaults::standard().setObject("AppleLanguages", fnd::Value(fnd::Array{fnd::Value("en")}));
    // Still German after the switch to English, which shows that the table is kept and not rebuilt
    // when the preference changes.
    EXPECT_EQ(ZYRProfileModel::getLocalizedCountryName("DE"), "Deutschland");
}

}  // namespace profile_model_tests
