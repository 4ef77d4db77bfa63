#pragma once
// One camera setting as the camera panels show it: its device values, the
// name (or image name) and intro text of each value, optional sub-values per
// value (keyed by the value's name), alternative value lists ("groups"),
// the exposure and work modes in which it is disabled, and the current
// position in the list; it sends nothing itself. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Data.h"
#include "fnd/Value.h"
#include "ZYRMidware/ZYRTool/ZYRPointer.h"

class ZYRCameraSettingObject {
public:
    // initWithDict: "name", "displayName", "icon", "selectedIcon", "valueNames",
    // "values", "subValueNames", "subValues", "value", "otherValues",
    // "isValueImage", "isIconSync".
    explicit ZYRCameraSettingObject(const fnd::Value& dict);

    const std::string& name() const { return name_; }
    const std::string& displayName() const { return displayName_; }
    const std::string& iconName() const { return iconName_; }
    const std::string& selectedIconName() const { return selectedIconName_; }
    bool isIconSync() const { return isIconSync_; }
    // The setting's own code ("value"; null when absent).
    const fnd::Value& value() const { return value_; }
    // The text of "<name>_intro".
    const std::string& intro() const { return intro_; }
    // Per value: image items the text of "<value name>_intro", text items "<intro>: <value name>".
    const std::vector<std::string>& valueIntro() const { return valueIntro_; }
    // Image items only: "<value name>_selected" per value.
    const std::vector<std::string>& valueSeletedIconNames() const { return valueSeletedIconNames_; }
    const std::vector<std::string>& valueNames() const { return valueNames_; }
    const std::vector<std::int64_t>& values() const { return values_; }
    bool isValueImage() const { return isValueImage_; }
    unsigned valueNum() const { return static_cast<unsigned>(valueNames_.size()); }

    // Highest index for positional controls (valueNum - 1 at creation).
    int maxValueNum() const { return maxValueNum_; }
    // Taken only below valueNum (pickers offer maxValueNum + 1 entries and
    // read valueNames at each); below curValue it lowers curValue too.
    void setMaxValueNum(int n);
    // The highest usable index for a 5-byte "Camera_VideoFormat" value (its second byte).
    int maxValueNumWithVideoFormat(const fnd::Data& videoFormat) const;
    // The value list on a slider: 0..1 per index and back to the nearest index.
    float percentForIndex(unsigned index) const;
    float currentPercent() const { return percentForIndex(curValue_); }
    unsigned indexWithPercent(float percent) const;

    // May lie past the list after a switch to a shorter group: readers treat
    // such an index as no value (hasCurValue).
    unsigned curValue() const { return curValue_; }
    bool hasCurValue() const { return curValue_ < valueNames_.size(); }
    void setCurValue(unsigned index) { curValue_ = index; }
    // The device value's index becomes current (YES); a value not in the list
    // leaves curValue as it is (NO).
    bool setCurValueWithNumber(const fnd::Value& number);
    // -1 when the value is not in the list.
    int findIndexWithValue(const fnd::Value& number) const;
    // valueNames[curValue], or empty when the index lies outside the list.
    std::string curValueName() const;

    // ---- Sub-values, keyed by the value's name
    // The item's own dictionaries (value name -> names, value name -> device values).
    const fnd::Value& subValueNames() const { return subValueNames_; }
    const fnd::Value& subValues() const { return subValues_; }
    const fnd::Value& otherValues() const { return otherValues_; }
    using SubValueBox = std::shared_ptr<ZYRPointer<>>;
    // Value name -> box of its current sub-value index (a number); choosing a
    // sub-value changes the box's object, a group load makes new boxes.
    const std::map<std::string, SubValueBox>& curSubValues() const { return curSubValues_; }
    bool hasSubValueWithCurIndex() const;
    // The current value's sub-value names; none without any.
    std::optional<std::vector<std::string>> curSubValueNames() const;
    // The current sub-value index kept for the value at `index`; -1 without one.
    int curSubValueIndexWithIndex(unsigned index) const;
    bool setCurSubValueIndex(int subIndex, unsigned index);
    // The sub-value's index in the current value's list becomes current (YES).
    bool setCurSubValueWithNumber(const fnd::Value& number);
    // The current value's sub-value at its current index; null when there is none.
    fnd::Value curSubValue() const;

    // ---- Value groups: 0 the lists as created, g >= 1 entry g - 1 of "otherValues"
    unsigned curValueGroup() const { return curValueGroup_; }
    void setCurValueGroup(unsigned group);

    // ---- Where the setting is disabled (exposure mode, camera work mode); enabled without an entry
    bool isEnableInExposure(unsigned exposureMode, unsigned workMode) const;
    void setEnable(bool enable, unsigned exposureMode, unsigned workMode);

private:
    void loadGroup(unsigned group);
    void loadIntros();
    std::string valueNameAt(unsigned index) const;

    std::string name_;
    std::string displayName_;
    std::string iconName_;
    std::string selectedIconName_;
    bool isIconSync_ = false;
    fnd::Value value_;
    std::string intro_;
    std::vector<std::string> valueIntro_;
    std::vector<std::string> valueSeletedIconNames_;
    int maxValueNum_ = -1;
    std::vector<std::string> valueNames_;
    std::vector<std::int64_t> values_;
    bool isValueImage_ = false;
    unsigned curValue_ = 0;
    unsigned curValueGroup_ = 0xFFFFFFFFu;
    // The item's own sub-value dictionaries (from creation) and the groups.
    fnd::Value subValueNames_;
    fnd::Value subValues_;
    fnd::Value otherValues_;
    std::map<std::string, SubValueBox> curSubValues_;
    // Device value -> index; a value listed twice maps to its later index.
    std::map<std::int64_t, unsigned> valueIndex_;
    // Value name -> (sub-value -> index), from the lists of the group in force.
    std::map<std::string, std::map<std::int64_t, unsigned>> subValueIndex_;
    // Exposure mode + 255 x work mode -> enabled.
    std::map<std::int64_t, bool> enableTable_;
};

using ZYRCameraSettingObjectPtr = std::shared_ptr<ZYRCameraSettingObject>;
