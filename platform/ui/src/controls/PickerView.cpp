/*
 * Shows one scrolling wheel per component, with the selected row resting in the middle under a
 * marker. The data source gives the counts and the delegate gives sizes and row views; loading a
 * component stores its numbers, and placing it then sets frames, insets and offsets. Scrolling
 * calls back into tiling, which keeps views just for the rows in sight and reuses the rest. Drags
 * and taps end in columnSettled, which stores the row and tells the delegate, while selectRow
 * moves a wheel without telling it.
 */
#include "ui/PickerView.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "ui/Gestures.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"

namespace ui {

namespace {

constexpr double kDefaultRowHeight = 32;

}  // namespace

// Equal shares by default: three components in a 300 point picker get 100 each. placeComponents
// also uses this when no delegate is set.
double PickerViewDelegate::widthForComponent(PickerView& p, int component) {
    (void)component;
    int n = p.numberOfComponents();
    double w = p.bounds().size.width;
    return n > 0 ? w / n : w;
}

struct PickerView::Component {
    std::shared_ptr<ScrollView> column;
    std::shared_ptr<ColumnDelegate> events;
    int rows = 0;
    double rowHeight = kDefaultRowHeight;
    // It is -1 while there are no rows; loading rows moves it to 0.
    int selected = -1;
    // The row a drag's release snaps to (the pilot's scroll, not a programmatic one).
    int releaseRow = -1;
    // An animated scroll the pilot started (a tap): its end selects.
    int tappedRow = -1;
    std::shared_ptr<TapGestureRecognizer> tap;
    // Row index to the view now in the column; tile adds and removes the entries.
    std::map<int, std::shared_ptr<View>> shown;
    std::vector<std::shared_ptr<View>> reusableViews;
    std::vector<std::shared_ptr<Label>> reusableLabels;
    // Addresses of the labels tile made itself. They are compared, not dereferenced, and tell
    // recycle which pool a view belongs to.
    std::vector<const View*> ownLabels;

    // A row view leaving the screen goes back to its pool.
    void recycle(const std::shared_ptr<View>& v) {
        v->removeFromSuperview();
        // The cast to Label relies on this lookup. A label supplied by the delegate is not listed,
        // so it goes to the general pool and is offered back to the delegate.
        if (std::find(ownLabels.begin(), ownLabels.end(), v.get()) != ownLabels.end())
            reusableLabels.push_back(std::static_pointer_cast<Label>(v));
        else
            reusableViews.push_back(v);
    }
};

// The column's scroll events, turned into tiling, snapping and selection.
class PickerView::ColumnDelegate : public ScrollViewDelegate {
public:
    // The owner is a raw pointer, so the picker has to detach this object from the column before
    // it goes away. The index stays right because components are added and removed at the end of
    // the list.
    ColumnDelegate(PickerView* owner, int component) : owner_(owner), component_(component) {}
    void scrollViewDidScroll(ScrollView&) override { owner_->tile(component_); }
    // A new drag cancels a pending tap, so the end of its animation no longer selects a row.
    void scrollViewWillBeginDragging(ScrollView&) override {
        component().releaseRow = -1;
        component().tappedRow = -1;
    }
    // Moves the scroll's end point onto a whole row. With 32 point rows in a 200 point picker the
    // inset is 84: a target of 30 gives (30 + 84) / 32 = 3.56, so row 4, and the target becomes 4
    // * 32 - 84 = 44. The row is remembered so that settling need not work it out again.
    void scrollViewWillEndDragging(ScrollView&, Point, Point& target) override {
        auto& c = component();
        if (c.rows <= 0) return;
        c.releaseRow = owner_->rowAtOffset(component_, target.y);
        target.y = owner_->offsetForRow(component_, c.releaseRow);
    }
    // Without deceleration no later callback would settle the wheel, so it is done here.
    void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) override {
        if (!willDecelerate) owner_->columnSettled(component_);
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { owner_->columnSettled(component_); }
    // Scrolls begun by selectRow end here too, but they leave tappedRow at -1 and so are not
    // reported.
    void scrollViewDidEndScrollingAnimation(ScrollView&) override {
        auto& c = component();
        if (c.tappedRow < 0) return;
        c.releaseRow = c.tappedRow;
        c.tappedRow = -1;
        owner_->columnSettled(component_);
    }

private:
    Component& component() { return *owner_->components_[std::size_t(component_)]; }
    PickerView* owner_;
    int component_;
};

PickerView::PickerView() {
    setClipsToBounds(true);
    marker_ = std::make_shared<View>();
    // Touches have to pass through the marker to the columns underneath it.
    marker_->setUserInteractionEnabled(false);
    marker_->setBackgroundColor(Color::white().withAlpha(0.12));
    addSubview(marker_);
}

PickerView::PickerView(const Rect& frame) : PickerView() { setFrame(frame); }

PickerView::~PickerView() {
    // A column kept elsewhere no longer calls back.
    for (auto& c : components_) {
        c->column->setDelegate({});
        c->tap->removeTarget(this);
    }
}

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> d) {
    dataSource_ = std::move(d);
    reloadAllComponents();
}

void PickerView::setDelegate(std::weak_ptr<PickerViewDelegate> d) {
    delegate_ = std::move(d);
    reloadAllComponents();
}

int PickerView::numberOfComponents() const { return int(components_.size()); }

int PickerView::numberOfRowsInComponent(int component) const {
    if (component < 0 || component >= numberOfComponents()) return 0;
    return components_[std::size_t(component)]->rows;
}

double PickerView::rowHeightForComponent(int component) const {
    if (component < 0 || component >= numberOfComponents()) return kDefaultRowHeight;
    return components_[std::size_t(component)]->rowHeight;
}

std::shared_ptr<ScrollView> PickerView::componentView(int component) const {
    if (component < 0 || component >= numberOfComponents()) return nullptr;
    return components_[std::size_t(component)]->column;
}

void PickerView::reloadAllComponents() { rebuildComponents(); }

void PickerView::reloadComponent(int component) {
    if (component < 0 || component >= numberOfComponents()) return;
    loadComponent(component);
    placeComponents();
}

// Existing columns are kept and the list grows or shrinks at its end, so a reload keeps each
// remaining wheel's selection where the new row count allows. All columns exist before the first
// is loaded, so a delegate asking for numberOfComponents sees the final count.
void PickerView::rebuildComponents() {
    auto ds = dataSource();
    int n = ds ? std::max(0, ds->numberOfComponentsInPickerView(*this)) : 0;
    while (numberOfComponents() > n) {
        auto& c = components_.back();
        // Callers can hold a column obtained from componentView, so it is cut off from the picker
        // before being dropped.
        c->column->setDelegate({});
        c->tap->removeTarget(this);
        c->column->removeFromSuperview();
        components_.pop_back();
    }
    while (numberOfComponents() < n) {
        auto c = std::make_unique<Component>();
        c->column = std::make_shared<ScrollView>();
        c->column->setShowsVerticalScrollIndicator(false);
        c->column->setShowsHorizontalScrollIndicator(false);
        c->column->setAlwaysBounceVertical(true);
        c->events = std::make_shared<ColumnDelegate>(this, numberOfComponents());
        c->column->setDelegate(c->events);
        c->tap = std::make_shared<TapGestureRecognizer>();
        // Taken before the push_back below, so the count equals the new component's index.
        int index = numberOfComponents();
        c->tap->addTarget([this, index](GestureRecognizer& g) {
            if (g.state() == GestureState::Ended) columnTapped(index, g.locationInView(componentView(index).get()).y);
        }, this);
        c->column->addGestureRecognizer(c->tap);
        // Keeps the marker in front of the rows.
        insertSubviewBelow(c->column, marker_.get());
        components_.push_back(std::move(c));
    }
    for (int i = 0; i < n; ++i) loadComponent(i);
    placeComponents();
}

// Refreshes one component's numbers and drops its row views, but positions nothing: callers follow
// with placeComponents. The selection is clamped without telling the delegate, so selected row 9
// becomes 4 when only 5 rows are left.
void PickerView::loadComponent(int component) {
    auto& c = *components_[std::size_t(component)];
    auto ds = dataSource();
    auto del = delegate();
    c.rows = ds ? std::max(0, ds->numberOfRowsInComponent(*this, component)) : 0;
    double h = del ? del->rowHeightForComponent(*this, component) : kDefaultRowHeight;
    // The height is a divisor in tile and rowAtOffset, so zero, negative and non-finite answers
    // are replaced.
    c.rowHeight = std::isfinite(h) && h > 0 ? h : kDefaultRowHeight;
    c.selected = c.rows <= 0 ? -1 : std::clamp(c.selected, 0, c.rows - 1);
    c.releaseRow = -1;
    c.tappedRow = -1;
    // The views are asked for again.
    for (auto& [row, v] : c.shown) c.recycle(v);
    c.shown.clear();
    // A drag in progress is left to the finger; any other scroll may be heading for a row that has
    // changed.
    if (!c.column->isDragging()) c.column->stopScrolling();
}

void PickerView::placeComponents() {
    // Setting frames and offsets, or asking the delegate for widths, can lead back here; the flag
    // turns such a nested call into a no-op.
    if (placing_) return;
    placing_ = true;
    Size size = bounds().size;
    auto del = delegate();
    std::vector<double> widths;
    double total = 0;
    for (int i = 0; i < numberOfComponents(); ++i) {
        double w = del ? del->widthForComponent(*this, i) : PickerViewDelegate().widthForComponent(*this, i);
        if (!std::isfinite(w) || w < 0) w = 0;
        widths.push_back(w);
        total += w;
    }
    // Centres the group: two 100 point columns in 300 points start at 50. A group wider than the
    // picker starts at 0.
    double x = std::max(0.0, (size.width - total) / 2);
    for (int i = 0; i < numberOfComponents(); ++i) {
        auto& c = *components_[std::size_t(i)];
        // This inset lets the first and last rows reach the middle. It must be set before
        // offsetForRow is used below, which reads it back from the column.
        double inset = (size.height - c.rowHeight) / 2;
        c.column->setFrame({x, 0, widths[std::size_t(i)], size.height});
        c.column->setContentInset({inset, 0, inset, 0});
        c.column->setContentSize({widths[std::size_t(i)], c.rows * c.rowHeight});
        // A wheel in motion keeps its offset, so a layout pass does not pull it back to the stored
        // selection.
        bool moving = c.column->isDragging() || c.column->isDecelerating() || c.column->isScrollAnimating();
        if (!moving) c.column->setContentOffset({0, offsetForRow(i, std::max(0, c.selected))});
        // Frames follow the width of the column.
        for (auto& [row, v] : c.shown) placeRow(i, row, *v);
        // Called directly so that the rows are filled in even if no scroll event came from the
        // lines above.
        tile(i);
        x += widths[std::size_t(i)];
    }
    // One marker spans all columns and takes its height from the first.
    double markerHeight = numberOfComponents() > 0 ? components_[0]->rowHeight : kDefaultRowHeight;
    marker_->setFrame({0, (size.height - markerHeight) / 2, size.width, markerHeight});
    placing_ = false;
}

void PickerView::layoutSubviews() {
    View::layoutSubviews();
    placeComponents();
}

// Offset that centres a row: with an inset of 84 and 32 point rows, row 0 is at -84 and row 3 at
// 12. The component index is not checked here.
double PickerView::offsetForRow(int component, int row) const {
    auto& c = *components_[std::size_t(component)];
    return row * c.rowHeight - c.column->contentInset().top;
}

// Inverse of offsetForRow, rounded to the nearest row and kept within the list; -1 means there are
// no rows.
int PickerView::rowAtOffset(int component, double offsetY) const {
    auto& c = *components_[std::size_t(component)];
    if (c.rows <= 0) return -1;
    double r = std::round((offsetY + c.column->contentInset().top) / c.rowHeight);
    // std::clamp would pass NaN through, and converting that to int is undefined.
    if (!std::isfinite(r)) r = 0;
    return int(std::clamp(r, 0.0, double(c.rows - 1)));
}

// Makes the shown views match the visible range. With 32 point rows and bounds from y -84 to 116,
// the range is rows 0 to 3.
void PickerView::tile(int component) {
    if (component < 0 || component >= numberOfComponents()) return;
    auto& c = *components_[std::size_t(component)];
    Rect visible = c.column->bounds();
    // An empty range: everything shown is recycled and nothing is built.
    int first = 0, last = -1;
    if (c.rows > 0 && visible.size.height > 0) {
        first = int(std::clamp(std::floor(visible.minY() / c.rowHeight), 0.0, double(c.rows - 1)));
        // Taking one off the ceiling leaves out a row that only touches the lower edge: a maxY of
        // 128 gives row 3, not 4.
        last = int(std::clamp(std::ceil(visible.maxY() / c.rowHeight) - 1, -1.0, double(c.rows - 1)));
    }
    // Recycling comes first so that the rows entering below can use the freed views.
    for (auto it = c.shown.begin(); it != c.shown.end();) {
        if (it->first >= first && it->first <= last) {
            ++it;
            continue;
        }
        c.recycle(it->second);
        it = c.shown.erase(it);
    }
    auto del = delegate();
    for (int row = first; row <= last; ++row) {
        if (c.shown.count(row)) continue;
        std::shared_ptr<View> reusing;
        if (!c.reusableViews.empty()) {
            reusing = c.reusableViews.back();
            c.reusableViews.pop_back();
        }
        std::shared_ptr<View> v = del ? del->viewForRow(*this, row, component, reusing) : nullptr;
        if (!v) {
            // The delegate declined to give a view, so the one offered goes back to its pool and a
            // label takes the row.
            if (reusing) c.reusableViews.push_back(reusing);
            std::shared_ptr<Label> label;
            if (!c.reusableLabels.empty()) {
                label = c.reusableLabels.back();
                c.reusableLabels.pop_back();
            } else {
                label = std::make_shared<Label>();
                label->setTextAlignment(TextAlignment::Center);
                label->setTextColor(Color::white());
                c.ownLabels.push_back(label.get());
            }
            label->setText(del ? del->titleForRow(*this, row, component) : std::string());
            v = label;
        }
        placeRow(component, row, *v);
        c.column->addSubview(v);
        c.shown[row] = v;
    }
}

void PickerView::placeRow(int component, int row, View& v) {
    auto& c = *components_[std::size_t(component)];
    Rect cell{0, row * c.rowHeight, c.column->bounds().size.width, c.rowHeight};
    // A reused label still has the size of its last row, so the size test alone would take it for
    // a custom view and centre it at that old size.
    bool own = std::find(c.ownLabels.begin(), c.ownLabels.end(), &v) != c.ownLabels.end();
    Size size = v.bounds().size;
    // A custom view of its own size sits centred in its row; others fill it.
    if (own || size.width <= 0 || size.height <= 0) v.setFrame(cell);
    else v.setCenter({cell.midX(), cell.midY()});
}

// Here y is in the column's content coordinates, where row 0 begins at 0: a y of 70 with 32 point
// rows is row 2.
void PickerView::columnTapped(int component, double y) {
    auto& c = *components_[std::size_t(component)];
    if (c.rows <= 0 || c.column->isDragging()) return;
    // A touch that stopped the wheel settles it on the nearest row; a tap on a row turns it there.
    int row = c.column->touchStoppedScrolling() ? rowAtOffset(component, c.column->contentOffset().y)
                                                 : int(std::clamp(std::floor(y / c.rowHeight), 0.0, double(c.rows - 1)));
    double target = offsetForRow(component, row);
    c.releaseRow = -1;
    // The wheel is already on the row, so selection does not wait for an animation to end.
    if (std::abs(c.column->contentOffset().y - target) < 0.5) {
        c.column->setContentOffset({0, target});
        c.releaseRow = row;
        columnSettled(component);
        return;
    }
    // Stored before the scroll starts, because the animation's end callback looks for it.
    c.tappedRow = row;
    c.column->setContentOffset({0, target}, true);
}

// Common end of drags and taps. It prefers the remembered row and falls back to the one nearest
// the current offset.
void PickerView::columnSettled(int component) {
    auto& c = *components_[std::size_t(component)];
    int row = c.releaseRow >= 0 ? c.releaseRow : rowAtOffset(component, c.column->contentOffset().y);
    c.releaseRow = -1;
    if (row < 0) return;
    c.selected = row;
    // The delegate may release the last outside reference to the picker during the callback. This
    // needs the picker to be owned by a shared_ptr.
    auto keep = shared_from_this();
    if (auto del = delegate()) del->didSelectRow(*this, row, component);
}

// Selects from code: the row is clamped, the delegate is not called, and clearing tappedRow keeps
// an interrupted tap from being reported when this scroll ends. With no rows the call does
// nothing.
void PickerView::selectRow(int row, int component, bool animated) {
    if (component < 0 || component >= numberOfComponents()) return;
    auto& c = *components_[std::size_t(component)];
    if (c.rows <= 0) return;
    c.selected = std::clamp(row, 0, c.rows - 1);
    c.releaseRow = -1;
    c.tappedRow = -1;
    c.column->setContentOffset({0, offsetForRow(component, c.selected)}, animated);
}

int PickerView::selectedRowInComponent(int component) const {
    if (component < 0 || component >= numberOfComponents()) return -1;
    return components_[std::size_t(component)]->selected;
}

// Finds only rows that tile currently has in the column; others give null.
std::shared_ptr<View> PickerView::viewForRow(int row, int component) const {
    if (component < 0 || component >= numberOfComponents()) return nullptr;
    auto& shown = components_[std::size_t(component)]->shown;
    auto it = shown.find(row);
    return it == shown.end() ? nullptr : it->second;
}

}  // namespace ui
