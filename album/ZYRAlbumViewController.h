#pragma once
// The local album: a grid of the album's items in sections (recordings, the
// moments album, the import album) as the content manager delivers them.
// A tap opens an item in the preview, or in selection mode marks it for the
// share sheet; a tap on a recording offers to convert it into a film (the
// progress on its item view) or to delete it. One tab of the user centre;
// the flight screen presents it too, with its own home action. With the
// edit entry on (--album-edit) its edit button opens the editor's screens on
// the selected videos. It wires; ZYRAlbumGridModel decides. Main thread.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRTabBarViewController.h"
#include "album/ZYRAlbumGridModel.h"
#include "album/ZYRAlbumStyleView.h"
#include "editor/ZYRVEInResource.h"
#include "editor/ZYRVETemplateSelectDelegate.h"
#include "fnd/Observation.h"
#include "media/ZYRAlbumContentManager.h"
#include "ui/AlertView.h"
#include "ui/CollectionView.h"

namespace ui {
class ActivityIndicatorView;
class Button;
class Label;
}  // namespace ui
class ZYRAlbumCollectionView;
class ZYRAlbumPreviewImageViewController;
class ZYRAlbumSiteActivity;
class ZYRVETemplateModel;
class VideoPoolConverter;

class ZYRAlbumViewController : public ZYRTabBarViewController,
                               public ui::CollectionViewDataSource,
                               public ui::CollectionViewDelegate,
                               public ZYRAlbumStyleViewDelegate,
                               public ui::AlertViewDelegate,
                               public ZYRVETemplateSelectDelegate {
public:
    using Action = std::function<void()>;
    using Resources = std::vector<std::shared_ptr<ZYRVEInResource>>;
    // What opens on one selected video (the quick-clip screen, set by its
    // owner; none: nothing opens).
    using QuickClipOpener = std::function<void(ZYRAlbumViewController& album, const ZYRAlbumModelPtr& video)>;
    // The editor for the selection and the chosen template (null: none).
    using EditorFactory = std::function<std::shared_ptr<ui::ViewController>(
        Resources items, std::shared_ptr<ZYRVETemplateModel> chosen)>;
    static constexpr const char* kStoryboardIdentifier = "ZYRAlbumViewController";

    ZYRAlbumViewController();
    ~ZYRAlbumViewController() override;
    std::string className() const override { return "ZYRAlbumViewController"; }
    // The user centre's storyboard of a screen type ("_iPad", "_iPhone6+", "_iPhone6", else "_iPhone5").
    static std::string storyboardName(ui::ScreenType type);
    // From the storyboard of the current screen (a plain one, logged, when it cannot be).
    static std::shared_ptr<ZYRAlbumViewController> instantiate();

    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void controllerWillRemoved() override;
    bool hasOwnNavigationBar() const override { return true; }

    // Runs in place of the return to the user centre; the back-label button takes the home button's place.
    void setHomeButtonActionOverride(Action action);
    void backButtonAction();
    void beginSelectItemsAction();
    void cancelSelectItemsAction();
    void shareButtonAction();
    // Process-wide, for every grid made after: the edit button shows
    // (--album-edit). Off, the grid keeps it hidden.
    static void setEditEntryEnabled(bool enabled);
    static bool editEntryEnabled();
    static void setQuickClipOpener(QuickClipOpener opener);
    // Null: the video editor, saving its film through ZYRAlbumTransfer::writeVideo
    // (tests put their own screen in its place).
    static void setEditorFactory(EditorFactory factory);
    // One video: the quick clip; two or more videos and no photo: the
    // template list, then the editor; anything else: nothing.
    void editButtonAction();
    void showTemplateSelect();
    // The template list's answer.
    void templateDidSelectedTemplate(const std::shared_ptr<ZYRVETemplateModel>& model) override;
    void templateDidCanceled() override;

    void updateAllContents();
    void updateContentWithTypeFlag(int flag);
    void albumContentUpdateNotification(const std::any& object);
    void appDidEnterBackground();
    void appWillEnterForeGround();

    // Item views.
    void touchDownOnZYRAlbumStyleView(ZYRAlbumStyleView& view) override;
    void tapOnVideoPoolModel(const ZYRAlbumModelPtr& recording);
    void videoPoolErrorAction(const fnd::OptionalError& error);
    void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) override;

    // The grid.
    int numberOfSectionsInCollectionView(ui::CollectionView&) override;
    int collectionViewNumberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(ui::CollectionView&,
                                                                                 const ui::IndexPath& ip) override;
    std::shared_ptr<ui::CollectionReusableView> collectionViewViewForSupplementaryElementOfKind(
        ui::CollectionView&, const std::string& kind, const ui::IndexPath& ip) override;
    ui::EdgeInsets collectionViewInsetForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&,
                                                        int section) override;
    double collectionViewMinimumLineSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&,
                                                             int section) override;
    double collectionViewMinimumInteritemSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&,
                                                                  int section) override;

    const ZYRAlbumGridModel& model() const { return model_; }
    const std::vector<ZYRAlbumContentGroupPtr>& contentArray() const { return contentArray_; }
    // The item view kept for a content URL, or none.
    ZYRAlbumStyleViewPtr styleViewForURL(const std::string& url) const;
    const std::shared_ptr<ZYRAlbumPreviewImageViewController>& previewImageViewController() const { return preview_; }
    const std::shared_ptr<VideoPoolConverter>& onConvertTask() const { return onConvertTask_; }
    ZYRAlbumStyleViewPtr onConvertStyleView() const { return onConvertStyleView_; }
    const std::shared_ptr<ZYRAlbumSiteActivity>& youkuActivity() const { return youkuActivity_; }
    const std::shared_ptr<ZYRAlbumSiteActivity>& youtubeActivity() const { return youtubeActivity_; }

    std::shared_ptr<ZYRAlbumCollectionView> albumCollectionView() const { return albumCollectionView_.lock(); }
    std::shared_ptr<ui::View> loadingView() const { return loadingView_.lock(); }
    std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::Button> homeButton() const { return homeButton_.lock(); }
    std::shared_ptr<ui::Button> backLabelButton() const { return backLabelButton_.lock(); }
    std::shared_ptr<ui::View> onSelectControlView() const { return onSelectControlView_.lock(); }
    std::shared_ptr<ui::View> shareSyncButtonsView() const { return shareSyncButtonsView_.lock(); }
    std::shared_ptr<ui::Button> selectItemsButton() const { return selectItemsButton_.lock(); }
    std::shared_ptr<ui::Button> cancelSelectItemsButton() const { return cancelSelectItemsButton_.lock(); }
    std::shared_ptr<ui::View> editButtonsView() const { return editButtonsView_.lock(); }
    std::shared_ptr<ui::Button> editButton() const { return editButton_.lock(); }
    std::shared_ptr<ui::Button> shareButton() const { return shareButton_.lock(); }

private:
    void initUI();
    void setHomeButtonReplace();
    void setSelectionMode(bool on);
    void cleanupSelection();
    void updatedUploadModelArray();
    void openPreview(const ZYRAlbumModelPtr& item);
    ZYRAlbumStyleViewPtr styleViewFor(const ZYRAlbumModelPtr& item);
    void convertChosenVideoPool();
    void deleteChosenVideoPool();
    void conversionReport(std::int32_t state, float progress, const fnd::OptionalError& error);
    // Stops a running conversion without a message; its progress goes.
    void cancelConversion();
    void forgetConversion();
    void youkuUploadFailed(const fnd::Dictionary& failure);
    void reloadGrid();

    ZYRAlbumGridModel model_;
    // The videos the template list was opened for.
    std::vector<ZYRAlbumModelPtr> editItems_;
    std::vector<ZYRAlbumContentGroupPtr> contentArray_;
    std::map<std::string, ZYRAlbumStyleViewPtr> styleViewDic_;
    std::shared_ptr<ZYRAlbumPreviewImageViewController> preview_;
    std::shared_ptr<ZYRAlbumSiteActivity> youkuActivity_, youtubeActivity_;
    Action homeButtonActionOverride_;
    std::shared_ptr<VideoPoolConverter> onConvertTask_;
    ZYRAlbumStyleViewPtr onConvertStyleView_;
    int conversionID_ = 0;  // a report of an earlier conversion is ignored
    std::shared_ptr<ui::AlertView> alert_;
    fnd::Observation background_, foreground_, contentChanged_;

    std::weak_ptr<ZYRAlbumCollectionView> albumCollectionView_;
    std::weak_ptr<ui::View> loadingView_;
    std::weak_ptr<ui::ActivityIndicatorView> loadingActivityIndicator_;
    std::weak_ptr<ui::Label> titleLabel_;
    std::weak_ptr<ui::Button> homeButton_, backLabelButton_;
    std::weak_ptr<ui::View> onSelectControlView_, shareSyncButtonsView_, editButtonsView_;
    std::weak_ptr<ui::Button> sdCardButton_, selectItemsButton_, cancelSelectItemsButton_, editButton_, shareButton_;
    std::weak_ptr<ui::View> topNavBarBGView_, topNavBarView_;
};
