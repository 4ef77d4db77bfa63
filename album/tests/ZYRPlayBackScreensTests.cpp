// The playback screen against the camera's pushes: the overlay per mode,
// the card's states, the dialog, the progress titles per download state,
// the back button during a download, the slave controller, the watchdog and
// the waiting view; and the album's home override.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRIndicatorView.h"
#include "ZYRWidget/ZYRProgressView.h"
#include "ZYRWidget/ZYRWaitingView.h"
#include "album/ZYRAlbumViewController.h"
#include "album/tests/AlbumScreenTestSupport.h"
#include "album/ZYRPlayBackController.h"
#include "album/ZYRPlaybackErrorView.h"
#include "album/tests/PlaybackScreenTestSupport.h"
#include "analytics/Analytics.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "fnd/NotificationCenter.h"
#include "fnd/Value.h"
#include "remote/ZYRRCLogic.h"
#include "ui/Button.h"
#include "ui/Gestures.h"
#include "ui/ImageView.h"
#include "ui/Window.h"
#include "ui/Label.h"
#include "ui/Slider.h"
#include "ui/Strings.h"
#include "video/VideoPreviewer.h"
#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"

namespace {

using playback_testing::PlaybackScreenTest;

// Shows the whole playback screen in a window, feeds it what the camera, the link and the
// downloader would report, and reads the views afterwards. takePlaybackParam brings the mode, the
// counts and the marks, takeCameraStatus the work mode and the card state, and
// downloaderChangeState the progress of a download. The controller keeps earlier input, so the
// order of calls matters and some tests send the same push twice on purpose. What the screen asks
// of the camera is read from the fixture's cameraModeWrites and downloadRoutings, and
// linkConnected and remoteConnected set the two links.
class PlayBackScreenTest : public PlaybackScreenTest {
protected:
    // A downloader in the given state with its counts, as it reports to the screen.
    std::shared_ptr<ZYRPlayBackDownloader> downloaderIn(std::uint32_t state, int need = 1) {
        // The controller did not start this downloader; the tests change its state and pass it to
        // downloaderChangeState themselves.
        auto d = ZYRPlayBackDownloader::create();
        d->setNeedDownloadCount(need);
        d->setState(state);
        return d;
    }
    std::string processTitle(ZYRPlayBackController& vc) { return vc.processView()->infoTitleLabel()->text(); }
};

TEST_F(PlayBackScreenTest, EachModeShowsItsOverlay) {
    auto vc = showPlayback();
    // Before the first push the single view is already the overlay on show.
    EXPECT_FALSE(vc->singleView()->isHidden());
    EXPECT_TRUE(vc->multipleView()->isHidden());
    EXPECT_TRUE(vc->videoView()->isHidden());
    EXPECT_TRUE(vc->deleteView()->isHidden());
    EXPECT_TRUE(vc->processView()->isHidden());
    struct Case {
        unsigned mode, fileType;
        bool single, grid, video;
    };
    for (const Case& c : std::vector<Case>{{0, 1, true, false, false}, {1, 1, true, false, false},
                                           {2, 2, false, false, true}, {3, 2, false, false, true},
                                           {4, 1, false, true, false}, {5, 1, false, true, false}}) {
        SCOPED_TRACE(c.mode);
        vc->takePlaybackParam(push(c.mode, 10, 3, c.fileType));
        EXPECT_EQ(!vc->singleView()->isHidden(), c.single);
        EXPECT_EQ(!vc->multipleView()->isHidden(), c.grid);
        EXPECT_EQ(!vc->videoView()->isHidden(), c.video);
        EXPECT_TRUE(vc->errorView()->isHidden());
        EXPECT_EQ(vc->playBackModeType(), static_cast<int>(c.mode));
    }
    // The view types follow the mode.
    vc->takePlaybackParam(push(0, 10, 3, 2));
    EXPECT_EQ(vc->singleView()->type(), ZYRPlaybackSingleView::TypeVideo);
    EXPECT_FALSE(vc->singleView()->startPlayButton()->isHidden());
    vc->takePlaybackParam(push(1));
    EXPECT_EQ(vc->singleView()->type(), ZYRPlaybackSingleView::TypeZoomed);
    vc->takePlaybackParam(push(4));
    EXPECT_EQ(vc->multipleView()->type(), ZYRPlaybackMultipleView::TypeSelecting);
    vc->takePlaybackParam(push(3));
    EXPECT_EQ(vc->videoView()->type(), ZYRPlaybackVideoView::TypePaused);
}

TEST_F(PlayBackScreenTest, TheSingleViewsLabelsAndTheGridsCounts) {
    auto vc = showPlayback();
    auto p = push(1, 12, 3);
    p.zoomRatio = 150;
    p.downloadedMark = 1;
    vc->takePlaybackParam(p);
    auto single = vc->singleView();
    EXPECT_EQ(single->indexLabel()->text(), "3/12");
    EXPECT_EQ(single->zoomLabel()->text(), "x1.50");
    // In the single view each file is a page: 12 pages, and file 3 is page 2 because pages count
    // from 0.
    EXPECT_EQ(single->indicatorView()->pageCount(), 12u);
    EXPECT_EQ(single->indicatorView()->currentCount(), 2u);
    EXPECT_EQ(single->currentImageIndex(), 3);
    // The downloaded mark reads the previous push (the stored copy).
    EXPECT_TRUE(single->downloadFlagImageView()->isHidden());
    vc->takePlaybackParam(p);
    EXPECT_FALSE(single->downloadFlagImageView()->isHidden());

    p = push(4, 17, 9);
    p.photoNum = 12;
    p.videoNum = 5;
    p.selectedNum = 3;
    vc->takePlaybackParam(p);
    auto grid = vc->multipleView();
    EXPECT_EQ(grid->photoNumLabel()->text(), "12");
    EXPECT_EQ(grid->videoNumLabel()->text(), "5");
    EXPECT_EQ(grid->selectedItemLabel()->text(), "3 " + ui::localizedString("playback_multiple_items") + " " +
                                                     ui::localizedString("playback_multiple_selected"));
    // The same paging as gridPages(9, 17): eight files a page, with file 9 first on the second
    // one.
    EXPECT_EQ(grid->indicatorView()->pageCount(), 3u);
    EXPECT_EQ(grid->indicatorView()->currentCount(), 1u);
    EXPECT_TRUE(grid->deleteButton()->isEnabled());
    EXPECT_FALSE(grid->selectAllPhotoButton()->isSelected());
    p.selectedNum = 0;
    vc->takePlaybackParam(p);
    // Nothing is selected, so neither deleting nor downloading has anything to work on and both
    // buttons are switched off.
    EXPECT_FALSE(grid->deleteButton()->isEnabled());
    EXPECT_FALSE(grid->downloadButton()->isEnabled());
    p.selectedNum = 17;
    p.isSelectAll = 1;
    vc->takePlaybackParam(p);
    EXPECT_TRUE(grid->selectAllPhotoButton()->isSelected());
    // All files include those on the page, so this one push selects both buttons.
    EXPECT_TRUE(grid->selectAllInPageButton()->isSelected());
}

TEST_F(PlayBackScreenTest, VideoTimeAndTheSliderFollowingTheCamera) {
    auto vc = showPlayback();
    auto p = push(2, 10, 1, 2);
    p.totalLifeTime = 3725;
    p.currentTime = 65;
    p.progress = 40;
    vc->takePlaybackParam(p);
    auto video = vc->videoView();
    EXPECT_EQ(video->videoTimeLabel()->text(), "00:01:05/01:02:05");
    // The slider is read after settling, so that a movement still under way is not caught halfway.
    settle();
    // The slider follows the camera's progress in percent and not the clock: 65 s of 3725 s would
    // be under 2.
    EXPECT_EQ(video->videoSlider()->value(), 40);
    // The pilot holds the slider: the camera's progress does not move it.
    video->sliderTouchBegan();
    p.progress = 60;
    vc->takePlaybackParam(p);
    settle();
    EXPECT_EQ(video->videoSlider()->value(), 40);
    // When the camera reaches the slider's value it may follow again at once.
    p.progress = 40;
    vc->takePlaybackParam(p);
    // The lock is off here without a release, because the reported 40 equals the value the slider
    // was held at.
    EXPECT_TRUE(video->canSliderValueUpdate());
    // Released: 0.5 s later it follows.
    video->sliderTouchBegan();
    video->sliderTouchEnded();
    // 0.4 s is inside the half second of waiting; the 0.2 s after it make 0.6 s, which is past it.
    step(0.4);
    EXPECT_FALSE(video->canSliderValueUpdate());
    step(0.2);
    EXPECT_TRUE(video->canSliderValueUpdate());
    p.progress = 70;
    vc->takePlaybackParam(p);
    settle();
    EXPECT_EQ(video->videoSlider()->value(), 70);
}

TEST_F(PlayBackScreenTest, CardStatesShowTheErrorView) {
    auto vc = showPlayback();
    vc->takePlaybackParam(push(0));
    struct Case {
        int state;
        std::optional<std::string> key;
    };
    for (const Case& c : std::vector<Case>{{1, "playback_error_type_no_sdcard"},
                                           {2, "playback_error_type_sdcard_broken"},
                                           {10, "playback_error_type_sdcard_broken"},
                                           {12, "playback_error_type_sdcard_broken"}}) {
        SCOPED_TRACE(c.state);
        vc->takePlaybackParam(push(0));
        // The status alone brings up the error view; no push has to follow it.
        vc->takeCameraStatus({2, c.state});
        EXPECT_FALSE(vc->errorView()->isHidden());
        EXPECT_EQ(vc->errorView()->errorLabel()->text(), ui::localizedString(*c.key));
        EXPECT_TRUE(vc->singleView()->isHidden() && vc->multipleView()->isHidden() && vc->videoView()->isHidden());
        // The pushes keep the error view while the card is in error.
        vc->takePlaybackParam(push(5));
        EXPECT_FALSE(vc->errorView()->isHidden());
        EXPECT_TRUE(vc->multipleView()->isHidden());
    }
    // Write-protected (3) is no error: the next push shows the overlay again.
    vc->takeCameraStatus({2, 3});
    vc->takePlaybackParam(push(0));
    EXPECT_TRUE(vc->errorView()->isHidden());
    EXPECT_FALSE(vc->singleView()->isHidden());
    // The status pair is work mode first, card state second.
    EXPECT_EQ(vc->workMode(), 2);
    EXPECT_EQ(vc->sdcardState(), 3);
}

TEST_F(PlayBackScreenTest, AnEmptyCardShowsItsTextAndClearsTheIndex) {
    auto vc = showPlayback();
    vc->takePlaybackParam(push(0, 4, 2));
    // The dialog is opened while there are files, so that the empty push has something to close.
    vc->singleView()->deleteAction();
    EXPECT_FALSE(vc->deleteView()->isHidden());
    // A file count of 0 is what marks the card as empty; no card error is reported in this test.
    vc->takePlaybackParam(push(0, 0, 0));
    EXPECT_FALSE(vc->errorView()->isHidden());
    EXPECT_EQ(vc->errorView()->errorLabel()->text(), ui::localizedString("playback_error_type_empty_sdcard"));
    EXPECT_EQ(vc->singleView()->indexLabel()->text(), "0/0");
    EXPECT_TRUE(vc->singleView()->isHidden());
    EXPECT_TRUE(vc->deleteView()->isHidden());
    // The index text is rebuilt from the push after the clearing: it reads no file.
    EXPECT_EQ(vc->singleView()->currentImageIndex(), 0);
}

TEST_F(PlayBackScreenTest, DialogTypesTextsAndClosing) {
    // The sink is created before the screen so that it is there to record the taps.
    analytics::RecordingSink events;
    auto vc = showPlayback();
    vc->takePlaybackParam(push(0, 4, 2));
    auto dialog = vc->deleteView();
    EXPECT_EQ(dialog->confirmDeleteButton()->currentTitle(), ui::localizedString("playback_delete_yes"));
    EXPECT_EQ(dialog->cancelDeleteButton()->currentTitle(), ui::localizedString("playback_delete_no"));
    struct Case {
        // The actions below hold references to the two view pointers, so the table must not
        // outlive them.
        std::function<void()> open;
        int type;
        const char* key;
    };
    auto single = vc->singleView();
    auto grid = vc->multipleView();
    // The delete dialog also serves the downloads, as types 2 and 3. The grid's actions are called
    // directly although mode 0 hides the grid, since just the dialog's type and title matter here.
    const std::vector<Case> cases = {
        {[&] { single->deleteAction(); }, 0, "playback_delete_single_title"},
        {[&] { grid->deleteAction(); }, 1, "playback_delete_multiple_title"},
        {[&] { single->downloadAction(); }, 2, "playback_download_singleFile_title"},
        {[&] { grid->downloadAction(); }, 3, "playback_download_multipleFile_title"},
    };
    for (const auto& c : cases) {
        c.open();
        EXPECT_FALSE(dialog->isHidden()) << c.key;
        EXPECT_EQ(dialog->type(), c.type);
        EXPECT_EQ(dialog->titleView()->text(), ui::localizedString(c.key));
        // The dialog has to close before the next case; left open, it would pass that case's check
        // without having been opened by it.
        dialog->cancelAction();
        EXPECT_TRUE(dialog->isHidden());
    }
    // Another value stores the type and keeps the title.
    dialog->setType(9);
    // The title expected here is the one from the last case of the loop.
    EXPECT_EQ(dialog->titleView()->text(), ui::localizedString("playback_download_multipleFile_title"));
    // Back (a tap outside the box) closes it too; a new file count closes it.
    single->deleteAction();
    dialog->backAction();
    EXPECT_TRUE(dialog->isHidden());
    single->deleteAction();
    // The count goes from 4 to 3 while mode and index stay the same, so the count is what closes
    // the dialog.
    vc->takePlaybackParam(push(0, 3, 2));
    EXPECT_TRUE(dialog->isHidden());
    // The video and browsing-grid modes close it too.
    single->deleteAction();
    // The count stays at 3 this time, so the change of mode is what closes it.
    vc->takePlaybackParam(push(2, 3, 2, 2));
    EXPECT_TRUE(dialog->isHidden());
    std::vector<std::string> names;
    for (const auto& e : events.events()) names.push_back(e.name);
    // The names are searched for rather than compared as a list, so other events may be recorded
    // between them.
    EXPECT_NE(std::find(names.begin(), names.end(), "FPV_PlayBackView_DeleteAlertView_Button_CancelDelete"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "FPV_PlayBackView_DeleteAlertView_Button_Back"), names.end());
}

TEST_F(PlayBackScreenTest, ConfirmingADownloadStartsASessionOnlyFromAStartableState) {
    auto vc = showPlayback();
    auto p = push(4, 20, 1);
    p.selectedNum = 5;
    // Sent twice so that the controller's stored copy of the push holds the five selected files
    // too.
    vc->takePlaybackParam(p);
    vc->takePlaybackParam(p);
    vc->multipleView()->downloadAction();
    vc->deleteView()->confirmAction();
    EXPECT_TRUE(vc->deleteView()->isHidden());
    ASSERT_TRUE(vc->downloader());
    EXPECT_EQ(vc->downloader()->needDownloadCount(), 5);
    // The delegate points at a base class part, whose address can differ from the controller's
    // own, so the controller is cast before the two are compared.
    EXPECT_EQ(vc->downloader()->delegate().get(), static_cast<ZYRPlayBackDownloaderDelegate*>(vc.get()));
    // A session under way is left alone.
    for (std::uint32_t busy : {1u, 2u, 3u}) {
        vc->downloader()->setState(busy);
        // The 9 is a marker: a session started again would overwrite it with the 5 selected files.
        vc->downloader()->setNeedDownloadCount(9);
        vc->multipleView()->downloadAction();
        vc->deleteView()->confirmAction();
        EXPECT_EQ(vc->downloader()->needDownloadCount(), 9) << busy;
        EXPECT_EQ(vc->downloader()->state(), busy);
    }
    // A failed one is reused for the shown file.
    vc->downloader()->setState(PlayBackDownloaderStateFailed);
    vc->takePlaybackParam(push(0, 20, 1));
    vc->singleView()->downloadAction();
    vc->deleteView()->confirmAction();
    // The marker 9 has given way to 1, the shown file, which proves that a session was started
    // from the failed state.
    EXPECT_EQ(vc->downloader()->needDownloadCount(), 1);
}

TEST_F(PlayBackScreenTest, ProgressTitlesPerDownloaderState) {
    auto vc = showPlayback();
    auto process = vc->processView();
    auto d = downloaderIn(PlayBackDownloaderStateWaitingMode);
    vc->downloaderChangeState(*d);
    EXPECT_FALSE(process->isHidden());
    EXPECT_EQ(processTitle(*vc), ui::localizedString("download_initizalize"));
    // The bar is set to its start before any data comes.
    EXPECT_EQ(process->process(), 0.0f);
    d->setState(PlayBackDownloaderStateReceiving);
    vc->downloaderChangeState(*d);
    // A download of one file uses the singular text, and the file under way counts as number 1
    // although none is done yet.
    EXPECT_EQ(processTitle(*vc), ui::localizedString("download_downloading_file") + " 1/1 0.0%");
    // From here the screen waits for the normal picture, which is what holds the back button
    // during a download.
    EXPECT_TRUE(vc->isWaitingNormalViedoFlag());
    // A second downloader that needs 3 files: the count in the title comes from the downloader
    // passed in.
    d = downloaderIn(PlayBackDownloaderStateReceiving, 3);
    vc->downloaderChangeState(*d);
    EXPECT_EQ(processTitle(*vc), ui::localizedString("download_downloading_files") + " 1/3 0.0%");
    // 2, 4 and 6 change nothing.
    for (std::uint32_t s : {2u, 4u, 6u}) {
        d->setState(s);
        vc->downloaderChangeState(*d);
        EXPECT_EQ(processTitle(*vc), ui::localizedString("download_downloading_files") + " 1/3 0.0%");
    }
    d->setState(PlayBackDownloaderStateIdle);
    vc->downloaderChangeState(*d);
    EXPECT_EQ(processTitle(*vc), ui::localizedString("download_initizalize"));
    // A failure stays on screen; the completion hides the view and keeps it closed.
    d->setState(PlayBackDownloaderStateFailed);
    vc->downloaderChangeState(*d);
    EXPECT_EQ(processTitle(*vc), ui::localizedString("download_failed"));
    EXPECT_FALSE(process->isHidden());
    d->setState(PlayBackDownloaderStateFinished);
    vc->downloaderChangeState(*d);
    EXPECT_EQ(processTitle(*vc), ui::localizedString("download_completed"));
    // The title and the full bar are set even though the same report hides the view.
    EXPECT_EQ(process->process(), 1.0f);
    EXPECT_TRUE(process->isHidden());
    // This flag stops the next push from opening the view again while the camera is still in
    // download mode.
    EXPECT_TRUE(vc->selfShowProcessFlag());
}

TEST_F(PlayBackScreenTest, TheCamerasDownloadModeOpensTheProgressUnlessThePilotClosedIt) {
    auto vc = showPlayback();
    // No downloader is on the screen, so the view opens from the camera's work mode alone.
    vc->takeCameraStatus({6, 0});
    vc->takePlaybackParam(push(0));
    auto process = vc->processView();
    EXPECT_FALSE(process->isHidden());
    EXPECT_FALSE(process->showsMessage());
    EXPECT_EQ(processTitle(*vc), ui::localizedString("download_initizalize"));
    // Closed by the pilot: the camera is asked back to playback and the view stays closed.
    tap(*process->closeButton());
    EXPECT_TRUE(process->isHidden());
    EXPECT_EQ(cameraModeWrites, (std::vector<std::uint8_t>{2}));
    // The camera still reports work mode 6 at this point; without the memory of the pilot's close
    // this push would open the view again.
    vc->takePlaybackParam(push(0));
    EXPECT_TRUE(process->isHidden());
    // Once the camera is back in playback, a new download mode opens it again.
    vc->takeCameraStatus({2, 0});
    vc->takePlaybackParam(push(0));
    vc->takeCameraStatus({6, 0});
    vc->takePlaybackParam(push(0));
    EXPECT_FALSE(process->isHidden());
}

TEST_F(PlayBackScreenTest, TheBackButtonWaitsForThePictureDuringADownload) {
    struct Case {
        // Three different events end the wait for the picture, and each has to do it alone, or the
        // pilot could be left with a dead back button.
        const char* what;
        std::function<void()> bringBack;
    };
    const std::vector<Case> cases = {
        {"picture back", [] {
             fnd::NotificationCenter::defaultCenter().post(kVideoPreviewEventNotification,
                                                           fnd::Value(static_cast<unsigned>(VideoPreviewerEventResumeReady)));
         }},
        {"link broken", [] {
             // The link posts on its own thread.
             std::thread link([] { fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationBroken); });
             // The thread is joined so that the post has been made before the test goes on; the
             // step after it gives the screen time to take the event in.
             link.join();
         }},
        {"background", [] { fnd::NotificationCenter::defaultCenter().post(fnd::kApplicationDidEnterBackgroundNotification); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new screen for each case, so that a flag cleared in one does not help the next.
        auto vc = showPlayback();
        vc->takeCameraStatus({6, 0});
        auto d = downloaderIn(PlayBackDownloaderStateReceiving);
        vc->downloaderChangeState(*d);
        vc->takePlaybackParam(push(0));
        // The camera is in download mode and data has come, so leaving is blocked and the single
        // view is hidden until the picture returns.
        EXPECT_FALSE(vc->backButton()->isEnabled());
        EXPECT_TRUE(vc->singleView()->isHidden());
        // Picture lost (0) or first picture (1) is not enough.
        fnd::NotificationCenter::defaultCenter().post(kVideoPreviewEventNotification, fnd::Value(1u));
        step(0.01);
        // A push applies the flag, so the button is read after one: it must still be disabled
        // here.
        vc->takePlaybackParam(push(0));
        EXPECT_FALSE(vc->backButton()->isEnabled());
        c.bringBack();
        step(0.01);
        EXPECT_FALSE(vc->isWaitingNormalViedoFlag());
        // The camera is still in work mode 6. The button comes back because the flag is clear and
        // not because the download mode has ended.
        vc->takePlaybackParam(push(0));
        EXPECT_TRUE(vc->backButton()->isEnabled());
        EXPECT_FALSE(vc->singleView()->isHidden());
    }
}

TEST_F(PlayBackScreenTest, TheLinkBreakingPutsTheSingleViewOutOfReach) {
    auto vc = showPlayback();
    auto p = push(0, 4, 2);
    p.downloadedMark = 1;
    // Pushed twice because the downloaded mark is read from the push before.
    vc->takePlaybackParam(p);
    vc->takePlaybackParam(p);
    EXPECT_FALSE(vc->singleView()->downloadFlagImageView()->isHidden());
    fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationBroken);
    step(0.01);
    auto single = vc->singleView();
    // Without the link the camera cannot follow a zoom or a swipe, so the view gets a type of its
    // own in which these are switched off.
    EXPECT_EQ(single->type(), ZYRPlaybackSingleView::TypeLinkLost);
    EXPECT_FALSE(single->zoomInButton()->isEnabled());
    EXPECT_FALSE(single->leftSwipeGesture()->isEnabled());
    EXPECT_TRUE(single->downloadFlagImageView()->isHidden());
    // A controller that is gone hears nothing.
    std::weak_ptr<ZYRPlayBackController> weak = vc;
    // The window lets go of the old controller here and the test drops its own pointer next; both
    // have to go before the posts below mean anything.
    show(std::make_shared<ui::ViewController>());
    vc.reset();
    // The posts come after the last known owner is gone: an observer still registered would be
    // called for a controller that no longer exists.
    fnd::NotificationCenter::defaultCenter().post(ZYRServiceNotificationBroken);
    fnd::NotificationCenter::defaultCenter().post(kVideoPreviewEventNotification, fnd::Value(2u));
    step(0.01);
    // Expired also proves that no observer or timer holds a strong pointer to the controller.
    EXPECT_TRUE(weak.expired());
}

TEST_F(PlayBackScreenTest, ASlaveControllerShowsTheMastersMessageAndNoDownloads) {
    // 1 is the slave's role, the same number that processFor takes.
    ZYRRCLogic::sharedInstance()->setRcType(1);
    auto vc = showPlayback();
    vc->takeCameraStatus({6, 0});
    vc->takePlaybackParam(push(0));
    auto process = vc->processView();
    EXPECT_FALSE(process->isHidden());
    EXPECT_TRUE(process->showsMessage());
    EXPECT_EQ(process->messageLabel()->text(), ui::localizedString("download_master_downloading"));
    // The download belongs to the master, so a slave gets no button to close it.
    EXPECT_TRUE(process->closeButton()->isHidden());
    EXPECT_TRUE(vc->singleView()->downloadButton()->isHidden());
    vc->takePlaybackParam(push(4));
    EXPECT_TRUE(vc->multipleView()->downloadButton()->isHidden());
    // The watchdog leaves the master's download alone.
    step(4.1);
    EXPECT_TRUE(cameraModeWrites.empty());
    EXPECT_TRUE(downloadRoutings.empty());
    // Back in playback: the message goes.
    vc->takeCameraStatus({2, 0});
    vc->takePlaybackParam(push(0));
    EXPECT_TRUE(process->isHidden());
    // The form goes back to progress as well, so the master's message is not left in the hidden
    // view.
    EXPECT_FALSE(process->showsMessage());
    // Without the remote controller's link the view is left as it is.
    remoteConnected = false;
    vc->takeCameraStatus({6, 0});
    vc->takePlaybackParam(push(0));
    // The view was hidden before the link went. In download mode a linked slave would show the
    // message, so hidden means that the view was not touched.
    EXPECT_TRUE(process->isHidden());
}

TEST_F(PlayBackScreenTest, TheWatchdogReturnsACameraLeftInDownloadMode) {
    auto vc = showPlayback();
    EXPECT_TRUE(vc->watchDogRunning());
    // Just past the first round, which finds no download mode to end. The steps of 2.0 s that
    // follow each take in one more round.
    step(2.1);
    EXPECT_TRUE(cameraModeWrites.empty());
    vc->takeCameraStatus({6, 0});
    step(2.0);
    EXPECT_EQ(cameraModeWrites, (std::vector<std::uint8_t>{2}));
    // Ending the mode takes two things: writing work mode 2 to the camera and switching the
    // download routing off.
    EXPECT_EQ(downloadRoutings, (std::vector<bool>{false}));
    // A download under way is left alone; a finished one is ended and dropped.
    cameraModeWrites.clear();
    vc->singleView()->downloadAction();
    vc->deleteView()->confirmAction();
    ASSERT_TRUE(vc->downloader());
    // The camera still reports work mode 6, so the running session is what holds the watchdog
    // back.
    vc->downloader()->setState(PlayBackDownloaderStateReceiving);
    step(2.0);
    EXPECT_TRUE(cameraModeWrites.empty());
    vc->downloader()->setState(PlayBackDownloaderStateFinished);
    step(2.0);
    EXPECT_EQ(cameraModeWrites, (std::vector<std::uint8_t>{2}));
    // The finished downloader is let go in the same round, so a later download starts without it.
    EXPECT_FALSE(vc->downloader());
    // Stopped when the screen first disappears, and not started again.
    show(std::make_shared<ui::ViewController>());
    EXPECT_FALSE(vc->watchDogRunning());
    cameraModeWrites.clear();
    // Two rounds' time with work mode 6 still reported: a running watchdog would have written by
    // now.
    step(4.0);
    EXPECT_TRUE(cameraModeWrites.empty());
}

TEST_F(PlayBackScreenTest, TheBusyCameraShowsTheWaitingView) {
    auto vc = showPlayback();
    auto p = push(0);
    p.busyState = 2;
    vc->takePlaybackParam(p);
    EXPECT_FALSE(vc->waitingView()->isHidden());
    // The field is not a plain yes or no: 1 hides the waiting view although it is not 0, and 2
    // shows it.
    p.busyState = 1;
    vc->takePlaybackParam(p);
    EXPECT_TRUE(vc->waitingView()->isHidden());
}

TEST_F(PlayBackScreenTest, TheGridInSelectionAsksForTheTutorial) {
    // Built by hand instead of through showPlayback, so that the hook is in place before the
    // screen is shown.
    auto vc = std::make_shared<ZYRPlayBackController>();
    std::vector<int> types;
    // The controller is captured by reference. A copied shared_ptr stored in the controller's own
    // hook would keep it alive for good.
    vc->setPlaybackTutorialHook([&](ui::View& view, int type) {
        EXPECT_EQ(&view, vc->view().get());
        types.push_back(type);
    });
    show(vc);
    vc->takePlaybackParam(push(5));
    vc->takePlaybackParam(push(4));
    // The browsing grid, mode 5, asks for nothing; the one entry comes from mode 4.
    EXPECT_EQ(types, (std::vector<int>{2}));
}

TEST_F(PlayBackScreenTest, BackWithoutTheLinkRunsTheOwnersBlock) {
    analytics::RecordingSink events;
    std::vector<bool> enables;
    auto observer = fnd::NotificationCenter::defaultCenter().addObserver(
        kEnableSpotMeteringNotification, [&](const fnd::Notification& note) {
            const fnd::Value* v = note.objectAs<fnd::Value>();
            // A post that carries no value is recorded as false, so it would fail the comparison
            // below instead of going unseen.
            enables.push_back(v && v->toBool(false));
        });
    auto vc = showPlayback();
    int backs = 0, albums = 0;
    vc->setBackButtonAction([&] { ++backs; });
    vc->setShowAlbumAction([&] { ++albums; });
    // The link is down in this test until it is set further below, so back cannot be left to the
    // camera.
    vc->takePlaybackParam(push(2, 3, 1, 2));
    tap(*vc->backButton());
    EXPECT_EQ(backs, 1);
    // Leaving also posts that spot metering may be used again, once and with the value true.
    EXPECT_EQ(enables, (std::vector<bool>{true}));
    // Checked first, because back() on an empty list is undefined.
    ASSERT_FALSE(events.events().empty());
    EXPECT_EQ(events.events().back().name, "FPV_PlayBackView_Button_Back");
    // The album buttons of the single view and the grid open the album.
    vc->takePlaybackParam(push(0));
    tap(*vc->singleView()->albumButton());
    // Mode 0 hides the grid, so its action is called directly instead of tapped; both routes end
    // in the same block.
    vc->multipleView()->albumAction();
    EXPECT_EQ(albums, 2);
    // With the link the camera is asked instead.
    linkConnected = true;
    vc->backAction();
    // The count stays at 1: with the link up the owner's block is not run, even from the same
    // button.
    EXPECT_EQ(backs, 1);
}

TEST_F(PlayBackScreenTest, TheLayoutFitsEveryPhoneScreen) {
    for (auto type : {ui::ScreenType::IPhone4, ui::ScreenType::IPhone5, ui::ScreenType::IPhone6,
                      ui::ScreenType::IPhone6Plus, ui::ScreenType::IPad}) {
        setScreenType(type);
        auto vc = showPlayback();
        vc->takePlaybackParam(push(0, 8, 2));
        // Frames are valid after a layout pass, so one is made after each push before anything is
        // measured.
        layout();
        const ui::Rect screen = window().bounds();
        auto single = vc->singleView();
        SCOPED_TRACE(static_cast<int>(type));
        // The bottom bar's buttons stay on screen and apart.
        std::vector<ui::Rect> frames;
        for (const auto& b : {single->enterMultipleButton(), single->zoomOutButton(), single->zoomInButton(),
                              single->downloadButton(), single->albumButton()}) {
            // The frames are taken in window coordinates, so buttons from different parent views
            // can be compared with each other and with the screen.
            const ui::Rect f = frameInWindow(*b);
            EXPECT_TRUE(screen.contains(f)) << b->className();
            // A button is compared with the ones already collected, so every pair is checked once.
            for (const auto& other : frames) EXPECT_FALSE(f.intersects(other));
            frames.push_back(f);
        }
        // The back button and the index label belong to different views, so neither layout alone
        // keeps them apart.
        EXPECT_FALSE(frameInWindow(*vc->backButton()).intersects(frameInWindow(*single->indexLabel())));
        vc->takePlaybackParam(push(4, 8, 2));
        layout();
        auto grid = vc->multipleView();
        // The single view's buttons are hidden by now, and the grid's may lie where they were.
        frames.clear();
        for (const auto& b : {grid->selectAllInPageButton(), grid->selectAllPhotoButton(), grid->deleteButton(),
                              grid->downloadButton()}) {
            const ui::Rect f = frameInWindow(*b);
            EXPECT_TRUE(screen.contains(f));
            for (const auto& other : frames) EXPECT_FALSE(f.intersects(other));
            frames.push_back(f);
        }
        EXPECT_FALSE(frameInWindow(*grid->selectedItemLabel()).intersects(frameInWindow(*grid->photoNumLabel())));
        // The picture is written for one screen size, so the other rounds do not write it again.
        if (type == ui::ScreenType::IPhone6) writeScreenshot("playback_grid");
    }
}

TEST_F(PlayBackScreenTest, TheAlbumsHomeOverrideTakesTheBackButton) {
    auto album = std::make_shared<ZYRAlbumViewController>();
    // The fake counts the calls that would leave for home, so the test can see where a back action
    // went.
    auto center = std::make_shared<album_testing::FakeAlbumUserCenter>();
    album->setUserCenterController(center);
    int overrides = 0;
    show(album);
    ASSERT_NE(album->editButtonsView(), nullptr);
    ASSERT_NE(album->shareSyncButtonsView(), nullptr);
    auto home = album->homeButton();
    auto back = album->backLabelButton();
    EXPECT_FALSE(home->isHidden());
    EXPECT_TRUE(back->isHidden());
    album->backButtonAction();
    // Without an override the back action goes to the user center.
    EXPECT_EQ(center->backHomes, 1);
    // The override swaps the two buttons: the home button hides, and homeButton() hands out the
    // back button in its place.
    album->setHomeButtonActionOverride([&] { ++overrides; });
    EXPECT_TRUE(home->isHidden());
    EXPECT_FALSE(back->isHidden());
    EXPECT_EQ(album->homeButton(), back);
    tap(*back);
    EXPECT_EQ(overrides, 1);
    // Still 1: the override replaces the way home and does not run in addition to it.
    EXPECT_EQ(center->backHomes, 1);
}

}  // namespace

namespace {

// The pictures of the user guide's playback page: the screen in its main states.
TEST_F(PlayBackScreenTest, GuidePictures) {
    // One screen is carried through all the pictures, so each state builds on the one before and
    // the order of the steps matters.
    auto vc = showPlayback();
    vc->view()->setBackgroundColor(ui::Color::fromHexString("#33414B"));
    auto p = push(0, 12, 3);
    p.downloadedMark = 1;
    vc->takePlaybackParam(p);
    // The second push brings out the downloaded mark, which is read from the stored first one.
    vc->takePlaybackParam(p);
    // Settled before each picture, so that no overlay is caught in the middle of an animation.
    settle();
    writeGalleryPicture(*render(), "playback-single.png", "ZYR_PLAYBACK_SINGLE_PICTURE");
    p = push(4, 17, 9);
    p.selectedNum = 2;
    p.photoNum = 12;
    p.videoNum = 5;
    vc->takePlaybackParam(p);
    settle();
    writeGalleryPicture(*render(), "playback-grid.png", "ZYR_PLAYBACK_GRID_PICTURE");
    // The dialog is opened over the grid with two files selected, so the picture shows the
    // question for several files.
    vc->multipleView()->deleteAction();
    settle();
    writeGalleryPicture(*render(), "playback-dialog.png", "ZYR_PLAYBACK_DIALOG_PICTURE");
    // Closed before the next state; mode 3 would hide the dialog as well.
    vc->deleteView()->cancelAction();
    p = push(3, 17, 9, 2);
    p.totalLifeTime = 3725;
    p.currentTime = 65;
    p.progress = 30;
    vc->takePlaybackParam(p);
    linkConnected = true;
    vc->videoView()->showClipCollection();
    // The clip is put together by hand, so no snapshot has to be asked for and answered. From 20
    // to 35 it is 15 long, the length clipRange gives.
    auto clip = std::make_shared<ZYRVEClipModel>();
    clip->setClipStartTime(20);
    clip->setClipEndTime(35);
    auto thumbnail = std::make_shared<ZYRVESingleThumbnail>();
    // A plain 64 by 36 image has the 16:9 shape of the video and looks the same on every run.
    thumbnail->setImage(ui::Image::solid(ui::Color(0.3, 0.5, 0.7, 1), {64, 36}));
    clip->setThumbnails({thumbnail});
    vc->videoView()->clipCollectionView()->addClip(clip, false, {});
    settle();
    writeGalleryPicture(*render(), "playback-video.png", "ZYR_PLAYBACK_VIDEO_PICTURE");
    auto d = ZYRPlayBackDownloader::create();
    d->setNeedDownloadCount(2);
    // The waiting report comes first because it shows the view; the receiving report then puts in
    // the title, 1/2 at 0.0%.
    d->setState(PlayBackDownloaderStateWaitingMode);
    vc->downloaderChangeState(*d);
    d->setState(PlayBackDownloaderStateReceiving);
    vc->downloaderChangeState(*d);
    settle();
    writeGalleryPicture(*render(), "playback-download.png", "ZYR_PLAYBACK_DOWNLOAD_PICTURE");
    // Card state 1 is no card. It comes last because a card error keeps the overlays hidden for as
    // long as it lasts.
    vc->takeCameraStatus({2, 1});
    settle();
    writeGalleryPicture(*render(), "playback-nocard.png", "ZYR_PLAYBACK_NOCARD_PICTURE");
}

}  // namespace
