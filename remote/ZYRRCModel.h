#pragma once
// One remote controller of the master and slave lists: its identity, name,
// link password (the linked master only), signal and control-rights byte.
// A plain value; a new one is made for every list refresh.

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/commands/ZYRRCRecords.h"

class ZYRRCModel {
public:
    ZYRRCModel() = default;
    ZYRRCModel(std::uint32_t id, std::optional<std::string> name, std::optional<std::string> password)
        : ID(id), name(std::move(name)), password(std::move(password)) {}
    // The record's identity; the name is its 6 bytes up to the first zero.
    static ZYRRCModel modelWithIDName(const RCIdentity& record);

    std::uint32_t ID = 0;
    std::optional<std::string> name;
    std::optional<std::string> password;
    std::uint8_t signal = 0;
    std::uint8_t right = 0;
};
