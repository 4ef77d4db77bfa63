#pragma once
// A horizontal strip of clip cells: each cell shows the clip's first
// thumbnail and its length, a tap selects it and its remove button takes it
// out. Clips come in from a point of the strip (animated) and leave all at
// once. Main thread only.

#include <cstddef>
#include <memory>
#include <vector>

#include "ZYRWidget/ZYRView.h"
#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVESingleThumbnail.h"

namespace ui {
class Button;
class ScrollView;
}  // namespace ui

class ZYRVEClipCollectionView;

class ZYRVEClipCollectionViewDelegate {
public:
    virtual ~ZYRVEClipCollectionViewDelegate() = default;
    // After the clip's cell has left the strip.
    virtual void removeClip(ZYRVEClipCollectionView& view, const std::shared_ptr<ZYRVEClipModel>& clip) {
        (void)view, (void)clip;
    }
    virtual void selectClip(ZYRVEClipCollectionView& view, const std::shared_ptr<ZYRVEClipModel>& clip) {
        (void)view, (void)clip;
    }
};

class ZYRVEClipCollectionView : public ZYRView {
public:
    static constexpr double kCellGap = 6;
    static constexpr double kAddSeconds = 0.3;
    static constexpr double kRemoveSeconds = 0.2;

    explicit ZYRVEClipCollectionView(const ui::Rect& frame);
    std::string className() const override { return "ZYRVEClipCollectionView"; }

    // Builds the strip (once).
    void setupUI();
    void setCollectionDelegate(std::weak_ptr<ZYRVEClipCollectionViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // A cell for the clip at the end of the strip; animated, it moves there
    // from `fromPoint` (strip coordinates).
    void addClip(std::shared_ptr<ZYRVEClipModel> clip, bool animated, ui::Point fromPoint);
    // Every cell goes; animated, they fade out first.
    void removeAllClip(bool animated);
    std::size_t getCount() const { return cells_.size(); }

    const std::vector<std::shared_ptr<ZYRVEClipModel>>& clips() const { return clips_; }
    // The cells in order (each holds its thumbnail, its length label and its remove button).
    std::vector<std::shared_ptr<ui::View>> cells() const;
    std::shared_ptr<ui::Button> removeButtonOfCell(std::size_t index) const;
    void selectClipAtIndex(std::size_t index);
    void removeClipAtIndex(std::size_t index);

    // Where the cell of `index` sits in the strip's content.
    ui::Rect cellFrame(std::size_t index) const;

private:
    struct Cell;
    void placeCells(bool animated);
    std::size_t indexOfCell(const ui::View* cell) const;

    std::weak_ptr<ZYRVEClipCollectionViewDelegate> delegate_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::vector<std::shared_ptr<Cell>> cells_;
    std::vector<std::shared_ptr<ZYRVEClipModel>> clips_;
};
