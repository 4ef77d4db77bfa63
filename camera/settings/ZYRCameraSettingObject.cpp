/*
 * Holds one camera setting built from a dictionary: its values, their names, optional sub values,
 * and the selected index of each. Selections are kept as positions, and loadGroup() builds the
 * tables that turn the camera's raw numbers into them. Sub values are looked up by the name of the
 * main value, so the main value has to be set before its sub value. A separate table holds which
 * exposure and work mode pairs switch the setting off.
 */
#include "camera/settings/ZYRCameraSettingObject.h"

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
    for (const fnd::Value& v : dict["values"].array()) values_.push_back(v.toInt());
    // Anything but a dictionary is left out, so the later isDictionary() tests are enough to tell
    // whether the item has sub values.
    if (dict["subValueNames"].isDictionary()) subValueNames_ = dict["subValueNames"];
    if (dict["subValues"].isDictionary()) subValues_ = dict["subValues"];
    if (dict["otherValues"].isArray()) otherValues_ = dict["otherValues"];
    // This is the highest index that may be chosen, not a count. It has to follow the filling of
    // the lists, and an item without values gets -1.
    maxValueNum_ = static_cast<int>(valueNum()) - 1;
    // This is meant to build the lookup tables and intros, which requires curValueGroup_ to start
    // at something other than 0, because an equal group returns at once.
    setCurValueGroup(0);
}

void ZYRCameraSettingObject::setCurValueGroup(unsigned group) {
    if (group == curValueGroup_) return;
    curValueGroup_ = group;
    // A group the item does not have keeps the lists (and stays recorded).
    if (group >= 1 && otherValues_.array().size() < group) return;
    loadGroup(group);
}

void ZYRCameraSettingObject::loadGroup(unsigned group) {
    std::optional<std::int64_t> current;
    // The raw number is remembered before the lists are replaced, because the same index may mean
    // another value in the new group.
    if (curValue_ < values_.size()) current = values_[curValue_];
    fnd::Value subNames = subValueNames_;
    fnd::Value subValues = subValues_;
    if (group >= 1) {
        // Groups count from 1 here, with 0 standing for the item's own lists. setCurValueGroup()
        // has already checked that the entry exists.
        const fnd::Value& entry = otherValues_.array()[group - 1];
        values_.clear();
        valueNames_.clear();
        for (const fnd::Value& v : entry["values"].array()) values_.push_back(v.toInt());
        for (const fnd::Value& n : entry["valueNames"].array()) valueNames_.push_back(n.toString());
        subNames = entry["subValueNames"].isDictionary() ? entry["subValueNames"] : fnd::Value();
        subValues = entry["subValues"].isDictionary() ? entry["subValues"] : fnd::Value();
    }
    if (subNames.isDictionary()) {
        curSubValues_.clear();
        for (const auto& [key, names] : subNames.dictionary())
            curSubValues_[key] = ZYRPointer<>::pointerWithObject(fnd::Value(0));
    }
    valueIndex_.clear();
    // If a number occurs twice, the later position wins: 5, 7, 5 maps 5 to index 2.
    for (unsigned i = 0; i < values_.size(); ++i) valueIndex_[values_[i]] = i;
    subValueIndex_.clear();
    if (subValues.isDictionary()) {
        for (const auto& [key, list] : subValues.dictionary()) {
            // One table per main value name, from the raw sub number to its position in that
            // value's list.
            auto& table = subValueIndex_[key];
            const fnd::Array& items = list.array();
            for (unsigned i = 0; i < items.size(); ++i) table[items[i].toInt()] = i;
        }
    }
    // The intros are built from valueNames_, so this must come after the group's names are in
    // place.
    loadIntros();
    if (current) {
        auto it = valueIndex_.find(*current);
        // With 400 selected at index 2 of 100, 200, 400, a new list 200, 400, 800 moves the
        // selection to index 1. A number the new list lacks leaves the index unchanged.
        if (it != valueIndex_.end()) curValue_ = it->second;
    }
}

void ZYRCameraSettingObject::loadIntros() {
    intro_ = ui::localizedString(name_ + "_intro");
    valueIntro_.clear();
    // The intros, and for image values the selected icon names, run parallel to valueNames_.
    // Without clearing, a group change would append to the old entries.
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
    // A limit outside the list is ignored and the old one stays.
    if (n < 0 || n >= static_cast<int>(valueNum())) return;
    maxValueNum_ = n;
    // Lowering the limit to 22 with index 24 selected moves the selection to 22. Raising it again
    // does not bring 24 back.
    if (static_cast<unsigned>(n) < curValue_) curValue_ = static_cast<unsigned>(n);
}

int ZYRCameraSettingObject::maxValueNumWithVideoFormat(const fnd::Data& videoFormat) const {
    const int fallback = static_cast<int>(valueNum()) - 1;
    // The code is read from the second byte, so a shorter block gets the last index, as an
    // unlisted code does. The result is only returned, and setMaxValueNum() is what applies a
    // limit.
    if (videoFormat.size() < 2) return fallback;
    switch (videoFormat.bytes()[1]) {
        case 1:
        case 2: return 25;
        case 3: return 24;
        case 4:
        case 5: return 22;
        case 6: return 21;
        default: return fallback;
    }
}

float ZYRCameraSettingObject::percentForIndex(unsigned index) const {
    const int m = maxValueNum_;
    // With at most one choice there is no scale to place it on, so it sits in the middle.
    if (m <= 0) return 0.5f;
    if (index == 0) return 0.0f;
    // The end is returned exactly, since a multiple of the rounded 1 / m need not come to 1.
    // Indexes above the limit land here too.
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
    // This picks the nearest step. With m = 4 the step is 0.25: 0.3 gives 1.7 and index 1, 0.4
    // gives 2.1 and index 2. The two ends own half a step each, handled above.
    return static_cast<unsigned>(std::trunc((percent - u / 2) / u + 1));
}

int ZYRCameraSettingObject::findIndexWithValue(const fnd::Value& number) const {
    if (!number.isNumber()) return -1;
    auto it = valueIndex_.find(number.toInt());
    return it == valueIndex_.end() ? -1 : static_cast<int>(it->second);
}

bool ZYRCameraSettingObject::setCurValueWithNumber(const fnd::Value& number) {
    const int index = findIndexWithValue(number);
    // An unlisted number or a value that is no number leaves the selection as it was.
    if (index < 0) return false;
    curValue_ = static_cast<unsigned>(index);
    return true;
}

std::string ZYRCameraSettingObject::curValueName() const { return valueNameAt(curValue_); }

std::string ZYRCameraSettingObject::valueNameAt(unsigned index) const {
    return index < valueNames_.size() ? valueNames_[index] : std::string();
}

bool ZYRCameraSettingObject::hasSubValueWithCurIndex() const {
    return hasCurValue() && subValueNames_.isDictionary() && subValueNames_.dictionary().contains(curValueName());
}

std::optional<std::vector<std::string>> ZYRCameraSettingObject::curSubValueNames() const {
    // No value at all means the current choice has no sub values, which differs from an empty list
    // of names.
    if (!hasSubValueWithCurIndex()) return std::nullopt;
    std::vector<std::string> out;
    for (const fnd::Value& n : subValueNames_.dictionary()[curValueName()].array()) out.push_back(n.toString());
    return out;
}

int ZYRCameraSettingObject::curSubValueIndexWithIndex(unsigned index) const {
    if (index >= valueNum()) return -1;
    auto it = curSubValues_.find(valueNameAt(index));
    return it == curSubValues_.end() ? -1 : static_cast<int>(it->second->object().toInt());
}

bool ZYRCameraSettingObject::setCurSubValueIndex(int subIndex, unsigned index) {
    if (index >= valueNum()) return false;
    auto it = curSubValues_.find(valueNameAt(index));
    if (it == curSubValues_.end()) return false;
    // The index is stored without a check against the length of the sub list. curSubValue() makes
    // that check when it reads.
    it->second->setObject(fnd::Value(subIndex));
    return true;
}

bool ZYRCameraSettingObject::setCurSubValueWithNumber(const fnd::Value& number) {
    if (!number.isNumber() || !hasCurValue()) return false;
    // The number is looked up under the current main value, so the same number can stand for
    // different positions under different main values.
    auto table = subValueIndex_.find(curValueName());
    if (table == subValueIndex_.end()) return false;
    auto it = table->second.find(number.toInt());
    if (it == table->second.end()) return false;
    return setCurSubValueIndex(static_cast<int>(it->second), curValue_);
}

fnd::Value ZYRCameraSettingObject::curSubValue() const {
    const int sub = curSubValueIndexWithIndex(curValue_);
    // The -1 for "none" must be caught before the cast to an unsigned size below, where it would
    // become a huge index.
    if (sub < 0 || !hasCurValue() || !subValues_.isDictionary()) return {};
    const fnd::Array& list = subValues_.dictionary()[curValueName()].array();
    return static_cast<std::size_t>(sub) < list.size() ? list[static_cast<std::size_t>(sub)] : fnd::Value();
}

bool ZYRCameraSettingObject::isEnableInExposure(unsigned exposureMode, unsigned workMode) const {
    auto it = enableTable_.find(static_cast<std::int64_t>(exposureMode) + 255 * static_cast<std::int64_t>(workMode));
    // A pair that was never set counts as enabled, so just the exceptions need an entry.
    return it == enableTable_.end() || it->second;
}

void ZYRCameraSettingObject::setEnable(bool enable, unsigned exposureMode, unsigned workMode) {
    // The key must be formed as in isEnableInExposure(): exposure mode 2 with work mode 1 gives
    // 257. Keys stay distinct while the exposure mode is below 255, as 255 with 0 and 0 with 1
    // both give 255.
    enableTable_[static_cast<std::int64_t>(exposureMode) + 255 * static_cast<std::int64_t>(workMode)] = enable;
}
