/*
 * Runs the camera playback screen. Pushes from ZYRPlaybackLogic bring the playback state and the
 * camera status; ZYRPlayBackModel turns them into decisions, and the controller applies these to
 * the single, grid, video, error and process views. Taps go the other way, as virtual presses,
 * delete actions or a download session, and are judged against lastData_, the record of the last
 * push. Download reports and playback pushes meet in two flags, selfShowProcessFlag_ and
 * isWaitingNormalViedoFlag_, which help decide whether the process view shows. A repeating
 * watchdog timer ends downloads that the model finds out of step with the camera.
 */
#include "album/ZYRPlayBackController.h"

#include <algorithm>

#include "ZYRMidware/ZYRComm/ZYRServiceManager.h"
#include "ZYRWidget/ZYRIndicatorView.h"
#include "ZYRWidget/ZYRUIKitText.h"
#include "ZYRWidget/ZYRWaitingView.h"
#include "album/ZYRPlaybackClasses.h"
#include "album/ZYRPlaybackEnvironment.h"
#include "album/ZYRPlaybackErrorView.h"
#include "analytics/Analytics.h"
#include "flightkit/ZYRFPVLogic.h"
#include "flightkit/ZYRFlightNotifications.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "fnd/ThreadCheck.h"
#include "fnd/Value.h"
#include "media/ZYRPlaybackFileMetaManager.h"
#include "media/ZYRPlaybackLogic.h"
#include "remote/ZYRRCLogic.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Slider.h"
#include "ui/Strings.h"
#include "video/VideoPreviewer.h"

namespace {
template <class T>
void screenSetHidden(const std::shared_ptr<T>& view, bool hidden) {
    // Takes null, so callers can pass an outlet straight in without checking it.
    if (view) view->setHidden(hidden);
}
}  // namespace

ZYRPlayBackController::ZYRPlayBackController() {
    ZYRRegisterPlaybackClasses();
    initWithDefaultNib();
}

ZYRPlayBackController::~ZYRPlayBackController() {
    // The timer's callback holds a bare pointer to this screen, so it must be stopped before the
    // object goes. The downloader may have another owner, hence its delegate is cleared too.
    if (watchDogTimer_) watchDogTimer_->invalidate();
    if (downloader_) downloader_->setDelegate({});
}

void ZYRPlayBackController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("singleView", singleView_);
    outlets.outlet("multipleView", multipleView_);
    outlets.outlet("videoView", videoView_);
    outlets.outlet("deleteView", deleteView_);
    outlets.outlet("errorView", errorView_);
    outlets.outlet("waitingView", waitingView_);
    outlets.outlet("backButton", backButton_);
    outlets.outlet("processView", processView_);
    outlets.action("backAction", [this](ui::Control&, const ui::Event*) { backAction(); });
}

void ZYRPlayBackController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    initObejct();
    initUI();
}

void ZYRPlayBackController::viewDidDisappear(bool animated) {
    ZYRViewController::viewDidDisappear(animated);
    // Stopped once; the screen does not start it again.
    if (watchDogTimer_) watchDogTimer_->invalidate();
    watchDogTimer_.reset();
}

// True from viewDidLoad() until the screen first disappears.
bool ZYRPlayBackController::watchDogRunning() const { return watchDogTimer_ && watchDogTimer_->isValid(); }

// Subscribes to the two pushes and starts the watchdog. The callbacks capture this without owning
// it, so the tokens and the timer are kept as members of the screen.
void ZYRPlayBackController::initObejct() {
    lastData_ = PlaybackParamInfo{};
    auto logic = ZYRPlaybackLogic::sharedInstance();
    playbackToken_ = logic->observePlayback([this](const PlaybackParamInfo& info) { takePlaybackParam(info); });
    statusToken_ = logic->observeCameraStatus([this](const ZYRPlaybackCameraStatus& s) { takeCameraStatus(s); });
    watchDogTimer_ = fnd::Timer::scheduled(kWatchDogSeconds, true, [this](fnd::Timer&) { handleWatchDog(); });
    ZYRPlaybackFileMetaManager::defaultManager();
}

void ZYRPlayBackController::initUI() {
    // shared_from_this() needs a shared_ptr that already owns the controller, so this method
    // cannot be moved into the constructor.
    auto self = std::static_pointer_cast<ZYRPlayBackController>(shared_from_this());
    auto single = singleView();
    auto grid = multipleView();
    auto video = videoView();
    if (single) {
        single->setDelegate(self);
        if (auto l = single->zoomLabel()) setFontByCustom(*l, ZYRCustomFontDemi);
    }
    if (grid) {
        grid->setDelegate(self);
        if (auto l = grid->selectedItemLabel()) setFontByCustom(*l, ZYRCustomFontDemi);
    }
    if (video) {
        video->setDelegate(self);
        if (auto l = video->videoTimeLabel()) setFontByCustom(*l, ZYRCustomFontBook);
    }
    if (auto d = deleteView()) d->setDelegate(self);
    if (auto p = processView()) {
        p->setDelegate(self);
        p->setHidden(true);
    }
    // Until the first push arrives the screen shows the empty single view and nothing over it.
    screenSetHidden(single, false);
    screenSetHidden(grid, true);
    screenSetHidden(video, true);
    screenSetHidden(deleteView(), true);
    screenSetHidden(errorView(), true);
    if (auto b = backButton()) {
        // Only the left inset is replaced; the other three keep the values from the layout.
        auto insets = b->titleEdgeInsets();
        insets.left = -30;
        b->setTitleEdgeInsets(insets);
    }
    selfShowProcessFlag_ = false;
    isWaitingNormalViedoFlag_ = false;

    auto& center = fnd::NotificationCenter::defaultCenter();
    videoEventToken_ = center.addObserver(kVideoPreviewEventNotification, [this](const fnd::Notification& n) {
        const auto* v = n.objectAs<fnd::Value>();
        // A notification whose object is not an integer value is dropped without touching the
        // waiting flag.
        if (v && v->isInteger()) videoNormalNotification(static_cast<unsigned>(v->toUInt(~0ull)));
    }, fnd::Delivery::MainQueue);
    // Posted on a link thread too: the main queue brings it here.
    brokenToken_ = center.addObserver(ZYRServiceNotificationBroken, [this](const fnd::Notification&) {
        brokenNotification();
    }, fnd::Delivery::MainQueue);
    backgroundToken_ = center.addObserver(fnd::kApplicationDidEnterBackgroundNotification, [this](const fnd::Notification&) {
        handleEnterBackground();
    }, fnd::Delivery::MainQueue);
}

// Asked anew at each call, so a changed role takes effect at the next push or watchdog tick
// without being stored here.
int ZYRPlayBackController::role() const { return static_cast<int>(ZYRRCLogic::sharedInstance()->rcType()); }

bool ZYRPlayBackController::sdcardError() const {
    return ZYRPlayBackModel::errorTypeForSdcardState(sdcardState_).has_value();
}

// ---------------------------------------------------------------- pushes

void ZYRPlayBackController::takeCameraStatus(const ZYRPlaybackCameraStatus& status) {
    ZYR_ASSERT_MAIN_THREAD();
    // Only stored here. The process view takes the new mode into account at the next playback
    // push, the watchdog at its next tick.
    workMode_ = status.workMode;
    setSdcardState(status.sdcardState);
}

void ZYRPlayBackController::setSdcardState(int state) {
    sdcardState_ = state;
    checkSDState();
}

// Only ever raises the error. With a state that is no error it returns and leaves the views as
// they are; updatePlaybackModeType() settles what is visible at the next playback push.
void ZYRPlayBackController::checkSDState() {
    const auto type = ZYRPlayBackModel::errorTypeForSdcardState(sdcardState_);
    if (!type) return;
    if (auto e = errorView()) {
        e->setErrorType(*type);
        e->setHidden(false);
    }
    screenSetHidden(singleView(), true);
    screenSetHidden(multipleView(), true);
    screenSetHidden(videoView(), true);
    // A question about files makes no sense once the card has failed, so an open dialog goes as
    // well.
    hideDialog();
}

void ZYRPlayBackController::takePlaybackParam(const PlaybackParamInfo& info) {
    ZYR_ASSERT_MAIN_THREAD();
    // An open question was asked about the old set of files. When the count goes from 12 to 11,
    // say after a delete, the dialog is closed; this is also how it goes away after a confirmed
    // delete.
    if (info.totalFileNum != lastData_.totalFileNum) hideDialog();
    if (auto w = waitingView()) {
        // Busy state 2 brings up the waiting view; any other value closes it again, so the next
        // push ends the wait by itself.
        if (info.busyState == 2) w->show();
        else w->close();
    }
    // Must come before the view updates: it sets the single view's type, which updateSingleView()
    // reads, and it may show download buttons that the two view updates then hide for a slave
    // remote.
    updatePlaybackModeType(info.modeType, info.fileType, info.totalFileNum);
    updateSingleView(info.currentFileIndex, info.totalFileNum, info.zoomRatio);
    updateMultipleView(info.currentFileIndex, info.totalFileNum, info.photoNum, info.videoNum, info.selectedNum,
                       info.isSelectAll != 0);
    updateVideoTime(info.totalLifeTime, info.currentTime, info.progress);
    // Stored after the comparison of file counts above, which needs the previous record. From here
    // on taps on the grid and in the dialog are checked against this push.
    lastData_ = info;
    playBackModeType_ = info.modeType;
}

// Applies the model's overlay decision, then the process view's. Optional fields that are not set
// leave the view concerned unchanged.
void ZYRPlayBackController::updatePlaybackModeType(unsigned mode, unsigned fileType, unsigned fileCount) {
    const auto o = ZYRPlayBackModel::overlaysFor(sdcardError(), mode, fileType, fileCount);
    auto single = singleView();
    auto grid = multipleView();
    auto video = videoView();
    auto error = errorView();
    if (o.errorType && error) error->setErrorType(*o.errorType);
    if (o.clearIndexLabel && single)
        if (auto l = single->indexLabel()) l->setText("");
    screenSetHidden(single, !o.singleVisible);
    screenSetHidden(grid, !o.multipleVisible);
    screenSetHidden(video, !o.videoVisible);
    screenSetHidden(error, !o.errorVisible);
    if (o.hideDialog) hideDialog();
    // With the error view up the types of the other views and the process view stay as they were;
    // they are settled by the first push without an error.
    if (o.errorVisible) return;
    if (o.askSelectionTutorial && tutorialHook_) tutorialHook_(*view(), 2);
    if (o.singleType && single) single->setType(*o.singleType);
    if (o.showSingleDownloadAndAlbum && single) {
        // May be undone within the same push: updateSingleView() runs next and hides the download
        // button again for a slave remote.
        screenSetHidden(single->downloadButton(), false);
        screenSetHidden(single->albumButton(), false);
    }
    if (o.multipleType && grid) grid->setType(*o.multipleType);
    if (o.videoType && video) video->setType(*o.videoType);
    auto process = processView();
    auto& env = ZYRPlaybackEnvironment::shared();
    // An environment without this hook counts as not connected. In the same way a missing process
    // view counts as hidden in the call below.
    const bool remoteConnected = env.remoteConnected && env.remoteConnected();
    applyProcess(ZYRPlayBackModel::processFor(role(), remoteConnected, workMode_, !process || process->isHidden(),
                                              selfShowProcessFlag_, isWaitingNormalViedoFlag_));
}

// Carries out a decision field by field; an unset optional means no change. The dialog, the back
// button and the single and grid views are handled even when there is no process view.
void ZYRPlayBackController::applyProcess(const ZYRPlayBackModel::ProcessDecision& d) {
    using Form = ZYRPlayBackModel::ProcessDecision::Form;
    auto process = processView();
    if (process) {
        if (d.form == Form::Message) process->changeToShowMessage();
        else if (d.form == Form::Progress) process->changeToDownloadProcess();
        if (d.message)
            if (auto l = process->messageLabel()) l->setText(*d.message);
    }
    if (d.hideDialog) hideDialog();
    // Title and progress are reset before the view is shown further down, so the percentage of an
    // earlier download does not appear first.
    if (process && d.resetProgress) {
        if (auto l = process->infoTitleLabel()) l->setText(ui::localizedString("download_initizalize"));
        process->setProcess(0);
    }
    if (process && d.hidden) process->setHidden(*d.hidden);
    // The flag is raised by download reports and by the close button, and lasts until a decision
    // clears it here.
    if (d.clearSelfShowFlag) selfShowProcessFlag_ = false;
    if (d.backEnabled)
        if (auto b = backButton()) b->setEnabled(*d.backEnabled);
    // Comes after the overlays were applied, so it overrides what they have just made visible.
    if (d.hideSingleAndGrid) {
        screenSetHidden(singleView(), true);
        screenSetHidden(multipleView(), true);
    }
}

void ZYRPlayBackController::updateSingleView(unsigned index, unsigned count, unsigned zoom) {
    auto single = singleView();
    if (!single) return;
    const auto pages = ZYRPlayBackModel::singlePages(index, count);
    if (auto indicator = single->indicatorView()) {
        indicator->setPageCount(pages.count);
        indicator->setCurrentCount(pages.current);
    }
    if (auto l = single->indexLabel()) l->setText(ZYRPlayBackModel::indexText(index, count));
    if (auto l = single->zoomLabel()) l->setText(ZYRPlayBackModel::zoomText(zoom));
    // With no files the index is forced to 0, whatever the push says; with 10 files and index 7 it
    // stays 7.
    single->setCurrentImageIndex(static_cast<int>(count != 0 ? index : 0));
    // Repeated at each push, because updatePlaybackModeType() may just have shown the button. A
    // slave remote is not offered the download.
    if (role() == ZYRPlayBackModel::kRoleSlave) screenSetHidden(single->downloadButton(), true);
    if (auto mark = single->downloadFlagImageView())
        mark->setHidden(!(single->type() != ZYRPlaybackSingleView::TypeLinkLost && lastData_.downloadedMark != 0));
}

void ZYRPlayBackController::updateMultipleView(unsigned index, unsigned count, unsigned photos, unsigned videos,
                                               unsigned selected, bool selectAll) {
    auto grid = multipleView();
    if (!grid) return;
    if (auto b = grid->selectAllInPageButton()) b->setSelected(selectAll);
    // Marked only while the selection covers the whole card: 12 selected of 12 files marks it, 11
    // of 12 does not.
    if (auto b = grid->selectAllPhotoButton()) b->setSelected(count == selected);
    const auto pages = ZYRPlayBackModel::gridPages(index, count);
    if (auto indicator = grid->indicatorView()) {
        indicator->setPageCount(pages.count);
        indicator->setCurrentCount(pages.current);
    }
    if (auto l = grid->photoNumLabel()) l->setText(std::to_string(photos));
    if (auto l = grid->videoNumLabel()) l->setText(std::to_string(videos));
    // Delete and download act on the selection, so both are disabled while it is empty.
    if (auto b = grid->deleteButton()) b->setEnabled(selected != 0);
    if (auto b = grid->downloadButton()) b->setEnabled(selected != 0);
    if (auto l = grid->selectedItemLabel()) l->setText(ZYRPlayBackModel::selectedText(selected));
    if (role() == ZYRPlayBackModel::kRoleSlave) screenSetHidden(grid->downloadButton(), true);
}

void ZYRPlayBackController::updateVideoTime(unsigned length, unsigned position, unsigned progress) {
    auto video = videoView();
    if (!video) return;
    if (auto l = video->videoTimeLabel()) l->setText(ZYRPlayBackModel::videoTimeText(position, length));
    auto slider = video->videoSlider();
    if (!slider) return;
    // While slider updates are blocked, pushes leave the slider where it is. Once the pushed
    // progress reaches its value, cut to a whole number, following starts again: a slider left at
    // 40.7 ignores a push of 25 and is released by a push of 40.
    if (static_cast<unsigned>(slider->value()) == progress) video->setCanSliderValueUpdate(true);
    if (video->canSliderValueUpdate()) slider->setValue(progress, true);
}

// ---------------------------------------------------------------- dialog

void ZYRPlayBackController::showDialog(int type) {
    auto d = deleteView();
    if (!d) return;
    // The type goes in before the dialog appears, and confirmation later reads it back to choose
    // the action.
    d->setType(type);
    d->setHidden(false);
}

void ZYRPlayBackController::hideDialog() { screenSetHidden(deleteView(), true); }

void ZYRPlayBackController::confirmDeleteButtonActionInZYRPlayBackDeleteAlertView(ZYRPlayBackDeleteAlertView& view) {
    auto logic = ZYRPlaybackLogic::sharedInstance();
    // The dialog's type and the mode of the last push together choose the action, so the same
    // button can delete a selection, delete the shown file or start a download.
    switch (ZYRPlayBackModel::confirmFor(view.type(), lastData_.modeType)) {
        // Neither delete case closes the dialog. It goes when a later push reports another number
        // of files, or when the user cancels.
        case ZYRPlayBackModel::Confirm::DeleteSelected: logic->doDeleteAction(1, 0); break;
        case ZYRPlayBackModel::Confirm::DeleteShown: logic->doVirtualPress(kPressDelete); break;
        case ZYRPlayBackModel::Confirm::Download: {
            hideDialog();
            if (!downloader_) downloader_ = ZYRPlayBackDownloader::create();
            // An existing downloader is reused, and one that the model does not call startable is
            // left alone, so confirming again does not disturb a session in progress.
            if (!ZYRPlayBackModel::downloaderStartable(downloader_->state())) break;
            // Delegate, count and idle state are all set before the session starts, so its first
            // reports reach this screen with the right count.
            downloader_->setDelegate(std::static_pointer_cast<ZYRPlayBackController>(shared_from_this()));
            downloader_->setNeedDownloadCount(ZYRPlayBackModel::downloadCountFor(view.type(), lastData_.selectedNum));
            downloader_->setState(PlayBackDownloaderStateIdle);
            downloader_->startDownloadSession();
            break;
        }
        case ZYRPlayBackModel::Confirm::Nothing: break;
    }
}

void ZYRPlayBackController::cancelDeleteButtonActionInZYRPlayBackDeleteAlertView(ZYRPlayBackDeleteAlertView&) { hideDialog(); }
void ZYRPlayBackController::backButtonActionInZYRPlayBackDeleteAlertView(ZYRPlayBackDeleteAlertView&) { hideDialog(); }

// ---------------------------------------------------------------- download

void ZYRPlayBackController::dropDownloader() {
    // Only detaches and releases; it does not end a session, so callers that want to stop one call
    // endDownloadSession() first. The delegate is cleared because another owner could keep the
    // object alive and its late reports would still arrive. Calling it without a downloader does
    // nothing.
    if (!downloader_) return;
    downloader_->setDelegate({});
    downloader_.reset();
}

// Turns a downloader's state into a report from the model and applies it. The report is a local
// copy, so the steps after the drop no longer need the downloader.
void ZYRPlayBackController::downloaderChangeState(ZYRPlayBackDownloader& downloader) {
    ZYR_ASSERT_MAIN_THREAD();
    const auto r = ZYRPlayBackModel::reportFor(downloader.state(), downloader.hasDownloadCount(),
                                               downloader.needDownloadCount(), downloader.downloadPercent());
    auto process = processView();
    if (r.setWaitingNormalVideo) isWaitingNormalViedoFlag_ = true;
    if (process) {
        if (r.show) process->setHidden(false);
        if (r.title)
            if (auto l = process->infoTitleLabel()) l->setText(*r.title);
        if (r.progress) process->setProcess(*r.progress);
    }
    // The report may come from a downloader that is no longer the current one. Then only that one
    // is detached and the current one stays. Dropping can release the last owner, so the reference
    // must not be used below this point.
    if (r.dropDownloader && downloader_.get() == &downloader) dropDownloader();
    else if (r.dropDownloader) downloader.setDelegate({});
    // Read at the next playback push, when the model decides about the process view.
    if (r.setSelfShowFlag) selfShowProcessFlag_ = true;
    // Comes last, so hiding wins if a report asks for both showing and hiding.
    if (r.hide && process) process->setHidden(true);
}

void ZYRPlayBackController::processViewDidClickClose(ZYRPlaybackDownloadProcessView& view) {
    auto& env = ZYRPlaybackEnvironment::shared();
    // The mode is written only when the camera's last reported one is not playback already, and
    // only if the environment supplies the hook.
    if (workMode_ != ZYRPlayBackModel::kWorkModePlayback && env.writeCameraMode)
        env.writeCameraMode(ZYRPlayBackModel::kWorkModePlayback);
    // Ended before it is dropped, as dropping does not stop a session. The delegate is still set
    // at this point, so a report may arrive during the call and drop the downloader itself;
    // dropDownloader() then finds nothing to do.
    if (downloader_) downloader_->endDownloadSession();
    dropDownloader();
    selfShowProcessFlag_ = true;
    // Hidden after the session has ended, so a report sent while it was ending cannot leave the
    // view open.
    view.setHidden(true);
}

void ZYRPlayBackController::handleWatchDog() {
    std::optional<std::uint32_t> state;
    // Without a downloader the state stays empty, and the model can tell that apart from an idle
    // one.
    if (downloader_) state = downloader_->state();
    if (!ZYRPlayBackModel::watchdogResets(role(), workMode_, state)) return;
    // The reset clears the download mark, puts the camera back into playback mode and ends the
    // session. The first two also happen when there is no downloader; hooks that are not set are
    // skipped.
    auto& env = ZYRPlaybackEnvironment::shared();
    if (env.setIsDownload) env.setIsDownload(false);
    if (env.writeCameraMode) env.writeCameraMode(ZYRPlayBackModel::kWorkModePlayback);
    if (downloader_) {
        downloader_->endDownloadSession();
        dropDownloader();
    }
}

// ---------------------------------------------------------------- notifications

void ZYRPlayBackController::videoNormalNotification(unsigned event) {
    // Ends the wait that a download report began. Other preview events leave the flag as it is.
    if (event == VideoPreviewerEventResumeReady) isWaitingNormalViedoFlag_ = false;
}

void ZYRPlayBackController::brokenNotification() {
    // With the link gone the resume event may not come, so the wait is ended here too.
    isWaitingNormalViedoFlag_ = false;
    // The type lasts until updatePlaybackModeType() sets another one. While it is set,
    // updateSingleView() keeps the downloaded mark hidden.
    if (auto single = singleView()) single->setType(ZYRPlaybackSingleView::TypeLinkLost);
}

void ZYRPlayBackController::handleEnterBackground() { isWaitingNormalViedoFlag_ = false; }

// ---------------------------------------------------------------- actions

void ZYRPlayBackController::backAction() {
    ZYR_ASSERT_MAIN_THREAD();
    analytics::logEvent("FPV_PlayBackView_Button_Back");
    // Touch metering comes back with the live picture.
    fnd::NotificationCenter::defaultCenter().post(kEnableSpotMeteringNotification, fnd::Value(true));
    auto& env = ZYRPlaybackEnvironment::shared();
    if (env.commandLinkConnected && env.commandLinkConnected()) {
        // With a command link the camera is asked to leave, and the screen's own back action is
        // not run. Modes 2 and 3 send the leave-video press, other modes exit playback altogether;
        // the mode is that of the last push.
        if (playBackModeType_ == 2 || playBackModeType_ == 3) ZYRPlaybackLogic::sharedInstance()->doVirtualPress(kPressLeaveVideo);
        else ZYRFPVLogic::sharedInstance()->exitPlayback();
        return;
    }
    // Reached only without a command link, when the camera cannot be asked and the owner's action
    // has to close the screen.
    if (backButtonAction_) backButtonAction_();
}

void ZYRPlayBackController::albumAction() {
    ZYR_ASSERT_MAIN_THREAD();
    if (showAlbumAction_) showAlbumAction_();
}

void ZYRPlayBackController::didSingleViewPressVirtualButton(ZYRPlaybackSingleView&, unsigned code) {
    ZYRPlaybackLogic::sharedInstance()->doVirtualPress(code);
}
void ZYRPlayBackController::didSingleViewNeedEnsureIsDelete(ZYRPlaybackSingleView&, bool) {
    // Nothing is deleted yet: the dialog opens, and the action follows from its confirm button.
    // The other "NeedEnsure" handlers work the same way.
    showDialog(ZYRPlayBackModel::DeleteSingle);
}
void ZYRPlayBackController::didSingleViewNeedEnsureDownload(ZYRPlaybackSingleView&, bool) {
    showDialog(ZYRPlayBackModel::DownloadSingle);
}
void ZYRPlayBackController::didSingleViewClickAlbum(ZYRPlaybackSingleView&) { albumAction(); }

void ZYRPlayBackController::didMultipleViewDoDeleteAction(ZYRPlaybackMultipleView&, unsigned type, unsigned index) {
    // Checked against the number of files on the page in the last push, so that a tap on a cell
    // without a file is not sent to the camera.
    if (!ZYRPlayBackModel::gridDeleteActionAllowed(type, index, lastData_.filesOnPage)) return;
    ZYRPlaybackLogic::sharedInstance()->doDeleteAction(type, index);
}
void ZYRPlayBackController::didMultipleViewToViewSinglePhotoAtIndex(ZYRPlaybackMultipleView&, unsigned index) {
    // The same page count guards opening a file from the grid.
    if (!ZYRPlayBackModel::gridOpenAllowed(index, lastData_.filesOnPage)) return;
    ZYRPlaybackLogic::sharedInstance()->toViewSinglePhotoAtIndex(index);
}
void ZYRPlayBackController::didMultipleViewPressVirtualButton(ZYRPlaybackMultipleView&, unsigned code) {
    ZYRPlaybackLogic::sharedInstance()->doVirtualPress(code);
}
void ZYRPlayBackController::didMultipleViewNeedEnsureIsDelete(ZYRPlaybackMultipleView&, bool) {
    showDialog(ZYRPlayBackModel::DeleteMultiple);
}
void ZYRPlayBackController::didMultipleViewNeedEnsureDownload(ZYRPlaybackMultipleView&, bool) {
    showDialog(ZYRPlayBackModel::DownloadMultiple);
}
void ZYRPlayBackController::didMultipleViewEnterAlbum(ZYRPlaybackMultipleView&) { albumAction(); }

void ZYRPlayBackController::didVideoViewPressVirtualButton(ZYRPlaybackVideoView&, unsigned code) {
    ZYRPlaybackLogic::sharedInstance()->doVirtualPress(code);
}
void ZYRPlayBackController::didVideoViewDoVideoControl(ZYRPlaybackVideoView&, unsigned type, unsigned value) {
    // Type and value pass through unchanged; the slider and the time label follow from the pushes
    // that come back.
    ZYRPlaybackLogic::sharedInstance()->doVideoControll(type, value);
}
