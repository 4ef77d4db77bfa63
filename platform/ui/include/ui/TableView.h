/*
 * Declares a scrolling list that asks a data source for counts and cells, and a delegate for
 * heights, views and decisions about touches. The answers on size are held as one record per
 * section, the cells on screen in a map by index path, and spare cells in a pool by reuse
 * identifier. Height setters mark the table for reload, while separator setters only refresh the
 * separators. Changes made between beginUpdates and endUpdates are gathered and applied as one
 * batch, and selection, pressed row and shown actions are also kept by index path.
 */
#pragma once
// A table: sections of rows on a scroll view, plain (floating headers) or
// grouped; header and footer titles or views; cells reused by identifier,
// registered by class (a factory) or by layout resource; selection; swipe to
// show row actions (delete); reloads and animated insertions and deletions;
// scrolling to a row. Data source and delegate are abstract classes with
// default answers, held weakly.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fnd/Error.h"
#include "ui/IndexPath.h"
#include "ui/ScrollView.h"
#include "ui/TableViewCell.h"

namespace ui {

// Declared early because the data source and delegate take a TableView& before the class itself is
// defined.
class TableView;
class Button;

enum class TableViewStyle { Plain = 0, Grouped = 1 };
enum class TableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };
// Automatic stands at 100, away from the run 0 to 6, so do not use these values to index an array.
enum class TableViewRowAnimation { Fade = 0, Right = 1, Left = 2, Top = 3, Bottom = 4, None = 5, Middle = 6,
                                   Automatic = 100 };
enum class TableViewCellSeparatorStyle { None = 0, SingleLine = 1, SingleLineEtched = 2 };

struct TableViewRowAction {
    // Default and Destructive share the value 0 and compare equal. A switch that names both as
    // cases does not compile.
    enum class Style { Default = 0, Destructive = 0, Normal = 1 };
    using Handler = std::function<void(const TableViewRowAction&, const IndexPath&)>;
    Style style = Style::Default;
    std::string title;
    std::optional<Color> backgroundColor;
    // An action may be built without a handler. Calling an empty std::function throws
    // std::bad_function_call, so test it first.
    Handler handler;
    static TableViewRowAction make(Style style, std::string title, Handler handler) {
        // The values follow the declaration order of the fields, so a field added or moved above
        // must be matched here. The background colour starts unset; a caller that wants one sets
        // it on the returned action.
        return TableViewRowAction{style, std::move(title), std::nullopt, std::move(handler)};
    }
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    // This and the cell method below have no default, so a data source must implement both.
    virtual int tableViewNumberOfRowsInSection(TableView&, int section) = 0;
    virtual std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, const IndexPath&) = 0;
    // One section by default, so a flat list need not override this.
    virtual int numberOfSectionsInTableView(TableView&) { return 1; }
    virtual std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int section) {
        (void)section;
        // No value means the section has no title, which a caller can tell apart from an empty
        // string.
        return std::nullopt;
    }
    virtual std::optional<std::string> tableViewTitleForFooterInSection(TableView&, int section) {
        (void)section;
        return std::nullopt;
    }
    // True by default, yet that alone brings no delete action, because
    // implementsCommitEditingStyle starts out false.
    virtual bool tableViewCanEditRowAtIndexPath(TableView&, const IndexPath&) { return true; }
    // Answer true when tableViewCommitEditingStyle is implemented: only then
    // does a swipe offer the plain delete action.
    virtual bool implementsCommitEditingStyle() const { return false; }
    virtual void tableViewCommitEditingStyle(TableView&, TableViewCellEditingStyle, const IndexPath&) {}
    // Moving is opt-in, unlike editing above: a data source that allows it overrides this as well
    // as the move method below.
    virtual bool tableViewCanMoveRowAtIndexPath(TableView&, const IndexPath&) { return false; }
    virtual void tableViewMoveRowAtIndexPath(TableView&, const IndexPath& from, const IndexPath& to) {
        (void)from; (void)to;
    }
};

// Extends the scroll delegate, so one object can follow both scrolling and table events.
class TableViewDelegate : public ScrollViewDelegate {
public:
    // Heights: the default answers are the table's own properties (negative: automatic).
    virtual double tableViewHeightForRowAtIndexPath(TableView& tv, const IndexPath&);
    // The three height methods are only declared here: their defaults read the table's properties,
    // and TableView is still an incomplete type at this point.
    virtual double tableViewHeightForHeaderInSection(TableView& tv, int section);
    virtual double tableViewHeightForFooterInSection(TableView& tv, int section);
    virtual std::shared_ptr<View> tableViewViewForHeaderInSection(TableView&, int section) {
        (void)section;
        return nullptr;
    }
    virtual std::shared_ptr<View> tableViewViewForFooterInSection(TableView&, int section) {
        (void)section;
        return nullptr;
    }
    virtual void tableViewWillDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
    virtual void tableViewDidEndDisplayingCell(TableView&, TableViewCell&, const IndexPath&) {}
    virtual void tableViewWillDisplayHeaderView(TableView&, View&, int section) { (void)section; }
    virtual void tableViewWillDisplayFooterView(TableView&, View&, int section) { (void)section; }
    virtual bool tableViewShouldHighlightRowAtIndexPath(TableView&, const IndexPath&) { return true; }
    virtual void tableViewDidHighlightRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual void tableViewDidUnhighlightRowAtIndexPath(TableView&, const IndexPath&) {}
    // The row to select instead (nullopt: none).
    virtual std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(TableView&, const IndexPath& ip) { return ip; }
    virtual void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual std::optional<IndexPath> tableViewWillDeselectRowAtIndexPath(TableView&, const IndexPath& ip) { return ip; }
    virtual void tableViewDidDeselectRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual void tableViewAccessoryButtonTappedForRowWithIndexPath(TableView&, const IndexPath&) {}
    virtual TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(TableView&, const IndexPath&) {
        return TableViewCellEditingStyle::Delete;
    }
    // "Delete" from the string table by default.
    virtual std::string tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(TableView&, const IndexPath&);
    // Row actions shown by a swipe; empty: the plain delete action (when the data source commits edits).
    virtual std::vector<TableViewRowAction> tableViewEditActionsForRowAtIndexPath(TableView&, const IndexPath&) {
        return {};
    }
    virtual void tableViewWillBeginEditingRowAtIndexPath(TableView&, const IndexPath&) {}
    // The path is optional here, unlike in the begin call above, so an override must check it
    // before reading it.
    virtual void tableViewDidEndEditingRowAtIndexPath(TableView&, const std::optional<IndexPath>&) {}
};

class TableView : public ScrollView {
public:
    static constexpr double kDefaultRowHeight = 44;
    // A marker, not a length. Header and footer heights start with it, while the row height starts
    // at 44; do not add it into a sum of heights.
    static constexpr double kAutomaticDimension = -1;
    static constexpr double kUpdateAnimationDuration = 0.3;

    explicit TableView(TableViewStyle style = TableViewStyle::Plain);
    TableView(const Rect& frame, TableViewStyle style);
    ~TableView() override;
    std::string className() const override { return "TableView"; }
    static const LayoutPropertyTable& layoutProperties();

    TableViewStyle style() const { return style_; }
    void setStyle(TableViewStyle s);

    // The table does not keep its data source alive, so the caller must own it elsewhere. In
    // return, a controller that owns both the table and the data source forms no ownership cycle.
    void setDataSource(std::weak_ptr<TableViewDataSource> d);
    // Null once the data source is gone. Keep the returned pointer for the length of a call, so
    // that the object cannot be destroyed midway.
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate> d);
    std::shared_ptr<TableViewDelegate> tableDelegate() const { return tableDelegate_.lock(); }

    double rowHeight() const { return rowHeight_; }
    // One changed height shifts the rows below it, so the stored geometry is marked as out of date
    // as a whole instead of being patched.
    void setRowHeight(double h) { rowHeight_ = h; setNeedsReload(); }
    double sectionHeaderHeight() const { return headerHeight_; }
    void setSectionHeaderHeight(double h) { headerHeight_ = h; setNeedsReload(); }
    double sectionFooterHeight() const { return footerHeight_; }
    void setSectionFooterHeight(double h) { footerHeight_ = h; setNeedsReload(); }
    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    // Goes through refreshSeparators and does not itself mark the table for reload, as the height
    // setters do.
    void setSeparatorStyle(TableViewCellSeparatorStyle s) { separatorStyle_ = s; refreshSeparators(); }
    Color separatorColor() const { return separatorColor_; }
    void setSeparatorColor(Color c) { separatorColor_ = c; refreshSeparators(); }
    std::optional<EdgeInsets> separatorInset() const { return separatorInset_; }
    void setSeparatorInset(std::optional<EdgeInsets> i) { separatorInset_ = i; refreshSeparators(); }
    const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> v);
    const std::shared_ptr<View>& tableHeaderView() const { return tableHeader_; }
    void setTableHeaderView(std::shared_ptr<View> v);
    const std::shared_ptr<View>& tableFooterView() const { return tableFooter_; }
    void setTableFooterView(std::shared_ptr<View> v);

    bool allowsSelection() const { return allowsSelection_; }
    // Stores the flag only; rows already in selected_ stay there until they are deselected.
    void setAllowsSelection(bool a) { allowsSelection_ = a; }
    bool allowsMultipleSelection() const { return allowsMultiple_; }
    // Switching this off does not trim a selection that already holds several rows.
    void setAllowsMultipleSelection(bool a) { allowsMultiple_ = a; }
    bool allowsSelectionDuringEditing() const { return allowsSelectionEditing_; }
    void setAllowsSelectionDuringEditing(bool a) { allowsSelectionEditing_ = a; }
    bool isEditing() const { return editing_; }
    void setEditing(bool e) { setEditing(e, false); }
    void setEditing(bool e, bool animated);

    // ---- Reusable cells
    using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& reuseIdentifier)>;
    void registerClass(const std::string& reuseIdentifier, CellFactory factory);
    // T cannot be deduced from the arguments, so the caller names it, as in
    // registerClass<MyCell>("row"). T needs a default constructor and must derive from
    // TableViewCell, or this does not compile.
    template <class T>
    void registerClass(const std::string& reuseIdentifier) {
        // Wraps the construction in a factory and hands it to the overload above, so both kinds of
        // registration follow one path.
        registerClass(reuseIdentifier, [](const std::string& id) {
            auto c = std::make_shared<T>();
            // Gives the cell its identifier before anyone sees it. The recycle method receives a
            // cell and a path but no identifier, and the pool is keyed by identifier.
            c->setReuseIdentifier(id);
            return std::static_pointer_cast<TableViewCell>(c);
        });
    }
    // Cells made from the layout resource of that name (the "_iPhone5" variant,
    // then the plain name, after the screen's own); its first top-level object
    // must be a TableViewCell. False (and lastError) when no variant exists.
    bool registerLayout(const std::string& layoutName, const std::string& reuseIdentifier);
    // Uses the layout name as the reuse identifier too, so dequeue with that same name.
    bool registerLayout(const std::string& layoutName) { return registerLayout(layoutName, layoutName); }
    bool isRegistered(const std::string& reuseIdentifier) const { return factories_.count(reuseIdentifier) != 0; }
    // A queued cell or, for a registered identifier, a new one; null otherwise.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier);
    // Never null: an unregistered identifier gives a plain cell and an error in lastError.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier, const IndexPath& ip);
    std::size_t queuedCellCount(const std::string& reuseIdentifier) const;
    const std::optional<fnd::Error>& lastError() const { return lastError_; }

    // ---- Data
    void reloadData();
    // Reloads default to no animation, while the insertions and deletions below default to
    // Automatic; pass the animation explicitly when the two should match.
    void reloadRows(const std::vector<IndexPath>& rows, TableViewRowAnimation animation = TableViewRowAnimation::None);
    void reloadSections(const std::vector<int>& sections, TableViewRowAnimation animation = TableViewRowAnimation::None);
    void insertRows(const std::vector<IndexPath>& rows, TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
    void deleteRows(const std::vector<IndexPath>& rows, TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
    void insertSections(const std::vector<int>& sections, TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
    void deleteSections(const std::vector<int>& sections, TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
    void moveRow(const IndexPath& from, const IndexPath& to);
    // Batches the insertions, deletions and reloads between them.
    void beginUpdates();
    // Each beginUpdates needs its own endUpdates, because the depth is kept as a count and not as
    // a flag.
    void endUpdates();
    // Not const, like the rect queries below, so it is free to call ensureData first. The const
    // queries, such as visibleCells, cannot do that and answer from the state as it stands.
    int numberOfSections();
    int numberOfRowsInSection(int section);

    // ---- Geometry (content coordinates)
    Rect rectForSection(int section);
    Rect rectForHeaderInSection(int section);
    Rect rectForFooterInSection(int section);
    Rect rectForRowAtIndexPath(const IndexPath& ip);
    // The point is in content coordinates, so a position on screen must have the scroll offset
    // taken into account first. No value means that no row lies there.
    std::optional<IndexPath> indexPathForRowAtPoint(Point p);
    std::vector<IndexPath> indexPathsForRowsInRect(const Rect& r);
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
    // Visible rows only.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& ip) const;
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    std::shared_ptr<View> headerViewForSection(int section) const;
    std::shared_ptr<View> footerViewForSection(int section) const;
    void scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition position, bool animated);

    // ---- Selection
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;
    // Programmatic: no delegate calls.
    void selectRowAtIndexPath(const std::optional<IndexPath>& ip, bool animated, TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& ip, bool animated);

    // ---- Row actions (swipe to delete)
    // Shows the row's actions as a swipe does (false when the row offers none).
    bool showRowActions(const IndexPath& ip);
    void hideRowActions();
    std::optional<IndexPath> rowShowingActions() const { return actionsRow_; }
    // A reference to the live list, as is the button list below. Copy what you need before a call
    // that may hide or replace the actions.
    const std::vector<TableViewRowAction>& shownRowActions() const { return actions_; }
    const std::vector<std::shared_ptr<Button>>& rowActionButtons() const { return actionButtons_; }
    // What a tap on action button `index` does.
    void performRowAction(std::size_t index);
    // Whether a swipe on the row may show actions.
    bool canSwipeRow(const IndexPath& ip);

    void layoutSubviews() override;
    void setFrame(const Rect& frame) override;
    // One press spans several calls to these four overrides, so its row, starting point and
    // consumed flag are kept in members between them.
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

    // What a tap on a row does (highlight already done): the delegate's will/did select.
    void tapRow(const IndexPath& ip);

protected:
    // Scrolling changes which rows are in view without any change of data; this hook is where the
    // table learns of it.
    void contentOffsetDidChange() override;

private:
    // The measured layout of one section. With a header of 30, rows of 44, 44 and 60 and a footer
    // of 10, the height is 188.
    struct Section {
        double header = 0, footer = 0;
        std::vector<double> rows;  // heights
        // Runs parallel to rows: both need the same length, and rowTops[i] + rows[i] is the lower
        // edge of row i. A change to one row's height therefore also moves the later entries here.
        std::vector<double> rowTops;  // offsets from the section's top (after the header)
        double top = 0;               // y of the header
        double height = 0;            // header + rows + footer
        std::optional<std::string> headerTitle, footerTitle;
        std::shared_ptr<View> headerView, footerView;  // delegate's or made from titles
    };
    // Changes waiting to be applied together. Rows and sections have separate lists, and neither
    // section reloads nor row moves have a list of their own.
    struct Batch {
        std::vector<IndexPath> deleteRows, insertRows, reloadRows;
        std::vector<int> deleteSections, insertSections;
        // One flag for the whole batch: the animation kind of a single change is not recorded, so
        // gathered changes cannot be animated differently from one another.
        bool animated = false;
    };

    void setNeedsReload();
    void ensureData();
    void buildGeometry();
    void layoutVisible(bool animated = false);
    std::shared_ptr<TableViewCell> makeCell(const IndexPath& ip);
    void recycle(const std::shared_ptr<TableViewCell>& cell, const IndexPath& ip, bool notify = true);
    std::shared_ptr<View> makeTitleView(const std::string& title, bool header) const;
    void refreshSeparators();
    void applySeparator(TableViewCell& cell, const IndexPath& ip);
    // Receives the section record along with its index, so it can work on a record that is not in
    // sections_ yet.
    double automaticHeight(bool header, int section, const Section& s) const;
    // Takes the batch by value. The lists being applied are thus separate from batch_, and a
    // change requested by a callback meanwhile cannot alter them under a running loop.
    void applyBatch(Batch batch);
    bool validIndexPath(const IndexPath& ip) const;
    void unhighlightPressed();
    void setCellSelected(const IndexPath& ip, bool selected, bool animated);

    TableViewStyle style_;
    // Lock this for each use and allow for null; the owner may release the data source at any time
    // between calls.
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> tableDelegate_;
    double rowHeight_ = kDefaultRowHeight;
    double headerHeight_ = kAutomaticDimension, footerHeight_ = kAutomaticDimension;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
    Color separatorColor_ = Color::rgb(200, 199, 204);
    std::optional<EdgeInsets> separatorInset_;
    std::shared_ptr<View> backgroundView_, tableHeader_, tableFooter_;
    bool allowsSelection_ = true, allowsMultiple_ = false, allowsSelectionEditing_ = false, editing_ = false;

    std::map<std::string, CellFactory> factories_;
    std::map<std::string, int> registrations_;
    // Shared pointers keep the waiting cells alive, so a pooled cell still holds its earlier
    // content until someone sets it anew.
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
    std::optional<fnd::Error> lastError_;

    // Starts true, so a new table counts as out of date before it has asked its data source
    // anything.
    bool needsReload_ = true;
    bool inLayout_ = false;
    std::vector<Section> sections_;
    double contentHeight_ = 0;
    // Keys are positions, not identities. After a row is inserted at 1, the cell that stood at row
    // 3 belongs at row 4, so a change of rows must move the keys; the index paths in selected_ and
    // actionsRow_ shift in the same way.
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    // A set, so selecting the same row twice leaves one entry.
    std::set<IndexPath> selected_;
    // A count, so update blocks can nest: two begins followed by one end leave it at 1, with the
    // outer block still open.
    int updateDepth_ = 0;
    Batch batch_;

    // Empty when no row is pressed.
    std::optional<IndexPath> pressed_;
    Point touchStart_;
    bool touchConsumed_ = false;
    // This and the two lists below describe one state, the row whose actions are showing, and have
    // to change together. The button index given to performRowAction counts from 0.
    std::optional<IndexPath> actionsRow_;
    std::vector<TableViewRowAction> actions_;
    std::vector<std::shared_ptr<Button>> actionButtons_;
};

using TableViewPtr = std::shared_ptr<TableView>;

}  // namespace ui
