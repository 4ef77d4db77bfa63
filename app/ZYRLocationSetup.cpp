/*
 * Picks the position source from the option, or from the stored default when the option is empty,
 * and installs a fixed provider or one for gpsd. Every path installs exactly one provider, and the
 * second overload turns the error into a console line.
 */
#include "app/ZYRLocationSetup.h"

#include "fnd/Console.h"
#include "fnd/UserDefaults.h"
#include "geo/LocationManager.h"

bool ZYRInstallLocationProvider(const std::string& option, std::string* error) {
    std::string text = option;
    const char* source = "--location";
    // A malformed option is reported as it is; the stored default does not replace it.
    if (text.empty()) {
        text = fnd::UserDefaults::standard().stringForKey(kZYRLocationKey);
        source = kZYRLocationKey;
    }
    if (!text.empty()) {
        if (auto parsed = geo::parseLocationOption(text)) {
            geo::installLocationProvider(geo::makeFixedProvider(parsed->first, parsed->second));
            return true;
        }
        if (error) {
            *error = std::string(source) + ": \"" + text +
                     "\" is not LAT,LON[,HEADING] (degrees; latitude -90...90, longitude -180...180, heading 0...360)";
        }
        geo::installLocationProvider(geo::makeGpsdProvider());
        return false;
    }
    geo::installLocationProvider(geo::makeGpsdProvider());
    return true;
}

void ZYRInstallLocationProvider(const std::string& locationOption) {
    std::string error;
    if (!ZYRInstallLocationProvider(locationOption, &error)) fnd::consoleLog("location: %@", error);
}
