// The shipped "ZYRCameraAdvancedSettingDict.plist" against the rules its
// readers rely on: ISO, shutter and EV lists, and the more rows with their
// special entries, pictures and texts; every row has a button in both lists.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/ZYRCameraClasses.h"
#include "camera/advanced/ZYRCameraAdvancedMoreView.h"
#include "camera/advanced/ZYRCameraAdvancedView.h"
#include "camera/advanced/ZYRCameraFNMoreView.h"
#include "camera/settings/ZYRCameraSettingObject.h"
#include "fnd/Container.h"
#include "fnd/PropertyList.h"
#include "protocol/commands/NSString+ZYRPack.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/params/ZYRParamNames.h"
#include "ui/Image.h"
#include "ui/Strings.h"
#include "ui/testing/ScreenTest.h"

namespace {

// Loads the camera settings property list anew for each test and checks it as data, first as raw
// lists and then through ZYRCameraSettingObject. SetUp fills root, and the helpers read entries
// from it or check the shape of one list. One test covers ISO, shutter and exposure compensation;
// the other covers the "more" entries and the two views that need a button for each. Where a value
// has a text converter, the listed name must equal the converter's text, so the labels and the
// codes cannot drift apart.
class CameraAdvancedSettingDictTest : public ui::testing::ScreenTest {
protected:
    // A fatal failure in here makes gtest skip the test body, so the tests can index root without
    // checking again that it was loaded as a dictionary.
    void SetUp() override {
        ScreenTest::SetUp();
        ZYRRegisterCameraClasses();
        const std::string path = fnd::bundle::pathForResource(kZYRCameraAdvancedSettingResource, "plist");
        ASSERT_FALSE(path.empty());
        auto value = fnd::plist::readFile(path);
        ASSERT_TRUE(value && value->isDictionary());
        root = *value;
    }
    ZYRCameraSettingObject setting(const char* key) const { return ZYRCameraSettingObject(root[key]); }
    // A lookup that gives back its own key counts as a missing text, so a translation identical to
    // its key would fail too.
    static bool hasText(const std::string& key) { return ui::localizedString(key) != key; }
    // Names and values pair up, values are unique.
    static void expectConsistent(const fnd::Value& lists, const std::string& what) {
        const auto& names = lists["valueNames"].array();
        const auto& values = lists["values"].array();
        EXPECT_FALSE(names.empty()) << what;
        EXPECT_EQ(names.size(), values.size()) << what;
        std::set<std::int64_t> seen;
        for (const auto& v : values) {
            EXPECT_TRUE(v.isNumber()) << what;
            // insert reports false for a value already in the set, so 1, 2, 1 fails at the third
            // entry.
            EXPECT_TRUE(seen.insert(v.toInt()).second) << what << ": " << v.toInt() << " twice";
        }
    }
    // gtest builds a new fixture for each test, so nothing done to this value carries over to the
    // next one.
    fnd::Value root;
};

TEST_F(CameraAdvancedSettingDictTest, IsoShutterAndEv) {
    expectConsistent(root[kParam_Camera_ISO], kParam_Camera_ISO);
    ZYRCameraSettingObject iso = setting(kParam_Camera_ISO);
    ASSERT_GE(iso.valueNum(), 2u);  // the last is for video only: photo mode keeps at least one
    for (auto v : iso.values()) EXPECT_TRUE(v >= 0 && v <= 255) << v;

    expectConsistent(root[kParam_Camera_ShutterSpeed], kParam_Camera_ShutterSpeed);
    ZYRCameraSettingObject shutter = setting(kParam_Camera_ShutterSpeed);
    // Every video format's limit (up to index 25) lies inside the list.
    ASSERT_GT(shutter.valueNum(), 26u);
    // Starting at 0 also forces the first speed to have a positive duration.
    double previous = 0;
    for (unsigned i = 0; i < shutter.valueNum(); ++i) {
        const auto number = static_cast<std::uint32_t>(shutter.values()[i]);
        const ShutterSpeedValue speed = shutterSpeedValue(number);
        // Unpacking and packing again must give the same number, so no part of the stored value is
        // lost on the way.
        EXPECT_EQ(numberWithShutterSpeed(speed), number) << i;
        EXPECT_TRUE(speed.hasValue()) << i;
        EXPECT_EQ(shutter.valueNames()[i], stringWithShutterSpeed(speed)) << i;
        // The decimal counts tenths: 2 with decimal 5 is 2.5, which means 2.5 s, or 1 / 2.5 = 0.4
        // s when the speed is a fraction.
        const double whole = speed.value() + speed.decimal / 10.0;
        const double seconds = speed.isFraction() ? 1 / whole : whole;
        // Strictly rising durations let an index act as a speed limit; 1/60 (0.0167 s) has to come
        // before 1/50 (0.02 s), and equal durations fail.
        EXPECT_GT(seconds, previous) << "fastest first, at " << i;
        previous = seconds;
    }
    // The slowest speed of each frame rate: 1/25 (24 and 25 fps), 1/30, 1/50 (48 and 50 fps), 1/60.
    const struct {
        std::uint8_t rate;
        const char* name;
    } limits[] = {{1, "25"}, {2, "25"}, {3, "30"}, {4, "50"}, {5, "50"}, {6, "60"}};
    for (const auto& l : limits) {
        // Only the second byte, the rate code, differs between the cases. The result is used as an
        // index, not a count: rate 3 must give the position of the name "30".
        const int max = shutter.maxValueNumWithVideoFormat(fnd::Data{10, l.rate, 0, 0, 0});
        EXPECT_EQ(shutter.valueNames()[static_cast<unsigned>(max)], l.name) << int(l.rate);
    }

    expectConsistent(root[kParam_Camera_ExposureCompensation], kParam_Camera_ExposureCompensation);
    ZYRCameraSettingObject ev = setting(kParam_Camera_ExposureCompensation);
    ASSERT_EQ(ev.valueNum(), 19u);
    // Integer division: 19 / 2 is 9, the middle entry with nine on either side.
    EXPECT_EQ(ev.valueNum() / 2, 9u);  // where the panel starts
    EXPECT_EQ(ev.values()[9], 16);     // 0 EV, the reset target
    for (unsigned i = 0; i < ev.valueNum(); ++i)
        EXPECT_EQ(ev.valueNames()[i], stringWithExposureCompensation(static_cast<std::uint8_t>(ev.values()[i]))) << i;
    for (const char* key : {kParam_Camera_ISO, kParam_Camera_ShutterSpeed, kParam_Camera_ExposureCompensation})
        EXPECT_TRUE(hasText(std::string(key) + "_intro")) << key;
}

// Makes two passes over the entries, the first for rules common to all rows and the second for
// rules tied to particular names, then compares the row count with the views.
TEST_F(CameraAdvancedSettingDictTest, TheMoreRows) {
    const auto& more = root["more"].array();
    ASSERT_FALSE(more.empty());
    std::set<std::string> names;
    for (const fnd::Value& item : more) {
        ZYRCameraSettingObject s(item);
        ASSERT_FALSE(s.name().empty());
        // The set serves twice: for duplicates here and for the required names after the loop.
        EXPECT_TRUE(names.insert(s.name()).second) << s.name() << " twice";
        expectConsistent(item, s.name());
        EXPECT_TRUE(hasText(s.name() + "_intro")) << s.name();
        EXPECT_EQ(s.valueNum(), s.valueIntro().size()) << s.name();
        // Text items are done at this point. For image items each value name is also a picture
        // name and the stem of a text key.
        if (!s.isValueImage()) continue;
        for (unsigned i = 0; i < s.valueNum(); ++i) {
            const std::string& image = s.valueNames()[i];
            EXPECT_NE(ui::Image::named(image), nullptr) << image;
            EXPECT_NE(ui::Image::named(s.valueSeletedIconNames()[i]), nullptr) << image << "_selected";
            EXPECT_TRUE(hasText(image + "_intro")) << image;
        }
    }
    // The next loop picks its checks by name, so without this a missing entry would simply skip
    // them and the test would still pass.
    for (const char* name :
         {kParam_Camera_VideoFormat, kParam_Camera_WhiteBalance, kParam_Camera_PictureStyle, kParam_Camera_DigitalFilter})
        EXPECT_TRUE(names.count(name)) << name;

    for (const fnd::Value& item : more) {
        ZYRCameraSettingObject s(item);
        if (s.name() == kParam_Camera_VideoFormat) {
            // NTSC (group 1) and PAL (group 2), each a consistent list of known formats.
            const auto& groups = s.otherValues().array();
            // Fatal, because the loop below indexes both groups.
            ASSERT_EQ(groups.size(), 2u);
            // Groups are numbered from 1 but stored from 0, so group 2 is groups[1].
            for (unsigned g = 1; g <= 2; ++g) {
                expectConsistent(groups[g - 1], "video format group " + std::to_string(g));
                ZYRCameraSettingObject grouped(item);
                grouped.setCurValueGroup(g);
                for (unsigned i = 0; i < grouped.valueNum(); ++i) {
                    // One number holds two bytes, the low one passed first: 0x030A is split into
                    // 0x0A and 0x03.
                    const auto v = grouped.values()[i];
                    EXPECT_EQ(stringForVideoFormat(static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)),
                              grouped.valueNames()[i]);
                }
            }
        } else if (s.name() == kParam_Camera_WhiteBalance) {
            // At least six entries, so that index 5 exists.
            ASSERT_GT(s.valueNum(), 5u);
            EXPECT_EQ(s.values()[5], 6);  // the custom mode
            EXPECT_TRUE(s.isValueImage());
        } else if (s.name() == kParam_Camera_PictureStyle) {
            ASSERT_GT(s.valueNum(), 3u);
            EXPECT_EQ(s.valueNames()[3], "Custom");
        } else if (s.name() == kParam_Camera_DigitalFilter) {
            EXPECT_TRUE(s.isValueImage());
            EXPECT_GT(s.valueNum(), 2u);  // two full rows and the grid below them
        }
    }

    // Each row of both lists has its button, title and icon.
    auto advanced = ZYRView::create<ZYRCameraAdvancedMoreView>();
    auto fn = ZYRView::create<ZYRCameraFNMoreView>();
    ASSERT_TRUE(advanced && fn);
    // Spare slots are allowed, but fewer than the number of entries in any of these arrays would
    // leave a row without its part.
    for (std::size_t rows : {advanced->buttonArray().size(), advanced->titleArray().size(),
                             advanced->iconArray().size(), advanced->selectArray().size(), fn->buttonArray().size(),
                             fn->titleArray().size(), fn->iconArray().size(), fn->selectArray().size()})
        EXPECT_GE(rows, more.size());
    // Exact this time: one object for each entry, none dropped or added.
    EXPECT_EQ(ZYRCameraAdvancedMoreObjects().size(), more.size());
}

}  // namespace
