/*
 * Holds the latest playback push, work mode, card state and two download flags as plain members,
 * the kinds of value ZYRPlayBackModel's functions take to choose the overlays, the download panel
 * and the watchdog's answer. One object is delegate to the three overlays, the dialog, the
 * downloader and the panel, and each callback passes its sender. Views are held weakly, while the
 * downloader and the timer are held strongly.
 */
#pragma once
// The camera's playback screen of the flight screen. It lies over the live
// video, in which the camera draws its own playback pictures, and shows the
// overlay the camera's playback push asks for: the single-file view, the
// thumbnail grid or the video controls; or the card's error view. It shows
// the confirmation dialog, the download progress and a waiting view,
// forwards the overlays' actions to the playback logic, drives the media
// download, and returns a camera left in download mode to playback (the 2 s
// watchdog). ZYRPlayBackModel decides; this controller wires. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ZYRWidget/ZYRViewController.h"
#include "album/ZYRPlayBackDeleteAlertView.h"
#include "album/ZYRPlayBackModel.h"
#include "album/ZYRPlaybackDownloadProcessView.h"
#include "album/ZYRPlaybackMultipleView.h"
#include "album/ZYRPlaybackSingleView.h"
#include "album/ZYRPlaybackVideoView.h"
#include "fnd/Observation.h"
#include "media/ZYRPlayBackDownloader.h"
#include "protocol/commands/ZYRCameraRecords.h"

namespace fnd {
class Timer;
}
namespace ui {
class Button;
}
// Names are enough here, because the header uses these types only through smart pointers or a
// reference. A caller of errorView() or waitingView() must include the full class to use the
// result.
class ZYRPlaybackErrorView;
class ZYRWaitingView;
struct ZYRPlaybackCameraStatus;

class ZYRPlayBackController : public ZYRViewController,
                              public ZYRPlayBackSingleViewDelegate,
                              public ZYRPlaybackMultipleViewDelegate,
                              public ZYRPlaybackVideoViewDelegate,
                              public ZYRPlayBackDeleteAlertViewDelegate,
                              public ZYRPlayBackDownloaderDelegate,
                              public ZYRPlaybackDownloadProcessViewDelegate {
public:
    using Action = std::function<void()>;
    // Shows the playback tutorial over the view (the app's tutorial manager; type 2 the grid's selection).
    using TutorialHook = std::function<void(ui::View& view, int type)>;
    static constexpr double kWatchDogSeconds = 2.0;
    static constexpr unsigned kPressDelete = 4, kPressLeaveVideo = 6;

    ZYRPlayBackController();
    ~ZYRPlayBackController() override;
    std::string className() const override { return "ZYRPlayBackController"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

    // ---- The owner's blocks
    void setBackButtonAction(Action action) { backButtonAction_ = std::move(action); }
    void setShowAlbumAction(Action action) { showAlbumAction_ = std::move(action); }
    // The block is empty until the owner sets it, and calling an empty std::function throws
    // std::bad_function_call, so test it first.
    const Action& backButtonAction() const { return backButtonAction_; }
    const Action& showAlbumAction() const { return showAlbumAction_; }
    void setPlaybackTutorialHook(TutorialHook hook) { tutorialHook_ = std::move(hook); }

    // The screen's back button.
    void backAction();
    // The pilot opens the local album from playback.
    void albumAction();

    // ---- What the logic's observers hand in (tests call them too)
    void takePlaybackParam(const PlaybackParamInfo& info);
    void takeCameraStatus(const ZYRPlaybackCameraStatus& status);
    // The model's errorTypeForSdcardState treats 1, 2, 10 and 12 as errors; other values, the
    // initial 0 among them, give no error.
    void setSdcardState(int state);
    // The rule is ZYRPlayBackModel::watchdogResets: a slave is left alone, and an unfinished
    // downloader holds the reset back.
    void handleWatchDog();

    // ---- State
    const PlaybackParamInfo& lastData() const { return lastData_; }
    int playBackModeType() const { return playBackModeType_; }
    int workMode() const { return workMode_; }
    int sdcardState() const { return sdcardState_; }
    // Returns the member itself by reference, so a held reference turns null when the controller
    // drops its downloader. Copy the shared_ptr to keep the object alive.
    const std::shared_ptr<ZYRPlayBackDownloader>& downloader() const { return downloader_; }
    bool selfShowProcessFlag() const { return selfShowProcessFlag_; }
    bool isWaitingNormalViedoFlag() const { return isWaitingNormalViedoFlag_; }
    bool watchDogRunning() const;

    // ---- Views
    std::shared_ptr<ZYRPlaybackSingleView> singleView() const { return singleView_.lock(); }
    // Each view accessor locks a weak handle. Null means the view is gone or was never connected,
    // so test the result at every use.
    std::shared_ptr<ZYRPlaybackMultipleView> multipleView() const { return multipleView_.lock(); }
    std::shared_ptr<ZYRPlaybackVideoView> videoView() const { return videoView_.lock(); }
    std::shared_ptr<ZYRPlayBackDeleteAlertView> deleteView() const { return deleteView_.lock(); }
    std::shared_ptr<ZYRPlaybackErrorView> errorView() const { return errorView_.lock(); }
    std::shared_ptr<ZYRWaitingView> waitingView() const { return waitingView_.lock(); }
    std::shared_ptr<ui::Button> backButton() const { return backButton_.lock(); }
    std::shared_ptr<ZYRPlaybackDownloadProcessView> processView() const { return processView_.lock(); }

    // ---- The overlays' delegates
    void didSingleViewPressVirtualButton(ZYRPlaybackSingleView& view, unsigned code) override;
    void didSingleViewNeedEnsureIsDelete(ZYRPlaybackSingleView& view, bool ensure) override;
    void didSingleViewNeedEnsureDownload(ZYRPlaybackSingleView& view, bool ensure) override;
    void didSingleViewClickAlbum(ZYRPlaybackSingleView& view) override;
    void didMultipleViewDoDeleteAction(ZYRPlaybackMultipleView& view, unsigned type, unsigned index) override;
    void didMultipleViewToViewSinglePhotoAtIndex(ZYRPlaybackMultipleView& view, unsigned index) override;
    void didMultipleViewPressVirtualButton(ZYRPlaybackMultipleView& view, unsigned code) override;
    void didMultipleViewNeedEnsureIsDelete(ZYRPlaybackMultipleView& view, bool ensure) override;
    void didMultipleViewNeedEnsureDownload(ZYRPlaybackMultipleView& view, bool ensure) override;
    void didMultipleViewEnterAlbum(ZYRPlaybackMultipleView& view) override;
    void didVideoViewPressVirtualButton(ZYRPlaybackVideoView& view, unsigned code) override;
    void didVideoViewDoVideoControl(ZYRPlaybackVideoView& view, unsigned type, unsigned value) override;
    // The dialog's callbacks do not say which question was answered. view.type() does, and
    // confirmFor combines it with the current mode to choose between deleting, downloading and
    // nothing.
    void confirmDeleteButtonActionInZYRPlayBackDeleteAlertView(ZYRPlayBackDeleteAlertView& view) override;
    void cancelDeleteButtonActionInZYRPlayBackDeleteAlertView(ZYRPlayBackDeleteAlertView& view) override;
    void backButtonActionInZYRPlayBackDeleteAlertView(ZYRPlayBackDeleteAlertView& view) override;
    // reportFor turns the downloader's state and counts into panel changes. Failed and Finished
    // also ask for the downloader to be dropped, so read what is needed from the argument before
    // the last reference goes.
    void downloaderChangeState(ZYRPlayBackDownloader& downloader) override;
    void processViewDidClickClose(ZYRPlaybackDownloadProcessView& view) override;

private:
    void initObejct();
    void initUI();
    // Types 0 to 3 have titles. The dialog would store any other number but keep its previous
    // title.
    void showDialog(int type);
    void hideDialog();
    void checkSDState();
    // These arguments match the last three of overlaysFor, where a card error outranks everything
    // and a fileCount of 0 outranks the mode.
    void updatePlaybackModeType(unsigned mode, unsigned fileType, unsigned fileCount);
    // The model's formatters count index from 1 and read zoom in hundredths: index 3 of 12 at zoom
    // 150 gives "3/12", zero-based page 2 and "x1.50".
    void updateSingleView(unsigned index, unsigned count, unsigned zoom);
    void updateMultipleView(unsigned index, unsigned count, unsigned photos, unsigned videos, unsigned selected,
                            bool selectAll);
    // Length comes before position here, the reverse of ZYRPlayBackModel::videoTimeText. Both are
    // unsigned, so a swapped pair still compiles.
    void updateVideoTime(unsigned length, unsigned position, unsigned progress);
    void applyProcess(const ZYRPlayBackModel::ProcessDecision& decision);
    void dropDownloader();
    void videoNormalNotification(unsigned event);
    void brokenNotification();
    void handleEnterBackground();
    int role() const;
    bool sdcardError() const;

    PlaybackParamInfo lastData_{};
    int playBackModeType_ = 0;
    // Starts at -1 rather than 0, so the time before a status arrives does not look like work mode
    // 0.
    int workMode_ = -1;
    int sdcardState_ = 0;
    // Null counts as "no download under way" in the watchdog rule, so keeping an old downloader
    // here can change whether the camera is reset.
    std::shared_ptr<ZYRPlayBackDownloader> downloader_;
    // While set, processFor leaves the panel's visibility alone in download mode, so a finished
    // panel does not reopen at the next push. A Finished report asks to set it, and a master's
    // decision outside download mode asks to clear it.
    bool selfShowProcessFlag_ = false;
    // Requested by Receiving reports. For a master, processFor then disables the back button and
    // hides the single view and grid, whatever the work mode, until the flag is cleared.
    bool isWaitingNormalViedoFlag_ = false;
    std::shared_ptr<fnd::Timer> watchDogTimer_;
    Action backButtonAction_;
    Action showAlbumAction_;
    TutorialHook tutorialHook_;

    std::weak_ptr<ZYRPlaybackSingleView> singleView_;
    std::weak_ptr<ZYRPlaybackMultipleView> multipleView_;
    std::weak_ptr<ZYRPlaybackVideoView> videoView_;
    std::weak_ptr<ZYRPlayBackDeleteAlertView> deleteView_;
    std::weak_ptr<ZYRPlaybackErrorView> errorView_;
    std::weak_ptr<ZYRWaitingView> waitingView_;
    std::weak_ptr<ui::Button> backButton_;
    std::weak_ptr<ZYRPlaybackDownloadProcessView> processView_;

    // Members are destroyed in reverse order, so the tokens declared here go before the views'
    // handles and the state above.
    fnd::Observation playbackToken_, statusToken_;
    fnd::Observation videoEventToken_, brokenToken_, backgroundToken_;
};
