/*
 * Builds a settings table of three sections and runs the pairing dialogue with the remote
 * controller. The table asks the closures from sections() for rows and footers, and these read the
 * role each time, so a reload is enough to follow a change. The choosers work in list rows while
 * the controller works in function indices; customFunctionItems_ translates both ways and is
 * refreshed whenever the choosers' row is filled. Pairing goes from linkingTapped through a
 * confirmation to startPairing, whose reply starts a timer; pollTick and pairReply then carry it
 * to an end. The existence of that timer is what marks a pairing as running.
 */
#include "remotepanels/ZYRRCControlSettingView.h"

#include <algorithm>
#include <cmath>

#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "analytics/Analytics.h"
#include "fnd/Format.h"
#include "fnd/RunLoop.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/commands/ZYROFDMCommands.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRCustomFunctions.h"
#include "remote/ZYRRCLogic.h"
#include "remotepanels/ZYRRCControlSettingCustomFunctionCell.h"
#include "remotepanels/ZYRRCControlSettingViewInstructionView.h"
#include "ui/Font.h"
#include "ui/Strings.h"

namespace {

constexpr double kControlRowHeight = 44, kControlHeaderHeight = 23;
constexpr double kControlInfoFooter = 60, kControlInstructionFooter = 95, kControlLinkFooter = 10, kControlNoFooter = 1;
constexpr unsigned kPairRetries = 3;

std::string controlText(const char* key) { return ui::localizedString(key); }

std::uint32_t controlRole() { return ZYRRCLogic::sharedInstance()->rcType(); }

bool controlIsMaster() { return controlRole() == 0; }

// Blocks the panel has not set are skipped, since calling an empty std::function throws.
void runBlock(const std::function<void()>& block) {
    if (block) block();
}

// The row of the first item with that function, else the last ("not set").
unsigned controlChooserRow(const std::vector<ZYRCustomFunctionItem>& items, unsigned index) {
    // With functions 3, 5, 0 in the list, index 5 gives row 1 and an unlisted 9 gives row 2.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].functionIndex() == index) return static_cast<unsigned>(i);
    // An empty list gives 0; size() - 1 would wrap around there.
    return items.empty() ? 0 : static_cast<unsigned>(items.size() - 1);
}

}  // namespace

ZYRRCControlSettingView::~ZYRRCControlSettingView() {
    if (refreshStateTimer_) refreshStateTimer_->invalidate();
}

// Needs the view to be owned by a shared_ptr already, so it cannot be used from the constructor or
// the destructor.
std::weak_ptr<ZYRRCControlSettingView> ZYRRCControlSettingView::weakSelf() {
    return std::static_pointer_cast<ZYRRCControlSettingView>(shared_from_this());
}

void ZYRRCControlSettingView::didDecodeFromLayout() {
    setupDefaultUI();
}

// Meant to run once per view: each call adds another observation of the display record. The
// footers are built before the table is attached because the section closures hand them out.
void ZYRRCControlSettingView::setupDefaultUI() {
    setBackgroundColor(ui::Color::clear());
    buildFooters();
    ZYRSettingsTableStyle style;
    style.rowHeight = kControlRowHeight;
    style.headerHeight = kControlHeaderHeight;
    style.footerHeight = kControlNoFooter;
    style.extraCells = {kZYRRCControlSettingCustomFunctionCell};
    attachSettingsTable(std::static_pointer_cast<ui::TableView>(shared_from_this()),
                        std::static_pointer_cast<ZYRRCControlSettingView>(shared_from_this()), sections(), style);
    // The motors' flag of the flight controller's last display record (the radio relays it too).
    auto weak = weakSelf();
    observations_.push_back(ZYRPackManager::sharedInstance()->listenPackClass(
        ZYROFDMPushOsdPack::staticPackClass(), [weak](const ZYRPackPtr& p) {
            auto s = weak.lock();
            if (!s || !p) return;
            // Zeroed first, so whatever getBytes does not write reads as 0.
            ZYROsdStruct osd{};
            p->getBytes(&osd, static_cast<int>(sizeof osd));
            s->motorUp_ = osd.isMotorUp();
        }));
    reloadCustomFunctions();
}

// The footer views are made once and kept; the closures in sections() fit them to the table's
// width when they are asked for. With a width of 320 the label starts at 20 and is 280 wide,
// leaving 20 on both sides.
void ZYRRCControlSettingView::buildFooters() {
    const double width = bounds().width();
    infoView_ = std::make_shared<ui::View>(ui::Rect(0, 0, width, kControlInfoFooter));
    infoView_->setBackgroundColor(ui::Color::clear());
    infoLabel_ = std::make_shared<ZYRLabel>(ui::Rect(20, 0, width - 40, kControlInfoFooter));
    infoLabel_->setTextColor(ui::Color(0.76, 0.76, 0.76, 1));
    infoLabel_->setFont(ui::Font::systemFont(14));
    infoLabel_->setNumberOfLines(0);
    infoLabel_->setAutoresizingMask(ui::FlexibleWidth);
    infoView_->addSubview(infoLabel_);
    instructionView_ = ZYRView::create<ZYRRCControlSettingViewInstructionView>();
    if (instructionView_) {
        instructionView_->setFrame({0, 0, width, kControlInstructionFooter});
        if (auto label = instructionView_->insctructionLabel()) {
            label->setTextColor(ui::Color(0.76, 0.76, 0.76, 1));
            label->setText(controlText("rc_info2_text"));
        }
    }
}

void ZYRRCControlSettingView::loadFunctionsForRole(std::uint32_t rcRole) {
    ZYRCustomFunctions::shareInstance()->loadFunctionsWithType(rcRole, ZYRCustomFunctions::currentMobileType());
}

void ZYRRCControlSettingView::reloadCustomFunctions() {
    // Every role other than 0 uses the list of role 1. The load comes before reloadData, because
    // filling the choosers' row reads the loaded list.
    loadFunctionsForRole(controlRole() != 0 ? 1 : 0);
    reloadData();
}

// Changes only the function list. Which rows and footer text show still depends on controlRole(),
// not on the role loaded here.
void ZYRRCControlSettingView::switchToMaster() {
    loadFunctionsForRole(0);
    reloadData();
}

void ZYRRCControlSettingView::switchToSlaver() {
    loadFunctionsForRole(1);
    reloadData();
}

// Section 1, row 0 is the choosers' place in sections(); the section before it has no condition
// and so cannot shift it. The result is null when the table has no such cell at the moment, and
// callers must check for that.
std::shared_ptr<ZYRRCControlSettingCustomFunctionCell> ZYRRCControlSettingView::functionCell() const {
    return std::dynamic_pointer_cast<ZYRRCControlSettingCustomFunctionCell>(cellForRowAtIndexPath({1, 0}));
}

// Without a cell the index is dropped, not remembered; configureChoosers asks ZYRRCLogic for the
// current choice when the row is next filled.
void ZYRRCControlSettingView::setFunctioIndexOfButton1(unsigned index) {
    if (auto cell = functionCell()) functionCellSelectLeftFunctionIndex(*cell, index);
}

void ZYRRCControlSettingView::setFunctioIndexOfButton2(unsigned index) {
    if (auto cell = functionCell()) functionCellSelectRightFunctionIndex(*cell, index);
}

void ZYRRCControlSettingView::functionCellSelectLeftFunctionIndex(ZYRRCControlSettingCustomFunctionCell& cell, unsigned index) {
    if (auto chooser = cell.pullDownButtonLeft()) chooser->setSelectedIndex(controlChooserRow(customFunctionItems_, index));
}

void ZYRRCControlSettingView::functionCellSelectRightFunctionIndex(ZYRRCControlSettingCustomFunctionCell& cell, unsigned index) {
    if (auto chooser = cell.pulldownButtonRight()) chooser->setSelectedIndex(controlChooserRow(customFunctionItems_, index));
}

// The way back from a list row to a function index. The empty check must come first, as size() - 1
// would wrap; a row past the end is held to the last one, so row 7 of 3 items is read as row 2.
// The tags given in configureChoosers tell which of the two blocks to call.
void ZYRRCControlSettingView::didPullDownButton(ZYRPullDownView& view, unsigned selectIndex) {
    if (customFunctionItems_.empty()) return;
    const unsigned row = std::min<unsigned>(selectIndex, static_cast<unsigned>(customFunctionItems_.size() - 1));
    const unsigned function = customFunctionItems_[row].functionIndex();
    if (view.tag() == ZYRRCControlSettingChooserC1 && selectBackButton1Block) selectBackButton1Block(function);
    if (view.tag() == ZYRRCControlSettingChooserC2 && selectBackButton2Block) selectBackButton2Block(function);
}

// ---- Rows: the pages, the choosers, the linking

std::vector<ZYRSettingsSection> ZYRRCControlSettingView::sections() {
    auto page = [](const char* title, std::function<void()> tapped) {
        return ZYRSettingsRow::enter(title, std::move(tapped)).shownWhen(controlIsMaster);
    };
    auto pages = ZYRSettingsSection::of({
        page("rc_wheel_control_gain", [this] { runBlock(clickWheelControlGain); }),
        page("rc_stick_sensitivity", [this] { runBlock(clickExpSetting); }),
        page("rc_calibrate",
             [this] {
                 analytics::logEvent("FPV_RCSettings_MasterRCControlSettings_Button_RemoteControlCalibration");
                 // Not run as a plain block: enterCalibration may refuse first.
                 enterCalibration();
             }),
        ZYRSettingsRow::enter("rc_stick_mode", [this] { runBlock(selectStickModeBlock); }),
    });
    pages.footer = ZYRSettingsSectionEdge::fixed(kControlInfoFooter);
    pages.footer.view = [this](ui::TableView& table) -> std::shared_ptr<ui::View> {
        // infoLabel_ is created together with infoView_, so this check covers both.
        if (!infoView_) return nullptr;
        infoView_->setFrame({0, 0, table.bounds().width(), kControlInfoFooter});
        infoLabel_->setFrame({20, 0, table.bounds().width() - 40, kControlInfoFooter});
        // Chosen at each request, so the text follows the role after a reload.
        infoLabel_->setText(controlText(controlRole() == 1 ? "slaveRc_info_text" : "rc_info_text"));
        return infoView_;
    };
    auto choosers = ZYRSettingsSection::of({ZYRSettingsRow::custom(kZYRRCControlSettingCustomFunctionCell,
                                                                   [this](ui::TableViewCell& cell) {
                                                                       if (auto* c = dynamic_cast<ZYRRCControlSettingCustomFunctionCell*>(&cell))
                                                                           configureChoosers(*c);
                                                                   })});
    choosers.footer = ZYRSettingsSectionEdge::fixed(kControlInstructionFooter);
    choosers.footer.view = [this](ui::TableView& table) -> std::shared_ptr<ui::View> {
        if (instructionView_) instructionView_->setFrame({0, 0, table.bounds().width(), kControlInstructionFooter});
        return instructionView_;
    };
    auto linking = ZYRSettingsSection::of({
                       ZYRSettingsRow::button("rc_linking_RC", [this] { linkingTapped(); }).shownWhen(controlIsMaster),
                   })
                       .shownWhen([] { return controlRole() != 1; })
                       .withFooter(ZYRSettingsSectionEdge::fixed(kControlLinkFooter));
    return {std::move(pages), std::move(choosers), std::move(linking)};
}

// Fills the choosers' row. The items are stored before anything is selected, because the select
// methods search customFunctionItems_. Names and items must run in the same order, since a row
// picked from the names is used as an index into the items.
void ZYRRCControlSettingView::configureChoosers(ZYRRCControlSettingCustomFunctionCell& choosers) {
    customFunctionItems_ = ZYRCustomFunctions::shareInstance()->functionItems().value_or(ZYRCustomFunctions::Items{});
    const auto& names = ZYRCustomFunctions::shareInstance()->itemNames();
    auto logic = ZYRRCLogic::sharedInstance();
    auto weak = weakSelf();
    const bool small = UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPhone5;
    const std::pair<std::shared_ptr<ZYRPullDownView>, int> both[] = {
        {choosers.pullDownButtonLeft(), ZYRRCControlSettingChooserC1},
        {choosers.pulldownButtonRight(), ZYRRCControlSettingChooserC2}};
    // The completion below is stored in a chooser belonging to this cell; a strong pointer there
    // could make the two keep each other alive.
    std::weak_ptr<ui::View> weakCell = std::static_pointer_cast<ui::View>(choosers.shared_from_this());
    for (const auto& [chooser, tag] : both) {
        if (!chooser) continue;
        if (small) chooser->setFont(ui::Font::named("AvantGardeCE-Demi", 12));
        chooser->setItems(names);
        chooser->setPullDownBgColor(ui::Color(0, 0, 0, 1));
        chooser->setDelegate(std::static_pointer_cast<ZYRPullDownButtonDelegate>(weak.lock()));
        chooser->setTag(tag);
        if (auto list = chooser->containerView()) {
            list->setAlwaysBounceVertical(true);
            list->setShowsVerticalScrollIndicator(true);
        }
        const bool left = tag == ZYRRCControlSettingChooserC1;
        chooser->setPullDownCompletion([weakCell, left] {
            analytics::logEvent(left ? "FPV_RCSettings_ RCControlSettings_PullDownView_C1"
                                     : "FPV_RCSettings_ RCControlSettings_PullDownView_C2");
            // The open list reaches beyond its row, so the row has to lie above its neighbours or
            // they would cover it.
            ZYRSettingsTable::bringRowToFront(weakCell);
        });
    }
    // Selected only now, after setItems has given the choosers the rows to select from.
    functionCellSelectLeftFunctionIndex(choosers, logic->customFunctionIndexOfButton1());
    functionCellSelectRightFunctionIndex(choosers, logic->customFunctionIndexOfButton2());
}

// Takes string keys, not finished text. No delegate is passed, so a tap on this alert never
// reaches alertViewClickedButtonAtIndex.
void ZYRRCControlSettingView::showMessage(const char* message, const char* button) {
    auto alert = std::make_shared<ui::AlertView>(std::string(), controlText(message), std::weak_ptr<ui::AlertViewDelegate>(),
                                                 controlText(button));
    alert->show();
}

void ZYRRCControlSettingView::enterCalibration() {
    if (ZYRProductManager::isConnectedDevice("MC")) {
        showMessage("rc_calibrate_not_calibrate_connected_aircraft", "ok");
        return;
    }
    if (clickCalibrate) clickCalibrate();
}

// ---- Pairing

std::string ZYRRCControlSettingView::countdownTitle(int polls) {
    // Half seconds are rounded down: 0 polls give 60, 1 poll gives 59.5 and so 59, 120 polls give
    // 0. The 121st tick would give -0.5, floored to -1, which max turns into 0.
    const int seconds = std::max(0, static_cast<int>(std::floor((kZYRRCPairMaxPolls - polls) * kZYRRCPairPollSeconds)));
    // The localized string is itself the format, so each translation must keep a place for one
    // int.
    return fnd::format(controlText("rc_paring_with_timeout").c_str(), seconds);
}

// Refuses while the last display record had the motors running; until a first record arrives
// motorUp_ is false. Otherwise it only asks, and pairing begins from the alert's callback.
void ZYRRCControlSettingView::linkingTapped() {
    analytics::logEvent("FPV_RCSettings_MasterRCControlSettings_Button_LinkingRemoteController");
    if (motorUp_) {
        showMessage("rc_control_cannot_frequency_motorup", "ok");
        return;
    }
    auto alert = std::make_shared<ui::AlertView>(controlText("rc_control_set_frequency_title"), std::string(),
                                                 std::static_pointer_cast<ui::AlertViewDelegate>(weakSelf().lock()),
                                                 controlText("cancel"), std::vector<std::string>{controlText("ok")});
    alert->setTag(ZYRRCControlSettingPairConfirmAlert);
    alert->show();
}

// Both alerts share this delegate and are told apart by tag. Button 0 is cancel and 1 is ok, so
// cancelling the confirmation does nothing, while button 0 of the countdown dialog ends the
// pairing.
void ZYRRCControlSettingView::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    if (alert.tag() == ZYRRCControlSettingPairConfirmAlert && buttonIndex == 1) startPairing();
    else if (alert.tag() == ZYRRCControlSettingPairingAlert && buttonIndex == 0) cancelPairing();
}

// Replies come as the pack manager's state (1 replied) and the body's pairing state.
void ZYRRCControlSettingView::sendPair(std::uint8_t code, unsigned retries, std::function<void(int)> reply) {
    auto pack = ZYRRCRequestPairFrequencyPack::pairFrequencyPackWithCode(code);
    // With 0 the pack keeps its own retry setting.
    if (retries) pack->setRetryTime(retries);
    ZYRPackManager::sharedInstance()->sendPack(pack, [reply](const ZYRPackPtr& r, unsigned state) {
        // A send that ends without a reply is dropped here, so callers must not wait for the
        // callback to make progress.
        if (reply && state == PackStateReplied && r) reply(r->u8At(0));
    });
}

void ZYRRCControlSettingView::startPairing() {
    auto weak = weakSelf();
    // Each start gets its own number. After two quick starts, numbered 1 and 2, the reply to the
    // first finds 2 in pairSession_ and is ignored, so only one dialog opens.
    const unsigned session = ++pairSession_;
    // The state in the reply is not looked at: any answer to the start command opens the dialog
    // and begins the polling.
    sendPair(kZYRRCPairStart, kPairRetries, [weak, session](int) {
        auto s = weak.lock();
        if (s && s->pairSession_ == session) s->pairStarted();
    });
}

void ZYRRCControlSettingView::pairStarted() {
    // Put back to 0 so that the countdown begins at 60 again.
    refreshStateCount_ = 0;
    auto alert = std::make_shared<ui::AlertView>(countdownTitle(0), controlText("rc_pair_cacel_message"),
                                                 std::static_pointer_cast<ui::AlertViewDelegate>(weakSelf().lock()),
                                                 controlText("cancel"));
    alert->setTag(ZYRRCControlSettingPairingAlert);
    // Held weakly, so a dialog that has gone away reads as null and the polling code checks for
    // it.
    paringAlertView_ = alert;
    alert->show();
    // A timer still running is kept; a second one would poll and count down at double speed.
    if (refreshStateTimer_) return;
    auto weak = weakSelf();
    refreshStateTimer_ = fnd::Timer::scheduled(
        kZYRRCPairPollSeconds, true,
        [weak](fnd::Timer&) {
            // The view owns the timer, so the callback holds the view weakly to avoid a cycle.
            if (auto s = weak.lock()) s->pollTick();
        },
        true);
}

// One tick asks for the state, advances the countdown and checks for the time limit. Replies
// arrive later and go to pairReply on their own.
void ZYRRCControlSettingView::pollTick() {
    auto weak = weakSelf();
    const unsigned session = pairSession_;
    sendPair(kZYRRCPairQuery, 0, [weak, session](int state) {
        auto s = weak.lock();
        // A query may be answered after the pairing has ended. By then the timer is gone or the
        // session has moved on, and the reply is dropped.
        if (s && s->pairSession_ == session && s->isPairing()) s->pairReply(state);
    });
    ++refreshStateCount_;
    auto dialog = paringAlertView();
    if (dialog) dialog->setTitle(countdownTitle(refreshStateCount_));
    // Ticks 1 to 120 return here; the 121st, about 60.5 s after the start, gives up.
    if (refreshStateCount_ <= kZYRRCPairMaxPolls) return;
    // Stopped before the cancel is sent, so that a late answer to the last query no longer counts.
    // The cancel is sent with retries and its reply is not awaited.
    stopTimer();
    sendPair(kZYRRCPairCancel, kPairRetries, nullptr);
    if (dialog) dialog->dismiss(false);
    showMessage("rc_pair_timeout", "OK");
}

// Reply values overlap with the command codes: 0 is the query when sent but means finished when
// received, so compare only with the reply constants here.
void ZYRRCControlSettingView::pairReply(int state) {
    switch (state) {
    case kZYRRCPairRunning:
        if (auto dialog = paringAlertView()) dialog->setTitle(countdownTitle(refreshStateCount_));
        break;
    case kZYRRCPairFinished:
        // Finished whether or not the dialog is still up: the poll must not run on to cancel it.
        stopTimer();
        if (auto dialog = paringAlertView()) dialog->dismiss(true);
        showMessage("rc_pair_finished", "OK");
        break;
    case kZYRRCPairCancelled:
        stopTimer();
        showMessage("rc_pair_cancel_when_finished", "OK");
        break;
    // An unknown state changes nothing; polling goes on until a known one arrives or the time runs
    // out.
    default: break;
    }
}

void ZYRRCControlSettingView::cancelPairing() {
    // Polling ends at once, whether or not the controller answers. The message appears only if its
    // reply confirms the cancelled state.
    stopTimer();
    auto weak = weakSelf();
    sendPair(kZYRRCPairCancel, 0, [weak](int state) {
        auto s = weak.lock();
        if (s && state == kZYRRCPairCancelled) s->showMessage("rc_pair_cancel_when_finished", "OK");
    });
}

// Both steps count: invalidate ends the ticks, and the reset makes isPairing() false and lets
// pairStarted schedule a new timer. Without a timer this does nothing.
void ZYRRCControlSettingView::stopTimer() {
    if (refreshStateTimer_) refreshStateTimer_->invalidate();
    refreshStateTimer_.reset();
}
