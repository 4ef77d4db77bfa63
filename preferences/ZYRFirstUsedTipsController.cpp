/*
 * Remembers which tips were shown by keeping one dictionary of flags in the user defaults.
 */
#include "preferences/ZYRFirstUsedTipsController.h"

#include "fnd/Singleton.h"
#include "fnd/UserDefaults.h"

std::shared_ptr<ZYRFirstUsedTipsController> ZYRFirstUsedTipsController::sharedInstance() {
    return fnd::singleton<ZYRFirstUsedTipsController>();
}

bool ZYRFirstUsedTipsController::hasShowForKey(const std::string& key) const {
    return fnd::UserDefaults::standard().dictionaryForKey(kZYRFirstUsedTipsDefaultsKey)[key].toBool();
}

// The whole dictionary is read, changed and stored back, so the flags of other keys stay; a
// repeated key is set to true again.
void ZYRFirstUsedTipsController::setHasShowForKey(const std::string& key) {
    auto& defaults = fnd::UserDefaults::standard();
    fnd::Dictionary shown = defaults.dictionaryForKey(kZYRFirstUsedTipsDefaultsKey);
    shown[key] = fnd::Value(true);
    defaults.setObject(kZYRFirstUsedTipsDefaultsKey, fnd::Value(std::move(shown)));
    defaults.synchronize();
}
