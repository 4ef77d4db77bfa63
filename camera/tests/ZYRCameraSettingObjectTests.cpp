// One setting item: the device value to index mapping, the intros per value,
// the highest usable index and the slider positions, groups, sub-values and
// the enable table.

#include <gtest/gtest.h>

#include "camera/settings/ZYRCameraSettingObject.h"
#include "fnd/testing/Testing.h"
#include "protocol/params/ZYRParamNames.h"

namespace {

class CameraSettingObjectTest : public fnd::testing::AppTest {};

fnd::Value settingDict(bool image, fnd::Array values, fnd::Array names) {
    fnd::Dictionary d;
    d["name"] = fnd::Value(kParam_Camera_DigitalFilter);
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

fnd::Value countedDict(int count) {
    fnd::Array values, names;
    for (int i = 0; i < count; ++i) {
        const std::string name = std::to_string(i);
        values.push_back(fnd::Value(i * 10));
        names.emplace_back(name);
    }
    return settingDict(false, values, names);
}

TEST_F(CameraSettingObjectTest, CreationDefaults) {
    ZYRCameraSettingObject s(countedDict(3));
    EXPECT_EQ(s.curValue(), 0u);
    EXPECT_EQ(s.curValueGroup(), 0u);
    EXPECT_EQ(s.maxValueNum(), 2);
    EXPECT_FALSE(s.isIconSync());
    EXPECT_FALSE(s.isValueImage());
    EXPECT_TRUE(s.value().isNull());
    EXPECT_TRUE(s.curSubValues().empty());
    EXPECT_TRUE(s.otherValues().isNull());
    ZYRCameraSettingObject empty{fnd::Value(fnd::Dictionary{})};
    EXPECT_EQ(empty.valueNum(), 0u);
    EXPECT_EQ(empty.maxValueNum(), -1);
    EXPECT_FALSE(empty.hasCurValue());
    EXPECT_EQ(empty.curValueName(), "");
    EXPECT_FLOAT_EQ(empty.currentPercent(), 0.5f);
}

TEST_F(CameraSettingObjectTest, SliderPositions) {
    struct Case {
        int max;
        unsigned index;
        float percent;
    };
    for (const Case c : {Case{4, 0, 0.0f}, Case{4, 1, 0.25f}, Case{4, 2, 0.5f}, Case{4, 4, 1.0f}, Case{4, 9, 1.0f},
                         Case{0, 0, 0.5f}, Case{0, 3, 0.5f}, Case{3, 1, static_cast<float>(1.0 / 3)},
                         Case{3, 2, 2 * static_cast<float>(1.0 / 3)}}) {
        ZYRCameraSettingObject s(countedDict(c.max + 1));
        EXPECT_FLOAT_EQ(s.percentForIndex(c.index), c.percent) << c.max << " " << c.index;
    }
    struct Back {
        int max;
        float percent;
        unsigned index;
    };
    for (const Back c : {Back{4, 0.1f, 0}, Back{4, 0.125f, 0}, Back{4, 0.2f, 1}, Back{4, 0.37f, 1}, Back{4, 0.38f, 2},
                         Back{4, 0.87f, 3}, Back{4, 0.9f, 4}, Back{4, 1.5f, 4}, Back{4, -1.0f, 0}, Back{0, 0.7f, 0},
                         Back{25, 0.5f, 13}, Back{25, 0.02f, 0}, Back{25, 0.03f, 1}}) {
        ZYRCameraSettingObject s(countedDict(c.max + 1));
        EXPECT_EQ(s.indexWithPercent(c.percent), c.index) << c.max << " " << c.percent;
    }
    // Every index survives the round trip.
    ZYRCameraSettingObject s(countedDict(26));
    for (unsigned i = 0; i <= 25; ++i) EXPECT_EQ(s.indexWithPercent(s.percentForIndex(i)), i);
}

TEST_F(CameraSettingObjectTest, MaxValueNumStaysInsideTheList) {
    ZYRCameraSettingObject s(countedDict(5));
    s.setCurValue(4);
    // A picker offers maxValueNum + 1 entries and reads valueNames at each:
    // valueNum itself would read past the list.
    for (int refused : {5, 6, -1}) {
        s.setMaxValueNum(refused);
        EXPECT_EQ(s.maxValueNum(), 4) << refused;
        EXPECT_EQ(s.curValue(), 4u);
    }
    s.setMaxValueNum(2);  // below curValue: lowers it
    EXPECT_EQ(s.maxValueNum(), 2);
    EXPECT_EQ(s.curValue(), 2u);
    s.setMaxValueNum(4);  // back up: curValue stays
    EXPECT_EQ(s.curValue(), 2u);
    for (int i = 0; i <= s.maxValueNum(); ++i) EXPECT_LT(static_cast<unsigned>(i), s.valueNames().size());
    s.setMaxValueNum(0);
    EXPECT_FLOAT_EQ(s.percentForIndex(0), 0.5f);
    EXPECT_EQ(s.indexWithPercent(0.7f), 0u);
}

// A shutter-like item: value "Auto" has sub-values, "Fixed" none; group 1
// holds other values, one of them the device value 20 of group 0.
fnd::Value groupedDict() {
    fnd::Dictionary subNames, subValues, group;
    subNames["Auto"] = fnd::Value(fnd::Array{fnd::Value("1/30"), fnd::Value("1/60")});
    subValues["Auto"] = fnd::Value(fnd::Array{fnd::Value(30), fnd::Value(60)});
    group["values"] = fnd::Value(fnd::Array{fnd::Value(20), fnd::Value(40)});
    group["valueNames"] = fnd::Value(fnd::Array{fnd::Value("Auto"), fnd::Value("Slow")});
    group["subValueNames"] = fnd::Value(subNames);
    group["subValues"] = fnd::Value(subValues);
    fnd::Value d = settingDict(false, {fnd::Value(10), fnd::Value(20)}, {fnd::Value("Fixed"), fnd::Value("Auto")});
    fnd::Dictionary dict = d.dictionary();
    dict["subValueNames"] = fnd::Value(subNames);
    dict["subValues"] = fnd::Value(subValues);
    dict["otherValues"] = fnd::Value(fnd::Array{fnd::Value(group), fnd::Value(group)});
    return fnd::Value(std::move(dict));
}

TEST_F(CameraSettingObjectTest, SubValuesBelongToTheirValuesName) {
    ZYRCameraSettingObject s(groupedDict());
    EXPECT_FALSE(s.hasSubValueWithCurIndex());  // "Fixed"
    EXPECT_FALSE(s.curSubValueNames().has_value());
    EXPECT_EQ(s.curSubValueIndexWithIndex(0), -1);
    EXPECT_FALSE(s.setCurSubValueWithNumber(fnd::Value(60)));
    ASSERT_TRUE(s.setCurValueWithNumber(fnd::Value(20)));
    EXPECT_EQ(s.curSubValueNames(), (std::vector<std::string>{"1/30", "1/60"}));
    EXPECT_EQ(s.curSubValue().toInt(), 30);
    EXPECT_TRUE(s.setCurSubValueWithNumber(fnd::Value(60)));
    EXPECT_EQ(s.curSubValueIndexWithIndex(1), 1);
    EXPECT_EQ(s.curSubValue().toInt(), 60);
    EXPECT_FALSE(s.setCurSubValueWithNumber(fnd::Value(90)));
    // The box of a value keeps its identity; only its object changes.
    auto box = s.curSubValues().at("Auto");
    EXPECT_TRUE(s.setCurSubValueIndex(0, 1));
    EXPECT_EQ(s.curSubValues().at("Auto"), box);
    EXPECT_EQ(box->object().toInt(), 0);
    EXPECT_FALSE(s.setCurSubValueIndex(0, 0));  // "Fixed" has no box
    // An index past the list has no sub-value (rather than reading beyond it).
    s.setCurSubValueIndex(7, 1);
    EXPECT_TRUE(s.curSubValue().isNull());
}

TEST_F(CameraSettingObjectTest, GroupsKeepTheDeviceValueAndResetSubValues) {
    ZYRCameraSettingObject s(groupedDict());
    s.setCurValueWithNumber(fnd::Value(20));
    s.setCurSubValueWithNumber(fnd::Value(60));
    s.setCurValueGroup(1);
    EXPECT_EQ(s.values(), (std::vector<std::int64_t>{20, 40}));
    EXPECT_EQ(s.curValue(), 0u);  // 20 kept, at its new index
    EXPECT_EQ(s.curSubValueIndexWithIndex(0), 0);  // every sub-value index back to 0, in new boxes
    EXPECT_EQ(s.valueIntro().back(), "Digital filter: Slow");
    // A value not in the new list keeps the index until one arrives.
    s.setCurValue(1);
    s.setCurValueGroup(0);  // group 0 rebuilds over the lists in force
    EXPECT_EQ(s.values(), (std::vector<std::int64_t>{20, 40}));
    EXPECT_EQ(s.curValue(), 1u);
    // A group the item lacks is recorded and changes nothing, even when selected again.
    s.setCurValueGroup(3);
    EXPECT_EQ(s.curValueGroup(), 3u);
    EXPECT_EQ(s.values(), (std::vector<std::int64_t>{20, 40}));
}

TEST_F(CameraSettingObjectTest, AnIndexPastAShorterGroupIsNoValue) {
    fnd::Value d = groupedDict();
    fnd::Dictionary dict = d.dictionary();
    fnd::Dictionary shortGroup;
    shortGroup["values"] = fnd::Value(fnd::Array{fnd::Value(20)});
    shortGroup["valueNames"] = fnd::Value(fnd::Array{fnd::Value("Auto")});
    dict["otherValues"] = fnd::Value(fnd::Array{fnd::Value(shortGroup)});
    dict["valueNames"] = fnd::Value(fnd::Array{fnd::Value("Fixed"), fnd::Value("Auto"), fnd::Value("Slow")});
    dict["values"] = fnd::Value(fnd::Array{fnd::Value(10), fnd::Value(20), fnd::Value(40)});
    ZYRCameraSettingObject s{fnd::Value(dict)};
    ASSERT_TRUE(s.setCurValueWithNumber(fnd::Value(40)));
    s.setCurValueGroup(1);
    EXPECT_EQ(s.curValue(), 2u);  // 40 is not in the group: the index stays, past the list
    EXPECT_FALSE(s.hasCurValue());
    EXPECT_EQ(s.curValueName(), "");
    EXPECT_FALSE(s.hasSubValueWithCurIndex());
    EXPECT_FALSE(s.curSubValueNames().has_value());
    EXPECT_TRUE(s.curSubValue().isNull());
    EXPECT_FALSE(s.setCurSubValueWithNumber(fnd::Value(30)));
    EXPECT_EQ(s.curSubValueIndexWithIndex(s.curValue()), -1);
    EXPECT_FALSE(s.setCurSubValueIndex(1, s.curValue()));
    EXPECT_FLOAT_EQ(s.currentPercent(), 1.0f);
    // A value of the group brings it back.
    EXPECT_TRUE(s.setCurValueWithNumber(fnd::Value(20)));
    EXPECT_EQ(s.curValueName(), "Auto");
}

TEST_F(CameraSettingObjectTest, EnableTableAndVideoFormatMaximum) {
    ZYRCameraSettingObject s(groupedDict());
    EXPECT_TRUE(s.isEnableInExposure(4, 1));
    s.setEnable(false, 4, 1);
    EXPECT_FALSE(s.isEnableInExposure(4, 1));
    EXPECT_TRUE(s.isEnableInExposure(4, 0));
    // The key is exposure mode + 255 x work mode: (0, 1) and (255, 0) share one.
    s.setEnable(false, 0, 1);
    EXPECT_FALSE(s.isEnableInExposure(255, 0));
    s.setEnable(true, 255, 0);
    EXPECT_TRUE(s.isEnableInExposure(0, 1));
    struct Case {
        std::uint8_t second;
        int max;
    };
    for (const Case c : {Case{1, 25}, Case{2, 25}, Case{3, 24}, Case{4, 22}, Case{5, 22}, Case{6, 21}, Case{9, 1}}) {
        EXPECT_EQ(s.maxValueNumWithVideoFormat(fnd::Data{0, c.second, 0, 0, 0}), c.max) << int(c.second);
    }
    EXPECT_EQ(s.maxValueNumWithVideoFormat(fnd::Data{}), 1);
}

}  // namespace
