/*
 * Holds three replaceable hooks behind one mutex. A setter swaps its hook under the lock. A getter
 * copies the hook under the lock, calls the copy and returns its answer, or a fixed fallback when
 * none is installed.
 */
#include "protocol/commands/ZYRCommandsText.h"

#include <mutex>

namespace ZYRCommandsText {
namespace {

struct Providers {
    std::mutex mutex;
    LocalizedProvider localized;
    HideVersionProvider hideVersion;
    BoolParamProvider multiControlModeEnable;
};

Providers& providers() {
    static Providers p;
    return p;
}

}  // namespace

void setLocalizedStringProvider(LocalizedProvider provider) {
    std::lock_guard lock(providers().mutex);
    providers().localized = std::move(provider);
}

std::string localizedString(const std::string& key) {
    // The copy lets the lock go before the call: a hook that came back into this namespace while
    // the non-recursive mutex was held would deadlock. A call under way keeps its copy even if
    // resetProviders() runs meanwhile.
    LocalizedProvider p;
    {
        std::lock_guard lock(providers().mutex);
        p = providers().localized;
    }
    return p ? p(key) : std::string();
}

void setHideVersionProvider(HideVersionProvider provider) {
    std::lock_guard lock(providers().mutex);
    providers().hideVersion = std::move(provider);
}

int mcHideVersion() {
    HideVersionProvider p;
    {
        std::lock_guard lock(providers().mutex);
        p = providers().hideVersion;
    }
    return p ? p() : 0;
}

void setMultiControlModeEnableProvider(BoolParamProvider provider) {
    std::lock_guard lock(providers().mutex);
    providers().multiControlModeEnable = std::move(provider);
}

std::optional<bool> multiControlModeEnable() {
    BoolParamProvider p;
    {
        std::lock_guard lock(providers().mutex);
        p = providers().multiControlModeEnable;
    }
    return p ? p() : std::nullopt;
}

void resetProviders() {
    std::lock_guard lock(providers().mutex);
    providers().localized = nullptr;
    providers().hideVersion = nullptr;
    providers().multiControlModeEnable = nullptr;
}

}  // namespace ZYRCommandsText
