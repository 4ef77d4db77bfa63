#pragma once
// What every settings table of the flight screen's panels does, once: a
// panel (or a page that is its own table) derives from it, attaches its
// table and gives its sections as data (ZYRSettingsRow.h); the base is the
// table's data source and delegate: it registers the cells the rows name,
// makes and reuses them, shows what each row reads, hands the pilot's
// changes to the row's blocks, draws the rounded rows and keeps the field
// being edited clear of the keyboard (ZYRKeyboardAvoidance, for as long as
// the table is attached). Rows and sections are looked at afresh at every
// question of the table, so what they are shown by decides at each reload.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flightkit/ZYRKeyboardAvoidance.h"
#include "flightkit/ZYRSettingsRow.h"
#include "fnd/Observation.h"
#include "ui/Color.h"
#include "ui/TableView.h"

// How a table looks and what it does apart from its rows.
struct ZYRSettingsTableStyle {
    ui::Color rowColor{0, 0, 0, 0.5};          // the rounded rows' background
    std::optional<ui::Color> cellBackground;  // set on each cell before its rows are drawn
    double rowHeight = 44;
    double headerHeight = 23, footerHeight = 25;
    // A tap deselects every row (false: only the rows that act on a tap).
    bool deselectsEveryRow = true;
    // The row made when a row's cell cannot be (a layout that failed).
    std::string fallbackCell = "ZYROsdTopBarButtonCell";
    // The keyboard lifts the table by this much (none: it stays) instead of
    // pushing the edited field clear of it.
    ZYRKeyboardAvoidance::LiftProvider keyboardLift;
    // Cells to register besides the settings cells the rows name (by layout).
    std::vector<std::string> extraCells;
};

class ZYRSettingsTable : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    ~ZYRSettingsTable() override;

    // The row at a place of the table as it is now, or none.
    std::optional<ZYRSettingsRow> settingsRowAt(const ui::IndexPath& ip) const;
    // The place of the row named `rowId`, while it shows.
    std::optional<ui::IndexPath> settingsIndexPathOf(int rowId) const;
    // The row's cell on screen, or null.
    std::shared_ptr<ui::TableViewCell> settingsCellOf(int rowId) const;
    // Shows the row's value again in its cell on screen (nothing else of the
    // cell changes: an open list stays open, a field keeps its focus).
    void refreshSettingsRow(int rowId);
    // The field being edited, for the keyboard (null when none).
    std::shared_ptr<ui::View> editedSettingsField() const { return editedField_.lock(); }
    void setEditedSettingsField(const std::shared_ptr<ui::View>& field) { editedField_ = field; }
    std::shared_ptr<ui::TableView> settingsTableView() const { return table_.lock(); }
    // An opened pull-down list draws over the rows below its own: its row and
    // the row's holder come to the front.
    static void bringRowToFront(const std::weak_ptr<ui::View>& row);

    // ---- ui::TableViewDataSource
    int numberOfSectionsInTableView(ui::TableView& table) override;
    int tableViewNumberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                      const ui::IndexPath& ip) override;
    // ---- ui::TableViewDelegate
    double tableViewHeightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;
    double tableViewHeightForHeaderInSection(ui::TableView& table, int section) override;
    double tableViewHeightForFooterInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::View> tableViewViewForFooterInSection(ui::TableView& table, int section) override;
    void tableViewWillDisplayCell(ui::TableView& table, ui::TableViewCell& cell, const ui::IndexPath& ip) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;

protected:
    // `self` is this object's own shared pointer (the table holds it weakly).
    // Registers the cells, becomes the table's data source and delegate,
    // observes the keyboard and reloads.
    void attachSettingsTable(const std::shared_ptr<ui::TableView>& table, const std::shared_ptr<ZYRSettingsTable>& self,
                             std::vector<ZYRSettingsSection> sections, ZYRSettingsTableStyle style = {});
    void reloadSettingsTable();
    const ZYRSettingsTableStyle& settingsStyle() const { return style_; }

private:
    struct Place {
        int section = -1;   // in sections_
        int row = -1;       // in the section's rows, or in its list when listed
        bool listed = false;
    };
    std::vector<int> shownSections() const;
    std::optional<Place> placeOf(const ui::IndexPath& ip) const;
    const ZYRSettingsSection* sectionAt(int section) const;
    void fillCell(ui::TableViewCell& cell, const ZYRSettingsRow& row);
    void showValue(ui::TableViewCell& cell, const ZYRSettingsRow& row);
    void watchField(ui::TableViewCell& cell, const ZYRSettingsRow& row);

    std::weak_ptr<ui::TableView> table_;
    // This object's own pointer: the cells' blocks run only while it lives.
    std::weak_ptr<ZYRSettingsTable> self_;
    std::vector<ZYRSettingsSection> sections_;
    ZYRSettingsTableStyle style_;
    std::weak_ptr<ui::View> editedField_;
    std::pair<fnd::Observation, fnd::Observation> keyboard_;
};
