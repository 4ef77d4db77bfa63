#include "aircraft/checklist/ZYRCheckListView.h"

#include <algorithm>
#include <cstdio>

#include "ZYRMidware/ZYRTool/ZYRLocaleTool.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "aircraft/checklist/ZYRCheckListCompassCell.h"
#include "aircraft/checklist/ZYRCheckListSDCardCell.h"
#include "aircraft/checklist/ZYRCheckListSelfCheckingCell.h"
#include "aircraft/checklist/ZYRCheckListSimpleCell.h"
#include "aircraft/checklist/ZYRCheckStatusListView.h"
#include "aircraft/checklist/ZYRSelfTestView.h"
#include "aircraft/flightcontroller/ZYRMCLogic.h"
#include "analytics/Analytics.h"
#include "fnd/Console.h"
#include "fnd/Container.h"
#include "fnd/PropertyList.h"
#include "fnd/ThreadCheck.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/NSString+ZYRCameraPushStatusInfo.h"
#include "protocol/commands/NSString+ZYRMCPack.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/product/ZYRMC.h"
#include "protocol/product/ZYROrivane1.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRControlModeRules.h"
#include "remote/ZYRRCLogic.h"
#include "remotepanels/ZYRRCSignalMasterChannelView.h"
#include "remotepanels/ZYRRCSignalSlaverChannelView.h"
#include "telemetry/ZYRBatteryPercentRule.h"
#include "ui/Color.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/TableViewCell.h"

namespace {
constexpr const char* kItemCompass = "compass";
constexpr const char* kItemMode = "aircraft_mode";
constexpr const char* kItemBattery = "aircraft_battery";
constexpr const char* kItemBatteryTemperature = "aircraft_battery_temperature";
constexpr const char* kItemSD = "sd";
constexpr const char* kItemRCMode = "rc_mode";
constexpr const char* kItemRCBattery = "rc_battery";

constexpr const char* kTitleSelfTest = "check_list_self_test_title";
constexpr const char* kTitleCompass = "check_list_compass_title";
constexpr const char* kTitleSD = "check_list_sd_title";
constexpr const char* kTitleRCMode = "check_list_rc_mode_title";
constexpr const char* kTitleModuleCheck = "check_list_module_check_title";
constexpr const char* kTitleExitPackMode = "mc_param_exit_pack_mode";

constexpr ui::Color kCheckListDimming{0, 0, 0, 0.1};
constexpr ui::Color kRowBackground{0, 0, 0, 0.5};
constexpr ui::Color kWarnColor{1, 0, 0, 1};
constexpr double kRowHeight = 44, kFirstHeaderHeight = 22, kHeaderHeight = 12;
constexpr float kButtonFadeSeconds = 0.5f;
constexpr ZYRPopTransitionType kButtonTransition = ZYRPopTransitionFade;
// A card with this much free space or less warns (megabytes).
constexpr int kSDCardLowCapacity = 199;
constexpr int kRCBatteryLow = 29;
constexpr unsigned kFormatSendOption = 1;
constexpr double kJapaneseStatusWiden = 20;

std::string text(const char* key) { return ui::localizedString(key); }

int mcHideVersion() {
    return ZYRProductManager::flightControllerHideVersion();
}

std::string percentText(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d%%", value);
    return buf;
}

void setHiddenIf(const std::shared_ptr<ui::View>& v, bool hidden) {
    if (v) v->setHidden(hidden);
}
}  // namespace

// ---------------------------------------------------------------- items

ZYRCheckItem ZYRCheckItem::itemWithDictionary(const fnd::Dictionary& dict) {
    ZYRCheckItem item;
    item.name = dict["name"].toString();
    const std::string icon = dict["icon"].toString();
    if (!icon.empty()) item.icon = ui::Image::named(icon);
    item.title = ui::localizedString(dict["title"].toString());
    item.detailContent = ui::localizedString(dict["detailContent"].toString());
    item.canClick = dict["canClick"].toBool();
    const fnd::Value* accessory = dict.find("needAccessory");
    item.needAccessory = accessory ? accessory->toBool() : item.canClick;
    return item;
}

ZYRCheckListView::~ZYRCheckListView() = default;

std::shared_ptr<ZYRCheckListView> ZYRCheckListView::selfList() {
    return std::dynamic_pointer_cast<ZYRCheckListView>(weak_from_this().lock());
}

void ZYRCheckListView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYROsdParamSettingView::registerOutlets(outlets);
    outlets.outlet("checkListTableView", checkListTableView_);
    outlets.outlet("doneButton", doneButton_);
    outlets.outlet("saveButton", saveButton_);
    outlets.outlet("channelView", channelView_);
    outlets.outlet("slaverChannelView", slaverChannelView_);
    outlets.outlet("moduelStatusView", moduelStatusView_);
    outlets.outlet("selfTestView", selfTestView_);
    outlets.action("doneButtonAction:", [this](ui::Control&, const ui::Event*) { doneButtonAction(); });
    outlets.action("saveChannelView:", [this](ui::Control&, const ui::Event*) { saveChannelView(); });
}

void ZYRCheckListView::viewDidInit() {
    ZYROsdParamSettingView::viewDidInit();
    mModuleHasError_ = false;
    mAllModuleState_.reset();
    mVersionCompareResult_.clear();
    auto me = selfList();
    if (auto versions = ZYRVersionCheckSource::shared()) versions->setDelegate(me);
    setTopbarElement(kZYRTopbarElementCheckList);
    createCheckItems();
    if (auto table = checkListTableView()) {
        ZYRTableKit::registerZYRCellClasses(*table, {kZYRCheckListSimpleCell});
        for (const char* id : {kZYRCheckListCompassCell, kZYRCheckListSDCardCell, kZYRCheckListSelfCheckingCell})
            ZYRTableKit::registerZYRCellIdentifier(*table, id);
        table->setBackgroundView(nullptr);
        table->setBackgroundColor(ui::Color::clear());
        table->setContentInset(ui::EdgeInsets{});
        table->setDataSource(me);
        table->setDelegate(me);
        setRootView(table);
        setCurrentView(table);
        table->reloadData();
    }
    if (auto title = topBarTitle()) title->setText(text("check_list_top_title"));
    showDoneButton();
    ZYRStatusModelManager::shareInstance()->setDelegate(me);
    if (auto save = saveButton()) save->setTitle(text("save"));
}

void ZYRCheckListView::createCheckItems() {
    checkItems_.clear();
    itemDictionary_.clear();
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
            itemDictionary_[section.back().name] = {checkItems_.size(), section.size() - 1};
        }
        checkItems_.push_back(std::move(section));
    }
}

const ZYRCheckItem* ZYRCheckListView::itemNamed(const std::string& name) const {
    auto it = itemDictionary_.find(name);
    if (it == itemDictionary_.end()) return nullptr;
    return &checkItems_[it->second.first][it->second.second];
}

ZYRCheckItem* ZYRCheckListView::mutableItem(const std::string& name) { return const_cast<ZYRCheckItem*>(itemNamed(name)); }

void ZYRCheckListView::reloadTable() {
    if (auto table = checkListTableView()) table->reloadData();
}

// ---------------------------------------------------------------- showing

void ZYRCheckListView::setIsShow(bool show, bool animated) {
    ZYR_ASSERT_MAIN_THREAD();
    if (show == isShow()) return;
    ZYROsdParamSettingView::setIsShow(show, animated);
    auto parent = superview();
    if (show) {
        if (parent) {
            auto dim = std::make_shared<ui::View>(parent->bounds());
            dim->setTag(kZYRCheckListDimmingViewTag);
            dim->setBackgroundColor(kCheckListDimming);
            parent->insertSubviewBelow(dim, this);
        }
        startRefreshData();
        return;
    }
    if (parent)
        if (auto dim = parent->viewWithTag(kZYRCheckListDimmingViewTag)) dim->removeFromSuperview();
    stopRefreshData();
    // The delegate may release the panel: nothing after this call.
    if (auto d = delegate()) d->checkListViewHide(*this);
}

bool ZYRCheckListView::pointInside(ui::Point p, const ui::Event*) const {
    const ui::Rect b = bounds();
    return p.x >= b.origin.x && p.y >= b.origin.y && p.x < b.origin.x + b.size.width && p.y < b.origin.y + b.size.height;
}

void ZYRCheckListView::doneButtonAction() { setIsShow(false, true); }

void ZYRCheckListView::clickHide() { setIsShow(false, true); }

void ZYRCheckListView::showDoneButton() {
    auto done = doneButton();
    if (!done) return;
    auto channel = channelView();
    if (!channel || channel->isHidden()) {
        ::setHidden(*done, false, kButtonTransition);
        animateAlphaTo(*done, 1.0f, kButtonFadeSeconds);
    } else {
        done->setAlpha(1.0);
    }
}

void ZYRCheckListView::pushView(const std::shared_ptr<ui::View>& view, const std::optional<std::string>& title) {
    if (auto done = doneButton()) ::setHidden(*done, true, kButtonTransition);
    ZYROsdParamSettingView::pushView(view, title);
    auto channel = channelView();
    if (view && channel && view == std::static_pointer_cast<ui::View>(channel->masterCustomChannelView())) {
        savingCustom_ = true;
        if (auto save = saveButton()) ::setHidden(*save, false, kButtonTransition);
    }
}

void ZYRCheckListView::popView() {
    auto channel = channelView();
    if (channel && currentView() && currentView() == std::static_pointer_cast<ui::View>(channel->masterCustomChannelView())) {
        savingCustom_ = false;
        if (auto save = saveButton()) ::setHidden(*save, true, kButtonTransition);
    }
    ZYROsdParamSettingView::popView();
    if (currentView() && currentView() == rootView())
        if (auto done = doneButton()) ::setHidden(*done, false, kButtonTransition);
}

void ZYRCheckListView::saveChannelView() {
    analytics::logEvent("FPV_CheckListView_RCSignalView_Button_Save");
    auto channel = channelView();
    auto custom = channel ? channel->masterCustomChannelView() : nullptr;
    if (!custom) return;
    if (zyrControlModeHasEachFunctionOnce(custom->config())) {
        custom->saveConfig();
        popView();
        return;
    }
    lastAlert_ = std::make_shared<ui::AlertView>(text("warning"), text("rc_custom_channel_warning"),
                                                 std::weak_ptr<ui::AlertViewDelegate>{}, text("ok"));
    lastAlert_->show();
}

// ---------------------------------------------------------------- alerts

void ZYRCheckListView::showAlert(int tag) {
    std::string title, message;
    std::vector<std::string> others;
    std::string cancel = text("cancel");
    switch (tag) {
        case ZYRCheckListAlertCompassCalibration:
            title = text("check_list_compass_calibration_title");
            message = text("mc_compass_calibration_intro");
            others = {text("ok")};
            break;
        case ZYRCheckListAlertCompassHelp:
            message = text("check_list_compass_content_error");
            cancel = text("ok");
            break;
        case ZYRCheckListAlertFormat:
            title = text("FormatSDCard_alert");
            message = text("ConfirmFormat");
            others = {text("ok")};
            break;
        default: return;
    }
    lastAlert_ = std::make_shared<ui::AlertView>(title, message, selfList(), cancel, others);
    lastAlert_->setTag(tag);
    lastAlert_->show();
}

void ZYRCheckListView::showResultAlert(const char* titleKey, const char* messageKey) {
    lastAlert_ = std::make_shared<ui::AlertView>(text(titleKey), text(messageKey), selfList(), text("ok"));
    lastAlert_->show();
}

void ZYRCheckListView::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    if (buttonIndex != 1) return;
    switch (alert.tag()) {
        case ZYRCheckListAlertCompassCalibration:
            analytics::logEvent("FPV_AircraftState_Compass_Button_Calibrate");
            ZYRMCLogic::sharedInstance()->requestCompassCalibration(nullptr);
            break;
        case ZYRCheckListAlertFormat:
            analytics::logEvent("FPV_AircraftState_RemainingSDCardCapacity_Button_Format");
            formatSDCard();
            break;
        default: break;
    }
}

void ZYRCheckListView::formatSDCard() {
    std::weak_ptr<ZYRCheckListView> weak = selfList();
    ZYRPackManager::sharedInstance()->sendPack(
        ZYRBasePack::createRequest<ZYRCameraFormatSDCardPack>(), kFormatSendOption,
        [weak](const ZYRPackPtr& reply, unsigned state) {
            auto self = weak.lock();
            if (!self) return;
            if (state == PackStateTimeout) self->showResultAlert("warning", "FormatTimeout");
            // A reply without its result byte is no success either.
            else if (state == PackStateReplied && (!reply || reply->result() != 0)) self->showResultAlert("warning", "FormatFailed");
            else if (state == PackStateReplied) self->showResultAlert("tips", "FormatSuccess");
        });
}

// ---------------------------------------------------------------- live data

void ZYRCheckListView::startRefreshData() {
    ZYR_ASSERT_MAIN_THREAD();
    listeners_.clear();
    auto pm = ZYRPackManager::sharedInstance();
    std::weak_ptr<ZYRCheckListView> weak = selfList();
    // The untyped form: the flight controller's own display push counts too.
    listeners_.push_back(pm->listenPackClass(ZYROFDMPushOsdPack::staticPackClass(), [weak](const ZYRPackPtr& p) {
        if (auto self = weak.lock()) self->updateOsd(p->bodyRecord<ZYROsdStruct>());
    }));
    listeners_.push_back(pm->listenPackClass<ZYRMCPushElectricityDataPack>([weak](const std::shared_ptr<ZYRMCPushElectricityDataPack>& p) {
        if (auto self = weak.lock()) self->updateElectricityPercent(p->bodyRecord<PushedBatteryData>());
    }));
    listeners_.push_back(pm->listenPackClass<ZYRCameraPushStatusInfoPack>([weak](const std::shared_ptr<ZYRCameraPushStatusInfoPack>& p) {
        if (auto self = weak.lock()) self->updateCameraStatus(p->bodyRecord<ZYRCameraPushStatusInfoStruct>());
    }));
    listeners_.push_back(ZYRDataManager::autoRefreshByName("RC_ControlMode", [weak](const ZYRDataManager::ValuePtr& v, ParamState s) {
        auto self = weak.lock();
        if (!self || s != ParamStateSuccess || !v || ZYRRCLogic::sharedInstance()->rcType() != 0) return;
        self->updateRCMode(v->dataValue().size() ? v->dataValue().bytes()[0] : 0, true);
    }));
    listeners_.push_back(ZYRDataManager::autoRefreshByName("RC_SlaverControlMode", [weak](const ZYRDataManager::ValuePtr& v, ParamState s) {
        auto self = weak.lock();
        auto rc = ZYRRCLogic::sharedInstance();
        if (!self || s != ParamStateSuccess || !v || !rc->isSlaverFuncOpen() || rc->rcType() != 1) return;
        self->updateRCMode(v->dataValue().size() ? v->dataValue().bytes()[0] : 0, false);
    }));
    // The slave's mode once more (the remote-controller logic's requestSlaverMode).
    ZYRDataManager::readByName("RC_SlaverControlMode", selfList(), nullptr);
    listeners_.push_back(pm->listenPackClass<ZYRRCPushBatteryPack>([weak](const std::shared_ptr<ZYRRCPushBatteryPack>& p) {
        if (auto self = weak.lock()) self->updateRCBattery(p->batteryPercent());
    }));
}

void ZYRCheckListView::stopRefreshData() {
    // The packet listeners and both parameter subscriptions end together.
    listeners_.clear();
}

void ZYRCheckListView::updateOsd(const ZYROsdStruct& osd) {
    bool reload = false;
    if (auto* compass = mutableItem(kItemCompass)) {
        const bool error = osd.isCompassError();
        if (error) {
            compass->dataContent = text("check_list_compass_error");
            compass->detailContent = text("check_list_compass_content_error");
            compass->isWarn = true;
        } else {
            compass->dataContent = text("check_list_compass_normal");
            compass->detailContent = text("check_list_compass_content_normal");
            compass->hasDetails = true;
            compass->isWarn = false;
        }
        if (!seenOsd_ || error != isCompassError_) reload = true;
        isCompassError_ = error;
    }
    seenOsd_ = true;
    if (auto* battery = mutableItem(kItemBattery)) {
        const bool warn = osd.batteryWarning() != 0;
        const auto percent = batteryPercentByOsdVersion(mcHideVersion(), &osd, nullptr);
        if (percent && aircraftBatteryPercent_ != *percent) {
            battery->dataContent = percentText(*percent);
            aircraftBatteryPercent_ = *percent;
            reload = true;
        }
        if (warn != battery->isWarn) reload = true;
        battery->isWarn = warn;
    }
    if (auto* mode = mutableItem(kItemMode); mode && aircraftMode_ != osd.mode()) {
        mode->dataContent = stringWithMCMode(osd);
        aircraftMode_ = osd.mode();
        reload = true;
    }
    if (osd.isIMUHeatFinished() != isIMUHeatCompleted_) reload = true;
    isIMUHeatCompleted_ = osd.isIMUHeatFinished();
    if (reload) reloadTable();
}

void ZYRCheckListView::updateElectricityPercent(const PushedBatteryData& energy) {
    const auto percent = batteryPercentByOsdVersion(mcHideVersion(), nullptr, &energy);
    auto* battery = mutableItem(kItemBattery);
    if (!percent || !battery || aircraftBatteryPercent_ == *percent) return;
    battery->dataContent = percentText(*percent);
    aircraftBatteryPercent_ = *percent;
    reloadTable();
}

void ZYRCheckListView::updateCameraStatus(const ZYRCameraPushStatusInfoStruct& status) {
    const int capacity = static_cast<int>(status.sdCardRemainCapacity);
    const std::uint8_t state = status.SDCardState();
    if (sdCardRemainCapacity_ == capacity && sdCardState_ == state) return;
    sdCardRemainCapacity_ = capacity;
    sdCardState_ = state;
    auto* sd = mutableItem(kItemSD);
    if (!sd) return;
    sd->dataContent = std::to_string(capacity) + " MB";
    sd->isWarn = capacity <= kSDCardLowCapacity || state != 0;
    reloadTable();
}

std::string ZYRCheckListView::rcModeStringWithMode(int mode) {
    switch (mode) {
        case 1: return text("ZYR_RCMode_Type_Japanese");
        case 2: return text("ZYR_RCMode_Type_USA");
        case 3: return text("ZYR_RCMode_Type_Chinese");
        case 4: return text("rc_custom_mode");
        default: return "";
    }
}

std::string ZYRCheckListView::slaverRcModeStringWithMode(int mode) {
    return text(mode == 0 ? "rc_default_mode" : "rc_custom_mode");
}

void ZYRCheckListView::updateRCMode(std::uint8_t mode, bool master) {
    auto* item = mutableItem(kItemRCMode);
    const std::string modeText = master ? rcModeStringWithMode(mode) : slaverRcModeStringWithMode(mode);
    if (item) item->dataContent = modeText;
    if (rcMode_ != mode) {
        rcMode_ = mode;
        reloadTable();
    }
    if (master)
        if (auto channel = channelView()) channel->setControlMode(mode);
}

void ZYRCheckListView::updateRCBattery(std::uint8_t percent) {
    // Stored as received, shown clamped: the same raw value again changes nothing.
    if (rcBatteryPercent_ == percent) return;
    rcBatteryPercent_ = percent;
    const int shown = std::min<int>(percent, 100);
    if (auto* item = mutableItem(kItemRCBattery)) {
        item->isWarn = shown <= kRCBatteryLow;
        item->dataContent = percentText(shown);
    }
    reloadTable();
}

void ZYRCheckListView::updateBatteryTemperatureWithZYRCenterPushBatteryCommonInfoStruct(
    ZYRCenterPushBatteryCommonInfoStruct info) {
    ZYR_ASSERT_MAIN_THREAD();
    auto* item = mutableItem(kItemBatteryTemperature);
    if (!item) return;
    const bool warn = info.state.firstLevelOverheating();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f˚C", info.temperatureCelsius());
    // Reloaded on a change only: a reload mid-tap drops the tap.
    if (item->isWarn == warn && item->dataContent == buf) return;
    item->isWarn = warn;
    item->dataContent = buf;
    reloadTable();
}

// ---------------------------------------------------------------- summary

void ZYRCheckListView::modelManagerDidCheckStateChanged(ZYRStatusModelManager* manager, const ZYRModuleStateDictionary& states) {
    mAllModuleState_ = states;
    std::vector<std::string> texts;
    bool hasError = false;
    for (const auto& [type, state] : states) {
        if (!state) continue;
        if (const auto& list = state->localizedErrorList()) texts.insert(texts.end(), list->begin(), list->end());
        hasError = state->hasError() || hasError;
    }
    if (!mVersionCompareResult_.empty()) {
        for (const auto& [module, message] : mVersionCompareResult_) texts.push_back(message);
        hasError = true;
    }
    if (auto page = selfTestView()) page->updateViewWithDatas(texts);
    if (hasError != mModuleHasError_ || !manager) {
        mModuleHasError_ = hasError;
        reloadTable();
    }
}

void ZYRCheckListView::versionLogicDidCheckVersionCompleted() {
    auto versions = ZYRVersionCheckSource::shared();
    mVersionCompareResult_ = versions ? versions->versionCompareResult() : std::map<std::string, std::string>{};
    modelManagerDidCheckStateChanged(nullptr, mAllModuleState_ ? *mAllModuleState_ : ZYRModuleStateDictionary{});
}

// ---------------------------------------------------------------- table

int ZYRCheckListView::numberOfSectionsInTableView(ui::TableView&) { return static_cast<int>(checkItems_.size()); }

int ZYRCheckListView::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    if (section < 0 || section >= static_cast<int>(checkItems_.size())) return 0;
    int rows = static_cast<int>(checkItems_[static_cast<std::size_t>(section)].size());
    // The last row of the last section belongs to the second family only.
    const bool last = section + 1 == static_cast<int>(checkItems_.size());
    if (last && rows > 0 && !std::dynamic_pointer_cast<ZYROrivane1>(ZYRProductManager::currentProduct())) --rows;
    return rows;
}

double ZYRCheckListView::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) { return kRowHeight; }

double ZYRCheckListView::tableViewHeightForHeaderInSection(ui::TableView&, int section) {
    return section == 0 ? kFirstHeaderHeight : kHeaderHeight;
}

double ZYRCheckListView::tableViewHeightForFooterInSection(ui::TableView&, int) { return 0; }

void ZYRCheckListView::tableViewWillDisplayCell(ui::TableView& tv, ui::TableViewCell& cell, const ui::IndexPath& ip) {
    ZYRTableKit::roundedTableView(tv, cell, ip, kRowBackground);
}

std::shared_ptr<ui::TableViewCell> ZYRCheckListView::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                  const ui::IndexPath& ip) {
    const bool valid = ip.section >= 0 && ip.section < static_cast<int>(checkItems_.size()) && ip.row >= 0 &&
                       ip.row < static_cast<int>(checkItems_[static_cast<std::size_t>(ip.section)].size());
    if (!valid) return std::make_shared<ui::TableViewCell>();
    const ZYRCheckItem& item = checkItems_[static_cast<std::size_t>(ip.section)][static_cast<std::size_t>(ip.row)];
    std::weak_ptr<ZYRCheckListView> weak = selfList();

    if (ip.section == 0 && item.title == text(kTitleSelfTest)) {
        auto cell = std::dynamic_pointer_cast<ZYRCheckListSelfCheckingCell>(table.dequeueReusableCell(kZYRCheckListSelfCheckingCell));
        if (!cell) cell = std::make_shared<ZYRCheckListSelfCheckingCell>();
        if (auto icon = cell->iconImageView()) icon->setImage(item.icon);
        if (auto title = cell->titleLabel()) title->setText(item.title);
        auto versions = ZYRVersionCheckSource::shared();
        if (versions && versions->isAllVersionChecked()) cell->showVersionOk(!versions->firmwareVersionExpired());
        cell->setAccessoryType(mModuleHasError_ ? ui::TableViewCellAccessoryType::DisclosureIndicator
                                                : ui::TableViewCellAccessoryType::None);
        cell->setUserInteractionEnabled(mModuleHasError_);
        cell->showUpgradeLabel(false, mModuleHasError_);
        return cell;
    }
    if (ip.section == 1 && item.title == text(kTitleCompass)) {
        auto cell = std::dynamic_pointer_cast<ZYRCheckListCompassCell>(table.dequeueReusableCell(kZYRCheckListCompassCell));
        if (!cell) cell = std::make_shared<ZYRCheckListCompassCell>();
        if (auto icon = cell->iconImageView()) icon->setImage(item.icon);
        if (auto title = cell->titleLabel()) title->setText(item.title);
        auto data = cell->dataLabel();
        auto status = cell->statusLabel();
        if (data) data->setText(item.dataContent);
        if (status) status->setText(item.dataContent);
        setHiddenIf(cell->seperatorLineView(), false);
        if (status && currentLanguage() == ZYRLanguageJapanese && UIDeviceZYRUIKit::currentScreen() != ZYRScreenTypeIPad &&
            !cell->isJapaneseWidened()) {
            ui::Rect f = status->frame();
            status->setFrame(ui::Rect(f.x() - kJapaneseStatusWiden, f.y(), f.width() + kJapaneseStatusWiden, f.height()));
            cell->setJapaneseWidened(true);
        }
        setHiddenIf(cell->calibrateButton(), item.dataContent.empty());
        setHiddenIf(cell->errorView(), !item.isWarn);
        setHiddenIf(status, item.isWarn);
        if (data) data->setTextColor(item.isWarn ? kWarnColor : ui::Color::white());
        cell->setCalibrateBlock([weak] {
            if (auto self = weak.lock()) self->showAlert(ZYRCheckListAlertCompassCalibration);
        });
        cell->setQuestionMarkBlock([weak] {
            if (auto self = weak.lock()) self->showAlert(ZYRCheckListAlertCompassHelp);
        });
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        cell->setUserInteractionEnabled(true);
        return cell;
    }
    if (ip.section == 1 && item.title == text(kTitleSD)) {
        auto cell = std::dynamic_pointer_cast<ZYRCheckListSDCardCell>(table.dequeueReusableCell(kZYRCheckListSDCardCell));
        if (!cell) cell = std::make_shared<ZYRCheckListSDCardCell>();
        if (auto icon = cell->iconImageView()) icon->setImage(item.icon);
        if (auto title = cell->titleLabel()) title->setText(item.title);
        setHiddenIf(cell->seperatorLineView(), true);
        if (auto capacity = cell->sdCardCapacity()) capacity->setTextColor(ui::Color::white());
        auto status = cell->sdStatusLabel();
        if (item.isWarn) {
            setHiddenIf(cell->normalStatusView(), true);
            if (status) {
                status->setHidden(false);
                status->setTextColor(kWarnColor);
                // A card short of space is in state 0, whose text reads "normal": it shows its free space.
                const std::uint8_t state = sdCardState_.value_or(0);
                status->setText(state != 0 ? stringWithSDState(state, true) : item.dataContent);
            }
        } else {
            setHiddenIf(status, true);
            setHiddenIf(cell->normalStatusView(), false);
            cell->updateNormalStatusViewWithText(item.dataContent);
        }
        cell->setFormatSDCardBlock([weak] {
            if (auto self = weak.lock()) self->showAlert(ZYRCheckListAlertFormat);
        });
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        cell->setUserInteractionEnabled(true);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<ZYRCheckListSimpleCell>(table.dequeueReusableCell(kZYRCheckListSimpleCell));
    if (!cell) cell = std::make_shared<ZYRCheckListSimpleCell>();
    if (auto icon = cell->iconImageView()) icon->setImage(item.icon);
    auto title = cell->titleLabel();
    auto button = cell->buttonLabel();
    auto indicator = cell->indicatorImageView();
    if (title) title->setText(item.title);
    if (auto data = cell->dataLabel()) {
        data->setText(item.dataContent);
        data->setTextColor(item.isWarn ? kWarnColor : ui::Color::white());
    }
    setHiddenIf(cell->seperatorLineView(), ip.row + 1 == table.numberOfRowsInSection(ip.section));
    if (item.canClick) {
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Default);
        cell->setUserInteractionEnabled(true);
        setHiddenIf(indicator, !item.needAccessory);
        setHiddenIf(title, !item.needAccessory);
        setHiddenIf(button, item.needAccessory);
        if (button && !item.needAccessory) button->setText(item.title);
    } else {
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        cell->setUserInteractionEnabled(false);
        cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
        setHiddenIf(indicator, true);
        setHiddenIf(button, true);
        setHiddenIf(title, false);
    }
    return cell;
}

void ZYRCheckListView::tableViewDidSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    tv.deselectRowAtIndexPath(ip, true);
    if (ip.section < 0 || ip.section >= static_cast<int>(checkItems_.size()) || ip.row < 0 ||
        ip.row >= static_cast<int>(checkItems_[static_cast<std::size_t>(ip.section)].size()))
        return;
    // The row is known by the title its cell shows.
    const std::string title = checkItems_[static_cast<std::size_t>(ip.section)][static_cast<std::size_t>(ip.row)].title;
    if (title == text(kTitleRCMode)) {
        analytics::logEvent("FPV_AircraftState_Button_RCMode");
        if (ZYRRCLogic::sharedInstance()->rcType() == 0) pushView(channelView(), text("rc_master_stick_mode"));
        else pushView(slaverChannelView(), text("rc_slaver_stick_mode"));
    } else if (title == text(kTitleModuleCheck)) {
        if (auto page = moduelStatusView())
            if (auto list = page->listView()) list->reloadData();
        pushView(moduelStatusView(), text(kTitleModuleCheck));
    } else if (title == text(kTitleSelfTest)) {
        pushView(selfTestView(), text(kTitleSelfTest));
    } else if (title == text(kTitleExitPackMode)) {
        auto pm = ZYRPackManager::sharedInstance();
        pm->cancelPackWithFliter(ZYRMCFunctionControlPack::packModeFilter());
        pm->sendPack(ZYRMCFunctionControlPack::packWithType(FunctionControlLeaveTravelMode), nullptr);
    }
}
