/*
 * Builds the rows and sections of a settings table as plain data. The row factories start from
 * make, directly or through chooser or field, and then move their blocks into the slots their kind
 * uses. No block runs while a row is built; it is only stored, so texts, items and states are read
 * when somebody asks for them. The modifiers then change the same temporary and pass it on, until
 * the finished row is moved into a section.
 */
#include "flightkit/ZYRSettingsRow.h"

#include "flightkit/ZYROsdTopBarCells.h"
#include "ui/Strings.h"
#include "ui/TableView.h"

ZYRSettingsText::ZYRSettingsText(const char* key) {
    // The key is copied into the block, so the pointer need not outlive this call. A null key
    // leaves text_ empty: the text then tests false and reads as an empty string.
    if (key) text_ = [k = std::string(key)] { return ui::localizedString(k); };
}

ZYRSettingsText ZYRSettingsText::fixed(std::string text) {
    ZYRSettingsText t;
    t.text_ = [text = std::move(text)] { return text; };
    return t;
}

ZYRSettingsText ZYRSettingsText::made(std::function<std::string()> text) {
    ZYRSettingsText t;
    // An empty function is kept as such, which makes the text test false, just like a default one.
    t.text_ = std::move(text);
    return t;
}

namespace zyr_settings_row {

// The common start of the rows: what a factory does not set keeps the struct's default, such as id
// -1, highlights true and empty blocks.
ZYRSettingsRow make(ZYRSettingsCellKind kind, ZYRSettingsText title) {
    ZYRSettingsRow row;
    row.kind = kind;
    row.title = std::move(title);
    return row;
}

// Shared by the four choice kinds, which differ here only in their kind and in select's way of
// making items.
ZYRSettingsRow chooser(ZYRSettingsCellKind kind, ZYRSettingsText title, std::function<std::vector<std::string>()> items,
                       std::function<std::optional<std::int64_t>()> index, std::function<void(std::uint32_t)> chosen) {
    ZYRSettingsRow row = zyr_settings_row::make(kind, std::move(title));
    row.items = std::move(items);
    row.index = std::move(index);
    row.chosen = std::move(chosen);
    return row;
}

ZYRSettingsRow field(ZYRSettingsCellKind kind, ZYRSettingsText title, ZYRSettingsField field,
                     std::function<std::string()> value, std::function<void(const std::string&)> entered) {
    ZYRSettingsRow row = zyr_settings_row::make(kind, std::move(title));
    row.field = std::move(field);
    row.value = std::move(value);
    row.entered = std::move(entered);
    return row;
}

}  // namespace zyr_settings_row

ZYRSettingsRow ZYRSettingsRow::toggle(ZYRSettingsText title, std::function<bool()> isOn, std::function<void(bool)> switched) {
    ZYRSettingsRow row = zyr_settings_row::make(ZYRSettingsCellKind::Switch, std::move(title));
    row.isOn = std::move(isOn);
    row.switched = std::move(switched);
    return row;
}

ZYRSettingsRow ZYRSettingsRow::select(ZYRSettingsText title, std::vector<std::string> choiceKeys,
                                      std::function<std::optional<std::int64_t>()> index,
                                      std::function<void(std::uint32_t)> chosen) {
    // The keys are kept and looked up at each call, so the texts follow the string table of that
    // moment. Pass two keys: the Select cell has two choices, and the list goes through as given.
    auto items = [keys = std::move(choiceKeys)] {
        std::vector<std::string> texts;
        for (const auto& key : keys) texts.push_back(ui::localizedString(key));
        return texts;
    };
    return zyr_settings_row::chooser(ZYRSettingsCellKind::Select, std::move(title), std::move(items), std::move(index),
                                     std::move(chosen));
}

ZYRSettingsRow ZYRSettingsRow::segment(ZYRSettingsText title, std::function<std::vector<std::string>()> items,
                                       std::function<std::optional<std::int64_t>()> index,
                                       std::function<void(std::uint32_t)> chosen) {
    return zyr_settings_row::chooser(ZYRSettingsCellKind::Segment, std::move(title), std::move(items), std::move(index),
                                     std::move(chosen));
}

ZYRSettingsRow ZYRSettingsRow::pickup(ZYRSettingsText title, std::function<std::vector<std::string>()> items,
                                      std::function<std::optional<std::int64_t>()> index,
                                      std::function<void(std::uint32_t)> chosen) {
    return zyr_settings_row::chooser(ZYRSettingsCellKind::Pickup, std::move(title), std::move(items), std::move(index),
                                     std::move(chosen));
}

ZYRSettingsRow ZYRSettingsRow::slider(ZYRSettingsText title, std::function<std::vector<std::string>()> items,
                                      std::function<std::optional<std::int64_t>()> index,
                                      std::function<void(std::uint32_t)> chosen) {
    return zyr_settings_row::chooser(ZYRSettingsCellKind::Slider, std::move(title), std::move(items), std::move(index),
                                     std::move(chosen));
}

ZYRSettingsRow ZYRSettingsRow::input(ZYRSettingsText title, ZYRSettingsField field, std::function<std::string()> value,
                                     std::function<void(const std::string&)> entered) {
    // Qualified because the plain name field means the parameter here.
    return zyr_settings_row::field(ZYRSettingsCellKind::Input, std::move(title), std::move(field), std::move(value),
                                   std::move(entered));
}

ZYRSettingsRow ZYRSettingsRow::selectInput(ZYRSettingsText title, ZYRSettingsField field,
                                           std::function<std::string()> value,
                                           std::function<void(const std::string&)> entered) {
    return zyr_settings_row::field(ZYRSettingsCellKind::SelectInput, std::move(title), std::move(field),
                                   std::move(value), std::move(entered));
}

ZYRSettingsRow ZYRSettingsRow::button(ZYRSettingsText title, std::function<void()> tapped) {
    ZYRSettingsRow row = zyr_settings_row::make(ZYRSettingsCellKind::Button, std::move(title));
    row.tapped = std::move(tapped);
    return row;
}

ZYRSettingsRow ZYRSettingsRow::busyButton(ZYRSettingsText title, std::function<bool()> busy, std::function<void()> tapped) {
    ZYRSettingsRow row = zyr_settings_row::make(ZYRSettingsCellKind::CustomButton, std::move(title));
    // The busy state travels in isOn, the slot a Switch row uses for its own state; switched stays
    // empty.
    row.isOn = std::move(busy);
    row.tapped = std::move(tapped);
    return row;
}

ZYRSettingsRow ZYRSettingsRow::enter(ZYRSettingsText title, std::function<void()> tapped) {
    ZYRSettingsRow row = zyr_settings_row::make(ZYRSettingsCellKind::Enter, std::move(title));
    row.tapped = std::move(tapped);
    return row;
}

ZYRSettingsRow ZYRSettingsRow::info(ZYRSettingsText title, std::function<std::string()> value) {
    ZYRSettingsRow row = zyr_settings_row::make(ZYRSettingsCellKind::Info, std::move(title));
    row.value = std::move(value);
    return row;
}

ZYRSettingsRow ZYRSettingsRow::contact(ZYRSettingsText title, std::function<std::string()> value) {
    ZYRSettingsRow row = zyr_settings_row::make(ZYRSettingsCellKind::Contact, std::move(title));
    row.value = std::move(value);
    return row;
}

ZYRSettingsRow ZYRSettingsRow::custom(std::string cellClass, std::function<void(ui::TableViewCell&)> configure) {
    // The title stays empty and so tests false; any text is up to configure.
    ZYRSettingsRow row = zyr_settings_row::make(ZYRSettingsCellKind::Custom, {});
    row.cellClass = std::move(cellClass);
    row.configure = std::move(configure);
    return row;
}

// Like the modifiers after it, works only on a temporary or a moved row and returns a reference to
// that same object. Take the result by value, as in ZYRSettingsRow row = ZYRSettingsRow::button(t,
// f).named(3); a reference to it would dangle once the statement ends.
ZYRSettingsRow&& ZYRSettingsRow::named(int rowId) && {
    id = rowId;
    return std::move(*this);
}

ZYRSettingsRow&& ZYRSettingsRow::shownWhen(std::function<bool()> predicate) && {
    // Replaces the predicate: a second shownWhen does not combine with the first, so put both
    // conditions in one block.
    shown = std::move(predicate);
    return std::move(*this);
}

ZYRSettingsRow&& ZYRSettingsRow::enabledWhen(std::function<bool()> predicate) && {
    enabled = std::move(predicate);
    return std::move(*this);
}

ZYRSettingsRow&& ZYRSettingsRow::withoutHighlight() && {
    highlights = false;
    return std::move(*this);
}

ZYRSettingsRow&& ZYRSettingsRow::tall(std::function<double()> rowHeight) && {
    // Kept as a block, so the height can differ each time it is asked for.
    height = std::move(rowHeight);
    return std::move(*this);
}

ZYRSettingsRow&& ZYRSettingsRow::onTap(std::function<void()> block) && {
    // Shares the slot that button, busyButton and enter fill, so on those rows this replaces their
    // action.
    tapped = std::move(block);
    return std::move(*this);
}

ZYRSettingsRow&& ZYRSettingsRow::onEditingBegan(std::function<void()> block) && {
    editingBegan = std::move(block);
    return std::move(*this);
}

ZYRSettingsRow&& ZYRSettingsRow::alsoConfigure(std::function<void(ui::TableViewCell&)> block) && {
    // Takes the same slot as custom's block, so on a custom row the cell would be left with this
    // block alone.
    configure = std::move(block);
    return std::move(*this);
}

ZYRSettingsSectionEdge ZYRSettingsSectionEdge::fixed(double height) {
    ZYRSettingsSectionEdge edge;
    edge.height = [height] { return height; };
    return edge;
}

ZYRSettingsSectionEdge ZYRSettingsSectionEdge::titled(ZYRSettingsText title) {
    ZYRSettingsSectionEdge edge = fixed(kZYROsdTopBarSectionHeaderHeight);
    // The block owns the title and asks for the view anew at each call, with the table's width and
    // the text of that moment.
    edge.view = [title = std::move(title)](ui::TableView& table) {
        return ZYROsdTopBarSectionHeaderView(table.bounds().width(), title());
    };
    return edge;
}

ZYRSettingsSection ZYRSettingsSection::of(std::vector<ZYRSettingsRow> rows) {
    // list and shown stay empty: the rows are fixed, and the section is always shown until
    // shownWhen sets a predicate.
    ZYRSettingsSection section;
    section.rows = std::move(rows);
    return section;
}

ZYRSettingsSection&& ZYRSettingsSection::shownWhen(std::function<bool()> predicate) && {
    shown = std::move(predicate);
    return std::move(*this);
}

ZYRSettingsSection&& ZYRSettingsSection::withHeader(ZYRSettingsSectionEdge edge) && {
    // Replaces the whole edge, height and view together, so the edge passed in must carry both if
    // both are wanted.
    header = std::move(edge);
    return std::move(*this);
}

ZYRSettingsSection&& ZYRSettingsSection::withFooter(ZYRSettingsSectionEdge edge) && {
    footer = std::move(edge);
    return std::move(*this);
}
