#pragma once
// The ZYRData members of one owner, registered by the owner in its
// constructor as (declared name, member) pairs: creates, binds, resets and
// refreshes them all at once. Identifiers are "<class>-<member>", e.g.
// "ZYRMCLogic-_limitHeight".
//
// Holds addresses of the owner's members: keep it a member of that owner
// and never copy the owner.

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZYRMidware/ZYRData.h"

class ZYRDataMembers {
public:
    explicit ZYRDataMembers(std::string className) : className_(std::move(className)) {}
    ZYRDataMembers(const ZYRDataMembers&) = delete;
    ZYRDataMembers& operator=(const ZYRDataMembers&) = delete;

    // Registers a member whose type is ZYRData or one of its subclasses.
    template <class T>
        requires std::derived_from<T, ZYRData> && std::constructible_from<T, std::string>
    void add(std::string name, std::shared_ptr<T>* member) {
        if (!member) return;
        members_.push_back(Member{
            std::move(name),
            [member] { return std::static_pointer_cast<ZYRData>(*member); },
            [member](std::string identifier) { *member = std::make_shared<T>(std::move(identifier)); },
        });
    }

    const std::string& className() const { return className_; }
    // "%@-%@" of the class name and the member name.
    std::string identifierFor(const std::string& memberName) const;
    std::vector<std::string> memberNames() const;
    // The value held by a member now (null when empty or unknown).
    std::shared_ptr<ZYRData> member(const std::string& memberName) const;

    // Gives every empty member a new value named after it; filled members stay.
    void initAllNilZYRData();
    void registerAllZYRDataReadingMethod(const ZYRData::OperationBlock& block);
    void registerAllZYRDataWritingMethod(const ZYRData::OperationBlock& block);
    void resetAllZYRData();
    // Starts a read of every value for the target, with a completion that
    // ignores the result: a valid value answers at once, the others ask the device.
    void fetchAllZYRData(const std::shared_ptr<void>& target);

private:
    struct Member {
        std::string name;
        std::function<std::shared_ptr<ZYRData>()> get;
        std::function<void(std::string)> create;
    };
    std::string className_;
    std::vector<Member> members_;
};
