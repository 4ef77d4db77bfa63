#include "aircraft/flightcontroller/ZYRMCSettingView.h"

#include <cmath>

#include "ZYRWidget/ZYRTableView.h"
#include "ZYRWidget/ZYRTextField.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "analytics/Analytics.h"
#include "preferences/ZYRAppSettings.h"
#include "flightkit/ZYROsdTopBarButtonCell.h"
#include "flightkit/ZYROsdTopBarCells.h"
#include "flightkit/ZYROsdTopBarEnterCell.h"
#include "flightkit/ZYROsdTopBarInputCell.h"
#include "flightkit/ZYROsdTopBarSwitchCell.h"
#include "fnd/Format.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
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
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/Strings.h"

namespace {

enum Section : int { SectionLimits = 0, SectionCommands, SectionModes, SectionAdvanced, SectionCount };
constexpr double kFooterInset = 12, kFooterLabelNarrower = 24, kFooterFontSize = 14, kFooterGrey = 0.76;
constexpr double kNoFooterHeight = 1;

std::string text(const char* key) { return ui::localizedString(key); }

bool valid(const std::shared_ptr<ZYRParamValue>& v) { return v && v->isInit(); }

void logOnOff(const std::string& base, bool on) { analytics::logEvent(base + (on ? "_ON" : "_OFF")); }

bool isOrivane1() { return std::dynamic_pointer_cast<ZYROrivane1>(ZYRProductManager::currentProduct()) != nullptr; }

// A page of the advanced menu made by its registered class, filling the view stack.
std::shared_ptr<ui::View> makePage(const char* className, const std::shared_ptr<ui::View>& container) {
    auto page = ui::ClassRegistry::shared().create(className);
    if (page && container) page->setFrame(container->bounds());
    return page;
}

}  // namespace

ZYRMCSettingView::~ZYRMCSettingView() {
    if (scrollTimer_) scrollTimer_->invalidate();
    ZYRDataManager::stopAutoRefreshForTarget(this);
}

std::weak_ptr<ZYRMCSettingView> ZYRMCSettingView::weakSelf() {
    return std::dynamic_pointer_cast<ZYRMCSettingView>(weak_from_this().lock());
}

void ZYRMCSettingView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYROsdParamSettingView::registerOutlets(outlets);
    outlets.outlet("homeView", homeView_);
    outlets.outlet("advanceView", advanceView_);
}

void ZYRMCSettingView::viewDidInit() {
    ZYROsdParamSettingView::viewDidInit();
    analytics::logEvent("FPV_MCSettingsView");
    setTopbarElement(kZYRTopbarElementMCSetting);
    auto self = weakSelf().lock();
    if (auto table = homeView()) {
        ZYRRegisterOsdTopBarCellClasses();
        ZYRTableKit::registerZYRCellClasses(*table, {kZYROsdTopBarEnterCell, kZYROsdTopBarInputCell,
                                                     kZYROsdTopBarSwitchCell, kZYROsdTopBarButtonCell});
        table->setBackgroundColor(ui::Color::clear());
        table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
        table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
        if (!rootView()) setRootView(table);
    }
    if (auto menu = advanceView())
        menu->setAdvanceDelegate(std::static_pointer_cast<ZYRAdvanceSettingViewDelegate>(self));
    isBeginnerSwitchOn_ = isLimitDistanceSwitchOn_ = false;
    isLimitMinimumHeightSwitchOn_ = isLimitMaximumHeightSwitchOn_ = false;
    reloadTable();
    if (auto title = topBarTitle()) title->setText(text("mc_setting"));
    makePages();
    bindData();

    auto& centre = fnd::NotificationCenter::defaultCenter();
    auto weak = weakSelf();
    auto on = [weak](void (ZYRMCSettingView::*method)(const fnd::Notification&)) {
        return [weak, method](const fnd::Notification& note) {
            if (auto s = weak.lock()) ((*s).*method)(note);
        };
    };
    observations_.push_back(centre.addObserver(kZYRDeviceConnectionNotification,
                                               on(&ZYRMCSettingView::receiveDeviceConnection), fnd::Delivery::MainQueue));
    observations_.push_back(centre.addObserver(ui::kKeyboardWillShowNotification, on(&ZYRMCSettingView::keyboardWillShow)));
    observations_.push_back(centre.addObserver(ui::kKeyboardWillHideNotification, on(&ZYRMCSettingView::keyboardWillHide)));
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

void ZYRMCSettingView::bindData() {
    auto target = weak_from_this().lock();
    if (!target) return;
    auto weak = weakSelf();
    auto watch = [&](const char* name, auto apply) {
        ZYRDataManager::autoRefreshByName(name, target, [weak, apply](const std::shared_ptr<ZYRParamValue>& v, ParamState) {
            auto self = weak.lock();
            if (self && valid(v)) apply(*self, v->numberValue());
        });
    };
    watch(kParam_MC_g_config_advanced_function_avoid_ground_enabled_0,
          [](ZYRMCSettingView& s, const fnd::Value& v) { s.setIsLimitMinimumHeightSwitchOn(v.toBool()); });
    watch(kParam_MC_g_config_advanced_function_height_limit_enabled_0,
          [](ZYRMCSettingView& s, const fnd::Value& v) { s.setIsLimitMaximumHeightSwitchOn(v.toBool()); });
    watch(kParam_MC_g_config_advanced_function_radius_limit_enabled_0,
          [](ZYRMCSettingView& s, const fnd::Value& v) { s.setIsLimitDistanceSwitchOn(v.toBool()); });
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
    ZYRAppSettings::instance()->addObserver(target, [weak](unsigned) {
        if (auto s = weak.lock()) s->reloadTable();
    });
}

void ZYRMCSettingView::setIsShow(bool show, bool animated) {
    if (show == isShow()) return;
    ZYROsdParamSettingView::setIsShow(show, animated);
    if (show) fetchAllData();
}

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
    if (hideVersion >= 3) names.emplace_back(kParam_MC_g_config_control_multi_control_mode_enable_0);
    return names;
}

void ZYRMCSettingView::fetchAllData() {
    ZYRMCLogic::sharedInstance()->fetchAllZYRData();
    ZYRDataManager::readByNameArray(fetchedNames(ZYRMCHideVersion()), weak_from_this().lock(), nullptr);
}

void ZYRMCSettingView::refresh() { reloadTable(); }

void ZYRMCSettingView::reloadTable() {
    if (auto table = homeView()) table->reloadData();
}

void ZYRMCSettingView::advanceSettingViewDidSelectedIndex(ZYRMCAdvanceSettingView&, unsigned index) {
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
    isLimitDistanceSwitchOn_ = on;
    reloadTable();
}
void ZYRMCSettingView::setIsBeginnerSwitchOn(bool on) {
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

namespace {
void showInField(const std::shared_ptr<ui::TableView>& table, const ui::IndexPath& ip, float metres) {
    if (!table) return;
    if (auto cell = std::dynamic_pointer_cast<ZYROsdTopBarInputCell>(table->cellForRowAtIndexPath(ip)))
        if (auto field = cell->inputField()) field->setText(fnd::format("%.0f", static_cast<double>(metres)));
}
}  // namespace

void ZYRMCSettingView::setLimitMaximumHeight(float metres) {
    limitMaximumHeight_ = metres;
    if (rowAt(SectionLimits, 0) == Row::MaximumHeight) showInField(homeView(), {SectionLimits, 0}, metres);
}

void ZYRMCSettingView::setLimitDistance(float metres) {
    limitDistance_ = metres;
    if (isLimitDistanceSwitchOn_) showInField(homeView(), {SectionLimits, 2}, metres);
}

// ---- Rows

ZYRMCSettingView::Row ZYRMCSettingView::rowAt(int section, int row) const {
    switch (section) {
    case SectionLimits: {
        static constexpr Row kWithDistance[] = {Row::MaximumHeight, Row::DistanceSwitch, Row::MaximumDistance, Row::Beginner};
        static constexpr Row kWithout[] = {Row::MaximumHeight, Row::DistanceSwitch, Row::Beginner};
        if (isLimitDistanceSwitchOn_) return row >= 0 && row < 4 ? kWithDistance[row] : Row::None;
        return row >= 0 && row < 3 ? kWithout[row] : Row::None;
    }
    case SectionCommands: {
        static constexpr Row kRows[] = {Row::Compass, Row::Reset, Row::UnlockMotor, Row::EnterPackMode, Row::ExitPackMode};
        return row >= 0 && row < (isOrivane1() ? 5 : 3) ? kRows[row] : Row::None;
    }
    case SectionModes: {
        static constexpr Row kRows[] = {Row::MultipleModes, Row::IOC, Row::ResetCourseLock};
        return row >= 0 && row < 3 ? kRows[row] : Row::None;
    }
    case SectionAdvanced: return row == 0 ? Row::Advanced : Row::None;
    default: return Row::None;
    }
}

int ZYRMCSettingView::numberOfSectionsInTableView(ui::TableView&) { return SectionCount; }

int ZYRMCSettingView::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    switch (section) {
    case SectionLimits: return isLimitDistanceSwitchOn_ ? 4 : 3;
    case SectionCommands: return isOrivane1() ? 5 : 3;
    case SectionModes: return 3;
    case SectionAdvanced: return 1;
    default: return 0;
    }
}

std::shared_ptr<ui::TableViewCell> ZYRMCSettingView::inputCell(ui::TableView& table, bool height) {
    auto cell = std::dynamic_pointer_cast<ZYROsdTopBarInputCell>(table.dequeueReusableCell(kZYROsdTopBarInputCell));
    if (!cell) return nullptr;
    const char* name = height ? kParam_MC_g_config_flying_limit_max_height_0 : kParam_MC_g_config_flying_limit_max_radius_0;
    if (auto label = cell->titleLabel()) label->setText(text(height ? "mc_limit_height_flight" : "mc_limit_distance_flight"));
    auto value = ZYRDataManager::paramValueByName(name);
    const double low = value ? value->minValue().toDouble() : 0, high = value ? value->maxValue().toDouble() : 0;
    if (auto intro = cell->inputIntroLabel()) intro->setText(fnd::format("(%.0f~%.0f%@)", low, high, std::string("M")));
    if (auto field = cell->inputField()) {
        field->setInputType(height ? ZYRTextFieldInputInt : ZYRTextFieldInputUnsignedInt);
        field->setMinInputNum(low);
        field->setMaxInputNum(high);
        field->setText(fnd::format("%.0f", static_cast<double>(height ? limitMaximumHeight_ : limitDistance_)));
    }
    auto weak = weakSelf();
    cell->setInputString([weak, height](const std::string& entered) {
        auto self = weak.lock();
        if (!self) return;
        if (height) self->enterMaximumHeight(entered);
        else self->enterMaximumDistance(entered);
    });
    std::weak_ptr<ZYRTextField> field = cell->inputField();
    cell->setNotifyEvent([weak, field, height](ui::TableViewCell&, unsigned event) {
        auto self = weak.lock();
        if (!self) return;
        if (event == ZYRTextFieldEventBegin) {
            analytics::logEvent(height ? "FPV_MCSettings_TextField_SetMaximumFlightAltitude"
                                       : "FPV_MCSettings_TextField_SetMaximumFlightDistance");
            self->activityTextField_ = field;
        } else {
            self->activityTextField_.reset();
        }
    });
    return cell;
}

std::shared_ptr<ui::TableViewCell> ZYRMCSettingView::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                  const ui::IndexPath& ip) {
    auto weak = weakSelf();
    auto switchRow = [&](const char* title, bool on, void (ZYRMCSettingView::*action)(bool)) {
        auto cell = std::dynamic_pointer_cast<ZYROsdTopBarSwitchCell>(table.dequeueReusableCell(kZYROsdTopBarSwitchCell));
        if (!cell) return std::shared_ptr<ui::TableViewCell>();
        if (auto label = cell->titleLabel()) label->setText(text(title));
        cell->setIsSwitchOn(on);
        cell->setSwitchCompletion([weak, action](bool value) {
            if (auto self = weak.lock()) ((*self).*action)(value);
        });
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        return std::static_pointer_cast<ui::TableViewCell>(cell);
    };
    auto buttonRow = [&](const char* identifier, const char* title) {
        auto cell = table.dequeueReusableCell(identifier);
        if (auto b = std::dynamic_pointer_cast<ZYROsdTopBarButtonCell>(cell)) {
            if (auto label = b->titleLabel()) label->setText(text(title));
        } else if (auto e = std::dynamic_pointer_cast<ZYROsdTopBarEnterCell>(cell)) {
            if (auto label = e->titleLabel()) label->setText(text(title));
        }
        return cell;
    };
    std::shared_ptr<ui::TableViewCell> cell;
    switch (rowAt(ip.section, ip.row)) {
    case Row::MaximumHeight: cell = inputCell(table, true); break;
    case Row::MaximumDistance: cell = inputCell(table, false); break;
    case Row::DistanceSwitch:
        cell = switchRow("mc_limit_distance_flight_switch", isLimitDistanceSwitchOn_, &ZYRMCSettingView::switchDistanceLimit);
        break;
    case Row::Beginner: cell = switchRow("mc_beginner_mode", isBeginnerSwitchOn_, &ZYRMCSettingView::switchBeginnerMode); break;
    case Row::MultipleModes:
        cell = switchRow("mc_multi_mode", isEnableMultipleMode_, &ZYRMCSettingView::switchMultipleModes);
        break;
    case Row::IOC: cell = switchRow("mc_ioc_mode", isIOCSwitchOn_, &ZYRMCSettingView::switchIOC); break;
    case Row::Compass: cell = buttonRow(kZYROsdTopBarButtonCell, "mc_compass_calibration"); break;
    case Row::Reset: cell = buttonRow(kZYROsdTopBarButtonCell, "mc_param_reset"); break;
    case Row::UnlockMotor: cell = buttonRow(kZYROsdTopBarButtonCell, "mc_param_unlock_motor"); break;
    case Row::EnterPackMode: cell = buttonRow(kZYROsdTopBarButtonCell, "mc_param_pack_mode"); break;
    case Row::ExitPackMode: cell = buttonRow(kZYROsdTopBarButtonCell, "mc_param_exit_pack_mode"); break;
    case Row::ResetCourseLock: cell = buttonRow(kZYROsdTopBarButtonCell, "mc_reset_courselock"); break;
    case Row::Advanced: cell = buttonRow(kZYROsdTopBarEnterCell, "mc_advanced_setting"); break;
    case Row::None: break;
    }
    // A layout that failed: an empty row, never a null one.
    if (!cell) cell = table.dequeueReusableCell(kZYROsdTopBarButtonCell, ip);
    return cell;
}

const char* ZYRMCSettingView::footerKey(int section) const {
    if (section == SectionAdvanced) return "mc_advanced_setting_intro";
    if (section == SectionLimits && isBeginnerSwitchOn_) return "mc_advanced_beginnerMode_info";
    return nullptr;
}

double ZYRMCSettingView::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return ZYRTableView::defaultTableCellHeight();
}

double ZYRMCSettingView::tableViewHeightForHeaderInSection(ui::TableView&, int section) {
    const double h = ZYRTableView::defaultTableHeaderHeight();
    return section == SectionAdvanced ? 1.5 * h : h;
}

double ZYRMCSettingView::tableViewHeightForFooterInSection(ui::TableView&, int section) {
    return footerKey(section) ? 1.5 * ZYRTableView::defaultTableFooterHeight() : kNoFooterHeight;
}

std::shared_ptr<ui::View> ZYRMCSettingView::tableViewViewForHeaderInSection(ui::TableView& table, int section) {
    if (section != SectionLimits) return nullptr;
    auto header = std::make_shared<ui::View>(ui::Rect(0, 0, table.bounds().width(), ZYRTableView::defaultTableHeaderHeight()));
    header->setBackgroundColor(ui::Color::clear());
    return header;
}

std::shared_ptr<ui::View> ZYRMCSettingView::tableViewViewForFooterInSection(ui::TableView& table, int section) {
    const char* key = footerKey(section);
    if (!key) return nullptr;
    const double width = table.bounds().width(), height = 1.5 * ZYRTableView::defaultTableFooterHeight();
    auto footer = std::make_shared<ui::View>(ui::Rect(0, 0, width, height));
    footer->setBackgroundColor(ui::Color::clear());
    auto label = std::make_shared<ui::Label>(ui::Rect(kFooterInset, 0, width - kFooterLabelNarrower, height));
    label->setNumberOfLines(0);
    label->setFont(ui::Font::systemFont(kFooterFontSize));
    label->setTextColor(ui::Color(kFooterGrey, kFooterGrey, kFooterGrey, 1));
    label->setText(text(key));
    footer->addSubview(label);
    return footer;
}

void ZYRMCSettingView::tableViewWillDisplayCell(ui::TableView& table, ui::TableViewCell& cell, const ui::IndexPath& ip) {
    ZYRTableKit::roundedTableView(table, cell, ip, ui::Color(0, 0, 0, 0.5));
}

void ZYRMCSettingView::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    switch (rowAt(ip.section, ip.row)) {
    case Row::Compass:
        showAlert(ZYRMCSettingAlertCompass, "Information", "mc_compass_calibration_intro", "cancel", "start");
        break;
    case Row::Reset: showAlert(ZYRMCSettingAlertReset, "mc_param_reset", "mc_param_reset_intro", "cancel", "ok"); break;
    case Row::UnlockMotor: unlockMotor(); break;
    case Row::EnterPackMode:
        showAlert(ZYRMCSettingAlertPackMode, "tips", "mc_param_pack_mode_tips", "cancel", "ok");
        break;
    case Row::ExitPackMode: exitPackMode(); break;
    case Row::ResetCourseLock: resetCourseLock(); break;
    case Row::Advanced:
        if (auto menu = advanceView()) {
            menu->reloadData();
            pushView(menu, text("mc_advanced_setting"));
        }
        break;
    default: break;  // switch and input rows act through their controls
    }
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

void ZYRMCSettingView::showResult(const char* title, const char* message) { showAlert(0, title, message, "ok", nullptr); }

void ZYRMCSettingView::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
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

void ZYRMCSettingView::switchBeginnerMode(bool on) {
    if (!on) {
        writeSetting(kParam_MC_g_config_novice_cfg_novice_func_enabled_0, fnd::Value(false));
        analytics::logEvent("FPV_MCSettings_Switcher_BeginnerMode_OFF");
        return;
    }
    const ZYROsdStruct* osd = ZYRMCLogic::sharedInstance()->osdInfo();
    if (osd && ZYRMCPack::checkIsFlight(*osd)) {
        if (auto table = homeView()) {
            const int row = isLimitDistanceSwitchOn_ ? 3 : 2;
            if (auto cell = std::dynamic_pointer_cast<ZYROsdTopBarSwitchCell>(table->cellForRowAtIndexPath({SectionLimits, row})))
                cell->setIsSwitchOn(false);
        }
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
    if (on && ZYRMCHideVersion() >= 3) writeSetting(kParam_MC_g_config_control_multi_control_mode_enable_0, fnd::Value(true));
    writeSetting(kParam_MC_IsIOCOpen, fnd::Value(on));
}

void ZYRMCSettingView::enterMaximumHeight(const std::string& entered) {
    const double metres = std::trunc(std::strtod(entered.c_str(), nullptr));
    writeSetting(kParam_MC_g_config_flying_limit_max_height_0, fnd::Value(static_cast<long long>(metres)));
}

void ZYRMCSettingView::enterMaximumDistance(const std::string& entered) {
    writeSetting(kParam_MC_g_config_flying_limit_max_radius_0, fnd::Value(std::strtof(entered.c_str(), nullptr)));
}

void ZYRMCSettingView::calibrateCompass() {
    analytics::logEvent("FPV_MCSettings_Button_CalibrateCompass");
    ZYRMCLogic::sharedInstance()->requestCompassCalibration(nullptr);
}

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
            self->fetchAllData();
            if (reply && reply->result() == 0) self->showResult("tips", "mc_param_reset_success");
            else self->showResult("warning", "mc_param_failed");
        }
    });
}

void ZYRMCSettingView::unlockMotor() {
    analytics::logEvent("FPV_MCSettings_Button_UnlockMotor");
    auto weak = weakSelf();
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
    manager->cancelPackWithFliter(ZYRMCFunctionControlPack::packModeFilter());
    auto weak = weakSelf();
    manager->sendPack(ZYRMCFunctionControlPack::packWithType(FunctionControlEnterTravelMode),
                      [weak](const ZYRPackPtr& reply, unsigned state) {
                          auto self = weak.lock();
                          if (!self) return;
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
    manager->sendPack(ZYRMCFunctionControlPack::packWithType(FunctionControlLeaveTravelMode));
}

void ZYRMCSettingView::resetCourseLock() {
    analytics::logEvent("FPV_MCSettings_Button_ResetIOC");
    ZYRMCLogic::sharedInstance()->resetCourseLockAngle();
}

// ---- Keyboard avoidance

void ZYRMCSettingView::keyboardWillShow(const fnd::Notification& note) {
    auto field = activityTextField();
    auto table = homeView();
    if (!field || !table) return;
    const ui::Rect keyboard = convertRectFrom(ui::Keyboard::frameFromUserInfo(note.userInfo), nullptr);
    auto holder = field->superview();
    const ui::Rect box = convertRectFrom(field->frame(), holder.get());
    const double limit = keyboard.origin.y - kZYRMCKeyboardMargin;
    const double bottom = box.origin.y + box.height();
    if (bottom <= limit) return;
    const double d = bottom - limit;
    ui::EdgeInsets inset = table->contentInset();
    inset.bottom = d;
    table->setContentInset(inset);
    if (scrollTimer_) scrollTimer_->invalidate();
    std::weak_ptr<ui::TableView> weakTable = table;
    scrollTimer_ = fnd::Timer::scheduled(kZYRMCKeyboardScrollDelay, false, [weakTable, d](fnd::Timer&) {
        auto t = weakTable.lock();
        if (!t) return;
        const ui::Point offset = t->contentOffset();
        t->setContentOffset({offset.x, offset.y + d}, true);
    });
}

void ZYRMCSettingView::keyboardWillHide(const fnd::Notification&) {
    auto table = homeView();
    if (!table) return;
    ui::EdgeInsets inset = table->contentInset();
    inset.bottom = 0;
    table->setContentInset(inset);
}
