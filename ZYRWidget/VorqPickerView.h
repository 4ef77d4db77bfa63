/*
 * Declares the picker and the delegate that feeds it. The picker stores no items: it asks the
 * weakly held delegate for the count and titles whenever it needs them. After the data changes,
 * reloadData() has to be called so that cells, widths and selection are brought up to date.
 */
#pragma once
// A horizontally scrolling picker of text items on a collection view with a
// cylinder layout: the item under the centre is selected and drawn in the
// highlighted font; the strip's ends fade out; items outside
// [lowerBound, higherBound] (when lowerBound < higherBound) take a warning colour.

#include <memory>
#include <optional>
#include <string>

#include "ui/CollectionView.h"
#include "ui/Font.h"
#include "ui/Layer.h"
#include "ui/View.h"
#include "ZYRWidget/VorqCollectionViewLayout.h"

class VorqPickerView;

class VorqPickerViewDelegate {
public:
    virtual ~VorqPickerViewDelegate() = default;
    virtual unsigned numberOfItemsInPickerView(VorqPickerView& picker) = 0;
    // Asked for each width measurement as well as for each cell, so it should be cheap and give
    // the same answer until the next reloadData().
    virtual std::string pickerViewTitleForItem(VorqPickerView& picker, int item) = 0;
    // Sent for animated selections only: a tap, the end of a scroll, or a caller passing true to
    // selectItem.
    virtual void pickerViewDidSelectItem(VorqPickerView& picker, int item) { (void)picker; (void)item; }
    virtual void pickerViewBeginSelect(VorqPickerView& picker) { (void)picker; }
    // Sent at the end of each selectItem, animated or not, so a reload of a picker with items
    // triggers it too.
    virtual void pickerVieweEndSelect(VorqPickerView& picker) { (void)picker; }
};

class VorqPickerView : public ui::View {
public:
    VorqPickerView() = default;  // from a layout: initialize() follows
    explicit VorqPickerView(const ui::Rect& frame) : ui::View(frame) {}
    static std::shared_ptr<VorqPickerView> create(const ui::Rect& frame);
    ~VorqPickerView() override;
    std::string className() const override { return "VorqPickerView"; }

    void initialize();
    std::shared_ptr<VorqPickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<VorqPickerViewDelegate> d) { delegate_ = std::move(d); }

    // Dereferences an optional, as the other font and colour getters do, so it needs a value from
    // initialize() or the setter.
    const ui::Font& font() const { return *font_; }
    void setFont(const ui::Font& f);
    const ui::Font& highlightedFont() const { return *highlightedFont_; }
    void setHighlightedFont(const ui::Font& f);
    ui::Color textColor() const { return *textColor_; }
    // Only stored: cells take the colour when they are next configured.
    void setTextColor(ui::Color c) { textColor_ = c; }
    ui::Color highlightedTextColor() const { return *highlightedTextColor_; }
    void setHighlightedTextColor(ui::Color c) { highlightedTextColor_ = c; }
    ui::Color outOfBoundTextColor() const { return *outOfBoundTextColor_; }
    void setOutOfBoundTextColor(ui::Color c) { outOfBoundTextColor_ = c; }
    float interitemSpacing() const { return interitemSpacing_; }
    void setInteritemSpacing(float s) { interitemSpacing_ = s; }
    float fisheyeFactor() const { return fisheyeFactor_; }
    // Takes effect at the next layout pass, where it is limited to 0 to 1.
    void setFisheyeFactor(float f) { fisheyeFactor_ = f; }
    unsigned selectedItem() const { return selectedItem_; }
    // Records the index without moving the strip or telling the delegate; the next layout pass or
    // reload scrolls to it.
    void setSelectedItem(unsigned i) { selectedItem_ = i; }
    int lowerBound() const { return lowerBound_; }
    void setLowerBound(int b);
    int higherBound() const { return higherBound_; }
    void setHigherBound(int b);
    bool isOutOfBound(int item) const;
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return collectionView_; }

    void layoutSubviews() override;
    ui::Size intrinsicContentSize() const override;
    ui::Size sizeForString(const std::string& s) const;
    void reloadData();
    float offsetForItem(unsigned item);
    void scrollToItem(unsigned item, bool animated);
    void selectItem(unsigned item, bool animated);
    void boundUpdated();
    void didEndScrolling();

    // The data source's and flow delegate's answers (the collection view asks them).
    double itemWidth(int item);
    class Adapter;

private:
    unsigned itemCount();
    std::weak_ptr<VorqPickerViewDelegate> delegate_;
    std::optional<ui::Font> font_, highlightedFont_;
    // Optional so that initialize() can tell a colour already chosen from one that needs its
    // default.
    std::optional<ui::Color> textColor_, highlightedTextColor_, outOfBoundTextColor_;
    float interitemSpacing_ = 0;
    float fisheyeFactor_ = 0;
    unsigned selectedItem_ = 0;
    int lowerBound_ = 0, higherBound_ = 0;
    std::shared_ptr<ui::CollectionView> collectionView_;
    std::shared_ptr<ui::GradientLayer> mask_;
    std::shared_ptr<Adapter> adapter_;
};
