// The camera parameter strip against the real "ZYRCameraSettings.plist" and
// a resource of the test's own: icons per name, empty cells, value changes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/bar/ZYRCameraOsdView.h"
#include "camera/settings/ZYRCameraSettingObject.h"
#include "fnd/Container.h"
#include "fnd/Files.h"
#include "fnd/PropertyList.h"
#include "protocol/params/ZYRParamNames.h"
#include "ui/Image.h"
#include "ui/testing/ScreenTest.h"

namespace {

// Drives the parameter strip through setNeedDisplayParams, which builds the icons from the
// settings resource, and refreshOsdParam, which finds a name's icon and swaps its image. A refresh
// therefore has an effect only after a list has been set. One test leaves the strip out and checks
// a setting item parsed from an inline plist, because the strip relies on that value-to-index
// mapping. Each test makes its own objects; the bundle's resource path is shared, so the test that
// changes it puts it back.
class CameraOsdViewTest : public ui::testing::ScreenTest {};

// The order matters: a name's position decides its cell, and the first test reads icons 0, 3 and 4
// by index.
const std::vector<std::string> kStripEight = {kParam_Camera_ImageSize,   kParam_Camera_ImageQuality, kParam_Camera_ImageFormat,
                                         kParam_Camera_WhiteBalance, kParam_Camera_VideoFormat, kParam_Camera_VideoQuality,
                                         kParam_Camera_Metering,     kParam_Camera_DigitalFilter};

TEST_F(CameraOsdViewTest, TheResourceKnowsTheEightNamesAndEveryImageExists) {
    ZYRCameraOsdView strip(ui::Rect{0, 0, 130, 22});
    strip.setNeedDisplayParams(kStripEight);
    ASSERT_EQ(strip.paramIcons().size(), 8u);
    for (const std::string& name : kStripEight) {
        auto setting = strip.settingForParam(name);
        ASSERT_NE(setting, nullptr) << name;
        // The two lists run in parallel: an index found in values picks the image in valueNames,
        // so a length mismatch would leave a value without an image.
        ASSERT_EQ(setting->values().size(), setting->valueNames().size()) << name;
        for (const std::string& image : setting->valueNames()) EXPECT_NE(ui::Image::named(image), nullptr) << image;
        // The phone's icons are 15 x 11 points, in four columns and two rows.
        auto icon = strip.iconForParam(name);
        EXPECT_EQ(icon->bounds().size, (ui::Size{15, 11})) << name;
    }
    // A 5% margin, then columns of 22.5% of the width: 6.5 + 29.25 * 0.5 = 21.125 for the first
    // centre and 6.5 + 29.25 * 3.5 = 108.875 for the fourth.
    EXPECT_NEAR(strip.paramIcons()[0]->center().x, 0.05 * 130 + 0.225 * 130 * 0.5, 1e-9);
    EXPECT_NEAR(strip.paramIcons()[3]->center().x, 0.05 * 130 + 0.225 * 130 * 3.5, 1e-9);
    EXPECT_NEAR(strip.paramIcons()[3]->center().y, 5.5, 1e-9);
    // The fifth icon wraps to the second row: 22 / 2 = 11 per row, so the centres lie at 5.5 and
    // 16.5.
    EXPECT_NEAR(strip.paramIcons()[4]->center().y, 16.5, 1e-9);
}

TEST_F(CameraOsdViewTest, ValuesSwapOnlyChangedIcons) {
    ZYRCameraOsdView strip(ui::Rect{0, 0, 130, 22});
    // Before the first list nothing happens.
    strip.refreshOsdParam(kParam_Camera_ImageFormat, fnd::Value(2));
    EXPECT_TRUE(strip.paramIcons().empty());
    strip.setNeedDisplayParams(kStripEight);
    auto icon = strip.iconForParam(kParam_Camera_ImageFormat);
    // The icon has an image before any value arrives. It is jpeg, while device value 0 gives raw
    // below, so the starting image does not mean that 0 was received.
    EXPECT_EQ(icon->image(), ui::Image::named("camera_osd_format_jpeg"));
    strip.refreshOsdParam(kParam_Camera_ImageFormat, fnd::Value(2));
    EXPECT_EQ(icon->image(), ui::Image::named("camera_osd_format_raw_jpeg"));
    // A value not in the list, or not a number, changes nothing.
    icon->setImage(nullptr);
    // The cleared image acts as a marker: 2 is already current, so even setting the same picture
    // again would show up as a non-null image.
    for (const fnd::Value& v : {fnd::Value(2), fnd::Value(77), fnd::Value(), fnd::Value(std::string("x"))}) {
        strip.refreshOsdParam(kParam_Camera_ImageFormat, v);
        EXPECT_EQ(icon->image(), nullptr);
    }
    strip.refreshOsdParam(kParam_Camera_ImageFormat, fnd::Value(0));
    EXPECT_EQ(icon->image(), ui::Image::named("camera_osd_format_raw"));
    // A name not shown does nothing.
    strip.refreshOsdParam(kParam_Camera_ISO, fnd::Value(3));
}

TEST_F(CameraOsdViewTest, UnknownNamesLeaveTheirCellsEmptyAndTheResourceIsReadOnce) {
    ZYRCameraOsdView strip(ui::Rect{0, 0, 100, 40});
    strip.setNeedDisplayParams({kParam_Camera_ImageSize, "Camera_NoSuchThing", kParam_Camera_Metering});
    // Three names give two icons, so an index into paramIcons is not a cell number once a name is
    // unknown; look icons up by name.
    ASSERT_EQ(strip.paramIcons().size(), 2u);
    EXPECT_EQ(strip.iconForParam("Camera_NoSuchThing"), nullptr);
    // The third name keeps the third cell.
    EXPECT_NEAR(strip.iconForParam(kParam_Camera_Metering)->center().x, 0.05 * 100 + 0.225 * 100 * 2.5, 1e-9);
    auto first = strip.paramIcons()[0];
    strip.setNeedDisplayParams(kStripEight);
    EXPECT_EQ(strip.paramIcons().size(), 8u);
    EXPECT_EQ(first->superview(), nullptr);  // the old icons are gone
    // Eight, not ten: the two icons of the first list must leave the view before the new ones are
    // added.
    EXPECT_EQ(strip.subviews().size(), 8u);
    // Two lists have been set by now, so the second one reused what the first had loaded.
    EXPECT_EQ(strip.resourceLoadCount(), 1);
}

TEST_F(CameraOsdViewTest, SettingItemLookups) {
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>name</key><string>Camera_Test</string>
<key>values</key><array><integer>5</integer><integer>7</integer><integer>5</integer></array>
<key>valueNames</key><array><string>a</string><string>b</string><string>c</string></array>
</dict></plist>)";
    auto dict = fnd::plist::parse(fnd::ByteView(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()));
    ASSERT_TRUE(dict);
    ZYRCameraSettingObject item(*dict);
    EXPECT_EQ(item.name(), "Camera_Test");
    EXPECT_FALSE(item.isValueImage());
    EXPECT_EQ(item.valueNum(), 3u);
    EXPECT_EQ(item.findIndexWithValue(fnd::Value(5)), 2);  // listed twice: the later index
    EXPECT_TRUE(item.setCurValueWithNumber(fnd::Value(7)));
    EXPECT_EQ(item.curValue(), 1u);
    EXPECT_FALSE(item.setCurValueWithNumber(fnd::Value(9)));
    EXPECT_EQ(item.curValue(), 1u);
    // Unlike a device value, an index is not checked against the list here: had 9 been refused,
    // the name would still be "b".
    item.setCurValue(9);
    EXPECT_EQ(item.curValueName(), "");
}

TEST_F(CameraOsdViewTest, ADamagedResourceGivesNoIcons) {
    fnd::testing::TempDir dir;
    const std::string folder = dir.path();
    const std::string damaged = "<plist><dict><key>menuViewArray</key><arr";
    ASSERT_TRUE(fnd::files::writeAtomically(folder + "/ZYRCameraSettings.plist",
                                            fnd::ByteView(reinterpret_cast<const std::uint8_t*>(damaged.data()),
                                                          damaged.size())));
    // The path is global to the process; without restoring it, later tests would look for their
    // resources in the temporary folder.
    const std::string saved = fnd::bundle::resourcePath();
    fnd::bundle::setResourcePath(folder);
    ZYRCameraOsdView strip(ui::Rect{0, 0, 130, 22});
    strip.setNeedDisplayParams(kStripEight);
    // Restored only after the strip has tried to load, and before the checks.
    fnd::bundle::setResourcePath(saved);
    EXPECT_TRUE(strip.paramIcons().empty());
    strip.refreshOsdParam(kParam_Camera_ImageFormat, fnd::Value(2));
}

}  // namespace
