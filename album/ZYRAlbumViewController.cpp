/*
 * Runs the album page: the content manager's groups become the sections of a grid, and taps lead
 * to selection, sharing, editing, the preview or the conversion of a recording. A content
 * notification replaces contentArray_ and reloads the grid, whose cells borrow views from
 * styleViewDic_, kept by content URL. Taps return through the style view's delegate; model_
 * decides what they mean and this class carries out the visible part. One conversion runs at a
 * time, and conversionID_ moves on when it ends, so that late reports are dropped.
 */
#include "album/ZYRAlbumViewController.h"

#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "album/ZYRAlbumClasses.h"
#include "album/ZYRAlbumCollectionView.h"
#include "album/ZYRAlbumCollectionViewCell.h"
#include "album/ZYRAlbumHeaderView.h"
#include "album/ZYRAlbumPreviewImageViewController.h"
#include "analytics/Analytics.h"
#include "editor/ZYRVEClipSingleViewController.h"
#include "editor/ZYRVETemplateLoader.h"
#include "editor/ZYRVETemplateSelectController.h"
#include "editor/ZYRVEViewController.h"
#include "fnd/Console.h"
#include "fnd/NotificationCenter.h"
#include "fnd/ThreadCheck.h"
#include "media/ZYRAlbumSharing.h"
#include "media/ZYRAlbumTransfer.h"
#include "records/ZYRFlightRecordUserCenter.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/LayoutResource.h"
#include "ui/ShareSheet.h"
#include "ui/Storyboard.h"
#include "ui/Strings.h"
#include "video/VideoPoolConverter.h"
#include "video/VideoPoolWriter.h"

namespace {
// Null when the page has no user centre or one of another type, so callers test the result.
std::shared_ptr<ZYRFlightRecordUserCenter> userCenterOf(const ZYRTabBarViewController& page) {
    return std::dynamic_pointer_cast<ZYRFlightRecordUserCenter>(page.userCenterController());
}

// The edit entry's switches, set once at start-up (or by a test) on the main thread.
struct EditEntry {
    bool enabled = false;
    ZYRAlbumViewController::QuickClipOpener quickClip;
    ZYRAlbumViewController::EditorFactory editor;
};
// Built on first use and shared by all album pages, so a switch changed here counts for pages
// already open as well.
EditEntry& editEntry() {
    static EditEntry entry;
    return entry;
}
}  // namespace

ZYRAlbumViewController::ZYRAlbumViewController() {
    // Done before the layout is loaded. When instantiate() falls back to this constructor the
    // classes are registered a second time, so registration has to bear repeats.
    ZYRRegisterAlbumClasses();
    initWithDefaultNib();
}

ZYRAlbumViewController::~ZYRAlbumViewController() {
    // The report callback holds the page weakly and can no longer lock it here, so a report caused
    // by this cancel is dropped. That is why the task is cancelled directly, without the clean-up
    // of cancelConversion().
    if (onConvertTask_) onConvertTask_->cancel();
}

std::string ZYRAlbumViewController::storyboardName(ui::ScreenType type) {
    switch (type) {
        case ui::ScreenType::IPad: return "ZYRUserCenter_iPad";
        case ui::ScreenType::IPhone6Plus: return "ZYRUserCenter_iPhone6+";
        case ui::ScreenType::IPhone6: return "ZYRUserCenter_iPhone6";
        // Screen types without a case of their own share the iPhone 5 storyboard.
        default: return "ZYRUserCenter_iPhone5";
    }
}

std::shared_ptr<ZYRAlbumViewController> ZYRAlbumViewController::instantiate() {
    ZYRRegisterAlbumClasses();
    std::shared_ptr<ZYRAlbumViewController> album;
    // The result stays null when the storyboard is missing or its scene is of another class; both
    // cases end in the constructor's own layout below.
    if (auto board = ui::Storyboard::load(storyboardName(UIDeviceZYRUIKit::currentScreen())))
        album = std::dynamic_pointer_cast<ZYRAlbumViewController>(board->instantiateViewController(kStoryboardIdentifier));
    if (album) return album;
    fnd::consoleLog("ZYRAlbumViewController: no storyboard scene, made from its layout");
    return std::make_shared<ZYRAlbumViewController>();
}

// The strings are the names the layout uses for these outlets and actions, so a rename has to be
// made on both sides. The actions hold a bare this and must not run once the page is gone.
void ZYRAlbumViewController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("albumCollectionView", albumCollectionView_);
    outlets.outlet("loadingView", loadingView_);
    outlets.outlet("loadingActivityIndicator", loadingActivityIndicator_);
    outlets.outlet("titleLabel", titleLabel_);
    outlets.outlet("homeButton", homeButton_);
    outlets.outlet("backLabelButton", backLabelButton_);
    outlets.outlet("onSelectControlView", onSelectControlView_);
    outlets.outlet("shareSyncButtonsView", shareSyncButtonsView_);
    outlets.outlet("sdCardButton", sdCardButton_);
    outlets.outlet("selectItemsButton", selectItemsButton_);
    outlets.outlet("cancelSelectItemsButton", cancelSelectItemsButton_);
    outlets.outlet("editButtonsView", editButtonsView_);
    outlets.outlet("editButton", editButton_);
    outlets.outlet("shareButton", shareButton_);
    outlets.outlet("topNavBarBGView", topNavBarBGView_);
    outlets.outlet("topNavBarView", topNavBarView_);
    outlets.action("backButtonAction:", [this](ui::Control&, const ui::Event*) { backButtonAction(); });
    outlets.action("beginSelectItemsAction:", [this](ui::Control&, const ui::Event*) { beginSelectItemsAction(); });
    outlets.action("cancelSelectItemsAction:", [this](ui::Control&, const ui::Event*) { cancelSelectItemsAction(); });
    outlets.action("shareButtonAction:", [this](ui::Control&, const ui::Event*) { shareButtonAction(); });
    outlets.action("editButtonAction:", [this](ui::Control&, const ui::Event*) { editButtonAction(); });
}

void ZYRAlbumViewController::viewDidLoad() {
    ZYRTabBarViewController::viewDidLoad();
    initUI();
    ZYRVETemplateLoader::defaultLoader();  // the templates ready for the editor
    // A view loaded again starts with no selection, no groups and no kept item views.
    model_.cleanupSelection();
    contentArray_.clear();
    styleViewDic_.clear();
    if (auto loading = loadingView()) loading->setHidden(true);

    auto& nc = fnd::NotificationCenter::defaultCenter();
    // Delivery on the main queue matters, because the handlers touch views and model_, which
    // belong to the main thread.
    background_ = nc.addObserver(fnd::kApplicationDidEnterBackgroundNotification,
                                 [this](const fnd::Notification&) { appDidEnterBackground(); }, fnd::Delivery::MainQueue);
    foreground_ = nc.addObserver(fnd::kApplicationWillEnterForegroundNotification,
                                 [this](const fnd::Notification&) { appWillEnterForeGround(); }, fnd::Delivery::MainQueue);
    contentChanged_ = nc.addObserver(
        ZYRAlbumContentManagerNotification,
        [this](const fnd::Notification& note) { albumContentUpdateNotification(note.object); }, fnd::Delivery::MainQueue);
    // Asked for only now that the observer above is in place, since the new groups are fetched
    // when its notification arrives.
    updateAllContents();

    preview_ = std::make_shared<ZYRAlbumPreviewImageViewController>();
    // Closing the preview gives the user centre its bar back and redraws the grid.
    std::weak_ptr<ZYRAlbumViewController> weakSelf = std::static_pointer_cast<ZYRAlbumViewController>(self());
    // The page owns preview_, so its callbacks hold the page weakly; a strong pointer would make
    // the two keep each other alive.
    preview_->setWillCloseAction([weakSelf] {
        auto me = weakSelf.lock();
        if (auto center = me ? userCenterOf(*me) : nullptr) center->hideBottomTabBarView(false);
    });
    preview_->setDidCloseAction([weakSelf] {
        auto me = weakSelf.lock();
        if (auto grid = me ? me->albumCollectionView() : nullptr) grid->reloadData();
    });

    // Without a provider both activities stay null, and shareButtonAction() then offers the plain
    // share sheet.
    auto provider = ZYRAlbumSharing::provider();
    if (provider) {
        youkuActivity_ = provider->makeActivity(ZYRVideoSite::Youku);
        youtubeActivity_ = provider->makeActivity(ZYRVideoSite::YouTube);
        for (const auto& activity : {youkuActivity_, youtubeActivity_}) {
            if (!activity) continue;
            activity->setPresentingController(self());
            activity->setupUI();
        }
    }
    if (auto b = selectItemsButton()) b->setTitle(ui::localizedString("album_selectItemButton"));
    if (auto b = cancelSelectItemsButton()) b->setTitle(ui::localizedString("album_cancelSelectItemButton"));
    // The upload client comes from the provider and may outlive this page, so its failure block
    // locks a weak pointer before it reports.
    if (auto youku = provider ? provider->uploadClient(ZYRVideoSite::Youku) : nullptr) {
        std::weak_ptr<ZYRAlbumViewController> weak = std::static_pointer_cast<ZYRAlbumViewController>(self());
        youku->setFailureBlock([weak](const fnd::Dictionary& failure) {
            if (auto me = weak.lock()) me->youkuUploadFailed(failure);
        });
    }
    if (auto back = backLabelButton()) back->setHidden(true);
    // An override set before the view was loaded could not swap the buttons then, as the outlets
    // were not there yet.
    if (homeButtonActionOverride_) setHomeButtonReplace();
}

void ZYRAlbumViewController::initUI() {
    const auto screen = UIDeviceZYRUIKit::currentScreen();
    if (auto grid = albumCollectionView()) {
        grid->setScrollEnabled(true);
        const ui::EdgeInsets inset = ZYRAlbumGridModel::contentInset(screen);
        grid->setContentInset(inset);
        // With a top inset of 64, for example, the offset has to be -64; an offset of 0 would put
        // the first row under the bar.
        grid->setContentOffset({0, -inset.top});  // the first row below the top bar
        grid->setBackgroundColor(ui::Color::clear());
        // The cell and the header are registered under the identifiers the data source methods
        // dequeue by, so this comes before the grid gets its data source.
        grid->registerClass<ZYRAlbumCollectionViewCell>(ZYRAlbumCollectionViewCell::kReuseIdentifier);
        grid->registerSupplementaryClass(ui::kCollectionElementKindSectionHeader, ZYRAlbumHeaderView::kReuseIdentifier,
                                         [] { return std::make_shared<ZYRAlbumHeaderView>(); });
        auto me = std::static_pointer_cast<ZYRAlbumViewController>(self());
        grid->setDataSource(me);
        grid->setDelegate(me);
    }
    if (auto title = titleLabel()) title->setText(ui::localizedString("ablum_title_preview"));
    // Hidden unless the edit entry is on; its enabled state is kept all the same.
    if (auto edit = editButton()) edit->setHidden(!editEntry().enabled);
}

void ZYRAlbumViewController::viewWillAppear(bool animated) {
    ZYRTabBarViewController::viewWillAppear(animated);
    // Each appearance redraws the grid and leaves selection mode. It does so through the cancel
    // action, so the cancel event is logged here too.
    reloadGrid();
    cancelSelectItemsAction();
}

// A running conversion ends with the page's removal, since nothing would be left to show its
// progress.
void ZYRAlbumViewController::controllerWillRemoved() { cancelConversion(); }

// ---- The top bar

void ZYRAlbumViewController::setHomeButtonActionOverride(Action action) {
    homeButtonActionOverride_ = std::move(action);
    // Before the view is loaded there are no buttons to swap; viewDidLoad() does it then.
    if (homeButtonActionOverride_ && isViewLoaded()) setHomeButtonReplace();
}

// Puts the labelled back button in the home button's place. homeButton_ then points to it, so
// setSelectionMode() hides and shows whichever button is in use.
void ZYRAlbumViewController::setHomeButtonReplace() {
    auto home = homeButton();
    auto back = backLabelButton();
    // After the first swap both outlets are the same button. Going on would end with
    // setHidden(false) and could bring the button up during selection mode.
    if (!home || !back || home == back) return;
    home->setHidden(true);
    back->setHidden(false);
    homeButton_ = back;
}

void ZYRAlbumViewController::backButtonAction() {
    ZYR_ASSERT_MAIN_THREAD();
    // Ended before the page is left, whichever of the two ways out is taken below.
    cancelConversion();
    if (homeButtonActionOverride_) {
        homeButtonActionOverride_();
        return;
    }
    if (auto center = userCenterOf(*this)) center->backHomeMethod();
}

void ZYRAlbumViewController::beginSelectItemsAction() {
    analytics::logEvent(kZYRAlbumSelectEvent);
    setSelectionMode(true);
}

void ZYRAlbumViewController::cancelSelectItemsAction() {
    analytics::logEvent(kZYRAlbumCancelEvent);
    setSelectionMode(false);
}

// Switches the bars, then the model, then the marks. The title and buttons are refreshed last
// because updatedUploadModelArray() reads the state the model has after the change.
void ZYRAlbumViewController::setSelectionMode(bool on) {
    if (auto v = editButtonsView()) v->setHidden(!on);
    if (auto v = onSelectControlView()) v->setHidden(!on);
    if (auto v = shareSyncButtonsView()) v->setHidden(on);
    if (auto v = homeButton()) v->setHidden(on);
    // The items handed back by the model lose their marks. One that has no view yet can be
    // skipped, as a new style view starts unselected.
    for (const auto& item : model_.setEditMode(on))
        if (auto v = styleViewForURL(item->contentUrl())) v->setSelectedState(0);
    updatedUploadModelArray();
}

// Empties the selection but, unlike setSelectionMode(), leaves the bars as they are.
void ZYRAlbumViewController::cleanupSelection() {
    for (const auto& item : model_.cleanupSelection())
        if (auto v = styleViewForURL(item->contentUrl())) v->setSelectedState(0);
    updatedUploadModelArray();
}

// Brings the title and both buttons in line with the model. It has to follow every change to the
// selection, or the buttons would offer actions for the earlier one.
void ZYRAlbumViewController::updatedUploadModelArray() {
    const ZYRAlbumSelectionState s = model_.selectionState();
    if (auto title = titleLabel()) title->setText(s.title);
    if (auto share = shareButton()) share->setEnabled(s.shareEnabled);
    if (auto edit = editButton()) edit->setEnabled(s.editEnabled);
}

void ZYRAlbumViewController::shareButtonAction() {
    analytics::logEvent(kZYRAlbumShareEvent);
    std::vector<std::shared_ptr<ui::ShareActivity>> activities;
    // front() below needs at least one selected item, so offersSiteActivities() may answer true
    // only when the selection is not empty.
    if (model_.offersSiteActivities()) {
        for (const auto& activity : {youkuActivity_, youtubeActivity_}) {
            if (!activity) continue;
            // The two activities are made once and used again for each share, so the item has to
            // be set anew every time.
            activity->setAssetModel(model_.uploadMediaModelArray().front());
            activities.push_back(activity);
        }
    }
    std::vector<ui::ShareItem> items;
    // The sheet gets the whole selection, while the site activities above get only its first item.
    for (const auto& item : model_.uploadMediaModelArray()) items.push_back(item->shareItem());
    auto sheet = std::make_shared<ui::ShareSheet>(std::move(items), std::move(activities));
    sheet->setCompletion([](const std::optional<std::string>&, bool) {});
    auto share = shareButton();
    auto bar = editButtonsView();
    // The popover needs an anchor. The share button's frame is in the coordinates of its
    // superview, so the bar passed with it has to be that superview. With either one missing the
    // sheet is presented the plain way.
    if (UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad && share && bar)
        sheet->presentPopover(*this, share->frame(), *bar, ui::PopoverArrowDirectionUp, true);
    else
        sheet->present(*this, true);
}

// ---- Edit

void ZYRAlbumViewController::setEditEntryEnabled(bool enabled) { editEntry().enabled = enabled; }

bool ZYRAlbumViewController::editEntryEnabled() { return editEntry().enabled; }

void ZYRAlbumViewController::setQuickClipOpener(QuickClipOpener opener) { editEntry().quickClip = std::move(opener); }

void ZYRAlbumViewController::setEditorFactory(EditorFactory factory) { editEntry().editor = std::move(factory); }

void ZYRAlbumViewController::editButtonAction() {
    ZYR_ASSERT_MAIN_THREAD();
    // The model judges the selection afresh at each press. QuickClip must imply at least one
    // selected item, since front() is taken without a check.
    switch (model_.editAction()) {
        case ZYRAlbumGridModel::EditAction::QuickClip: {
            // The opener may change the selection: it gets its own copy of the item.
            const ZYRAlbumModelPtr video = model_.uploadMediaModelArray().front();
            // The opener is copied out of the shared entry, so it may replace the entry's opener
            // while it runs. Without one, the built-in clip page is presented.
            if (auto open = editEntry().quickClip) open(*this, video);
            else present(std::make_shared<ZYRVEClipSingleViewController>(video, ZYRAlbumTransfer::writeVideo), true);
            return;
        }
        case ZYRAlbumGridModel::EditAction::TemplateSelect: showTemplateSelect(); return;
        case ZYRAlbumGridModel::EditAction::None: return;
    }
}

void ZYRAlbumViewController::showTemplateSelect() {
    // Kept here: the grid leaves selection mode, and empties the selection,
    // when the list closes and the grid appears again.
    editItems_ = model_.uploadMediaModelArray();
    auto chooser = std::make_shared<ZYRVETemplateSelectController>();
    // The answer comes back through templateDidCanceled() or templateDidSelectedTemplate(), and
    // each of them empties editItems_ and enables the edit button again.
    chooser->setTemplateDelegate(std::static_pointer_cast<ZYRAlbumViewController>(self()));
    chooser->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    if (UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad) {
        // The pad shows it over the grid, and the edit button waits for its answer.
        chooser->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
        if (auto edit = editButton()) edit->setEnabled(false);
    }
    present(chooser, true);
}

void ZYRAlbumViewController::templateDidCanceled() {
    // The kept items would otherwise stay alive, and be taken for the choice, until the next time
    // the list is opened.
    editItems_.clear();
    if (auto edit = editButton()) edit->setEnabled(true);
}

void ZYRAlbumViewController::templateDidSelectedTemplate(const std::shared_ptr<ZYRVETemplateModel>& model) {
    ZYR_ASSERT_MAIN_THREAD();
    if (auto edit = editButton()) edit->setEnabled(true);
    // Moved into a local list and the member emptied before anything is presented, so a second
    // answer finds no items and opens no second editor.
    Resources items(editItems_.begin(), editItems_.end());
    editItems_.clear();
    if (items.empty()) return;
    const auto& make = editEntry().editor;
    // A factory that has been set takes the place of the built-in editor. It may return null, and
    // then nothing is presented.
    std::shared_ptr<ui::ViewController> editor =
        make ? make(std::move(items), model)
             : ZYRVEViewController::initVEWithResource(std::move(items), model, ZYRAlbumTransfer::writeVideo);
    if (editor) present(editor, true);
}

// ---- Contents

void ZYRAlbumViewController::updateAllContents() {
    // The grid is emptied at once and stays so until the manager's notification brings the groups.
    // styleViewDic_ is left alone, so marks and progress return with their items.
    contentArray_.clear();
    reloadGrid();
    ZYRAlbumContentManager::sharedInstance()->updateAllContents();
}

// Unlike updateAllContents(), this keeps the present groups on show while the manager works.
void ZYRAlbumViewController::updateContentWithTypeFlag(int flag) {
    ZYRAlbumContentManager::sharedInstance()->updateGroupWithTypeFlag(flag);
}

void ZYRAlbumViewController::albumContentUpdateNotification(const std::any& object) {
    // Other objects sent under the same notification name are ignored here, so they cost no
    // reload.
    if (!ZYRAlbumGridModel::isContentChange(object)) return;
    // All the data source methods read contentArray_, so a new value must be followed by a reload;
    // otherwise the grid would go on asking with index paths of the old groups.
    contentArray_ = ZYRAlbumContentManager::sharedInstance()->copyAllGroups();
    reloadGrid();
}

// A conversion is not carried on in the background; the user has to start it again after coming
// back.
void ZYRAlbumViewController::appDidEnterBackground() { cancelConversion(); }

// Photos and videos may have been added or removed while the app was away, so everything is read
// again.
void ZYRAlbumViewController::appWillEnterForeGround() { updateAllContents(); }

void ZYRAlbumViewController::reloadGrid() {
    if (auto grid = albumCollectionView()) grid->reloadData();
}

// ---- The grid

int ZYRAlbumViewController::numberOfSectionsInCollectionView(ui::CollectionView&) {
    return static_cast<int>(contentArray_.size());
}

int ZYRAlbumViewController::collectionViewNumberOfItemsInSection(ui::CollectionView&, int section) {
    // A section outside the array counts as empty, so a question asked with an outdated index
    // reads nothing out of range.
    if (section < 0 || section >= static_cast<int>(contentArray_.size())) return 0;
    return static_cast<int>(contentArray_[std::size_t(section)]->groupContentsArray().size());
}

std::shared_ptr<ui::CollectionViewCell> ZYRAlbumViewController::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& grid, const ui::IndexPath& ip) {
    auto cell = grid.dequeueReusableCell(ZYRAlbumCollectionViewCell::kReuseIdentifier, ip);
    auto albumCell = std::dynamic_pointer_cast<ZYRAlbumCollectionViewCell>(cell);
    if (!albumCell) return cell;
    // A dequeued cell may still hold the item it showed before. Emptying it first means that the
    // early returns below hand back a blank cell and not an old picture.
    albumCell->updateContent(nullptr);
    if (ip.section < 0 || ip.section >= static_cast<int>(contentArray_.size())) return cell;
    const auto& items = contentArray_[std::size_t(ip.section)]->groupContentsArray();
    if (ip.item() < 0 || ip.item() >= static_cast<int>(items.size())) return cell;
    // The cell gets the view kept for the item, not a fresh one, which is how its selection mark
    // and progress ring come back after scrolling.
    albumCell->updateContent(styleViewFor(items[std::size_t(ip.item())]));
    albumCell->initAlbumUploadView();
    return cell;
}

std::shared_ptr<ui::CollectionReusableView> ZYRAlbumViewController::collectionViewViewForSupplementaryElementOfKind(
    ui::CollectionView& grid, const std::string& kind, const ui::IndexPath& ip) {
    auto view = grid.dequeueReusableSupplementaryView(kind, ZYRAlbumHeaderView::kReuseIdentifier, ip);
    auto header = std::dynamic_pointer_cast<ZYRAlbumHeaderView>(view);
    // The title is set only for a header of the expected class and a section that exists; the
    // dequeued view is returned in either case.
    if (header && ip.section >= 0 && ip.section < static_cast<int>(contentArray_.size())) {
        if (auto label = header->timeLabel()) label->setText(contentArray_[std::size_t(ip.section)]->groupTitle());
        header->setBackgroundColor(ui::Color::clear());
    }
    return view;
}

// This and the two spacing methods below ignore the section and depend on the screen type alone,
// so sections are laid out alike.
ui::EdgeInsets ZYRAlbumViewController::collectionViewInsetForSectionAtIndex(ui::CollectionView&,
                                                                            ui::CollectionViewFlowLayout&, int) {
    return ZYRAlbumGridModel::sectionInset(UIDeviceZYRUIKit::currentScreen());
}

double ZYRAlbumViewController::collectionViewMinimumLineSpacingForSectionAtIndex(ui::CollectionView&,
                                                                                 ui::CollectionViewFlowLayout&, int) {
    return ZYRAlbumGridModel::itemSpacing(UIDeviceZYRUIKit::currentScreen());
}

double ZYRAlbumViewController::collectionViewMinimumInteritemSpacingForSectionAtIndex(ui::CollectionView&,
                                                                                      ui::CollectionViewFlowLayout&,
                                                                                      int) {
    return ZYRAlbumGridModel::itemSpacing(UIDeviceZYRUIKit::currentScreen());
}

// Only looks up and creates nothing: null means the item has not been shown yet, and callers then
// have no mark or progress to change.
ZYRAlbumStyleViewPtr ZYRAlbumViewController::styleViewForURL(const std::string& url) const {
    auto it = styleViewDic_.find(url);
    return it == styleViewDic_.end() ? nullptr : it->second;
}

ZYRAlbumStyleViewPtr ZYRAlbumViewController::styleViewFor(const ZYRAlbumModelPtr& item) {
    if (!item) return nullptr;
    // This inserts an empty entry for a new URL, and kept refers to that entry, so the assignment
    // below also stores the view.
    auto& kept = styleViewDic_[item->contentUrl()];
    if (!kept) {
        kept = ZYRView::create<ZYRAlbumStyleView>();
        if (!kept) {
            // Removes the empty entry so that the next request tries again. The reference is dead
            // from here on, hence the literal null in the return.
            styleViewDic_.erase(item->contentUrl());
            return nullptr;
        }
        // The model and the delegate are set only on creation; later requests for the same URL get
        // the view as it stands. The view holds its delegate weakly, so the dictionary does not
        // keep the page alive.
        kept->setContentModel(item);
        kept->setDelegate(std::static_pointer_cast<ZYRAlbumViewController>(self()));
    }
    return kept;
}

// ---- Taps on items

void ZYRAlbumViewController::touchDownOnZYRAlbumStyleView(ZYRAlbumStyleView& view) {
    ZYR_ASSERT_MAIN_THREAD();
    auto item = view.contentModel();
    if (!item) return;
    // Tested before edit mode, so a tap on a recording leads to its dialog even during selection
    // and does not select it.
    if (item->contentTypeEnum() == ZYRAlbumContentTypeVideoPool) {
        tapOnVideoPoolModel(item);
        return;
    }
    if (model_.editMode()) {
        // The mark follows the model's answer, not the tap, so an item the model does not take
        // stays unmarked.
        view.setSelectedState(model_.toggleSelection(item) ? 1 : 0);
        updatedUploadModelArray();
        return;
    }
    openPreview(item);
}

void ZYRAlbumViewController::openPreview(const ZYRAlbumModelPtr& item) {
    analytics::logEvent(item->contentTypeEnum() == ZYRAlbumContentTypePhoto ? kZYRAlbumSelectPhotoEvent
                                                                            : kZYRAlbumSelectVideoEvent);
    // The preview is made in viewDidLoad(), so there is none before that.
    if (!preview_) return;
    auto center = userCenterOf(*this);
    if (center) center->hideBottomTabBarView(true);
    // The preview covers the whole user centre when there is one. With a home button override, or
    // without a centre, it stays inside this page's own view.
    std::shared_ptr<ui::View> host = homeButtonActionOverride_ || !center ? view() : center->userCenterView();
    auto& page = preview_->view();
    // Attached only when the host has changed. It goes in hidden, so that the transition at the
    // end has something to reveal.
    if (host && page->superview() != host) {
        page->setHidden(true);
        page->setFrame(host->bounds());
        page->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        host->addSubview(page);
    }
    std::vector<ZYRAlbumModelPtr> items;
    // The preview pages through the tapped item's own section only. If the item is no longer in
    // any group, the list stays empty.
    if (auto section = ZYRAlbumGridModel::sectionIndexOf(contentArray_, *item))
        items = contentArray_[*section]->groupContentsArray();
    // The list has to be in place before the switch, which looks for the tapped item's page.
    preview_->updateScrollViewDataSourceWithArray(std::move(items));
    preview_->switchToSpecificPagePhotoModel(item);
    preview_->setUserCenterController(userCenterController());
    preview_->setAlbumVC(std::static_pointer_cast<ZYRAlbumViewController>(self()));
    std::weak_ptr<ZYRAlbumPreviewImageViewController> weakPreview = preview_;
    // The bars are left to the transition's callback, which holds the preview weakly because the
    // page may be gone by then.
    setHidden(*page, false, ZYRPopTransitionScale, [weakPreview] {
        if (auto p = weakPreview.lock()) p->showBarViewsWhenEnter();
    });
}

// ---- Recordings

void ZYRAlbumViewController::tapOnVideoPoolModel(const ZYRAlbumModelPtr& recording) {
    if (!recording) return;
    const std::string message = ZYRAlbumGridModel::recordingMessage(*recording);
    const auto tap = model_.tapOnVideoPoolModel(recording);
    // While a conversion is running the model can answer that the tap ends it, and then no dialog
    // is shown.
    if (tap == ZYRAlbumGridModel::RecordingTap::CancelConversion) {
        cancelConversion();
        return;
    }
    std::vector<std::string> buttons;
    if (tap == ZYRAlbumGridModel::RecordingTap::ConvertOrDelete) buttons.push_back(ui::localizedString("video_pool_convert"));
    buttons.push_back(ui::localizedString("video_pool_delete"));
    alert_ = std::make_shared<ui::AlertView>(
        ui::localizedString("video_pool_choose_title"), message,
        std::static_pointer_cast<ZYRAlbumViewController>(self()), ui::localizedString("video_pool_choose_cancel"),
        std::move(buttons));
    // The tag has to match the button list. Delete is the second added button when Convert is
    // there and the first when it is not, so the index alone does not tell dialogResult() which
    // was pressed.
    alert_->setTag(tap == ZYRAlbumGridModel::RecordingTap::ConvertOrDelete ? ZYRAlbumGridModel::kConvertOrDeleteTag
                                                                           : ZYRAlbumGridModel::kDeleteOnlyTag);
    alert_->show();
}

// Only the recording dialog reports here; the error alerts are made without a delegate.
void ZYRAlbumViewController::alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) {
    switch (model_.dialogResult(alertView.tag(), buttonIndex)) {
        case ZYRAlbumGridModel::DialogAction::Convert: convertChosenVideoPool(); break;
        case ZYRAlbumGridModel::DialogAction::Delete: deleteChosenVideoPool(); break;
        case ZYRAlbumGridModel::DialogAction::None: break;
    }
}

void ZYRAlbumViewController::convertChosenVideoPool() {
    const auto item = model_.choosedVideoPool();
    // One conversion at a time: onConvertTask_, onConvertStyleView_ and conversionID_ have room
    // for a single run.
    if (!item || model_.isConverting()) return;
    onConvertStyleView_ = styleViewForURL(item->contentUrl());
    // Marks the reports of this run. If the counter stood at 4 this run is 5; ending it makes the
    // counter 6, and a late report that carries 5 no longer matches.
    const int id = ++conversionID_;
    std::weak_ptr<ZYRAlbumViewController> weak = std::static_pointer_cast<ZYRAlbumViewController>(self());
    // Comes before the call because a report may arrive while the call is still running. Marked
    // afterwards, a conversion that had already ended would count as running.
    model_.conversionStarted(item->contentUrl());
    auto task = VideoPoolWriter::instance()->convertVideoPoolFile(
        item->contentUrl(), [weak, id](std::int32_t state, float progress, const fnd::OptionalError& error,
                                       const std::string&) {
            auto me = weak.lock();
            if (me && me->conversionID_ == id) me->conversionReport(state, progress, error);
        });
    // Such a report has been through forgetConversion(), so storing the task now would bring back
    // a finished run.
    if (conversionID_ != id) return;  // already ended by a report
    if (task) {
        onConvertTask_ = std::move(task);
        return;
    }
    // No task and no final report means that the conversion did not start: the ring is hidden, the
    // state is cleared and an error without details is shown.
    if (onConvertStyleView_) onConvertStyleView_->setProgress(-1);
    forgetConversion();
    videoPoolErrorAction(std::nullopt);
}

void ZYRAlbumViewController::deleteChosenVideoPool() {
    // A local copy, so the recording stays valid whatever happens to the model's choice during the
    // removal and the refresh.
    const auto item = model_.choosedVideoPool();
    if (!item) return;
    VideoPoolWriter::instance()->removeVideoPoolFile(item->contentUrl());
    updateContentWithTypeFlag(ZYRAlbumGridModel::kDeleteRefreshFlag);
    model_.forgetChoosedVideoPool();
}

// Acts on what the model makes of a report. The progress must be set before forgetConversion(),
// which lets go of the style view, and the refresh comes last, when the run is already closed. A
// refresh flag of 0 asks for none.
void ZYRAlbumViewController::conversionReport(std::int32_t state, float progress, const fnd::OptionalError& error) {
    const auto outcome = ZYRAlbumGridModel::progressReport(state, progress, error);
    if (outcome.showError) videoPoolErrorAction(error);
    if (outcome.progress && onConvertStyleView_) onConvertStyleView_->setProgress(*outcome.progress);
    if (outcome.ended) forgetConversion();
    if (outcome.refreshFlag) updateContentWithTypeFlag(outcome.refreshFlag);
}

// Does nothing without a conversion, so the ways out of the page can call it freely.
void ZYRAlbumViewController::cancelConversion() {
    if (!onConvertTask_ && !model_.isConverting()) return;
    // Kept in a local because forgetConversion() drops the member. The run is closed before
    // cancel(), so a report raised by the cancel finds a newer conversionID_ and neither shows an
    // error nor touches the ring.
    auto task = onConvertTask_;
    if (onConvertStyleView_) onConvertStyleView_->setProgress(-1);
    forgetConversion();
    if (task) task->cancel();
}

void ZYRAlbumViewController::forgetConversion() {
    // Moving the counter on is what shuts out the ended run's remaining reports; the resets below
    // would not stop them.
    ++conversionID_;
    onConvertTask_.reset();
    onConvertStyleView_.reset();
    model_.conversionEnded();
}

// An empty error is allowed, as when a conversion does not start; convertErrorMessage() picks the
// text for both cases.
void ZYRAlbumViewController::videoPoolErrorAction(const fnd::OptionalError& error) {
    alert_ = std::make_shared<ui::AlertView>(ui::localizedString("album_convert_error_title"),
                                             ZYRAlbumGridModel::convertErrorMessage(error),
                                             std::weak_ptr<ui::AlertViewDelegate>(),
                                             ui::localizedString("album_convert_error_done"));
    alert_->show();
}

void ZYRAlbumViewController::youkuUploadFailed(const fnd::Dictionary& failure) {
    // A failure without a "desc" entry gives an alert with a title and an empty message.
    alert_ = std::make_shared<ui::AlertView>(ui::localizedString("youku_uploadFailed"), failure.find("desc") ? failure.find("desc")->toString() : std::string(),
                                             std::weak_ptr<ui::AlertViewDelegate>(),
                                             ui::localizedString("OK"));
    alert_->show();
    auto provider = ZYRAlbumSharing::provider();
    auto youku = provider ? provider->uploadClient(ZYRVideoSite::Youku) : nullptr;
    // The provider, the client and the overlay can each be absent; the alert above and the reload
    // below happen regardless.
    if (auto overlay = youku ? youku->videoUploadView() : nullptr) overlay->setUploadState(2);
    reloadGrid();
}
