/*
 * Answers a table view from stored section data: each question walks sections_, skips what is
 * hidden at that moment and resolves the row it lands on. attachSettingsTable has to run first,
 * because it stores the sections and the weak table and self pointers that the later steps use. A
 * cell request goes through settingsRowAt, cellClassOf, fillCell and then showValue, while
 * refreshSettingsRow repeats only showValue and so leaves the callbacks alone. The pilot's changes
 * come back through row blocks that are wrapped to run only while the weak self pointer can still
 * be locked.
 */
#include "flightkit/ZYRSettingsTable.h"

#include <algorithm>
#include <tuple>
#include <variant>

#include "ZYRWidget/ZYRPullDownView.h"
#include "ZYRWidget/ZYRTextField.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "flightkit/ZYROsdTopBarButtonCell.h"
#include "flightkit/ZYROsdTopBarCells.h"
#include "flightkit/ZYROsdTopBarContactCell.h"
#include "flightkit/ZYROsdTopBarCustomButtonCell.h"
#include "flightkit/ZYROsdTopBarEnterCell.h"
#include "flightkit/ZYROsdTopBarInfoCell.h"
#include "flightkit/ZYROsdTopBarInputCell.h"
#include "flightkit/ZYROsdTopBarPickupCell.h"
#include "flightkit/ZYROsdTopBarSegmentCell.h"
#include "flightkit/ZYROsdTopBarSelectCell.h"
#include "flightkit/ZYROsdTopBarSelectInputCell.h"
#include "flightkit/ZYROsdTopBarSliderCell.h"
#include "flightkit/ZYROsdTopBarSwitchCell.h"
#include "fnd/ThreadCheck.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/SegmentedControl.h"
#include "ui/Slider.h"

namespace zyr_settings_table {

using Kind = ZYRSettingsCellKind;

// The name serves both to register a cell class and to dequeue it, so the two always agree. For a
// Custom row the pointer belongs to the row's own cellClass string and is valid only as long as
// that row.
const char* cellClassOf(const ZYRSettingsRow& row) {
    switch (row.kind) {
    case Kind::Switch: return kZYROsdTopBarSwitchCell;
    case Kind::Select: return kZYROsdTopBarSelectCell;
    case Kind::Segment: return kZYROsdTopBarSegmentCell;
    case Kind::Pickup: return kZYROsdTopBarPickupCell;
    case Kind::Slider: return kZYROsdTopBarSliderCell;
    case Kind::Input: return kZYROsdTopBarInputCell;
    case Kind::SelectInput: return kZYROsdTopBarSelectInputCell;
    case Kind::Button: return kZYROsdTopBarButtonCell;
    case Kind::CustomButton: return kZYROsdTopBarCustomButtonCell;
    case Kind::Enter: return kZYROsdTopBarEnterCell;
    case Kind::Info: return kZYROsdTopBarInfoCell;
    case Kind::Contact: return kZYROsdTopBarContactCell;
    case Kind::Custom: return row.cellClass.c_str();
    }
    // Reached when kind matches none of the cases. Leaving out a default label lets the compiler
    // warn when a new kind has no case.
    return kZYROsdTopBarButtonCell;
}

// An unset predicate means shown. A set one is run again at every call, so its answer has to hold
// still between a reload's row count and its cell requests, or the two disagree.
bool isShown(const std::function<bool()>& shown) { return !shown || shown(); }

void setText(const std::shared_ptr<ZYRLabel>& label, const std::string& text) {
    if (label) label->setText(text);
}

// A block of a row, run only while its table's owner lives.
template <class... A>
std::function<void(A...)> whileAlive(const std::weak_ptr<ZYRSettingsTable>& owner, std::function<void(A...)> block) {
    // An empty block stays an empty function, so code that tests the callback, as the segment
    // branch of fillCell does, can still tell that there is nothing to run.
    if (!block) return {};
    return [owner, block = std::move(block)](A... args) {
        // The locked pointer is held until the block returns, so a block that drops the last
        // outside reference to the owner does not destroy it in the middle of the call.
        if (auto keep = owner.lock()) block(args...);
    };
}

// Compares by position, so the same texts in another order count as different. An item that holds
// something other than a plain string also counts as different, which makes fillCell set the list
// again.
bool sameItems(const std::vector<ZYRPullDownItem>& shown, const std::vector<std::string>& items) {
    if (shown.size() != items.size()) return false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto* text = std::get_if<std::string>(&shown[i]);
        if (!text || *text != items[i]) return false;
    }
    return true;
}

// An index the row reads, when it reads one.
std::optional<std::int64_t> indexOf(const ZYRSettingsRow& row) { return row.index ? row.index() : std::nullopt; }

void showPickupChoice(ZYRPullDownView& list, std::optional<std::int64_t> index) {
    // No index means the row has nothing to say, so the list keeps its selection. An index outside
    // the list clears it: with three items, 2 selects the last one, while 3 and -1 clear.
    if (!index) return;
    if (*index >= 0 && *index < static_cast<std::int64_t>(list.items().size()))
        list.setSelectedIndex(static_cast<unsigned>(*index));
    else
        list.clearSelection();
}

void showSegments(ui::SegmentedControl& control, const std::vector<std::string>& items) {
    if (control.numberOfSegments() == static_cast<int>(items.size())) return;
    // Emptied before the inserts so that segment i ends up with items[i]; inserting into the old
    // segments would push those to the end instead.
    control.removeAllSegments();
    for (std::size_t i = 0; i < items.size(); ++i) control.insertSegmentWithTitle(items[i], static_cast<int>(i));
}

// Serves both number field cells through their common base. An option the row leaves unset is not
// touched. fillCell calls this before showValue, so the input type and limits are in place when
// the text is set.
void showField(ZYROsdTopBarNumberFieldCell& cell, const ZYRSettingsRow& row) {
    if (auto intro = cell.inputIntroLabel(); intro && row.field.intro) intro->setText(row.field.intro());
    auto field = cell.inputField();
    if (!field) return;
    if (row.field.enable) field->setEnabled(true);
    if (row.field.inputType) field->setInputType(static_cast<ZYRTextFieldInputType>(*row.field.inputType));
    if (row.field.range) {
        const auto [low, high] = row.field.range();
        field->setMinInputNum(low);
        field->setMaxInputNum(high);
    }
}

// Visibility and animation change together, so a hidden indicator is not left running.
void showBusy(ZYROsdTopBarCustomButtonCell& cell, bool busy) {
    auto indicator = cell.indicatorView();
    if (!indicator) return;
    indicator->setHidden(!busy);
    if (busy) indicator->startAnimating();
    else indicator->stopAnimating();
}

}  // namespace zyr_settings_table

namespace zst = zyr_settings_table;

ZYRSettingsTable::~ZYRSettingsTable() = default;

// Takes a weak pointer so that the list's completion can hold the cell without owning it. Bringing
// a view forward only reorders it among its siblings, hence two steps: the cell within its parent,
// then the parent within its own.
void ZYRSettingsTable::bringRowToFront(const std::weak_ptr<ui::View>& row) {
    auto cell = row.lock();
    auto parent = cell ? cell->superview() : nullptr;
    if (!parent) return;
    parent->bringSubviewToFront(cell.get());
    if (auto grand = parent->superview()) grand->bringSubviewToFront(parent.get());
}

// May be called with a null table: sections and style are still stored, but nothing is registered
// or observed. `self` has to point to this very object, since every wrapped block and the keyboard
// lookup lock it before doing anything.
void ZYRSettingsTable::attachSettingsTable(const std::shared_ptr<ui::TableView>& table,
                                           const std::shared_ptr<ZYRSettingsTable>& self,
                                           std::vector<ZYRSettingsSection> sections, ZYRSettingsTableStyle style) {
    ZYR_ASSERT_MAIN_THREAD();
    sections_ = std::move(sections);
    style_ = std::move(style);
    table_ = table;
    self_ = self;
    if (!table) return;
    std::vector<std::string> classes = style_.extraCells;
    classes.push_back(style_.fallbackCell);
    // Hidden rows are registered too, because a later reload may show them. Rows made by a
    // section's list and rows of kind Custom are not covered here, so a class that only they use
    // needs another way in, such as style_.extraCells.
    for (const auto& section : sections_)
        for (const auto& row : section.rows)
            if (row.kind != zst::Kind::Custom) classes.emplace_back(zst::cellClassOf(row));
    // std::unique merges only neighbours, so the names are sorted first: Switch, Select, Switch
    // becomes Select, Switch, Switch and then two names.
    std::sort(classes.begin(), classes.end());
    classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
    ZYRRegisterOsdTopBarCellClasses();
    ZYRTableKit::registerZYRCellClasses(*table, classes);
    table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    table->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    if (style_.keyboardLift) {
        keyboard_ = ZYRKeyboardAvoidance::observeLift(table, style_.keyboardLift);
    } else {
        // The observation is kept in this object's keyboard_, so capturing the shared pointer
        // would make the object keep itself alive. The edited field is looked up at each call
        // because it changes as the pilot moves between fields.
        std::weak_ptr<ZYRSettingsTable> weak = self;
        keyboard_ = ZYRKeyboardAvoidance::observe(table, [weak] {
            auto owner = weak.lock();
            return owner ? owner->editedSettingsField() : nullptr;
        });
    }
    // Comes last because a reload asks for counts and cells at once, which needs the sections, the
    // registered classes and the data source in place.
    table->reloadData();
}

void ZYRSettingsTable::reloadSettingsTable() {
    if (auto table = settingsTableView()) table->reloadData();
}

// ---- rows by place and by name

std::vector<int> ZYRSettingsTable::shownSections() const {
    // Maps the table's section numbers to positions in sections_. With three sections and the
    // middle one hidden the result is {0, 2}, so the table's section 1 is sections_[2].
    std::vector<int> shown;
    for (std::size_t s = 0; s < sections_.size(); ++s)
        if (zst::isShown(sections_[s].shown)) shown.push_back(static_cast<int>(s));
    return shown;
}

// The pointer leads into sections_ and stays valid until attachSettingsTable replaces that vector.
// A number outside the shown sections gives null, which callers turn into a default.
const ZYRSettingsSection* ZYRSettingsTable::sectionAt(int section) const {
    const auto shown = shownSections();
    if (section < 0 || section >= static_cast<int>(shown.size())) return nullptr;
    return &sections_[static_cast<std::size_t>(shown[static_cast<std::size_t>(section)])];
}

// Fixed rows come first, then those of the section's list. With fixed rows A, B (hidden) and C and
// a list of two, table row 1 is fixed row 2, table row 2 is list entry 0, and table row 4 is no
// place at all.
std::optional<ZYRSettingsTable::Place> ZYRSettingsTable::placeOf(const ui::IndexPath& ip) const {
    const ZYRSettingsSection* section = sectionAt(ip.section);
    if (!section || ip.row < 0) return std::nullopt;
    // sectionAt returns an address inside sections_, so the distance from its start is the stored
    // index, not the table's section number.
    const int index = static_cast<int>(section - sections_.data());
    int row = ip.row;
    for (std::size_t r = 0; r < section->rows.size(); ++r) {
        if (!zst::isShown(section->rows[r].shown)) continue;
        // Counts down on shown rows only. If the loop ends without a match, what is left in row is
        // already the offset into the list.
        if (row-- == 0) return Place{index, static_cast<int>(r), false};
    }
    if (!section->list) return std::nullopt;
    const auto listed = section->list();
    if (row >= static_cast<int>(listed.size())) return std::nullopt;
    return Place{index, row, true};
}

// Hands back a copy, so the caller can go on using the row and its blocks even if one of them
// replaces sections_.
std::optional<ZYRSettingsRow> ZYRSettingsTable::settingsRowAt(const ui::IndexPath& ip) const {
    const auto place = placeOf(ip);
    if (!place) return std::nullopt;
    const ZYRSettingsSection& section = sections_[static_cast<std::size_t>(place->section)];
    if (!place->listed) return section.rows[static_cast<std::size_t>(place->row)];
    return section.list()[static_cast<std::size_t>(place->row)];
}

// The inverse of placeOf, and it has to walk in the same order: shown fixed rows, then the list.
// If the ids 10 (hidden), 11 and 12 are given, 12 is found at row 1. Where an id occurs twice, the
// first one showing wins.
std::optional<ui::IndexPath> ZYRSettingsTable::settingsIndexPathOf(int rowId) const {
    const auto shown = shownSections();
    for (std::size_t s = 0; s < shown.size(); ++s) {
        const ZYRSettingsSection& section = sections_[static_cast<std::size_t>(shown[s])];
        int row = 0;
        for (const auto& r : section.rows) {
            if (!zst::isShown(r.shown)) continue;
            if (r.id == rowId) return ui::IndexPath(static_cast<int>(s), row);
            ++row;
        }
        if (!section.list) continue;
        for (const auto& r : section.list()) {
            if (r.id == rowId) return ui::IndexPath(static_cast<int>(s), row);
            ++row;
        }
    }
    return std::nullopt;
}

std::shared_ptr<ui::TableViewCell> ZYRSettingsTable::settingsCellOf(int rowId) const {
    auto table = settingsTableView();
    const auto ip = settingsIndexPathOf(rowId);
    return table && ip ? table->cellForRowAtIndexPath(*ip) : nullptr;
}

// Looks up the place once and uses it for both the cell and the row. A row with no cell on screen
// is passed over; it gets its current value from fillCell when the table next asks for it.
void ZYRSettingsTable::refreshSettingsRow(int rowId) {
    ZYR_ASSERT_MAIN_THREAD();
    const auto ip = settingsIndexPathOf(rowId);
    auto table = settingsTableView();
    if (!ip || !table) return;
    auto cell = table->cellForRowAtIndexPath(*ip);
    const auto row = settingsRowAt(*ip);
    if (cell && row) showValue(*cell, *row);
}

// ---- cells

void ZYRSettingsTable::showValue(ui::TableViewCell& cell, const ZYRSettingsRow& row) {
    switch (row.kind) {
    case zst::Kind::Switch:
        if (auto* c = dynamic_cast<ZYROsdTopBarSwitchCell*>(&cell); c && row.isOn) c->setIsSwitchOn(row.isOn());
        break;
    case zst::Kind::Select:
        if (auto* c = dynamic_cast<ZYROsdTopBarSelectCell*>(&cell))
            if (auto index = zst::indexOf(row)) c->setSelectedIndex(static_cast<std::uint32_t>(*index));
        break;
    case zst::Kind::Segment:
        if (auto* c = dynamic_cast<ZYROsdTopBarSegmentCell*>(&cell))
            if (auto index = zst::indexOf(row)) c->setSelectedIndex(static_cast<std::int32_t>(*index));
        break;
    case zst::Kind::Pickup:
        if (auto* c = dynamic_cast<ZYROsdTopBarPickupCell*>(&cell))
            if (auto list = c->pullDownView()) zst::showPickupChoice(*list, zst::indexOf(row));
        break;
    case zst::Kind::Slider:
        if (auto* c = dynamic_cast<ZYROsdTopBarSliderCell*>(&cell)) {
            // The steps go in before the index, so that the index is applied to the new steps.
            // Equal steps are not set again.
            if (row.items)
                if (auto items = row.items(); items != c->items()) c->setItems(std::move(items));
            if (auto index = zst::indexOf(row)) c->setSelectedIndex(static_cast<std::uint32_t>(*index));
        }
        break;
    case zst::Kind::Input:
    case zst::Kind::SelectInput:
        if (auto* c = dynamic_cast<ZYROsdTopBarNumberFieldCell*>(&cell); c && row.value)
            if (auto field = c->inputField()) field->setText(row.value());
        break;
    case zst::Kind::CustomButton:
        if (auto* c = dynamic_cast<ZYROsdTopBarCustomButtonCell*>(&cell)) {
            // The title counts as part of the value for this kind, so a refresh can change it
            // along with the busy state. fillCell has no branch of its own for this cell.
            zst::setText(c->titleLabel(), row.title());
            zst::showBusy(*c, row.isOn && row.isOn());
        }
        break;
    case zst::Kind::Info:
        if (auto* c = dynamic_cast<ZYROsdTopBarInfoCell*>(&cell); c && row.value) zst::setText(c->infoLabel(), row.value());
        break;
    case zst::Kind::Contact:
        if (auto* c = dynamic_cast<ZYROsdTopBarContactCell*>(&cell); c && row.value)
            zst::setText(c->contactValueLabel(), row.value());
        break;
    case zst::Kind::Custom:
        // A Custom row has no known value, so its configure block does all the showing and runs on
        // each refresh, unlike that of other kinds, which runs only from fillCell.
        if (row.configure) row.configure(cell);
        break;
    case zst::Kind::Button:
    case zst::Kind::Enter: break;
    }
}

void ZYRSettingsTable::watchField(ui::TableViewCell& cell, const ZYRSettingsRow& row) {
    auto* c = dynamic_cast<ZYROsdTopBarNumberFieldCell*>(&cell);
    if (!c) return;
    c->setInputString(zst::whileAlive(self_, row.entered));
    // Held weakly because the cell stores the callback below, which should not keep the cell's
    // field alive.
    std::weak_ptr<ZYRTextField> field = c->inputField();
    c->setNotifyEvent([owner = self_, field, began = row.editingBegan](ui::TableViewCell&, unsigned event) {
        auto keep = owner.lock();
        if (!keep) return;
        // Any other event ends the editing.
        if (event != static_cast<unsigned>(ZYRTextFieldEventBegin)) return keep->setEditedSettingsField(nullptr);
        // Recorded before the row's block runs, so that block and the keyboard lookup already see
        // the new field.
        keep->setEditedSettingsField(field.lock());
        if (began) began();
    });
}

// Branches on the cell's real type, not on the row's kind, so a Custom row that names one of these
// cells is wired as well, with an empty title that its configure block can replace. Cells are
// reused, so titles and callbacks from the previous row have to be overwritten here.
void ZYRSettingsTable::fillCell(ui::TableViewCell& cell, const ZYRSettingsRow& row) {
    // Rows of every other kind must supply a title, since it is called without a check.
    const std::string title = row.kind == zst::Kind::Custom ? std::string() : row.title();
    std::weak_ptr<ui::View> weakCell = std::static_pointer_cast<ui::View>(cell.shared_from_this());
    if (auto* sw = dynamic_cast<ZYROsdTopBarSwitchCell*>(&cell)) {
        zst::setText(sw->titleLabel(), title);
        sw->setSwitchCompletion(zst::whileAlive(self_, row.switched));
    } else if (auto* sel = dynamic_cast<ZYROsdTopBarSelectCell*>(&cell)) {
        const auto items = row.items ? row.items() : std::vector<std::string>{};
        zst::setText(sel->title(), title);
        // This cell offers two choices. One that is missing gets an empty text, so that a reused
        // cell does not show the previous row's.
        zst::setText(sel->firstLabel(), items.size() > 0 ? items[0] : std::string());
        zst::setText(sel->secondLabel(), items.size() > 1 ? items[1] : std::string());
        sel->setSelectCompletion(zst::whileAlive(self_, row.chosen));
    } else if (auto* seg = dynamic_cast<ZYROsdTopBarSegmentCell*>(&cell)) {
        zst::setText(seg->titleLabel(), title);
        if (auto control = seg->segmentControl(); control && row.items) zst::showSegments(*control, row.items());
        auto chosen = zst::whileAlive(self_, row.chosen);
        // The cell reports a signed index and the row's block takes an unsigned one, so this
        // lambda converts. It is never empty itself, which is why it tests the block inside.
        seg->setSelectedCompletion([chosen](std::int32_t index) {
            if (chosen) chosen(static_cast<std::uint32_t>(index));
        });
    } else if (auto* pick = dynamic_cast<ZYROsdTopBarPickupCell*>(&cell)) {
        pick->setLabelText(title);
        if (auto list = pick->pullDownView()) {
            if (auto items = row.items ? row.items() : std::vector<std::string>{}; !zst::sameItems(list->items(), items))
                pick->setPickupList(items);
            list->setIsDroped(false);
            // The list is part of the cell, so a strong capture here would let the cell keep
            // itself alive.
            list->setPullDownCompletion([weakCell] { bringRowToFront(weakCell); });
        }
        pick->setSelectChannelCompletion(zst::whileAlive(self_, row.chosen));
    } else if (auto* sl = dynamic_cast<ZYROsdTopBarSliderCell*>(&cell)) {
        zst::setText(sl->titleLabel(), title);
        sl->setSelectCompletion(zst::whileAlive(self_, row.chosen));
    } else if (auto* in = dynamic_cast<ZYROsdTopBarInputCell*>(&cell)) {
        zst::setText(in->titleLabel(), title);
        zst::showField(*in, row);
        watchField(cell, row);
    } else if (auto* si = dynamic_cast<ZYROsdTopBarSelectInputCell*>(&cell)) {
        zst::setText(si->firstLabel(), title);
        zst::showField(*si, row);
        watchField(cell, row);
    } else if (auto* bt = dynamic_cast<ZYROsdTopBarButtonCell*>(&cell)) {
        zst::setText(bt->titleLabel(), title);
    } else if (auto* en = dynamic_cast<ZYROsdTopBarEnterCell*>(&cell)) {
        zst::setText(en->titleLabel(), title);
    } else if (auto* inf = dynamic_cast<ZYROsdTopBarInfoCell*>(&cell)) {
        zst::setText(inf->titleLabel(), title);
    } else if (auto* ct = dynamic_cast<ZYROsdTopBarContactCell*>(&cell)) {
        zst::setText(ct->contactNameLabel(), title);
    }
    // Otherwise the cell's layout says how a tap shows.
    if (!row.highlights) cell.setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    if (row.enabled) cell.setUserInteractionEnabled(row.enabled());
    // Has to follow the branches above: a pickup index is checked against the list's items, so
    // with two old items still in place, index 2 of a new list of three would clear the selection.
    showValue(cell, row);
    // Runs last so that the row can override anything set above. Custom rows are left out because
    // showValue has just run their block.
    if (row.kind != zst::Kind::Custom && row.configure) row.configure(cell);
}

// ---- data source and delegate

int ZYRSettingsTable::numberOfSectionsInTableView(ui::TableView&) { return static_cast<int>(shownSections().size()); }

// Has to agree with placeOf, which resolves the same rows: two shown fixed rows and a list of
// three give 5.
int ZYRSettingsTable::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    const ZYRSettingsSection* s = sectionAt(section);
    if (!s) return 0;
    const auto shown = std::count_if(s->rows.begin(), s->rows.end(), [](const auto& r) { return zst::isShown(r.shown); });
    return static_cast<int>(shown) + (s->list ? static_cast<int>(s->list().size()) : 0);
}

std::shared_ptr<ui::TableViewCell> ZYRSettingsTable::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                  const ui::IndexPath& ip) {
    ZYR_ASSERT_MAIN_THREAD();
    const auto row = settingsRowAt(ip);
    auto cell = row ? table.dequeueReusableCell(zst::cellClassOf(*row)) : nullptr;
    // A row the table does not know (or a layout that failed): an empty row, never a null one.
    if (!cell) return table.dequeueReusableCell(style_.fallbackCell, ip);
    // A cell was dequeued only if the row was found, so the row needs no check of its own here.
    fillCell(*cell, *row);
    return cell;
}

double ZYRSettingsTable::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    const auto row = settingsRowAt(ip);
    return row && row->height ? row->height() : style_.rowHeight;
}

// Height and view are answered separately, so a section that supplies no header view still gets
// the style's height unless it sets its own.
double ZYRSettingsTable::tableViewHeightForHeaderInSection(ui::TableView&, int section) {
    const ZYRSettingsSection* s = sectionAt(section);
    return s && s->header.height ? s->header.height() : style_.headerHeight;
}

double ZYRSettingsTable::tableViewHeightForFooterInSection(ui::TableView&, int section) {
    const ZYRSettingsSection* s = sectionAt(section);
    return s && s->footer.height ? s->footer.height() : style_.footerHeight;
}

std::shared_ptr<ui::View> ZYRSettingsTable::tableViewViewForHeaderInSection(ui::TableView& table, int section) {
    const ZYRSettingsSection* s = sectionAt(section);
    return s && s->header.view ? s->header.view(table) : nullptr;
}

std::shared_ptr<ui::View> ZYRSettingsTable::tableViewViewForFooterInSection(ui::TableView& table, int section) {
    const ZYRSettingsSection* s = sectionAt(section);
    return s && s->footer.view ? s->footer.view(table) : nullptr;
}

void ZYRSettingsTable::tableViewWillDisplayCell(ui::TableView& table, ui::TableViewCell& cell, const ui::IndexPath& ip) {
    if (style_.cellBackground) cell.setBackgroundColor(*style_.cellBackground);
    ZYRTableKit::roundedTableView(table, cell, ip, style_.rowColor);
}

void ZYRSettingsTable::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    ZYR_ASSERT_MAIN_THREAD();
    const auto row = settingsRowAt(ip);
    const bool acts = row && row->tapped;
    // Deselecting comes before the row's block, because the block may reload the table or change
    // which rows show, and the index path would then mean another row.
    if (acts || style_.deselectsEveryRow) table.deselectRowAtIndexPath(ip, true);
    if (acts) row->tapped();
}
