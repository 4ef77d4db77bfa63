/*
 * Turns one fixed list of rows into the function table for a role and screen class, then answers
 * which notification a stored index posts. loadFunctionsWithType rebuilds the items through
 * itemsWithType, which filters the rows with offered, and refills the two name lists from them.
 * notificationForIndex reads only the loaded items, so its answers follow the role and screen
 * class loaded last.
 */
#include "remote/ZYRCustomFunctions.h"

#include "ZYRWidget/ZYRUIKit.h"
#include "fnd/Singleton.h"
#include "remote/ZYRCustomFunctionNotifications.h"
#include "ui/Strings.h"

namespace {

struct FunctionRow {
    std::uint8_t index;
    const char* key;
    const char* notification;
};

// The row order is the display order, since itemsWithType keeps it. "Not set" carries an empty
// string, not null: itemWithName takes a std::string, which cannot be built from null.
constexpr FunctionRow kFunctionRows[] = {
    {ZYRCustomFunctionIndexCameraSetting, "rc_control_setting_customButtonListCameraSetting",
     kZYRCustomFunctionNotificationNameCameraSetting},
    {ZYRCustomFunctionIndexGimbalReset, "rc_control_setting_customButtonListGimbalReset",
     kZYRCustomFunctionNotificationNameGimbalReset},
    {ZYRCustomFunctionIndexGimbalSwitchMode, "rc_control_setting_customButtonListGimbalSwitchMode",
     kZYRCustomFunctionNotificationNameGimbalSwitchMode},
    {ZYRCustomFunctionIndexSwitchFPVGS, "rc_control_setting_customButtonListSwitchFPVGS",
     kZYRCustomFunctionNotificationNameSwitchFPVGS},
    {ZYRCustomFunctionIndexClearLine, "rc_control_setting_customButtonListClearLine",
     kZYRCustomFunctionNotificationNameClearLine},
    {ZYRCustomFunctionIndexShowBattery, "rc_control_setting_customButtonListShowBattery",
     kZYRCustomFunctionNotificationNameShowBattery},
    {ZYRCustomFunctionIndexSwitchWheelGimbalControl, "rc_control_setting_customButtonSwitchWheelGimbalControl",
     kZYRCustomFunctionNotificationNameSwitchWheelGimbalControl},
    {ZYRCustomFunctionIndexNotSet, "rc_control_setting_customButtonNotSetting", ""},
};

// Whether a role's table on a phone type holds the function.
bool offered(std::uint8_t index, std::uint32_t type, std::uint32_t mobileType) {
    // The ground-station switch needs a screen larger than the iPhone 5 class.
    if (index == ZYRCustomFunctionIndexSwitchFPVGS && mobileType == ZYRCustomFunctions::kMobileTypeIPhone5) return false;
    // A slave neither shows the battery nor takes the wheel's gimbal control.
    if (type == 1 && (index == ZYRCustomFunctionIndexShowBattery || index == ZYRCustomFunctionIndexSwitchWheelGimbalControl))
        return false;
    return true;
}

}  // namespace

std::shared_ptr<ZYRCustomFunctions> ZYRCustomFunctions::shareInstance() { return fnd::singleton<ZYRCustomFunctions>(); }

ZYRCustomFunctions::ZYRCustomFunctions() { loadFunctionsWithType(0, kMobileTypeOther); }

std::uint32_t ZYRCustomFunctions::currentMobileType() {
    return UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPhone5 ? kMobileTypeIPhone5 : kMobileTypeOther;
}

// Of the eight rows a master gets 8, or 7 on the iPhone 5 class; a slave gets 6, or 5 there.
std::optional<ZYRCustomFunctions::Items> ZYRCustomFunctions::itemsWithType(std::uint32_t type, std::uint32_t mobileType) {
    if (type != 0 && type != 1) return std::nullopt;
    Items items;
    for (const FunctionRow& row : kFunctionRows)
        if (offered(row.index, type, mobileType))
            items.push_back(ZYRCustomFunctionItem::itemWithName(ui::localizedString(row.key), row.notification, row.index));
    return items;
}

void ZYRCustomFunctions::loadFunctionsWithType(std::uint32_t type, std::uint32_t mobileType) {
    functionItems_ = itemsWithType(type, mobileType);
    // Cleared before the early return, so that a role without a table leaves no names of the
    // former one; otherwise both lists run parallel to the items.
    itemNames_.clear();
    itemNotificationNames_.clear();
    if (!functionItems_) return;
    for (const auto& item : *functionItems_) {
        itemNames_.push_back(item.itemName());
        itemNotificationNames_.push_back(item.notificationName());
    }
}

// The pointer belongs to an item of the loaded table and dangles after the next load. Index 5
// finds its row for a master but gives null for a slave.
const char* ZYRCustomFunctions::notificationForIndex(std::uint32_t functionIndex) const {
    if (!functionItems_) return nullptr;
    for (const auto& item : *functionItems_) {
        if (item.functionIndex() != functionIndex) continue;
        return item.notificationName().empty() ? nullptr : item.notificationName().c_str();
    }
    return nullptr;
}
