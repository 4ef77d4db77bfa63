#pragma once
// The stick-mapping editor's rules on a ControlModeData, without views: the
// eight stick directions (target s is channel s / 2, direction s mod 2:
// right stick left, right, down, up; left stick down, up, left, right) and
// the palette (movement m owns icons 2m - 2 and 2m - 1).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/commands/ZYRRCRecords.h"

struct ZYRStickMapping {
    static constexpr int kTargetCount = 8;

    // Palette icon `icon` dropped on target `target`: the movement leaves every
    // channel that carried it and takes the target's channel, reversed when
    // the icon's and the target's directions differ. `mode` becomes the type.
    static ControlModeData changeChannel(ControlModeData config, int icon, int target, std::uint8_t mode);
    // A placed target dragged onto another (or onto none: its channel is
    // emptied). The two channels trade their movements; each moved entry is
    // reversed when the two directions differ.
    static ControlModeData changeStick(ControlModeData config, int from, std::optional<int> to, std::uint8_t mode);

    // What the editor draws for a palette of `iconCount` icons: per target the
    // icon whose image it shows (none: hidden), and which icons stay in the palette.
    struct Picture {
        std::array<std::optional<int>, kTargetCount> targetIcon{};
        std::vector<bool> iconShown;
    };
    static Picture pictureOf(const ControlModeData& config, int iconCount);
};
