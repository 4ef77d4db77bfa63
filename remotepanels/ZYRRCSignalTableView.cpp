/*
 * Fills a settings table for the remote-controller link from the shared ZYRRCLogic and hands the
 * user's choices back to that object or to a delegate. Row and section closures read the logic
 * when the table asks, so a change of role or product needs a reload and not a new set of
 * sections. setDefaults must run first: it attaches the sections, loads them and then binds the
 * logic's callbacks, which reload the table or touch single rows. A chosen role waits in the view
 * until its alert is answered.
 */
#include "remotepanels/ZYRRCSignalTableView.h"

#include "ZYRWidget/ZYRUIKit.h"
#include "fnd/NotificationCenter.h"
#include "protocol/ZYRPackManager.h"
#include "protocol/commands/ZYRRCCommands.h"
#include "protocol/product/ZYROrivane1.h"
#include "protocol/product/ZYRProductManager.h"
#include "remote/ZYRRCLogic.h"
#include "remotepanels/ZYRRCTableInputCell.h"
#include "remotepanels/ZYRRCTableListCell.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/Strings.h"

namespace {

constexpr double kTableRowHeight = 44, kTableFooterHeight = 25;
constexpr double kTableHeaderHeightPad = 23, kTableHeaderHeight = 18.4;
// The rows the logic's reports show again.
enum TableRowName { TableRowFunction = 1, TableRowSearch };

std::string tableText(const char* key) { return ui::localizedString(key); }

// With no current product the cast gives null, so this is false and the function and list sections
// stay hidden.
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

// Role 1 gets the masters and every other role the slaves. The reference points into the logic,
// and the list may be unset, so test it before use.
const ZYRRCLogic::RCList& tableShownList(const ZYRRCLogic& logic) {
    return logic.rcType() == 1 ? logic.masterRCList() : logic.slaverRCList();
}

bool tableFunctionOpen() { return ZYRRCLogic::sharedInstance()->isSlaverFuncOpen(); }

// Role 1 is the slave and role 0 the master. A role above 1 is neither, so "not master" and
// "slave" are different tests in the rows below.
bool tableIsSlave() { return ZYRRCLogic::sharedInstance()->rcType() == 1; }

bool tableIsMaster() { return ZYRRCLogic::sharedInstance()->rcType() == 0; }

// A section's grey title over its rows.
ZYRSettingsSectionEdge tableHeader(std::function<const char*()> key) {
    ZYRSettingsSectionEdge edge;
    // Worked out on request. The view below is built 23 high on every screen; the title's 14
    // points still fit the 18.4 used off the pad.
    edge.height = [] { return UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad ? kTableHeaderHeightPad : kTableHeaderHeight; };
    // The key function is copied into the closure and asked when the header is built, so a reload
    // after a role change picks the other title.
    edge.view = [key](ui::TableView& table) {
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
        // An empty function or a null key gives a blank title: the control section passes {} to
        // get the spacing without text.
        const char* k = key ? key() : nullptr;
        label->setText(k ? tableText(k) : std::string());
        header->addSubview(label);
        return header;
    };
    return edge;
}

}  // namespace

ZYRRCSignalTableView::~ZYRRCSignalTableView() = default;

// shared_from_this needs a shared_ptr that already owns the view, so don't call this from the
// constructor or destructor.
std::weak_ptr<ZYRRCSignalTableView> ZYRRCSignalTableView::weakSelf() {
    return std::static_pointer_cast<ZYRRCSignalTableView>(shared_from_this());
}

void ZYRRCSignalTableView::didDecodeFromLayout() {
    auto& centre = fnd::NotificationCenter::defaultCenter();
    auto weak = weakSelf();
    // Wraps a member function as an observer that holds the view weakly: a notification arriving
    // after the view is gone does nothing, and the observer doesn't keep the view alive.
    auto on = [weak](void (ZYRRCSignalTableView::*method)(const fnd::Notification&)) {
        return [weak, method](const fnd::Notification& note) {
            if (auto s = weak.lock()) ((*s).*method)(note);
        };
    };
    observations_.push_back(centre.addObserver(kZYRDeviceConnectionNotification,
                                               on(&ZYRRCSignalTableView::rcConnectedStateChanged), fnd::Delivery::MainQueue));
    observations_.push_back(centre.addObserver(
        kZYRProductChangeNotification,
        [weak](const fnd::Notification&) {
            // The product decides tableIsSecondFamily, so a change can make the function and list
            // sections appear or go.
            if (auto s = weak.lock()) s->reloadData();
        },
        fnd::Delivery::MainQueue));
}

void ZYRRCSignalTableView::setDefaults() {
    registerClass<ZYRRCTableInputCell>(kZYRRCTableInputCell);
    setBackgroundColor(ui::Color::clear());
    ZYRSettingsTableStyle style;
    style.rowHeight = kTableRowHeight;
    style.footerHeight = kTableFooterHeight;
    // The list's cell kind is named here, while the input cell was registered by class above. A
    // new custom cell kind needs one or the other before its rows load.
    style.extraCells = {kZYRRCTableListCell};
    style.keyboardLift = tableKeyboardOffset;
    attachSettingsTable(std::static_pointer_cast<ui::TableView>(shared_from_this()),
                        std::static_pointer_cast<ZYRRCSignalTableView>(shared_from_this()), sections(), style);
    // The first load comes after the sections are attached, and the callbacks are bound last, so a
    // callback that reloads finds the rows in place.
    reloadData();
    bindLogic();
}

// ---- Rows: the control settings, the function, the list

std::vector<ZYRSettingsSection> ZYRRCSignalTableView::sections() {
    // This closure and others below hold a raw this, so they must not outlive the view.
    auto control = ZYRSettingsSection::of({ZYRSettingsRow::enter("rc_control_setting", [this] {
                                               if (auto d = rcDelegate()) d->channelViewBtnAction(*this);
                                           })})
                       .withHeader(tableHeader({}));
    ZYRSettingsSection list;
    list.list = [this] { return listRows(); };
    list.shown = [] { return tableIsSecondFamily() && tableFunctionOpen(); };
    list.header = tableHeader([] { return tableIsSlave() ? "rc_master_list" : "rc_slaver_list"; });
    // The order must match the Section enum, because inputCell, the list reloads and the editing
    // methods address sections by number.
    return {std::move(control), functionSection(), std::move(list)};
}

ZYRSettingsSection ZYRRCSignalTableView::functionSection() {
    auto function = ZYRSettingsRow::segment(
        "rc_set_slaver", [] { return std::vector<std::string>{tableText("rc_off"), tableText("rc_host"), tableText("rc_slaver")}; },
        [] {
            auto logic = ZYRRCLogic::sharedInstance();
            // Off is segment 0 and an open function is the role plus one: role 1 (slave) selects
            // segment 2. chooseFunction takes the one off again.
            return logic->isSlaverFuncOpen() ? static_cast<std::int64_t>(logic->rcType()) + 1 : 0;
        },
        [this](std::uint32_t index) { chooseFunction(static_cast<int>(index)); });
    // Runs when the cell is configured. A name or password the logic doesn't have leaves its field
    // as it is, and the password is hidden for roles other than 0. Edits go straight to the logic,
    // whose callbacks in bindLogic may write the fields again.
    auto input = ZYRSettingsRow::custom(kZYRRCTableInputCell, [](ui::TableViewCell& cell) {
        auto* c = dynamic_cast<ZYRRCTableInputCell*>(&cell);
        if (!c) return;
        auto logic = ZYRRCLogic::sharedInstance();
        if (logic->rcName()) c->rcNameField()->setText(*logic->rcName());
        if (logic->rcPassword()) c->rcPasswordField()->setText(*logic->rcPassword());
        c->setPasswordHidden(logic->rcType() != 0);
        c->addInputNameAction([](const std::string& name) { ZYRRCLogic::sharedInstance()->setupName(name); });
        c->addInputPasswordAction([](const std::string& password) { ZYRRCLogic::sharedInstance()->setupPassword(password); });
    });
    // A role past the slave's keeps the row, untitled.
    auto apply = ZYRSettingsRow::button(ZYRSettingsText::made([] { return tableIsSlave() ? tableText("rc_apply_to_control") : ""; }),
                                        [this] {
                                            // The role is tested again at the tap, so the untitled
                                            // row does nothing when pressed.
                                            if (auto d = rcDelegate(); d && tableIsSlave()) d->applyToControlAction(*this);
                                        });
    // Title and busy state both come from isSearching, read when the row is refreshed; bindLogic
    // calls updateSearchRow when the search mode changes.
    auto search = ZYRSettingsRow::busyButton(
        ZYRSettingsText::made(
            [] { return tableText(ZYRRCLogic::sharedInstance()->isSearching() ? "rc_searching_master" : "rc_search_master"); }),
        [] { return ZYRRCLogic::sharedInstance()->isSearching(); }, [] { ZYRRCLogic::sharedInstance()->startSearchMode(); });
    // The input row must stay second, as inputCell looks it up at row 1. The function and search
    // rows are found by name and don't depend on position. With role 2 and the function open, the
    // apply row shows but the search row doesn't, since one tests for not master and the other for
    // slave.
    return ZYRSettingsSection::of({
                                      std::move(function).named(TableRowFunction),
                                      std::move(input).shownWhen(tableFunctionOpen),
                                      std::move(apply).shownWhen([] { return tableFunctionOpen() && !tableIsMaster(); }),
                                      std::move(search).named(TableRowSearch).shownWhen([] { return tableFunctionOpen() && tableIsSlave(); }),
                                  })
        .shownWhen(tableIsSecondFamily)
        .withHeader(tableHeader([] { return "rc_func"; }));
}

// Builds a row per controller in the list for the current role; an unset list gives no rows. Each
// closure copies its model, so configuring a cell doesn't reach into a list that may have been
// replaced since.
std::vector<ZYRSettingsRow> ZYRRCSignalTableView::listRows() {
    auto logic = ZYRRCLogic::sharedInstance();
    const auto& list = tableShownList(*logic);
    std::vector<ZYRSettingsRow> rows;
    if (!list) return rows;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const ZYRRCModel rc = (*list)[i];
        auto configure = [rc](ui::TableViewCell& cell) {
            auto* c = dynamic_cast<ZYRRCTableListCell*>(&cell);
            if (!c) return;
            auto l = ZYRRCLogic::sharedInstance();
            c->setRcName(rc.name.value_or(""));
            // The role also decides how a cell is drawn. For a slave, a master counts as connected
            // when its ID equals the connected one's. For other roles the flag is bit 0x10 of
            // right: 0x12 is connected, 0x02 is not.
            if (l->rcType() == 1) {
                c->setType(0);
                c->setIsConnected(l->connectedRC() && l->connectedRC()->ID == rc.ID);
            } else {
                c->setType(1);
                c->setSignnal(rc.signal);
                c->setIsConnected((rc.right & 0x10) != 0);
            }
        };
        // This is the position when the rows were built. The list may have changed by the time of
        // the tap, so the delegate has to check the range again.
        const int index = static_cast<int>(i);
        rows.push_back(ZYRSettingsRow::custom(kZYRRCTableListCell, configure).onTap([this, index] {
            if (auto d = rcDelegate()) d->didRCTableViewSelectIndex(*this, index);
        }));
    }
    return rows;
}

void ZYRRCSignalTableView::bindLogic() {
    auto logic = ZYRRCLogic::sharedInstance();
    auto weak = weakSelf();
    // Opening or closing changes which rows and sections are shown, so the whole table reloads. On
    // closing, the function row is refreshed as well and its segment goes back to 0.
    logic->syncIsSlaverFuncOpen([weak](bool open) {
        auto s = weak.lock();
        if (!s) return;
        s->reloadData();
        if (!open) s->setFunctionSelection();
    });
    // Titles, rows and the choice of list depend on the role, hence the full reload, then a
    // refresh of the function row.
    logic->syncRCType([weak](std::uint32_t) {
        auto s = weak.lock();
        if (!s) return;
        s->reloadData();
        s->setFunctionSelection();
    });
    logic->syncSlaverRCList([weak](const ZYRRCLogic::RCList&) {
        auto s = weak.lock();
        // The count must be above 2 before section 2 can be reloaded. Reloading that section alone
        // leaves the name and password fields in section 1 alone while the user types.
        if (s && ZYRRCLogic::sharedInstance()->isSlaverFuncOpen() && s->numberOfSections() > SectionList)
            s->reloadSections({SectionList});
    });
    logic->syncMasterRCList([weak](const ZYRRCLogic::RCList&) {
        auto s = weak.lock();
        auto l = ZYRRCLogic::sharedInstance();
        // Masters are listed for role 1 alone, so a change to them under another role needs no
        // reload.
        if (s && l->isSlaverFuncOpen() && l->rcType() == 1 && s->numberOfSections() > SectionList)
            s->reloadSections({SectionList});
    });
    logic->syncSearchMode([weak](bool) {
        auto s = weak.lock();
        // The search row exists for a slave only; other roles have nothing to refresh.
        if (s && ZYRRCLogic::sharedInstance()->rcType() == 1) s->updateSearchRow();
    });
    logic->syncRCName([weak](const std::optional<std::string>& name) {
        auto s = weak.lock();
        if (!s) return;
        // Writes into the cell on screen without a reload. With no input cell, or no name, nothing
        // happens, and the next configuration reads the name from the logic.
        if (auto cell = s->inputCell(); cell && name) cell->rcNameField()->setText(*name);
    });
    logic->syncRCPassword([weak](const std::optional<std::string>& password) {
        auto s = weak.lock();
        if (!s) return;
        if (auto cell = s->inputCell(); cell && password) cell->rcPasswordField()->setText(*password);
    });
}

// Gives null when that place holds no input cell, as while the function is off; callers must test
// it.
std::shared_ptr<ZYRRCTableInputCell> ZYRRCSignalTableView::inputCell() const {
    return std::dynamic_pointer_cast<ZYRRCTableInputCell>(cellForRowAtIndexPath({SectionFunction, 1}));
}

// The order matters. The old cell notes which field was being edited before the reload can replace
// it, and layoutIfNeeded makes the new cells exist before they are looked up. If the table gave a
// different cell, the saved state moves over to it before it is restored. When the input row was
// absent before or is absent after, there is nothing to restore.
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

void ZYRRCSignalTableView::setFunctionSelection() { refreshSettingsRow(TableRowFunction); }

void ZYRRCSignalTableView::updateSearchRow() { refreshSettingsRow(TableRowSearch); }

void ZYRRCSignalTableView::chooseFunction(int index) {
    if (index <= 0) {
        ZYRRCLogic::sharedInstance()->setupFuncOpen(false);
        return;
    }
    // Kept until the alert is answered; the logic still has the old role. Segment 2 is stored as
    // role 1.
    rcStateSelectedIndex_ = static_cast<unsigned>(index - 1);
    auto alert = std::make_shared<ui::AlertView>(tableText("rc_setRCState_alertView_title"), std::string(),
                                                 std::static_pointer_cast<ui::AlertViewDelegate>(weakSelf().lock()),
                                                 tableText("Cancel"), std::vector<std::string>{tableText("OK")});
    alert->setTag(kZYRRCSetRoleAlertTag);
    alert->show();
}

// Button 1 is OK, the first title after Cancel. The reload runs for either button, since the
// segment may already show the tapped choice: off, then slave, then Cancel puts it back to off.
void ZYRRCSignalTableView::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
    if (alert.tag() != kZYRRCSetRoleAlertTag) return;
    if (buttonIndex == 1) {
        auto logic = ZYRRCLogic::sharedInstance();
        logic->setupFuncOpen(true);
        logic->setupRCType(rcStateSelectedIndex_);
    }
    reloadData();
}

// The notification's object must be the string "RC"; an object of another type, or none, gives
// null and is ignored. The delegate decides what the change means for the pages.
void ZYRRCSignalTableView::rcConnectedStateChanged(const fnd::Notification& note) {
    const auto* name = note.objectAs<std::string>();
    if (!name || *name != "RC") return;
    if (auto d = rcDelegate()) d->needUpdateRCType(*this);
}

// ---- Editing the list

bool ZYRRCSignalTableView::tableViewCanEditRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    return ip.section == SectionList && ZYRRCLogic::sharedInstance()->rcType() == 0;
}

void ZYRRCSignalTableView::tableViewCommitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle,
                                                       const ui::IndexPath& ip) {
    auto logic = ZYRRCLogic::sharedInstance();
    // Role and range are tested again here because either may have changed since the row was
    // offered for editing. Without the range test a shorter list would be indexed past its end.
    if (ip.section != SectionList || logic->rcType() != 0) return;
    const auto& list = logic->slaverRCList();
    if (!list || ip.row < 0 || ip.row >= static_cast<int>(list->size())) return;
    auto weak = weakSelf();
    // The 1 s list refresh brings the shorter list; a time-out changes nothing.
    ZYRPackManager::sharedInstance()->sendPack(
        ZYRRCDeleteSlaverPack::packetForSlaverID((*list)[static_cast<std::size_t>(ip.row)].ID),
        [weak](const ZYRPackPtr&, unsigned state) {
            auto s = weak.lock();
            // The row isn't taken out here: a reply reloads the rows from whatever list the logic
            // holds by then. Other states are ignored.
            if (s && state == PackStateReplied) s->reloadData();
        });
}
