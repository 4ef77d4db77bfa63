/*
 * Shows rows grouped in sections and keeps cells just for the visible ones. buildGeometry asks the
 * data source and delegate for counts and heights and stores them in sections_; layoutVisible then
 * compares the visible rect with visible_, recycles cells that left and requests new ones. Setters
 * mark the geometry stale, and ensureData rebuilds it before the next use. Row and section changes
 * are collected between beginUpdates and endUpdates and checked by applyBatch, which reloads
 * everything if the counts disagree. Touches highlight a row first and then lead to tapRow or,
 * after a left swipe, to showRowActions.
 */
#include "ui/TableView.h"

#include <algorithm>
#include <cmath>

#include "fnd/Console.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/LayoutResource.h"
#include "ui/Screen.h"
#include "ui/Strings.h"
#include "ui/LayoutProperties.h"

namespace ui {

namespace {

constexpr double kPlainTitleHeight = 22;
constexpr double kGroupedTitleHeight = 28;
constexpr double kGroupedGap = 18;
// In points, to the left. touchesMoved also requires the movement to be more than twice as wide as
// it is high.
constexpr double kSwipeThreshold = 20;
constexpr double kActionButtonMinWidth = 74;
constexpr const char* kTableErrorDomain = "ui.TableView";

}  // namespace

// ---- Delegate defaults

double TableViewDelegate::tableViewHeightForRowAtIndexPath(TableView& tv, const IndexPath&) { return tv.rowHeight(); }
// A negative height, from here or from the delegate's own method, makes buildGeometry use
// automaticHeight.
double TableViewDelegate::tableViewHeightForHeaderInSection(TableView& tv, int) { return tv.sectionHeaderHeight(); }
double TableViewDelegate::tableViewHeightForFooterInSection(TableView& tv, int) { return tv.sectionFooterHeight(); }
std::string TableViewDelegate::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(TableView&, const IndexPath&) {
    return localizedString("Delete");
}

// ---- Set-up

TableView::TableView(TableViewStyle style) : style_(style) {
    setBackgroundColor(style == TableViewStyle::Grouped ? Color::rgb(239, 239, 244) : Color::white());
    // Lets a table with few rows still be pulled; otherwise the pan would refuse to begin on
    // content that fits.
    setAlwaysBounceVertical(true);
}

TableView::TableView(const Rect& frame, TableViewStyle style) : TableView(style) { setFrame(frame); }

TableView::~TableView() = default;

void TableView::setStyle(TableViewStyle s) {
    style_ = s;
    setNeedsReload();
}

// Held weakly, so the caller must keep the data source alive. Once it is gone the table counts
// zero sections at the next rebuild.
void TableView::setDataSource(std::weak_ptr<TableViewDataSource> d) {
    dataSource_ = std::move(d);
    setNeedsReload();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> d) {
    // The same object is stored twice: here for the table's own calls, below for the scroll
    // messages sent by the base class. Setting one without the other would split them.
    tableDelegate_ = d;
    delegate_ = std::weak_ptr<ScrollViewDelegate>(d);
    setNeedsReload();
}

void TableView::setBackgroundView(std::shared_ptr<View> v) {
    // Removed only if it is still a subview of this table, since it may have been given another
    // parent in the meantime. The header and footer setters do the same.
    if (backgroundView_ && backgroundView_->superviewPtr() == this) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    // At the very back; layoutVisible counts on this and inserts cells at index 1 while a
    // background is present.
    if (backgroundView_) insertSubview(backgroundView_, 0);
    setNeedsLayout();
}

void TableView::setTableHeaderView(std::shared_ptr<View> v) {
    if (tableHeader_ && tableHeader_->superviewPtr() == this) tableHeader_->removeFromSuperview();
    tableHeader_ = std::move(v);
    if (tableHeader_) addSubview(tableHeader_);
    // The header's height moves every section, so the geometry is rebuilt. Its height comes from
    // its own frame, while buildGeometry sets the width to that of the table.
    setNeedsReload();
}

void TableView::setTableFooterView(std::shared_ptr<View> v) {
    if (tableFooter_ && tableFooter_->superviewPtr() == this) tableFooter_->removeFromSuperview();
    tableFooter_ = std::move(v);
    if (tableFooter_) addSubview(tableFooter_);
    setNeedsReload();
}

void TableView::setEditing(bool e, bool animated) {
    if (e == editing_) return;
    hideRowActions();
    editing_ = e;
    // Only cells on screen are told. A cell that appears later gets the state in layoutVisible.
    for (auto& [ip, cell] : visible_) cell->setEditing(e, animated);
}

// Marks the geometry stale without asking the data source yet, so several setters in a row cost
// one rebuild.
void TableView::setNeedsReload() {
    needsReload_ = true;
    setNeedsLayout();
}

// ---- Reuse

void TableView::registerClass(const std::string& reuseIdentifier, CellFactory factory) {
    // Queued cells of an earlier registration are not what the identifier makes now.
    pool_.erase(reuseIdentifier);
    // Cells remember the number under which they were made. A cell still on screen during a new
    // registration has the old number, and recycle then drops it instead of queueing it.
    ++registrations_[reuseIdentifier];
    if (factory) factories_[reuseIdentifier] = std::move(factory);
    else factories_.erase(reuseIdentifier);
}

// The layout's name is resolved here, once, so a missing one is reported at registration. The
// layout itself is loaded anew for each cell the factory makes.
bool TableView::registerLayout(const std::string& layoutName, const std::string& reuseIdentifier) {
    if (layoutName.empty()) {
        lastError_ = fnd::Error{kTableErrorDomain, LayoutResource::kErrorMissing, "empty layout name for a cell"};
        return false;
    }
    fnd::Error err;
    auto name = LayoutResource::resolve(layoutName, LayoutResource::cellCandidates(layoutName, LayoutResource::currentScreenType()), &err);
    if (!name) {
        lastError_ = err;
        fnd::consoleWrite(err.message);
        return false;
    }
    std::string resource = *name;
    pool_.erase(reuseIdentifier);
    ++registrations_[reuseIdentifier];
    // The factory lives in this table's factories_, so it can refer to the table directly. It
    // returns null if the layout fails to load or does not hold a cell, with the reason in
    // lastError_.
    factories_[reuseIdentifier] = [this, resource](const std::string& id) -> std::shared_ptr<TableViewCell> {
        LayoutLoadResult r = LayoutResource::load(resource);
        auto cell = std::dynamic_pointer_cast<TableViewCell>(r.contentView());
        if (!r || !cell) {
            std::string why = r.error ? r.error->message : "its first object is not a table view cell";
            lastError_ = fnd::Error{kTableErrorDomain, LayoutResource::kErrorInvalid,
                                    "cell layout " + resource + " for '" + id + "' cannot be used: " + why};
            fnd::consoleWrite(lastError_->message);
            return nullptr;
        }
        cell->setReuseIdentifier(id);
        return cell;
    };
    return true;
}

// Looks for a queued cell first, then calls the registered factory; without either the result is
// null. Queued cells pass through prepareForReuse, new ones do not.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier) {
    auto it = pool_.find(reuseIdentifier);
    if (it != pool_.end() && !it->second.empty()) {
        auto cell = it->second.back();
        it->second.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto f = factories_.find(reuseIdentifier);
    if (f == factories_.end()) return nullptr;
    auto cell = f->second(reuseIdentifier);
    if (cell) {
        if (cell->reuseIdentifier().empty()) cell->setReuseIdentifier(reuseIdentifier);
        // Stamps the cell for the comparison in recycle. The factory's own identifier is kept if
        // it set one, but the number is that of the identifier asked for.
        cell->registration_ = registrations_[reuseIdentifier];
    }
    return cell;
}

// Unlike the overload without an index path this never returns null: an unknown identifier, or a
// factory that failed, gives a plain default cell and an entry in lastError_.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier, const IndexPath& ip) {
    if (auto c = dequeueReusableCell(reuseIdentifier)) return c;
    lastError_ = fnd::Error{kTableErrorDomain, LayoutResource::kErrorMissing,
                            "no cell registered for reuse identifier '" + reuseIdentifier + "' (row " + ip.description() + ")"};
    fnd::consoleWrite(lastError_->message);
    return std::make_shared<TableViewCell>(TableViewCellStyle::Default, reuseIdentifier);
}

std::size_t TableView::queuedCellCount(const std::string& reuseIdentifier) const {
    auto it = pool_.find(reuseIdentifier);
    return it == pool_.end() ? 0 : it->second.size();
}

// Takes the cell off the table and queues it under its identifier. The caller removes it from
// visible_ itself. The delegate is told after the cell has left its parent, and even if the cell
// is not queued afterwards.
void TableView::recycle(const std::shared_ptr<TableViewCell>& cell, const IndexPath& ip, bool notify) {
    if (!cell) return;
    cell->removeFromSuperview();
    if (notify) {
        if (auto d = tableDelegate()) d->tableViewDidEndDisplayingCell(*this, *cell, ip);
    }
    const std::string& id = cell->reuseIdentifier();
    // Without an identifier no dequeue could find the cell, so it is let go.
    if (id.empty()) return;
    // A cell of an earlier registration of its identifier is not reused.
    if (cell->registration_ >= 0 && cell->registration_ != registrations_[id]) return;
    pool_[id].push_back(cell);
}

// ---- Geometry

double TableView::automaticHeight(bool header, int section, const Section& s) const {
    const auto& title = header ? s.headerTitle : s.footerTitle;
    const auto& view = header ? s.headerView : s.footerView;
    bool grouped = style_ == TableViewStyle::Grouped;
    // A view without a title decides with its own height; if a title exists as well, the title
    // height is used. A view of height 0 gets the title height too, as it would otherwise stay
    // hidden.
    if (view && !(header ? s.headerTitle : s.footerTitle)) {
        double h = view->frame().size.height;
        if (h > 0) return h;
        return grouped ? kGroupedTitleHeight : kPlainTitleHeight;
    }
    if (title && !title->empty()) return grouped ? kGroupedTitleHeight : kPlainTitleHeight;
    // Grouped sections keep a gap even without titles: 18 points, or 36 above the first section.
    // Plain sections without titles take no space.
    if (grouped) return header && section == 0 ? kGroupedGap * 2 : kGroupedGap;
    return 0;
}

std::shared_ptr<View> TableView::makeTitleView(const std::string& title, bool header) const {
    auto v = std::make_shared<View>();
    bool grouped = style_ == TableViewStyle::Grouped;
    v->setBackgroundColor(grouped ? Color::clear() : Color::rgb(247, 247, 247));
    auto label = std::make_shared<Label>();
    label->setText(title);
    label->setFont(Font::systemFont(grouped ? 13 : (header ? 15 : 13)));
    label->setTextColor(grouped ? Color::rgb(109, 109, 114) : Color::black());
    label->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    // The tag by which layoutVisible finds the label again to inset it from the edges.
    label->setTag(1);
    v->addSubview(label);
    return v;
}

// Everything that reads sections_ on behalf of a caller goes through here first, so an answer
// reflects the last change even before the next layout pass.
void TableView::ensureData() {
    if (needsReload_) buildGeometry();
}

void TableView::buildGeometry() {
    // Cleared before the data source and delegate are asked. If one of them queries the table from
    // its callback, ensureData must not start a second build inside this one.
    needsReload_ = false;
    auto ds = dataSource();
    auto del = tableDelegate();
    int n = ds ? std::max(0, ds->numberOfSectionsInTableView(*this)) : 0;
    // Kept until the end, because the old header and footer views may still be subviews and are
    // sorted out once the new ones are known.
    std::vector<Section> old = std::move(sections_);
    sections_.assign(std::size_t(n), Section{});
    double y = tableHeader_ ? tableHeader_->frame().size.height : 0;
    for (int s = 0; s < n; ++s) {
        Section& sec = sections_[s];
        int rows = std::max(0, ds->tableViewNumberOfRowsInSection(*this, s));
        sec.headerTitle = ds->tableViewTitleForHeaderInSection(*this, s);
        sec.footerTitle = ds->tableViewTitleForFooterInSection(*this, s);
        if (del) {
            sec.headerView = del->tableViewViewForHeaderInSection(*this, s);
            sec.footerView = del->tableViewViewForFooterInSection(*this, s);
        }
        double hh = del ? del->tableViewHeightForHeaderInSection(*this, s) : headerHeight_;
        double fh = del ? del->tableViewHeightForFooterInSection(*this, s) : footerHeight_;
        // Negative means automatic. This has to follow the titles and views above, which
        // automaticHeight looks at.
        if (hh < 0) hh = automaticHeight(true, s, sec);
        if (fh < 0) fh = automaticHeight(false, s, sec);
        // A view from the delegate wins over a title. With height 0 no view is made, since it
        // would not be shown.
        if (!sec.headerView && sec.headerTitle && hh > 0) sec.headerView = makeTitleView(*sec.headerTitle, true);
        if (!sec.footerView && sec.footerTitle && fh > 0) sec.footerView = makeTitleView(*sec.footerTitle, false);
        sec.header = hh;
        sec.footer = fh;
        sec.top = y;
        sec.rows.resize(std::size_t(rows));
        sec.rowTops.resize(std::size_t(rows));
        // Row tops are relative to the section and start below its header. A section at 100 with a
        // header of 22, two rows of 44 and no footer has row tops 22 and 66 and height 110, so the
        // next section starts at 210.
        double ry = hh;
        for (int r = 0; r < rows; ++r) {
            double h = del ? del->tableViewHeightForRowAtIndexPath(*this, {s, r}) : rowHeight_;
            // A negative row height falls back to the table's own, and to the default if that is
            // negative as well.
            if (h < 0) h = rowHeight_ >= 0 ? rowHeight_ : kDefaultRowHeight;
            sec.rows[r] = h;
            sec.rowTops[r] = ry;
            ry += h;
        }
        sec.height = ry + fh;
        y += sec.height;
    }
    // Header and footer views that are no longer used leave the table.
    for (auto& o : old) {
        for (auto* v : {&o.headerView, &o.footerView}) {
            if (!*v) continue;
            bool kept = false;
            // A delegate may hand out the same view again, even for another section. Such a view
            // stays attached, while title views, which are made anew in each build, leave here.
            for (auto& s : sections_) kept = kept || s.headerView == *v || s.footerView == *v;
            if (!kept && (*v)->superviewPtr() == this) (*v)->removeFromSuperview();
        }
    }
    double footerTop = y;
    if (tableFooter_) y += tableFooter_->frame().size.height;
    contentHeight_ = y;
    if (tableHeader_) {
        Rect f = tableHeader_->frame();
        // Their heights stay as set by the owner; position and width follow the table.
        tableHeader_->setFrame({0, 0, bounds().size.width, f.size.height});
    }
    if (tableFooter_) {
        Rect f = tableFooter_->frame();
        tableFooter_->setFrame({0, footerTop, bounds().size.width, f.size.height});
    }
    setContentSize({bounds().size.width, contentHeight_});
    // Selection outside the data goes.
    for (auto it = selected_.begin(); it != selected_.end();) {
        if (!validIndexPath(*it)) it = selected_.erase(it);
        else ++it;
    }
}

// Checks against the geometry as it stands and does not rebuild it, so callers that need current
// data call ensureData first.
bool TableView::validIndexPath(const IndexPath& ip) const {
    return ip.section >= 0 && ip.section < int(sections_.size()) && ip.row >= 0 &&
           ip.row < int(sections_[ip.section].rows.size());
}

int TableView::numberOfSections() {
    ensureData();
    return int(sections_.size());
}

int TableView::numberOfRowsInSection(int section) {
    ensureData();
    if (section < 0 || section >= int(sections_.size())) return 0;
    return int(sections_[section].rows.size());
}

Rect TableView::rectForSection(int section) {
    ensureData();
    if (section < 0 || section >= int(sections_.size())) return {};
    const Section& s = sections_[section];
    return {0, s.top, bounds().size.width, s.height};
}

Rect TableView::rectForHeaderInSection(int section) {
    ensureData();
    if (section < 0 || section >= int(sections_.size())) return {};
    const Section& s = sections_[section];
    return {0, s.top, bounds().size.width, s.header};
}

// Measured up from the section's end, since a footer has no stored top.
Rect TableView::rectForFooterInSection(int section) {
    ensureData();
    if (section < 0 || section >= int(sections_.size())) return {};
    const Section& s = sections_[section];
    return {0, s.top + s.height - s.footer, bounds().size.width, s.footer};
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& ip) {
    ensureData();
    if (!validIndexPath(ip)) return {};
    const Section& s = sections_[ip.section];
    return {0, s.top + s.rowTops[ip.row], bounds().size.width, s.rows[ip.row]};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) {
    ensureData();
    if (p.x < 0 || p.x >= bounds().size.width) return std::nullopt;
    for (int si = 0; si < int(sections_.size()); ++si) {
        const Section& s = sections_[si];
        if (p.y < s.top || p.y >= s.top + s.height) continue;
        double local = p.y - s.top;
        // Finds the first row that starts below the point; the row before it is the candidate.
        // With row tops 22 and 66, a local y of 70 gives row 1, and a y of 10 lies in the header
        // and gives none.
        auto it = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), local);
        if (it == s.rowTops.begin()) return std::nullopt;
        int r = int(it - s.rowTops.begin()) - 1;
        // Past the last row the candidate ends above the point, which then lies in the footer.
        if (local < s.rowTops[r] + s.rows[r]) return IndexPath{si, r};
        return std::nullopt;
    }
    return std::nullopt;
}

// Lists the rows that overlap the rect, in ascending order. Rows that merely touch its edge or
// have height 0 are left out, so they get no cell.
std::vector<IndexPath> TableView::indexPathsForRowsInRect(const Rect& rect) {
    ensureData();
    std::vector<IndexPath> out;
    double y0 = rect.minY(), y1 = rect.maxY();
    for (int si = 0; si < int(sections_.size()); ++si) {
        const Section& s = sections_[si];
        if (s.top + s.height <= y0 || s.top >= y1) continue;
        double l0 = y0 - s.top;
        auto it = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), l0);
        // Starts at the row that contains the upper edge, or at row 0 if that edge lies above the
        // rows, so long sections are not walked from the beginning.
        int r = it == s.rowTops.begin() ? 0 : int(it - s.rowTops.begin()) - 1;
        for (; r < int(s.rows.size()); ++r) {
            double top = s.top + s.rowTops[r];
            if (top >= y1) break;
            if (top + s.rows[r] > y0 && s.rows[r] > 0) out.push_back({si, r});
        }
    }
    return out;
}

// Compares addresses among the cells on screen, so a recycled cell has no index path any more.
std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
    for (const auto& [ip, c] : visible_)
        if (c.get() == cell) return ip;
    return std::nullopt;
}

// Covers rows that have a cell at the moment; null does not mean that the row does not exist.
std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& ip) const {
    auto it = visible_.find(ip);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
    std::vector<std::shared_ptr<TableViewCell>> v;
    for (const auto& [ip, c] : visible_) v.push_back(c);
    return v;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> v;
    for (const auto& [ip, c] : visible_) v.push_back(ip);
    return v;
}

std::shared_ptr<View> TableView::headerViewForSection(int section) const {
    if (section < 0 || section >= int(sections_.size())) return nullptr;
    auto& v = sections_[section].headerView;
    // A view that is stored but scrolled off the screen is reported as null, in line with cells.
    return v && v->superviewPtr() == this ? v : nullptr;
}

std::shared_ptr<View> TableView::footerViewForSection(int section) const {
    if (section < 0 || section >= int(sections_.size())) return nullptr;
    auto& v = sections_[section].footerView;
    return v && v->superviewPtr() == this ? v : nullptr;
}

// Rows outside the data are reported on the console and otherwise ignored. The target is clamped,
// so a row near the end may not reach the requested position.
void TableView::scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition position, bool animated) {
    ensureData();
    if (!validIndexPath(ip)) {
        fnd::consoleWrite("table: scroll to a row outside the data " + ip.description());
        return;
    }
    Rect r = rectForRowAtIndexPath(ip);
    Rect b = bounds();
    EdgeInsets in = contentInset();
    // Floating headers of a plain table cover the top of their section.
    double headerCover = style_ == TableViewStyle::Plain ? sections_[ip.section].header : 0;
    double visibleH = b.size.height - in.top - in.bottom;
    double y = b.origin.y;
    switch (position) {
        // With a row at 500, a top inset of 64 and a plain header of 22 the offset is 414, which
        // leaves the row right below the floating header.
        case TableViewScrollPosition::Top: y = r.minY() - in.top - headerCover; break;
        case TableViewScrollPosition::Middle: y = r.midY() - in.top - visibleH / 2; break;
        case TableViewScrollPosition::Bottom: y = r.maxY() - in.top - visibleH; break;
        case TableViewScrollPosition::None:
            // Moves only if the row is covered or cut off, and then just far enough. A row hidden
            // at the top is handled first.
            if (r.minY() - headerCover < b.origin.y + in.top) y = r.minY() - in.top - headerCover;
            else if (r.maxY() > b.origin.y + b.size.height - in.bottom) y = r.maxY() - b.size.height + in.bottom;
            break;
    }
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({b.origin.x, y}, animated);
    // Gives the caller a cell at once, even if the offset did not change and so triggered no
    // layout. showRowActions depends on this.
    if (!animated) layoutVisible();
}

// ---- Layout of the visible part

void TableView::contentOffsetDidChange() {
    // Runs for each offset change, before the delegate hears of the scroll. While inLayout_ is set
    // the caller does the layout itself afterwards.
    if (!inLayout_) layoutVisible();
}

void TableView::setFrame(const Rect& frame) {
    bool widthChanged = frame.size.width != this->frame().size.width;
    ScrollView::setFrame(frame);
    // Row heights from the delegate may depend on the width, and the header and footer views are
    // sized to it, so a new width needs new geometry. A new height only changes which rows show.
    if (widthChanged) setNeedsReload();
    setNeedsLayout();
}

void TableView::layoutSubviews() {
    ScrollView::layoutSubviews();
    if (backgroundView_) backgroundView_->setFrame(bounds());
    layoutVisible();
}

// Always gives a cell. If the data source returns none, an empty one takes the place, so the row
// keeps its space and the error is recorded.
std::shared_ptr<TableViewCell> TableView::makeCell(const IndexPath& ip) {
    auto ds = dataSource();
    std::shared_ptr<TableViewCell> cell = ds ? ds->tableViewCellForRowAtIndexPath(*this, ip) : nullptr;
    if (!cell) {
        lastError_ = fnd::Error{kTableErrorDomain, 4, "the data source gave no cell for row " + ip.description()};
        fnd::consoleWrite(lastError_->message);
        cell = std::make_shared<TableViewCell>();
    }
    return cell;
}

void TableView::applySeparator(TableViewCell& cell, const IndexPath& ip) {
    bool show = separatorStyle_ != TableViewCellSeparatorStyle::None;
    // The last row of a grouped section has no inner separator.
    if (style_ == TableViewStyle::Grouped && ip.row == int(sections_[ip.section].rows.size()) - 1) show = false;
    if (separatorInset_) cell.setSeparatorInset(*separatorInset_);
    // One device pixel: 0.5 points on a screen of scale 2. The maximum keeps a scale below 1 from
    // making the line thicker than a point or dividing by zero.
    cell.setSeparator(show, separatorColor_, 1.0 / std::max(1.0, Screen::main().scale()));
}

void TableView::refreshSeparators() {
    for (auto& [ip, cell] : visible_) applySeparator(*cell, ip);
}

// Brings visible_ in line with the visible rect: first cells that left, then new and moved ones,
// then headers and footers. With animated set, moved cells glide and new ones fade in.
void TableView::layoutVisible(bool animated) {
    if (inLayout_) return;
    // The calls below reach the data source, the delegate and the cells, and may change the offset
    // or ask for layout. A nested pass would alter visible_ in the middle of these loops, so it
    // returns at once.
    inLayout_ = true;
    ensureData();
    auto keep = shared_from_this();
    Rect b = bounds();
    if (contentSize().width != b.size.width) setContentSize({b.size.width, contentHeight_});
    std::vector<IndexPath> want = indexPathsForRowsInRect(b);
    std::set<IndexPath> wanted(want.begin(), want.end());
    // Rows that left the visible rect are queued for reuse.
    for (auto it = visible_.begin(); it != visible_.end();) {
        // The row with open actions keeps its cell even when it is scrolled out, because the
        // buttons sit inside that cell.
        if (!wanted.count(it->first) && !(actionsRow_ && *actionsRow_ == it->first)) {
            // Cell and index path are copied, since erasing the entry destroys both while recycle
            // still needs them.
            auto cell = it->second;
            IndexPath ip = it->first;
            it = visible_.erase(it);
            recycle(cell, ip);
        } else {
            ++it;
        }
    }
    auto del = tableDelegate();
    std::vector<std::pair<std::shared_ptr<TableViewCell>, Rect>> moved;
    for (const auto& ip : want) {
        Rect r = rectForRowAtIndexPath(ip);
        auto it = visible_.find(ip);
        if (it != visible_.end()) {
            // After a batch the entry is already under its new index path but the cell still has
            // its old frame, so this comparison is what finds the cells to be moved.
            if (it->second->frame() != r) moved.push_back({it->second, r});
            continue;
        }
        auto cell = makeCell(ip);
        cell->setFrame(r);
        // A reused cell carries the state of the row it showed before, so selection, editing and
        // separator are set on every new entry, without animation.
        cell->setSelected(selected_.count(ip) != 0, false);
        cell->setEditing(editing_, false);
        applySeparator(*cell, ip);
        if (animated) cell->setAlpha(0);
        // Cells stay below the section headers and the scroll indicators.
        insertSubview(cell, backgroundView_ && backgroundView_->superviewPtr() == this ? 1 : 0);
        // Entered before the delegate is told, so that cellForRowAtIndexPath already finds the
        // cell from inside that call.
        visible_[ip] = cell;
        if (del) del->tableViewWillDisplayCell(*this, *cell, ip);
        cell->layoutIfNeeded();
        if (animated) moved.push_back({cell, r});
    }
    if (!moved.empty()) {
        if (animated) {
            // The list is captured by value and holds the cells for as long as the block lives.
            View::animate(kUpdateAnimationDuration, [moved] {
                for (auto& [c, r] : moved) {
                    c->setFrame(r);
                    c->setAlpha(1);
                }
            });
        } else {
            for (auto& [c, r] : moved) c->setFrame(r);
        }
    }
    // Section headers and footers: plain headers float at the top while their section shows.
    for (int si = 0; si < int(sections_.size()); ++si) {
        Section& s = sections_[si];
        Rect sec{0, s.top, b.size.width, s.height};
        bool onScreen = sec.maxY() > b.minY() && sec.minY() < b.maxY();
        for (int k = 0; k < 2; ++k) {
            auto& v = k == 0 ? s.headerView : s.footerView;
            double h = k == 0 ? s.header : s.footer;
            if (!v) continue;
            // Detached rather than hidden, so that coming back counts as a new appearance and the
            // delegate is told again.
            if (!onScreen || h <= 0) {
                if (v->superviewPtr() == this) v->removeFromSuperview();
                continue;
            }
            Rect r = k == 0 ? Rect{0, s.top, b.size.width, h} : Rect{0, s.top + s.height - h, b.size.width, h};
            if (k == 0 && style_ == TableViewStyle::Plain) {
                double top = b.origin.y + contentInset().top;
                // The header sticks to the visible top but stays inside its section. For a section
                // at 100, 300 high with a header of 22 and no footer, a visible top of 250 puts it
                // at 250; a visible top of 390 leaves it at 378, pushed out by the next section.
                double y = std::max(r.origin.y, std::min(top, s.top + s.height - s.footer - h));
                r.origin.y = y;
            }
            if (k == 1 && style_ == TableViewStyle::Plain) {
                double bottom = b.maxY() - contentInset().bottom;
                // The mirror image for plain footers: they stick to the visible bottom, but do not
                // rise above the end of their section's header.
                r.origin.y = std::min(r.origin.y, std::max(s.top + s.header, bottom - h));
            }
            // Determined before the view is attached; the delegate hears of a view when it
            // appears, not on each scroll step.
            bool fresh = v->superviewPtr() != this;
            v->setFrame(r);
            if (fresh) {
                addSubview(v);
                if (del) {
                    if (k == 0) del->tableViewWillDisplayHeaderView(*this, *v, si);
                    else del->tableViewWillDisplayFooterView(*this, *v, si);
                }
            } else {
                bringSubviewToFront(v.get());
            }
            if (auto label = std::dynamic_pointer_cast<Label>(v->viewWithTag(1)); label && label.get() != v.get()) {
                // Leaves 15 points on each side, so a width of 320 gives a label of 290. Grouped
                // headers shift the text down by a quarter of the height, 7 points for 28.
                label->setFrame(Rect{15, 0, std::max(0.0, r.size.width - 30), h}.offsetBy(0, style_ == TableViewStyle::Grouped && k == 0 ? h / 4 : 0));
            }
        }
    }
    inLayout_ = false;
}

// ---- Reloads and updates

void TableView::reloadData() {
    // Comes first, while the open row's index path still refers to the old data.
    hideRowActions();
    // The cells go to the queue before the new layout, so the data source can fill them again at
    // once.
    for (auto& [ip, cell] : visible_) recycle(cell, ip);
    visible_.clear();
    pressed_.reset();
    // Called directly, because the data may have changed without any setter marking the geometry
    // stale. The selection stays for index paths that still exist.
    buildGeometry();
    Point o = contentOffset();
    Point clamped{o.x, std::clamp(o.y, minimumContentOffset().y, maximumContentOffset().y)};
    // Holds back the layout that the offset change would trigger; layoutVisible follows once the
    // offset is final. During a drag the offset is left alone, since the finger determines it.
    inLayout_ = true;
    if (clamped != o && !isDragging()) applyContentOffset(clamped);
    inLayout_ = false;
    layoutVisible();
}

void TableView::reloadRows(const std::vector<IndexPath>& rows, TableViewRowAnimation animation) {
    beginUpdates();
    // Index paths of reloaded rows refer to the numbering before the update.
    batch_.reloadRows.insert(batch_.reloadRows.end(), rows.begin(), rows.end());
    batch_.animated = batch_.animated || animation != TableViewRowAnimation::None;
    endUpdates();
}

void TableView::reloadSections(const std::vector<int>& sections, TableViewRowAnimation animation) {
    // The check below needs current section counts, and the opening beginUpdates has not run yet.
    // Sections outside the data are skipped.
    ensureData();
    beginUpdates();
    for (int s : sections) {
        if (s < 0 || s >= int(sections_.size())) continue;
        // A reloaded section is deleted and inserted again.
        batch_.deleteSections.push_back(s);
        batch_.insertSections.push_back(s);
    }
    batch_.animated = batch_.animated || animation != TableViewRowAnimation::None;
    endUpdates();
}

void TableView::insertRows(const std::vector<IndexPath>& rows, TableViewRowAnimation animation) {
    beginUpdates();
    // Inserted rows are numbered as they stand after the whole update, deleted ones as they stood
    // before it. So the order of the calls within a batch does not matter.
    batch_.insertRows.insert(batch_.insertRows.end(), rows.begin(), rows.end());
    batch_.animated = batch_.animated || animation != TableViewRowAnimation::None;
    endUpdates();
}

void TableView::deleteRows(const std::vector<IndexPath>& rows, TableViewRowAnimation animation) {
    beginUpdates();
    batch_.deleteRows.insert(batch_.deleteRows.end(), rows.begin(), rows.end());
    batch_.animated = batch_.animated || animation != TableViewRowAnimation::None;
    endUpdates();
}

void TableView::insertSections(const std::vector<int>& sections, TableViewRowAnimation animation) {
    beginUpdates();
    batch_.insertSections.insert(batch_.insertSections.end(), sections.begin(), sections.end());
    batch_.animated = batch_.animated || animation != TableViewRowAnimation::None;
    endUpdates();
}

void TableView::deleteSections(const std::vector<int>& sections, TableViewRowAnimation animation) {
    beginUpdates();
    batch_.deleteSections.insert(batch_.deleteSections.end(), sections.begin(), sections.end());
    batch_.animated = batch_.animated || animation != TableViewRowAnimation::None;
    endUpdates();
}

void TableView::moveRow(const IndexPath& from, const IndexPath& to) {
    beginUpdates();
    // A move is a deletion and an insertion: the row gets a new cell at its destination, and its
    // selection is not carried over. It leaves the batch's animation flag as it is.
    batch_.deleteRows.push_back(from);
    batch_.insertRows.push_back(to);
    endUpdates();
}

// Calls may nest; the outermost one opens the batch. If a reload is pending it happens here, and
// the counts read then are the old counts the batch is checked against.
void TableView::beginUpdates() {
    if (updateDepth_++ == 0) {
        ensureData();
        batch_ = Batch{};
    }
}

void TableView::endUpdates() {
    // An end without a beginning is ignored, which keeps the depth from going below zero.
    if (updateDepth_ == 0) return;
    if (--updateDepth_ > 0) return;
    applyBatch(std::move(batch_));
    batch_ = Batch{};
}

void TableView::applyBatch(Batch batch) {
    auto keep = shared_from_this();
    hideRowActions();
    auto ds = dataSource();
    // The old row counts are saved before buildGeometry replaces sections_; the checks and the
    // mapping rely on them.
    std::vector<int> oldRows;
    for (auto& s : sections_) oldRows.push_back(int(s.rows.size()));
    int oldSections = int(oldRows.size());

    // Sets drop duplicates, so a row named twice counts once, and give the ascending order the
    // mapping needs. Deleted rows are filed under old sections, inserted ones under new sections.
    std::set<int> delS(batch.deleteSections.begin(), batch.deleteSections.end());
    std::set<int> insS(batch.insertSections.begin(), batch.insertSections.end());
    std::map<int, std::set<int>> delR, insR;
    for (auto& ip : batch.deleteRows) delR[ip.section].insert(ip.row);
    for (auto& ip : batch.insertRows) insR[ip.section].insert(ip.row);

    // Old section → new section (or -1 when deleted).
    auto mapSection = [&](int s) {
        if (delS.count(s)) return -1;
        int n = s;
        for (int d : delS) if (d < s) --n;
        // Has to run in ascending order, as each insertion at or before the section pushes it on
        // for the next test. With section 1 deleted and a new section 0, old section 2 first
        // becomes 1 and then 2.
        for (int i : insS) if (i <= n) ++n;
        return n;
    };
    auto mapRow = [&](const IndexPath& ip) -> std::optional<IndexPath> {
        int ns = mapSection(ip.section);
        if (ns < 0) return std::nullopt;
        auto& dels = delR[ip.section];
        if (dels.count(ip.row)) return std::nullopt;
        int r = ip.row;
        // Follows the same scheme as sections. With row 2 deleted and rows 0 and 5 inserted, old
        // row 5 becomes 4, then 5, then 6. A deleted row, or one in a deleted section, has no new
        // place.
        for (int d : dels) if (d < ip.row) --r;
        for (int i : insR[ns]) if (i <= r) ++r;
        return IndexPath{ns, r};
    };

    // The data source must already tell the new counts.
    int newSections = ds ? std::max(0, ds->numberOfSectionsInTableView(*this)) : 0;
    std::string problem;
    if (newSections != oldSections - int(delS.size()) + int(insS.size())) {
        problem = "the number of sections is " + std::to_string(newSections) + " after the update, expected " +
                  std::to_string(oldSections - int(delS.size()) + int(insS.size()));
    } else {
        for (int s = 0; s < oldSections && problem.empty(); ++s) {
            int ns = mapSection(s);
            if (ns < 0) continue;
            // Checked for each section that survives. Ten rows with two deleted and one inserted
            // must now be nine. The rows of an inserted section are taken as the data source gives
            // them.
            int expected = oldRows[s] - int(delR[s].size()) + int(insR[ns].size());
            int actual = std::max(0, ds->tableViewNumberOfRowsInSection(*this, ns));
            if (actual != expected)
                problem = "section " + std::to_string(ns) + " has " + std::to_string(actual) + " rows after the update, expected " +
                          std::to_string(expected);
        }
        // The counts alone can agree although a deletion names a row or section that was not
        // there, so each one is checked against the old data.
        for (auto& [s, rows] : delR)
            for (int r : rows)
                if (s < 0 || s >= oldSections || r < 0 || r >= oldRows[s]) problem = "a deleted row does not exist";
    }
    if (!problem.empty()) {
        lastError_ = fnd::Error{kTableErrorDomain, 5, "invalid table update: " + problem + "; the table reloads instead"};
        fnd::consoleWrite(lastError_->message);
        // Up to here visible_ and the selection are unchanged, so a full reload can still start
        // from a consistent state.
        reloadData();
        return;
    }

    std::set<IndexPath> reloads(batch.reloadRows.begin(), batch.reloadRows.end());
    std::map<IndexPath, std::shared_ptr<TableViewCell>> remapped;
    std::vector<std::pair<std::shared_ptr<TableViewCell>, IndexPath>> leaving;
    for (auto& [ip, cell] : visible_) {
        // Reloaded rows are treated as leaving. Their place in visible_ stays empty, and
        // layoutVisible requests a fresh cell for it.
        auto n = reloads.count(ip) ? std::nullopt : mapRow(ip);
        if (n) remapped[*n] = cell;
        else leaving.push_back({cell, ip});
    }
    // Changes the keys only; the frames stay where they were, so that layoutVisible can animate
    // from them.
    visible_ = std::move(remapped);
    std::set<IndexPath> sel;
    // Must precede buildGeometry, which drops selected paths that are invalid in the new data and
    // would otherwise judge them by their old numbers.
    for (auto& ip : selected_) {
        if (auto n = mapRow(ip)) sel.insert(*n);
    }
    selected_ = std::move(sel);
    if (pressed_) pressed_ = mapRow(*pressed_);

    buildGeometry();
    Point o = contentOffset();
    Point clamped{o.x, std::clamp(o.y, minimumContentOffset().y, maximumContentOffset().y)};
    if (clamped != o) {
        // Without this the offset change would lay out the rows at once and unanimated, leaving
        // nothing for the pass at the end.
        inLayout_ = true;
        applyContentOffset(clamped);
        inLayout_ = false;
    }
    bool animated = batch.animated && View::areAnimationsEnabled();
    std::weak_ptr<Responder> weak = weak_from_this();
    for (auto& [cell, ip] : leaving) {
        if (!animated) {
            recycle(cell, ip);
            continue;
        }
        auto c = cell;
        IndexPath at = ip;
        // The cell has already left visible_ and is kept alive by the block until the fade ends.
        // The table is held weakly and may be gone by then.
        View::animate(kUpdateAnimationDuration, [c] { c->setAlpha(0); }, [weak, c, at](bool) {
            auto self = std::static_pointer_cast<TableView>(weak.lock());
            if (!self) return;
            // The cell may be reused, and layoutVisible sets the alpha only for animated passes,
            // so it has to be visible again before it is queued.
            c->setAlpha(1);
            self->recycle(c, at);
        });
    }
    layoutVisible(animated);
}

// ---- Selection

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (selected_.empty()) return std::nullopt;
    return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const { return {selected_.begin(), selected_.end()}; }

// The set is what counts; a row without a cell gets its look when layoutVisible makes one. No
// delegate message is sent from here.
void TableView::setCellSelected(const IndexPath& ip, bool selected, bool animated) {
    if (selected) selected_.insert(ip); else selected_.erase(ip);
    if (auto c = cellForRowAtIndexPath(ip)) c->setSelected(selected, animated);
}

// Selection from code: the delegate is not asked or told, unlike in tapRow. No index path clears
// the selection, and one outside the data changes nothing.
void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& ip, bool animated, TableViewScrollPosition position) {
    ensureData();
    if (!ip) {
        // Works on a copy, because setCellSelected erases from the set being walked.
        for (auto s : std::vector<IndexPath>(selected_.begin(), selected_.end())) setCellSelected(s, false, animated);
        return;
    }
    if (!validIndexPath(*ip)) return;
    if (!allowsMultiple_) {
        for (auto s : std::vector<IndexPath>(selected_.begin(), selected_.end()))
            if (s != *ip) setCellSelected(s, false, animated);
    }
    setCellSelected(*ip, true, animated);
    if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(*ip, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& ip, bool animated) { setCellSelected(ip, false, animated); }

// Selection by touch, with the delegate asked before and told after each step. It may refuse by
// returning nothing, or name another row, which is then used instead.
void TableView::tapRow(const IndexPath& ip) {
    auto keep = shared_from_this();
    if (!allowsSelection_ || (editing_ && !allowsSelectionEditing_) || !validIndexPath(ip)) return;
    auto del = tableDelegate();
    // With multiple selection a second tap takes the row out again.
    if (allowsMultiple_ && selected_.count(ip)) {
        std::optional<IndexPath> d = del ? del->tableViewWillDeselectRowAtIndexPath(*this, ip) : ip;
        if (!d) return;
        setCellSelected(*d, false, false);
        if (del) del->tableViewDidDeselectRowAtIndexPath(*this, *d);
        return;
    }
    std::optional<IndexPath> target = del ? del->tableViewWillSelectRowAtIndexPath(*this, ip) : ip;
    if (!target || !validIndexPath(*target)) return;
    if (!allowsMultiple_) {
        for (auto s : std::vector<IndexPath>(selected_.begin(), selected_.end())) {
            if (s == *target) continue;
            std::optional<IndexPath> d = del ? del->tableViewWillDeselectRowAtIndexPath(*this, s) : s;
            // A refusal leaves that row selected beside the new one, even with single selection.
            if (!d) continue;
            setCellSelected(*d, false, false);
            if (del) del->tableViewDidDeselectRowAtIndexPath(*this, *d);
        }
    }
    setCellSelected(*target, true, false);
    if (del) del->tableViewDidSelectRowAtIndexPath(*this, *target);
}

// ---- Row actions

bool TableView::canSwipeRow(const IndexPath& ip) {
    ensureData();
    if (!validIndexPath(ip) || editing_) return false;
    auto ds = dataSource();
    if (!ds || !ds->tableViewCanEditRowAtIndexPath(*this, ip)) return false;
    auto del = tableDelegate();
    if (del && !del->tableViewEditActionsForRowAtIndexPath(*this, ip).empty()) return true;
    if (!ds->implementsCommitEditingStyle()) return false;
    auto style = del ? del->tableViewEditingStyleForRowAtIndexPath(*this, ip) : TableViewCellEditingStyle::Delete;
    return style == TableViewCellEditingStyle::Delete;
}

bool TableView::showRowActions(const IndexPath& ip) {
    // A repeated swipe on the same row keeps its buttons instead of building them again.
    if (actionsRow_ && *actionsRow_ == ip) return true;
    hideRowActions();
    if (!canSwipeRow(ip)) return false;
    auto keep = shared_from_this();
    auto del = tableDelegate();
    std::vector<TableViewRowAction> actions = del ? del->tableViewEditActionsForRowAtIndexPath(*this, ip)
                                                  : std::vector<TableViewRowAction>{};
    if (actions.empty()) {
        std::string title = del ? del->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(*this, ip)
                                : localizedString("Delete");
        // The action is stored in the table's own actions_, so a strong reference to the table
        // here would form a cycle.
        std::weak_ptr<TableViewDataSource> wds = dataSource_;
        std::weak_ptr<Responder> weak = weak_from_this();
        actions.push_back(TableViewRowAction::make(TableViewRowAction::Style::Destructive, title,
                                                   [wds, weak](const TableViewRowAction&, const IndexPath& at) {
            auto self = std::static_pointer_cast<TableView>(weak.lock());
            auto ds = wds.lock();
            if (self && ds) ds->tableViewCommitEditingStyle(*self, TableViewCellEditingStyle::Delete, at);
        }));
    }
    // The buttons need a cell to sit in, so a row that is off the screen is scrolled into view
    // first.
    if (!cellForRowAtIndexPath(ip)) {
        scrollToRowAtIndexPath(ip, TableViewScrollPosition::None, false);
        layoutVisible();
    }
    auto cell = cellForRowAtIndexPath(ip);
    if (!cell) return false;
    if (del) del->tableViewWillBeginEditingRowAtIndexPath(*this, ip);
    actionsRow_ = ip;
    actions_ = actions;
    double h = cell->bounds().size.height;
    // Moves left from the cell's right edge. Two actions of 74 in a cell 320 wide start at 246 and
    // 172, and total becomes 148.
    double x = cell->bounds().size.width;
    double total = 0;
    // The first action is the right-most, as on the platform.
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        const auto& a = actions_[i];
        auto b = Button::make();
        b->setTitle(a.title);
        b->titleLabel()->setFont(Font::systemFont(15));
        b->setTitleColor(Color::white());
        b->setBackgroundColor(a.backgroundColor.value_or(a.style == TableViewRowAction::Style::Normal
                                                             ? Color::rgb(199, 199, 204)
                                                             : Color::rgb(255, 59, 48)));
        // Text width rounded up plus 30 for padding, but at least 74: a title 60.2 wide gives 91,
        // one 20 wide gives 74.
        double w = std::max(kActionButtonMinWidth, std::ceil(b->titleLabel()->sizeThatFits({0, 0}).width) + 30);
        x -= w;
        total += w;
        b->setFrame({x, 0, w, h});
        std::weak_ptr<Responder> weak = weak_from_this();
        // The button passes its position in actions_, not the action itself; performRowAction
        // checks that position again when it is tapped.
        b->addAction([weak, i](Control&, const Event*) {
            if (auto self = std::static_pointer_cast<TableView>(weak.lock())) self->performRowAction(i);
        }, ControlEventTouchUpInside);
        // At the back of the cell, behind its other subviews.
        cell->insertSubview(b, 0);
        actionButtons_.push_back(b);
    }
    cell->setShowingDeleteConfirmation(true, total);
    return true;
}

void TableView::hideRowActions() {
    if (!actionsRow_) return;
    IndexPath ip = *actionsRow_;
    // Reset first, so that a call from the delegate finds nothing to hide, and so that the layout
    // at the end may recycle the cell if it was kept just for its buttons.
    actionsRow_.reset();
    for (auto& b : actionButtons_) b->removeFromSuperview();
    actionButtons_.clear();
    actions_.clear();
    if (auto cell = cellForRowAtIndexPath(ip)) cell->setShowingDeleteConfirmation(false, 0);
    if (auto del = tableDelegate()) del->tableViewDidEndEditingRowAtIndexPath(*this, ip);
    layoutVisible();
}

void TableView::performRowAction(std::size_t index) {
    if (!actionsRow_ || index >= actions_.size()) return;
    auto keep = shared_from_this();
    // Action and row are copied because hideRowActions clears both. The handler runs last, since
    // it may change the data or reload the table.
    TableViewRowAction action = actions_[index];
    IndexPath ip = *actionsRow_;
    hideRowActions();
    if (action.handler) action.handler(action, ip);
}

// ---- Touches on rows

void TableView::unhighlightPressed() {
    if (!pressed_) return;
    IndexPath ip = *pressed_;
    // Reset before the cell and delegate are called, so a nested call does nothing and the
    // delegate gets one message for each highlight.
    pressed_.reset();
    if (auto c = cellForRowAtIndexPath(ip)) c->setHighlighted(false, false);
    if (auto del = tableDelegate()) del->tableViewDidUnhighlightRowAtIndexPath(*this, ip);
}

void TableView::touchesBegan(const TouchSet& touches, const Event& event) {
    if (touches.empty()) return;
    Point p = touches.front()->locationInView(this);
    touchStart_ = p;
    touchConsumed_ = false;
    // Set by the scroll view's pan recognizer when the finger came down on moving content.
    if (touchStoppedScrolling()) {
        // This touch stopped a fling; it selects nothing.
        touchConsumed_ = true;
        return;
    }
    if (actionsRow_) {
        // A touch anywhere but on an action button closes the actions.
        hideRowActions();
        touchConsumed_ = true;
        return;
    }
    auto ip = indexPathForRowAtPoint(p);
    if (!ip || !allowsSelection_ || (editing_ && !allowsSelectionEditing_)) return;
    auto del = tableDelegate();
    if (del && !del->tableViewShouldHighlightRowAtIndexPath(*this, *ip)) return;
    // The row is only highlighted for now. Selection waits for touchesEnded, so the touch can
    // still turn into a scroll or swipe.
    pressed_ = ip;
    if (auto c = cellForRowAtIndexPath(*ip)) c->setHighlighted(true, false);
    if (del) del->tableViewDidHighlightRowAtIndexPath(*this, *ip);
    (void)event;
}

void TableView::touchesMoved(const TouchSet& touches, const Event&) {
    if (touches.empty() || touchConsumed_) return;
    Point p = touches.front()->locationInView(this);
    Point d = p - touchStart_;
    // A move of (-30, 10) counts as a swipe, (-30, 16) does not, as 30 is not more than twice 16.
    // Moves to the right are excluded by the last condition.
    if (std::abs(d.x) > kSwipeThreshold && std::abs(d.x) > 2 * std::abs(d.y) && d.x < 0) {
        // The row where the finger came down, not the one it has reached since.
        auto ip = indexPathForRowAtPoint(touchStart_);
        unhighlightPressed();
        if (ip && showRowActions(*ip)) touchConsumed_ = true;
        return;
    }
    // Beyond 10 points the touch is no longer a tap. Since pressed_ is cleared, lifting the finger
    // selects nothing, even back on the same row.
    if (std::abs(d.x) > 10 || std::abs(d.y) > 10) unhighlightPressed();
}

void TableView::touchesEnded(const TouchSet& touches, const Event&) {
    if (touchConsumed_) {
        touchConsumed_ = false;
        return;
    }
    if (!pressed_ || touches.empty()) return;
    IndexPath ip = *pressed_;
    // Before the tap is handled, so the delegate hears of the end of the highlight before any
    // selection. The finger must still be over the row it started on.
    unhighlightPressed();
    auto at = indexPathForRowAtPoint(touches.front()->locationInView(this));
    if (at && *at == ip) tapRow(ip);
}

void TableView::touchesCancelled(const TouchSet&, const Event&) {
    // A cancelled touch selects nothing and leaves no mark on the next one.
    touchConsumed_ = false;
    unhighlightPressed();
}

// ---- Layout properties

const LayoutPropertyTable& TableView::layoutProperties() {
    static const LayoutNames<TableViewStyle> styles = {{"plain", TableViewStyle::Plain}, {"grouped", TableViewStyle::Grouped}};
    static const LayoutNames<TableViewCellSeparatorStyle> separators = {
        {"none", TableViewCellSeparatorStyle::None}, {"singleline", TableViewCellSeparatorStyle::SingleLine}};
    // Extends the scroll view's table, so layouts can set its properties on a table view as well.
    static const LayoutPropertyTable table =
        LayoutProperties<TableView>(ScrollView::layoutProperties())
            .add("style", &TableView::setStyle, styles)
            .add("rowHeight", &TableView::setRowHeight)
            .add("sectionHeaderHeight", &TableView::setSectionHeaderHeight)
            .add("sectionFooterHeight", &TableView::setSectionFooterHeight)
            .add("separatorColor", &TableView::setSeparatorColor)
            .add("separatorStyle", &TableView::setSeparatorStyle, separators)
            .add("allowsSelection", &TableView::setAllowsSelection)
            .add("allowsMultipleSelection", &TableView::setAllowsMultipleSelection)
            .table();
    return table;
}

}  // namespace ui
