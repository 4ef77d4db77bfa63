#include "flight/ZYROsdTopBarSettingView.h"

#include <vector>

#include "ZYRWidget/ZYRUIKit.h"
#include "analytics/Analytics.h"
#include "app/ZYRAppDelegate.h"
#include "app/ZYRTutorialManager.h"
#include "preferences/ZYRAppSettings.h"
#include "camera/controller/ZYRCameraController.h"
#include "camera/logic/ZYRCameraLogic.h"
#include "flightkit/ZYROsdTopBarButtonCell.h"
#include "flightkit/ZYROsdTopBarCells.h"
#include "flightkit/ZYROsdTopBarEnterCell.h"
#include "flightkit/ZYROsdTopBarPickupCell.h"
#include "flightkit/ZYROsdTopBarSelectCell.h"
#include "flightkit/ZYROsdTopBarSwitchCell.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Format.h"
#include "fnd/ThreadCheck.h"
#include "fnd/UserDefaults.h"
#include "map/ZYRGSController.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRGimbalCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/Strings.h"
#include "ui/Window.h"
#include "video/VideoPreviewer.h"

namespace {

constexpr const char* kParamNTSCPAL = "Camera_NTSCPAL";
constexpr const char* kParamAntiFlicker = "Camera_AntiFlicker";
constexpr const char* kParamVideoCaption = "Camera_VideoCaption";
constexpr int kOverExposedWarningOn = 90;
constexpr double kRowHeight = 44, kFooterHeight = 25;
constexpr double kKeyboardScrollMargin = 176;

// Rows per section: units, camera, gimbal, map, other.
constexpr int kRowsInSection[] = {1, 8, 2, 4, 3};
const char* const kSectionTitles[] = {"Units", "CAMERA", "GIMBAL", "MAP", "OTHER"};

enum Section { SectionUnits = 0, SectionCamera = 1, SectionGimbal = 2, SectionMap = 3, SectionOther = 4 };
enum CameraRow {
    RowOverExposure = 0, RowVideoCaption, RowGrid, RowAntiFlicker, RowQuickReview, RowVideoStandard,
    RowResetCamera, RowFormat,
};
enum GimbalRow { RowRollAdjust = 0, RowAutoCalibration };
enum MapRow { RowAirLine = 0, RowCoordinate, RowCacheMap, RowClearAirLine };
enum OtherRow { RowTutorial = 0, RowRate, RowAbout };

std::string text(const char* key) { return ui::localizedString(key); }

void logOnOff(const std::string& base, bool on) { analytics::logEvent(base + (on ? "_ON" : "_OFF")); }

bool paramValid(const std::shared_ptr<ZYRParamValue>& v) { return v && (v->flag() & ZYRParamFlagIsInit) != 0; }

template <class Cell>
std::shared_ptr<Cell> dequeued(ui::TableView& table, const char* identifier) {
    return std::dynamic_pointer_cast<Cell>(table.dequeueReusableCell(identifier));
}

void setLabel(const std::shared_ptr<ZYRLabel>& label, const std::string& value) {
    if (label) label->setText(value);
}

// A pull-down row: its list, its chosen index when known, a black list that
// starts closed and, opened, draws over the rows below it.
void preparePickup(ZYROsdTopBarPickupCell& cell, const std::string& label, const std::vector<std::string>& items,
                   std::optional<std::int64_t> index) {
    cell.setLabelText(label);
    cell.setPickupList(items);
    auto list = cell.pullDownView();
    if (!list) return;
    if (index && *index >= 0 && *index < static_cast<std::int64_t>(items.size()))
        list->setSelectedIndex(static_cast<unsigned>(*index));
    list->setPullDownBgColor(ui::Color(0, 0, 0, 1));
    list->setIsDroped(false);
    std::weak_ptr<ui::View> weakCell = std::static_pointer_cast<ui::View>(cell.shared_from_this());
    list->setPullDownCompletion([weakCell] {
        auto c = weakCell.lock();
        if (!c) return;
        auto parent = c->superview();
        if (!parent) return;
        parent->bringSubviewToFront(c.get());
        if (auto grand = parent->superview()) grand->bringSubviewToFront(parent.get());
    });
}

std::optional<std::int64_t> storedIndex(const char* key) {
    auto& defaults = fnd::UserDefaults::standard();
    if (!defaults.hasKey(key)) return std::nullopt;
    return defaults.integerForKey(key);
}

}  // namespace

ZYROsdTopBarSettingView::~ZYROsdTopBarSettingView() { deregisterFromKeyboardNotifications(); }

std::weak_ptr<ZYROsdTopBarSettingView> ZYROsdTopBarSettingView::weakSelf() {
    return std::dynamic_pointer_cast<ZYROsdTopBarSettingView>(weak_from_this().lock());
}

void ZYROsdTopBarSettingView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYROsdParamSettingView::registerOutlets(outlets);
    outlets.outlet("settingTableView", settingTableView_);
    outlets.outlet("aboutView", aboutView_);
    outlets.action("backButtonAction:", [this](ui::Control&, const ui::Event*) { backButtonAction(); });
}

void ZYROsdTopBarSettingView::viewDidInit() {
    ZYROsdParamSettingView::viewDidInit();
    analytics::logEvent("FPV_GeneralSettings");
    setupCustomUI();
    registerForKeyboardNotifications();
    setNeedsLayout();
    layoutIfNeeded();
}

void ZYROsdTopBarSettingView::setupCustomUI() {
    setTopbarElement(kZYRTopbarElementGeneralSetting);
    isGimbalRollAdjustViewVisible_ = false;
    antiFlickerType_ = 0;
    if (auto title = topBarTitle()) title->setText(text("general_setting"));
    auto table = settingTableView();
    if (!table) return;
    ZYRRegisterOsdTopBarCellClasses();
    ZYRTableKit::registerZYRCellClasses(*table, {kZYROsdTopBarPickupCell, kZYROsdTopBarSwitchCell,
                                                 kZYROsdTopBarButtonCell, kZYROsdTopBarSelectCell,
                                                 kZYROsdTopBarEnterCell});
    table->setBackgroundColor(ui::Color::clear());
    table->setSeparatorColor(ui::Color(1, 1, 1, 0.3));
    auto self = weak_from_this().lock();
    table->setDataSource(std::dynamic_pointer_cast<ui::TableViewDataSource>(self));
    table->setDelegate(std::dynamic_pointer_cast<ui::TableViewDelegate>(self));
    if (!rootView()) setRootView(table);
    table->reloadData();
}

void ZYROsdTopBarSettingView::registerForKeyboardNotifications() {
    auto& centre = fnd::NotificationCenter::defaultCenter();
    auto weak = weakSelf();
    keyboardShowObserver_ = centre.addObserver(ui::kKeyboardWillShowNotification, [weak](const fnd::Notification& n) {
        if (auto self = weak.lock()) self->keyboardWasShown(n);
    });
    keyboardHideObserver_ = centre.addObserver(ui::kKeyboardWillHideNotification, [weak](const fnd::Notification& n) {
        if (auto self = weak.lock()) self->keyboardWillBeHidden(n);
    });
    // Held by the store for as long as the panel lives (the panel is the target).
    auto target = weak_from_this().lock();
    if (!target) return;
    ZYRDataManager::autoRefreshByName(kParamNTSCPAL, target, [weak](const std::shared_ptr<ZYRParamValue>& v, ParamState) {
        auto self = weak.lock();
        if (self && paramValid(v)) self->setNTSC_PAL_mode(static_cast<std::uint8_t>(v->numberValue().toInt()));
    });
    ZYRDataManager::autoRefreshByName(kParamAntiFlicker, target,
                                      [weak](const std::shared_ptr<ZYRParamValue>& v, ParamState) {
                                          auto self = weak.lock();
                                          if (self && paramValid(v))
                                              self->setAntiFlickerType(static_cast<std::int32_t>(v->numberValue().toInt()));
                                      });
}

void ZYROsdTopBarSettingView::deregisterFromKeyboardNotifications() {
    keyboardShowObserver_.reset();
    keyboardHideObserver_.reset();
}

void ZYROsdTopBarSettingView::willMoveToSuperview(ui::View* newSuperview) {
    if (!newSuperview) deregisterFromKeyboardNotifications();
    ZYROsdParamSettingView::willMoveToSuperview(newSuperview);
}

void ZYROsdTopBarSettingView::setIsShow(bool show, bool animated) {
    if (show == isShow()) return;
    ZYROsdParamSettingView::setIsShow(show, animated);
    if (!show) return;
    auto weak = weakSelf();
    ZYRDataManager::readByName(kParamVideoCaption, weak_from_this().lock(),
                               [weak](const std::shared_ptr<ZYRParamValue>& v, ParamState) {
                                   auto self = weak.lock();
                                   if (!self || !paramValid(v)) return;
                                   std::uint8_t first = 0;
                                   v->readBytesValue(&first, 1);
                                   self->setCameraVideoCaption((first & 1) != 0);
                               });
}

void ZYROsdTopBarSettingView::backButtonAction() {
    analytics::logEvent("FPV_ZYROsdTopBarSettingView_backButtonAction");
    removeFromSuperview();
}

// ---- Mirrors of the camera's parameters

std::shared_ptr<ui::TableViewCell> ZYROsdTopBarSettingView::cellAt(int section, int row) const {
    auto table = settingTableView();
    return table ? table->cellForRowAtIndexPath(ui::IndexPath::forRow(row, section)) : nullptr;
}

void ZYROsdTopBarSettingView::setNTSC_PAL_mode(std::uint8_t mode) {
    if (mode >= 2) return;
    NTSC_PAL_mode_ = mode;
    if (auto cell = std::dynamic_pointer_cast<ZYROsdTopBarSelectCell>(cellAt(SectionCamera, RowVideoStandard)))
        cell->setSelectedIndex(mode);
}

void ZYROsdTopBarSettingView::setCameraVideoCaption(bool on) {
    cameraVideoCaption_ = on;
    if (auto cell = std::dynamic_pointer_cast<ZYROsdTopBarSwitchCell>(cellAt(SectionCamera, RowVideoCaption)))
        cell->setIsSwitchOn(on);
}

void ZYROsdTopBarSettingView::setAntiFlickerType(std::int32_t type) {
    antiFlickerType_ = type;
    if (auto cell = std::dynamic_pointer_cast<ZYROsdTopBarPickupCell>(cellAt(SectionCamera, RowAntiFlicker)))
        if (auto list = cell->pullDownView(); list && type >= 0) list->setSelectedIndex(static_cast<unsigned>(type));
}

// ---- Keyboard avoidance (for rows that edit text)

void ZYROsdTopBarSettingView::keyboardWasShown(const fnd::Notification& note) {
    auto table = settingTableView();
    if (!table) return;
    previousContentOffset_ = table->contentOffset();
    const ui::Rect keyboard = ui::Keyboard::frameFromUserInfo(note.userInfo, ui::kKeyboardFrameBeginUserInfoKey);
    auto* window = ui::Window::keyWindow();
    if (!window) return;
    // The keyboard's frame is in the window's coordinates in both orientations here.
    const int orientation = ui::Device::statusBarOrientation();
    if (orientation < 1 || orientation > 4) return;
    const double visible = window->bounds().height() - keyboard.height() - frame().origin.y;
    const ui::Rect b = bounds();
    const ui::Rect area(b.origin.x, b.origin.y, b.width(), visible);
    const ui::Point origin = currentEditingTableViewCellFrame_.origin;
    if (!area.contains(origin)) table->setContentOffset({0, origin.y - kKeyboardScrollMargin}, true);
}

void ZYROsdTopBarSettingView::keyboardWillBeHidden(const fnd::Notification&) {
    if (auto table = settingTableView()) table->setContentOffset(previousContentOffset_, true);
}

// ---- Table

int ZYROsdTopBarSettingView::numberOfSectionsInTableView(ui::TableView&) { return 5; }

int ZYROsdTopBarSettingView::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    return section >= 0 && section < 5 ? kRowsInSection[section] : 1;
}

double ZYROsdTopBarSettingView::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return kRowHeight;
}
double ZYROsdTopBarSettingView::tableViewHeightForHeaderInSection(ui::TableView&, int) { return kZYROsdTopBarSectionHeaderHeight; }
double ZYROsdTopBarSettingView::tableViewHeightForFooterInSection(ui::TableView&, int) { return kFooterHeight; }

std::shared_ptr<ui::View> ZYROsdTopBarSettingView::tableViewViewForHeaderInSection(ui::TableView&, int section) {
    return ZYROsdTopBarSectionHeaderView(frame().width(), section >= 0 && section < 5 ? text(kSectionTitles[section]) : "");
}

void ZYROsdTopBarSettingView::tableViewWillDisplayCell(ui::TableView& table, ui::TableViewCell& cell,
                                                       const ui::IndexPath& ip) {
    ZYRTableKit::roundedTableView(table, cell, ip, ui::Color(0, 0, 0, 0.5));
}

std::shared_ptr<ui::TableViewCell> ZYROsdTopBarSettingView::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                         const ui::IndexPath& ip) {
    auto weak = weakSelf();
    auto& defaults = fnd::UserDefaults::standard();
    auto switchRow = [&](const char* title, bool on, std::function<void(bool)> completion) {
        auto cell = dequeued<ZYROsdTopBarSwitchCell>(table, kZYROsdTopBarSwitchCell);
        if (!cell) return std::shared_ptr<ui::TableViewCell>();
        setLabel(cell->titleLabel(), text(title));
        cell->setIsSwitchOn(on);
        cell->setSwitchCompletion(std::move(completion));
        return std::static_pointer_cast<ui::TableViewCell>(cell);
    };
    auto titledRow = [&](const char* identifier, const char* title) -> std::shared_ptr<ui::TableViewCell> {
        auto cell = table.dequeueReusableCell(identifier);
        if (auto b = std::dynamic_pointer_cast<ZYROsdTopBarButtonCell>(cell)) setLabel(b->titleLabel(), text(title));
        if (auto e = std::dynamic_pointer_cast<ZYROsdTopBarEnterCell>(cell)) setLabel(e->titleLabel(), text(title));
        return cell;
    };
    auto selectRow = [&](const char* title, const char* first, const char* second, std::uint32_t index,
                         std::function<void(std::uint32_t)> completion) -> std::shared_ptr<ui::TableViewCell> {
        auto cell = dequeued<ZYROsdTopBarSelectCell>(table, kZYROsdTopBarSelectCell);
        if (!cell) return nullptr;
        setLabel(cell->title(), text(title));
        setLabel(cell->firstLabel(), text(first));
        setLabel(cell->secondLabel(), text(second));
        cell->setSelectedIndex(index);
        cell->setSelectCompletion(std::move(completion));
        return cell;
    };
    auto pickupRow = [&](const char* label, const std::vector<std::string>& items, std::optional<std::int64_t> index,
                         std::function<void(std::uint32_t)> completion) -> std::shared_ptr<ui::TableViewCell> {
        auto cell = dequeued<ZYROsdTopBarPickupCell>(table, kZYROsdTopBarPickupCell);
        if (!cell) return nullptr;
        preparePickup(*cell, text(label), items, index);
        cell->setSelectChannelCompletion(std::move(completion));
        return cell;
    };
    // The row's action, run while the panel lives.
    auto act = [weak](auto method) {
        return [weak, method](auto value) {
            if (auto self = weak.lock()) ((*self).*method)(value);
        };
    };

    std::shared_ptr<ui::TableViewCell> cell;
    switch (ip.section) {
    case SectionUnits:
        cell = selectRow("ParameterUnit", "Imperial", "Metric", ZYRAppSettings::instance()->unit() != 0 ? 1 : 0,
                         [](std::uint32_t i) {
                             analytics::logEvent(i == 1 ? "FPV_GeneralSettings_Units_UnitsOfMeasurement_Button_Metric"
                                                        : "FPV_GeneralSettings_Units_UnitsOfMeasurement_Button_Imperial");
                             ZYRAppSettings::instance()->setUnit(i == 1 ? 1 : 0);
                         });
        break;
    case SectionCamera:
        switch (ip.row) {
        case RowOverExposure:
            cell = switchRow("ShowOverExposedWarning", defaults.integerForKey(kZYRGSControlsEnableOverExposedWarningKey) != 0,
                             act(&ZYROsdTopBarSettingView::switchOverExposedWarning));
            break;
        case RowVideoCaption:
            cell = switchRow("camera_setting_video_caption", cameraVideoCaption_,
                             act(&ZYROsdTopBarSettingView::switchVideoCaption));
            break;
        case RowGrid:
            cell = pickupRow("ShowGrid", {text("Off"), text("GridLine"), text("GridWithDiagonal")},
                             storedIndex(kZYRGSShowGridKey), act(&ZYROsdTopBarSettingView::chooseGrid));
            break;
        case RowAntiFlicker:
            cell = pickupRow("Anti-Flicker", {text("topbar_auto"), "60Hz", "50Hz"}, antiFlickerType_,
                             act(&ZYROsdTopBarSettingView::chooseAntiFlicker));
            break;
        case RowQuickReview: {
            std::vector<std::string> items = {text("Off")};
            for (int s = 1; s <= 10; ++s) items.push_back(fnd::format("%d s", s));
            cell = pickupRow("QuickReview", items, storedIndex(kSelectQuickViewDurationKey),
                             act(&ZYROsdTopBarSettingView::chooseQuickReview));
            break;
        }
        case RowVideoStandard:
            cell = selectRow("VideoStandard", "PAL", "NTSC", NTSC_PAL_mode_,
                             act(&ZYROsdTopBarSettingView::chooseVideoStandard));
            break;
        case RowResetCamera: cell = titledRow(kZYROsdTopBarButtonCell, "ResetCameraSetting"); break;
        case RowFormat: cell = titledRow(kZYROsdTopBarButtonCell, "FormatSDCard"); break;
        default: break;
        }
        if (cell && ip.row <= RowQuickReview) cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        break;
    case SectionGimbal:
        cell = titledRow(kZYROsdTopBarButtonCell, ip.row == RowRollAdjust ? "gimbal_roll_adjust" : "gimbal_auto_calibration");
        break;
    case SectionMap:
        switch (ip.row) {
        case RowAirLine:
            cell = switchRow("ShowAirLine", defaults.boolForKey(kZYRGSControlsAirLineSettingKeyName), [](bool on) {
                logOnOff("FPV_GeneralSettings_Map_Switcher_ShowFlightRoute", on);
                fnd::UserDefaults::standard().setBool(kZYRGSControlsAirLineSettingKeyName, on);
                fnd::NotificationCenter::defaultCenter().post(kZYRGSControlsAirLineSettingChangeNotification);
            });
            break;
        case RowCoordinate:
            cell = switchRow("CalibrateCoordinate", defaults.boolForKey(kZYRMapCoordinateAdjustKey), [](bool on) {
                logOnOff("FPV_GeneralSettings_Map_Switcher_CalibrateMapCoordinates(ForChinaMainland)", on);
                fnd::UserDefaults::standard().setBool(kZYRMapCoordinateAdjustKey, on);
            });
            break;
        case RowCacheMap:
            cell = switchRow("CacheMapView", defaults.boolForKey(kZYRCacheEnableKey), [](bool on) {
                logOnOff("FPV_GeneralSettings_Map_Switcher _CacheMapInTheBackground", on);
                fnd::UserDefaults::standard().setBool(kZYRCacheEnableKey, on);
                fnd::NotificationCenter::defaultCenter().post(kZYRChangeCacheMapEnableNotificationName);
            });
            break;
        case RowClearAirLine: cell = titledRow(kZYROsdTopBarButtonCell, "ClearAirLine"); break;
        default: break;
        }
        break;
    case SectionOther:
        switch (ip.row) {
        case RowTutorial:
            cell = switchRow("Tutorial", !ZYRTutorialManager::sharedInstance()->checkIfShownTutorial(), [](bool on) {
                logOnOff("FPV_GeneralSettings_Other_Switcher_Tutorial", on);
                if (on) ZYRTutorialManager::sharedInstance()->enableTutorial();
                else ZYRTutorialManager::sharedInstance()->disableTutorial();
            });
            break;
        case RowRate: cell = titledRow(kZYROsdTopBarEnterCell, "Rate"); break;
        case RowAbout: cell = titledRow(kZYROsdTopBarEnterCell, "About"); break;
        default: break;
        }
        break;
    default: break;
    }
    // A row the table does not know (or a layout that failed): an empty row, never a null one.
    if (!cell) cell = table.dequeueReusableCell(kZYROsdTopBarButtonCell, ip);
    return cell;
}

void ZYROsdTopBarSettingView::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    const std::string cancel = text("Cancel"), ok = text("OK");
    if (ip.section == SectionCamera && ip.row == RowResetCamera) {
        showAlert(ZYRSettingAlertConfirmResetCamera, text("ConfirmResetCamera"), "", cancel, ok);
    } else if (ip.section == SectionCamera && ip.row == RowFormat) {
        showAlert(ZYRSettingAlertConfirmFormat, text("ConfirmFormat"), "", cancel, ok);
    } else if (ip.section == SectionGimbal && ip.row == RowRollAdjust) {
        analytics::logEvent("FPV_GeneralSettings_Gimbal_Button_AdjustGimbalRoll");
        isGimbalRollAdjustViewVisible_ = true;
        if (auto d = delegate()) d->didSettingViewSwitchGimbalRollAdjustOn(*this, true);
        setIsShow(false, true);
    } else if (ip.section == SectionGimbal && ip.row == RowAutoCalibration) {
        analytics::logEvent("FPV_GeneralSettings_Camera_Button_GimbalAutoCalibration");
        showAlert(ZYRSettingAlertGimbalCalibration, text("tips"), text("gimbal_auto_calibration_tips"), text("cancel"),
                  text("ok"));
    } else if (ip.section == SectionMap && ip.row == RowClearAirLine) {
        showAlert(ZYRSettingAlertConfirmClearAirLine, text("ConfirmClearAirLine"), "", cancel, ok);
    } else if (ip.section == SectionOther && ip.row == RowAbout) {
        analytics::logEvent("FPV_GeneralSettings_Other_About");
        auto about = aboutView();
        if (!about) return;
        if (auto aboutTable = about->settingTableView()) aboutTable->reloadData();
        pushView(about, text("ABOUT"));
    }
}

void ZYROsdTopBarSettingView::showAlert(int tag, const std::string& title, const std::string& message,
                                        const std::string& cancel, const std::string& other) {
    std::vector<std::string> others;
    if (!other.empty()) others.push_back(other);
    auto alert = std::make_shared<ui::AlertView>(
        title, message, std::dynamic_pointer_cast<ui::AlertViewDelegate>(weak_from_this().lock()), cancel, others);
    alert->setTag(tag);
    alert->show();
}

void ZYROsdTopBarSettingView::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    const int tag = alert.tag();
    if (tag == ZYRSettingAlertVideoStandard) {
        answerVideoStandard(buttonIndex == 1);
        return;
    }
    if (buttonIndex != 1) return;
    switch (tag) {
    case ZYRSettingAlertConfirmFormat:
        analytics::logEvent("FPV_GeneralSettings_Camera_Button_FormatSDCard");
        formatSDCard();
        break;
    case ZYRSettingAlertConfirmResetCamera:
        analytics::logEvent("FPV_GeneralSettings_Camera_Button_ResetCameraSettings");
        resetCameraSettings();
        break;
    case ZYRSettingAlertConfirmClearAirLine:
        analytics::logEvent("FPV_GeneralSettings_Map_Button_ClearFlightRoute");
        fnd::NotificationCenter::defaultCenter().post(kZYRGSControlsAirLineClearNotification);
        break;
    case ZYRSettingAlertGimbalCalibration: calibrateGimbal(); break;
    default: break;
    }
}

// ---- Row actions

void ZYROsdTopBarSettingView::switchOverExposedWarning(bool on) {
    logOnOff("FPV_GeneralSettings_Camera_Switcher_OverExposureWarning", on);
    const int value = on ? kOverExposedWarningOn : 0;
    fnd::UserDefaults::standard().setInteger(kZYRGSControlsEnableOverExposedWarningKey, value);
    auto previewer = VideoPreviewer::instance();
    const int mode = previewer ? previewer->currentCameraMode() : -1;
    if (mode == 0 || mode == 1) previewer->enableOverExposedWarning(static_cast<float>(value) / 100.0f);
}

void ZYROsdTopBarSettingView::switchVideoCaption(bool on) {
    logOnOff("FPV_GeneralSettings_Camera_Switcher_VideoCaption", on);
    auto weak = weakSelf();
    ZYRCameraLogic::sharedInstance()->setCameraVideoCaption(on, [weak, on](const ZYRPackPtr&, unsigned state) {
        if (auto self = weak.lock()) self->setCameraVideoCaption(state == PackStateReplied ? on : !on);
    });
}

void ZYROsdTopBarSettingView::chooseGrid(std::uint32_t index) {
    static const char* const kEvents[] = {"FPV_GeneralSettings_Camera_PullDownView_ShowGrid_OFF",
                                          "FPV_GeneralSettings_Camera_PullDownView_ShowGrid_GridLines",
                                          "FPV_GeneralSettings_Camera_PullDownView_ShowGrid_Grid+Diagnoals"};
    if (index > 2) return;
    analytics::logEvent(kEvents[index]);
    fnd::NotificationCenter::defaultCenter().post(kGridSwitchNotification, fnd::Value(static_cast<long long>(index)));
    fnd::UserDefaults::standard().setInteger(kZYRGSShowGridKey, index);
}

void ZYROsdTopBarSettingView::chooseAntiFlicker(std::uint32_t index) {
    static const char* const kEvents[] = {"FPV_GeneralSettings_Camera_PullDownView_Anti-Flicker_Auto",
                                          "FPV_GeneralSettings_Camera_PullDownView_Anti-Flicker_60Hz",
                                          "FPV_GeneralSettings_Camera_PullDownView_Anti-Flicker_50Hz"};
    if (index > 2) return;
    analytics::logEvent(kEvents[index]);
    ZYRDataManager::writeByName(kParamAntiFlicker, fnd::Value(static_cast<long long>(index)), weak_from_this().lock(),
                                nullptr);
}

void ZYROsdTopBarSettingView::chooseQuickReview(std::uint32_t index) {
    if (index > 10) return;
    analytics::logEvent("FPV_GeneralSettings_Camera_PullDownView_QuickReview", {{"Duration", std::to_string(index)}});
    ZYRCameraLogic::sharedInstance()->setQuickViewTime(index);
    fnd::UserDefaults::standard().setInteger(kSelectQuickViewDurationKey, index);
}

void ZYROsdTopBarSettingView::chooseVideoStandard(std::uint32_t index) {
    if (index > 1) return;
    const char* standard = index == 0 ? "PAL" : "NTSC";
    analytics::logEvent(std::string("FPV_GeneralSettings_Camera_Button_NTSC/PAL_") + standard);
    showAlert(ZYRSettingAlertVideoStandard, fnd::format(text("ntsc_pal_warning"), std::string(standard)),
              text("ntsc_pal_warning_title"), text("Cancel"), text("OK"));
}

void ZYROsdTopBarSettingView::answerVideoStandard(bool ok) {
    auto cell = std::dynamic_pointer_cast<ZYROsdTopBarSelectCell>(cellAt(SectionCamera, RowVideoStandard));
    if (!cell) return;
    if (!ok) {
        cell->setSelectedIndex(NTSC_PAL_mode_);
        return;
    }
    const std::uint32_t chosen = cell->selectedIndex();
    auto weak = weakSelf();
    ZYRDataManager::writeByName(
        kParamNTSCPAL, fnd::Value(static_cast<long long>(chosen)), weak_from_this().lock(),
        [weak, chosen](const std::shared_ptr<ZYRParamValue>& v, ParamState state) {
            auto self = weak.lock();
            if (!self) return;
            if (state == ParamStateSuccess) self->setNTSC_PAL_mode(static_cast<std::uint8_t>(chosen));
            else if (v && (state == ParamStateFailed || state == ParamStateTimeout))
                self->setNTSC_PAL_mode(static_cast<std::uint8_t>(v->numberValue().toInt() & 0xFF));
        });
}

void ZYROsdTopBarSettingView::formatSDCard() {
    auto weak = weakSelf();
    ZYRPackManager::sharedInstance()->sendPack(
        ZYRBasePack::createRequest<ZYRCameraFormatSDCardPack>(), 1, [weak](const ZYRPackPtr& reply, unsigned state) {
            auto self = weak.lock();
            if (!self) return;
            const char* key = nullptr;
            int tag = ZYRSettingAlertFormatFailure;
            if (state == PackStateTimeout) key = "FormatTimeout";
            // A reply without its result byte is no success either.
            else if (state == PackStateReplied && (!reply || reply->result() != 0)) key = "FormatFailed";
            else if (state == PackStateReplied) {
                key = "FormatSuccess";
                tag = ZYRSettingAlertFormatSuccess;
            }
            if (key) self->showAlert(tag, text(key), "", text("OK"), "");
        });
}

void ZYROsdTopBarSettingView::resetCameraSettings() {
    ZYRPackManager::sharedInstance()->sendPack(ZYRCameraLoadCameraParamPack::packWithType(0), 1, nullptr);
}

void ZYROsdTopBarSettingView::calibrateGimbal() {
    ZYRPackManager::sharedInstance()->sendPack(ZYRBasePack::createRequest<ZYRGimbalAutoCalibrationPack>());
}
