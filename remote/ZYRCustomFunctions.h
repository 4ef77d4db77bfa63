#pragma once
// The table of functions the custom buttons C1 and C2 can be given, by the
// controller's role (0 master, 1 slave) and the phone's screen class (0 for
// the iPhone 5 class, 3 for every other): the order of display, the text of
// each (looked up at each load) and the notification it posts. One shared
// table, loaded for a master on a type-3 screen at creation; the
// remote-controller logic reloads it whenever the role is set. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "remote/ZYRCustomFunctionItem.h"

namespace fnd {
class SingletonRegistry;
}

// The indexes the remote controller stores.
enum ZYRCustomFunctionIndex : std::uint8_t {
    ZYRCustomFunctionIndexCameraSetting = 0,
    ZYRCustomFunctionIndexGimbalReset = 1,
    ZYRCustomFunctionIndexGimbalSwitchMode = 2,
    ZYRCustomFunctionIndexSwitchFPVGS = 3,
    ZYRCustomFunctionIndexClearLine = 4,
    ZYRCustomFunctionIndexShowBattery = 5,
    ZYRCustomFunctionIndexSwitchWheelGimbalControl = 6,
    ZYRCustomFunctionIndexNotSet = 255,
};

class ZYRCustomFunctions {
public:
    using Items = std::vector<ZYRCustomFunctionItem>;
    static constexpr std::uint32_t kMobileTypeIPhone5 = 0;
    static constexpr std::uint32_t kMobileTypeOther = 3;

    static std::shared_ptr<ZYRCustomFunctions> shareInstance();
    // The phone type of the current screen (0 the iPhone 5 class, else 3).
    static std::uint32_t currentMobileType();

    // A new table for the role and phone type; none for a role other than 0 and 1.
    static std::optional<Items> itemsWithType(std::uint32_t type, std::uint32_t mobileType = kMobileTypeOther);
    void loadFunctionsWithType(std::uint32_t type, std::uint32_t mobileType = kMobileTypeOther);

    const std::optional<Items>& functionItems() const { return functionItems_; }
    const std::vector<std::string>& itemNames() const { return itemNames_; }
    const std::vector<std::string>& itemNotificationNames() const { return itemNotificationNames_; }
    // The notification of the first item with this index; null for an index
    // the table lacks and for "not set" (an empty name).
    const char* notificationForIndex(std::uint32_t functionIndex) const;

private:
    friend class fnd::SingletonRegistry;
    ZYRCustomFunctions();

    std::optional<Items> functionItems_;
    std::vector<std::string> itemNames_;
    std::vector<std::string> itemNotificationNames_;
};
