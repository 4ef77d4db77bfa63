#pragma once
// Where the command sets' texts come from: the application's default string
// table (localised texts by key) and the two values the flight-mode text
// needs from the product registry and the parameter store. Each is a hook
// the owner installs at start-up; until then the string table gives the
// empty text (its fallback value), the flight controller's version level is
// 0 (no such device) and the parameter is not valid. A hook outlives
// singletons that are reset, so it holds its owner weakly.

#include <functional>
#include <optional>
#include <string>

namespace ZYRCommandsText {

using LocalizedProvider = std::function<std::string(const std::string& key)>;
void setLocalizedStringProvider(LocalizedProvider provider);
// The key's text in the default string table, "" when there is none.
std::string localizedString(const std::string& key);

// `hideVersion` of the flight-controller device (-1 before its first record).
using HideVersionProvider = std::function<int()>;
void setHideVersionProvider(HideVersionProvider provider);
int mcHideVersion();

// "MC_g_config.control.multi_control_mode_enable_0": nullopt when not valid.
using BoolParamProvider = std::function<std::optional<bool>()>;
void setMultiControlModeEnableProvider(BoolParamProvider provider);
std::optional<bool> multiControlModeEnable();

// Drops every installed hook (tests).
void resetProviders();

}  // namespace ZYRCommandsText
