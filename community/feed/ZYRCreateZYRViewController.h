#pragma once
// The community tab of the user centre: a grid of the community's popular or
// latest photos or videos, three works a cell, with a keyword search, endless
// paging at the bottom (a drag ending there with the finger moving up) and
// the opening of a tapped work on its page, whose view lies over the whole
// user centre with the bottom bar hidden. Made by the user centre's
// storyboards (the community item's segue); the two work pages come from
// "ZYRUserCenter_iPad" whatever the screen type. One feed load runs per kind
// at a time; a category change starts both kinds afresh; no paging while
// search results are shown. Failures are silent. Main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRTabBarViewController.h"
#include "community/feed/ZYRCreateZYRFeedModel.h"
#include "community/feed/ZYRCreateZYRHeaderView.h"
#include "community/feed/ZYRCreateZYRStyleViews.h"
#include "ui/CollectionView.h"
#include "ui/SearchBar.h"

namespace ui {
class Label;
class SegmentedControl;
}  // namespace ui
class ZYRCreateZYRDetailViewController;
class ZYRCreateZYRVideoViewController;
class ZYRUserCenterController;

inline constexpr const char* kZYRCategoryChangeEvent =
    "UserCenter_ZYRCreateZYRVideoViewController_categoryChangeButtonAction";

class ZYRCreateZYRViewController : public ZYRTabBarViewController,
                                   public ui::CollectionViewDataSource,
                                   public ui::CollectionViewDelegate,
                                   public ui::SearchBarDelegate,
                                   public ZYRPhotoStyleViewDelegate,
                                   public ZYRVideoStyleViewDelegate,
                                   public ZYRCreateZYRHeaderViewDelegate {
public:
    static constexpr ui::Size kCellSize{499, 329};
    static constexpr unsigned kPhotoType = 3;      // thumb_s_url
    static constexpr unsigned kVideoThumbnail = 2;  // thumbnail_small_url
    static constexpr double kCellSpacing = 10;

    ZYRCreateZYRViewController();
    ~ZYRCreateZYRViewController() override;
    std::string className() const override { return "ZYRCreateZYRViewController"; }
    // The classes its layout and cells name (idempotent).
    static void registerClasses();
    // Where each new screen takes its arrangement (0..3) from; empty: uniformly at random.
    using StyleViewTypeSource = std::function<unsigned()>;
    static void setStyleViewTypeSource(StyleViewTypeSource source);

    void registerOutlets(ui::OutletRegistry& registry) override;
    void viewDidLoad() override;
    bool hasOwnNavigationBar() const override { return true; }

    // ---- Actions
    void backButtonAction();
    void photoVideoSegmentControlAction();
    void categoryChangeButtonAction();

    // ---- Own operations
    void refreshDataWithContentType(ZYRCreateZYRContentType contentType);
    void searchContentWithKeyword(const std::string& keyword, ZYRCreateZYRContentType contentType);
    void updateContentWithCategory(unsigned category);
    // Runs of `rangeNumber` records, the last one shorter; none for an empty list.
    template <class T>
    static std::vector<std::vector<T>> splitArrayWithArray(const std::vector<T>& array, int rangeNumber) {
        return ZYRSplitArray(array, rangeNumber);
    }

    // ---- Grid
    int collectionViewNumberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(ui::CollectionView&,
                                                                               const ui::IndexPath&) override;
    ui::Size collectionViewSizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewFlowLayout&,
                                                  const ui::IndexPath&) override;
    ui::EdgeInsets collectionViewInsetForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&,
                                                        int section) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;

    // ---- Search bar
    void searchBarTextDidBeginEditing(ui::SearchBar& searchBar) override;
    bool searchBarShouldEndEditing(ui::SearchBar& searchBar) override;
    void searchBarSearchButtonClicked(ui::SearchBar& searchBar) override;

    // ---- Style views and header
    void photoImageViewSelectedWithImage(const ui::ImagePtr& image,
                                         const std::shared_ptr<ZYRCreateZYRPhotoModel>& photoModel) override;
    void videoImageViewSelectedWithImage(const ui::ImagePtr& image,
                                         const std::shared_ptr<ZYRCreateZYRVideoModel>& videoModel) override;
    void zyrCreateZYRHeaderView(ZYRCreateZYRHeaderView&, int, const ui::ImagePtr&) override {}

    // ---- State (tests read it)
    const ZYRCreateZYRFeedModel& feed() const { return feed_; }
    ZYRCreateZYRContentType contentType() const { return contentType_; }
    ZYRCreateZYRContentType currentCreateZYRContentType() const { return currentContentType_; }
    unsigned styleViewType() const { return styleViewType_; }
    bool isScrollUp() const { return isScrollUp_; }
    bool detailViewControllerViewIsAdded() const { return detailViewControllerViewIsAdded_; }
    bool videoViewControllerIsAdded() const { return videoViewControllerIsAdded_; }
    const std::shared_ptr<ZYRCreateZYRDetailViewController>& detailViewController() const { return detail_; }
    const std::shared_ptr<ZYRCreateZYRVideoViewController>& videoViewController() const { return video_; }

    std::shared_ptr<ui::CollectionView> createZYRCollectionView() const { return collectionView_.lock(); }
    std::shared_ptr<ui::SegmentedControl> photoVideoSegmentControl() const { return segment_.lock(); }
    std::shared_ptr<ui::Label> categoryLabel() const { return categoryLabel_.lock(); }
    std::shared_ptr<ui::SearchBar> contentSearchBar() const { return searchBar_.lock(); }

private:
    std::shared_ptr<ZYRCreateZYRViewController> me();
    std::shared_ptr<ZYRUserCenterController> userCentre() const;
    void reloadGrid();
    // The page's view over the user centre (the first time), the bottom bar hidden.
    bool preparePageView(ui::View& pageView, bool& added);

    ZYRCreateZYRFeedModel feed_;
    ZYRCreateZYRContentType contentType_ = ZYRCreateZYRContentTypePhoto;
    ZYRCreateZYRContentType currentContentType_ = ZYRCreateZYRContentTypePhoto;
    unsigned styleViewType_ = 0;
    bool isScrollUp_ = false;
    bool detailViewControllerViewIsAdded_ = false, videoViewControllerIsAdded_ = false;
    std::shared_ptr<ZYRCreateZYRDetailViewController> detail_;
    std::shared_ptr<ZYRCreateZYRVideoViewController> video_;

    std::weak_ptr<ui::CollectionView> collectionView_;
    std::weak_ptr<ui::SegmentedControl> segment_;
    std::weak_ptr<ui::Label> categoryLabel_;
    std::weak_ptr<ui::SearchBar> searchBar_;
    std::weak_ptr<ui::View> navBarView_, categoryView_, translucentView_;
};
