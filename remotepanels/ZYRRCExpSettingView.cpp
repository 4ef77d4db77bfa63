/*
 * Keeps one settings row in step with two flight-controller parameters and the live stick
 * positions. Reported values come in through the parameter subscriptions, are stored as whole
 * hundredths and go to a visible cell as fractions; configureRow replays the stored state when a
 * cell is made ready. Edits run the other way, from the cell's blocks through write to the
 * parameter store. Setup needs an object already owned by a shared_ptr, which is why create calls
 * setDefaults after construction.
 */
#include "remotepanels/ZYRRCExpSettingView.h"

#include <any>

#include "ZYRWidget/ZYRUIKit.h"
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

// The parameter's default in whole hundredths, or 0 when the store has no entry under that name.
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
    // The table helper needs a shared pointer to this page. Inside a constructor weak_from_this is
    // still empty, so a call from there would return without setting up.
    auto self = std::dynamic_pointer_cast<ZYRRCExpSettingView>(weak_from_this().lock());
    if (!self || setUp_) return;
    setUp_ = true;
    setBackgroundColor(ui::Color::clear());
    setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    connectionObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        kZYRDeviceConnectionNotification, [this](const fnd::Notification& n) { receiveDeviceConnection(n); },
        fnd::Delivery::MainQueue);

    // Defaults go in before the subscriptions, so that a reported value replaces the default and
    // not the reverse.
    throttleExpValue_ = defaultOf(kThrottleExp);
    yawExpValue_ = defaultOf(kYawExp);
    throttleCurrentPoint_ = yawCurrentPoint_ = 0.5f;
    throttleRefresh_ = ZYRDataManager::autoRefreshByName(kThrottleExp, [this](const ZYRDataManager::ValuePtr& v, ParamState) {
        // A value the store has not initialised yet is passed over, and the page keeps what it
        // holds.
        if (v && v->isInit()) setThrottleExpValue(static_cast<std::int16_t>(v->numberValue().toInt()));
    });
    yawRefresh_ = ZYRDataManager::autoRefreshByName(kYawExp, [this](const ZYRDataManager::ValuePtr& v, ParamState) {
        if (v && v->isInit()) setYawExpValue(static_cast<std::int16_t>(v->numberValue().toInt()));
    });
    auto row = ZYRSettingsRow::custom(kZYRRCExpSettingCell,
                                      [this](ui::TableViewCell& cell) {
                                          if (auto* exp = dynamic_cast<ZYRRCExpSettingCell*>(&cell)) configureRow(*exp);
                                      })
                   .tall([] { return ZYRRCExpSettingCell::defaultCellHeight(); });
    auto section = ZYRSettingsSection::of({std::move(row)})
                       .withHeader(ZYRSettingsSectionEdge::fixed(1.5 * defaultTableHeaderHeight()))
                       .withFooter(ZYRSettingsSectionEdge::fixed(0.5 * defaultTableFooterHeight()));
    ZYRSettingsTableStyle style;
    style.extraCells = {kZYRRCExpSettingCell};
    style.fallbackCell = kZYRRCExpSettingCell;
    attachSettingsTable(self, self, {std::move(section)}, style);
    // This comes after the subscriptions, which receive the values it reads. If the controller is
    // not connected yet, receiveDeviceConnection starts the read later.
    if (ZYRProductManager::isConnectedDevice("MC")) fetchAllData();

    channelListener_ = ZYRPackManager::sharedInstance()->listenPackClass<ZYRRCPushChannelParamsPack>(
        [this](const std::shared_ptr<ZYRRCPushChannelParamsPack>& p) {
            if (!p) return;
            const RcParamData rc = p->requestRecord();
            const auto logic = ZYRRCLogic::sharedInstance();
            // The channels are looked up for every pack rather than kept, so a change of stick
            // mode takes effect with the next pack.
            const int throttle = logic->channelForType(kThrottleFunction);
            const int yaw = logic->channelForType(kYawFunction);
            // Only 0 to 3 are accepted as an index; for another answer, such as a negative one,
            // the marker stays where it was.
            if (throttle >= 0 && throttle < 4) setThrottleCurrentPoint(rcChannelFraction(rc.channels[throttle]));
            if (yaw >= 0 && yaw < 4) setYawCurrentPoint(rcChannelFraction(rc.channels[yaw]));
        });
}

void ZYRRCExpSettingView::fetchAllData() {
    expRead_ = ZYRDataManager::readByNameArray({kYawExp, kThrottleExp}, nullptr);
}

void ZYRRCExpSettingView::receiveDeviceConnection(const fnd::Notification& note) {
    // The pointer form of any_cast gives null instead of throwing when the object is not a string.
    // A notification for another device or for a disconnection starts no read.
    const auto* name = std::any_cast<std::string>(&note.object);
    if (name && *name == "MC" && note.userInfo["isConnected"].toBool()) fetchAllData();
}

std::shared_ptr<ZYRRCExpSettingCell> ZYRRCExpSettingView::visibleCell() const {
    // The table's only row is row 0 of section 0; with no cell there the cast gives null, and
    // callers skip the update.
    return std::dynamic_pointer_cast<ZYRRCExpSettingCell>(cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
}

void ZYRRCExpSettingView::setThrottleExpValue(std::int16_t value) {
    throttleExpValue_ = value;
    // A stored 53 is shown as 0.53. With the row off screen only the stored number changes, and
    // configureRow shows it later.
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
    // The page's stored number is left alone here: the subscription brings the new one once the
    // store reports it.
    ZYRDataManager::writeByName(param, fnd::Value(static_cast<int>(hundredths)), paramTarget_, nullptr);
}

std::shared_ptr<ZYRTextField> ZYRRCExpSettingView::activityTextField() const {
    return std::dynamic_pointer_cast<ZYRTextField>(editedSettingsField());
}

// ---- the row

void ZYRRCExpSettingView::configureRow(ZYRRCExpSettingCell& cell) {
    if (auto l = cell.throttleExpLabel()) l->setText(ui::localizedString("rc_throttle_exp_curve"));
    if (auto l = cell.yawExpLabel()) l->setText(ui::localizedString("rc_yaw_exp_curve"));
    cell.setCurrentThrottleExpValue(static_cast<float>(throttleExpValue_ * 0.01));
    cell.setCurrentYawExpValue(static_cast<float>(yawExpValue_ * 0.01));
    // A finger on a curve shapes it; the page scrolls from anywhere else.
    if (const auto& scroll = panGestureRecognizer())
        for (const auto& curve : {cell.throttleExpView(), cell.yawExpView()})
            if (curve) scroll->requireGestureRecognizerToFail(curve->panGestureRecognizer());
    cell.setCurrentThrottleRCPoint(throttleCurrentPoint_);
    cell.setCurrentYawRCPoint(yawCurrentPoint_);
    // The cell may outlive the page that configured it. This token expires with paramTarget_, and
    // each block tests it before using the raw this pointer.
    std::weak_ptr<int> alive = paramTarget_;
    cell.setSetThrottleExpValue([this, alive](float v) {
        if (alive.lock()) write(kThrottleExp, v);
    });
    cell.setSetYawExpValue([this, alive](float v) {
        if (alive.lock()) write(kYawExp, v);
    });
    cell.setNotifyTextFieldEvent([this, alive](ZYRTextField& field, ZYRTextFieldEvent code) {
        if (!alive.lock()) return;
        // Only the begin event records the field; every other event code clears it.
        setEditedSettingsField(code == ZYRTextFieldEventBegin ? std::dynamic_pointer_cast<ui::View>(field.weak_from_this().lock())
                                                              : nullptr);
    });
}
