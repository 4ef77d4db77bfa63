/*
 * Reaches the owner's values through the get and create functions stored in members_, so each call
 * sees what the member holds at that moment. Order matters: initAllNilZYRData has to fill the
 * members before blocks are registered, because the bulk calls skip an empty member. A value
 * created or swapped in later has none of the blocks given earlier.
 */
#include "ZYRMidware/ZYRDataMembers.h"

#include "fnd/Format.h"

std::string ZYRDataMembers::identifierFor(const std::string& memberName) const {
    return fnd::format("%@-%@", className_, memberName);
}

std::vector<std::string> ZYRDataMembers::memberNames() const {
    std::vector<std::string> names;
    names.reserve(members_.size());
    for (const Member& m : members_) names.push_back(m.name);
    return names;
}

std::shared_ptr<ZYRData> ZYRDataMembers::member(const std::string& memberName) const {
    for (const Member& m : members_) {
        // Names are not checked for duplicates when added, so the first one registered wins here.
        if (m.name == memberName) return m.get();
    }
    return nullptr;
}

void ZYRDataMembers::initAllNilZYRData() {
    for (const Member& m : members_) {
        if (!m.get()) m.create(identifierFor(m.name));
    }
}

void ZYRDataMembers::registerAllZYRDataReadingMethod(const ZYRData::OperationBlock& block) {
    for (const Member& m : members_) {
        if (auto data = m.get()) data->setReadingBlock(block);
    }
}

void ZYRDataMembers::registerAllZYRDataWritingMethod(const ZYRData::OperationBlock& block) {
    for (const Member& m : members_) {
        if (auto data = m.get()) data->setWritingBlock(block);
    }
}

void ZYRDataMembers::resetAllZYRData() {
    for (const Member& m : members_) {
        if (auto data = m.get()) data->resetData();
    }
}

void ZYRDataMembers::fetchAllZYRData(const std::shared_ptr<void>& target) {
    for (const Member& m : members_) {
        if (auto data = m.get())
            data->readDataByTarget(target, [](const std::shared_ptr<ZYRData>&, unsigned, const fnd::Value&) {});
    }
}
