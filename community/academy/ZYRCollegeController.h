#pragma once
// The academy screen, presented modally from the home screen: one vertically
// scrolling page with the manuals row, the videos row and the flight
// simulator's entry. Manuals download on a tap (asking first on a cellular
// network, once per screen) and open in the PDF reader; videos open in the
// simple web page; the simulator entry checks the aircraft and presents the
// flight screen with its simulator, then counts down when it ends. Content,
// downloads and covers are the content manager's. The controller wires; what
// it decides is in ZYRCollegeModel. Main thread.

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRViewController.h"
#include "community/academy/ZYRCollegeContentView.h"
#include "community/academy/ZYRCollegeDocumentThumbnailView.h"
#include "community/academy/ZYRCollegeVideoThumbnailView.h"
#include "community/academy/ZYRSimulatorEndNotification.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Observation.h"
#include "pdf/ReaderViewController.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"

class ZYROrientationViewController;

// What the simulator entry does to the flight screen's container, which lies
// above this layer: the application installs one (ZYRCollegeController::
// setFlightScreen, on the main thread at start-up). Without one the entry
// stays on the academy.
class ZYRCollegeFlightScreen {
public:
    virtual ~ZYRCollegeFlightScreen() = default;
    // The container from the storyboard of that name, or null.
    virtual std::shared_ptr<ui::ViewController> makeContainer(const std::string& storyboard) = 0;
    // 0: the live view full screen, 1: the ground station (no animation).
    virtual void switchToType(ui::ViewController& container, unsigned type) = 0;
    // The ground station's compass type (setCompassType:).
    virtual void setCompassType(ui::ViewController& container, unsigned type) = 0;
    // The live view turned into the flight simulator (setupSimulator).
    virtual void setupSimulator(ui::ViewController& container) = 0;
};

class ZYRCollegeController : public ZYRViewController,
                             public ZYRCollegeDocumentCellDelegate,
                             public ZYRCollegeVideoCellDelegate,
                             public pdf::ReaderViewControllerDelegate,
                             public ui::ScrollViewDelegate,
                             public ui::AlertViewDelegate {
public:
    // The host the network monitor watches (a setting; the maker's web site).
    static constexpr const char* kMakerWebHostKey = "ZYRMakerWebHost";
    static constexpr const char* kDefaultMakerWebHost = "www.zyr.example";
    // The reader's wrapper allows every orientation.
    static constexpr int kReaderOrientationMask = 30;

    static void setFlightScreen(std::shared_ptr<ZYRCollegeFlightScreen> flightScreen);
    static std::shared_ptr<ZYRCollegeFlightScreen> flightScreen();

    ZYRCollegeController();
    ~ZYRCollegeController() override;
    std::string className() const override { return "ZYRCollegeController"; }
    void registerOutlets(ui::OutletRegistry& registry) override;
    void viewDidLoad() override;
    bool prefersStatusBarHidden() const;

    // ---- Actions
    void homeAction();
    // Asks the manager for a fresh content list.
    void reload();
    void flightSimulatorAction();

    // ---- The lists
    void contentUpdated(const fnd::Notification& note);
    void updateVideo();
    void updateDocument();
    void downloadThumbnail(const std::shared_ptr<ZYRCollegeVideoThumbnailView>& view);
    void cancelDownloadThumbnail(const std::shared_ptr<ZYRCollegeVideoThumbnailView>& view);
    void downloadDoc(const std::shared_ptr<ZYRCollegeDocumentThumbnailView>& view);
    void cancelDownloadDoc(const std::shared_ptr<ZYRCollegeDocumentThumbnailView>& view);
    // True when the reader opened.
    bool openDoc(const std::shared_ptr<ZYRCollegeDocumentThumbnailView>& view);
    // Stops the screen's downloads and the manager's.
    void cancelAllDownload();
    void willEnterBackground();
    void simulatorEnd();

    // ZYRCollegeVideoCellDelegate, ZYRCollegeDocumentCellDelegate
    void tapOnVideo(const std::shared_ptr<ZYRCollegeVideoThumbnailView>& view,
                    const ZYRCollegeContentModelPtr& model) override;
    void tapOnDoc(const std::shared_ptr<ZYRCollegeDocumentThumbnailView>& view,
                  const ZYRCollegeDocumentModelPtr& model) override;
    // pdf::ReaderViewControllerDelegate: closes the reader.
    void readerDidClose(pdf::ReaderViewController& reader) override;
    // ui::ScrollViewDelegate: the top bar's fade.
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    // ui::AlertViewDelegate: the cellular question.
    void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) override;

    // ---- State (tests read it)
    const std::shared_ptr<ZYRCollegeContentView>& contentView() const { return contentView_; }
    const std::vector<std::shared_ptr<ZYRCollegeDocumentThumbnailView>>& docViewList() const { return docViewList_; }
    const std::vector<std::shared_ptr<ZYRCollegeVideoThumbnailView>>& videoViewList() const { return videoViewList_; }
    bool canDownloadIn3G() const { return canDownloadIn3G_; }
    const std::shared_ptr<ZYRCollegeDocumentThumbnailView>& docWaitForDownload() const { return docWaitForDownload_; }
    const std::shared_ptr<pdf::ReaderViewController>& openViewer() const { return openViewer_; }
    const std::shared_ptr<ZYROrientationViewController>& oritationNest() const { return oritationNest_; }
    const std::shared_ptr<ui::Button>& simView() const { return simView_; }
    bool navbarHideStatus() const { return navbarHideStatus_; }
    const std::string& networkHost() const { return networkHost_; }
    // The last alert the screen showed (tests).
    const std::shared_ptr<ui::AlertView>& lastAlert() const { return lastAlert_; }

    std::shared_ptr<ui::View> topbarView() const { return topbarView_.lock(); }
    std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }
    std::shared_ptr<ui::ScrollView> contentScroller() const { return contentScroller_.lock(); }
    std::shared_ptr<ui::View> simulatorEndMask() const { return simulatorEndMask_.lock(); }
    std::shared_ptr<ui::View> simulatorEndBg() const { return simulatorEndBg_.lock(); }
    std::shared_ptr<ui::Label> simulatorEndTitle() const { return simulatorEndTitle_.lock(); }
    std::shared_ptr<ui::Label> simulatorEndLabel() const { return simulatorEndLabel_.lock(); }

private:
    std::weak_ptr<ZYRCollegeController> weakSelf();
    void setupUI();
    void setupDocuments();
    void setupVideos();
    void showAlert(const std::string& titleKey, const std::string& message, const std::string& cancelKey,
                   std::vector<std::string> others = {}, bool delegated = false, int tag = 0);
    void startDownload(const std::shared_ptr<ZYRCollegeDocumentThumbnailView>& view);
    void renderCover(const std::shared_ptr<ZYRCollegeDocumentThumbnailView>& view);
    void countdownStep(int step, int run);

    std::weak_ptr<ui::View> topbarView_;
    std::weak_ptr<ui::Label> titleLabel_;
    std::weak_ptr<ui::ScrollView> contentScroller_;
    std::weak_ptr<ui::View> simulatorEndMask_;
    std::weak_ptr<ui::View> simulatorEndBg_;
    std::weak_ptr<ui::Label> simulatorEndTitle_;
    std::weak_ptr<ui::Label> simulatorEndLabel_;

    std::shared_ptr<ZYRCollegeContentView> contentView_;
    std::vector<std::shared_ptr<ZYRCollegeDocumentThumbnailView>> docViewList_;
    std::vector<std::shared_ptr<ZYRCollegeVideoThumbnailView>> videoViewList_;
    std::string networkHost_;
    bool canDownloadIn3G_ = false;
    std::shared_ptr<ZYRCollegeDocumentThumbnailView> docWaitForDownload_;
    std::shared_ptr<pdf::ReaderViewController> openViewer_;
    std::shared_ptr<ZYROrientationViewController> oritationNest_;
    std::shared_ptr<ui::Button> simView_;
    ui::Point lastScrollerPos_;
    bool navbarHideStatus_ = false;
    int countdownRun_ = 0;  // a newer countdown ends the steps of an older one
    std::shared_ptr<ui::AlertView> lastAlert_;
    // The flight screen while its simulator runs: it dismisses itself from its
    // back button's action, whose later touch handlers still use its views, so
    // it is let go only when its end is heard (on a later turn of the main queue).
    std::shared_ptr<ui::ViewController> flightContainer_;
    fnd::Observation collegeToken_, resignToken_, simulatorEndToken_;
};
