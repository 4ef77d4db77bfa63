/*
 * Builds a setting from its dictionary and converts between three forms of one choice: device
 * value, list index and slider position. The constructor fills the names first, since the highest
 * index and the intro texts are derived from them. Slider positions are measured against
 * maxValueNum_, so lowering it spreads the remaining indices over the whole slider.
 */
#include "camera/ZYRCameraSettingObject.h"

#include <cmath>

#include "ui/Strings.h"

ZYRCameraSettingObject::ZYRCameraSettingObject(const fnd::Value& dict) {
    name_ = dict["name"].toString();
    displayName_ = dict["displayName"].toString();
    iconName_ = dict["icon"].toString();
    selectedIconName_ = dict["selectedIcon"].toString();
    value_ = dict["value"];
    isValueImage_ = dict["isValueImage"].toBool(false);
    isIconSync_ = dict["isIconSync"].toBool(false);
    for (const fnd::Value& n : dict["valueNames"].array()) valueNames_.push_back(n.toString());
    for (const fnd::Value& v : dict["values"].array()) {
        // Taken before the push, the size is the index this value is about to get.
        valueIndex_[v.toInt()] = static_cast<unsigned>(values_.size());
        values_.push_back(v.toInt());
    }
    maxValueNum_ = static_cast<int>(valueNum()) - 1;
    loadIntros();
}

void ZYRCameraSettingObject::loadIntros() {
    intro_ = ui::localizedString(name_ + "_intro");
    valueIntro_.clear();
    if (isValueImage_) valueSeletedIconNames_.clear();
    for (const std::string& n : valueNames_) {
        if (isValueImage_) {
            valueSeletedIconNames_.push_back(n + "_selected");
            valueIntro_.push_back(ui::localizedString(n + "_intro"));
        } else {
            valueIntro_.push_back(intro_ + ": " + n);
        }
    }
}

void ZYRCameraSettingObject::setMaxValueNum(int n) {
    if (n < 0 || n > static_cast<int>(valueNum())) return;
    maxValueNum_ = n;
    if (static_cast<unsigned>(n) < curValue_) curValue_ = static_cast<unsigned>(n);
}

float ZYRCameraSettingObject::percentForIndex(unsigned index) const {
    const int m = maxValueNum_;
    // With one value or none there is no span to divide, so the slider stands in the middle.
    if (m <= 0) return 0.5f;
    if (index == 0) return 0.0f;
    if (index >= static_cast<unsigned>(m)) return 1.0f;
    const float u = static_cast<float>(1.0 / m);
    return static_cast<float>(index) * u;
}

unsigned ZYRCameraSettingObject::indexWithPercent(float percent) const {
    const int m = maxValueNum_;
    if (m <= 0) return 0;
    const float u = static_cast<float>(1.0 / m);
    if (percent <= u / 2) return 0;
    if (percent >= 1 - u / 2) return static_cast<unsigned>(m);
    // The borders lie halfway between two indices. With m = 4, u is 0.25: 0.3 gives 0.175 / 0.25 +
    // 1 = 1.7, so index 1, and 0.4 gives 2.1, so index 2.
    return static_cast<unsigned>(std::trunc((percent - u / 2) / u + 1));
}

int ZYRCameraSettingObject::findIndexWithValue(const fnd::Value& number) const {
    if (!number.isNumber()) return -1;
    auto it = valueIndex_.find(number.toInt());
    return it == valueIndex_.end() ? -1 : static_cast<int>(it->second);
}

bool ZYRCameraSettingObject::setCurValueWithNumber(const fnd::Value& number) {
    const int index = findIndexWithValue(number);
    if (index < 0) return false;
    curValue_ = static_cast<unsigned>(index);
    return true;
}

std::string ZYRCameraSettingObject::curValueName() const {
    return curValue_ < valueNames_.size() ? valueNames_[curValue_] : std::string();
}
