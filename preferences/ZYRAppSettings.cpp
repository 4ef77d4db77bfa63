/*
 * Fills the in-memory settings once at start-up and then answers the getters from memory, while
 * the setters that persist change the memory first, write to the store behind it and hand the
 * result to written(). The unit is the exception: it has no plain field, and its value, observers
 * and cache file go through unitData_. The static labels and conversions ask the shared instance
 * for the unit at the moment of the call, so a change of unit shows at the next call.
 */
#include "preferences/ZYRAppSettings.h"

#include "ZYRMidware/ZYRData.h"
#include "fnd/Console.h"
#include "fnd/NotificationCenter.h"
#include "fnd/SecureStore.h"
#include "fnd/Singleton.h"
#include "fnd/UserDefaults.h"

namespace {

// An observer's call: skipped when the data carries an error or no value.
ZYRDataCompletionBlock unitBlock(std::function<void(unsigned)> block) {
    // The number is read from the data when the call comes, and the call's own value argument is
    // ignored. An error is swallowed here because the block has no parameter to receive one.
    return [block = std::move(block)](const std::shared_ptr<ZYRData>& data, unsigned error, const fnd::Value&) {
        if (error != ZYRDataErrorNone || !data) return;
        const fnd::Value value = data->currentData();
        if (value.isNull()) return;
        block(static_cast<unsigned>(value.toUInt()));
    };
}

}  // namespace

std::shared_ptr<ZYRAppSettings> ZYRAppSettings::instance() {
    return fnd::SingletonRegistry::instance().getWith<ZYRAppSettings>([] {
        // The constructor is private, which rules out make_shared. setUp() runs after the
        // shared_ptr exists because it uses shared_from_this(), which would throw
        // std::bad_weak_ptr inside the constructor.
        auto settings = std::shared_ptr<ZYRAppSettings>(new ZYRAppSettings());
        settings->setUp();
        return settings;
    });
}

ZYRAppSettings::ZYRAppSettings() : unitData_(ZYRData::objectWithIdentifier(kZYRUnitDataIdentifier)) {}

ZYRAppSettings::~ZYRAppSettings() = default;

void ZYRAppSettings::setUp() {
    // Metric until the pilot chooses; the cache file is first written then.
    unitData_->loadFromCache();
    if (unitData_->currentData().isNull()) unitData_->writeData(fnd::Value(1u), shared_from_this(), nullptr);

    auto& defaults = fnd::UserDefaults::standard();
    // Fills a key just when it is missing, so a value saved in an earlier run stays. This has to
    // come before the reads below, which then find a value under each of the five keys.
    const auto storeDefault = [&defaults](const char* key, fnd::Value value) {
        if (!defaults.hasKey(key)) defaults.setObject(key, std::move(value));
    };
    storeDefault(kZYRAutoHideKey, fnd::Value(true));
    storeDefault(kZYRWarningKey, fnd::Value(true));
    storeDefault(kZYRTutorialKey, fnd::Value(false));
    storeDefault(kZYRLoginAccountKey, fnd::Value(std::string()));
    storeDefault(kZYRLastAdvancedExposureModeKey, fnd::Value(2u));

    // A password an older version left in the user defaults moves to the
    // secure store and leaves the defaults.
    if (defaults.hasKey(kZYRLoginPasswordAccount)) {
        const std::string legacy = defaults.stringForKey(kZYRLoginPasswordAccount);
        // A password already in the secure store wins: the || then skips the set, so the old copy
        // cannot overwrite it.
        const bool kept = fnd::SecureStore::get(kZYRLoginPasswordService, kZYRLoginPasswordAccount).has_value() ||
                          fnd::SecureStore::set(kZYRLoginPasswordService, kZYRLoginPasswordAccount, legacy);
        if (!kept) fnd::consoleLog("settings: the stored password could not be moved to the secure store; it is dropped");
        defaults.removeObject(kZYRLoginPasswordAccount);
    }

    // This flag is not stored, so it starts as true in each run.
    needShowAdvancedHideIntro_ = true;
    autoHide_ = defaults.boolForKey(kZYRAutoHideKey);
    warning_ = defaults.boolForKey(kZYRWarningKey);
    tutorial_ = defaults.boolForKey(kZYRTutorialKey);
    loginAccount_ = defaults.stringForKey(kZYRLoginAccountKey);
    loginPassword_ = fnd::SecureStore::get(kZYRLoginPasswordService, kZYRLoginPasswordAccount).value_or("");
    lastAdvancedExposureMode_ = static_cast<int>(
        static_cast<unsigned>(defaults.objectForKey(kZYRLastAdvancedExposureModeKey).toUInt()));
}

unsigned ZYRAppSettings::unit() const { return static_cast<unsigned>(unitData_->currentData().toUInt()); }

void ZYRAppSettings::setUnit(unsigned unit) {
    // writeData comes before saveToCache so that the file takes the new unit; a failed save leaves
    // the new unit in force in memory.
    unitData_->writeData(fnd::Value(unit), shared_from_this(), nullptr);
    written(unitData_->saveToCache(), "unit");
}

void ZYRAppSettings::written(bool ok, const std::string& what) {
    if (ok) return;
    fnd::consoleLog("settings: %@ could not be saved; it holds until the end of this run", what);
    if (saveFailurePosted_) return;
    // Set before the post, so that an observer that changes a setting during the post and fails
    // again causes no second post.
    saveFailurePosted_ = true;
    fnd::NotificationCenter::defaultCenter().post(kZYRAppSettingsSaveFailedNotification, what);
}

namespace {

// Writes the defaults now, so that a failure is known while the pilot is there.
bool storedNow() { return fnd::UserDefaults::standard().synchronize(); }

}  // namespace

fnd::Observation ZYRAppSettings::observeUnit(std::function<void(unsigned)> block) {
    if (!block) return {};
    return unitData_->observe(unitBlock(std::move(block)));
}

void ZYRAppSettings::setLastAdvancedExposureMode(int mode) {
    if (mode == lastAdvancedExposureMode_) return;
    lastAdvancedExposureMode_ = mode;
    // The cast turns a negative mode into a large number, -1 into 4294967295, and setUp() casts
    // back to int.
    fnd::UserDefaults::standard().setObject(kZYRLastAdvancedExposureModeKey, fnd::Value(static_cast<unsigned>(mode)));
    written(storedNow(), kZYRLastAdvancedExposureModeKey);
}

void ZYRAppSettings::setAutoHide(bool v) {
    autoHide_ = v;
    fnd::UserDefaults::standard().setBool(kZYRAutoHideKey, v);
    written(storedNow(), kZYRAutoHideKey);
}

void ZYRAppSettings::setWarning(bool v) {
    warning_ = v;
    fnd::UserDefaults::standard().setBool(kZYRWarningKey, v);
    written(storedNow(), kZYRWarningKey);
}

void ZYRAppSettings::setTutorial(bool v) {
    tutorial_ = v;
    fnd::UserDefaults::standard().setBool(kZYRTutorialKey, v);
    written(storedNow(), kZYRTutorialKey);
}

void ZYRAppSettings::setLoginAccount(std::string account) {
    loginAccount_ = std::move(account);
    fnd::UserDefaults::standard().setString(kZYRLoginAccountKey, loginAccount_);
    written(storedNow(), kZYRLoginAccountKey);
}

void ZYRAppSettings::setLoginPassword(std::string password) {
    loginPassword_ = std::move(password);
    // The name of the item only, never the value.
    written(fnd::SecureStore::set(kZYRLoginPasswordService, kZYRLoginPasswordAccount, loginPassword_), "password");
}

bool ZYRAppSettings::isMetric() { return instance()->unit() != 0; }

std::string ZYRAppSettings::autoMeterUnit() { return isMetric() ? "M" : "FT"; }

std::string ZYRAppSettings::autoMSUnit() { return isMetric() ? "M/S" : "MPH"; }

// Widened to double, multiplied, narrowed back, as the displays expect.
float ZYRAppSettings::autoConvertMeter(float metres) {
    // With unit 0, 100 metres become 328 feet; with unit 1 or 2 they stay 100.
    return isMetric() ? metres : static_cast<float>(static_cast<double>(metres) * 3.28);
}

float ZYRAppSettings::autoConvertMS(float metresPerSecond) {
    // With unit 0, 10 m/s become 22.37 mph.
    return isMetric() ? metresPerSecond : static_cast<float>(static_cast<double>(metresPerSecond) * 2.237);
}
