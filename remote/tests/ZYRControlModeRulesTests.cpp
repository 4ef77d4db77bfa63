// The custom stick mode's save check: throttle, yaw, pitch and roll each on
// exactly one channel, with the reverse bit ignored.

#include <gtest/gtest.h>

#include <array>

#include "remote/ZYRControlModeRules.h"

namespace {

ControlModeData modeOf(std::array<int, 4> functions, bool reversed = false) {
    ControlModeData mode{};
    mode.type = 3;
    for (std::size_t i = 0; i < functions.size(); ++i) {
        mode.channel[i].setType(static_cast<std::uint8_t>(functions[i]));
        mode.channel[i].setReverse(reversed && i % 2 == 0);
    }
    return mode;
}

TEST(ControlModeRules, AcceptsOnlyEachOfTheFourFunctionsOnce) {
    struct Case {
        std::array<int, 4> functions;
        bool reversed;
        bool valid;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, false, true},
        {{4, 3, 2, 1}, true, true},
        {{1, 1, 3, 4}, false, false},   // yaw missing
        {{2, 2, 3, 3}, false, false},   // throttle and roll missing
        {{0, 2, 3, 4}, false, false},   // unassigned
        {{1, 2, 3, 5}, false, false},   // out of range
        {{0, 0, 0, 0}, false, false},
        {{127, 2, 3, 4}, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zyrControlModeHasEachFunctionOnce(modeOf(c.functions, c.reversed)), c.valid)
            << c.functions[0] << c.functions[1] << c.functions[2] << c.functions[3];
    }
}

}  // namespace
