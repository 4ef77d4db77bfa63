#include "camera/ZYRCameraSettingObject.h"

ZYRCameraSettingObject::ZYRCameraSettingObject(const fnd::Value& dict) {
    name_ = dict["name"].toString();
    iconName_ = dict["icon"].toString();
    isValueImage_ = dict["isValueImage"].toBool(false);
    for (const fnd::Value& n : dict["valueNames"].array()) valueNames_.push_back(n.toString());
    for (const fnd::Value& v : dict["values"].array()) {
        valueIndex_[v.toInt()] = static_cast<unsigned>(values_.size());
        values_.push_back(v.toInt());
    }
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
