#pragma once
// The album preview: the items of one album section full screen, one page
// per item, swiping sideways; photos at full resolution with pinch zoom,
// videos with a play button that opens the movie player. A top bar (back,
// share, photo info, comments, clip, download, the item's name), a bottom
// bar for items that are not local files, and three side panels, one open
// at a time. The album grid makes one and reuses it. Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ZYRWidget/ZYRTabBarViewController.h"
#include "ZYRWidget/ZYRViewController.h"
#include "album/ZYRAlbumPreviewModel.h"
#include "album/ZYRAlbumScrollPhotoView.h"
#include "media/ZYRAlbumModel.h"
#include "ui/ScrollView.h"

namespace imagecache {
class ImageManager;
}
namespace ui {
class Button;
class ImageView;
class Label;
class ShareSheet;
class TapGestureRecognizer;
}  // namespace ui
class ZYRAlbumSiteActivity;
class ZYRAlbumViewController;
class ZYRPhotoInfoView;

// Registers the view classes the preview's layouts name (the photo
// information panel and its map); the preview and ZYRPhotoInfoView::load
// call it themselves.
void ZYRRegisterAlbumPreviewClasses();

class ZYRAlbumPreviewImageViewController : public ZYRViewController,
                                           public ui::ScrollViewDelegate,
                                           public ZYRAlbumScrollPhotoViewDelegate {
public:
    // Posted on the pad when the bars leave and come back.
    static constexpr const char* kStatusBarHiddenNotification = kZYRUserCenterStatusBarHiddenNotification;
    static constexpr const char* kStatusBarShownNotification = kZYRUserCenterStatusBarShownNotification;
    static constexpr double kBarAnimationDuration = 0.2;
    static constexpr double kPanelAnimationDuration = 0.3;

    ZYRAlbumPreviewImageViewController();
    // Pictures through `images` (none: the album's shared image manager).
    explicit ZYRAlbumPreviewImageViewController(std::shared_ptr<imagecache::ImageManager> images);
    ~ZYRAlbumPreviewImageViewController() override;
    std::string className() const override { return "ZYRAlbumPreviewImageViewController"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;

    // The items, in page order.
    void updateScrollViewDataSourceWithArray(std::vector<ZYRAlbumModelPtr> items);
    // Shows that item's page at once (an item of the array).
    void switchToSpecificPagePhotoModel(const ZYRAlbumModelPtr& item);
    void showBarViewsWhenEnter() {}
    // The user centre that shows the preview (presents the movie player), or none.
    void setUserCenterController(std::weak_ptr<ui::ViewController> controller) { userCenterController_ = std::move(controller); }
    // The grid: its collection view reloads when the preview closes.
    void setAlbumVC(std::weak_ptr<ZYRAlbumViewController> album) { albumVC_ = std::move(album); }
    // Run when back is pressed (the user centre shows its bottom bar again).
    void setWillCloseAction(std::function<void()> action) { willCloseAction_ = std::move(action); }
    // Run when the preview has hidden (the grid reloads its items).
    void setDidCloseAction(std::function<void()> action) { didCloseAction_ = std::move(action); }

    const std::vector<ZYRAlbumModelPtr>& scrollViewPhotoModelArray() const { return items_; }

    // ---- The bars
    void shouldEnterFullScreenMode(bool enter);
    // The one-tap recogniser: full screen in or out.
    void hideOrShowBarView();
    void hideOrShowBarViewMethod();
    bool isEnterFullScreenMode() const { return isEnterFullScreenMode_; }
    // 1 a local file (no bottom bar, comments nor download), 0 any other.
    void setPreviewMode(int mode);

    // ---- Top-bar actions
    void backButtonAction();
    void sharePhotoButtonAction();
    void photoInfoButtonAction();
    void commentButtonAction();
    void clipButtonAction() {}
    void downloadButtonAction() {}

    // ---- Panels (one open at a time)
    void setIsShownShareView(bool shown);
    void setIsShownPhotoInfoView(bool shown);
    void setIsShownCommentView(bool shown);
    void hideAdditionalView();
    bool isShownShareView() const { return panels_.share; }
    bool isShownPhotoInfoView() const { return panels_.photoInfo; }
    bool isShownCommentView() const { return panels_.comments; }
    void showViewAnimationWithView(ui::View& view);
    void hideViewAnimationWithView(ui::View& view);

    // ---- Pages
    void setCurrentPhotoView(const ZYRAlbumScrollPhotoViewPtr& page);
    const ZYRAlbumScrollPhotoViewPtr& currentPhotoView() const { return currentPhotoView_; }
    void managePages();
    void initPage(ZYRAlbumScrollPhotoView& page, const ZYRAlbumModelPtr& item, int index);
    ZYRAlbumScrollPhotoViewPtr dequeueRecycledPage();
    bool isDisplayingPageForIndex(int index) const;
    const std::vector<ZYRAlbumScrollPhotoViewPtr>& visiblePages() const { return visiblePages_; }
    const std::vector<ZYRAlbumScrollPhotoViewPtr>& recycledPages() const { return recycledPages_; }
    // The page index last announced as current.
    int lastAnnouncedPage() const { return lastAnnouncedPage_; }
    // True until the first scroll event after a jump.
    bool isSwitchToSpecificPagePhotoModel() const { return isSwitchToSpecificPagePhotoModel_; }

    // ScrollViewDelegate.
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    // ZYRAlbumScrollPhotoViewDelegate: the movie player for the current item.
    void videoPlayButtonAction(ZYRAlbumScrollPhotoView& page) override;

    // ---- Views (null before the view loads or without a layout)
    std::shared_ptr<ui::ScrollView> photoScrollView() const { return photoScrollView_.lock(); }
    std::shared_ptr<ui::View> topBarView() const { return topBarView_.lock(); }
    std::shared_ptr<ui::View> bottomBarView() const { return bottomBarView_.lock(); }
    std::shared_ptr<ui::Label> photoNameLabel() const { return photoNameLabel_.lock(); }
    std::shared_ptr<ui::Button> topInfoButton() const { return topInfoButton_.lock(); }
    std::shared_ptr<ui::Button> topClipButton() const { return topClipButton_.lock(); }
    std::shared_ptr<ui::Button> topShareButton() const { return topShareButton_.lock(); }
    std::shared_ptr<ui::Button> topCommentsButton() const { return topCommentsButton_.lock(); }
    std::shared_ptr<ui::Button> topDownloadButton() const { return topDownloadButton_.lock(); }
    std::shared_ptr<ui::Label> commentNumLabel() const { return commentNumLabel_.lock(); }
    const std::shared_ptr<ZYRPhotoInfoView>& photoInfoView() const { return photoInfoView_; }
    const std::shared_ptr<ui::ViewController>& commentViewController() const { return commentViewController_; }
    const std::shared_ptr<ui::ShareSheet>& activityViewController() const { return activityViewController_; }

private:
    std::shared_ptr<ZYRAlbumPreviewImageViewController> selfPreview();
    void startLoading(const ZYRAlbumScrollPhotoViewPtr& page, const ZYRAlbumModelPtr& item, int index);
    void recycle(const ZYRAlbumScrollPhotoViewPtr& page);
    void removeAllPages();
    void setPanelShown(bool& flag, bool shown, const std::shared_ptr<ui::View>& panel);
    void setPanels(ZYRAlbumPreview::Panels panels);
    void showItemName(const ZYRAlbumModel& item);
    ui::ViewController* moviePresenter();

    std::shared_ptr<imagecache::ImageManager> images_;
    std::vector<ZYRAlbumModelPtr> items_;
    std::weak_ptr<ui::ViewController> userCenterController_;
    std::weak_ptr<ZYRAlbumViewController> albumVC_;
    std::function<void()> willCloseAction_;
    std::function<void()> didCloseAction_;

    std::vector<ZYRAlbumScrollPhotoViewPtr> visiblePages_;
    std::vector<ZYRAlbumScrollPhotoViewPtr> recycledPages_;
    ZYRAlbumScrollPhotoViewPtr currentPhotoView_;
    bool isSwitchToSpecificPagePhotoModel_ = false;
    int lastAnnouncedPage_ = 0;
    bool isEnterFullScreenMode_ = false;
    double topBarViewOriginY_ = 0;
    double bottomBarViewOriginY_ = 0;
    ZYRAlbumPreview::Panels panels_;

    std::shared_ptr<ZYRPhotoInfoView> photoInfoView_;
    std::shared_ptr<ui::ViewController> commentViewController_;
    std::shared_ptr<ui::ShareSheet> activityViewController_;
    std::shared_ptr<ui::TapGestureRecognizer> tapGestureRecognizer_;
    std::shared_ptr<ZYRAlbumSiteActivity> youkuActivity_;
    std::shared_ptr<ZYRAlbumSiteActivity> youtubeActivity_;

    std::weak_ptr<ui::ScrollView> photoScrollView_;
    std::weak_ptr<ui::View> topBarView_, topBarTranslucentView_, bottomBarView_, bottomBarTranslucentView_;
    std::weak_ptr<ui::Label> photoNameLabel_, starLabel_, heartLabel_, likeLabel_, authorNameLabel_,
        authorLocationLabel_, commentNumLabel_;
    std::weak_ptr<ui::ImageView> avatarImageView_;
    std::weak_ptr<ui::Button> topCommentsButton_, topClipButton_, topDownloadButton_, topInfoButton_, topShareButton_;
};
