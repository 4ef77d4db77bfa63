// The stick-mapping rules on bare mode bytes: drops of palette icons, drags
// of placed directions, what the editor draws, and which custom mappings may
// be written.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "fnd/Data.h"
#include "remote/ZYRControlModeRules.h"
#include "remote/ZYRStickMapping.h"

namespace {

ControlModeData modeOf(const char* hex) {
    ControlModeData m{};
    const fnd::Data d = fnd::Data::fromHex(hex);
    EXPECT_EQ(d.size(), sizeof m) << hex;
    if (d.size() == sizeof m) std::memcpy(&m, d.bytes(), sizeof m);
    return m;
}

std::string hexOf(const ControlModeData& m) { return fnd::Data(&m, sizeof m).toHex(true); }

// Targets: 0 rightStickLeft 1 rightStickRight 2 rightStickDown 3 rightStickUp
// 4 leftStickDown 5 leftStickUp 6 leftStickLeft 7 leftStickRight.
// Icons: 0 left 1 right 2 back 3 forward 4 down 5 up 6 turn left 7 turn right.
TEST(ZYRStickMapping, DropsOfPaletteIconsPlaceTheMovementAndClearItsOldChannel) {
    struct Case {
        const char* before;
        int icon, target;
        const char* after;
    };
    const Case cases[] = {
        // forwardIcon on rightStickDown: movement 2 on channel 1, reversed.
        {"04 01 02 03 04", 3, 2, "04 01 82 03 04"},
        // backIcon on rightStickDown: same direction, not reversed.
        {"04 01 00 03 04", 2, 2, "04 01 02 03 04"},
        // A placed movement moves: its old channel becomes empty.
        {"04 01 02 03 04", 0, 7, "04 00 02 03 81"},
        // Onto an empty channel of a new mapping; the type becomes custom.
        {"02 00 00 00 00", 7, 6, "04 00 00 00 84"},
        // Every channel that carried the movement is cleared (a mapping with it twice).
        {"04 01 01 01 00", 1, 7, "04 00 00 00 01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " icon " << c.icon << " target " << c.target);
        EXPECT_EQ(hexOf(ZYRStickMapping::changeChannel(modeOf(c.before), c.icon, c.target, 4)), c.after);
    }
    // The slave's editor writes its own mode number.
    EXPECT_EQ(hexOf(ZYRStickMapping::changeChannel(modeOf("00 00 00 00 00"), 1, 5, 1)), "01 00 00 01 00");
    // Out of range: nothing changes.
    for (auto [icon, target] : {std::pair{0, 8}, {0, -1}, {-1, 0}, {300, 0}})
        EXPECT_EQ(hexOf(ZYRStickMapping::changeChannel(modeOf("04 01 02 03 04"), icon, target, 4)), "04 01 02 03 04");
}

TEST(ZYRStickMapping, DragsOfPlacedDirectionsTradeChannelsAndTurnThemWhenDirectionsDiffer) {
    struct Case {
        const char* before;
        int from;
        std::optional<int> to;
        const char* after;
    };
    const Case cases[] = {
        // rightStickUp onto leftStickUp: channels 1 and 2 trade, reverse bits unchanged.
        {"04 01 02 83 04", 3, 5, "04 01 83 02 04"},
        // onto leftStickDown: they trade and both turn.
        {"04 01 02 83 04", 3, 4, "04 01 03 82 04"},
        // Within one channel: the other direction turns it, the same one changes nothing.
        {"04 01 02 03 04", 3, 2, "04 01 82 03 04"},
        {"04 01 02 03 04", 3, 3, "04 01 02 03 04"},
        // Onto an empty channel: the movement moves, the empty one stays all zero.
        {"04 01 02 00 04", 3, 4, "04 01 00 82 04"},
        // Off every target: that channel is emptied.
        {"04 01 82 03 04", 2, std::nullopt, "04 01 00 03 04"},
        // A fixed mode being edited becomes custom.
        {"01 01 03 02 04", 0, 1, "04 81 03 02 04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " from " << c.from << " to " << (c.to ? *c.to : -1));
        EXPECT_EQ(hexOf(ZYRStickMapping::changeStick(modeOf(c.before), c.from, c.to, 4)), c.after);
    }
    EXPECT_EQ(hexOf(ZYRStickMapping::changeStick(modeOf("04 01 02 03 04"), 9, 0, 4)), "04 01 02 03 04");
}

TEST(ZYRStickMapping, ThePictureShowsEachPlacedMovementOnItsDirectionsAndEmptiesThePalette) {
    // {4, 1, 2, 3, 4}: left/right on the right stick's left/right, back/forward on
    // its down/up, down/up on the left stick's down/up, turns on its left/right.
    auto p = ZYRStickMapping::pictureOf(modeOf("04 01 02 03 04"), 8);
    for (int s = 0; s < 8; ++s) EXPECT_EQ(p.targetIcon[s], std::optional<int>(s)) << s;
    EXPECT_EQ(p.iconShown, std::vector<bool>(8, false));
    // Reversed, the images swap; empty and unknown movements leave both directions empty.
    p = ZYRStickMapping::pictureOf(modeOf("04 00 82 05 7f"), 8);
    const std::optional<int> none;
    const std::optional<int> expected[8] = {none, none, 3, 2, none, none, none, none};
    for (int s = 0; s < 8; ++s) EXPECT_EQ(p.targetIcon[s], expected[s]) << s;
    EXPECT_EQ(p.iconShown, (std::vector<bool>{true, true, false, false, true, true, true, true}));
    // The slave's palette has three movements: a 4 is drawn as empty.
    p = ZYRStickMapping::pictureOf(modeOf("01 01 02 03 04"), 6);
    EXPECT_EQ(p.targetIcon[6], none);
    EXPECT_EQ(p.targetIcon[4], std::optional<int>(4));
    EXPECT_EQ(p.iconShown, std::vector<bool>(6, false));
}

TEST(ZYRControlModeRules, ACustomMappingNeedsEachOfTheFourFunctionsOnExactlyOneChannel) {
    struct Case {
        const char* mode;
        bool ok;
    };
    const Case cases[] = {
        {"04 01 02 03 04", true},  {"04 84 83 82 81", true},  {"04 02 04 01 03", true},
        {"04 00 02 03 04", false},  // a channel without a function
        {"04 01 02 03 05", false},  // a function that does not exist
        {"04 01 02 03 7f", false},
        {"04 01 01 03 04", false},  // the same function twice: no back/forward
        {"04 01 02 03 03", false},  // throttle twice: no yaw
        {"04 01 02 03 83", false},  // twice, once reversed
    };
    for (const Case& c : cases) EXPECT_EQ(zyrControlModeHasEachFunctionOnce(modeOf(c.mode)), c.ok) << c.mode;
}

}  // namespace
