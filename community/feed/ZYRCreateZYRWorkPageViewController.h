#pragma once
// What the community's photo and video pages do alike as controllers: the
// outlets of their bars, the bars sliding away on a tap of the pager, the
// comments and share panels under the top bar (one open at a time), like and
// favourite on the work on screen, and leaving back to the user centre. The
// pages themselves (what a page is, how it starts and stops) are the
// subclasses'. Main thread.

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ZYRWidget/ZYRViewController.h"
#include "community/feed/ZYRCreateZYRModel.h"
#include "community/feed/ZYRCreateZYRPageParts.h"
#include "community/feed/ZYRCreateZYRPagerModel.h"
#include "ui/ClassRegistry.h"
#include "ui/Geometry.h"
#include "ui/LayoutResource.h"
#include "ui/ScrollView.h"
#include "ui/Storyboard.h"

namespace ui {
class GestureRecognizerDelegate;
class ImageView;
class Label;
class TapGestureRecognizer;
}  // namespace ui
class ZYRCommentViewController;
class ZYRShareViewController;
class ZYRShareViewControllerDelegate;
class ZYRUserCenterController;

class ZYRCreateZYRWorkPageViewController : public ZYRViewController, public ui::ScrollViewDelegate {
public:
    // What tells one kind of page from the other.
    struct Kind {
        ZYRCreateZYRContentType contentType;
        const char* eventPrefix;  // of the usage events
        double barAnimationDuration;
        // The outlets named after the kind of work.
        const char* scrollViewOutlet;
        const char* nameLabelOutlet;
        const char* favouriteCountLabelOutlet;
    };

    ~ZYRCreateZYRWorkPageViewController() override;
    void registerOutlets(ui::OutletRegistry& registry) override;

    // ---- What the feed calls
    void setUserCenterController(std::weak_ptr<ZYRUserCenterController> controller) {
        userCenterController_ = std::move(controller);
    }
    void setIsSwitchToSpecificPagePhotoModel(bool value) { isSwitchToSpecificPagePhotoModel_ = value; }
    void showBarViewsWhenEnter();

    void showCommentsButtonAction();

    // ---- State (tests read it)
    const std::shared_ptr<ZYRCommentViewController>& commentViewController() const { return commentViewController_; }
    const std::shared_ptr<ZYRShareViewController>& shareViewController() const { return shareViewController_; }
    bool isEnterFullScreenMode() const { return bars_.isEnterFullScreenMode(); }
    const ZYRCreateZYRPager::Panels& panels() const { return panels_; }
    double topBarViewOriginY() const { return topBarViewOriginY_; }
    double bottomBarViewOriginY() const { return bottomBarViewOriginY_; }

    std::shared_ptr<ui::View> topBarView() const { return topBarView_.lock(); }
    std::shared_ptr<ui::View> bottomBarView() const { return bottomBarView_.lock(); }
    std::shared_ptr<ui::Label> authorNameLabel() const { return authorNameLabel_.lock(); }
    std::shared_ptr<ui::Label> authorLocationNameLabel() const { return authorLocationNameLabel_.lock(); }
    std::shared_ptr<ui::ImageView> authorIconImageView() const { return authorIconImageView_.lock(); }
    std::shared_ptr<ui::Label> commentCountLabel() const { return commentCountLabel_.lock(); }
    std::shared_ptr<ui::Label> viewTimeLabel() const { return viewTimeLabel_.lock(); }
    std::shared_ptr<ui::Label> thumbsUpCountLabel() const { return thumbsUpCountLabel_.lock(); }
    const std::shared_ptr<ui::TapGestureRecognizer>& tapGestureRecognizer() const { return tapGestureRecognizer_; }

    // ---- Internal operations
    virtual void managePages() = 0;
    void hideOrShowBarViewMethod();
    void shouldEnterFullScreenMode(bool enter);
    void hideAdditionalView();

protected:
    explicit ZYRCreateZYRWorkPageViewController(const Kind& kind);

    // The controller's class under `name` (once) and its pages' classes.
    template <class Controller, class Page>
    static void registerClassesOf(const char* name) {
        auto& r = ui::ClassRegistry::shared();
        if (!r.containsController(name)) r.registerControllerClass<Controller>(name);
        Page::registerClasses();
    }
    // Made from its storyboard scene (its classes registered first); null when
    // it cannot be.
    template <class Controller>
    static std::shared_ptr<Controller> instantiateFromStoryboard() {
        Controller::registerClasses();
        auto board = ui::Storyboard::load(Controller::kStoryboardName);
        if (!board) return nullptr;
        return std::dynamic_pointer_cast<Controller>(
            board->instantiateViewController(Controller::kStoryboardIdentifier));
    }

    // The button actions: each selector calls its method of `Controller` (this).
    template <class Controller>
    void registerActions(ui::OutletRegistry& r,
                         std::initializer_list<std::pair<const char*, void (Controller::*)()>> actions) {
        auto* controller = static_cast<Controller*>(this);
        for (const auto& action : actions) {
            const auto method = action.second;
            r.action(action.first, [controller, method](ui::Control&, const ui::Event*) { (controller->*method)(); });
        }
    }

    // The pages' list and the page on screen, as the subclass holds them.
    virtual std::size_t workCount() const = 0;
    virtual int currentWorkId() const = 0;
    // A third panel beside the comments and share ones (null: none).
    virtual ui::View* photoInfoPanel() const { return nullptr; }

    // ---- viewDidLoad's steps
    // The bars' backgrounds cleared and their resting places; the toggles afresh.
    void prepareBars();
    // The comments and share panels at the right edge under the top bar,
    // hidden; the share panel hears `shareDelegate` (none when null).
    void placeSidePanels(const std::shared_ptr<ZYRShareViewControllerDelegate>& shareDelegate);
    // `panel` there too, with its own size (else its frame's).
    void placeUnderTopBar(ui::View& panel, std::optional<ui::Size> size = std::nullopt);
    // The tap toggling the bars (heard by `tapDelegate` when not null) on
    // the pager, which pages without indicators.
    void preparePager(const std::shared_ptr<ui::GestureRecognizerDelegate>& tapDelegate);

    std::shared_ptr<ui::ScrollView> pager() const { return scrollView_.lock(); }
    std::shared_ptr<ui::Label> nameLabel() const { return nameLabel_.lock(); }
    std::shared_ptr<ui::Label> favouriteCountLabel() const { return favouriteCountLabel_.lock(); }

    // ---- Pages
    void setContentSizeForList();
    // The frame of the page of `index`: one pager's bounds wide each (the
    // view's without the pager).
    ui::Rect pageFrame(int index);
    // The opened work's page (placed at `index`): the toggles and
    // `lastPageIndex` start afresh with it; the pager scrolls to it at once
    // (that scroll is no user's) and holds it.
    void showOpenedPage(const std::shared_ptr<ui::View>& page, int index, int& lastPageIndex);
    // The pages following the pager's bounds: those of `visible` outside them
    // stopped by `stop`, taken off the pager and kept in `recycled`; each
    // missing one (a recycled page, else `make`'s) set up by `show` and added.
    template <class Page>
    void followPagerBounds(std::set<std::shared_ptr<Page>>& visible, std::set<std::shared_ptr<Page>>& recycled,
                           const std::shared_ptr<Page>& temporary, const std::function<std::shared_ptr<Page>()>& make,
                           const std::function<void(Page&)>& stop,
                           const std::function<void(Page&, int)>& show) {
        auto scroll = pager();
        if (!scroll) return;
        const ui::Rect b = scroll->bounds();
        const auto range =
            ZYRCreateZYRPager::pagesForBounds(b.minX(), b.maxX(), b.width(), static_cast<int>(workCount()));
        std::vector<int> shown;
        for (const auto& page : visible) shown.push_back(page->index());
        std::optional<int> temporaryIndex;
        if (temporary && temporary->superview()) temporaryIndex = temporary->index();
        const auto plan = ZYRCreateZYRPager::planPages(shown, range, temporaryIndex);
        for (auto it = visible.begin(); it != visible.end();) {
            if (range.contains((*it)->index())) {
                ++it;
                continue;
            }
            const auto& page = *it;
            stop(*page);
            page->removeFromSuperview();
            recycled.insert(page);
            it = visible.erase(it);
        }
        for (int index : plan.make) {
            auto page = ZYRCreateZYRPageParts::takeAny(recycled);
            if (!page) page = make();
            if (!page) return;
            show(*page, index);
            scroll->addSubview(page);
            visible.insert(page);
        }
    }
    // After a scroll: the pages follow (not after the opening's own scroll);
    // the new page's index when the page changed (the toggles then start
    // afresh), else none. `lastPageIndex` is the subclass's.
    std::optional<int> pageAfterScroll(ui::ScrollView& scrollView, int& lastPageIndex);
    // The bars' texts and the author's avatar of a work.
    template <class Work>
    void showWorkInfo(const Work& work) {
        ZYRCreateZYRPageParts::showInfo(
            {nameLabel(), authorNameLabel(), authorLocationNameLabel(), commentCountLabel(), viewTimeLabel(),
             thumbsUpCountLabel(), favouriteCountLabel()},
            {work.title, work.account_name, work.account_city, work.account_location, work.comments_count,
             work.views_count, work.likes_count, work.favorites_count});
        ZYRCreateZYRPageParts::loadAvatar(authorIconImageView(), work.account_avatar.toString());
    }

    // ---- Panels, like, favourite, leaving
    void setPanels(ZYRCreateZYRPager::Panels panels);
    void logAction(const char* action) const;
    // The current work's like or favourite asked for or taken back; the
    // counter follows the service's answer.
    void sendLike();
    void sendFavourite();
    // The user centre's bottom bar back, every page off the pager (each
    // through `stopPage` first; the pager's indicators stay), and this
    // page's view popped away.
    void leaveToUserCentre(const std::function<void(ui::View& page)>& stopPage);

    bool isSwitchToSpecificPagePhotoModel_ = false;
    ZYRCreateZYRPager::Panels panels_;
    ZYRCreateZYRPager::Toggle like_, favourite_;
    std::shared_ptr<ZYRShareViewController> shareViewController_;

private:
    std::shared_ptr<ZYRCreateZYRWorkPageViewController> workPage();

    const Kind kind_;
    std::weak_ptr<ZYRUserCenterController> userCenterController_;
    std::shared_ptr<ZYRCommentViewController> commentViewController_;
    std::shared_ptr<ui::TapGestureRecognizer> tapGestureRecognizer_;
    double topBarViewOriginY_ = 0, bottomBarViewOriginY_ = 0;
    ZYRCreateZYRPager::Bars bars_;

    std::weak_ptr<ui::ScrollView> scrollView_;
    std::weak_ptr<ui::View> topBarView_, bottomBarView_, topBarTranslucentView_, bottomBarTranslucentView_;
    std::weak_ptr<ui::Label> nameLabel_, authorNameLabel_, authorLocationNameLabel_, commentCountLabel_,
        viewTimeLabel_, thumbsUpCountLabel_, favouriteCountLabel_, scoreLabel_;
    std::weak_ptr<ui::ImageView> authorIconImageView_, starIconImageView_, viewIconImageView_;
};
