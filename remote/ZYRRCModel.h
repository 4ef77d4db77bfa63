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
    static ZYRRCModel modelWithID(std::uint32_t id, std::optional<std::string> name, std::optional<std::string> password) {
        return ZYRRCModel(id, std::move(name), std::move(password));
    }
    // The record's identity; the name is its 6 bytes up to the first zero,
    // read as UTF-8 with every stray byte as U+FFFD; no password.
    static ZYRRCModel modelWithIDName(const RCIdentity& record);
    // The same with the signal.
    static ZYRRCModel modelWithSignalIDName(const RCHostInfo& record);
    // The same with the signal and the rights byte.
    static ZYRRCModel modelWithSlaver(const RCSlaveInfo& record);

    // Rights bytes agree in bits 2-7 (bits 0-1 are not compared).
    static bool isControlRight(std::uint8_t right, std::uint8_t other) { return (right & 0xFC) == (other & 0xFC); }
    // The same name text (two missing names are unequal), the same password
    // or both missing, equal ID and signal, rights equal in bits 2-7.
    bool isEqual(const ZYRRCModel& other) const;
    bool operator==(const ZYRRCModel& other) const { return isEqual(other); }
    // "name: …, password: ****, id: …, signal: …, right: …": a log never
    // carries the link password.
    std::string description() const;

    std::uint32_t ID = 0;
    std::optional<std::string> name;
    std::optional<std::string> password;
    std::uint8_t signal = 0;
    std::uint8_t right = 0;
};
