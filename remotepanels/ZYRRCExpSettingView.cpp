#include "remotepanels/ZYRRCExpSettingView.h"

#include <any>
#include <tuple>

#include "ZYRWidget/ZYRUIKit.h"
#include "flightkit/ZYRKeyboardAvoidance.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRRCLogic.h"
#include "remotepanels/ZYRRCExpSettingCell.h"
#include "remotepanels/ZYRRCPageRules.h"
#include "ui/Strings.h"

namespace {

constexpr const char* kThrottleExp = kParam_MC_g_config_control_thr_exp_mid_point_0;
constexpr const char* kYawExp = kParam_MC_g_config_control_yaw_exp_mid_point_0;
// Stick functions 3 (throttle) and 4 (yaw).
constexpr int kThrottleFunction = 3, kYawFunction = 4;

std::int16_t defaultOf(const char* param) {
    auto v = ZYRDataManager::paramValueByName(param);
    return v ? static_cast<std::int16_t>(v->defaultValue().toInt()) : 0;
}

}  // namespace

ZYRRCExpSettingView::ZYRRCExpSettingView() : ZYRTableView(ui::TableViewStyle::Grouped) {}

ZYRRCExpSettingView::~ZYRRCExpSettingView() = default;

std::shared_ptr<ZYRRCExpSettingView> ZYRRCExpSettingView::create() {
    auto page = std::make_shared<ZYRRCExpSettingView>();
    page->setDefaults();
    return page;
}

void ZYRRCExpSettingView::setDefaults() {
    ZYR_ASSERT_MAIN_THREAD();
    auto self = std::dynamic_pointer_cast<ZYRRCExpSettingView>(weak_from_this().lock());
    if (!self || setUp_) return;
    setUp_ = true;
    setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    setBackgroundColor(ui::Color::clear());
    setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    ZYRTableKit::registerZYRCellClass(*this, kZYRRCExpSettingCell);

    std::weak_ptr<ZYRRCExpSettingView> weak = self;
    std::tie(keyboardShowObserver_, keyboardHideObserver_) = ZYRKeyboardAvoidance::observe(
        self, [weak] { auto page = weak.lock(); return page ? std::shared_ptr<ui::View>(page->activityTextField()) : nullptr; });
    connectionObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRDeviceConnectionNotification, [this](const fnd::Notification& n) { receiveDeviceConnection(n); },
        fnd::Delivery::MainQueue);

    throttleExpValue_ = defaultOf(kThrottleExp);
    yawExpValue_ = defaultOf(kYawExp);
    throttleCurrentPoint_ = yawCurrentPoint_ = 0.5f;
    throttleRefresh_ = ZYRDataManager::autoRefreshByName(kThrottleExp, [this](const ZYRDataManager::ValuePtr& v, ParamState) {
        if (v && v->isInit()) setThrottleExpValue(static_cast<std::int16_t>(v->numberValue().toInt()));
    });
    yawRefresh_ = ZYRDataManager::autoRefreshByName(kYawExp, [this](const ZYRDataManager::ValuePtr& v, ParamState) {
        if (v && v->isInit()) setYawExpValue(static_cast<std::int16_t>(v->numberValue().toInt()));
    });
    reloadData();
    if (ZYRProductManager::isConnectedDevice("MC")) fetchAllData();

    channelListener_ = ZYRPackManager::sharedInstance()->listenPackClass<ZYRRCPushChannelParamsPack>(
        [this](const std::shared_ptr<ZYRRCPushChannelParamsPack>& p) {
            if (!p) return;
            const RcParamData rc = p->requestRecord();
            const auto logic = ZYRRCLogic::sharedInstance();
            const int throttle = logic->channelForType(kThrottleFunction);
            const int yaw = logic->channelForType(kYawFunction);
            if (throttle >= 0 && throttle < 4) setThrottleCurrentPoint(rcChannelFraction(rc.channels[throttle]));
            if (yaw >= 0 && yaw < 4) setYawCurrentPoint(rcChannelFraction(rc.channels[yaw]));
        });
}

void ZYRRCExpSettingView::fetchAllData() {
    ZYRDataManager::readByNameArray({kYawExp, kThrottleExp}, paramTarget_, nullptr);
}

void ZYRRCExpSettingView::receiveDeviceConnection(const fnd::Notification& note) {
    const auto* name = std::any_cast<std::string>(&note.object);
    if (name && *name == "MC" && note.userInfo["isConnected"].toBool()) fetchAllData();
}

std::shared_ptr<ZYRRCExpSettingCell> ZYRRCExpSettingView::visibleCell() const {
    return std::dynamic_pointer_cast<ZYRRCExpSettingCell>(cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
}

void ZYRRCExpSettingView::setThrottleExpValue(std::int16_t value) {
    throttleExpValue_ = value;
    if (auto cell = visibleCell()) cell->setCurrentThrottleExpValue(static_cast<float>(value * 0.01));
}

void ZYRRCExpSettingView::setYawExpValue(std::int16_t value) {
    yawExpValue_ = value;
    if (auto cell = visibleCell()) cell->setCurrentYawExpValue(static_cast<float>(value * 0.01));
}

void ZYRRCExpSettingView::setThrottleCurrentPoint(float point) {
    throttleCurrentPoint_ = point;
    if (auto cell = visibleCell()) cell->setCurrentThrottleRCPoint(point);
}

void ZYRRCExpSettingView::setYawCurrentPoint(float point) {
    yawCurrentPoint_ = point;
    if (auto cell = visibleCell()) cell->setCurrentYawRCPoint(point);
}

void ZYRRCExpSettingView::write(const char* param, float value) {
    // Whole hundredths with a tolerance: a typed 0.53 is 53, never 52.
    const auto hundredths = static_cast<std::int16_t>(zyrHundredths(value));
    ZYRDataManager::writeByName(param, fnd::Value(static_cast<int>(hundredths)), paramTarget_, nullptr);
}

// ---- keyboard avoidance

void ZYRRCExpSettingView::keyboardWillShow(const fnd::Notification& note) {
    ZYRKeyboardAvoidance::keyboardWillShow(std::dynamic_pointer_cast<ui::ScrollView>(weak_from_this().lock()),
                                           activityTextField(), note);
}

void ZYRRCExpSettingView::keyboardWillHide(const fnd::Notification&) { ZYRKeyboardAvoidance::keyboardWillHide(*this); }

// ---- table

int ZYRRCExpSettingView::numberOfSectionsInTableView(ui::TableView&) { return 1; }

int ZYRRCExpSettingView::tableViewNumberOfRowsInSection(ui::TableView&, int) { return 1; }

double ZYRRCExpSettingView::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return ZYRRCExpSettingCell::defaultCellHeight();
}

double ZYRRCExpSettingView::tableViewHeightForHeaderInSection(ui::TableView&, int) {
    return 1.5 * defaultTableHeaderHeight();
}

double ZYRRCExpSettingView::tableViewHeightForFooterInSection(ui::TableView&, int) {
    return 0.5 * defaultTableFooterHeight();
}

void ZYRRCExpSettingView::tableViewWillDisplayCell(ui::TableView& table, ui::TableViewCell& cell,
                                                   const ui::IndexPath& ip) {
    ZYRTableKit::roundedTableView(table, cell, ip, ui::Color(0, 0, 0, 0.5));
}

std::shared_ptr<ui::TableViewCell> ZYRRCExpSettingView::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                     const ui::IndexPath& ip) {
    if (ip.section != 0 || ip.row != 0) return nullptr;
    auto cell = std::dynamic_pointer_cast<ZYRRCExpSettingCell>(table.dequeueReusableCell(kZYRRCExpSettingCell, ip));
    if (!cell) return nullptr;
    if (auto l = cell->throttleExpLabel()) l->setText(ui::localizedString("rc_throttle_exp_curve"));
    if (auto l = cell->yawExpLabel()) l->setText(ui::localizedString("rc_yaw_exp_curve"));
    cell->setCurrentThrottleExpValue(static_cast<float>(throttleExpValue_ * 0.01));
    cell->setCurrentYawExpValue(static_cast<float>(yawExpValue_ * 0.01));
    // A finger on a curve shapes it; the page scrolls from anywhere else.
    if (const auto& scroll = panGestureRecognizer())
        for (const auto& curve : {cell->throttleExpView(), cell->yawExpView()})
            if (curve) scroll->requireGestureRecognizerToFail(curve->panGestureRecognizer());
    cell->setCurrentThrottleRCPoint(throttleCurrentPoint_);
    cell->setCurrentYawRCPoint(yawCurrentPoint_);
    std::weak_ptr<int> alive = paramTarget_;
    cell->setSetThrottleExpValue([this, alive](float v) {
        if (alive.lock()) write(kThrottleExp, v);
    });
    cell->setSetYawExpValue([this, alive](float v) {
        if (alive.lock()) write(kYawExp, v);
    });
    cell->setNotifyTextFieldEvent([this, alive](ZYRTextField& field, ZYRTextFieldEvent code) {
        if (!alive.lock()) return;
        if (code == ZYRTextFieldEventBegin)
            activityTextField_ = std::dynamic_pointer_cast<ZYRTextField>(field.weak_from_this().lock());
        else
            activityTextField_.reset();
    });
    return cell;
}
