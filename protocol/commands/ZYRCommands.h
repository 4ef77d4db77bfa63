#pragma once
// The command table: which packet class carries each (command set, command
// id), the sets' table names and device types, and the id index derived
// from it. The pack manager types every received frame through it; the
// parameter store turns set names into numbers and picks get and set
// packets through it. Built once on first use (safe under concurrent first
// calls), read-only afterwards.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fnd/Value.h"
#include "protocol/commands/ZYRCommandSet.h"
#include "protocol/frame/ZYRBasePack.h"
#include "protocol/frame/ZYRPackFactory.h"

class ZYRCommands {
public:
    // One row of the table.
    struct Row {
        std::uint8_t cmdSet;
        std::uint8_t cmdID;
        const char* className;
        const ZYRPackClass& (*packClass)();
    };
    // One command set.
    struct SetInfo {
        std::uint8_t cmdSet;
        const char* name;      // table name ("Camera")
        std::uint8_t device;   // its "device" type
    };

    // Every row, set by set in table order (235 rows).
    static std::span<const Row> rows();
    // The ten sets.
    static std::span<const SetInfo> sets();

    // table name -> { "id": set, "device": type, class name -> { "id": command id } }.
    static const fnd::Dictionary& commandsMapDict();
    // "%u" of the set -> { "name": table name, "%u" of the command id -> class name }.
    static const fnd::Dictionary& idMapDict();

    // The class of a row, or null.
    static const ZYRPackClass* mapPackClassWithCmdSet(std::uint8_t cmdSet, std::uint8_t cmdID);
    // A packet of that class made with plain init, or null.
    static ZYRPackPtr createPack(std::uint8_t cmdSet, std::uint8_t cmdID);
    // A table class by name (plain init), or null for a name not in the table.
    static const ZYRPackClass* packClassNamed(std::string_view className);
    // The set's table name, nullopt for an unknown set.
    static std::optional<std::string> mapNameByCmdSet(std::uint8_t cmdSet);
    // The set number of a table name; 0 when unknown (as "Common").
    static std::uint8_t mapCmdSetByName(std::string_view name);
};

// The command table as the pack manager's factory (one shared instance).
std::shared_ptr<ZYRPackFactory> ZYRCommandsPackFactory();
