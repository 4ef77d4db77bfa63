#pragma once
// The horizontal strip of the eight looks that the editor screen shows
// under its filter tab: each cell previews the current picture in its look
// (rendered off the main thread, a new picture cancelling the previews not
// yet started), one cell is marked selected, and a tap is told to the
// delegate with the look's type. Built from its layout resource. Main
// thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRView.h"
#include "dispatch/Dispatch.h"
#include "dispatch/OperationQueue.h"
#include "editor/ZYRVEFilterImageCell.h"
#include "editor/ZYRVEFilterObject.h"
#include "ui/CollectionView.h"
#include "ui/Image.h"

class ZYRVEFilterPickDelegate {
public:
    virtual ~ZYRVEFilterPickDelegate() = default;
    // NO: didPickFilter is not called.
    virtual bool respondsToDidPickFilter() const { return true; }
    // The picked look's type (its row).
    virtual void didPickFilter(std::int32_t filterType) { (void)filterType; }
};

class ZYRVEFilterPickView : public ZYRView, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    static constexpr const char* kCellReuseIdentifier = "cell";
    static constexpr double kItemSpacing = 6;
    static constexpr double kSideInset = 8;

    // init, initWithFrame: from the layout resource (the second then takes
    // the frame); null when it does not load.
    static std::shared_ptr<ZYRVEFilterPickView> create();
    static std::shared_ptr<ZYRVEFilterPickView> create(const ui::Rect& frame);
    ~ZYRVEFilterPickView() override;
    std::string className() const override { return "ZYRVEFilterPickView"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidInit() override;

    const std::weak_ptr<ZYRVEFilterPickDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ZYRVEFilterPickDelegate> delegate) { delegate_ = std::move(delegate); }

    // Starts the previews of every look for the picture; the jobs of an
    // earlier picture that have not started never run, every preview is
    // cleared first.
    void renderFiltersByImage(const std::shared_ptr<ui::Image>& picture);
    // Marks the look of that type selected; a type outside the list is ignored.
    void selectFilter(std::int32_t filterType);
    // Marks the cell at the index selected and every other not; its look
    // becomes the selected one. An index of no cell deselects every cell and
    // keeps the selected look.
    void selectFilterIndexAction(std::int32_t index);

    // Collection view.
    int collectionViewNumberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(ui::CollectionView&,
                                                                               const ui::IndexPath&) override;
    void collectionViewDidSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;

    std::shared_ptr<ui::View> containerView() const { return containerView_; }
    std::shared_ptr<ui::CollectionView> collectionView() const { return collectionView_.lock(); }
    std::shared_ptr<ui::CollectionViewFlowLayout> collectionLayout() const { return collectionLayout_.lock(); }
    const std::vector<std::shared_ptr<ZYRVEFilterImageCell>>& filterList() const { return filterList_; }
    const std::optional<ZYRVEFilterObject>& selectedFilter() const { return selectedFilter_; }

    // The queue the previews run on: by default a concurrent one as wide
    // as the machine's cores; tests hold it back with a serial one.
    const dispatch::QueuePtr& renderQueue() const { return renderQueue_; }
    void setRenderQueue(dispatch::QueuePtr queue) { renderQueue_ = std::move(queue); }

private:
    void cancelPendingPreviews();

    std::weak_ptr<ZYRVEFilterPickDelegate> delegate_;
    std::shared_ptr<ui::View> containerView_;
    std::weak_ptr<ui::CollectionView> collectionView_;
    std::weak_ptr<ui::CollectionViewFlowLayout> collectionLayout_;
    std::vector<std::shared_ptr<ZYRVEFilterImageCell>> filterList_;
    std::optional<ZYRVEFilterObject> selectedFilter_;
    dispatch::QueuePtr renderQueue_;
    // The jobs of the latest picture (main thread only).
    std::vector<std::shared_ptr<dispatch::Operation>> previews_;
};
