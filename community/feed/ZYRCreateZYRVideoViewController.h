#pragma once
// The community's videos full screen, one embedded player per page of a
// horizontal pager through the feed's list, from the user centre's pad
// storyboard (every screen type) under "ZYRCreateZYRVideoViewController".
// The photo page's counterpart: bars sliding in 0.1 s, two side panels
// (comments, share) that stay open while scrolling, no information panel and
// no saving. Pages leaving the bounds are cleared to the blank page; the
// opened video's page keeps its player until the screen is left. Each
// opening, and each new current video, starts the toggles afresh. Main thread.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRViewController.h"
#include "community/feed/ZYRCreateZYRPagerModel.h"
#include "community/feed/ZYRCreateZYRVideoModel.h"
#include "ui/GestureRecognizer.h"
#include "ui/ScrollView.h"
#include "web/WebView.h"

namespace ui {
class ImageView;
class Label;
class TapGestureRecognizer;
}  // namespace ui
class ZYRCommentViewController;
class ZYRCreateZYRScrollVideoView;
class ZYRShareViewController;
class ZYRUserCenterController;

using ZYRCreateZYRVideoList = std::vector<std::shared_ptr<ZYRCreateZYRVideoModel>>;

class ZYRCreateZYRVideoViewController : public ZYRViewController,
                                        public ui::ScrollViewDelegate,
                                        public web::WebViewDelegate,
                                        public ui::GestureRecognizerDelegate {
public:
    static constexpr const char* kStoryboardName = "ZYRUserCenter_iPad";
    static constexpr const char* kStoryboardIdentifier = "ZYRCreateZYRVideoViewController";
    static constexpr double kBarAnimationDuration = 0.1;

    ZYRCreateZYRVideoViewController();
    ~ZYRCreateZYRVideoViewController() override;
    std::string className() const override { return "ZYRCreateZYRVideoViewController"; }
    static void registerClasses();
    static std::shared_ptr<ZYRCreateZYRVideoViewController> instantiate();

    void registerOutlets(ui::OutletRegistry& registry) override;
    void viewDidLoad() override;
    // The current page's player is cleared.
    void viewWillAppear(bool animated) override;

    // ---- What the feed calls, in this order
    void updateScrollViewDataSourceWithArray(std::shared_ptr<ZYRCreateZYRVideoList> videos);
    void setUserCenterController(std::weak_ptr<ZYRUserCenterController> controller) {
        userCenterController_ = std::move(controller);
    }
    void setIsSwitchToSpecificPagePhotoModel(bool value) { isSwitchToSpecificPagePhotoModel_ = value; }
    void switchToSpecificPagePhotoModel(const std::shared_ptr<ZYRCreateZYRVideoModel>& video);
    void showBarViewsWhenEnter();

    // ---- Button actions
    void backToPreviousViewAction();
    void shareButtonAction();
    void showCommentsButtonAction();
    void showVideoInfoButtonAction();
    void favVideoButtonAction();
    void likeVideoButtonAction();

    // ---- Delegates
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void webViewDidStartLoad(web::WebView& webView) override;
    void webViewDidFinishLoad(web::WebView& webView) override;
    void webViewDidFailLoadWithError(web::WebView& webView, const fnd::Error& error) override;
    bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer&, ui::GestureRecognizer&) override {
        return true;
    }

    // ---- State (tests read it)
    const std::shared_ptr<ZYRCreateZYRVideoList>& scrollViewVideoModelArray() const { return videos_; }
    const std::set<std::shared_ptr<ZYRCreateZYRScrollVideoView>>& visiblePages() const { return visiblePages_; }
    const std::set<std::shared_ptr<ZYRCreateZYRScrollVideoView>>& recycledPages() const { return recycledPages_; }
    const std::shared_ptr<ZYRCreateZYRScrollVideoView>& switchTempPage() const { return switchTempPage_; }
    const std::shared_ptr<ZYRCreateZYRScrollVideoView>& currentVideoView() const { return currentVideoView_; }
    const std::shared_ptr<ZYRCommentViewController>& commentViewController() const { return commentViewController_; }
    const std::shared_ptr<ZYRShareViewController>& shareViewController() const { return shareViewController_; }
    bool isEnterFullScreenMode() const { return bars_.isEnterFullScreenMode(); }
    const ZYRCreateZYRPager::Panels& panels() const { return panels_; }
    bool isLikeVideo() const { return like_.isOn(); }
    bool isFavVideo() const { return favourite_.isOn(); }
    static int lastPageIndex() { return lastPageIndex_; }

    std::shared_ptr<ui::ScrollView> videoScrollView() const { return videoScrollView_.lock(); }
    std::shared_ptr<ui::View> topBarView() const { return topBarView_.lock(); }
    std::shared_ptr<ui::View> bottomBarView() const { return bottomBarView_.lock(); }
    std::shared_ptr<ui::Label> videoNameLabel() const { return videoNameLabel_.lock(); }
    std::shared_ptr<ui::Label> thumbsUpCountLabel() const { return thumbsUpCountLabel_.lock(); }
    std::shared_ptr<ui::Label> favVideoCountLabel() const { return favVideoCountLabel_.lock(); }
    std::shared_ptr<ui::Label> commentCountLabel() const { return commentCountLabel_.lock(); }
    const std::shared_ptr<ui::TapGestureRecognizer>& tapGestureRecognizer() const { return tapGestureRecognizer_; }

    void managePages();
    void hideOrShowBarViewMethod();
    void shouldEnterFullScreenMode(bool enter);
    void hideAdditionalView();

private:
    std::shared_ptr<ZYRCreateZYRVideoViewController> me();
    void setContentSizeForList();
    std::shared_ptr<ZYRCreateZYRScrollVideoView> makePage();
    std::shared_ptr<ZYRCreateZYRScrollVideoView> dequeueRecycledPage();
    void placePage(ZYRCreateZYRScrollVideoView& page, int index);
    void startPlayer(ZYRCreateZYRScrollVideoView& page);
    void setCurrentVideoView(const std::shared_ptr<ZYRCreateZYRScrollVideoView>& page);
    void updatePageInfoWithModel(const ZYRCreateZYRVideoModel& video);
    void setPanels(ZYRCreateZYRPager::Panels panels);
    // The current page's indicator, when `webView` is the current page's.
    std::shared_ptr<ui::View> indicatorFor(const web::WebView& webView) const;
    int currentVideoId() const;

    static inline int lastPageIndex_ = 0;

    std::weak_ptr<ZYRUserCenterController> userCenterController_;
    std::shared_ptr<ZYRCreateZYRVideoList> videos_ = std::make_shared<ZYRCreateZYRVideoList>();
    std::set<std::shared_ptr<ZYRCreateZYRScrollVideoView>> visiblePages_, recycledPages_;
    std::shared_ptr<ZYRCreateZYRScrollVideoView> switchTempPage_, currentVideoView_;
    std::shared_ptr<ZYRCommentViewController> commentViewController_;
    std::shared_ptr<ZYRShareViewController> shareViewController_;
    std::shared_ptr<ui::TapGestureRecognizer> tapGestureRecognizer_;
    double topBarViewOriginY_ = 0, bottomBarViewOriginY_ = 0;
    bool isSwitchToSpecificPagePhotoModel_ = false;
    ZYRCreateZYRPager::Bars bars_;
    ZYRCreateZYRPager::Panels panels_;
    ZYRCreateZYRPager::Toggle like_, favourite_;

    std::weak_ptr<ui::ScrollView> videoScrollView_;
    std::weak_ptr<ui::View> topBarView_, bottomBarView_, topBarTranslucentView_, bottomBarTranslucentView_;
    std::weak_ptr<ui::Label> videoNameLabel_, authorNameLabel_, authorLocationNameLabel_, commentCountLabel_,
        viewTimeLabel_, thumbsUpCountLabel_, favVideoCountLabel_, scoreLabel_;
    std::weak_ptr<ui::ImageView> authorIconImageView_, starIconImageView_, viewIconImageView_, heartIconImageView_,
        thumbsUpIconImageView_;
    std::weak_ptr<ui::View> commentButton_;
};
