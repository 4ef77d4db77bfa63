#include "remotepanels/ZYRRadioSignalView.h"

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "analytics/Analytics.h"
#include "preferences/ZYRAppSettings.h"
#include "flightkit/ZYROsdTopBarCells.h"
#include "flightkit/ZYROsdTopBarPickupCell.h"
#include "flightkit/ZYROsdTopBarSelectCell.h"
#include "flightkit/ZYROsdTopBarSliderCell.h"
#include "flightkit/ZYROsdTopBarSwitchCell.h"
#include "fnd/Format.h"
#include "fnd/NotificationCenter.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/product/ZYROrivane1.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRCustomFunctionNotifications.h"
#include "remote/ZYRRCLogic.h"
#include "remote/ZYRRadioLogic.h"
#include "remotepanels/ZYRRadioSignalViewCell.h"
#include "ui/ClassRegistry.h"
#include "ui/Strings.h"

namespace {

enum RadioSection : int { RadioSectionMode = 0, RadioSectionChannel = 1, RadioSectionVideo = 2 };
// The custom channel's default quality: "6Mbps(2km)".
constexpr unsigned kCustomChannelMCS = 2;

std::string radioText(const char* key) { return ui::localizedString(key); }

bool isOrivane() { return std::dynamic_pointer_cast<ZYROrivane1>(ZYRProductManager::currentProduct()) != nullptr; }

bool isPadScreen() { return UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad; }

// No channel reported (or one past the list): nothing is chosen.
void showChannel(ZYRPullDownView& list, std::uint32_t channel) {
    if (channel < list.items().size()) list.setSelectedIndex(channel);
    else list.clearSelection();
}

}  // namespace

ZYRRadioSignalView::~ZYRRadioSignalView() { ZYRDataManager::stopAutoRefreshForTarget(this); }

std::weak_ptr<ZYRRadioSignalView> ZYRRadioSignalView::weakSelf() {
    return std::dynamic_pointer_cast<ZYRRadioSignalView>(weak_from_this().lock());
}

void ZYRRadioSignalView::registerOutlets(ui::OutletRegistry& outlets) {
    ZYROsdParamSettingView::registerOutlets(outlets);
    outlets.outlet("settingTableView", settingTableView_);
}

std::vector<std::string> ZYRRadioSignalView::qualityItems(unsigned unit) {
    if (unit == 0) return {"4Mbps(1.86mi)", "6Mbps(1.24mi)", "8Mbps(0.93mi)", "10Mbps(0.43mi)"};
    return {"4Mbps(3km)", "6Mbps(2km)", "8Mbps(1.5km)", "10Mbps(0.7km)"};
}

std::vector<std::string> ZYRRadioSignalView::channelItems() {
    std::vector<std::string> items;
    const std::string name = radioText("radio_channel");
    for (int n = 1; n <= kZYRRadioChannelCount; ++n) items.push_back(fnd::format("%@ %d", name, n));
    return items;
}

void ZYRRadioSignalView::viewDidInit() {
    analytics::logEvent("FPV_ImageTransmissionSettings");
    ZYROsdParamSettingView::viewDidInit();
    setTopbarElement(kZYRTopbarElementRadioSetting);
    if (auto title = topBarTitle()) title->setText(radioText("radio_settings"));
    isAuto_ = true;
    channel_ = kZYRRadioNoChannel;
    mcs_ = 0;
    isHDMIDisplayOSD_ = isDualOutput_ = isMetric_ = false;
    unit_ = 1;
    auto self = weakSelf().lock();
    if (auto table = settingTableView()) {
        ZYRRegisterOsdTopBarCellClasses();
        ZYRTableKit::registerZYRCellClasses(*table, {kZYROsdTopBarSelectCell, kZYRRadioSignalViewCell,
                                                     kZYROsdTopBarPickupCell, kZYROsdTopBarSwitchCell,
                                                     kZYROsdTopBarSliderCell});
        table->setBackgroundColor(ui::Color::clear());
        table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
        table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
        table->setCanCancelContentTouches(false);
        if (!rootView()) setRootView(table);
        table->reloadData();
    }
    bindData();

    auto& centre = fnd::NotificationCenter::defaultCenter();
    auto weak = weakSelf();
    auto reload = [weak](const fnd::Notification&) {
        if (auto s = weak.lock()) s->reloadData();
    };
    // The link posts on its own thread; the reads and the table belong to the main one.
    observations_.push_back(centre.addObserver(
        ZYRServiceNotificationSuccess,
        [weak](const fnd::Notification&) {
            if (auto s = weak.lock()) s->syncData();
        },
        fnd::Delivery::MainQueue));
    observations_.push_back(centre.addObserver(kZYRRCTypeChangeNotification, reload, fnd::Delivery::MainQueue));
    observations_.push_back(centre.addObserver(kZYRProductChangeNotification, reload, fnd::Delivery::MainQueue));
}

void ZYRRadioSignalView::bindData() {
    auto target = weak_from_this().lock();
    if (!target) return;
    auto weak = weakSelf();
    auto watch = [&](const char* name, void (*apply)(ZYRRadioSignalView&, const fnd::Value&)) {
        ZYRDataManager::autoRefreshByName(name, target, [weak, apply](const std::shared_ptr<ZYRParamValue>& v, ParamState) {
            auto self = weak.lock();
            if (self && v && v->isInit()) apply(*self, v->numberValue());
        });
    };
    watch(kParam_OFDM_IsAuto, [](ZYRRadioSignalView& s, const fnd::Value& v) { s.setIsAuto(v.toBool()); });
    watch(kParam_OFDM_Channel,
          [](ZYRRadioSignalView& s, const fnd::Value& v) { s.setChannel(static_cast<std::uint8_t>(v.toUInt())); });
    watch(kParam_OFDM_MCS, [](ZYRRadioSignalView& s, const fnd::Value& v) { s.setMcs(static_cast<std::uint8_t>(v.toUInt())); });
    watch(kParam_DM368_DualOutput, [](ZYRRadioSignalView& s, const fnd::Value& v) { s.setIsDualOutput(v.toBool()); });
    watch(kParam_DM368_IsDisplayOsd, [](ZYRRadioSignalView& s, const fnd::Value& v) { s.setIsHDMIDisplayOSD(v.toBool()); });
    watch(kParam_DM368_IsMetric, [](ZYRRadioSignalView& s, const fnd::Value& v) { s.setIsMetric(v.toBool()); });
    ZYRAppSettings::instance()->addObserver(target, [weak](unsigned) {
        if (auto s = weak.lock()) s->reloadData();
    });
}

void ZYRRadioSignalView::syncData() {
    auto target = weak_from_this().lock();
    for (const char* name : {kParam_OFDM_IsAuto, kParam_OFDM_Channel, kParam_OFDM_MCS, kParam_DM368_DualOutput,
                             kParam_DM368_IsDisplayOsd, kParam_DM368_IsMetric})
        ZYRDataManager::readByName(name, target, nullptr);
}

void ZYRRadioSignalView::setIsShow(bool show, bool animated) {
    if (show == isShow()) return;
    ZYROsdParamSettingView::setIsShow(show, animated);
    if (show) syncData();
    ZYRRadioLogic::sharedInstance()->controlRssiPush(show);
}

void ZYRRadioSignalView::reloadData() {
    if (auto table = settingTableView()) table->reloadData();
}

bool ZYRRadioSignalView::isSlave() {
    auto rc = ZYRRCLogic::sharedInstance();
    return rc->isSlaverFuncOpen() && rc->rcType() == 1;
}

// ---- Mirrors

std::shared_ptr<ui::TableViewCell> ZYRRadioSignalView::visibleCell(int section, int row) {
    auto table = settingTableView();
    return table ? table->cellForRowAtIndexPath({section, row}) : nullptr;
}

void ZYRRadioSignalView::setIsAuto(bool on) {
    isAuto_ = on;
    if (!isSlave()) reloadData();
}

void ZYRRadioSignalView::setChannel(std::uint32_t channel) {
    channel_ = channel;
    if (isSlave()) return;
    if (auto cell = std::dynamic_pointer_cast<ZYROsdTopBarPickupCell>(visibleCell(RadioSectionChannel, 1)))
        if (auto list = cell->pullDownView()) showChannel(*list, channel_);
}

void ZYRRadioSignalView::setMcs(std::uint32_t mcs) {
    mcs_ = mcs;
    std::uint32_t index = 0;
    if (mcs == 0) ZYRRadioLogic::sharedInstance()->setRadioMCS(1);
    else index = mcs - 1;
    if (isSlave()) return;
    if (auto cell = std::dynamic_pointer_cast<ZYROsdTopBarSliderCell>(visibleCell(RadioSectionChannel, 2)))
        cell->setSelectedIndex(index);
}

int ZYRRadioSignalView::videoOutputSection() const { return isSlave() ? RadioSectionMode : RadioSectionVideo; }

void ZYRRadioSignalView::setSwitchRow(int row, bool on) {
    if (isSlave()) return;
    if (auto cell = std::dynamic_pointer_cast<ZYROsdTopBarSwitchCell>(visibleCell(videoOutputSection(), row)))
        cell->setIsSwitchOn(on);
}

void ZYRRadioSignalView::setIsDualOutput(bool on) {
    isDualOutput_ = on;
    setSwitchRow(0, on);
}

void ZYRRadioSignalView::setIsHDMIDisplayOSD(bool on) {
    isHDMIDisplayOSD_ = on;
    setSwitchRow(1, on);
}

void ZYRRadioSignalView::setIsMetric(bool on) {
    isMetric_ = on;
    setSwitchRow(2, on);
}

// ---- Rows

ZYRRadioSignalView::Row ZYRRadioSignalView::rowAt(int section, int row) const {
    static constexpr Row kVideo[] = {Row::DualOutput, Row::HDMIDisplayOSD, Row::Metric};
    static constexpr Row kChannel[] = {Row::Chart, Row::ChannelList, Row::Quality};
    const bool slave = isSlave();
    if (row < 0) return Row::None;
    if (section == RadioSectionMode) {
        if (slave) return row < 3 ? kVideo[row] : Row::None;
        return row == 0 ? Row::ChannelMode : Row::None;
    }
    if (section == RadioSectionChannel && !(slave && isOrivane())) return row < (isAuto_ ? 1 : 3) ? kChannel[row] : Row::None;
    if (section == RadioSectionVideo && isOrivane() && !slave) return row < 3 ? kVideo[row] : Row::None;
    return Row::None;
}

int ZYRRadioSignalView::numberOfSectionsInTableView(ui::TableView&) {
    if (!isOrivane()) return 2;
    return isSlave() ? 1 : 3;
}

int ZYRRadioSignalView::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    int n = 0;
    while (rowAt(section, n) != Row::None) ++n;
    return n;
}

std::shared_ptr<ui::TableViewCell> ZYRRadioSignalView::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                    const ui::IndexPath& ip) {
    auto weak = weakSelf();
    auto switchRow = [&](const char* title, bool on, void (ZYRRadioSignalView::*action)(bool)) {
        auto cell = std::dynamic_pointer_cast<ZYROsdTopBarSwitchCell>(table.dequeueReusableCell(kZYROsdTopBarSwitchCell));
        if (!cell) return std::shared_ptr<ui::TableViewCell>();
        if (auto label = cell->titleLabel()) label->setText(radioText(title));
        cell->setIsSwitchOn(on);
        cell->setSwitchCompletion([weak, action](bool value) {
            if (auto self = weak.lock()) ((*self).*action)(value);
        });
        return std::static_pointer_cast<ui::TableViewCell>(cell);
    };
    std::shared_ptr<ui::TableViewCell> cell;
    switch (rowAt(ip.section, ip.row)) {
    case Row::ChannelMode:
        if (auto c = std::dynamic_pointer_cast<ZYROsdTopBarSelectCell>(table.dequeueReusableCell(kZYROsdTopBarSelectCell))) {
            if (auto l = c->title()) l->setText(radioText("radio_channel"));
            if (auto l = c->firstLabel()) l->setText(radioText("radio_channel_auto"));
            if (auto l = c->secondLabel()) l->setText(radioText("radio_channel_custom"));
            c->setSelectedIndex(isAuto_ ? 0 : 1);
            c->setSelectCompletion([weak](std::uint32_t index) {
                if (auto self = weak.lock()) self->selectChannelMode(index);
            });
            cell = c;
        }
        break;
    case Row::Chart:
        if (auto c = std::dynamic_pointer_cast<ZYRRadioSignalViewCell>(table.dequeueReusableCell(kZYRRadioSignalViewCell))) {
            if (auto chart = c->snrView()) chart->setShowIllegalPoints(!isAuto_);
            cell = c;
        }
        break;
    case Row::ChannelList:
        if (auto c = std::dynamic_pointer_cast<ZYROsdTopBarPickupCell>(table.dequeueReusableCell(kZYROsdTopBarPickupCell))) {
            auto list = c->pullDownView();
            if (list && list->items().empty()) c->setPickupList(channelItems());
            if (list) {
                list->setIsDroped(false);
                showChannel(*list, channel_);
                std::weak_ptr<ui::TableViewCell> weakCell = c;
                list->setPullDownCompletion([weakCell] {
                    // The opened list draws over the rows below.
                    auto row = weakCell.lock();
                    if (!row) return;
                    if (auto parent = row->superview()) {
                        parent->bringSubviewToFront(row.get());
                        if (auto grand = parent->superview()) grand->bringSubviewToFront(parent.get());
                    }
                });
            }
            c->setLabelText(radioText("radio_select_channel"));
            c->setSelectChannelCompletion([weak](std::uint32_t index) {
                if (auto self = weak.lock()) self->selectChannel(index);
            });
            cell = c;
        }
        break;
    case Row::Quality:
        if (auto c = std::dynamic_pointer_cast<ZYROsdTopBarSliderCell>(table.dequeueReusableCell(kZYROsdTopBarSliderCell))) {
            if (auto l = c->titleLabel()) l->setText(radioText("radio_select_mcs"));
            const int appUnit = static_cast<int>(ZYRAppSettings::instance()->unit());
            if (appUnit != unit_ || c->items().empty()) {
                c->setItems(qualityItems(static_cast<unsigned>(appUnit)));
                unit_ = appUnit;
            }
            c->setSelectedIndex(mcs_ >= 1 ? mcs_ - 1 : 0);
            c->setSelectCompletion([weak](std::uint32_t index) {
                if (auto self = weak.lock()) self->selectQuality(index);
            });
            cell = c;
        }
        break;
    case Row::DualOutput: cell = switchRow("radio_hdmi_double", isDualOutput_, &ZYRRadioSignalView::switchDualOutput); break;
    case Row::HDMIDisplayOSD:
        cell = switchRow("radio_hdmi_osd", isHDMIDisplayOSD_, &ZYRRadioSignalView::switchHDMIDisplayOSD);
        break;
    case Row::Metric: cell = switchRow("radio_hdmi_metric", isMetric_, &ZYRRadioSignalView::switchMetric); break;
    case Row::None: break;
    }
    if (cell) cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    // A layout that failed: an empty row, never a null one.
    if (!cell) cell = table.dequeueReusableCell(kZYROsdTopBarSwitchCell, ip);
    return cell;
}

double ZYRRadioSignalView::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    switch (rowAt(ip.section, ip.row)) {
    case Row::Chart: return isPadScreen() ? kZYRRadioChartRowHeightPad : kZYRRadioChartRowHeight;
    case Row::Quality: return kZYRRadioQualityRowHeight;
    default: return kZYRRadioRowHeight;
    }
}

double ZYRRadioSignalView::tableViewHeightForHeaderInSection(ui::TableView&, int) { return kZYRRadioHeaderHeight; }

double ZYRRadioSignalView::tableViewHeightForFooterInSection(ui::TableView&, int) { return kZYRRadioFooterHeight; }

void ZYRRadioSignalView::tableViewWillDisplayCell(ui::TableView& table, ui::TableViewCell& cell, const ui::IndexPath& ip) {
    ZYRTableKit::roundedTableView(table, cell, ip, ui::Color(0, 0, 0, 0.5));
}

// ---- Actions

void ZYRRadioSignalView::write(const char* name, const fnd::Value& value) {
    ZYRDataManager::writeByName(name, value, weak_from_this().lock(), nullptr);
}

void ZYRRadioSignalView::selectChannelMode(std::uint32_t index) {
    if (index == 0) {
        analytics::logEvent("FPV_ImageTransmissionSettings_Channel_Button_Auto");
        write(kParam_OFDM_IsAuto, fnd::Value(1));
        return;
    }
    analytics::logEvent("FPV_ImageTransmissionSettings_Channel_Button_Custom");
    auto alert = std::make_shared<ui::AlertView>(radioText("radio_channel_custom_warning_title"),
                                                 radioText("radio_channel_custom_warning"),
                                                 std::dynamic_pointer_cast<ui::AlertViewDelegate>(weakSelf().lock()),
                                                 radioText("disagree"), std::vector<std::string>{radioText("agree")});
    alert->setTag(kZYRRadioCustomChannelAlertTag);
    alert->show();
}

void ZYRRadioSignalView::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    if (alert.tag() != kZYRRadioCustomChannelAlertTag) return;
    if (buttonIndex == 0) {
        setIsAuto(true);
        return;
    }
    write(kParam_OFDM_IsAuto, fnd::Value(0));
    ZYRRadioLogic::sharedInstance()->setRadioMCS(kCustomChannelMCS);
}

void ZYRRadioSignalView::selectChannel(std::uint32_t index) {
    analytics::logEvent("FPV_ImageTransmissionSettings_PullDownView_SelectChannel");
    write(kParam_OFDM_Channel, fnd::Value(static_cast<unsigned long long>(index)));
}

void ZYRRadioSignalView::selectQuality(std::uint32_t index) {
    analytics::logEvent("FPV_ImageTransmissionSettings_Slider_ImageTransmissionQuality");
    ZYRRadioLogic::sharedInstance()->setRadioMCS(index + 1);
}

void ZYRRadioSignalView::switchDualOutput(bool on) {
    analytics::logEvent(on ? "FPV_ImageTransmissionSettings_Switcher_DualOutput_ON"
                           : "FPV_ImageTransmissionSettings_Switcher_DualOutput_OFF");
    ZYRRadioLogic::sharedInstance()->setDualOutput(on);
    write(kParam_DM368_DualOutput, fnd::Value(on));
}

void ZYRRadioSignalView::switchHDMIDisplayOSD(bool on) {
    analytics::logEvent(on ? "FPV_ImageTransmissionSettings_Switcher_DisplayOSDOnHDMIOutput_ON"
                           : "FPV_ImageTransmissionSettings_Switcher_DisplayOSDOnHDMIOutput_OFF");
    write(kParam_DM368_IsDisplayOsd, fnd::Value(on));
}

void ZYRRadioSignalView::switchMetric(bool on) { write(kParam_DM368_IsMetric, fnd::Value(on)); }
