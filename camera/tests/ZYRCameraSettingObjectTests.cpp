// One setting item: the device value to index mapping, the intros per value,
// the highest usable index and the slider positions.

#include <gtest/gtest.h>

#include "camera/ZYRCameraSettingObject.h"
#include "fnd/testing/Testing.h"

namespace {

class CameraSettingObjectTest : public fnd::testing::AppTest {};

fnd::Value settingDict(bool image, fnd::Array values, fnd::Array names) {
    fnd::Dictionary d;
    d["name"] = fnd::Value("Camera_DigitalFilter");
    d["isValueImage"] = fnd::Value(image);
    d["values"] = fnd::Value(std::move(values));
    d["valueNames"] = fnd::Value(std::move(names));
    return fnd::Value(std::move(d));
}

TEST_F(CameraSettingObjectTest, DeviceValuesMapToIndexes) {
    ZYRCameraSettingObject s(settingDict(false, {fnd::Value(10), fnd::Value(20), fnd::Value(10)},
                                         {fnd::Value("A"), fnd::Value("B"), fnd::Value("C")}));
    EXPECT_FALSE(s.isIconSync());
    EXPECT_EQ(s.valueNum(), 3u);
    EXPECT_EQ(s.maxValueNum(), 2);
    EXPECT_TRUE(s.setCurValueWithNumber(fnd::Value(20)));
    EXPECT_EQ(s.curValue(), 1u);
    // Not in the list (or not a number): the index stays.
    EXPECT_FALSE(s.setCurValueWithNumber(fnd::Value(30)));
    EXPECT_FALSE(s.setCurValueWithNumber(fnd::Value("20")));
    EXPECT_EQ(s.curValue(), 1u);
    // A value listed twice maps to its later index.
    EXPECT_EQ(s.findIndexWithValue(fnd::Value(10)), 2);
}

TEST_F(CameraSettingObjectTest, IntrosOfTextAndImageItems) {
    ZYRCameraSettingObject text(settingDict(false, {fnd::Value(0), fnd::Value(1)}, {fnd::Value("None"), fnd::Value("Art")}));
    EXPECT_EQ(text.intro(), "Digital filter");
    EXPECT_EQ(text.valueIntro(), (std::vector<std::string>{"Digital filter: None", "Digital filter: Art"}));
    EXPECT_TRUE(text.valueSeletedIconNames().empty());
    ZYRCameraSettingObject image(settingDict(true, {fnd::Value(0)}, {fnd::Value("album_title")}));
    EXPECT_EQ(image.valueIntro(), (std::vector<std::string>{"album_title_intro"}));  // no text: the key itself
    EXPECT_EQ(image.valueSeletedIconNames(), (std::vector<std::string>{"album_title_selected"}));
}

TEST_F(CameraSettingObjectTest, MaxValueNumAndSliderPositions) {
    fnd::Array values, names;
    for (int i = 0; i < 5; ++i) {
        values.push_back(fnd::Value(i));
        names.push_back(fnd::Value(std::to_string(i)));
    }
    ZYRCameraSettingObject s(settingDict(false, values, names));
    EXPECT_EQ(s.maxValueNum(), 4);
    EXPECT_FLOAT_EQ(s.percentForIndex(0), 0.0f);
    EXPECT_FLOAT_EQ(s.percentForIndex(2), 0.5f);
    EXPECT_FLOAT_EQ(s.percentForIndex(4), 1.0f);
    EXPECT_FLOAT_EQ(s.percentForIndex(9), 1.0f);
    EXPECT_EQ(s.indexWithPercent(0.1f), 0u);
    EXPECT_EQ(s.indexWithPercent(0.2f), 1u);
    EXPECT_EQ(s.indexWithPercent(0.9f), 4u);
    s.setCurValue(4);
    s.setMaxValueNum(6);  // above valueNum: refused
    EXPECT_EQ(s.maxValueNum(), 4);
    s.setMaxValueNum(2);  // below curValue: lowers it
    EXPECT_EQ(s.maxValueNum(), 2);
    EXPECT_EQ(s.curValue(), 2u);
    s.setMaxValueNum(0);
    EXPECT_FLOAT_EQ(s.percentForIndex(0), 0.5f);
    EXPECT_EQ(s.indexWithPercent(0.7f), 0u);
}

}  // namespace
