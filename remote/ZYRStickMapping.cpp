/*
 * Edits the four-channel stick mapping and works out how to draw it, without any state of its own.
 * Both edits change a copy and return it, untouched when an argument is out of range. A channel
 * holds a movement number, 0 when empty, and a reverse flag.
 */
#include "remote/ZYRStickMapping.h"

#include <utility>

namespace {
bool isStickTarget(int s) { return s >= 0 && s < ZYRStickMapping::kTargetCount; }

void clearChannel(ControlModeChannel& c) { c.bits = 0; }
}  // namespace

ControlModeData ZYRStickMapping::changeChannel(ControlModeData config, int icon, int target, std::uint8_t mode) {
    // A movement number is 7 bits: an icon beyond them cannot be placed.
    if (!isStickTarget(target) || icon < 0 || icon / 2 + 1 > 0x7F) return config;
    const auto movement = static_cast<std::uint8_t>(icon / 2 + 1);
    // Clearing the earlier holders before the target's channel is filled leaves the movement in
    // one channel only.
    for (ControlModeChannel& c : config.channel)
        if (c.type() == movement) clearChannel(c);
    ControlModeChannel& to = config.channel[target / 2];
    clearChannel(to);
    to.setType(movement);
    // Icon 5 on target 2: movement 5 / 2 + 1 = 3 goes to channel 1, reversed because 1 differs
    // from 0.
    to.setReverse((icon % 2) != (target % 2));
    config.type = mode;
    return config;
}

ControlModeData ZYRStickMapping::changeStick(ControlModeData config, int from, std::optional<int> to, std::uint8_t mode) {
    if (!isStickTarget(from) || (to && !isStickTarget(*to))) return config;
    ControlModeChannel& a = config.channel[from / 2];
    if (!to) {
        clearChannel(a);
    } else {
        ControlModeChannel& b = config.channel[*to / 2];
        const bool flip = (from % 2) != (*to % 2);
        // Within one channel only the direction can change.
        if (&a != &b) std::swap(a, b);
        // An empty channel stays all zero: only a carried movement has a direction.
        auto turn = [flip](ControlModeChannel& c) {
            if (flip && c.type() != 0) c.setReverse(!c.reverse());
        };
        turn(a);
        if (&a != &b) turn(b);
    }
    config.type = mode;
    return config;
}

ZYRStickMapping::Picture ZYRStickMapping::pictureOf(const ControlModeData& config, int iconCount) {
    Picture p;
    p.iconShown.assign(static_cast<std::size_t>(iconCount > 0 ? iconCount : 0), true);
    const int movements = iconCount / 2;
    for (int c = 0; c < 4; ++c) {
        const int m = config.channel[c].type();
        // The upper bound also keeps the iconShown indices below within the vector.
        if (m < 1 || m > movements) continue;  // drawn as an empty channel
        const int r = config.channel[c].reverse() ? 1 : 0;
        // Channel 1 with movement 3 reversed: target 3 shows icon 4 and target 2 shows icon 5.
        p.targetIcon[static_cast<std::size_t>(2 * c + r)] = 2 * m - 2;
        p.targetIcon[static_cast<std::size_t>(2 * c + 1 - r)] = 2 * m - 1;
        p.iconShown[static_cast<std::size_t>(2 * m - 2)] = false;
        p.iconShown[static_cast<std::size_t>(2 * m - 1)] = false;
    }
    return p;
}
