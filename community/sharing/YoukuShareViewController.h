#pragma once
// The form in which the pilot describes a film for the second video site:
// title, description, tags and who may see it, built in code. It makes sure
// the pilot is signed in there (through the sign-in page), offers signing
// out, and on Publish fills the client's upload record, starts the copy of
// the film and closes; the upload starts only when the copy succeeded, else
// the client's failure block hears "share_copy_failed". The share activity
// presents it in a navigation controller. Main thread.

#include <memory>
#include <string>
#include <vector>

#include "community/sharing/ZYRShareFormParts.h"
#include "community/sharing/ZYRYoukuAuthorizationViewController.h"
#include "fnd/NotificationCenter.h"
#include "ui/AlertView.h"
#include "ui/TableView.h"
#include "ui/TextView.h"
#include "ui/ViewController.h"

namespace ui {
class BarButtonItem;
class Toolbar;
}  // namespace ui

class YoukuShareViewController : public ui::ViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public ui::TextViewDelegate,
                                 public ui::AlertViewDelegate,
                                 public ZYRYoukuAuthorizationViewControllerDelegate,
                                 public ZYRShareFormViews {
public:
    // The alerts' tags.
    static constexpr int kLogoutAlertTag = 100;
    static constexpr int kLoginAlertTag = 101;
    static constexpr int kAuthFailAlertTag = 102;
    static constexpr const char* kAuthorizeFailedTitle = "Authorize Youku Failed";
    static constexpr const char* kHeaderImageName = "youku_header.png";

    YoukuShareViewController();
    ~YoukuShareViewController() override;
    std::string className() const override { return "YoukuShareViewController"; }

    const std::string& contentUrl() const { return contentUrl_; }
    void setContentUrl(std::string url) { contentUrl_ = std::move(url); }
    double fileSize() const { return fileSize_; }
    void setFileSize(double size) { fileSize_ = size; }
    int accessControl() const { return accessControl_; }

    // "%@%.1f%s": the text, the size divided by 1024 while at least 1024 (at
    // most five times) and its unit, "B" to "PB".
    static std::string fileSizeText(const std::string& prefix, double bytes);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void doSignin();
    void cancelAction();
    void publishAction();
    // The running upload's cancel (the upload library).
    void cancelUpload();
    void youkuAuthorizeSuccess();
    void youkuAuthorizeFailed();

    const std::shared_ptr<ZYRYoukuAuthorizationViewController>& youkuAuthViewController() const { return authPage_; }
    std::shared_ptr<ui::BarButtonItem> publishItem() const;
    bool observesKeyboard() const { return !keyboardObservations_.empty(); }

    // ZYRYoukuAuthorizationViewControllerDelegate.
    void youkuAuthenticationFinishInViewController(ZYRYoukuAuthorizationViewController& page, bool state) override;
    // Table.
    int numberOfSectionsInTableView(ui::TableView&) override { return 4; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewDidHighlightRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewDidUnhighlightRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    // Text view.
    void textViewDidChange(ui::TextView&) override;
    // Alerts.
    void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) override;

private:
    std::shared_ptr<YoukuShareViewController> me() {
        return std::static_pointer_cast<YoukuShareViewController>(self());
    }
    void setupTableHeaderView();
    std::shared_ptr<ui::Toolbar> makeAccessoryBar(int index, bool previous, bool next);
    void endAllEditing();
    void close();
    void observeKeyboard();
    void showAlert(int tag, const std::string& title, const std::string& message, const std::string& cancel,
                   std::vector<std::string> others);
    void signOut();

    std::string contentUrl_;
    double fileSize_ = 0;
    int accessControl_ = 0;
    std::shared_ptr<ZYRYoukuAuthorizationViewController> authPage_;
    std::shared_ptr<ui::AlertView> alert_;
    std::vector<fnd::Observation> keyboardObservations_;
};
