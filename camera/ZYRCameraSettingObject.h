#pragma once
// One camera setting as the camera panels show it: its device values, the
// name (or image name) of each value and the current position in the list.
// So far what the camera parameter strip reads: name, valueNames, values,
// curValue and the device-value lookup. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fnd/Value.h"

class ZYRCameraSettingObject {
public:
    // initWithDict: "name", "icon", "valueNames", "values", "isValueImage".
    explicit ZYRCameraSettingObject(const fnd::Value& dict);

    const std::string& name() const { return name_; }
    const std::string& iconName() const { return iconName_; }
    const std::vector<std::string>& valueNames() const { return valueNames_; }
    const std::vector<std::int64_t>& values() const { return values_; }
    bool isValueImage() const { return isValueImage_; }
    unsigned valueNum() const { return static_cast<unsigned>(valueNames_.size()); }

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
    std::string name_;
    std::string iconName_;
    std::vector<std::string> valueNames_;
    std::vector<std::int64_t> values_;
    bool isValueImage_ = false;
    unsigned curValue_ = 0;
    // Device value -> index; a value listed twice maps to its later index.
    std::map<std::int64_t, unsigned> valueIndex_;
};

using ZYRCameraSettingObjectPtr = std::shared_ptr<ZYRCameraSettingObject>;
