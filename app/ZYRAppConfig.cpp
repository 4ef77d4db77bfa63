/*
 * Fills the shared user defaults in two layers: the bundled dictionary is registered as defaults,
 * and a KEY=VALUE text is stored as a set value that overrides them.
 */
#include "app/ZYRAppConfig.h"

#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/PropertyList.h"
#include "fnd/UserDefaults.h"

bool ZYRRegisterAppConfig() {
    const std::string path = fnd::bundle::pathForResource("ZYRConfig", "plist");
    // An empty path skips the read, so a missing and an unreadable file share the failure branch
    // below.
    const auto config = path.empty() ? std::nullopt : fnd::plist::readFile(path);
    if (!config || !config->isDictionary()) {
        fnd::consoleLog("config: the bundle resource ZYRConfig.plist is %@; the services have no addresses",
                        path.empty() ? "missing" : "not a readable dictionary");
        return false;
    }
    fnd::UserDefaults::standard().registerDefaults(config->dictionary());
    return true;
}

bool ZYRApplySettingOption(const std::string& keyEqualsValue, std::string* error) {
    // A null error drops the message; on success error is left untouched.
    const auto fail = [error](const char* why) {
        if (error) *error = std::string("--setting takes KEY=VALUE: ") + why;
        return false;
    };
    const auto eq = keyEqualsValue.find('=');
    if (eq == std::string::npos) return fail("this one has no \"=\"");
    if (eq == 0) return fail("the key before \"=\" is empty");
    const std::string key = keyEqualsValue.substr(0, eq);
    const std::string text = keyEqualsValue.substr(eq + 1);
    auto value = fnd::json::parse(text);
    // K=2 stores a number, K="2" the text 2, and K=abc, which is not JSON, the text abc.
    fnd::UserDefaults::standard().setObject(key, value ? std::move(*value) : fnd::Value(text));
    return true;
}
