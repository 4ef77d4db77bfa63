#pragma once
// The application's own settings that are not device parameters: the unit
// system with its conversions and labels, the camera's last advanced
// exposure mode, the flight screen's one-time hint flag, stored switches and
// the stored account name and password. The unit lives in the ZYRData
// "PARAMMETER_UNIT" and its cache file; the switches in user defaults; the
// password only in the secure store (never in user defaults or any log).
// Main thread.

#include <functional>
#include <memory>
#include <string>

#include "fnd/Observation.h"

class ZYRData;

namespace fnd {
class SingletonRegistry;
}

inline constexpr const char* kZYRUnitDataIdentifier = "PARAMMETER_UNIT";
inline constexpr const char* kZYRAutoHideKey = "AutoHide";
inline constexpr const char* kZYRWarningKey = "Warning";
inline constexpr const char* kZYRTutorialKey = "Tutorial";
inline constexpr const char* kZYRLoginAccountKey = "LoginAccount";
inline constexpr const char* kZYRLastAdvancedExposureModeKey = "lastAdvancedExposureMode";
// The secure-store item of the password (service, account).
inline constexpr const char* kZYRLoginPasswordService = "ZYRAppSettings";
inline constexpr const char* kZYRLoginPasswordAccount = "LoginPassword";
// Posted once a launch, on the main thread, when a setting the pilot changed
// could not be written (it holds until the end of the run; the next change
// writes it again). The object is the setting's name ("unit", "AutoHide", …).
inline constexpr const char* kZYRAppSettingsSaveFailedNotification = "ZYRAppSettingsSaveFailedNotification";

class ZYRAppSettings : public std::enable_shared_from_this<ZYRAppSettings> {
public:
    static std::shared_ptr<ZYRAppSettings> instance();
    static std::shared_ptr<ZYRAppSettings> sharedInstance() { return instance(); }
    ~ZYRAppSettings();

    // 1 metric, 0 imperial (any non-zero unit counts as metric).
    const std::shared_ptr<ZYRData>& unitData() const { return unitData_; }
    unsigned unit() const;
    // Calls every unit observer at once, then saves the unit's cache file.
    void setUnit(unsigned unit);
    // Called at once with the current unit and after every change; ends
    // with the observation.
    [[nodiscard]] fnd::Observation observeUnit(std::function<void(unsigned unit)> block);

    int lastAdvancedExposureMode() const { return lastAdvancedExposureMode_; }
    void setLastAdvancedExposureMode(int mode);  // writes nothing when unchanged
    bool needShowAdvancedHideIntro() const { return needShowAdvancedHideIntro_; }
    void setNeedShowAdvancedHideIntro(bool need) { needShowAdvancedHideIntro_ = need; }
    bool autoHide() const { return autoHide_; }
    void setAutoHide(bool v);
    bool warning() const { return warning_; }
    void setWarning(bool v);
    bool tutorial() const { return tutorial_; }
    void setTutorial(bool v);
    const std::string& loginAccount() const { return loginAccount_; }
    void setLoginAccount(std::string account);
    const std::string& loginPassword() const { return loginPassword_; }
    // Replaces the secure-store item; a failed write says so (without the value).
    void setLoginPassword(std::string password);

    // Labels and conversions in the current unit.
    static std::string autoMeterUnit();  // "M" / "FT"
    static std::string autoMSUnit();     // "M/S" / "MPH"
    static float autoConvertMeter(float metres);  // imperial: × 3.28
    static float autoConvertMS(float metresPerSecond);  // imperial: × 2.237

private:
    friend class fnd::SingletonRegistry;
    ZYRAppSettings();
    void setUp();
    static bool isMetric();
    // A pilot's change written (`ok`) or not: the first failure of a launch is posted.
    void written(bool ok, const std::string& what);

    std::shared_ptr<ZYRData> unitData_;
    int lastAdvancedExposureMode_ = 2;
    bool needShowAdvancedHideIntro_ = true;
    bool autoHide_ = true;
    bool warning_ = true;
    bool tutorial_ = false;
    std::string loginAccount_;
    std::string loginPassword_;
    bool saveFailurePosted_ = false;
};
