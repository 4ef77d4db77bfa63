#pragma once
// One titled, horizontally scrolling row of the academy page (manuals or
// videos). It only borrows the thumbnail views it shows: the academy screen
// owns them and hands a new array with updateContents. A row with the left
// fade on hides its first 60 points under a gradient mask while scrolled.

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRView.h"
#include "ui/CollectionView.h"
#include "ui/CollectionViewCell.h"
#include "ui/Label.h"
#include "ui/Layer.h"

// The row's cell: empty, it carries one thumbnail view.
class ZYRCollegeCellContainerView : public ui::CollectionViewCell {
public:
    std::string className() const override { return "ZYRCollegeCellContainerView"; }
    // Empties the cell for reuse: no subviews, subviews resized, no clipping,
    // clear background.
    void resetView();
};

class ZYRCollegeCollectionView : public ZYRView, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    static constexpr const char* kCellReuseIdentifier = "Cell";
    // The mask is this wide; its clear-to-white ramp covers the first kFadeWidth points.
    static constexpr double kMaskWidth = 2048;
    static constexpr double kFadeWidth = 60;

    ~ZYRCollegeCollectionView() override;
    std::string className() const override { return "ZYRCollegeCollectionView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    // The previous views leave their cells; the row reloads with these.
    void updateContents(std::vector<std::shared_ptr<ui::View>> views);

    bool grandintOnLeft() const { return grandintOnLeft_; }
    void setGrandintOnLeft(bool on) { grandintOnLeft_ = on; }
    bool enableGrandint() const { return enableGrandint_; }
    // The fade mask; null until the row first scrolls with the fade on.
    const std::shared_ptr<ui::GradientLayer>& gradientLayer() const { return gradientLayer_; }

    std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::CollectionViewFlowLayout> flowLayout() const { return flowLayout_.lock(); }
    std::shared_ptr<ui::View> contentView() const { return contentView_.lock(); }
    std::shared_ptr<ui::View> collectionContainer() const { return collectionContainer_.lock(); }
    std::shared_ptr<ui::CollectionView> collectionView() const { return collectionView_.lock(); }
    const std::vector<std::shared_ptr<ui::View>>& contentViewArray() const { return contentViewArray_; }

    // Data source and delegate of the collection view.
    int collectionViewNumberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(ui::CollectionView&,
                                                                               const ui::IndexPath&) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

private:
    std::weak_ptr<ui::Label> titleLabel_;
    std::weak_ptr<ui::CollectionViewFlowLayout> flowLayout_;
    std::weak_ptr<ui::View> contentView_;
    std::weak_ptr<ui::View> collectionContainer_;
    std::weak_ptr<ui::CollectionView> collectionView_;
    std::vector<std::shared_ptr<ui::View>> contentViewArray_;
    bool grandintOnLeft_ = false;
    bool enableGrandint_ = false;
    std::shared_ptr<ui::GradientLayer> gradientLayer_;
};
