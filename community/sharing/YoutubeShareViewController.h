#pragma once
// The first video site's share form, built in code: the pilot signs in
// there (a stored sign-in, else the web sign-in page) and describes the film
// before it is uploaded: title, description, tags, a category from the
// site's categories document and the privacy; the signed-in account at the
// bottom, with a way to sign out. Publishing hands everything to the upload
// client and closes the form; the album then shows the upload. The
// categories document comes from outside: read under the XML limits, its
// texts taken as plain text. Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "community/sharing/ZYRShareFormParts.h"
#include "fnd/Data.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Observation.h"
#include "ui/AlertView.h"
#include "ui/PickerView.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

namespace net {
class Task;
}
namespace ui {
class ActivityIndicatorView;
class BarButtonItem;
class Toolbar;
}  // namespace ui
class ZYRYoutubeAuthentication;
class ZYRYoutubeService;
class ZYRYoutubeSignInViewController;

// The site's namespace of the categories document ("yt:assignable").
inline constexpr const char* kZYRYoutubeSchemaNamespace = "http://gdata.youtube.example/schemas/2007";

class CancelUploadDelegate {
public:
    virtual ~CancelUploadDelegate() = default;
    virtual void cancelUpload() = 0;
};

class YoutubeShareViewController : public ui::ViewController,
                                   public ui::AlertViewDelegate,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public ui::PickerViewDataSource,
                                   public ui::PickerViewDelegate,
                                   public CancelUploadDelegate,
                                   public ZYRShareFormViews {
public:
    // Alert tags.
    enum : int { kAlertSignOut = 100, kAlertSignIn = 101, kAlertAuthFailed = 102, kAlertNotAvailable = 103 };
    enum Section : int { kSectionProperties = 0, kSectionTags = 1, kSectionCategory = 2, kSectionPrivacy = 3,
                         kSectionAccount = 4 };
    static constexpr double kPickerRaiseSeconds = 0.3;
    static constexpr double kPickerToolbarHeight = 44;
    // The categories document: its reply's most bytes are the XML reader's.
    static constexpr double kCategoriesTimeout = 30;

    YoutubeShareViewController();
    ~YoutubeShareViewController() override;
    std::string className() const override { return "YoutubeShareViewController"; }

    // "%.1f" of the size and its unit: divided by 1024 while at least 1024, at most five times.
    static std::string fileSizeText(std::uint64_t bytes);
    // The shared service object (one for the life of the application).
    static std::shared_ptr<ZYRYoutubeService> youTubeService();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void cancelUpload() override;
    void cancelAction();
    void publishAction();
    void doSignin();
    void fetchStandardCategories();
    void hideKeyboard();

    // The state the form shows (tests).
    const std::shared_ptr<ui::PickerView>& pickerView() const { return pickerView_; }
    const std::shared_ptr<ui::View>& pickerWrapperView() const { return pickerWrapperView_; }
    const std::shared_ptr<ui::Toolbar>& pickerToolbar() const { return pickerToolbar_; }
    const std::shared_ptr<ui::ActivityIndicatorView>& spinner() const { return spinner_; }
    std::shared_ptr<ui::BarButtonItem> publishButton() const;
    int accessControl() const { return accessControl_; }
    const std::string& category() const { return category_; }
    const std::string& categoryKey() const { return category_key_; }
    const std::vector<std::string>& labelList() const { return labelList_; }
    const std::vector<std::string>& termList() const { return termList_; }
    bool bShowCategory() const { return bShowCategory_; }
    bool bDismiss() const { return bDismiss_; }
    const std::string& userEmail() const { return userEmail_; }
    const std::shared_ptr<ZYRYoutubeAuthentication>& auth() const { return auth_; }

    // The categories reply (also tests): an error or a document that does
    // not read gives "youtube_not_available"; nothing after the form closed.
    void categoryFetcherFinishedWithData(const fnd::Data& data, const fnd::OptionalError& error);
    void touchControllerFinishedWithAuth(std::shared_ptr<ZYRYoutubeAuthentication> auth,
                                         const fnd::OptionalError& error);

    // ui::AlertViewDelegate
    void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) override;
    // ui::TableViewDataSource
    int numberOfSectionsInTableView(ui::TableView&) override { return 5; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    // ui::TableViewDelegate
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewDidHighlightRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewDidUnhighlightRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    // ui::PickerView*
    int numberOfComponentsInPickerView(ui::PickerView&) override { return 1; }
    int numberOfRowsInComponent(ui::PickerView&, int) override { return static_cast<int>(labelList_.size()); }
    std::string titleForRow(ui::PickerView&, int row, int component) override;
    void didSelectRow(ui::PickerView&, int row, int component) override;

    void showCategoryPicker();
    void hideCategoryPicker();

private:
    class DescriptionDelegate;
    std::shared_ptr<YoutubeShareViewController> selfForm();
    void closeForm();
    void dismissPresenting();
    void signedIn(const std::shared_ptr<ZYRYoutubeAuthentication>& auth);
    void showAlert(const std::string& title, const std::string& message, const std::string& cancel,
                   std::vector<std::string> others, int tag);
    void observeKeyboard();
    void buildHeader();
    void buildPicker();
    void buildInputs();
    // A keyboard bar: previous and next as flagged (a change goes to the
    // handler with the segment), done hides the keyboard.
    std::shared_ptr<ui::Toolbar> createActionBar(bool previousEnabled, bool nextEnabled,
                                                 std::function<void(int)> handler);
    std::shared_ptr<ui::Toolbar> createActionBarPicker();

    std::shared_ptr<DescriptionDelegate> descDelegate_;
    std::shared_ptr<ui::View> pickerWrapperView_;
    std::shared_ptr<ui::PickerView> pickerView_;
    std::shared_ptr<ui::Toolbar> pickerToolbar_;
    std::shared_ptr<ui::ActivityIndicatorView> spinner_;
    std::shared_ptr<ui::BarButtonItem> publishItem_;
    std::shared_ptr<ZYRYoutubeAuthentication> auth_;
    std::shared_ptr<net::Task> categoriesTask_;
    std::vector<std::string> labelList_, termList_;
    std::string category_, category_key_, userEmail_;
    int accessControl_ = 0;
    bool bShowCategory_ = false;
    bool bDismiss_ = false;
    bool observingKeyboard_ = false;
    std::vector<fnd::Observation> keyboardObservers_;
};
