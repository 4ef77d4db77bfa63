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

#include "community/feed/ZYRCreateZYRVideoModel.h"
#include "community/feed/ZYRCreateZYRWorkPageViewController.h"
#include "ui/GestureRecognizer.h"
#include "web/WebView.h"

class ZYRCreateZYRScrollVideoView;

using ZYRCreateZYRVideoList = std::vector<std::shared_ptr<ZYRCreateZYRVideoModel>>;

class ZYRCreateZYRVideoViewController : public ZYRCreateZYRWorkPageViewController,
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
    void switchToSpecificPagePhotoModel(const std::shared_ptr<ZYRCreateZYRVideoModel>& video);

    // ---- Button actions
    void backToPreviousViewAction();
    void shareButtonAction();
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
    bool isLikeVideo() const { return like_.isOn(); }
    bool isFavVideo() const { return favourite_.isOn(); }
    static int lastPageIndex() { return lastPageIndex_; }

    std::shared_ptr<ui::ScrollView> videoScrollView() const { return pager(); }
    std::shared_ptr<ui::Label> videoNameLabel() const { return nameLabel(); }
    std::shared_ptr<ui::Label> favVideoCountLabel() const { return favouriteCountLabel(); }

    void managePages() override;

protected:
    std::size_t workCount() const override { return videos_->size(); }
    int currentWorkId() const override;

private:
    std::shared_ptr<ZYRCreateZYRVideoViewController> me();
    std::shared_ptr<ZYRCreateZYRScrollVideoView> makePage();
    void placePage(ZYRCreateZYRScrollVideoView& page, int index);
    void startPlayer(ZYRCreateZYRScrollVideoView& page);
    void setCurrentVideoView(const std::shared_ptr<ZYRCreateZYRScrollVideoView>& page);
    void updatePageInfoWithModel(const ZYRCreateZYRVideoModel& video);
    // The current page's indicator, when `webView` is the current page's.
    std::shared_ptr<ui::View> indicatorFor(const web::WebView& webView) const;

    static inline int lastPageIndex_ = 0;

    std::shared_ptr<ZYRCreateZYRVideoList> videos_ = std::make_shared<ZYRCreateZYRVideoList>();
    std::set<std::shared_ptr<ZYRCreateZYRScrollVideoView>> visiblePages_, recycledPages_;
    std::shared_ptr<ZYRCreateZYRScrollVideoView> switchTempPage_, currentVideoView_;

    std::weak_ptr<ui::ImageView> heartIconImageView_, thumbsUpIconImageView_;
    std::weak_ptr<ui::View> commentButton_;
};
