// App-wide settings: the unit with its cache file, observers, conversions
// and labels; the stored switches; the password in the secure store only.
#include <gtest/gtest.h>

#include "ZYRMidware/ZYRData.h"
#include "preferences/ZYRAppSettings.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/NotificationCenter.h"
#include "fnd/SecureStore.h"
#include "fnd/UserDefaults.h"
#include "fnd/testing/Testing.h"

namespace {

// Checks the settings singleton against the places it keeps values in: a cache file for the unit,
// the user defaults for switches and account, and the secure store for the password. Most tests
// change a value and then call restart(), so that what they read comes from storage and not from
// the old object. Others put a plain file where a folder belongs to make writing fail, then look
// at the console text, the notifications and the values still held in memory.
class AppSettings : public fnd::testing::AppTest {
protected:
    // Writes the defaults out, resets the application and reads them in again before the new
    // instance is made. Callers must take the returned pointer, because the one they hold belongs
    // to the run that has ended.
    static std::shared_ptr<ZYRAppSettings> restart() {
        fnd::UserDefaults::standard().synchronize();
        fnd::testing::resetApplication();
        fnd::UserDefaults::standard().reload();
        return ZYRAppSettings::instance();
    }
    static std::string unitCacheFile() { return fnd::files::join(fnd::container::cachesPath(), "PARAMMETER_UNIT.cah"); }
    // A file that cannot be read gives an empty string, the same as an empty file.
    static std::string fileText(const std::string& path) {
        const auto bytes = fnd::files::readAll(path);
        return bytes ? std::string(reinterpret_cast<const char*>(bytes->bytes()), bytes->size()) : std::string();
    }
};

TEST_F(AppSettings, FirstStartIsMetricWithoutACacheFile) {
    auto settings = ZYRAppSettings::instance();
    EXPECT_EQ(settings->unit(), 1u);
    EXPECT_EQ(ZYRAppSettings::autoMeterUnit(), "M");
    EXPECT_EQ(ZYRAppSettings::autoMSUnit(), "M/S");
    EXPECT_EQ(ZYRAppSettings::autoConvertMeter(100.0f), 100.0f);
    EXPECT_EQ(ZYRAppSettings::autoConvertMS(10.0f), 10.0f);
    // Reading the unit and converting with it must not create the file; setUnit does, as the next
    // test shows.
    EXPECT_FALSE(fnd::files::exists(unitCacheFile()));
    EXPECT_EQ(settings->unitData()->identifier(), "PARAMMETER_UNIT");

    EXPECT_TRUE(settings->autoHide());
    EXPECT_TRUE(settings->warning());
    EXPECT_FALSE(settings->tutorial());
    EXPECT_EQ(settings->loginAccount(), "");
    EXPECT_EQ(settings->loginPassword(), "");
    EXPECT_EQ(settings->lastAdvancedExposureMode(), 2);
    EXPECT_TRUE(settings->needShowAdvancedHideIntro());
    auto& defaults = fnd::UserDefaults::standard();
    // The first start stores its default values, so these keys exist although nothing has been
    // set.
    for (const char* key : {"AutoHide", "Warning", "Tutorial", "LoginAccount", "lastAdvancedExposureMode"})
        EXPECT_TRUE(defaults.hasKey(key)) << key;
}

TEST_F(AppSettings, ImperialConvertsAndSurvivesARestart) {
    auto settings = ZYRAppSettings::instance();
    settings->setUnit(0);
    EXPECT_TRUE(fnd::files::exists(unitCacheFile()));
    // Unit 0 multiplies by 3.28 for lengths, 100 to 328, and by 2.237 for speeds, 10 to 22.37.
    EXPECT_EQ(ZYRAppSettings::autoConvertMeter(100.0f), 328.0f);
    EXPECT_EQ(ZYRAppSettings::autoConvertMS(10.0f), 22.37f);
    // Widened, multiplied, narrowed: not the float product.
    EXPECT_EQ(ZYRAppSettings::autoConvertMeter(0.1f), static_cast<float>(static_cast<double>(0.1f) * 3.28));
    EXPECT_EQ(ZYRAppSettings::autoMeterUnit(), "FT");
    EXPECT_EQ(ZYRAppSettings::autoMSUnit(), "MPH");
    // Changed from its starting value of true, so that finding true again after the restart shows
    // it was not stored.
    settings->setNeedShowAdvancedHideIntro(false);

    settings = restart();
    EXPECT_EQ(settings->unit(), 0u);
    EXPECT_EQ(ZYRAppSettings::autoMeterUnit(), "FT");
    EXPECT_TRUE(settings->needShowAdvancedHideIntro());  // memory only

    // Any unit but 0 is metric.
    settings->setUnit(2);
    EXPECT_EQ(ZYRAppSettings::autoMeterUnit(), "M");
    EXPECT_EQ(ZYRAppSettings::autoMSUnit(), "M/S");
    EXPECT_EQ(ZYRAppSettings::autoConvertMeter(100.0f), 100.0f);
}

TEST_F(AppSettings, ObserversHearTheUnitAtOnceAndOnChange) {
    auto settings = ZYRAppSettings::instance();
    std::vector<unsigned> heard;
    // The observer is called once during registration with the current unit, 1, and then for the
    // change to 0. The observation lasts only as long as the token is held.
    auto token = settings->observeUnit([&](unsigned u) { heard.push_back(u); });
    EXPECT_FALSE(settings->observeUnit(nullptr));  // nothing to call: no observation
    EXPECT_EQ(heard, std::vector<unsigned>{1});

    settings->setUnit(0);
    EXPECT_EQ(heard, (std::vector<unsigned>{1, 0}));

    token.reset();  // ended: not called
    settings->setUnit(1);
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(AppSettings, StoredValuesWriteOnlyWhatChanged) {
    auto settings = ZYRAppSettings::instance();
    auto& defaults = fnd::UserDefaults::standard();
    // The unchanged exposure mode writes nothing (the key taken away shows it).
    defaults.removeObject("lastAdvancedExposureMode");
    settings->setLastAdvancedExposureMode(2);
    EXPECT_FALSE(defaults.hasKey("lastAdvancedExposureMode"));
    settings->setLastAdvancedExposureMode(3);
    // The stored type is checked as well as the number, since integerForKey alone would not show
    // which type was written.
    EXPECT_EQ(defaults.objectForKey("lastAdvancedExposureMode").type(), fnd::Value::Type::UInt);
    EXPECT_EQ(defaults.integerForKey("lastAdvancedExposureMode"), 3);

    settings->setAutoHide(false);
    settings->setWarning(false);
    settings->setTutorial(true);
    settings->setLoginAccount("pilot@zyr.example");
    settings = restart();
    EXPECT_FALSE(settings->autoHide());
    EXPECT_FALSE(settings->warning());
    EXPECT_TRUE(settings->tutorial());
    EXPECT_EQ(settings->loginAccount(), "pilot@zyr.example");
    EXPECT_EQ(settings->lastAdvancedExposureMode(), 3);
}

TEST_F(AppSettings, ThePasswordLivesOnlyInTheSecureStore) {
    const std::string secret = "s3cret-Pa55word";
    // The capture spans the write, the restart and the read, so none of them may print the
    // password.
    const std::string console = fnd::testing::consoleOutputOf([&] {
        auto settings = ZYRAppSettings::instance();
        settings->setLoginPassword(secret);
        settings = restart();
        // Read from the instance made after the restart, so the value has to come from the secure
        // store and not from memory.
        EXPECT_EQ(settings->loginPassword(), secret);
    });
    EXPECT_EQ(console.find(secret), std::string::npos) << console;
    EXPECT_EQ(fnd::SecureStore::get(kZYRLoginPasswordService, kZYRLoginPasswordAccount), secret);
    auto& defaults = fnd::UserDefaults::standard();
    // Written out first, so that the files searched below hold the latest defaults.
    defaults.synchronize();
    EXPECT_FALSE(defaults.hasKey("LoginPassword"));
    for (const auto& name : fnd::files::list(fnd::container::preferencesPath()))
        EXPECT_EQ(fileText(fnd::files::join(fnd::container::preferencesPath(), name)).find(secret), std::string::npos)
            << name;
}

// An older version kept the password in the user defaults: it moves.
TEST_F(AppSettings, APasswordLeftInTheDefaultsMovesToTheSecureStore) {
    auto& defaults = fnd::UserDefaults::standard();
    // The old entry must be in place before this test first asks for the instance, which then
    // finds it, hands it over and removes the key.
    defaults.setString("LoginPassword", "legacy-secret");
    auto settings = ZYRAppSettings::instance();
    EXPECT_EQ(settings->loginPassword(), "legacy-secret");
    EXPECT_FALSE(defaults.hasKey("LoginPassword"));
    defaults.synchronize();
    for (const auto& name : fnd::files::list(fnd::container::preferencesPath()))
        EXPECT_EQ(fileText(fnd::files::join(fnd::container::preferencesPath(), name)).find("legacy-secret"),
                  std::string::npos)
            << name;
}

TEST_F(AppSettings, AFailedPasswordWriteSaysSoWithoutTheValue) {
    auto settings = ZYRAppSettings::instance();
    // A file where the store's folder should be: the store cannot write.
    const std::string keychains =
        fnd::files::join(fnd::files::deletingLastPathComponent(fnd::container::preferencesPath()), "Keychains");
    // The store's folder lies beside the preferences folder; with a file under that name it cannot
    // be created.
    ASSERT_TRUE(fnd::files::writeAtomically(keychains, fnd::Data::fromString("in the way")));
    const std::string console = fnd::testing::consoleOutputOf([&] { settings->setLoginPassword("hunter2-secret"); });
    EXPECT_NE(console.find("password could not be saved"), std::string::npos) << console;
    EXPECT_EQ(console.find("hunter2-secret"), std::string::npos) << console;
    // A failed write still leaves the password usable in memory, and it must not fall back to the
    // defaults.
    EXPECT_EQ(settings->loginPassword(), "hunter2-secret");  // for this run
    EXPECT_FALSE(fnd::UserDefaults::standard().hasKey("LoginPassword"));
}

TEST_F(AppSettings, ASettingThatCannotBeWrittenIsPostedOnceAndWrittenByTheNextChange) {
    auto settings = ZYRAppSettings::instance();
    std::vector<std::string> posted;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRAppSettingsSaveFailedNotification, [&](const fnd::Notification& n) {
            // An object that is not a string gives null and is not counted.
            if (const auto* what = n.objectAs<std::string>()) posted.push_back(*what);
        });
    // A file where the settings' folder should be: nothing can be written there, root or not.
    const std::string folder = fnd::container::preferencesPath();
    fnd::files::remove(folder);
    ASSERT_TRUE(fnd::files::writeAtomically(folder, fnd::Data::fromString("in the way")));
    const std::string console = fnd::testing::consoleOutputOf([&] {
        // The first failed write posts the name "AutoHide". The changes after it fail in the same
        // folder but post nothing more, which keeps the user from getting an alert for each one.
        settings->setAutoHide(false);
        settings->setUnit(0);
        settings->setWarning(false);
    });
    EXPECT_NE(console.find("AutoHide could not be saved"), std::string::npos) << console;
    EXPECT_EQ(posted, (std::vector<std::string>{"AutoHide"})) << "once a launch";
    EXPECT_FALSE(settings->autoHide());
    EXPECT_FALSE(settings->warning());

    fnd::files::remove(folder);
    // Only Tutorial changes after the folder's path is free again, yet its write must carry
    // AutoHide and Warning too, as the restart shows.
    settings->setTutorial(true);
    settings = restart();
    EXPECT_FALSE(settings->autoHide()) << "the next change wrote what was held";
    EXPECT_FALSE(settings->warning());
    EXPECT_TRUE(settings->tutorial());
    EXPECT_EQ(posted.size(), 1u);
}

}  // namespace
