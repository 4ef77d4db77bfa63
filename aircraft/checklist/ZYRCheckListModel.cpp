/*
 * Turns the check list resource into sections of rows and keeps their live values current.
 * loadItems builds the rows and an index by name, through which each feed finds the row it fills.
 * The feeds compare a report with the last one and tell the caller whether to reload, while row()
 * and tap() only read what is stored. Load the items before the first feed: several feeds skip a
 * value they have already seen, so a row created later would stay blank until that value changes.
 */
#include "aircraft/checklist/ZYRCheckListModel.h"

#include <algorithm>
#include <cstdio>

#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/PropertyList.h"
#include "fnd/ThreadCheck.h"
#include "protocol/commands/NSString+ZYRCameraPushStatusInfo.h"
#include "protocol/commands/NSString+ZYRMCPack.h"
#include "ui/Strings.h"

namespace check_list_model {

// These must match the "name" entries of the resource. A name that is not there gives a null item,
// and the feed then leaves that row out.
constexpr const char* kItemCompass = "compass";
constexpr const char* kItemMode = "aircraft_mode";
constexpr const char* kItemBattery = "aircraft_battery";
constexpr const char* kItemBatteryTemperature = "aircraft_battery_temperature";
constexpr const char* kItemSD = "sd";
constexpr const char* kItemRCMode = "rc_mode";
constexpr const char* kItemRCBattery = "rc_battery";

// The rows a kind or a tap belongs to, by the title key the resource gives them.
constexpr const char* kTitleSelfTest = "check_list_self_test_title";
constexpr const char* kTitleCompass = "check_list_compass_title";
constexpr const char* kTitleSD = "check_list_sd_title";
constexpr const char* kTitleRCMode = "check_list_rc_mode_title";
constexpr const char* kTitleModuleCheck = "check_list_module_check_title";
constexpr const char* kTitleExitPackMode = "mc_param_exit_pack_mode";

constexpr ui::Color kWarnColor{1, 0, 0, 1};

std::string text(const char* key) { return ui::localizedString(key); }

// The longest int takes 11 characters, so with the percent sign and the terminator 13 of the 16
// bytes are used.
std::string percentText(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d%%", value);
    return buf;
}

// Compares the unlocalised title key, so the result does not depend on the language. The section
// counts too: a compass title in section 0 gives a Simple row.
ZYRCheckRowKind kindOf(int section, const ZYRCheckItem& item) {
    if (section == 0 && item.titleKey == kTitleSelfTest) return ZYRCheckRowKind::SelfTest;
    if (section == 1 && item.titleKey == kTitleCompass) return ZYRCheckRowKind::Compass;
    if (section == 1 && item.titleKey == kTitleSD) return ZYRCheckRowKind::SDCard;
    return ZYRCheckRowKind::Simple;
}

}  // namespace check_list_model

namespace clm = check_list_model;

ZYRCheckItem ZYRCheckItem::itemWithDictionary(const fnd::Dictionary& dict) {
    ZYRCheckItem item;
    item.name = dict["name"].toString();
    item.iconName = dict["icon"].toString();
    item.titleKey = dict["title"].toString();
    item.title = ui::localizedString(item.titleKey);
    item.detailContent = ui::localizedString(dict["detailContent"].toString());
    item.canClick = dict["canClick"].toBool();
    // Without a "needAccessory" entry the row follows canClick; an explicit false hides the mark
    // on a row that can still be tapped.
    const fnd::Value* accessory = dict.find("needAccessory");
    item.needAccessory = accessory ? accessory->toBool() : item.canClick;
    return item;
}

void ZYRCheckListModel::loadItems() {
    // Cleared before reading, so a failed load leaves no rows and no index entries pointing at old
    // ones.
    items_.clear();
    index_.clear();
    const std::string path = fnd::bundle::pathForResource("checkListInfo", "plist");
    const auto plist = path.empty() ? std::nullopt : fnd::plist::readFile(path);
    if (!plist || !plist->isDictionary()) {
        fnd::consoleLog("ZYRCheckListView: checkListInfo.plist is %@; the check list has no rows",
                        path.empty() ? "missing" : "not a readable dictionary");
        return;
    }
    for (const char* key : {"items0", "items1"}) {
        std::vector<ZYRCheckItem> section;
        for (const auto& entry : (*plist)[key].array()) {
            if (!entry.isDictionary()) continue;
            section.push_back(ZYRCheckItem::itemWithDictionary(entry.dictionary()));
            // The section is not in items_ yet, so items_.size() is the index it is about to get:
            // 0 for "items0", 1 for "items1". If a name occurs twice, the later row wins.
            index_[section.back().name] = {items_.size(), section.size() - 1};
        }
        // An empty section is added as well, which keeps the section numbers that kindOf relies
        // on.
        items_.push_back(std::move(section));
    }
}

// The pointer refers into items_ and is invalid after the next loadItems.
const ZYRCheckItem* ZYRCheckListModel::itemNamed(const std::string& name) const {
    auto it = index_.find(name);
    if (it == index_.end()) return nullptr;
    return &items_[it->second.first][it->second.second];
}

// Casting const away is sound here because this method is not const, so items_ itself is
// modifiable.
ZYRCheckItem* ZYRCheckListModel::mutableItem(const std::string& name) { return const_cast<ZYRCheckItem*>(itemNamed(name)); }

const ZYRCheckItem* ZYRCheckListModel::itemAt(int section, int row) const {
    if (section < 0 || section >= sectionCount() || row < 0) return nullptr;
    const auto& rows = items_[static_cast<std::size_t>(section)];
    return row < static_cast<int>(rows.size()) ? &rows[static_cast<std::size_t>(row)] : nullptr;
}

// ---- feeds

bool ZYRCheckListModel::applyFlightState(const ZYRFlightState& state) {
    ZYR_ASSERT_MAIN_THREAD();
    bool changed = false;
    if (state.records.osd) changed = applyOsd(*state.records.osd, state);
    // The feed stands to the left of the || so that it runs even when an earlier one has already
    // reported a change; the other way round its row would be skipped.
    if (state.known.contains(ZYRFlightField::RCBattery)) changed = applyRCBattery(state.rcBatteryPercent) || changed;
    if (state.records.smartBattery) changed = applyBatteryTemperature(*state.records.smartBattery) || changed;
    return changed;
}

bool ZYRCheckListModel::applyOsd(const ZYROsdStruct& osd, const ZYRFlightState& state) {
    bool changed = false;
    if (auto* compass = mutableItem(clm::kItemCompass)) {
        const bool error = osd.isCompassError();
        compass->dataContent = clm::text(error ? "check_list_compass_error" : "check_list_compass_normal");
        compass->detailContent = clm::text(error ? "check_list_compass_content_error" : "check_list_compass_content_normal");
        if (!error) compass->hasDetails = true;
        compass->isWarn = error;
        // isCompassError_ starts as false, so a first report without an error would look
        // unchanged; seenOsd_ makes it count as a change.
        if (!seenOsd_ || error != isCompassError_) changed = true;
        isCompassError_ = error;
    }
    seenOsd_ = true;
    if (auto* battery = mutableItem(clm::kItemBattery)) {
        // The percentage by the flight controller's version (the state knows it once its push came).
        if (state.known.contains(ZYRFlightField::BatteryPercent) && aircraftBatteryPercent_ != state.batteryPercent) {
            // The remembered percentage is an optional that starts empty and so differs from every
            // number: even a first report of 0 fills the row.
            battery->dataContent = clm::percentText(state.batteryPercent);
            aircraftBatteryPercent_ = state.batteryPercent;
            changed = true;
        }
        // Checked apart from the percentage, since the warning can switch while the number stays
        // the same.
        const bool warn = osd.batteryWarning() != 0;
        if (warn != battery->isWarn) changed = true;
        battery->isWarn = warn;
    }
    if (auto* mode = mutableItem(clm::kItemMode); mode && aircraftMode_ != osd.mode()) {
        mode->dataContent = stringWithMCMode(osd);
        aircraftMode_ = osd.mode();
        changed = true;
    }
    if (osd.isIMUHeatFinished() != isIMUHeatCompleted_) changed = true;
    isIMUHeatCompleted_ = osd.isIMUHeatFinished();
    return changed;
}

bool ZYRCheckListModel::applyCameraStatus(int remainingMegabytes, std::uint8_t cardState) {
    // Both values must match to skip the report: the same free space with a new card state still
    // updates the row.
    if (sdCardRemainCapacity_ == remainingMegabytes && sdCardState_ == cardState) return false;
    sdCardRemainCapacity_ = remainingMegabytes;
    sdCardState_ = cardState;
    auto* sd = mutableItem(clm::kItemSD);
    if (!sd) return false;
    sd->dataContent = std::to_string(remainingMegabytes) + " MB";
    // With card state 0, 199 MB warns and 200 MB does not; any other state warns whatever the
    // space.
    sd->isWarn = remainingMegabytes <= kSDCardLowCapacity || cardState != 0;
    return true;
}

std::string ZYRCheckListModel::rcModeText(int mode, bool master) {
    // A controller that is not the master tells only mode 0 from the rest; modes 1 to 4 have their
    // own texts on the master alone, where any other mode gives an empty text.
    if (!master) return clm::text(mode == 0 ? "rc_default_mode" : "rc_custom_mode");
    switch (mode) {
        case 1: return clm::text("ZYR_RCMode_Type_Japanese");
        case 2: return clm::text("ZYR_RCMode_Type_USA");
        case 3: return clm::text("ZYR_RCMode_Type_Chinese");
        case 4: return clm::text("rc_custom_mode");
        default: return "";
    }
}

bool ZYRCheckListModel::applyRCMode(std::uint8_t mode, bool master) {
    if (auto* item = mutableItem(clm::kItemRCMode)) item->dataContent = rcModeText(mode, master);
    if (rcMode_ == mode) return false;
    rcMode_ = mode;
    return true;
}

bool ZYRCheckListModel::applyRCBattery(int percent) {
    // Kept as received, shown clamped: the same raw value again changes nothing.
    if (rcBatteryPercent_ == percent) return false;
    rcBatteryPercent_ = percent;
    // Only the upper end is limited: 120 shows as "100%". A value of 29 warns, 30 does not.
    const int shown = std::min(percent, 100);
    if (auto* item = mutableItem(clm::kItemRCBattery)) {
        item->isWarn = shown <= kRCBatteryLow;
        item->dataContent = clm::percentText(shown);
    }
    return true;
}

bool ZYRCheckListModel::applyBatteryTemperature(const ZYRCenterPushBatteryCommonInfoStruct& info) {
    auto* item = mutableItem(clm::kItemBatteryTemperature);
    if (!item) return false;
    const bool warn = info.state.firstLevelOverheating();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f˚C", info.temperatureCelsius());
    // Compares the rounded text, not the raw temperature: going from 25.31 to 25.34 gives "25.3"
    // both times and causes no reload.
    if (item->isWarn == warn && item->dataContent == buf) return false;
    item->isWarn = warn;
    item->dataContent = buf;
    return true;
}

ZYRCheckListModel::Summary ZYRCheckListModel::applyModuleStates(const ZYRModuleStateDictionary& states) {
    // Kept because a summary needs both sources: when version messages arrive later, the module
    // errors are listed again with them.
    moduleStates_ = states;
    return summarise(false);
}

ZYRCheckListModel::Summary ZYRCheckListModel::applyVersionMessages(std::map<std::string, std::string> messages) {
    versionMessages_ = std::move(messages);
    return summarise(true);
}

// Rebuilds the whole text list from the stored states and messages, module errors first.
ZYRCheckListModel::Summary ZYRCheckListModel::summarise(bool always) {
    Summary summary;
    bool hasError = false;
    for (const auto& [type, state] : moduleStates_) {
        if (!state) continue;
        if (const auto& list = state->localizedErrorList()) summary.texts.insert(summary.texts.end(), list->begin(), list->end());
        hasError = state->hasError() || hasError;
    }
    for (const auto& [module, message] : versionMessages_) {
        // Any version message counts as an error, even when no module reports one.
        summary.texts.push_back(message);
        hasError = true;
    }
    // Without `always`, only a switch between error and no error counts. If one error replaces
    // another, changed stays false though the texts differ, so take the texts regardless of it.
    summary.changed = always || hasError != moduleHasError_;
    moduleHasError_ = hasError;
    return summary;
}

// ---- the rows

int ZYRCheckListModel::rowCount(int section, bool secondFamily) const {
    if (section < 0 || section >= sectionCount()) return 0;
    // With 5 entries in the last section the second family gets 5 rows and the others 4; earlier
    // sections are never shortened.
    int rows = static_cast<int>(items_[static_cast<std::size_t>(section)].size());
    // The last row of the last section belongs to the second family only.
    if (section + 1 == sectionCount() && rows > 0 && !secondFamily) --rows;
    return rows;
}

std::optional<ZYRCheckRow> ZYRCheckListModel::row(int section, int index, bool secondFamily,
                                                   ZYRCheckVersions versions) const {
    // itemAt knows nothing of families, so the row hidden by rowCount can still be fetched here;
    // keep the index below rowCount.
    const ZYRCheckItem* item = itemAt(section, index);
    if (!item) return std::nullopt;
    ZYRCheckRow row;
    row.kind = clm::kindOf(section, *item);
    row.iconName = item->iconName;
    row.title = item->title;
    row.value = item->dataContent;
    row.warn = item->isWarn;
    row.valueColor = item->isWarn ? clm::kWarnColor : ui::Color::white();
    row.opensDetails = moduleHasError_;
    // Left empty until all versions are checked, so that "not known yet" differs from "out of
    // date".
    if (versions.allChecked) row.firmwareLatest = !versions.firmwareExpired;
    // The value is empty until the first report, which keeps the calibrate button away until the
    // compass has a state.
    row.showsCalibrate = !item->dataContent.empty();
    // A card short of space is in state 0, whose text reads "normal": it shows its free space.
    const std::uint8_t cardState = sdCardState_.value_or(0);
    row.statusText = cardState != 0 ? stringWithSDState(cardState, true) : item->dataContent;
    row.tappable = item->canClick;
    row.showsAccessory = item->needAccessory;
    // Uses the shortened count: with 5 entries and the last one hidden, index 3 is the last row,
    // as 3 + 1 == 4.
    row.lastInSection = index + 1 == rowCount(section, secondFamily);
    return row;
}

// Goes by the title key alone and does not look at canClick; a row without a known key, or an
// index out of range, gives None.
ZYRCheckTap ZYRCheckListModel::tap(int section, int row, std::uint32_t rcType) const {
    const ZYRCheckItem* item = itemAt(section, row);
    if (!item) return ZYRCheckTap::None;
    if (item->titleKey == clm::kTitleRCMode) return rcType == 0 ? ZYRCheckTap::MasterStickMode : ZYRCheckTap::SlaveStickMode;
    if (item->titleKey == clm::kTitleModuleCheck) return ZYRCheckTap::ModuleStatus;
    if (item->titleKey == clm::kTitleSelfTest) return ZYRCheckTap::SelfTest;
    if (item->titleKey == clm::kTitleExitPackMode) return ZYRCheckTap::ExitPackMode;
    return ZYRCheckTap::None;
}
