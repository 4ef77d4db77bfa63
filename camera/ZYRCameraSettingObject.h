#pragma once
// One camera setting as the camera panels show it: its device values, the
// name (or image name) and intro text of each value and the current position
// in the list; it sends nothing itself. So far without the sub-values, the
// value groups and the enable table. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fnd/Value.h"

class ZYRCameraSettingObject {
public:
    // initWithDict: "name", "displayName", "icon", "selectedIcon", "valueNames",
    // "values", "value", "isValueImage", "isIconSync".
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
    // Refused above valueNum; below curValue it lowers curValue too.
    void setMaxValueNum(int n);
    // The value list on a slider: 0..1 per index and back to the nearest index.
    float percentForIndex(unsigned index) const;
    float currentPercent() const { return percentForIndex(curValue_); }
    unsigned indexWithPercent(float percent) const;

    unsigned curValue() const { return curValue_; }
    void setCurValue(unsigned index) { curValue_ = index; }
    // The device value's index becomes current (YES); a value not in the list
    // leaves curValue as it is (NO).
    bool setCurValueWithNumber(const fnd::Value& number);
    // -1 when the value is not in the list.
    int findIndexWithValue(const fnd::Value& number) const;
    // valueNames[curValue], or empty when the index lies outside the list.
    std::string curValueName() const;

private:
    void loadIntros();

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
    // Device value -> index; a value listed twice maps to its later index.
    std::map<std::int64_t, unsigned> valueIndex_;
};

using ZYRCameraSettingObjectPtr = std::shared_ptr<ZYRCameraSettingObject>;
