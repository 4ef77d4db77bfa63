#pragma once
// The pre-flight check list's rows without views: the rows of
// "checkListInfo.plist" (two sections; the last row for the second family
// only), what each shows and in which colour, whether it warns or takes a
// tap, and what a tap does. Fed with the flight state, the camera's card,
// the remote controller's stick mode, the battery's temperature and the
// module and version summary; each feed says whether the rows changed (the
// list reloads then, and only then: a reload mid-tap drops the tap). Every
// live row shows nothing until its first report, which always fills it.
// Plain C++ and the string table; main thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "aircraft/checklist/ZYRStatusModelManager.h"
#include "fnd/Value.h"
#include "protocol/commands/ZYRCenterRecords.h"
#include "telemetry/ZYRFlightState.h"
#include "ui/Color.h"

// One row, built from one entry of "checkListInfo.plist".
struct ZYRCheckItem {
    std::string name;
    std::string iconName;
    std::string titleKey;
    std::string title;          // localised
    bool hasDetails = false;
    std::string detailContent;  // localised
    bool isWarn = false;
    bool hasTips = false;
    std::string dataContent;    // the live value
    bool canClick = false;
    bool needAccessory = false;

    static ZYRCheckItem itemWithDictionary(const fnd::Dictionary& dict);
};

enum class ZYRCheckRowKind { SelfTest, Compass, SDCard, Simple };

// What a tap on a row does.
enum class ZYRCheckTap { None, MasterStickMode, SlaveStickMode, ModuleStatus, SelfTest, ExitPackMode };

// The version check as the self-test row needs it.
struct ZYRCheckVersions {
    bool allChecked = false;
    bool firmwareExpired = false;
};

// What one row shows.
struct ZYRCheckRow {
    ZYRCheckRowKind kind = ZYRCheckRowKind::Simple;
    std::string iconName, title, value;
    bool warn = false;
    ui::Color valueColor = ui::Color::white();  // red while the row warns
    // The self test: with a module error the row opens its page (and shows its mark).
    bool opensDetails = false;
    std::optional<bool> firmwareLatest;  // once every version is checked
    // The compass: its calibrate button once it has a state.
    bool showsCalibrate = false;
    // The card: the warning's text (its state, or its free space in state 0).
    std::string statusText;
    // The plain rows.
    bool tappable = false;
    bool showsAccessory = false;  // a tappable row's mark (else the title is its button)
    bool lastInSection = false;
};

class ZYRCheckListModel {
public:
    // A card with this much free space or less warns (megabytes).
    static constexpr int kSDCardLowCapacity = 199;
    static constexpr int kRCBatteryLow = 29;

    // The bundle's "checkListInfo.plist"; without it no rows and one console line.
    void loadItems();
    const std::vector<std::vector<ZYRCheckItem>>& items() const { return items_; }
    const ZYRCheckItem* itemNamed(const std::string& name) const;

    // ---- feeds; each returns whether the rows changed
    // The compass, flight mode, battery, temperature and controller battery
    // rows from what the state holds (a record not come yet leaves its rows).
    bool applyFlightState(const ZYRFlightState& state);
    bool applyCameraStatus(int remainingMegabytes, std::uint8_t cardState);
    bool applyRCMode(std::uint8_t mode, bool master);
    bool applyRCBattery(int percent);
    // "%.1f˚C" of the record, warning on first-level overheating.
    bool applyBatteryTemperature(const ZYRCenterPushBatteryCommonInfoStruct& info);
    // The module states and the version check's messages make the self-test
    // page's texts; the rows change with the error state, and always on the
    // version check's completion.
    struct Summary {
        std::vector<std::string> texts;
        bool changed = false;
    };
    Summary applyModuleStates(const ZYRModuleStateDictionary& states);
    Summary applyVersionMessages(std::map<std::string, std::string> messages);
    bool moduleHasError() const { return moduleHasError_; }

    // ---- the rows
    int sectionCount() const { return static_cast<int>(items_.size()); }
    int rowCount(int section, bool secondFamily) const;
    std::optional<ZYRCheckRow> row(int section, int row, bool secondFamily, ZYRCheckVersions versions) const;
    ZYRCheckTap tap(int section, int row, std::uint32_t rcType) const;
    static std::string rcModeText(int mode, bool master);

private:
    ZYRCheckItem* mutableItem(const std::string& name);
    const ZYRCheckItem* itemAt(int section, int row) const;
    bool applyOsd(const ZYROsdStruct& osd, const ZYRFlightState& state);
    Summary summarise(bool always);

    std::vector<std::vector<ZYRCheckItem>> items_;
    std::map<std::string, std::pair<std::size_t, std::size_t>> index_;  // name to (section, row)
    bool moduleHasError_ = false;
    ZYRModuleStateDictionary moduleStates_;
    std::map<std::string, std::string> versionMessages_;
    // The last shown values: none until the first report.
    bool isCompassError_ = false;
    bool seenOsd_ = false;
    bool isIMUHeatCompleted_ = false;
    std::optional<int> aircraftBatteryPercent_, rcBatteryPercent_, aircraftMode_, sdCardRemainCapacity_, rcMode_;
    std::optional<std::uint8_t> sdCardState_;
};
