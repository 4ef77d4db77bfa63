#include "protocol/product/VersionCompare.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "protocol/product/ZYRVersion.h"

namespace {

TEST(VersionCompare, OrdersDottedVersions) {
    struct Case {
        const char* receiver;
        std::optional<const char*> other;
        int expected;
    };
    const Case cases[] = {
        {"03.00.00.11", "3.0.0.11", 0},     // leading zeros do not count
        {"02.09.00.00", "03.00.00.00", 1},  // the receiver is older
        {"03.00.00.00", "02.09.00.00", -1},
        {"1.2", "1.2.0", 1},  // a longer text with an equal prefix is newer, zeros or not
        {"1.2.0", "1.2", -1},
        {"1.x", "1.0", 0},     // no digits counts as 0
        {"1.2", std::nullopt, -1},  // a missing argument has no components
        {"", std::nullopt, -1},     // the empty receiver still has one component
        {"", "0", 0},
        {"", "1", 1},
        {" 2. +3", "2.3", 0},  // blanks and a sign before the digits
        {"1.-1", "1.0", 1},
        {"1.10", "1.9", -1},                 // by value, not by text
        {"1.99999999999999999999", "1.2147483647", 0},  // clamped to the largest int, as intValue does
        {"1.2abc", "1.2", 0},                // trailing junk after the digits is ignored
    };
    for (const auto& c : cases) {
        const auto other = c.other ? std::optional<std::string_view>(*c.other) : std::nullopt;
        EXPECT_EQ(compareToVersion(c.receiver, other), c.expected)
            << c.receiver << " vs " << (c.other ? *c.other : "(none)");
    }
}

TEST(ZYRVersionRecord, KeysFullTextsAndCheckRule) {
    ZYRVersion camera;
    camera.setType(1);
    camera.setFirmwareVersion("03.00");
    camera.setFirmwareBuildVersion("00.11");
    EXPECT_EQ(camera.moduleKey(), "m0100");
    EXPECT_EQ(camera.firmwareModuleKey(), "m0100");
    EXPECT_EQ(camera.fullFirmwareVersion(), "03.00.00.11");
    EXPECT_FALSE(camera.fullLoaderVersion());  // the camera has no loader
    EXPECT_TRUE(camera.takesPartInCheck());

    ZYRVersion esc;
    esc.setType(12);
    esc.setSubType(3);
    EXPECT_EQ(esc.moduleKey(), "m1203");

    ZYRVersion mc;
    mc.setType(3);
    mc.setLoaderVersion("01.02");
    mc.setLoaderBuildVersion("03.04");
    EXPECT_EQ(mc.firmwareModuleKey(), "m0306");
    EXPECT_EQ(mc.loaderModuleKey(), "m0305");
    EXPECT_EQ(mc.fullLoaderVersion(), "01.02.03.04");

    // The application's own entry: a version without a build part.
    ZYRVersion app;
    app.setType(2);
    app.setFirmwareVersion("1.0.3");
    EXPECT_FALSE(app.takesPartInCheck());
    EXPECT_FALSE(app.fullFirmwareVersion());
}

}  // namespace
