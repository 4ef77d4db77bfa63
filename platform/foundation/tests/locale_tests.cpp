/*
 * Checks the ICU-backed country code list and the names given to those codes in the user's
 * preferred language. Tests choose the language by storing an AppleLanguages list in the user
 * defaults, by overriding the preferred languages, or by passing a language straight to
 * countryName. An unknown code gives an empty string, while an unusable language falls back to
 * English.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "fnd/DateFormatter.h"
#include "fnd/Locale.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"

namespace {

class LocaleTest : public fnd::testing::AppTest {
protected:
    // Replaces the stored language list. An empty argument stores an empty list, which is not the
    // same as storing none.
    static void prefer(std::vector<std::string> languages) {
        fnd::Array list;
        for (auto& l : languages) list.push_back(fnd::Value(std::move(l)));
        fnd::UserDefaults::standard().setObject("AppleLanguages", fnd::Value(std::move(list)));
    }
};

TEST_F(LocaleTest, CountryCodesAreIcusTwoLetterList) {
    const auto& codes = fnd::locale::isoCountryCodes();
    // Fatal, because the loop over the codes below would pass on an empty list.
    ASSERT_GT(codes.size(), 200u);
    for (const char* c : {"US", "CN", "DE", "JP", "GB"})
        EXPECT_NE(std::find(codes.begin(), codes.end(), c), codes.end()) << c;
    for (const auto& c : codes) EXPECT_EQ(c.size(), 2u) << c;
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));  // ICU keeps them sorted
    // Compares addresses: both calls must return the same object, not equal copies.
    EXPECT_EQ(&codes, &fnd::locale::isoCountryCodes());        // read once
}

TEST_F(LocaleTest, NamesFollowTheFirstPreferredLanguage) {
    prefer({"en", "de"});
    EXPECT_EQ(fnd::locale::countryName("DE"), "Germany");
    EXPECT_EQ(fnd::locale::countryName("US"), "United States");
    // A tag with a region still selects its language: de-DE gives the German name.
    prefer({"de-DE", "en"});
    EXPECT_EQ(fnd::locale::countryName("DE"), "Deutschland");
    prefer({"zh-Hans"});
    EXPECT_EQ(fnd::locale::countryName("CN"), "中国");
    prefer({"ja"});
    EXPECT_EQ(fnd::locale::countryName("JP"), "日本");
}

TEST_F(LocaleTest, WithoutAStoredListTheLocalesLanguageDecides) {
    // This test stores no list, so the override supplies the language.
    fnd::setPreferredLanguagesForTesting({"fr"});
    EXPECT_EQ(fnd::locale::countryName("DE"), "Allemagne");
}

TEST_F(LocaleTest, UnknownCodesAndLanguagesHaveNoNameOrEnglish) {
    prefer({"en"});
    // Codes match exactly: lower case "de" and three-letter "DEU" find nothing, though "DE" does.
    for (const char* code : {"", "ZZ", "XX", "de", "DEU", "D", "U S"}) EXPECT_EQ(fnd::locale::countryName(code), "") << code;
    // A language ICU has no names in falls back to English; garbage too.
    EXPECT_EQ(fnd::locale::countryName("DE", "tlh"), "Germany");
    EXPECT_EQ(fnd::locale::countryName("DE", "!!"), "Germany");
    prefer({});
    EXPECT_EQ(fnd::locale::countryName("DE"), "Germany");
    // A list whose entry is a number names no language, so it too ends in English.
    fnd::UserDefaults::standard().setObject("AppleLanguages", fnd::Value(fnd::Array{fnd::Value(7)}));
    EXPECT_EQ(fnd::locale::countryName("DE"), "Germany");
}

TEST_F(LocaleTest, EveryCodeHasAName) {
    prefer({"en"});
    for (const auto& c : fnd::locale::isoCountryCodes()) EXPECT_FALSE(fnd::locale::countryName(c).empty()) << c;
}

}  // namespace
