#include "app/ZYRCommandsTextSetup.h"

#include <memory>
#include <optional>
#include <string>

#include "protocol/commands/ZYRCommandsText.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/product/ZYRMC.h"
#include "protocol/product/ZYRProductManager.h"
#include "ui/Strings.h"

void ZYRInstallCommandsTextProviders() {
    ZYRCommandsText::setLocalizedStringProvider([](const std::string& key) { return ui::localizedString(key); });
    // The registry and the store are looked up at each call: they may be
    // reset (tests) while the hooks stay.
    ZYRCommandsText::setHideVersionProvider([] { return ZYRProductManager::flightControllerHideVersion(); });
    ZYRCommandsText::setMultiControlModeEnableProvider([]() -> std::optional<bool> {
        auto value = ZYRDataManager::paramValueByName(kParam_MC_g_config_control_multi_control_mode_enable_0);
        if (!value || !value->isInit()) return std::nullopt;
        return value->numberValue().toBool();
    });
}
