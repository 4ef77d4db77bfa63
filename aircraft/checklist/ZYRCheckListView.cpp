/*
 * Runs the check list panel between the live data, the model and the table. Listeners started by
 * setIsShow hand their data to model_, which reports whether something changed, and a change
 * reloads the table. The table methods then turn the model's row descriptions into cells. Taps go
 * back through the model, which names the action: push a page or send a command. Compass
 * calibration and card formatting pass through a confirming alert first. viewDidInit must have run
 * before the panel is shown, since it loads the model and connects the table.
 */
#include "aircraft/checklist/ZYRCheckListView.h"

#include <map>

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
#include "fnd/ThreadCheck.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRCameraCaptureCommands.h"
#include "protocol/commands/ZYRMCCommands.h"
#include "protocol/params/ZYRDataManager.h"
#include "protocol/params/ZYRParamNames.h"
#include "protocol/product/ZYROrivane1.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRControlModeRules.h"
#include "remote/ZYRRCLogic.h"
#include "remotepanels/ZYRRCSignalMasterChannelView.h"
#include "remotepanels/ZYRRCSignalSlaverChannelView.h"
#include "telemetry/ZYRFlightStateModel.h"
#include "ui/Color.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/TableViewCell.h"

namespace {
constexpr const char* kTitleModuleCheck = "check_list_module_check_title";
constexpr const char* kTitleSelfTest = "check_list_self_test_title";

constexpr ui::Color kCheckListDimming{0, 0, 0, 0.1};
constexpr ui::Color kRowBackground{0, 0, 0, 0.5};
constexpr double kRowHeight = 44, kFirstHeaderHeight = 22, kHeaderHeight = 12;
constexpr float kButtonFadeSeconds = 0.5f;
constexpr ZYRPopTransitionType kButtonTransition = ZYRPopTransitionFade;
constexpr unsigned kFormatSendOption = 1;
constexpr double kJapaneseStatusWiden = 20;

std::string text(const char* key) { return ui::localizedString(key); }

// Tells the product family by its class; with no current product the cast gives null and the
// answer is false.
bool isSecondFamily() { return std::dynamic_pointer_cast<ZYROrivane1>(ZYRProductManager::currentProduct()) != nullptr; }

ZYRCheckVersions checkedVersions() {
    auto versions = ZYRVersionCheckSource::shared();
    // Without a version source the struct's defaults stand in for the two answers.
    if (!versions) return {};
    return {versions->isAllVersionChecked(), versions->firmwareVersionExpired()};
}

// Takes null so that callers can pass an outlet accessor's result straight in.
void setHiddenIf(const std::shared_ptr<ui::View>& v, bool hidden) {
    if (v) v->setHidden(hidden);
}

// The icon and title every row starts with.
template <class Cell>
std::shared_ptr<Cell> dequeuedRow(ui::TableView& table, const char* identifier, const ZYRCheckRow& row) {
    // A reused cell still carries the look of its previous row, so the row builders below have to
    // set both the on and the off case of what they vary. An empty queue and a cell of another
    // class both give null here and lead to a new cell.
    auto cell = std::dynamic_pointer_cast<Cell>(table.dequeueReusableCell(identifier));
    if (!cell) cell = std::make_shared<Cell>();
    if (auto icon = cell->iconImageView()) icon->setImage(ui::Image::named(row.iconName));
    if (auto title = cell->titleLabel()) title->setText(row.title);
    return cell;
}
}  // namespace

ZYRCheckListView::~ZYRCheckListView() = default;

// Works only while a shared_ptr owns the panel; in the constructor or the destructor it would
// return null. viewDidInit passes the result on as delegate and data source, so the panel must be
// shared-owned by then.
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
    // The items are loaded before the table gets its data source, because reloadData below asks
    // the model for its sections and rows.
    model_ = ZYRCheckListModel{};
    model_.loadItems();
    auto me = selfList();
    if (auto versions = ZYRVersionCheckSource::shared()) versions->setDelegate(me);
    setTopbarElement(kZYRTopbarElementCheckList);
    if (auto table = checkListTableView()) {
        ZYRTableKit::registerZYRCellClasses(*table, {kZYRCheckListSimpleCell});
        // These identifiers must match the ones the row builders pass to dequeuedRow.
        for (const char* id : {kZYRCheckListCompassCell, kZYRCheckListSDCardCell, kZYRCheckListSelfCheckingCell})
            ZYRTableKit::registerZYRCellIdentifier(*table, id);
        table->setBackgroundView(nullptr);
        table->setBackgroundColor(ui::Color::clear());
        table->setContentInset(ui::EdgeInsets{});
        table->setDataSource(me);
        table->setDelegate(me);
        // popView compares the current view with this root to decide when the done button returns.
        setRootView(table);
        setCurrentView(table);
        table->reloadData();
    }
    if (auto title = topBarTitle()) title->setText(text("check_list_top_title"));
    showDoneButton();
    ZYRStatusModelManager::shareInstance()->setDelegate(me);
    if (auto save = saveButton()) save->setTitle(text("save"));
}

void ZYRCheckListView::reloadTable() {
    if (auto table = checkListTableView()) table->reloadData();
}

void ZYRCheckListView::reloadIf(bool changed) {
    // The model's apply methods return whether the shown data changed, so a push that changes
    // nothing costs no reload.
    if (changed) reloadTable();
}

// ---------------------------------------------------------------- showing

void ZYRCheckListView::setIsShow(bool show, bool animated) {
    ZYR_ASSERT_MAIN_THREAD();
    // A repeated call stops here. Otherwise a second show would insert another dimming view, and a
    // second hide would notify the delegate again.
    if (show == isShow()) return;
    ZYROsdParamSettingView::setIsShow(show, animated);
    auto parent = superview();
    if (show) {
        if (parent) {
            auto dim = std::make_shared<ui::View>(parent->bounds());
            // The tag is how the hide path finds this view again, as no member keeps it. It goes
            // below the panel so that the panel itself is not dimmed.
            dim->setTag(kZYRCheckListDimmingViewTag);
            dim->setBackgroundColor(kCheckListDimming);
            parent->insertSubviewBelow(dim, this);
        }
        startRefreshData();
        return;
    }
    if (parent)
        if (auto dim = parent->viewWithTag(kZYRCheckListDimmingViewTag)) dim->removeFromSuperview();
    // The subscriptions must end before the delegate is told, since the members may no longer
    // exist afterwards.
    stopRefreshData();
    // The delegate may release the panel: nothing after this call.
    if (auto d = delegate()) d->checkListViewHide(*this);
}

// Tests the panel's own rectangle, with the left and top edges inside and the right and bottom
// edges outside. With bounds at 0,0 and a width of 100, x 0 hits and x 100 misses.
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
    // The fade runs when the channel page is missing or hidden; otherwise just the alpha is
    // restored and the button's hidden state is left alone.
    if (!channel || channel->isHidden()) {
        ::setHidden(*done, false, kButtonTransition);
        animateAlphaTo(*done, 1.0f, kButtonFadeSeconds);
    } else {
        done->setAlpha(1.0);
    }
}

void ZYRCheckListView::pushView(const std::shared_ptr<ui::View>& view, const std::optional<std::string>& title) {
    // Hidden for each pushed page, however deep; popView brings it back at the root.
    if (auto done = doneButton()) ::setHidden(*done, true, kButtonTransition);
    ZYROsdParamSettingView::pushView(view, title);
    auto channel = channelView();
    // The save button belongs to the custom channel page alone. The cast brings both pointers to
    // the same type for the comparison.
    if (view && channel && view == std::static_pointer_cast<ui::View>(channel->masterCustomChannelView())) {
        savingCustom_ = true;
        if (auto save = saveButton()) ::setHidden(*save, false, kButtonTransition);
    }
}

void ZYRCheckListView::popView() {
    auto channel = channelView();
    // Has to be tested before the base class pops, because afterwards currentView no longer names
    // the page being left.
    if (channel && currentView() && currentView() == std::static_pointer_cast<ui::View>(channel->masterCustomChannelView())) {
        savingCustom_ = false;
        if (auto save = saveButton()) ::setHidden(*save, true, kButtonTransition);
    }
    ZYROsdParamSettingView::popView();
    // Checked after the pop, against the page now on top. Going back from the custom channel page
    // to the stick-mode page therefore leaves the done button hidden; one more step back to the
    // table shows it.
    if (currentView() && currentView() == rootView())
        if (auto done = doneButton()) ::setHidden(*done, false, kButtonTransition);
}

void ZYRCheckListView::saveChannelView() {
    analytics::logEvent("FPV_CheckListView_RCSignalView_Button_Save");
    auto channel = channelView();
    auto custom = channel ? channel->masterCustomChannelView() : nullptr;
    if (!custom) return;
    // The configuration is saved and the page closed when each function is assigned exactly once.
    // Otherwise the warning appears and the page stays open with the edits, so the user can
    // correct them.
    if (zyrControlModeHasEachFunctionOnce(custom->config())) {
        custom->saveConfig();
        popView();
        return;
    }
    // The empty delegate means that closing this alert calls nothing back.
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
        // Has a single button, in the cancel place, so closing it triggers no action.
        case ZYRCheckListAlertCompassHelp:
            message = text("check_list_compass_content_error");
            cancel = text("ok");
            break;
        case ZYRCheckListAlertFormat:
            title = text("FormatSDCard_alert");
            message = text("ConfirmFormat");
            others = {text("ok")};
            break;
        // An unknown tag shows nothing and leaves lastAlert_ as it was.
        default: return;
    }
    // The panel is the delegate here, so the answer returns to alertViewClickedButtonAtIndex.
    lastAlert_ = std::make_shared<ui::AlertView>(title, message, selfList(), cancel, others);
    lastAlert_->setTag(tag);
    lastAlert_->show();
}

// Leaves the tag unset. That is harmless to the click handler, as the single button has index 0
// and the handler returns before it reads the tag.
void ZYRCheckListView::showResultAlert(const char* titleKey, const char* messageKey) {
    lastAlert_ = std::make_shared<ui::AlertView>(text(titleKey), text(messageKey), selfList(), text("ok"));
    lastAlert_->show();
}

void ZYRCheckListView::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    // Index 0 is the cancel button and 1 the first of the others, here the confirming "ok". Adding
    // a button before it in showAlert would shift this number.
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
    // The reply can arrive after the panel is gone; the weak pointer keeps the request from
    // prolonging the panel's life and lets the handler drop out.
    std::weak_ptr<ZYRCheckListView> weak = selfList();
    ZYRPackManager::sharedInstance()->sendPack(
        ZYRBasePack::createRequest<ZYRCameraFormatSDCardPack>(), kFormatSendOption,
        [weak](const ZYRPackPtr& reply, unsigned state) {
            auto self = weak.lock();
            if (!self) return;
            // A timeout gets its own message. A reply counts as success just when it is present
            // and its result is 0; other states show nothing.
            if (state == PackStateTimeout) self->showResultAlert("warning", "FormatTimeout");
            // A reply without its result byte is no success either.
            else if (state == PackStateReplied && (!reply || reply->result() != 0)) self->showResultAlert("warning", "FormatFailed");
            else if (state == PackStateReplied) self->showResultAlert("tips", "FormatSuccess");
        });
}

// ---------------------------------------------------------------- live data

void ZYRCheckListView::startRefreshData() {
    ZYR_ASSERT_MAIN_THREAD();
    // Dropping old entries first keeps a repeated start from leaving two subscriptions for the
    // same data. The handlers hold the panel weakly, so the listeners it stores do not keep it
    // alive.
    listeners_.clear();
    std::weak_ptr<ZYRCheckListView> weak = selfList();
    // Observe, then show what the state already holds.
    auto flight = ZYRFlightStateModel::sharedInstance();
    listeners_.push_back(flight->observe([weak](const ZYRFlightState& state, ZYRFlightFields) {
        if (auto self = weak.lock()) self->reloadIf(self->model_.applyFlightState(state));
    }));
    reloadIf(model_.applyFlightState(flight->state()));
    listeners_.push_back(ZYRPackManager::sharedInstance()->listenPackClass<ZYRCameraPushStatusInfoPack>(
        [weak](const std::shared_ptr<ZYRCameraPushStatusInfoPack>& p) {
            auto self = weak.lock();
            if (!self) return;
            const auto status = p->bodyRecord<ZYRCameraPushStatusInfoStruct>();
            self->reloadIf(self->model_.applyCameraStatus(static_cast<int>(status.sdCardRemainCapacity), status.SDCardState()));
        }));
    listeners_.push_back(ZYRDataManager::autoRefreshByName(
        kParam_RC_ControlMode, [weak](const ZYRDataManager::ValuePtr& v, ParamState s) {
            auto self = weak.lock();
            // The master's mode is accepted while the controller type is 0; a failed read or a
            // missing value leaves the row as it was.
            if (!self || s != ParamStateSuccess || !v || ZYRRCLogic::sharedInstance()->rcType() != 0) return;
            // An empty value counts as mode 0, which also avoids reading a first byte that is not
            // there.
            self->updateRCMode(v->dataValue().size() ? v->dataValue().bytes()[0] : 0, true);
        }));
    listeners_.push_back(ZYRDataManager::autoRefreshByName(
        kParam_RC_SlaverControlMode, [weak](const ZYRDataManager::ValuePtr& v, ParamState s) {
            auto self = weak.lock();
            auto rc = ZYRRCLogic::sharedInstance();
            // The slave's mode needs type 1 and an open slave function, so for a given controller
            // type at most one of the two mode listeners gets through.
            if (!self || s != ParamStateSuccess || !v || !rc->isSlaverFuncOpen() || rc->rcType() != 1) return;
            self->updateRCMode(v->dataValue().size() ? v->dataValue().bytes()[0] : 0, false);
        }));
    // The slave's mode once more (the remote-controller logic's requestSlaverMode).
    ZYRDataManager::fetchByName(kParam_RC_SlaverControlMode);
}

void ZYRCheckListView::stopRefreshData() {
    // The flight state, the camera's status and both parameter subscriptions end together.
    listeners_.clear();
}

// Both modes go into the model, but the channel page follows the master's alone. It is updated
// even when the model reports no change, so the page cannot lag behind the row.
void ZYRCheckListView::updateRCMode(std::uint8_t mode, bool master) {
    reloadIf(model_.applyRCMode(mode, master));
    if (master)
        if (auto channel = channelView()) channel->setControlMode(mode);
}

void ZYRCheckListView::updateBatteryTemperatureWithZYRCenterPushBatteryCommonInfoStruct(
    ZYRCenterPushBatteryCommonInfoStruct info) {
    // The model and the table are touched without a lock, so the caller must already be on the
    // main thread.
    ZYR_ASSERT_MAIN_THREAD();
    reloadIf(model_.applyBatteryTemperature(info));
}

// ---------------------------------------------------------------- summary

void ZYRCheckListView::showSummary(const ZYRCheckListModel::Summary& summary) {
    // The self-test page gets the texts on each call, while the table is reloaded just when the
    // summary itself changed.
    if (auto page = selfTestView()) page->updateViewWithDatas(summary.texts);
    reloadIf(summary.changed);
}

void ZYRCheckListView::modelManagerDidCheckStateChanged(ZYRStatusModelManager*, const ZYRModuleStateDictionary& states) {
    showSummary(model_.applyModuleStates(states));
}

void ZYRCheckListView::versionLogicDidCheckVersionCompleted() {
    auto versions = ZYRVersionCheckSource::shared();
    // With no version source the model receives an empty map, so it is still told that the check
    // has ended.
    showSummary(model_.applyVersionMessages(versions ? versions->versionCompareResult() : std::map<std::string, std::string>{}));
}

// ---------------------------------------------------------------- table

int ZYRCheckListView::numberOfSectionsInTableView(ui::TableView&) { return model_.sectionCount(); }

int ZYRCheckListView::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    // The product family affects the row count, so it must be worked out the same way here and in
    // tableViewCellForRowAtIndexPath; otherwise the count and the rows would not agree.
    return model_.rowCount(section, isSecondFamily());
}

double ZYRCheckListView::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) { return kRowHeight; }

double ZYRCheckListView::tableViewHeightForHeaderInSection(ui::TableView&, int section) {
    // The first section gets the taller header, 22 against 12, which sets the list off from the
    // top.
    return section == 0 ? kFirstHeaderHeight : kHeaderHeight;
}

double ZYRCheckListView::tableViewHeightForFooterInSection(ui::TableView&, int) { return 0; }

void ZYRCheckListView::tableViewWillDisplayCell(ui::TableView& tv, ui::TableViewCell& cell, const ui::IndexPath& ip) {
    ZYRTableKit::roundedTableView(tv, cell, ip, kRowBackground);
}

std::shared_ptr<ui::TableViewCell> ZYRCheckListView::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                  const ui::IndexPath& ip) {
    const auto row = model_.row(ip.section, ip.row, isSecondFamily(), checkedVersions());
    // The model may have no row for this position; a blank cell is returned then, so the table
    // does not get a null pointer.
    if (!row) return std::make_shared<ui::TableViewCell>();
    switch (row->kind) {
        case ZYRCheckRowKind::SelfTest: return selfTestCell(table, *row);
        case ZYRCheckRowKind::Compass: return compassCell(table, *row);
        case ZYRCheckRowKind::SDCard: return cardCell(table, *row);
        case ZYRCheckRowKind::Simple: break;
    }
    return plainCell(table, *row);
}

std::shared_ptr<ui::TableViewCell> ZYRCheckListView::selfTestCell(ui::TableView& table, const ZYRCheckRow& row) {
    auto cell = dequeuedRow<ZYRCheckListSelfCheckingCell>(table, kZYRCheckListSelfCheckingCell, row);
    // The value is optional: unset means there is no verdict on the firmware, and the label's text
    // is not touched.
    if (row.firmwareLatest) cell->showVersionOk(*row.firmwareLatest);
    cell->setAccessoryType(row.opensDetails ? ui::TableViewCellAccessoryType::DisclosureIndicator
                                            : ui::TableViewCellAccessoryType::None);
    cell->setUserInteractionEnabled(row.opensDetails);
    // opensDetails governs the row as a whole: when true it shows the arrow and the error mark,
    // hides the normal text and accepts taps. The upgrade badge stays off in this list.
    cell->showUpgradeLabel(false, row.opensDetails);
    return cell;
}

// The cells store this block and the panel's table holds the cells, so a strong pointer to the
// panel could close an ownership cycle. Once the panel is gone, a tap does nothing.
std::function<void()> ZYRCheckListView::alertOnTap(int tag) {
    std::weak_ptr<ZYRCheckListView> weak = selfList();
    return [weak, tag] {
        if (auto self = weak.lock()) self->showAlert(tag);
    };
}

// Widens the status label to the left for Japanese outside the iPad, keeping its right edge: x 100
// and width 60 become x 80 and width 80, still ending at 160. The mark on the cell is essential,
// since a reused cell would otherwise grow by another 20 points each time it is filled.
void ZYRCheckListView::widenJapaneseStatus(ZYRCheckListCompassCell& cell) {
    auto status = cell.statusLabel();
    if (!status || currentLanguage() != ZYRLanguageJapanese || UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad ||
        cell.isJapaneseWidened())
        return;
    const ui::Rect f = status->frame();
    status->setFrame(ui::Rect(f.x() - kJapaneseStatusWiden, f.y(), f.width() + kJapaneseStatusWiden, f.height()));
    cell.setJapaneseWidened(true);
}

std::shared_ptr<ui::TableViewCell> ZYRCheckListView::compassCell(ui::TableView& table, const ZYRCheckRow& row) {
    auto cell = dequeuedRow<ZYRCheckListCompassCell>(table, kZYRCheckListCompassCell, row);
    auto data = cell->dataLabel();
    auto status = cell->statusLabel();
    // The value goes to both labels; the warning flag below decides whether the status label or
    // the error view shows.
    if (data) data->setText(row.value);
    if (status) status->setText(row.value);
    setHiddenIf(cell->seperatorLineView(), false);
    widenJapaneseStatus(*cell);
    // Depends on its own flag rather than on the warning, so the model can offer calibration
    // independently of the error view.
    setHiddenIf(cell->calibrateButton(), !row.showsCalibrate);
    setHiddenIf(cell->errorView(), !row.warn);
    setHiddenIf(status, row.warn);
    if (data) data->setTextColor(row.valueColor);
    // The blocks are set again on each fill because a newly made cell has none; both lead to
    // showAlert with their tag.
    cell->setCalibrateBlock(alertOnTap(ZYRCheckListAlertCompassCalibration));
    cell->setQuestionMarkBlock(alertOnTap(ZYRCheckListAlertCompassHelp));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setUserInteractionEnabled(true);
    return cell;
}

std::shared_ptr<ui::TableViewCell> ZYRCheckListView::cardCell(ui::TableView& table, const ZYRCheckRow& row) {
    auto cell = dequeuedRow<ZYRCheckListSDCardCell>(table, kZYRCheckListSDCardCell, row);
    setHiddenIf(cell->seperatorLineView(), true);
    if (auto capacity = cell->sdCardCapacity()) capacity->setTextColor(ui::Color::white());
    auto status = cell->sdStatusLabel();
    // The warning flag swaps two views in the same row: the status text when it is set, or the
    // area with the free space and the format button when it is not.
    setHiddenIf(cell->normalStatusView(), row.warn);
    setHiddenIf(status, !row.warn);
    if (row.warn && status) {
        status->setTextColor(row.valueColor);
        status->setText(row.statusText);
    }
    // Skipped during a warning, as the whole area is hidden then. Otherwise an empty value also
    // hides the format button.
    if (!row.warn) cell->updateNormalStatusViewWithText(row.value);
    // A tap on format asks for confirmation first; formatSDCard runs after the alert's "ok".
    cell->setFormatSDCardBlock(alertOnTap(ZYRCheckListAlertFormat));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setUserInteractionEnabled(true);
    return cell;
}

// Covers three looks. A row that cannot be tapped shows its title and no mark; a tappable row with
// an accessory shows title and mark; a tappable row without one hides the title and shows the same
// text as a button. For tappable true and showsAccessory false, the mark is hidden, the button
// shown and the title hidden.
std::shared_ptr<ui::TableViewCell> ZYRCheckListView::plainCell(ui::TableView& table, const ZYRCheckRow& row) {
    auto cell = dequeuedRow<ZYRCheckListSimpleCell>(table, kZYRCheckListSimpleCell, row);
    auto title = cell->titleLabel();
    auto button = cell->buttonLabel();
    if (auto data = cell->dataLabel()) {
        data->setText(row.value);
        data->setTextColor(row.valueColor);
    }
    setHiddenIf(cell->seperatorLineView(), row.lastInSection);
    cell->setSelectionStyle(row.tappable ? ui::TableViewCellSelectionStyle::Default : ui::TableViewCellSelectionStyle::None);
    cell->setUserInteractionEnabled(row.tappable);
    // Clears an accessory that a reused cell may still carry.
    if (!row.tappable) cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    // A tappable row shows its mark, or takes its title for its button.
    setHiddenIf(cell->indicatorImageView(), !row.tappable || !row.showsAccessory);
    setHiddenIf(button, !row.tappable || row.showsAccessory);
    setHiddenIf(title, row.tappable && !row.showsAccessory);
    if (button && row.tappable && !row.showsAccessory) button->setText(row.title);
    return cell;
}

void ZYRCheckListView::openStickModePage(bool master) {
    analytics::logEvent("FPV_AircraftState_Button_RCMode");
    if (master) pushView(channelView(), text("rc_master_stick_mode"));
    else pushView(slaverChannelView(), text("rc_slaver_stick_mode"));
}

void ZYRCheckListView::tableViewDidSelectRowAtIndexPath(ui::TableView& tv, const ui::IndexPath& ip) {
    // Comes first so that the highlight fades whichever action follows, including none.
    tv.deselectRowAtIndexPath(ip, true);
    // The model maps the position to an action, with the controller type as input, so row
    // positions are not hard-coded here.
    switch (model_.tap(ip.section, ip.row, ZYRRCLogic::sharedInstance()->rcType())) {
        case ZYRCheckTap::MasterStickMode: openStickModePage(true); break;
        case ZYRCheckTap::SlaveStickMode: openStickModePage(false); break;
        case ZYRCheckTap::ModuleStatus:
            // Reloads the list before the page is pushed, so that it opens with current states.
            if (auto page = moduelStatusView())
                if (auto list = page->listView()) list->reloadData();
            pushView(moduelStatusView(), text(kTitleModuleCheck));
            break;
        case ZYRCheckTap::SelfTest: pushView(selfTestView(), text(kTitleSelfTest)); break;
        case ZYRCheckTap::ExitPackMode: {
            auto pm = ZYRPackManager::sharedInstance();
            // Withdraws matching requests still pending before the leave command goes out. In the
            // other order the filter might catch the new command too.
            pm->cancelPackWithFliter(ZYRMCFunctionControlPack::packModeFilter());
            pm->sendPack(ZYRMCFunctionControlPack::packWithType(FunctionControlLeaveTravelMode), nullptr);
            break;
        }
        case ZYRCheckTap::None: break;
    }
}
