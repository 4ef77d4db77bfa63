#pragma once
// A horizontal, scrollable strip of clip cells kept in order of the clips'
// starts. A tap selects or deselects one cell; a long press lifts a cell to
// follow the finger, and letting it go outside the strip deletes its clip.
// The delegate hears of selection and deletion. Main thread only.

#include <cstddef>
#include <memory>
#include <vector>

#include "ZYRWidget/ZYRView.h"
#include "editor/ZYRVEClipCollectionCellView.h"
#include "editor/ZYRVEClipModel.h"
#include "editor/ZYRVESingleThumbnail.h"

namespace ui {
class GestureRecognizer;
class LongPressGestureRecognizer;
class ScrollView;
class TapGestureRecognizer;
}  // namespace ui

// The calls of ZYRVEClipCollectionViewDelegate, for respondsToCall.
enum class ZYRVEClipCollectionViewCall { selectClip, removeClip };

class ZYRVEClipCollectionViewDelegate {
public:
    virtual ~ZYRVEClipCollectionViewDelegate() = default;
    // Both calls are required; the strip still asks before each.
    virtual bool respondsToCall(ZYRVEClipCollectionViewCall) const { return true; }
    // The selection changed to this clip, or to none.
    virtual void selectClip(const std::shared_ptr<ZYRVEClipModel>& clip) = 0;
    // The pilot deleted this clip from the strip (its cell has left).
    virtual void removeClip(const std::shared_ptr<ZYRVEClipModel>& clip) = 0;
};

class ZYRVEClipCollectionView : public ZYRView {
public:
    static constexpr double kCellInset = 16;
    static constexpr double kContentInset = 32;
    static constexpr double kAddSeconds = 0.4;
    static constexpr double kDragSeconds = 0.2;
    static constexpr double kRemoveAllSeconds = 0.2;
    static constexpr double kLongPressSeconds = 0.4;
    enum Status : unsigned { StatusIdle = 0, StatusDragging = 1 };

    // initWithFrame: the two recognisers on the strip; the owner calls setupUI once.
    explicit ZYRVEClipCollectionView(const ui::Rect& frame);
    std::string className() const override { return "ZYRVEClipCollectionView"; }

    void setupUI();
    void setCollectionDelegate(std::weak_ptr<ZYRVEClipCollectionViewDelegate> delegate) {
        collectionDelegate_ = std::move(delegate);
    }

    // A cell for the clip placed at `fromPos` (strip coordinates); animated,
    // it flies from there into its place in 0.4 s, scrolled into view.
    void addClip(std::shared_ptr<ZYRVEClipModel> clip, bool animated, ui::Point fromPos);
    // Every cell showing this very clip redraws.
    void updateClip(const std::shared_ptr<ZYRVEClipModel>& clip);
    std::vector<std::shared_ptr<ZYRVEClipModel>> getClips() const;
    // Takes the cell out (the others stay where they are); a deselection
    // is told first when it was selected, then the deletion.
    void removeClip(const std::shared_ptr<ZYRVEClipCollectionCellView>& cell);
    // The cell at `index` removed the same way (none past the end).
    void removeClipAtIndex(std::size_t index);
    // Every cell goes (animated: their widths to 0 in 0.2 s first); nobody is told.
    void removeAllClipWithAnimation(bool animated);
    std::size_t getCount() const { return clipArray_.size(); }
    unsigned status() const { return status_; }

    // The first cell, in strip order, holding the point (strip coordinates).
    std::shared_ptr<ZYRVEClipCollectionCellView> cellHitTest(ui::Point point) const;

    const std::vector<std::shared_ptr<ZYRVEClipCollectionCellView>>& clipArray() const { return clipArray_; }
    const std::shared_ptr<ui::ScrollView>& scroller() const { return scroller_; }
    const std::shared_ptr<ui::View>& collectionContainer() const { return collectionContainer_; }
    const std::shared_ptr<ZYRVEClipCollectionCellView>& holdingCell() const { return holdingCell_; }
    const std::shared_ptr<ui::LongPressGestureRecognizer>& longPressGR() const { return longPressGR_; }

private:
    void manageContents();
    void tap(ui::GestureRecognizer& recognizer);
    void longPress(ui::GestureRecognizer& recognizer);
    // The held cell centred on the finger with its bottom edge there (container coordinates).
    ui::Rect heldFrame(ui::Point finger) const;
    void sortCells();
    std::shared_ptr<ZYRVEClipCollectionViewDelegate> answering(ZYRVEClipCollectionViewCall call) const;

    std::weak_ptr<ZYRVEClipCollectionViewDelegate> collectionDelegate_;
    std::shared_ptr<ui::View> collectionContainer_;
    std::shared_ptr<ui::ScrollView> scroller_;
    std::vector<std::shared_ptr<ZYRVEClipCollectionCellView>> clipArray_;
    double cellInset_ = kCellInset;
    unsigned status_ = StatusIdle;
    std::shared_ptr<ui::LongPressGestureRecognizer> longPressGR_;
    std::shared_ptr<ZYRVEClipCollectionCellView> holdingCell_;
    std::shared_ptr<ui::TapGestureRecognizer> tapGR_;
};
