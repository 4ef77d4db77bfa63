/*
 * Drives a grid of photo or video groups and opens a tapped work on one of two page controllers
 * that are built once and reused. Segment changes, category changes and drags to the bottom go
 * through refreshDataWithContentType, keywords through searchContentWithKeyword. Both ask feed_
 * for permission first, send the request, offer the reply to feed_, and on acceptance pass the
 * list to the page of that kind and redraw. Cells read whatever feed_ holds for contentType_, the
 * kind drawn, while currentContentType_ is the kind picked on the segment control. A tap comes
 * back through the style view's delegate and ends in a pop transition.
 */
#include "community/feed/ZYRCreateZYRViewController.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "ZYRWidget/ZYRPopAnimation.h"
#include "analytics/Analytics.h"
#include "community/feed/ZYRCreateZYRCollectionViewCell.h"
#include "community/feed/ZYRCreateZYRDetailViewController.h"
#include "community/feed/ZYRCreateZYRVideoViewController.h"
#include "community/usercenter/ZYRUserCenterController.h"
#include "fnd/Format.h"
#include "fnd/ThreadCheck.h"
#include "ui/ClassRegistry.h"
#include "ui/Gestures.h"
#include "ui/Label.h"
#include "ui/SegmentedControl.h"
#include "ui/Strings.h"

namespace {

inline constexpr const char* kPopularKey = "communityFeed_category_popular";
inline constexpr const char* kLatestKey = "communityFeed_category_latest";

// One source shared by all screens, built on first use. It is read in viewDidLoad, so a new source
// leaves screens already loaded as they are.
ZYRCreateZYRViewController::StyleViewTypeSource& styleViewTypeSource() {
    static ZYRCreateZYRViewController::StyleViewTypeSource source;
    return source;
}

// The engine is seeded once and kept between calls. The distribution includes both ends, hence the
// minus one: four arrangements give 0 to 3.
unsigned randomStyleViewType() {
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<unsigned>(0, kZYRStyleViewTypes - 1)(engine);
}

}  // namespace

ZYRCreateZYRViewController::ZYRCreateZYRViewController() { registerClasses(); }

ZYRCreateZYRViewController::~ZYRCreateZYRViewController() = default;

// Names already present are skipped, so repeated calls from the constructor are harmless and an
// earlier registration of "SearchBar" stays in force.
void ZYRCreateZYRViewController::registerClasses() {
    auto& r = ui::ClassRegistry::shared();
    if (!r.containsController("ZYRCreateZYRViewController"))
        r.registerControllerClass<ZYRCreateZYRViewController>("ZYRCreateZYRViewController");
    if (!r.contains("SearchBar")) r.registerClass<ui::SearchBar>("SearchBar");
    ZYRPhotoStyleView::registerClasses();
}

void ZYRCreateZYRViewController::setStyleViewTypeSource(StyleViewTypeSource source) {
    styleViewTypeSource() = std::move(source);
}

std::shared_ptr<ZYRCreateZYRViewController> ZYRCreateZYRViewController::me() {
    return std::static_pointer_cast<ZYRCreateZYRViewController>(self());
}

// Null when there is no container or it is of another class; the callers test for that and then do
// nothing.
std::shared_ptr<ZYRUserCenterController> ZYRCreateZYRViewController::userCentre() const {
    return std::dynamic_pointer_cast<ZYRUserCenterController>(userCenterController());
}

void ZYRCreateZYRViewController::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("createZYRCollectionView", collectionView_);
    r.outlet("photoVideoSegmentControl", segment_);
    r.outlet("categoryLabel", categoryLabel_);
    r.outlet("contentSearchBar", searchBar_);
    r.outlet("navBarView", navBarView_);
    r.outlet("categoryView", categoryView_);
    r.outlet("translucentView", translucentView_);
    // The handlers capture the bare `this`, so they must not be run once the screen is gone.
    r.action("backButtonAction:", [this](ui::Control&, const ui::Event*) { backButtonAction(); });
    r.action("photoVideoSegmentControlAction:",
             [this](ui::Control&, const ui::Event*) { photoVideoSegmentControlAction(); });
    r.action("categoryChangeButtonAction:", [this](ui::Control&, const ui::Event*) { categoryChangeButtonAction(); });
}

// The order matters towards the end: the arrangement and both pages are ready before the first
// load, because cells use the former and the load's reply fills the latter.
void ZYRCreateZYRViewController::viewDidLoad() {
    ZYRTabBarViewController::viewDidLoad();
    if (auto translucent = translucentView_.lock()) {
        translucent->setTintColor(ui::Color::clear());
        translucent->setBackgroundColor(ui::Color::clear());
    }
    if (auto label = categoryLabel()) label->setText(ui::localizedString(kPopularKey));
    if (auto bar = contentSearchBar()) bar->setDelegate(std::weak_ptr<ui::SearchBarDelegate>(me()));
    if (auto grid = createZYRCollectionView()) {
        grid->setScrollEnabled(true);
        grid->setBackgroundColor(ui::Color::white());
        grid->registerClass<ZYRCreateZYRCollectionViewCell>(kZYRCreateZYRCellIdentifier);
        // The inset calculation below counts columns with this same kCellSpacing, so the two have
        // to change together. Another kind of layout is left untouched.
        if (auto flow = std::dynamic_pointer_cast<ui::CollectionViewFlowLayout>(grid->collectionViewLayout())) {
            flow->setMinimumLineSpacing(kCellSpacing);
            flow->setMinimumInteritemSpacing(kCellSpacing);
        }
        grid->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(me()));
        grid->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(me()));
    }
    const auto& source = styleViewTypeSource();
    // The clamp guards against a source that returns too much: with four arrangements, 7 becomes
    // 3. The value then stays fixed for the life of the screen, so all cells share one
    // arrangement.
    styleViewType_ = std::min(source ? source() : randomStyleViewType(), kZYRStyleViewTypes - 1);
    detail_ = ZYRCreateZYRDetailViewController::instantiate();
    video_ = ZYRCreateZYRVideoViewController::instantiate();
    refreshDataWithContentType(ZYRCreateZYRContentTypePhoto);
}

// ---------------------------------------------------------------- actions

void ZYRCreateZYRViewController::backButtonAction() {
    if (auto centre = userCentre()) centre->backHomeMethod();
}

void ZYRCreateZYRViewController::photoVideoSegmentControlAction() {
    auto segment = photoVideoSegmentControl();
    // A missing control counts as -1, which the next line rejects along with any index other than
    // the two segments.
    const int index = segment ? segment->selectedSegmentIndex() : -1;
    if (index != 0 && index != 1) return;
    // The index is cast straight to the kind, so the enum's values must follow the order of the
    // segments.
    currentContentType_ = static_cast<ZYRCreateZYRContentType>(index);
    // Paging is off while search mode is on, so the mode ends before the chosen kind is loaded.
    feed_.endSearchMode();
    refreshDataWithContentType(currentContentType_);
}

void ZYRCreateZYRViewController::categoryChangeButtonAction() {
    analytics::logEvent(kZYRCategoryChangeEvent);
    // Category 0 is popular and 1 is latest; any value other than 0 switches back to 0. The label
    // changes at once, whether or not the load that follows succeeds.
    const unsigned next = feed_.categoryType() == 0 ? 1 : 0;
    if (auto label = categoryLabel()) label->setText(ui::localizedString(next == 1 ? kLatestKey : kPopularKey));
    updateContentWithCategory(next);
}

// ---------------------------------------------------------------- loading

void ZYRCreateZYRViewController::refreshDataWithContentType(ZYRCreateZYRContentType kind) {
    ZYR_ASSERT_MAIN_THREAD();
    // Other kinds are refused before contentType_ is touched, since the cell code treats
    // everything that is not a photo as a video.
    if (kind != ZYRCreateZYRContentTypePhoto && kind != ZYRCreateZYRContentTypeVideo) return;
    contentType_ = kind;
    // The kind shown changed even when its load is still on its way.
    reloadGrid();
    // The feed chooses the page number, so the same call serves the first page and the next ones.
    // An empty result means no request is to be sent now.
    const auto load = feed_.beginLoad(kind);
    if (!load) return;
    const std::string page = fnd::format("%d", load->page);
    auto screen = me();  // held until the reply
    // Generic over the records, because photos and videos arrive as different list types. The load
    // is copied in so that the reply is matched to its own request, not to whatever the screen
    // shows by then.
    auto done = [screen, load = *load](const auto& records, const std::optional<fnd::Error>& error) {
        if (error) {
            // The feed is told which load failed; the pages and the grid keep what they had.
            screen->feed_.loadFailed(load);
            return;
        }
        // A reply the feed refuses changes neither the pages nor the grid.
        if (!screen->feed_.loaded(load, records)) return;
        if (load.kind == ZYRCreateZYRContentTypePhoto && screen->detail_)
            screen->detail_->updateScrollViewDataSourceWithArray(screen->feed_.photos.feed);
        if (load.kind == ZYRCreateZYRContentTypeVideo && screen->video_)
            screen->video_->updateScrollViewDataSourceWithArray(screen->feed_.videos.feed);
        // The user may have switched kinds meanwhile. The list went to the page by load.kind, and
        // this redraw still shows contentType_.
        screen->reloadGrid();
    };
    if (kind == ZYRCreateZYRContentTypePhoto)
        ZYRCreateZYRModel::createZYRPhotosWithPageNum(page, kZYRCreateZYRPageSizeText, feed_.categoryWord(), done);
    else
        ZYRCreateZYRModel::createZYRVideosWithPageNum(page, kZYRCreateZYRPageSizeText, feed_.categoryWord(), done);
}

void ZYRCreateZYRViewController::searchContentWithKeyword(const std::string& keyword,
                                                          ZYRCreateZYRContentType kind) {
    ZYR_ASSERT_MAIN_THREAD();
    const auto search = feed_.beginSearch(kind);
    if (!search) return;
    contentType_ = kind;
    // Held weakly, unlike in a feed load: a search does not keep the screen alive, and a reply for
    // a closed one is dropped.
    std::weak_ptr<ZYRCreateZYRViewController> weak = me();
    auto done = [weak, search = *search](const auto& records, const std::optional<fnd::Error>& error) {
        auto screen = weak.lock();
        // Tested left to right, so the feed sees the records only if the screen still exists and
        // there was no error. On failure the previous results stay.
        if (!screen || error || !screen->feed_.searched(search, records)) return;
        if (search.kind == ZYRCreateZYRContentTypePhoto && screen->detail_)
            screen->detail_->updateScrollViewDataSourceWithArray(screen->feed_.photos.search);
        if (search.kind == ZYRCreateZYRContentTypeVideo && screen->video_)
            screen->video_->updateScrollViewDataSourceWithArray(screen->feed_.videos.search);
        screen->reloadGrid();
    };
    if (kind == ZYRCreateZYRContentTypePhoto)
        ZYRCreateZYRModel::searchZYRPhotosWithPageNum("1", kZYRCreateZYRPageSizeText, keyword, done);
    else
        ZYRCreateZYRModel::searchZYRVideosWithPageNum("1", kZYRCreateZYRPageSizeText, keyword, done);
}

void ZYRCreateZYRViewController::updateContentWithCategory(unsigned category) {
    // Both kinds start afresh in the new order; the other kind loads its page 1 when chosen.
    feed_.setCategory(category);
    reloadGrid();
    // Comes after setCategory because the request takes its order from feed_.categoryWord().
    refreshDataWithContentType(contentType_);
}

void ZYRCreateZYRViewController::reloadGrid() {
    if (auto grid = createZYRCollectionView()) grid->reloadData();
}

// ---------------------------------------------------------------- grid

int ZYRCreateZYRViewController::collectionViewNumberOfItemsInSection(ui::CollectionView&, int) {
    // Counts cells, not works: at three works a cell, seven works make three cells, the last
    // holding one.
    return static_cast<int>(feed_.groupCount(contentType_));
}

std::shared_ptr<ui::CollectionViewCell> ZYRCreateZYRViewController::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& grid, const ui::IndexPath& indexPath) {
    auto dequeued = grid.dequeueReusableCell(kZYRCreateZYRCellIdentifier, indexPath);
    auto cell = std::dynamic_pointer_cast<ZYRCreateZYRCollectionViewCell>(dequeued);
    // A cell of another class, or a list that has become empty, gets the dequeued cell back
    // unconfigured.
    if (!cell || feed_.groupCount(contentType_) == 0) return dequeued;
    const auto index = static_cast<std::size_t>(std::max(0, indexPath.item()));
    // A reused cell may still carry the style view of its last use, on itself or on its content
    // view. Only style views are removed. The loop runs over a copy of the subviews because
    // removal alters the original list.
    for (auto* host : {static_cast<ui::View*>(cell.get()), cell->contentView().get()})
        for (const auto& sub : std::vector<std::shared_ptr<ui::View>>(host->subviews()))
            if (std::dynamic_pointer_cast<ZYRPhotoStyleView>(sub) || std::dynamic_pointer_cast<ZYRVideoStyleView>(sub))
                sub->removeFromSuperview();
    cell->setStyleViewType(styleViewType_);
    cell->switchStyleViewWithType(styleViewType_, contentType_);
    if (contentType_ == ZYRCreateZYRContentTypePhoto) {
        const auto* group = feed_.photoGroup(index);
        if (!group) return cell;
        std::vector<std::string> urls;
        // A photo without an address adds an empty string instead of being skipped, so urls[i]
        // keeps belonging to (*group)[i].
        for (const auto& photo : *group) urls.push_back(photo->getPhotoUrlWithType(kPhotoType).value_or(""));
        cell->updateImageViewsWithImageUrlArray(urls, styleViewType_, contentType_, *group);
        // Set on each configuration, since the earlier style views were removed above. This link
        // is what brings a tap to photoImageViewSelectedWithImage.
        if (auto style = cell->photoStyleView()) style->setDelegate(std::weak_ptr<ZYRPhotoStyleViewDelegate>(me()));
    } else {
        const auto* group = feed_.videoGroup(index);
        if (!group) return cell;
        std::vector<std::string> urls;
        for (const auto& video : *group)
            urls.push_back(video->getVideoThumbnailUrlWithType(kVideoThumbnail).value_or(""));
        cell->updateImageViewsWithImageUrlArray(urls, styleViewType_, contentType_, *group);
        if (auto style = cell->videoStyleView()) style->setDelegate(std::weak_ptr<ZYRVideoStyleViewDelegate>(me()));
    }
    return cell;
}

ui::Size ZYRCreateZYRViewController::collectionViewSizeForItemAtIndexPath(ui::CollectionView&,
                                                                         ui::CollectionViewFlowLayout&,
                                                                         const ui::IndexPath&) {
    return kCellSize;
}

ui::EdgeInsets ZYRCreateZYRViewController::collectionViewInsetForSectionAtIndex(ui::CollectionView& grid,
                                                                               ui::CollectionViewFlowLayout&, int) {
    // The columns that fit, centred.
    const double width = grid.bounds().width();
    const double columns =
        std::max(1.0, std::floor((width - kCellSpacing + kCellSpacing) / (kCellSize.width + kCellSpacing)));
    // For a grid 1024 wide, two columns of 499 and one gap of 10 leave 16, so 8 on each side. A
    // grid narrower than one cell still counts one column, and the negative rest becomes 0.
    const double side = std::max(0.0, (width - columns * kCellSize.width - (columns - 1) * kCellSpacing) / 2);
    return {kCellSpacing, std::floor(side), kCellSpacing, std::floor(side)};
}

void ZYRCreateZYRViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    auto pan = scrollView.panGestureRecognizer();
    if (!pan) return;
    // y grows downwards, so a negative velocity means the finger moves up. Zero changes nothing:
    // after -300 and then 0, isScrollUp_ is still true for the end of the drag.
    const double vy = pan->velocityInView(scrollView.superview().get()).y;
    if (vy < 0) isScrollUp_ = true;
    else if (vy > 0) isScrollUp_ = false;
}

void ZYRCreateZYRViewController::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool) {
    // Offset 700 plus height 768 reaches 1468, which is at the bottom for content 1400 high.
    // Content shorter than the grid counts as at the bottom too, so the direction test is what
    // keeps a downward drag from loading.
    const bool atBottom =
        scrollView.contentOffset().y + scrollView.frame().height() >= scrollView.contentSize().height;
    // Search results stay as they are: a tapped work opens on the list shown.
    if (atBottom && isScrollUp_ && !feed_.enterSearchMode) refreshDataWithContentType(currentContentType_);
}

// ---------------------------------------------------------------- search bar

void ZYRCreateZYRViewController::searchBarTextDidBeginEditing(ui::SearchBar& searchBar) { searchBar.setText(""); }

// Asked while the keyboard is going already: resigning again here would ask again.
bool ZYRCreateZYRViewController::searchBarShouldEndEditing(ui::SearchBar&) { return true; }

void ZYRCreateZYRViewController::searchBarSearchButtonClicked(ui::SearchBar& searchBar) {
    searchBar.resignFirstResponder();
    // Searches the kind picked on the segment control; the field was emptied when editing began,
    // so the keyword is what was typed since.
    searchContentWithKeyword(searchBar.text(), currentContentType_);
}

// ---------------------------------------------------------------- opening a work

bool ZYRCreateZYRViewController::preparePageView(ui::View& pageView, bool& added) {
    // Without a user centre nothing has been changed yet, and the caller gives up on false.
    auto centre = userCentre();
    if (!centre) return false;
    if (auto bar = centre->bottomBarView()) bar->setHidden(true);
    // `added` is the caller's own flag for this page, passed by reference so that the view is
    // inserted once and later openings reuse it. The bottom bar is hidden on each opening.
    if (!added) {
        pageView.setFrame({{0, 0}, screenSize()});
        centre->view()->addSubview(std::static_pointer_cast<ui::View>(pageView.shared_from_this()));
        // Starts hidden so that the transition run by the caller has something to reveal.
        pageView.setHidden(true);
        added = true;
    }
    return true;
}

void ZYRCreateZYRViewController::photoImageViewSelectedWithImage(
    const ui::ImagePtr&, const std::shared_ptr<ZYRCreateZYRPhotoModel>& photoModel) {
    // The page is null until viewDidLoad has run, and a tap may come without a model; either is
    // ignored.
    if (!detail_ || !photoModel) return;
    auto pageView = detail_->view();
    if (!pageView || !preparePageView(*pageView, detailViewControllerViewIsAdded_)) return;
    // The page pages through the list the grid shows.
    detail_->updateScrollViewDataSourceWithArray(feed_.shownPhotos());
    detail_->setUserCenterController(userCentre());
    // The list has to be in place before this call, which picks the tapped photo's page out of it.
    detail_->switchToSpecificPagePhotoModel(photoModel);
    std::weak_ptr<ZYRCreateZYRViewController> weak = me();
    // The bars come in from the transition's callback. It holds the screen weakly, so nothing
    // happens if the screen has gone by then.
    setHidden(*pageView, false, ZYRPopTransitionScale, [weak] {
        if (auto screen = weak.lock(); screen && screen->detail_) screen->detail_->showBarViewsWhenEnter();
    });
}

void ZYRCreateZYRViewController::videoImageViewSelectedWithImage(
    const ui::ImagePtr&, const std::shared_ptr<ZYRCreateZYRVideoModel>& videoModel) {
    if (!video_ || !videoModel) return;
    auto pageView = video_->view();
    if (!pageView || !preparePageView(*pageView, videoViewControllerIsAdded_)) return;
    // Handed over afresh because the page may hold a different list: load replies give it the
    // feed's videos, search replies the search's. The tapped video must be in the list it pages
    // through.
    video_->updateScrollViewDataSourceWithArray(feed_.shownVideos());
    video_->setUserCenterController(userCentre());
    // The one step the photo opening lacks; the flag is set before the jump to the tapped video.
    video_->setIsSwitchToSpecificPagePhotoModel(true);
    video_->switchToSpecificPagePhotoModel(videoModel);
    std::weak_ptr<ZYRCreateZYRViewController> weak = me();
    setHidden(*pageView, false, ZYRPopTransitionScale, [weak] {
        if (auto screen = weak.lock(); screen && screen->video_) screen->video_->showBarViewsWhenEnter();
    });
}
