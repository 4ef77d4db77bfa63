// The bundle configuration as defaults, and the --setting option.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/ZYRAppConfig.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"

namespace {

// Exercises the two calls that fill the user defaults: ZYRRegisterAppConfig supplies the bundle's
// values as registered defaults, and ZYRApplySettingOption parses one KEY=VALUE text and stores
// the result above them. The tests read everything back through the shared
// UserDefaults::standard(), where hasKey tells a stored value from one that is only registered.
// Refused options must leave a usable error text that does not echo the input.
class AppConfig : public fnd::testing::AppTest {};

bool hostIsExample(const std::string& url) {
    const auto start = url.find("://");
    if (start == std::string::npos) return false;
    const std::string host = url.substr(start + 3, url.find('/', start + 3) - start - 3);
    return host.size() > 8 && host.compare(host.size() - 8, 8, ".example") == 0;
}

TEST_F(AppConfig, TheBundleConfigBecomesTheDefaults) {
    const std::string console = fnd::testing::consoleOutputOf([] { EXPECT_TRUE(ZYRRegisterAppConfig()); });
    auto& d = fnd::UserDefaults::standard();
    for (const char* key : {kZYRUpgradeServiceURLKey, kZYRAppDownloadURLKey, kZYRWeatherServiceURLKey})
        EXPECT_TRUE(hostIsExample(d.stringForKey(key))) << key << " = " << d.stringForKey(key);
    const std::string download = d.stringForKey(kZYRAppDownloadURLKey);
    // "/zyrvorel" is nine characters, so the URL must be at least that long for the start position
    // to be valid.
    EXPECT_EQ(download.substr(download.size() - 9), "/zyrvorel");
    const std::string weatherKey = d.stringForKey(kZYRWeatherAPIKeyKey);
    EXPECT_EQ(weatherKey.size(), 32u);
    // all_of is true for an empty string, so the size check above is what rules out a missing key.
    EXPECT_TRUE(std::all_of(weatherKey.begin(), weatherKey.end(),
                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }));
    const std::string analyticsKey = d.stringForKey(kZYRAnalyticsKeyKey);
    EXPECT_EQ(analyticsKey.size(), 20u);
    EXPECT_TRUE(std::all_of(analyticsKey.begin(), analyticsKey.end(),
                            [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }));
    EXPECT_EQ(d.stringForKey(kZYRLocationKey), "");
    EXPECT_TRUE(console.empty()) << console;  // keys are never logged

    // Registered, not stored: a setting overrides and the default stays beneath.
    EXPECT_FALSE(d.hasKey(kZYRWeatherAPIKeyKey));
    std::string error;
    ASSERT_TRUE(ZYRApplySettingOption("ZYRLocation=22.54,113.95", &error)) << error;
    EXPECT_EQ(d.stringForKey(kZYRLocationKey), "22.54,113.95");
}

TEST_F(AppConfig, SettingOptionReadsJsonElseText) {
    struct Case {
        const char* option;
        const char* key;
        fnd::Value expected;
    };
    fnd::Dictionary object;
    object["a"] = fnd::Value(1);
    object["b"] = fnd::Value("x");
    const Case cases[] = {
        {"Number=42", "Number", fnd::Value(42)},
        {"Real=2.5", "Real", fnd::Value(2.5)},
        {"Flag=true", "Flag", fnd::Value(true)},
        {"Object={\"a\": 1, \"b\": \"x\"}", "Object", fnd::Value(object)},
        {"Quoted=\"42\"", "Quoted", fnd::Value("42")},
        {"Text=hello world", "Text", fnd::Value("hello world")},
        {"a=b=c", "a", fnd::Value("b=c")},  // split at the first "="
        {"Empty=", "Empty", fnd::Value("")},
        {"Broken={\"a\":", "Broken", fnd::Value("{\"a\":")},
    };
    for (const auto& c : cases) {
        std::string error;
        ASSERT_TRUE(ZYRApplySettingOption(c.option, &error)) << c.option << ": " << error;
        EXPECT_EQ(fnd::UserDefaults::standard().objectForKey(c.key), c.expected) << c.option;
        EXPECT_TRUE(error.empty());
    }
    // null takes the setting away, back to the registered default.
    ASSERT_TRUE(ZYRApplySettingOption("Number=null", nullptr));
    // hasKey is false once the stored value is gone. The nullptr above also shows that the error
    // text is optional.
    EXPECT_FALSE(fnd::UserDefaults::standard().hasKey("Number"));
}

TEST_F(AppConfig, SettingOptionRefusesAMissingKeyOrEquals) {
    struct Case {
        const char* option;
        const char* says;
    };
    const Case cases[] = {
        {"ZYRWeatherAPIKey", "no \"=\""},
        {"", "no \"=\""},
        {"=0123456789abcdef", "key before \"=\" is empty"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ZYRApplySettingOption(c.option, &error)) << c.option;
        EXPECT_NE(error.find("--setting takes KEY=VALUE"), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // The empty option is left out because find("") returns 0 for every text and would look
        // like an echo.
        if (*c.option) {
            EXPECT_EQ(error.find(c.option), std::string::npos) << "repeats its input: " << error;
        }
    }
    EXPECT_FALSE(ZYRApplySettingOption("no-equals", nullptr));
    EXPECT_FALSE(fnd::UserDefaults::standard().hasKey(""));
}

}  // namespace
