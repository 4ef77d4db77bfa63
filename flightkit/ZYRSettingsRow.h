#pragma once
// A settings table as data: each row names its cell (one of the settings
// cells, or a panel's own), its text, how it reads what it shows, what a
// change by the pilot does and when it is shown or enabled; a section lists
// its rows (or makes them fresh, for a list) with its header and footer.
// ZYRSettingsTable turns them into cells. Every block runs on the main
// thread, and only while the table's owner lives: a panel's rows may use the
// panel itself.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ui {
class TableView;
class TableViewCell;
class View;
}  // namespace ui

// A text a row shows: a key of the string table (looked up when shown), a
// text that stands as it is, or one made when shown.
class ZYRSettingsText {
public:
    ZYRSettingsText() = default;
    ZYRSettingsText(const char* key);  // NOLINT: a key reads as the row's text
    static ZYRSettingsText fixed(std::string text);
    static ZYRSettingsText made(std::function<std::string()> text);
    explicit operator bool() const { return static_cast<bool>(text_); }
    std::string operator()() const { return text_ ? text_() : std::string(); }

private:
    std::function<std::string()> text_;
};

enum class ZYRSettingsCellKind {
    Switch,        // ZYROsdTopBarSwitchCell: isOn, switched
    Select,        // ZYROsdTopBarSelectCell: items (its two), index, chosen
    Segment,       // ZYROsdTopBarSegmentCell: items, index, chosen
    Pickup,        // ZYROsdTopBarPickupCell: items, index (out of the list: none), chosen
    Slider,        // ZYROsdTopBarSliderCell: items, index, chosen
    Input,         // ZYROsdTopBarInputCell: field, value, entered
    SelectInput,   // ZYROsdTopBarSelectInputCell: field, value, entered
    Button,        // ZYROsdTopBarButtonCell: tapped
    CustomButton,  // ZYROsdTopBarCustomButtonCell: isOn (busy: the indicator turns), tapped
    Enter,         // ZYROsdTopBarEnterCell: tapped
    Info,          // ZYROsdTopBarInfoCell: value
    Contact,       // ZYROsdTopBarContactCell: value
    Custom,        // cellClass: configure
};

// The number field of an input row.
struct ZYRSettingsField {
    std::function<std::string()> intro;             // the line about what it takes
    std::function<std::pair<double, double>()> range;  // the accepted minimum and maximum
    std::optional<int> inputType;                   // a ZYRTextFieldInputType; none: the layout's
    bool enable = false;                            // enabled again whatever the cell was
};

struct ZYRSettingsRow {
    ZYRSettingsCellKind kind = ZYRSettingsCellKind::Button;
    int id = -1;  // a name the panel knows the row by (rowAt, refresh)
    ZYRSettingsText title;
    std::function<bool()> shown;    // none: always
    std::function<bool()> enabled;  // none: always (the cell takes touches)
    bool highlights = true;         // false: no selection colour (else the cell's layout says)

    // What it shows.
    std::function<bool()> isOn;
    std::function<std::optional<std::int64_t>()> index;  // none: the cell keeps its choice
    std::function<std::vector<std::string>()> items;
    std::function<std::string()> value;
    ZYRSettingsField field;

    // What the pilot's change does.
    std::function<void(bool)> switched;
    std::function<void(std::uint32_t)> chosen;
    std::function<void(const std::string&)> entered;
    std::function<void()> editingBegan;
    std::function<void()> tapped;

    // A panel's own cell (kind Custom), or what a kind's cell needs besides.
    std::string cellClass;
    std::function<void(ui::TableViewCell&)> configure;
    std::function<double()> height;  // none: the table's row height

    // ---- the kinds, then the properties that read as sentences
    static ZYRSettingsRow toggle(ZYRSettingsText title, std::function<bool()> isOn, std::function<void(bool)> switched);
    static ZYRSettingsRow select(ZYRSettingsText title, std::vector<std::string> choiceKeys,
                                 std::function<std::optional<std::int64_t>()> index,
                                 std::function<void(std::uint32_t)> chosen);
    static ZYRSettingsRow segment(ZYRSettingsText title, std::function<std::vector<std::string>()> items,
                                  std::function<std::optional<std::int64_t>()> index,
                                  std::function<void(std::uint32_t)> chosen);
    static ZYRSettingsRow pickup(ZYRSettingsText title, std::function<std::vector<std::string>()> items,
                                 std::function<std::optional<std::int64_t>()> index,
                                 std::function<void(std::uint32_t)> chosen);
    static ZYRSettingsRow slider(ZYRSettingsText title, std::function<std::vector<std::string>()> items,
                                 std::function<std::optional<std::int64_t>()> index,
                                 std::function<void(std::uint32_t)> chosen);
    static ZYRSettingsRow input(ZYRSettingsText title, ZYRSettingsField field, std::function<std::string()> value,
                                std::function<void(const std::string&)> entered);
    static ZYRSettingsRow selectInput(ZYRSettingsText title, ZYRSettingsField field, std::function<std::string()> value,
                                      std::function<void(const std::string&)> entered);
    static ZYRSettingsRow button(ZYRSettingsText title, std::function<void()> tapped);
    static ZYRSettingsRow busyButton(ZYRSettingsText title, std::function<bool()> busy, std::function<void()> tapped);
    static ZYRSettingsRow enter(ZYRSettingsText title, std::function<void()> tapped);
    static ZYRSettingsRow info(ZYRSettingsText title, std::function<std::string()> value);
    static ZYRSettingsRow contact(ZYRSettingsText title, std::function<std::string()> value);
    static ZYRSettingsRow custom(std::string cellClass, std::function<void(ui::TableViewCell&)> configure);

    ZYRSettingsRow&& named(int rowId) &&;
    ZYRSettingsRow&& shownWhen(std::function<bool()> predicate) &&;
    ZYRSettingsRow&& enabledWhen(std::function<bool()> predicate) &&;
    ZYRSettingsRow&& withoutHighlight() &&;
    ZYRSettingsRow&& tall(std::function<double()> rowHeight) &&;
    ZYRSettingsRow&& onTap(std::function<void()> block) &&;
    ZYRSettingsRow&& onEditingBegan(std::function<void()> block) &&;
    ZYRSettingsRow&& alsoConfigure(std::function<void(ui::TableViewCell&)> block) &&;
};

// A header or footer: its height and, when it draws something, its view.
struct ZYRSettingsSectionEdge {
    std::function<double()> height;  // none: the table's style's
    std::function<std::shared_ptr<ui::View>(ui::TableView&)> view;

    static ZYRSettingsSectionEdge fixed(double height);
    // The settings tables' 23-point strip with its grey title.
    static ZYRSettingsSectionEdge titled(ZYRSettingsText title);
};

struct ZYRSettingsSection {
    std::vector<ZYRSettingsRow> rows;
    // A list's rows, made at every look (its entries come and go).
    std::function<std::vector<ZYRSettingsRow>()> list;
    std::function<bool()> shown;  // none: always
    ZYRSettingsSectionEdge header, footer;

    // A section of rows, shown while `shown` says so.
    static ZYRSettingsSection of(std::vector<ZYRSettingsRow> rows);
    ZYRSettingsSection&& shownWhen(std::function<bool()> predicate) &&;
    ZYRSettingsSection&& withHeader(ZYRSettingsSectionEdge edge) &&;
    ZYRSettingsSection&& withFooter(ZYRSettingsSectionEdge edge) &&;
};
