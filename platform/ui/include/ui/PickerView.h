#pragma once
// A wheel picker: components side by side, each a vertical column of rows
// scrolling under a centre marker. A drag scrolls a component; its release
// decelerates on fnd::Clock and snaps to the row under the marker, then the
// delegate hears didSelectRow once. Rows come from the delegate (a custom view
// or a title). Data source and delegate are held weakly.

#include <memory>
#include <string>
#include <vector>

#include "ui/View.h"

namespace ui {

class PickerView;
class ScrollView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(PickerView&) = 0;
    virtual int numberOfRowsInComponent(PickerView&, int component) = 0;
};

class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual double rowHeightForComponent(PickerView&, int component) {
        (void)component;
        return 32;
    }
    // Default: an equal share of the picker's width.
    virtual double widthForComponent(PickerView& p, int component);
    virtual std::string titleForRow(PickerView&, int row, int component) {
        (void)row; (void)component;
        return {};
    }
    // A custom row view (reusing is a view that left the screen, may be null);
    // null falls back to the title.
    virtual std::shared_ptr<View> viewForRow(PickerView&, int row, int component, std::shared_ptr<View> reusing) {
        (void)row; (void)component; (void)reusing;
        return nullptr;
    }
    virtual void didSelectRow(PickerView&, int row, int component) { (void)row; (void)component; }
};

class PickerView : public View {
public:
    PickerView();
    explicit PickerView(const Rect& frame);
    ~PickerView() override;
    std::string className() const override { return "PickerView"; }

    void setDataSource(std::weak_ptr<PickerViewDataSource> d);
    void setDelegate(std::weak_ptr<PickerViewDelegate> d);
    std::shared_ptr<PickerViewDataSource> dataSource() const { return dataSource_.lock(); }
    std::shared_ptr<PickerViewDelegate> delegate() const { return delegate_.lock(); }

    int numberOfComponents() const;
    int numberOfRowsInComponent(int component) const;
    // Asks the data source and delegate again; selections stay where they are
    // valid and move to the last row where the component shrank.
    void reloadAllComponents();
    void reloadComponent(int component);

    // Puts the row under the marker (animated: over the clock). No didSelectRow.
    void selectRow(int row, int component, bool animated);
    // -1 when the component has no rows.
    int selectedRowInComponent(int component) const;
    // The row view now shown, or null.
    std::shared_ptr<View> viewForRow(int row, int component) const;

    // The row height the delegate gives (32 without one).
    double rowHeightForComponent(int component) const;
    // The scrolling column of a component (tests, drags); null when out of range.
    std::shared_ptr<ScrollView> componentView(int component) const;
    // The faint band behind the centre marker.
    const std::shared_ptr<View>& markerView() const { return marker_; }

    void layoutSubviews() override;

private:
    struct Component;
    class ColumnDelegate;
    void rebuildComponents();
    void loadComponent(int component);
    void placeComponents();
    void tile(int component);
    double offsetForRow(int component, int row) const;
    int rowAtOffset(int component, double offsetY) const;
    void columnSettled(int component);
    void columnTapped(int component, double y);
    void placeRow(int component, int row, View& v);

    std::weak_ptr<PickerViewDataSource> dataSource_;
    std::weak_ptr<PickerViewDelegate> delegate_;
    std::vector<std::unique_ptr<Component>> components_;
    std::shared_ptr<View> marker_;
    bool placing_ = false;
};

using PickerViewPtr = std::shared_ptr<PickerView>;

}  // namespace ui
