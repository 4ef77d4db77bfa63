/*
 * Runs the academy screen: the rows of manuals and videos, downloading and reading manuals, and
 * the way into the flight simulator and back. The shared content manager owns the lists; its
 * notification reaches contentUpdated, which has the matching row rebuilt with views reused by
 * guid. A tap on a manual leads, by the manual's status, to openDoc, downloadDoc or
 * cancelDownloadDoc. ZYRCollegeModel takes the decisions, such as the network gate and the top bar
 * rule, and the controller applies them. Download and timer callbacks hold the screen and its
 * views weakly, so they may arrive after either is gone.
 */
#include "community/academy/ZYRCollegeController.h"

#include "ZYRWidget/ZYROrientationViewController.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRView.h"
#include "analytics/Analytics.h"
#include "community/support/ZYRSimpleWebViewController.h"
#include "community/academy/ZYRCollegeContentManager.h"
#include "community/academy/ZYRCollegeModel.h"
#include "dispatch/Dispatch.h"
#include "fnd/Console.h"
#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"
#include "fnd/UserDefaults.h"
#include "fnd/Value.h"
#include "net/Reachability.h"
#include "protocol/product/ZYRProductManager.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Animation.h"
#include "ui/CollectionViewLayout.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"
#include "ui/Strings.h"

namespace {

// One slot for the whole process, created at first use and empty until setFlightScreen fills it.
// flightSimulatorAction accepts an empty slot and stays on the academy.
std::shared_ptr<ZYRCollegeFlightScreen>& installedFlightScreen() {
    static std::shared_ptr<ZYRCollegeFlightScreen> screen;
    return screen;
}

constexpr double kSimIconSize = 60;
constexpr double kSimulatorEndCornerRadius = 5;

// The size a thumbnail view's layout gives it.
template <class T>
ui::Size layoutSizeOf() {
    // Builds a whole view from its layout just to read its frame, then drops it. A layout that
    // does not load gives a default size.
    auto probe = ZYRView::create<T>();
    return probe ? probe->frame().size : ui::Size{};
}

void fadeTo(const std::shared_ptr<ui::View>& view, double alpha, double seconds) {
    if (!view) return;
    // The animation block does not keep the view alive; if the view goes first, the fade does
    // nothing.
    std::weak_ptr<ui::View> weak = view;
    ui::View::animate(seconds, [weak, alpha] {
        if (auto v = weak.lock()) v->setAlpha(alpha);
    });
}

}  // namespace

void ZYRCollegeController::setFlightScreen(std::shared_ptr<ZYRCollegeFlightScreen> flightScreen) {
    installedFlightScreen() = std::move(flightScreen);
}

std::shared_ptr<ZYRCollegeFlightScreen> ZYRCollegeController::flightScreen() {
    return installedFlightScreen();
}

ZYRCollegeController::ZYRCollegeController() { ZYRRegisterCollegeViewClasses(); }

ZYRCollegeController::~ZYRCollegeController() {
    // The observer blocks capture a bare this, so their tokens are let go before anything else is
    // torn down. Download completions hold the screen weakly and find it gone by now, so the
    // cancelling below shows no alerts.
    collegeToken_.reset();
    resignToken_.reset();
    simulatorEndToken_.reset();
    // Not after the application's singletons are gone (nothing runs then).
    if (fnd::SingletonRegistry::instance().exists<ZYRCollegeContentManager>()) cancelAllDownload();
}

std::weak_ptr<ZYRCollegeController> ZYRCollegeController::weakSelf() {
    return std::static_pointer_cast<ZYRCollegeController>(self());
}

void ZYRCollegeController::registerOutlets(ui::OutletRegistry& r) {
    r.outlet("topbarView", topbarView_);
    r.outlet("titleLabel", titleLabel_);
    r.outlet("contentScroller", contentScroller_);
    r.outlet("simulatorEndMask", simulatorEndMask_);
    r.outlet("simulatorEndBg", simulatorEndBg_);
    r.outlet("simulatorEndTitle", simulatorEndTitle_);
    r.outlet("simulatorEndLabel", simulatorEndLabel_);
    r.action("homeAction:", [this](ui::Control&, const ui::Event*) { homeAction(); });
    r.action("reload:", [this](ui::Control&, const ui::Event*) { reload(); });
}

bool ZYRCollegeController::prefersStatusBarHidden() const {
    return UIDeviceZYRUIKit::currentScreen() != ZYRScreenTypeIPad;
}

// ---------------------------------------------------------------- loading

void ZYRCollegeController::viewDidLoad() {
    // The order matters. Observers are in place before reload asks for new lists, so the answer's
    // notification has a listener. setupUI comes before the two updates because it creates the
    // rows they fill. The lists already held are shown first, and the reply replaces them later.
    auto& center = fnd::NotificationCenter::defaultCenter();
    collegeToken_ = center.addObserver(
        kZYRCollegeNotification, [this](const fnd::Notification& note) { contentUpdated(note); },
        fnd::Delivery::MainQueue);
    resignToken_ = center.addObserver(
        fnd::kApplicationWillResignActiveNotification, [this](const fnd::Notification&) { willEnterBackground(); },
        fnd::Delivery::MainQueue);
    simulatorEndToken_ = center.addObserver(
        kSimulatorEndNotification, [this](const fnd::Notification&) { simulatorEnd(); }, fnd::Delivery::MainQueue);
    // This platform's reachability is the process's, not a host's: the host is kept for what it names.
    networkHost_ = fnd::UserDefaults::standard().stringForKey(kMakerWebHostKey);
    if (networkHost_.empty()) networkHost_ = kDefaultMakerWebHost;
    // downloadDoc reads the current status from this monitor when it decides whether a download
    // may start.
    net::Reachability::shared().startMonitoring();

    ZYRViewController::viewDidLoad();
    setupUI();
    updateDocument();
    updateVideo();
    reload();
}

void ZYRCollegeController::setupUI() {
    if (auto title = titleLabel()) title->setText(ui::localizedString("college_title"));
    contentView_ = ZYRView::create<ZYRCollegeContentView>();
    auto scroller = contentScroller();
    // Without the page or the scroller the setup ends here and only the title is set. The later
    // row updates test contentView_ themselves, so they can still be called.
    if (!contentView_ || !scroller) {
        fnd::consoleLog("academy: the page's layout did not load: %@", ZYRView::lastLayoutError());
        return;
    }
    // The page takes the screen's width but keeps the height its layout gave it, which is also the
    // height that scrolls.
    const ui::Size page{view()->bounds().width(), contentView_->frame().height()};
    contentView_->setFrame({{0, 0}, page});
    contentView_->setAutoresizingMask(ui::FlexibleWidth);
    scroller->addSubview(contentView_);
    auto bar = topbarView();
    // The bar's lower edge becomes the top inset, and the scroller starts at minus that offset.
    // With a bar ending at 64 the inset is 64 and the offset is -64, so the page begins right
    // below the bar. lastScrollerPos_ gets the same value, so the first scroll is measured from
    // the resting position.
    const double topInset = bar ? bar->frame().maxY() : 0;
    scroller->setContentSize(page);
    ui::EdgeInsets inset = scroller->contentInset();
    inset.top = topInset;
    scroller->setContentInset(inset);
    scroller->setContentOffset({0, -topInset});
    lastScrollerPos_ = {0, -topInset};
    scroller->setShowsVerticalScrollIndicator(true);
    scroller->setShowsHorizontalScrollIndicator(false);
    scroller->setBounces(ZYRCollegeModel::pageBounces(topInset, page.height, scroller->bounds().height()));
    scroller->setAlwaysBounceVertical(true);
    scroller->setAlwaysBounceHorizontal(false);
    // Set after the inset, the offset and lastScrollerPos_, so placing the page is not taken for a
    // scroll by the user.
    scroller->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(weakSelf().lock()));

    if (auto label = contentView_->flightSimLabel()) label->setText(ui::localizedString("college_flight_sim"));
    if (auto area = contentView_->flightSimContentView()) {
        simView_ = std::make_shared<ui::Button>(area->bounds());
        simView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        simView_->setContentMode(ui::ContentMode::ScaleAspectFill);
        simView_->setBackgroundColor(ui::Color::clear());
        simView_->setBackgroundImage(ui::Image::named("college_sim_preview.png"));
        simView_->setClipsToBounds(true);
        auto icon = std::make_shared<ui::ImageView>(ui::Rect{0, 0, kSimIconSize, kSimIconSize});
        icon->setImage(ui::Image::named("college_sim_icon.png"));
        icon->setBackgroundColor(ui::Color::clear());
        icon->setUserInteractionEnabled(false);
        simView_->addSubview(icon);
        // The controller holds the button and the button holds this block; a strong reference back
        // would keep all of them alive for good.
        auto weak = weakSelf();
        simView_->addTarget(
            this, "flightSimulatorAction",
            [weak](ui::Control&, const ui::Event*) {
                if (auto me = weak.lock()) me->flightSimulatorAction();
            },
            ui::ControlEventTouchUpInside);
        area->addSubview(simView_);
    }
    if (auto bg = simulatorEndBg()) {
        bg->layer()->setCornerRadius(kSimulatorEndCornerRadius);
        bg->setClipsToBounds(true);
    }
    setupDocuments();
    setupVideos();
}

void ZYRCollegeController::setupDocuments() {
    auto row = contentView_ ? contentView_->docmentView() : nullptr;
    if (!row) return;
    row->setGrandintOnLeft(true);
    // The cell size is read from the thumbnail view's own layout, so a change there needs no
    // second change here.
    if (auto layout = row->flowLayout()) layout->setItemSize(layoutSizeOf<ZYRCollegeDocumentThumbnailView>());
    if (auto title = row->titleLabel()) title->setText(ui::localizedString("college_doc_manuel"));
}

void ZYRCollegeController::setupVideos() {
    auto row = contentView_ ? contentView_->videoView() : nullptr;
    if (!row) return;
    if (auto layout = row->flowLayout()) layout->setItemSize(layoutSizeOf<ZYRCollegeVideoThumbnailView>());
    if (auto title = row->titleLabel()) title->setText(ui::localizedString("college_video"));
}

// Returns before there is anything to show: new lists are announced by kZYRCollegeNotification and
// picked up in contentUpdated. Calling it again cancels a request still running and sends a new
// one.
void ZYRCollegeController::reload() { ZYRCollegeContentManager::sharedManager()->refreshContent(); }

// ---------------------------------------------------------------- the lists

void ZYRCollegeController::contentUpdated(const fnd::Notification& note) {
    const auto* value = note.objectAs<fnd::Value>();
    // The notification carries its code as a number; one with another object or none is ignored.
    if (!value || !value->isNumber()) return;
    switch (value->toInt()) {
    case kZYRCollegeNotifyVideoList: updateVideo(); break;
    case kZYRCollegeNotifyDocumentList: updateDocument(); break;
    // The unread code ends here too, as it does not change what the rows contain.
    default: break;
    }
}

// Rebuilds the row in the order of the manager's list. reuse[i] is the index of the old view to
// keep for item i, or negative for none: with {1, -1}, item 0 takes over old view 1 and item 1
// gets a new view. Old views not picked are dropped with the old list.
void ZYRCollegeController::updateVideo() {
    ZYR_ASSERT_MAIN_THREAD();
    const auto& items = ZYRCollegeContentManager::sharedManager()->getVideoList();
    std::vector<std::int32_t> itemGuids, oldGuids;
    // A null item still adds an entry, because reuse is indexed by the position in items; leaving
    // it out would shift the later ones onto wrong views.
    for (const auto& item : items) itemGuids.push_back(item ? item->guid() : 0);
    for (const auto& v : videoViewList_) oldGuids.push_back(v && v->content() ? v->content()->guid() : 0);
    const auto reuse = ZYRCollegeModel::reuseByGuid(itemGuids, oldGuids);
    std::vector<std::shared_ptr<ZYRCollegeVideoThumbnailView>> views;
    views.reserve(items.size());
    auto delegate = std::static_pointer_cast<ZYRCollegeVideoCellDelegate>(weakSelf().lock());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        if (!item) continue;
        auto view = reuse[i] >= 0 ? videoViewList_[std::size_t(reuse[i])]
                                  : ZYRView::create<ZYRCollegeVideoThumbnailView>();
        if (!view) continue;
        // Reused views are updated as well, since the list may now hold another model object with
        // the same guid.
        view->updateWithModel(item);
        view->setVideoDelegate(delegate);
        // hasThumbnailImage also counts a picture not yet decoded, so the test costs no decoding
        // and a picture read from disk is not fetched again.
        if (!item->hasThumbnailImage()) downloadThumbnail(view);
        views.push_back(view);
    }
    // Replaced only after the loop, because the reuse indexes point into the old list.
    videoViewList_ = std::move(views);
    if (auto row = contentView_ ? contentView_->videoView() : nullptr)
        row->updateContents({videoViewList_.begin(), videoViewList_.end()});
}

// Works as updateVideo does, except for the pictures: a manual's cover is drawn from its
// downloaded file, here and now, instead of being fetched. A manual without a local file keeps no
// cover until its download finishes.
void ZYRCollegeController::updateDocument() {
    ZYR_ASSERT_MAIN_THREAD();
    auto manager = ZYRCollegeContentManager::sharedManager();
    const auto& items = manager->getDocumentList();
    std::vector<std::int32_t> itemGuids, oldGuids;
    for (const auto& item : items) itemGuids.push_back(item ? item->guid() : 0);
    for (const auto& v : docViewList_) oldGuids.push_back(v && v->doc() ? v->doc()->guid() : 0);
    const auto reuse = ZYRCollegeModel::reuseByGuid(itemGuids, oldGuids);
    std::vector<std::shared_ptr<ZYRCollegeDocumentThumbnailView>> views;
    views.reserve(items.size());
    auto delegate = std::static_pointer_cast<ZYRCollegeDocumentCellDelegate>(weakSelf().lock());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        if (!item) continue;
        auto view = reuse[i] >= 0 ? docViewList_[std::size_t(reuse[i])]
                                  : ZYRView::create<ZYRCollegeDocumentThumbnailView>();
        if (!view) continue;
        view->updateWithModel(item);
        view->setDocDelegate(delegate);
        if (!item->hasThumbnailImage() && !item->localFilePath().empty()) {
            // renderCover takes the manual from the view, so the first updateWithModel has to come
            // before it. The second one brings the new cover onto the screen.
            renderCover(view);
            view->updateWithModel(item);
        }
        views.push_back(view);
    }
    docViewList_ = std::move(views);
    if (auto row = contentView_ ? contentView_->docmentView() : nullptr)
        row->updateContents({docViewList_.begin(), docViewList_.end()});
}

// Draws page 1 at the size of the view's picture area and stores it in the model, not in the view;
// the caller updates the view afterwards. If the file gives no picture the model stays without
// one, and the next updateDocument tries again.
void ZYRCollegeController::renderCover(const std::shared_ptr<ZYRCollegeDocumentThumbnailView>& view) {
    const auto& doc = view->doc();
    auto bg = view->bgImageView();
    if (!doc || !bg) return;
    doc->setThumbnailImage(ZYRCollegeContentManager::sharedManager()->imageFromPDFWithDocument(*doc, bg->bounds().size));
}

void ZYRCollegeController::downloadThumbnail(const std::shared_ptr<ZYRCollegeVideoThumbnailView>& view) {
    if (!view || !view->content()) return;
    // A list update may drop the view or the item while the request runs, so the completion holds
    // neither. If the view is gone the item is left without a picture, and a later updateVideo
    // asks for it again.
    std::weak_ptr<ZYRCollegeVideoThumbnailView> weakView = view;
    std::weak_ptr<ZYRCollegeContentModel> weakItem = view->content();
    ZYRCollegeContentManager::sharedManager()->downloadThumbnail(
        view->content(), [weakView, weakItem](int, ui::ImagePtr image) {
            auto v = weakView.lock();
            if (!v) return;
            // The view gets its copy first, because the next step moves the image away.
            v->setThumbnail(image);
            if (auto item = weakItem.lock()) item->setThumbnailImage(std::move(image));
        });
}

void ZYRCollegeController::cancelDownloadThumbnail(const std::shared_ptr<ZYRCollegeVideoThumbnailView>& view) {
    if (view && view->content()) ZYRCollegeContentManager::sharedManager()->cancelDownloadThumbnail(view->content());
}

// ---------------------------------------------------------------- videos and manuals

void ZYRCollegeController::tapOnVideo(const std::shared_ptr<ZYRCollegeVideoThumbnailView>& view,
                                      const ZYRCollegeContentModelPtr& model) {
    // A video without an address cannot be played, so the tap is ignored and the item stays
    // unread.
    if (!model || model->detailUrl().empty()) return;
    model->setUnread(false);
    if (view) view->setUnread(false);
    analytics::logEvent(ZYRCollegeModel::kEventPlayVideo);
    auto page = ZYRViewController::create<ZYRSimpleWebViewController>();
    page->setTitle(model->localizedDesc());
    auto navigation = ui::NavigationController::withRoot(page);
    std::weak_ptr<ZYRSimpleWebViewController> weakPage = page;
    // The address is loaded once the presentation has finished. It is captured by value, so a list
    // refresh in the meantime does not matter, and a page already closed loads nothing.
    present(navigation, true, [weakPage, url = model->detailUrl()] {
        if (auto p = weakPage.lock()) p->loadRequestWithURLString(url);
    });
}

void ZYRCollegeController::tapOnDoc(const std::shared_ptr<ZYRCollegeDocumentThumbnailView>& view,
                                    const ZYRCollegeDocumentModelPtr& model) {
    if (!view || !model) return;
    switch (ZYRCollegeModel::docTapFor(model->status())) {
    case ZYRCollegeModel::DocTap::Open:
        // The unread mark is cleared only when the reader really came up.
        if (openDoc(view)) {
            model->setUnread(false);
            view->setUnread(false);
        } else {
            // Gone, cleared by a changed address or refused by the reader: downloaded again.
            model->setStatus(kZYRCollegeDocNotDownloaded);
            // downloadDoc returns at once for any status but not downloaded, which is why the
            // status is reset just before.
            downloadDoc(view);
        }
        break;
    case ZYRCollegeModel::DocTap::Cancel:
        analytics::logEvent(ZYRCollegeModel::kEventCancelDownload);
        cancelDownloadDoc(view);
        break;
    case ZYRCollegeModel::DocTap::Download:
        analytics::logEvent(ZYRCollegeModel::kEventDownload);
        model->setUnread(false);
        view->updateWithModel(model);
        downloadDoc(view);
        break;
    }
}

// The title and the button names are keys looked up here, while the message must come ready to
// show, because flightSimulatorAction puts line breaks before its own. Without delegated the alert
// has no delegate, and its buttons do not reach alertViewClickedButtonAtIndex. lastAlert_ keeps
// the latest alert only.
void ZYRCollegeController::showAlert(const std::string& titleKey, const std::string& message,
                                     const std::string& cancelKey, std::vector<std::string> others, bool delegated,
                                     int tag) {
    std::vector<std::string> titles;
    for (const auto& key : others) titles.push_back(ui::localizedString(key));
    std::weak_ptr<ui::AlertViewDelegate> delegate;
    if (delegated) delegate = std::static_pointer_cast<ui::AlertViewDelegate>(weakSelf().lock());
    lastAlert_ = std::make_shared<ui::AlertView>(ui::localizedString(titleKey), message, delegate,
                                                 ui::localizedString(cancelKey), std::move(titles));
    lastAlert_->setTag(tag);
    lastAlert_->show();
}

// Entered from a tap and again from the cellular alert once the user agrees. The status test lets
// only a manual not yet downloaded through, so a second call during a download starts nothing.
void ZYRCollegeController::downloadDoc(const std::shared_ptr<ZYRCollegeDocumentThumbnailView>& view) {
    if (!view || !view->doc() || view->doc()->status() != kZYRCollegeDocNotDownloaded) return;
    const int network = static_cast<int>(net::Reachability::shared().currentStatus());
    switch (ZYRCollegeModel::downloadGate(network, canDownloadIn3G_)) {
    case ZYRCollegeModel::DownloadGate::AskCellular:
        // The view is set aside until a button is pressed; alertViewClickedButtonAtIndex takes it
        // from here.
        docWaitForDownload_ = view;
        showAlert("college_download_in_3g", ui::localizedString("college_3g_sure"), "college_cancel",
                  {"college_download"}, true, ZYRCollegeModel::kCellularAlertTag);
        break;
    case ZYRCollegeModel::DownloadGate::NoNetwork:
        showAlert("college_no_network", ui::localizedString("college_no_network_detail"), "college_cancel");
        cancelDownloadDoc(view);
        break;
    case ZYRCollegeModel::DownloadGate::Start: startDownload(view); break;
    }
}

void ZYRCollegeController::startDownload(const std::shared_ptr<ZYRCollegeDocumentThumbnailView>& view) {
    // Shows the progress at zero at once, before the first report comes in.
    view->setDownloadProgress(0);
    std::weak_ptr<ZYRCollegeDocumentThumbnailView> weakView = view;
    auto weak = weakSelf();
    ZYRCollegeContentManager::sharedManager()->downloadDoc(
        view->doc(),
        [weakView](float progress) {
            if (auto v = weakView.lock()) v->setDownloadProgress(progress);
        },
        [weak, weakView](int result) {
            auto me = weak.lock();
            auto v = weakView.lock();
            if (!me || !v) return;
            // Done for every result, so the progress indicator goes away after a failure or a
            // cancellation too. A cancelled download then ends quietly: only a failure shows an
            // alert.
            v->setDownloadProgress(ZYRCollegeDocumentThumbnailView::kNoProgress);
            if (result == kZYRCollegeResultFailed) {
                me->showAlert("college_download_failed", ui::localizedString("college_no_network_detail"),
                              "college_cancel");
            } else if (result == kZYRCollegeResultFinished) {
                // The cover has to be in the model before updateWithModel shows it. Saving follows
                // at once, so the finished manual and its cover are in the list file without
                // waiting for homeAction.
                me->renderCover(v);
                v->updateWithModel(v->doc());
                ZYRCollegeContentManager::sharedManager()->saveToDisk();
            }
        });
}

void ZYRCollegeController::cancelDownloadDoc(const std::shared_ptr<ZYRCollegeDocumentThumbnailView>& view) {
    if (view && view->doc()) ZYRCollegeContentManager::sharedManager()->cancelDownloadDoc(view->doc());
}

void ZYRCollegeController::alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) {
    if (alertView.tag() != ZYRCollegeModel::kCellularAlertTag) return;
    // Taken out of the member before going on, since downloadDoc may set a view aside there again.
    auto waiting = std::move(docWaitForDownload_);
    docWaitForDownload_.reset();
    if (buttonIndex == ZYRCollegeModel::kCellularAllowButton) {
        canDownloadIn3G_ = true;  // for this screen object only
        // Passes through the network gate once more, now with cellular allowed, so a connection
        // lost while the alert was up is still noticed.
        downloadDoc(waiting);
    } else {
        cancelDownloadDoc(waiting);
    }
}

// Returns false if the manual is not marked as downloaded, its file is missing or the reader
// refuses it; tapOnDoc then fetches it again. Nothing is logged, stored or presented before the
// reader exists, so a false result leaves no trace.
bool ZYRCollegeController::openDoc(const std::shared_ptr<ZYRCollegeDocumentThumbnailView>& view) {
    const auto doc = view ? view->doc() : nullptr;
    if (!doc || doc->status() != kZYRCollegeDocDownloaded || doc->localFilePath().empty() || !doc->hasLocalFile())
        return false;
    auto reader = pdf::ReaderViewController::create(doc->localFileFullPath(), doc->localizedDesc());
    if (!reader) return false;  // locked or unreadable
    analytics::logEvent(ZYRCollegeModel::kEventOpenDoc);
    reader->setDelegate(std::static_pointer_cast<pdf::ReaderViewControllerDelegate>(weakSelf().lock()));
    // The reader is wrapped in a controller that limits its orientations. The wrapper is what gets
    // presented, so it is also what readerDidClose must dismiss.
    auto nest = std::make_shared<ZYROrientationViewController>(reader, kReaderOrientationMask);
    nest->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    nest->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    openViewer_ = reader;
    oritationNest_ = nest;
    present(nest, true);
    return true;
}

void ZYRCollegeController::readerDidClose(pdf::ReaderViewController& reader) {
    // Goes to the wrapper if there is one, and only then are both references let go; clearing them
    // first would lose the controller to dismiss.
    if (oritationNest_) oritationNest_->dismiss(true);
    else reader.dismiss(true);
    openViewer_.reset();
    oritationNest_.reset();
}

// ---------------------------------------------------------------- scrolling

void ZYRCollegeController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    ZYRCollegeModel::ScrollState s;
    s.y = scrollView.contentOffset().y;
    s.topInset = scrollView.contentInset().top;
    s.lastY = lastScrollerPos_.y;
    s.contentHeight = scrollView.contentSize().height;
    s.scrollerHeight = scrollView.bounds().height();
    s.bottomInset = scrollView.contentInset().bottom;
    const auto hidden = ZYRCollegeModel::topBarHidden(s);
    // No answer means the bar stays as it is. lastScrollerPos_ is left alone too, so the next
    // event is measured from the last position that gave an answer, and small moves can add up.
    if (!hidden) return;
    // The fade starts only when the answer changes; scrolling on in one direction does not restart
    // it with each event.
    if (*hidden != navbarHideStatus_) {
        navbarHideStatus_ = *hidden;
        fadeTo(topbarView(), *hidden ? 0 : 1, ZYRCollegeModel::kTopBarFadeSeconds);
    }
    lastScrollerPos_ = scrollView.contentOffset();
}

// ---------------------------------------------------------------- the simulator

void ZYRCollegeController::flightSimulatorAction() {
    analytics::logEvent(ZYRCollegeModel::kEventFlightSimulator);
    const bool motors = ZYRFlightRecordReceiverBinary::sharedInstance()->motorflag();
    const bool flightController = ZYRProductManager::isConnectedDevice(ZYRCollegeModel::kFlightControllerName);
    const auto entry = ZYRCollegeModel::simulatorEntry(motors, flightController);
    const auto texts = ZYRCollegeModel::simulatorAlert(entry);
    // The alert is shown for every outcome, entering included. The breaks push the message down: a
    // leadingBreaks of 2 puts two empty line ends before the text.
    showAlert(texts.titleKey, std::string(std::size_t(texts.leadingBreaks), '\n') + ui::localizedString(texts.messageKey),
              "OK");
    if (entry != ZYRCollegeModel::SimulatorEntry::Enter) return;

    if (simView_) {
        auto indicator = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::WhiteLarge);
        const ui::Rect b = simView_->bounds();
        // The middle of the button in its own coordinates: bounds of 300 by 200 at the origin give
        // (150, 100).
        indicator->setCenter({b.x() + b.width() / 2, b.y() + b.height() / 2});
        simView_->addSubview(indicator);
        indicator->startAnimating();
        std::weak_ptr<ui::ActivityIndicatorView> weakIndicator = indicator;
        // The indicator goes after a fixed time, whether or not the flight screen could be made.
        // The button holds it as a subview, so a weak reference is enough.
        dispatch::afterMain(ZYRCollegeModel::kIndicatorSeconds, [weakIndicator] {
            if (auto i = weakIndicator.lock()) {
                i->stopAnimating();
                i->removeFromSuperview();
            }
        });
    }
    const std::string name = ZYRCollegeModel::flightStoryboardName(UIDeviceZYRUIKit::currentScreen());
    auto screen = flightScreen();
    // No installed flight screen and a container that could not be made are treated alike.
    auto container = screen ? screen->makeContainer(name) : nullptr;
    if (!container) {
        fnd::consoleLog("academy: the flight screen \"%@\" cannot be made; staying on the academy", name);
        return;
    }
    // Kept until simulatorEnd, which lets it go.
    flightContainer_ = container;
    std::weak_ptr<ui::ViewController> weakContainer = container;
    // The switch waits until the container has been presented, while the compass and simulator
    // calls below are made without waiting for this block.
    present(container, false, [screen, weakContainer] {
        if (auto c = weakContainer.lock()) screen->switchToType(*c, 0);
    });
    screen->setCompassType(*container, ZYRCollegeModel::kSimulatorCompassType);
    screen->setupSimulator(*container);
}

void ZYRCollegeController::simulatorEnd() {
    // Let go on a later turn: the end may be heard inside the back button's action.
    if (flightContainer_) dispatch::asyncMain([container = std::move(flightContainer_)] { (void)container; });
    flightContainer_.reset();
    // The mask covers the screen while the countdown runs and is hidden again by the last
    // countdownStep.
    auto mask = simulatorEndMask();
    if (mask) mask->setHidden(false);
    if (auto title = simulatorEndTitle()) title->setText(ui::localizedString(ZYRCollegeModel::kCountdownTitleKey));
    // The new run number is passed along and retires any countdown still waiting.
    countdownStep(0, ++countdownRun_);
}

void ZYRCollegeController::countdownStep(int step, int run) {
    // Steps cannot be taken back once scheduled, so each carries its run number. If run 1 is
    // waiting when the simulator ends again, countdownRun_ becomes 2, and the late step of run 1
    // stops here without touching the label.
    if (run != countdownRun_) return;
    const auto key = ZYRCollegeModel::countdownKeyAt(step);
    // Running out of texts ends the countdown: with keys for steps 0 to 2, step 3 finds none and
    // hides the mask.
    if (!key) {
        if (auto mask = simulatorEndMask()) mask->setHidden(true);
        return;
    }
    if (auto label = simulatorEndLabel()) label->setText(ui::localizedString(*key));
    auto weak = weakSelf();
    // Each step schedules the next, so only one is pending per run, and it does nothing once the
    // screen is gone.
    dispatch::afterMain(ZYRCollegeModel::kCountdownStepSeconds, [weak, step, run] {
        if (auto me = weak.lock()) me->countdownStep(step + 1, run);
    });
}

// ---------------------------------------------------------------- leaving

void ZYRCollegeController::homeAction() {
    analytics::logEvent(ZYRCollegeModel::kEventBackHome);
    setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    dismiss(true);
    cancelAllDownload();
    // Unread marks cleared by taps have changed only in memory until now; without this they would
    // return at the next load.
    ZYRCollegeContentManager::sharedManager()->saveToDisk();
}

// Called on resigning active, which comes before the background and also with short interruptions,
// so those stop downloads as well.
void ZYRCollegeController::willEnterBackground() { cancelAllDownload(); }

// Cancels item by item for what the rows show, then has the manager drop its whole queue, which
// covers requests whose views a list update has already removed.
void ZYRCollegeController::cancelAllDownload() {
    auto manager = ZYRCollegeContentManager::sharedManager();
    for (const auto& v : docViewList_) cancelDownloadDoc(v);
    for (const auto& v : videoViewList_) cancelDownloadThumbnail(v);
    manager->cancelAllDownload();
}
