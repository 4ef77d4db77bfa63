/*
 * Shows six gains in two sections and writes each one as it is confirmed. The table kGainRows ties
 * a section and row to a title, a parameter, limits and an analytics event, and fieldOfRow ties
 * the same pair to the member holding the value. Reads and accepted writes store into that member
 * and then reload the table, whose rows format their text from it. Reads run at setup and whenever
 * the flight controller connects again.
 */
#include "aircraft/flightcontroller/ZYRMCGainSettingView.h"

#include <cstdint>

#include "ZYRWidget/ZYRUIKit.h"
#include "aircraft/flightcontroller/ZYRMCSettingPages.h"
#include "analytics/Analytics.h"
#include "flightkit/ZYROsdTopBarInputCell.h"
#include "fnd/Format.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/Strings.h"

namespace {

// One line of the page: everything that differs between the gains except the member that holds the
// value.
struct GainRow {
    const char* titleKey;
    const char* param;
    int min, max;  // fixed limits; both 0 for the parameter's own
    const char* event;
};

// Indexed by section, then row. fieldOfRow keeps its members in the same order, so moving an entry
// here without moving it there would show and store one gain under another's title.
const GainRow kGainRows[2][3] = {
    {
        {"mc_gain_pitch", kParam_MC_g_config_control_basic_pitch_0, 80, 130,
         "FPV_MCSettings_AdvancedSettings_GainSettings_BasicGain_TextField_Pitch"},
        {"mc_gain_roll", kParam_MC_g_config_control_basic_roll_0, 80, 130,
         "FPV_MCSettings_AdvancedSettings_GainSettings_BasicGain_TextField_Roll"},
        {"mc_gain_yaw", kParam_MC_g_config_control_basic_tail_0, 70, 130,
         "FPV_MCSettings_AdvancedSettings_GainSettings_BasicGain_TextField_Yaw"},
    },
    {
        {"mc_gain_atti_gain", kParam_MC_g_config_control_tilt_atti_gain_0, 0, 0,
         "FPV_MCSettings_AdvancedSettings_GainSettings_AdvancedGain_TextField_AttiGain"},
        {"mc_gain_gyro_gain", kParam_MC_g_config_control_tilt_gyro_gain_0, 0, 0,
         "FPV_MCSettings_AdvancedSettings_GainSettings_AdvancedGain_TextField_GyroGain"},
        {"mc_atti_gain_vertical", kParam_MC_g_config_control_atti_vertical_0, 70, 130,
         "FPV_MCSettings_AdvancedSettings_GainSettings_AdvancedGain_TextField_Vertical"},
    },
};

// Null for a pair outside the two sections of three rows; rangeOfRow, fieldOfRow and writeEntry
// rely on this check before they index.
const GainRow* gainRow(int section, int row) {
    if (section < 0 || section > 1 || row < 0 || row > 2) return nullptr;
    return &kGainRows[section][row];
}

constexpr double kLabelX = 21;

// The view is 1.5 header heights tall, the same height sections() reserves for it. The label may
// wrap over several lines within 80% of the table's width.
std::shared_ptr<ui::View> gainHeader(ui::TableView& table, int section) {
    const double width = table.frame().width();
    auto view = std::make_shared<ui::View>(ui::Rect(0, 0, width, 1.5 * ZYRTableView::defaultTableHeaderHeight()));
    view->setBackgroundColor(ui::Color::clear());
    auto label = std::make_shared<ui::Label>(ui::Rect(kLabelX, 0, 0.8 * width, ZYRTableView::defaultTableCellHeight()));
    label->setNumberOfLines(0);
    label->setTextColor(ui::Color::lightGray());
    label->setFont(ui::Font::systemFont(ZYRTableView::headerViewFontSize()));
    label->setText(ui::localizedString(section == 0 ? "mc_gain_setting_basic_title" : "mc_gain_setting_atti_title"));
    view->addSubview(label);
    return view;
}

// The note below the attitude gains.
ZYRSettingsSectionEdge gainFooter() {
    ZYRSettingsSectionEdge edge;
    // A phone gets the taller footer, 2.5 default heights against 2 on a pad. It is worked out
    // when the table asks.
    edge.height = [] { return (ZYRMCPages::isPad() ? 2.0 : 2.5) * ZYRTableView::defaultTableFooterHeight(); };
    edge.view = [](ui::TableView& table) {
        const double width = table.frame().width();
        auto view = std::make_shared<ui::View>(ui::Rect(0, 0, width, 2.5 * ZYRTableView::defaultTableFooterHeight()));
        view->setBackgroundColor(ui::Color::clear());
        view->addSubview(ZYRMCPages::footerLabel(
            ui::Rect(kLabelX, 0, width - 2 * kLabelX, 1.5 * ZYRTableView::defaultTableCellHeight()), "mc_gain_setting_intro"));
        return view;
    };
    return edge;
}

}  // namespace

// Only the table style is set here; setDefaults does the rest once a shared_ptr owns the page.
ZYRMCGainSettingView::ZYRMCGainSettingView() : ZYRTableView(ui::TableViewStyle::Grouped) {}

ZYRMCGainSettingView::~ZYRMCGainSettingView() = default;

// Ownership comes first: setDefaults needs a shared_ptr to the page and returns early without one.
std::shared_ptr<ZYRMCGainSettingView> ZYRMCGainSettingView::create() {
    auto page = std::make_shared<ZYRMCGainSettingView>();
    page->setDefaults();
    return page;
}

void ZYRMCGainSettingView::setDefaults() {
    ZYR_ASSERT_MAIN_THREAD();
    auto self = std::dynamic_pointer_cast<ZYRMCGainSettingView>(weak_from_this().lock());
    if (!self) return;
    setBackgroundColor(ui::Color::clear());
    setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    ZYRSettingsTableStyle style;
    style.rowHeight = defaultTableCellHeight();
    style.fallbackCell = kZYROsdTopBarInputCell;
    attachSettingsTable(self, self, sections(), style);
    // The first read follows the attaching of the table, since its completions reload the rows.
    syncData();
    std::weak_ptr<ZYRMCGainSettingView> weak = self;
    // The callback holds the page weakly because the observer is itself a member of the page.
    connectionObserver_ = ZYRMCPages::observeFlightControllerConnection([weak](bool connected) {
        auto page = weak.lock();
        // A disconnect changes nothing; the last known gains stay on show.
        if (page && connected) page->syncData();
    });
}

// ---- Rows: the basic gains, then the attitude ones

std::vector<ZYRSettingsSection> ZYRMCGainSettingView::sections() {
    std::vector<ZYRSettingsSection> all;
    for (int section = 0; section < 2; ++section) {
        std::vector<ZYRSettingsRow> rows;
        for (int row = 0; row < 3; ++row) {
            ZYRSettingsField field;
            // Asks for the limits each time instead of storing them, because those of the first
            // two attitude gains come from the parameter list and may not be known when the rows
            // are built.
            field.range = [section, row] {
                const Range r = rangeOfRow(section, row);
                return std::pair<double, double>(r.min, r.max);
            };
            field.intro = [section, row] {
                const Range r = rangeOfRow(section, row);
                // The doubled percent signs print as one each: limits 80 and 130 give
                // "(80%-130%)".
                return fnd::format("(%d%%-%d%%)", r.min, r.max);
            };
            // Section and row are captured by value, as the loop variables are gone when the row
            // is drawn or edited. Both stay within the table, so fieldOfRow does not return null
            // here.
            rows.push_back(ZYRSettingsRow::input(
                kGainRows[section][row].titleKey, std::move(field),
                [this, section, row] { return fnd::format("%d", *fieldOfRow(section, row)); },
                [this, section, row](const std::string& text) { writeEntry(section, row, text); }));
        }
        auto s = ZYRSettingsSection::of(std::move(rows))
                     .withHeader(ZYRSettingsSectionEdge::fixed(1.5 * defaultTableHeaderHeight()));
        s.header.view = [section](ui::TableView& table) { return gainHeader(table, section); };
        if (section == 0) s.footer = ZYRSettingsSectionEdge::fixed(defaultTableFooterHeight() / 2);
        else s.footer = gainFooter();
        all.push_back(std::move(s));
    }
    return all;
}

// Null while no field is being edited, or if the edited one is not a ZYRTextField.
std::shared_ptr<ZYRTextField> ZYRMCGainSettingView::activityTextField() const {
    return std::dynamic_pointer_cast<ZYRTextField>(editedSettingsField());
}

void ZYRMCGainSettingView::syncData() {
    ZYR_ASSERT_MAIN_THREAD();
    for (int section = 0; section < 2; ++section) {
        std::vector<std::string> names;
        for (const auto& row : kGainRows[section]) names.push_back(row.param);
        // Storing the new read replaces the section's earlier one. The completion uses this, so
        // the read has to be held by the page.
        gainReads_[section] =
            ZYRDataManager::readByNameArray(names, [this](const ZYRDataManager::ValuePtr& v, ParamState s) {
                // A failed read leaves the gain at its last known value.
                if (s != ParamStateSuccess || !v) return;
                // The completion is told only the parameter's name, so the matching row is
                // searched for in both sections. The order in which values arrive therefore does
                // not matter.
                for (int sec = 0; sec < 2; ++sec)
                    for (int r = 0; r < 3; ++r)
                        if (v->name() == kGainRows[sec][r].param)
                            *fieldOfRow(sec, r) = static_cast<int>(v->numberValue().toInt());
                reloadData();
            });
    }
}

void ZYRMCGainSettingView::receiveDeviceConnection(const fnd::Notification& note) {
    // A notification that gives no answer about the flight controller counts as not connected and
    // starts no read.
    if (ZYRMCPages::flightControllerConnected(note).value_or(false)) syncData();
}

// Returns a pointer into this page, so reads and writes can store through it. Null for a pair
// outside the table.
int* ZYRMCGainSettingView::fieldOfRow(int section, int row) {
    int* fields[2][3] = {{&basicPitchValue_, &basicRollValue_, &basicYawValue_},
                         {&attiPitchValue_, &attiRollValue_, &attiYawValue_}};
    return gainRow(section, row) ? fields[section][row] : nullptr;
}

ZYRMCGainSettingView::Range ZYRMCGainSettingView::rangeOfRow(int section, int row) {
    const GainRow* r = gainRow(section, row);
    if (!r) return {};
    // One limit other than 0 is enough to make the fixed pair count: yaw gives 70 to 130. Only 0
    // and 0 falls through to the parameter's own limits.
    if (r->min != 0 || r->max != 0) return {r->min, r->max};
    // The parameter list's limits, as 16-bit numbers.
    auto v = ZYRDataManager::paramValueByName(r->param);
    // Without the parameter the range is 0 to 0.
    if (!v) return {};
    // The narrowing makes the limits signed: a stored 65535 would read as -1.
    return {static_cast<std::int16_t>(v->minValue().toInt()), static_cast<std::int16_t>(v->maxValue().toInt())};
}

// Takes two completions, one for a write that was taken and one for a write that was not. Only the
// first logs the event and stores a value; both reload, so the typed text is replaced by what the
// member holds.
void ZYRMCGainSettingView::writeEntry(int section, int row, const std::string& text) {
    ZYR_ASSERT_MAIN_THREAD();
    const GainRow* r = gainRow(section, row);
    if (!r) return;
    const std::string event = r->event;
    ZYRDataManager::writeByName(
        r->param, fnd::Value(fnd::intValue(text)), paramTarget_,
        [this, section, row, event](const ZYRDataManager::ValuePtr& v, ParamState) {
            analytics::logEvent(event);
            // Stores the value handed back rather than the text typed. Without one the member
            // keeps its old gain, and the reload shows that.
            if (v) *fieldOfRow(section, row) = static_cast<int>(v->numberValue().toInt());
            reloadData();
        },
        // Not taken: the row shows the aircraft's last known value again.
        [this](const ZYRDataManager::ValuePtr&, ParamState) { reloadData(); });
}
