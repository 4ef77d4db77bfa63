#include "remotepanels/ZYRRCSignalTableView.h"

#include "ZYRWidget/ZYRUIKit.h"
#include "flightkit/ZYROsdTopBarButtonCell.h"
#include "flightkit/ZYROsdTopBarCells.h"
#include "flightkit/ZYROsdTopBarCustomButtonCell.h"
#include "flightkit/ZYROsdTopBarEnterCell.h"
#include "flightkit/ZYROsdTopBarSegmentCell.h"
#include "flightkit/ZYROsdTopBarSwitchCell.h"
#include "fnd/NotificationCenter.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/product/ZYROrivane1.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRRCLogic.h"
#include "remotepanels/ZYRRCTableInputCell.h"
#include "remotepanels/ZYRRCTableListCell.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Font.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"
#include "ui/SegmentedControl.h"
#include "ui/Strings.h"

namespace {

constexpr double kTableRowHeight = 44, kTableFooterHeight = 25;
constexpr double kTableHeaderHeightPad = 23, kTableHeaderHeight = 18.4;
constexpr double kTableKeyboardSeconds = 0.3;

std::string tableText(const char* key) { return ui::localizedString(key); }

bool tableIsSecondFamily() {
    return std::dynamic_pointer_cast<ZYROrivane1>(ZYRProductManager::currentProduct()) != nullptr;
}

// How far the table scrolls up while the keyboard shows (none on a pad).
std::optional<double> tableKeyboardOffset() {
    switch (UIDeviceZYRUIKit::currentScreen()) {
    case ZYRScreenTypeIPad: return std::nullopt;
    case ZYRScreenTypeIPhone6: return 60;
    case ZYRScreenTypeIPhone6Plus: return 20;
    default: return 100;
    }
}

const ZYRRCLogic::RCList& tableShownList(const ZYRRCLogic& logic) {
    return logic.rcType() == 1 ? logic.masterRCList() : logic.slaverRCList();
}

// The search row: its indicator turns while the controller searches.
void tableShowSearchState(ZYROsdTopBarCustomButtonCell& cell) {
    const bool searching = ZYRRCLogic::sharedInstance()->isSearching();
    if (auto indicator = cell.indicatorView()) {
        indicator->setHidden(!searching);
        if (searching) indicator->startAnimating();
        else indicator->stopAnimating();
    }
    if (auto title = cell.titleLabel()) title->setText(tableText(searching ? "rc_searching_master" : "rc_search_master"));
}

}  // namespace

ZYRRCSignalTableView::~ZYRRCSignalTableView() = default;

std::weak_ptr<ZYRRCSignalTableView> ZYRRCSignalTableView::weakSelf() {
    return std::static_pointer_cast<ZYRRCSignalTableView>(shared_from_this());
}

void ZYRRCSignalTableView::didDecodeFromLayout() {
    auto& centre = fnd::NotificationCenter::defaultCenter();
    auto weak = weakSelf();
    auto on = [weak](void (ZYRRCSignalTableView::*method)(const fnd::Notification&)) {
        return [weak, method](const fnd::Notification& note) {
            if (auto s = weak.lock()) ((*s).*method)(note);
        };
    };
    observations_.push_back(centre.addObserver(ui::kKeyboardWillShowNotification, on(&ZYRRCSignalTableView::keyboardWillShow)));
    observations_.push_back(centre.addObserver(ui::kKeyboardWillHideNotification, on(&ZYRRCSignalTableView::keyboardWillHide)));
    observations_.push_back(centre.addObserver(kZYRDeviceConnectionNotification,
                                               on(&ZYRRCSignalTableView::rcConnectedStateChanged), fnd::Delivery::MainQueue));
    observations_.push_back(centre.addObserver(
        kZYRProductChangeNotification,
        [weak](const fnd::Notification&) {
            if (auto s = weak.lock()) s->reloadData();
        },
        fnd::Delivery::MainQueue));
}

void ZYRRCSignalTableView::setDefaults() {
    ZYRRegisterOsdTopBarCellClasses();
    ZYRTableKit::registerZYRCellClasses(*this, {kZYROsdTopBarSwitchCell, kZYROsdTopBarEnterCell, kZYROsdTopBarSegmentCell,
                                                kZYROsdTopBarButtonCell, kZYRRCTableListCell,
                                                kZYROsdTopBarCustomButtonCell});
    registerClass<ZYRRCTableInputCell>(kZYRRCTableInputCell);
    setBackgroundColor(ui::Color::clear());
    auto self = weakSelf().lock();
    setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
    setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    reloadData();
    bindLogic();
}

void ZYRRCSignalTableView::bindLogic() {
    auto logic = ZYRRCLogic::sharedInstance();
    auto weak = weakSelf();
    logic->syncIsSlaverFuncOpen([weak](bool open) {
        auto s = weak.lock();
        if (!s) return;
        s->reloadData();
        if (!open) s->setFunctionSelection();
    });
    logic->syncRCType([weak](std::uint32_t) {
        auto s = weak.lock();
        if (!s) return;
        s->reloadData();
        s->setFunctionSelection();
    });
    logic->syncSlaverRCList([weak](const ZYRRCLogic::RCList&) {
        auto s = weak.lock();
        if (s && ZYRRCLogic::sharedInstance()->isSlaverFuncOpen() && s->numberOfSections() > SectionList)
            s->reloadSections({SectionList});
    });
    logic->syncMasterRCList([weak](const ZYRRCLogic::RCList&) {
        auto s = weak.lock();
        auto l = ZYRRCLogic::sharedInstance();
        if (s && l->isSlaverFuncOpen() && l->rcType() == 1 && s->numberOfSections() > SectionList)
            s->reloadSections({SectionList});
    });
    logic->syncSearchMode([weak](bool) {
        auto s = weak.lock();
        if (s && ZYRRCLogic::sharedInstance()->rcType() == 1) s->updateSearchRow();
    });
    logic->syncRCName([weak](const std::optional<std::string>& name) {
        auto s = weak.lock();
        if (!s) return;
        if (auto cell = s->inputCell(); cell && name) cell->rcNameField()->setText(*name);
    });
    logic->syncRCPassword([weak](const std::optional<std::string>& password) {
        auto s = weak.lock();
        if (!s) return;
        if (auto cell = s->inputCell(); cell && password) cell->rcPasswordField()->setText(*password);
    });
}

std::shared_ptr<ZYRRCTableInputCell> ZYRRCSignalTableView::inputCell() const {
    return std::dynamic_pointer_cast<ZYRRCTableInputCell>(cellForRowAtIndexPath({SectionFunction, 1}));
}

void ZYRRCSignalTableView::reloadData() {
    auto before = inputCell();
    if (before) before->saveFirstResign();
    ui::TableView::reloadData();
    layoutIfNeeded();
    auto after = inputCell();
    if (!after || !before) return;
    if (after != before) after->takeSavedResign(*before);
    after->loadFirstResign();
}

void ZYRRCSignalTableView::setFunctionSelection() {
    auto cell = std::dynamic_pointer_cast<ZYROsdTopBarSegmentCell>(cellForRowAtIndexPath({SectionFunction, 0}));
    if (!cell) return;
    auto logic = ZYRRCLogic::sharedInstance();
    cell->setSelectedIndex(logic->isSlaverFuncOpen() ? static_cast<std::int32_t>(logic->rcType()) + 1 : 0);
}

void ZYRRCSignalTableView::updateSearchRow() {
    if (auto cell = std::dynamic_pointer_cast<ZYROsdTopBarCustomButtonCell>(cellForRowAtIndexPath({SectionFunction, 3})))
        tableShowSearchState(*cell);
}

void ZYRRCSignalTableView::chooseFunction(int index) {
    if (index <= 0) {
        ZYRRCLogic::sharedInstance()->setupFuncOpen(false);
        return;
    }
    rcStateSelectedIndex_ = static_cast<unsigned>(index - 1);
    auto alert = std::make_shared<ui::AlertView>(tableText("rc_setRCState_alertView_title"), std::string(),
                                                 std::static_pointer_cast<ui::AlertViewDelegate>(weakSelf().lock()),
                                                 tableText("Cancel"), std::vector<std::string>{tableText("OK")});
    alert->setTag(kZYRRCSetRoleAlertTag);
    alert->show();
}

void ZYRRCSignalTableView::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    if (alert.tag() != kZYRRCSetRoleAlertTag) return;
    if (buttonIndex == 1) {
        auto logic = ZYRRCLogic::sharedInstance();
        logic->setupFuncOpen(true);
        logic->setupRCType(rcStateSelectedIndex_);
    }
    reloadData();
}

void ZYRRCSignalTableView::rcConnectedStateChanged(const fnd::Notification& note) {
    const auto* name = note.objectAs<std::string>();
    if (!name || *name != "RC") return;
    if (auto d = rcDelegate()) d->needUpdateRCType(*this);
}

// ---- Data source

int ZYRRCSignalTableView::numberOfSectionsInTableView(ui::TableView&) {
    if (!tableIsSecondFamily()) return 1;
    return ZYRRCLogic::sharedInstance()->isSlaverFuncOpen() ? 3 : 2;
}

int ZYRRCSignalTableView::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    auto logic = ZYRRCLogic::sharedInstance();
    switch (section) {
    case SectionControl: return 1;
    case SectionFunction:
        if (!logic->isSlaverFuncOpen()) return 1;
        return logic->rcType() == 0 ? 2 : logic->rcType() == 1 ? 4 : 3;
    case SectionList: {
        const auto& list = tableShownList(*logic);
        return list ? static_cast<int>(list->size()) : 0;
    }
    default: return 0;
    }
}

std::shared_ptr<ui::TableViewCell> ZYRRCSignalTableView::listCell(const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<ZYRRCTableListCell>(dequeueReusableCell(kZYRRCTableListCell));
    if (!cell) return nullptr;
    auto logic = ZYRRCLogic::sharedInstance();
    const auto& list = tableShownList(*logic);
    if (!list || ip.row < 0 || ip.row >= static_cast<int>(list->size())) return cell;
    const ZYRRCModel& rc = (*list)[static_cast<std::size_t>(ip.row)];
    if (logic->rcType() == 1) {
        cell->setType(0);
        cell->setRcName(rc.name.value_or(""));
        cell->setIsConnected(logic->connectedRC() && logic->connectedRC()->ID == rc.ID);
    } else {
        cell->setType(1);
        cell->setRcName(rc.name.value_or(""));
        cell->setSignnal(rc.signal);
        cell->setIsConnected((rc.right & 0x10) != 0);
    }
    return cell;
}

std::shared_ptr<ui::TableViewCell> ZYRRCSignalTableView::tableViewCellForRowAtIndexPath(ui::TableView&,
                                                                                      const ui::IndexPath& ip) {
    auto logic = ZYRRCLogic::sharedInstance();
    const bool slave = logic->rcType() == 1;
    std::shared_ptr<ui::TableViewCell> cell;
    if (ip.section == SectionControl) {
        auto enter = std::dynamic_pointer_cast<ZYROsdTopBarEnterCell>(dequeueReusableCell(kZYROsdTopBarEnterCell));
        if (enter && enter->titleLabel()) enter->titleLabel()->setText(tableText("rc_control_setting"));
        cell = enter;
    } else if (ip.section == SectionFunction && ip.row == 0) {
        auto segment = std::dynamic_pointer_cast<ZYROsdTopBarSegmentCell>(dequeueReusableCell(kZYROsdTopBarSegmentCell));
        if (segment) {
            if (auto title = segment->titleLabel()) title->setText(tableText("rc_set_slaver"));
            if (auto control = segment->segmentControl(); control && control->numberOfSegments() != 3) {
                control->removeAllSegments();
                int i = 0;
                for (const char* key : {"rc_off", "rc_host", "rc_slaver"}) control->insertSegmentWithTitle(tableText(key), i++);
            }
            segment->setSelectedIndex(logic->isSlaverFuncOpen() ? static_cast<std::int32_t>(logic->rcType()) + 1 : 0);
            auto weak = weakSelf();
            segment->setSelectedCompletion([weak](std::int32_t index) {
                if (auto s = weak.lock()) s->chooseFunction(index);
            });
        }
        cell = segment;
    } else if (ip.section == SectionFunction && ip.row == 1) {
        auto input = std::dynamic_pointer_cast<ZYRRCTableInputCell>(dequeueReusableCell(kZYRRCTableInputCell));
        if (input) {
            if (logic->rcName()) input->rcNameField()->setText(*logic->rcName());
            if (logic->rcPassword()) input->rcPasswordField()->setText(*logic->rcPassword());
            input->setPasswordHidden(logic->rcType() != 0);
            input->addInputNameAction([](const std::string& name) { ZYRRCLogic::sharedInstance()->setupName(name); });
            input->addInputPasswordAction(
                [](const std::string& password) { ZYRRCLogic::sharedInstance()->setupPassword(password); });
        }
        cell = input;
    } else if (ip.section == SectionFunction && ip.row == 2 && slave) {
        auto button = std::dynamic_pointer_cast<ZYROsdTopBarButtonCell>(dequeueReusableCell(kZYROsdTopBarButtonCell));
        if (button && button->titleLabel()) button->titleLabel()->setText(tableText("rc_apply_to_control"));
        cell = button;
    } else if (ip.section == SectionFunction && ip.row == 3 && slave) {
        cell = dequeueReusableCell(kZYROsdTopBarCustomButtonCell);
        if (auto search = std::dynamic_pointer_cast<ZYROsdTopBarCustomButtonCell>(cell)) tableShowSearchState(*search);
    } else if (ip.section == SectionList) {
        cell = listCell(ip);
    }
    // A layout that failed, or a role without defined rows: an empty row, never a null one.
    if (!cell) cell = dequeueReusableCell(kZYROsdTopBarButtonCell, ip);
    return cell;
}

bool ZYRRCSignalTableView::tableViewCanEditRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    return ip.section == SectionList && ZYRRCLogic::sharedInstance()->rcType() == 0;
}

void ZYRRCSignalTableView::tableViewCommitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle,
                                                       const ui::IndexPath& ip) {
    auto logic = ZYRRCLogic::sharedInstance();
    if (ip.section != SectionList || logic->rcType() != 0) return;
    const auto& list = logic->slaverRCList();
    if (!list || ip.row < 0 || ip.row >= static_cast<int>(list->size())) return;
    auto weak = weakSelf();
    // The 1 s list refresh brings the shorter list; a time-out changes nothing.
    ZYRPackManager::sharedInstance()->sendPack(
        ZYRRCDeleteSlaverPack::packetForSlaverID((*list)[static_cast<std::size_t>(ip.row)].ID),
        [weak](const ZYRPackPtr&, unsigned state) {
            auto s = weak.lock();
            if (s && state == PackStateReplied) s->reloadData();
        });
}

// ---- Delegate

double ZYRRCSignalTableView::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) { return kTableRowHeight; }

double ZYRRCSignalTableView::tableViewHeightForHeaderInSection(ui::TableView&, int) {
    return UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad ? kTableHeaderHeightPad : kTableHeaderHeight;
}

double ZYRRCSignalTableView::tableViewHeightForFooterInSection(ui::TableView&, int) { return kTableFooterHeight; }

std::shared_ptr<ui::View> ZYRRCSignalTableView::tableViewViewForHeaderInSection(ui::TableView& table, int section) {
    const bool slave = ZYRRCLogic::sharedInstance()->rcType() == 1;
    const char* key = section == SectionFunction ? "rc_func"
                      : section == SectionList  ? (slave ? "rc_master_list" : "rc_slaver_list")
                                                : nullptr;
    const double width = table.bounds().width(), height = kTableHeaderHeightPad;
    auto header = std::make_shared<ui::View>(ui::Rect(0, 0, width, height));
    header->setBackgroundColor(ui::Color::clear());
    auto inner = std::make_shared<ui::View>(ui::Rect(0, 0, width, height));
    inner->setBackgroundColor(ui::Color::clear());
    inner->setAlpha(0.3);
    header->addSubview(inner);
    auto label = std::make_shared<ui::Label>(ui::Rect(22, 0, 200, 14));
    label->setTextColor(ui::Color(0.76, 0.76, 0.76, 1));
    label->setFont(ui::Font::systemFont(14));
    label->setText(key ? tableText(key) : std::string());
    header->addSubview(label);
    return header;
}

void ZYRRCSignalTableView::tableViewWillDisplayCell(ui::TableView& table, ui::TableViewCell& cell, const ui::IndexPath& ip) {
    ZYRTableKit::roundedTableView(table, cell, ip, ui::Color(0, 0, 0, 0.5));
}

void ZYRRCSignalTableView::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    auto d = rcDelegate();
    auto logic = ZYRRCLogic::sharedInstance();
    if (ip.section == SectionControl) {
        if (d) d->channelViewBtnAction(*this);
    } else if (ip.section == SectionFunction && logic->rcType() == 1) {
        if (ip.row == 2 && d) d->applyToControlAction(*this);
        if (ip.row == 3) logic->startSearchMode();
    } else if (ip.section == SectionList) {
        if (d) d->didRCTableViewSelectIndex(*this, ip.row);
    }
}

// ---- Keyboard

void ZYRRCSignalTableView::keyboardWillShow(const fnd::Notification&) {
    const auto offset = tableKeyboardOffset();
    if (!offset) return;
    // A second field taking the keyboard keeps the place saved by the first.
    if (!keyboardLifted_) previousContentOffset_ = contentOffset();
    keyboardLifted_ = true;
    auto weak = weakSelf();
    ui::View::animate(kTableKeyboardSeconds, [weak, y = *offset] {
        if (auto s = weak.lock()) s->setContentOffset({s->contentOffset().x, y});
    });
}

void ZYRRCSignalTableView::keyboardWillHide(const fnd::Notification&) {
    if (!keyboardLifted_) return;
    keyboardLifted_ = false;
    auto weak = weakSelf();
    ui::View::animate(kTableKeyboardSeconds, [weak] {
        if (auto s = weak.lock()) s->setContentOffset(s->previousContentOffset_);
    });
}
