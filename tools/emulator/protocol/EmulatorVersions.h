#pragma once
// The modules' version records: every module the emulator plays answers the
// version request (0, 1) with its 29-byte record from its own type and
// index (the four ESCs 12:0-3, the two vision sensors 17:0-1), with
// firmware and loader versions that can be set as dotted texts and read back
// by the application's getters the same. A module can be muted: its version
// requests are recorded and left unanswered.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fnd/Data.h"
#include "fnd/Value.h"

namespace emulator {

class EmulatorProtocolDevice;
class EmulatorParameterTable;

struct VersionModule {
    const char* name;
    std::uint8_t type;
    std::uint8_t index;
};
// The 19 modules the application's version check asks, in its order, then
// the remote controller.
inline constexpr VersionModule kVersionModules[] = {
    {"camera", 1, 0},         {"mc", 3, 0},           {"gimbal", 4, 0},          {"center", 5, 0},
    {"air-encoder", 8, 0},    {"air-radio", 9, 0},    {"battery", 11, 0},        {"esc", 12, 0},
    {"esc", 12, 1},           {"esc", 12, 2},         {"esc", 12, 3},            {"ground-encoder", 13, 0},
    {"ground-radio", 14, 0},  {"air-converter", 15, 0}, {"ground-converter", 16, 0}, {"vision", 17, 0},
    {"vision", 17, 1},        {"air-fpga", 19, 0},    {"ground-fpga", 20, 0},    {"rc", 6, 0},
};
inline constexpr std::size_t kVersionCheckModuleCount = 19;

class EmulatorVersions {
public:
    EmulatorVersions();

    // "AA.BB.CC.DD" (each 0-255; "AA.BB" means .00.00) as the 4-byte word
    // of the record; the camera's build part goes as CC × 100 + DD into the
    // low 16 bits (DD < 100). nullopt when the text is not such a version.
    static std::optional<std::uint32_t> encode(std::string_view dotted, bool camera);
    static std::string decode(std::uint32_t word, bool camera);
    // "mc", "esc:2", "12:2", "17" → (type, index) of a played module.
    static std::optional<std::pair<std::uint8_t, std::uint8_t>> moduleOf(std::string_view text);

    bool isPlayed(std::uint8_t type, std::uint8_t index) const;
    void setFirmware(std::uint8_t type, std::uint8_t index, std::uint32_t word);
    void setLoader(std::uint8_t type, std::uint8_t index, std::uint32_t word);
    void setMuted(std::uint8_t type, std::uint8_t index, bool muted);
    bool isMuted(std::uint8_t type, std::uint8_t index) const;
    // The 29-byte record of a played module; nullopt when it is not one.
    // The ground radio's firmware major is the product byte (24) the
    // application reads: until its firmware is set it is `productCode`.
    std::optional<fnd::Data> record(std::uint8_t type, std::uint8_t index, const std::string& hardware,
                                    std::uint8_t productCode = 1) const;
    std::uint32_t firmware(std::uint8_t type, std::uint8_t index, std::uint8_t productCode = 1) const;
    std::uint32_t loader(std::uint8_t type, std::uint8_t index) const;

    // One entry per module, in the order of kVersionModules: "NAME:INDEX",
    // firmware, loader, muted (the state line stays short: the application's
    // relay takes lines of up to 4096 bytes).
    fnd::Array stateValue(std::uint8_t productCode = 1) const;

private:
    struct Entry {
        VersionModule module;
        std::uint32_t firmware;
        std::uint32_t loader;
        bool firmwareSet = false;
        bool muted = false;
    };
    Entry* find(std::uint8_t type, std::uint8_t index);
    const Entry* find(std::uint8_t type, std::uint8_t index) const;
    static std::uint32_t firmwareOf(const Entry& e, std::uint8_t productCode);

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

// The device answers version requests from `versions` (ahead of its other
// handlers; its reply rules still apply) and keeps muted modules silent;
// the ground radio's product byte follows `table`'s product code when given.
void installVersions(EmulatorProtocolDevice& device, const std::shared_ptr<EmulatorVersions>& versions,
                     const std::shared_ptr<EmulatorParameterTable>& table = nullptr);

}  // namespace emulator
