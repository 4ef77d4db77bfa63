/*
 * Runs the main flight-controller settings panel: limits, commands, flight modes and the way into
 * the advanced pages. Parameter reports flow through the subscriptions of bindData into mirror
 * members, and the table rows read those mirrors through closures whenever they are drawn. A
 * user's change goes the other way, as a write to the parameter store, and leaves the mirror alone
 * until a report comes back. Risky commands first pass through a confirmation alert whose tag
 * selects the action. The table is attached before the data is bound, because the mirror setters
 * redraw it.
 */
#include "aircraft/flightcontroller/ZYRMCSettingView.h"

#include <cmath>

#include "ZYRWidget/ZYRTableView.h"
#include "ZYRWidget/ZYRTextField.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "analytics/Analytics.h"
#include "preferences/ZYRAppSettings.h"
#include "flightkit/ZYROsdTopBarSwitchCell.h"
#include "fnd/Format.h"
#include "fnd/NotificationCenter.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYRMCPack.h"
#include "protocol/commands/ZYRMCParamCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/product/ZYRMC.h"
#include "protocol/product/ZYROrivane1.h"
#include "protocol/product/ZYRProductManager.h"
#include "ui/ClassRegistry.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/Strings.h"

namespace {

// The label is narrower than the table by twice the inset: on a table 320 wide it starts at 12 and
// is 296 wide, which leaves 12 free on both sides.
constexpr double kFooterInset = 12, kFooterLabelNarrower = 24, kFooterFontSize = 14, kFooterGrey = 0.76;
constexpr double kNoFooterHeight = 1;
const double kFootnoteHeight = 1.5 * ZYRTableView::defaultTableFooterHeight();

std::string text(const char* key) { return ui::localizedString(key); }

// A value may be absent or not yet initialised; both are refused, so a mirror keeps what it had
// instead of taking a placeholder.
bool valid(const std::shared_ptr<ZYRParamValue>& v) { return v && v->isInit(); }

void logOnOff(const std::string& base, bool on) { analytics::logEvent(base + (on ? "_ON" : "_OFF")); }

// Asked anew at each call, so the answer follows the current product. With no product the cast
// gives null and the answer is false.
bool isOrivane1() { return std::dynamic_pointer_cast<ZYROrivane1>(ZYRProductManager::currentProduct()) != nullptr; }

// A section's grey note below its rows.
std::shared_ptr<ui::View> footnote(ui::TableView& table, const char* key) {
    const double width = table.bounds().width();
    auto footer = std::make_shared<ui::View>(ui::Rect(0, 0, width, kFootnoteHeight));
    footer->setBackgroundColor(ui::Color::clear());
    auto label = std::make_shared<ui::Label>(ui::Rect(kFooterInset, 0, width - kFooterLabelNarrower, kFootnoteHeight));
    label->setNumberOfLines(0);
    label->setFont(ui::Font::systemFont(kFooterFontSize));
    label->setTextColor(ui::Color(kFooterGrey, kFooterGrey, kFooterGrey, 1));
    label->setText(text(key));
    footer->addSubview(label);
    return footer;
}

// A page of the advanced menu made by its registered class, filling the view stack.
std::shared_ptr<ui::View> makePage(const char* className, const std::shared_ptr<ui::View>& container) {
    auto page = ui::ClassRegistry::shared().create(className);
    // The registry's result is checked before use, and without a container the page keeps the
    // frame it was made with.
    if (page && container) page->setFrame(container->bounds());
    return page;
}

}  // namespace

// Gives an empty pointer when no shared_ptr owns the panel, as during construction. Callbacks that
// may outlive the panel hold this and lock it before touching any member.
std::weak_ptr<ZYRMCSettingView> ZYRMCSettingView::weakSelf() {
    return std::dynamic_pointer_cast<ZYRMCSettingView>(weak_from_this().lock());
}

void ZYRMCSettingView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYROsdParamSettingView::registerOutlets(outlets);
    outlets.outlet("homeView", homeView_);
    outlets.outlet("advanceView", advanceView_);
}

// The order matters: the table gets its sections first, then the pages are made, and only then do
// the subscriptions and observers start, since what they deliver reloads the table or reads data
// again.
void ZYRMCSettingView::viewDidInit() {
    ZYROsdParamSettingView::viewDidInit();
    analytics::logEvent("FPV_MCSettingsView");
    setTopbarElement(kZYRTopbarElementMCSetting);
    auto self = weakSelf().lock();
    isBeginnerSwitchOn_ = isLimitDistanceSwitchOn_ = false;
    isLimitMinimumHeightSwitchOn_ = isLimitMaximumHeightSwitchOn_ = false;
    if (auto table = homeView()) {
        table->setBackgroundColor(ui::Color::clear());
        // The table becomes the root view only if the layout has not already supplied one.
        if (!rootView()) setRootView(table);
        ZYRSettingsTableStyle style;
        style.rowHeight = ZYRTableView::defaultTableCellHeight();
        attachSettingsTable(table, self, sections(), style);
    }
    if (auto menu = advanceView())
        menu->setAdvanceDelegate(std::static_pointer_cast<ZYRAdvanceSettingViewDelegate>(self));
    if (auto title = topBarTitle()) title->setText(text("mc_setting"));
    makePages();
    bindData();
    observe();
}

// A reconnected flight controller leads to a new read of the data, while a product change only
// redraws the table, which is enough for rows whose presence depends on the product, such as the
// pack mode ones.
void ZYRMCSettingView::observe() {
    auto& centre = fnd::NotificationCenter::defaultCenter();
    auto weak = weakSelf();
    observations_.push_back(centre.addObserver(
        kZYRDeviceConnectionNotification,
        [weak](const fnd::Notification& note) {
            if (auto s = weak.lock()) s->receiveDeviceConnection(note);
        },
        fnd::Delivery::MainQueue));
    observations_.push_back(centre.addObserver(
        kZYRProductChangeNotification,
        [weak](const fnd::Notification&) {
            if (auto s = weak.lock()) s->refresh();
        },
        fnd::Delivery::MainQueue));
}

// The pages live as long as the panel; their classes start them when made.
void ZYRMCSettingView::makePages() {
    auto container = viewContainer();
    gainView_ = makePage(kZYRMCGainSettingViewClass, container);
    failsafeView_ = makePage(kZYRMCFailsafeSettingViewClass, container);
    sensorView_ = makePage(kZYRMCSensorSettingViewClass, container);
}

// Ties each parameter to the setter of its mirror. Clearing the list first means that a second
// call replaces the subscriptions instead of doubling them.
void ZYRMCSettingView::bindData() {
    subscriptions_.clear();
    auto watch = [this](const char* name, auto apply) {
        subscriptions_.push_back(
            ZYRDataManager::autoRefreshByName(name, [this, apply](const std::shared_ptr<ZYRParamValue>& v, ParamState) {
                // The parameter state is ignored here; only an initialised value reaches the
                // setter, so a report without one leaves the row as it was.
                if (valid(v)) apply(*this, v->numberValue());
            }));
    };
    watch(kParam_MC_g_config_advanced_function_avoid_ground_enabled_0,
          [](ZYRMCSettingView& s, const fnd::Value& v) { s.setIsLimitMinimumHeightSwitchOn(v.toBool()); });
    watch(kParam_MC_g_config_advanced_function_height_limit_enabled_0,
          [](ZYRMCSettingView& s, const fnd::Value& v) { s.setIsLimitMaximumHeightSwitchOn(v.toBool()); });
    watch(kParam_MC_g_config_advanced_function_radius_limit_enabled_0,
          [](ZYRMCSettingView& s, const fnd::Value& v) { s.setIsLimitDistanceSwitchOn(v.toBool()); });
    // The minimum height arrives in tenths and is divided by ten, so a raw 25 is stored as 2.5.
    // The maximum height and the distance below are taken undivided; don't carry the division over
    // to them.
    watch(kParam_MC_g_config_flying_limit_min_height_0, [](ZYRMCSettingView& s, const fnd::Value& v) {
        s.setLimitMinimumHeight(static_cast<float>(v.toDouble()) / 10.0f);
    });
    watch(kParam_MC_g_config_flying_limit_max_height_0,
          [](ZYRMCSettingView& s, const fnd::Value& v) { s.setLimitMaximumHeight(static_cast<float>(v.toDouble())); });
    watch(kParam_MC_g_config_flying_limit_max_radius_0,
          [](ZYRMCSettingView& s, const fnd::Value& v) { s.setLimitDistance(static_cast<float>(v.toDouble())); });
    watch(kParam_MC_g_config_novice_cfg_novice_func_enabled_0,
          [](ZYRMCSettingView& s, const fnd::Value& v) { s.setIsBeginnerSwitchOn(v.toBool()); });
    watch(kParam_MC_IsIOCOpen, [](ZYRMCSettingView& s, const fnd::Value& v) { s.setIsIOCSwitchOn(v.toBool()); });
    watch(kParam_MC_g_config_control_multi_control_mode_enable_0,
          [](ZYRMCSettingView& s, const fnd::Value& v) { s.setIsEnableMultipleMode(v.toBool()); });
    subscriptions_.push_back(ZYRAppSettings::instance()->observeUnit([this](unsigned) { reloadTable(); }));
}

void ZYRMCSettingView::setIsShow(bool show, bool animated) {
    // Repeating the current state does nothing, so the parameters are read again only when the
    // panel goes from hidden to shown, not at every call.
    if (show == isShow()) return;
    ZYROsdParamSettingView::setIsShow(show, animated);
    if (show) fetchAllData();
}

// Acts only when the notification names the flight controller and carries a true "isConnected". A
// missing flag counts as no connection, and a loss is ignored, so the mirrors keep their last
// values.
void ZYRMCSettingView::receiveDeviceConnection(const fnd::Notification& note) {
    const auto* name = note.objectAs<std::string>();
    const fnd::Value* connected = note.userInfo.find("isConnected");
    if (name && *name == ZYRMC::typeName() && connected && connected->toBool()) fetchAllData();
}

std::vector<std::string> ZYRMCSettingView::fetchedNames(int hideVersion) {
    std::vector<std::string> names = {
        kParam_MC_g_config_advanced_function_avoid_ground_enabled_0,
        kParam_MC_g_config_advanced_function_height_limit_enabled_0,
        kParam_MC_g_config_advanced_function_radius_limit_enabled_0,
        kParam_MC_g_config_flying_limit_min_height_0,
        kParam_MC_g_config_flying_limit_max_height_0,
        kParam_MC_g_config_flying_limit_max_radius_0,
        kParam_MC_g_config_novice_cfg_novice_func_enabled_0,
    };
    // The multiple-mode parameter is asked for only from hide version 3 on: version 2 gives the
    // seven names above, version 3 gives eight.
    if (hideVersion >= 3) names.emplace_back(kParam_MC_g_config_control_multi_control_mode_enable_0);
    return names;
}

void ZYRMCSettingView::fetchAllData() {
    ZYRMCLogic::sharedInstance()->fetchAllZYRData();
    // No callback is passed because the panel takes the values through the subscriptions made in
    // bindData. The result is kept in a member, and a later fetch replaces it.
    allRead_ = ZYRDataManager::readByNameArray(fetchedNames(ZYRMCHideVersion()), nullptr);
}

void ZYRMCSettingView::refresh() { reloadTable(); }

void ZYRMCSettingView::reloadTable() { reloadSettingsTable(); }

void ZYRMCSettingView::advanceSettingViewDidSelectedIndex(ZYRMCAdvanceSettingView&, unsigned index) {
    // The index is the row's position in the advanced menu, so the cases must stay in the menu's
    // order. Any other index opens nothing.
    switch (index) {
    case 0: pushView(gainView_, text("mc_gain_setting")); break;
    case 1: pushView(failsafeView_, text("mc_failsafe_setting")); break;
    case 2: pushView(sensorView_, text("mc_sensor_setting")); break;
    default: break;
    }
}

// ---- Mirrors

void ZYRMCSettingView::setIsLimitMaximumHeightSwitchOn(bool on) {
    isLimitMaximumHeightSwitchOn_ = on;
    reloadTable();
}
void ZYRMCSettingView::setIsLimitMinimumHeightSwitchOn(bool on) {
    isLimitMinimumHeightSwitchOn_ = on;
    reloadTable();
}
void ZYRMCSettingView::setIsLimitDistanceSwitchOn(bool on) {
    // The whole table is reloaded, not just the switch's row, because this mirror also decides
    // whether the distance limit row is shown.
    isLimitDistanceSwitchOn_ = on;
    reloadTable();
}
void ZYRMCSettingView::setIsBeginnerSwitchOn(bool on) {
    // This mirror also sets the height and the content of the section's footer, which a refresh of
    // the switch's row alone would not cover.
    isBeginnerSwitchOn_ = on;
    reloadTable();
}
void ZYRMCSettingView::setIsEnableMultipleMode(bool on) {
    isEnableMultipleMode_ = on;
    reloadTable();
}
void ZYRMCSettingView::setIsIOCSwitchOn(bool on) {
    isIOCSwitchOn_ = on;
    reloadTable();
}

void ZYRMCSettingView::setLimitMaximumHeight(float metres) {
    // A new limit changes only the text of its own row, so that row alone is refreshed and the
    // rest of the table stays as it is. The distance setter below does the same.
    limitMaximumHeight_ = metres;
    refreshSettingsRow(static_cast<int>(Row::MaximumHeight));
}

void ZYRMCSettingView::setLimitDistance(float metres) {
    limitDistance_ = metres;
    refreshSettingsRow(static_cast<int>(Row::MaximumDistance));
}

std::shared_ptr<ZYRTextField> ZYRMCSettingView::activityTextField() const {
    // Null when no settings field is being edited, or when the edited one is of another class.
    return std::dynamic_pointer_cast<ZYRTextField>(editedSettingsField());
}

// ---- Rows: limits, commands, modes, the advanced menu

ZYRMCSettingView::Row ZYRMCSettingView::rowAt(int section, int row) const {
    // Maps a table position back to the id that the row was given through named(). A position
    // without a row gives Row::None.
    const auto found = settingsRowAt(ui::IndexPath(section, row));
    return found ? static_cast<Row>(found->id) : Row::None;
}

// Builds both limit rows from one recipe; the flag picks the parameter, the mirror, the input
// type, the event and the handler of the typed text. A new difference between the two rows has to
// be added at each of these choices.
ZYRSettingsRow ZYRMCSettingView::limitRow(bool height) {
    const char* name = height ? kParam_MC_g_config_flying_limit_max_height_0 : kParam_MC_g_config_flying_limit_max_radius_0;
    // Looks the bounds up at each call instead of once, so bounds that arrive after the sections
    // were built are still used. An unknown parameter gives 0 and 0.
    auto range = [name] {
        auto value = ZYRDataManager::paramValueByName(name);
        return value ? std::pair{value->minValue().toDouble(), value->maxValue().toDouble()} : std::pair{0.0, 0.0};
    };
    ZYRSettingsField field;
    // Shows the allowed range beside the title: bounds of 20 and 500 read "(20~500M)", and a
    // parameter that is not known yet reads "(0~0M)".
    field.intro = [range] {
        const auto [low, high] = range();
        return fnd::format("(%.0f~%.0f%@)", low, high, std::string("M"));
    };
    field.range = range;
    field.inputType = static_cast<int>(height ? ZYRTextFieldInputInt : ZYRTextFieldInputUnsignedInt);
    // Reads the mirror when the row is drawn and shows it without decimals, so 120.4 appears as
    // 120.
    auto value = [this, height] {
        return fnd::format("%.0f", static_cast<double>(height ? limitMaximumHeight_ : limitDistance_));
    };
    auto entered = [this, height](const std::string& typed) {
        if (height) enterMaximumHeight(typed);
        else enterMaximumDistance(typed);
    };
    const char* event = height ? "FPV_MCSettings_TextField_SetMaximumFlightAltitude"
                               : "FPV_MCSettings_TextField_SetMaximumFlightDistance";
    return ZYRSettingsRow::input(height ? "mc_limit_height_flight" : "mc_limit_distance_flight", std::move(field),
                                 std::move(value), std::move(entered))
        .named(static_cast<int>(height ? Row::MaximumHeight : Row::MaximumDistance))
        .onEditingBegan([event] { analytics::logEvent(event); });
}

ZYRSettingsSection ZYRMCSettingView::limitsSection() {
    // One condition serves both the switch's own state and the visibility of the distance row, so
    // the two can't disagree.
    auto distanceOn = [this] { return isLimitDistanceSwitchOn_; };
    auto section = ZYRSettingsSection::of({
        limitRow(true),
        ZYRSettingsRow::toggle("mc_limit_distance_flight_switch", distanceOn, [this](bool on) { switchDistanceLimit(on); })
            .named(static_cast<int>(Row::DistanceSwitch))
            .withoutHighlight(),
        limitRow(false).shownWhen(distanceOn),
        ZYRSettingsRow::toggle("mc_beginner_mode", [this] { return isBeginnerSwitchOn_; },
                               [this](bool on) { switchBeginnerMode(on); })
            .named(static_cast<int>(Row::Beginner))
            .withoutHighlight(),
    });
    section.header.view = [](ui::TableView& table) {
        auto header =
            std::make_shared<ui::View>(ui::Rect(0, 0, table.bounds().width(), ZYRTableView::defaultTableHeaderHeight()));
        header->setBackgroundColor(ui::Color::clear());
        return header;
    };
    // The beginner mode's note shows while it is on.
    section.footer.height = [this] { return isBeginnerSwitchOn_ ? kFootnoteHeight : kNoFooterHeight; };
    // Tests the same flag as the height above: with the mode off there is no view and the footer
    // is 1 high, with it on the note fills the full footnote height. Change both together.
    section.footer.view = [this](ui::TableView& table) {
        return isBeginnerSwitchOn_ ? footnote(table, "mc_advanced_beginnerMode_info") : nullptr;
    };
    return section;
}

// Compass calibration, the reset and entering pack mode only open an alert here, and the work
// starts when that alert is confirmed. Unlocking the motors and leaving pack mode run at once on
// the tap. The two pack mode rows appear only for a ZYROrivane1 product.
ZYRSettingsSection ZYRMCSettingView::commandsSection() {
    auto row = [](const char* title, Row name, std::function<void()> tapped) {
        return ZYRSettingsRow::button(title, std::move(tapped)).named(static_cast<int>(name));
    };
    auto section = ZYRSettingsSection::of({
        row("mc_compass_calibration", Row::Compass,
            [this] { showAlert(ZYRMCSettingAlertCompass, "Information", "mc_compass_calibration_intro", "cancel", "start"); }),
        row("mc_param_reset", Row::Reset,
            [this] { showAlert(ZYRMCSettingAlertReset, "mc_param_reset", "mc_param_reset_intro", "cancel", "ok"); }),
        row("mc_param_unlock_motor", Row::UnlockMotor, [this] { unlockMotor(); }),
        row("mc_param_pack_mode", Row::EnterPackMode,
            [this] { showAlert(ZYRMCSettingAlertPackMode, "tips", "mc_param_pack_mode_tips", "cancel", "ok"); })
            .shownWhen(isOrivane1),
        row("mc_param_exit_pack_mode", Row::ExitPackMode, [this] { exitPackMode(); }).shownWhen(isOrivane1),
    });
    section.footer = ZYRSettingsSectionEdge::fixed(kNoFooterHeight);
    return section;
}

std::vector<ZYRSettingsSection> ZYRMCSettingView::sections() {
    auto modes = ZYRSettingsSection::of({
        ZYRSettingsRow::toggle("mc_multi_mode", [this] { return isEnableMultipleMode_; },
                               [this](bool on) { switchMultipleModes(on); })
            .named(static_cast<int>(Row::MultipleModes))
            .withoutHighlight(),
        ZYRSettingsRow::toggle("mc_ioc_mode", [this] { return isIOCSwitchOn_; }, [this](bool on) { switchIOC(on); })
            .named(static_cast<int>(Row::IOC))
            .withoutHighlight(),
        ZYRSettingsRow::button("mc_reset_courselock", [this] { resetCourseLock(); })
            .named(static_cast<int>(Row::ResetCourseLock)),
    });
    modes.footer = ZYRSettingsSectionEdge::fixed(kNoFooterHeight);
    auto advanced = ZYRSettingsSection::of({
        ZYRSettingsRow::enter("mc_advanced_setting", [this] { openAdvancedMenu(); }).named(static_cast<int>(Row::Advanced)),
    });
    advanced.header = ZYRSettingsSectionEdge::fixed(1.5 * ZYRTableView::defaultTableHeaderHeight());
    // The fixed edge gives the footer its height, and the view is then set on that same edge.
    // Assigning the edge after the view would overwrite it.
    advanced.footer = ZYRSettingsSectionEdge::fixed(kFootnoteHeight);
    advanced.footer.view = [](ui::TableView& table) { return footnote(table, "mc_advanced_setting_intro"); };
    return {limitsSection(), commandsSection(), std::move(modes), std::move(advanced)};
}

void ZYRMCSettingView::openAdvancedMenu() {
    auto menu = advanceView();
    if (!menu) return;
    // The menu is reloaded before it is pushed, so it comes into view already up to date. Without
    // a menu outlet the tap does nothing.
    menu->reloadData();
    pushView(menu, text("mc_advanced_setting"));
}

// ---- Alerts

void ZYRMCSettingView::showAlert(int tag, const char* title, const char* message, const char* cancel, const char* other) {
    std::vector<std::string> others;
    if (other) others.push_back(text(other));
    auto alert = std::make_shared<ui::AlertView>(text(title), message ? text(message) : std::string(),
                                                 std::dynamic_pointer_cast<ui::AlertViewDelegate>(weakSelf().lock()),
                                                 text(cancel), others);
    alert->setTag(tag);
    alert->show();
}

// Tag 0 matches no case in the click handler, so closing a result starts no action.
void ZYRMCSettingView::showResult(const char* title, const char* message) { showAlert(0, title, message, "ok", nullptr); }

void ZYRMCSettingView::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    // Index 1 is the button beside cancel, the only other one showAlert ever adds. Every other
    // index, cancel included, leaves without acting.
    if (buttonIndex != 1) return;
    switch (alert.tag()) {
    case ZYRMCSettingAlertCompass: calibrateCompass(); break;
    case ZYRMCSettingAlertPackMode: enterPackMode(); break;
    case ZYRMCSettingAlertReset: resetAllSettings(); break;
    default: break;
    }
}

// ---- Actions

void ZYRMCSettingView::writeSetting(const char* name, const fnd::Value& value) {
    auto weak = weakSelf();
    // The store reports nothing after a time-out: the row goes back to the last value the aircraft reported.
    ZYRDataManager::writeByName(name, value, weak_from_this().lock(), [weak](const std::shared_ptr<ZYRParamValue>&, ParamState state) {
        if (state == ParamStateSuccess) return;
        if (auto self = weak.lock()) self->reloadTable();
    });
}

void ZYRMCSettingView::switchDistanceLimit(bool on) {
    logOnOff("FPV_MCSettings_Switcher_MaximumDistance", on);
    writeSetting(kParam_MC_g_config_advanced_function_radius_limit_enabled_0, fnd::Value(on));
}

// Turning the mode off is written at once. Turning it on is refused while the aircraft is flying,
// with a warning and no write. The flight state comes from the latest OSD data; the flight test is
// made only when there is some.
void ZYRMCSettingView::switchBeginnerMode(bool on) {
    if (!on) {
        writeSetting(kParam_MC_g_config_novice_cfg_novice_func_enabled_0, fnd::Value(false));
        analytics::logEvent("FPV_MCSettings_Switcher_BeginnerMode_OFF");
        return;
    }
    const ZYROsdStruct* osd = ZYRMCLogic::sharedInstance()->osdInfo();
    if (osd && ZYRMCPack::checkIsFlight(*osd)) {
        // No write follows a refusal, so no answer will redraw the row, and the cell is set back
        // by hand. If the row has no switch cell at that moment, this step is skipped.
        if (auto cell = std::dynamic_pointer_cast<ZYROsdTopBarSwitchCell>(settingsCellOf(static_cast<int>(Row::Beginner))))
            cell->setIsSwitchOn(false);
        showAlert(0, "warning", "mc_beginner_mode_warning", "ok", nullptr);
        return;
    }
    analytics::logEvent("FPV_MCSettings_Switcher_BeginnerMode_ON");
    writeSetting(kParam_MC_g_config_novice_cfg_novice_func_enabled_0, fnd::Value(true));
}

void ZYRMCSettingView::switchMultipleModes(bool on) {
    writeSetting(kParam_MC_g_config_control_multi_control_mode_enable_0, fnd::Value(on));
}

void ZYRMCSettingView::switchIOC(bool on) {
    logOnOff("FPV_MCSettings_Switcher_EnableIOC", on);
    // From hide version 3 on, multiple modes are switched on ahead of IOC. The second write
    // doesn't wait for the first one's answer, and switching IOC off leaves multiple modes as they
    // are.
    if (on && ZYRMCHideVersion() >= 3) writeSetting(kParam_MC_g_config_control_multi_control_mode_enable_0, fnd::Value(true));
    writeSetting(kParam_MC_IsIOCOpen, fnd::Value(on));
}

void ZYRMCSettingView::enterMaximumHeight(const std::string& entered) {
    // Cuts the fraction off towards zero, so "120.9" is written as 120. Text that doesn't start
    // with a number parses as 0.
    const double metres = std::trunc(std::strtod(entered.c_str(), nullptr));
    writeSetting(kParam_MC_g_config_flying_limit_max_height_0, fnd::Value(static_cast<long long>(metres)));
}

void ZYRMCSettingView::enterMaximumDistance(const std::string& entered) {
    // Unlike the height, the distance keeps its fraction: "50.5" is written as 50.5.
    writeSetting(kParam_MC_g_config_flying_limit_max_radius_0, fnd::Value(std::strtof(entered.c_str(), nullptr)));
}

void ZYRMCSettingView::calibrateCompass() {
    analytics::logEvent("FPV_MCSettings_Button_CalibrateCompass");
    // No callback is passed, so this panel shows no result of its own for the calibration.
    ZYRMCLogic::sharedInstance()->requestCompassCalibration(nullptr);
}

// Sends the reset and handles two outcomes: a time-out only shows a warning and keeps the cached
// values, while a reply clears the cache, reads the data again and then tells the result. Other
// states are passed over.
void ZYRMCSettingView::resetAllSettings() {
    analytics::logEvent("FPV_MCSettings_Button_ResetAllSettings");
    auto pack = ZYRBasePack::createRequest<ZYRMCResetParamsPack>();
    pack->setRetryInterval(kZYRMCResetRetryInterval);
    pack->setRetryTime(0);
    auto weak = weakSelf();
    ZYRPackManager::sharedInstance()->sendPack(pack, 1, [weak](const ZYRPackPtr& reply, unsigned state) {
        auto self = weak.lock();
        if (!self) return;
        if (state == PackStateTimeout) {
            self->showResult("warning", "mc_param_reset_timeout");
        } else if (state == PackStateReplied) {
            // Whatever the answer, what the panel knew may be stale now.
            ZYRDataManager::resetCacheByDevice(ZYRMC::typeName());
            // Must come after the cache is cleared, so that this read starts without the values
            // from before the reset.
            self->fetchAllData();
            // Result 0 alone means success; a missing reply or any other result shows the failure
            // message.
            if (reply && reply->result() == 0) self->showResult("tips", "mc_param_reset_success");
            else self->showResult("warning", "mc_param_failed");
        }
    });
}

void ZYRMCSettingView::unlockMotor() {
    analytics::logEvent("FPV_MCSettings_Button_UnlockMotor");
    auto weak = weakSelf();
    // Unlocking means writing 0 to the lock parameter. No row mirrors it, so the outcome is told
    // in an alert instead of by a reload as in writeSetting. Any state other than success or
    // failure is reported as a time-out.
    ZYRDataManager::writeByName(kParam_MC_g_config_device_is_locked_0, fnd::Value(0), weak_from_this().lock(),
                                [weak](const std::shared_ptr<ZYRParamValue>&, ParamState state) {
                                    auto self = weak.lock();
                                    if (!self) return;
                                    if (state == ParamStateSuccess) self->showResult("tips", "mc_param_success");
                                    else if (state == ParamStateFailed) self->showResult("warning", "mc_param_failed");
                                    else self->showResult("warning", "mc_param_timeout");
                                });
}

void ZYRMCSettingView::enterPackMode() {
    analytics::logEvent("FPV_MCSettings_Button_EnterTravelMode");
    auto manager = ZYRPackManager::sharedInstance();
    // Packs matching the pack mode filter are cancelled first, so an earlier enter or leave
    // request still waiting can't compete with this one. exitPackMode does the same before it
    // sends.
    manager->cancelPackWithFliter(ZYRMCFunctionControlPack::packModeFilter());
    auto weak = weakSelf();
    manager->sendPack(ZYRMCFunctionControlPack::packWithType(FunctionControlEnterTravelMode),
                      [weak](const ZYRPackPtr& reply, unsigned state) {
                          auto self = weak.lock();
                          if (!self) return;
                          // A time-out has its own message. Success needs a reply with result 0,
                          // and a replied state without a reply object counts as failed. Other
                          // states show nothing.
                          if (state == PackStateTimeout) self->showResult("warning", "tips_cmd_timeout");
                          else if (state == PackStateReplied && reply && reply->result() == 0)
                              self->showResult("tips", "mc_param_pack_mode_success");
                          else if (state == PackStateReplied) self->showResult("warning", "mc_param_pack_mode_failed");
                      });
}

void ZYRMCSettingView::exitPackMode() {
    analytics::logEvent("FPV_MCSettings_Button_ExitTravelMode");
    auto manager = ZYRPackManager::sharedInstance();
    manager->cancelPackWithFliter(ZYRMCFunctionControlPack::packModeFilter());
    // Sent without a callback, so leaving pack mode shows no result, unlike entering it.
    manager->sendPack(ZYRMCFunctionControlPack::packWithType(FunctionControlLeaveTravelMode));
}

// Runs straight from the row's tap, without a confirmation, and leaves the work to the shared
// logic object.
void ZYRMCSettingView::resetCourseLock() {
    analytics::logEvent("FPV_MCSettings_Button_ResetIOC");
    ZYRMCLogic::sharedInstance()->resetCourseLockAngle();
}
