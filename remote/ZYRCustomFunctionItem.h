#pragma once
// One function a custom button can be given: its display text, the
// notification posted when a button bound to it is pressed (empty for
// "not set") and the index the remote controller stores for it.

#include <cstdint>
#include <string>

class ZYRCustomFunctionItem {
public:
    static ZYRCustomFunctionItem itemWithName(std::string name, std::string notificationName, std::uint32_t functionIndex) {
        ZYRCustomFunctionItem item;
        item.itemName_ = std::move(name);
        item.notificationName_ = std::move(notificationName);
        item.functionIndex_ = functionIndex;
        return item;
    }

    const std::string& itemName() const { return itemName_; }
    const std::string& notificationName() const { return notificationName_; }
    std::uint32_t functionIndex() const { return functionIndex_; }

private:
    std::string itemName_;
    std::string notificationName_;
    std::uint32_t functionIndex_ = 0;
};
