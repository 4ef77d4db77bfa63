/*
 * Runs the upload of flight records from a small button bar, with a mask over the list for
 * progress, result and the choices for emptying records. runSync takes phase_ from Idle to
 * Running, the success notification takes it to Ending, and completeRun returns it to Idle once
 * the end wait is over; leaveWithBackButton cuts this short. New runs and emptying are held back
 * until Idle, and failures count only while Running. model_ supplies the flags, texts and
 * progress, while host_ lists and reloads the records and lends the reader that removes their
 * files.
 */
#include "recordscreens/ZYRFlightRecordSyncController.h"

#include <algorithm>

#include "ZYRWidget/ZYRInfoAlertView.h"
#include "ZYRWidget/ZYRWidgetClasses.h"
#include "analytics/Analytics.h"
#include "fnd/Clock.h"
#include "fnd/NotificationCenter.h"
#include "fnd/RunLoop.h"
#include "net/Reachability.h"
#include "records/ZYRFlightRecordReaderBinary.h"
#include "records/ZYRUpDownLoadFileManager.h"
#include "ui/Button.h"
#include "ui/Gestures.h"
#include "ui/Label.h"
#include "ui/LayoutResource.h"
#include "ui/ProgressView.h"
#include "ui/SegmentedControl.h"
#include "ui/Strings.h"
#include "ui/View.h"

namespace {

constexpr double kSyncValueInterval = 0.1;  // updateSyncTimer
constexpr double kEndWaitInterval = 1.0;    // one step of the run's end wait

// The app-wide manager, asked for at every call: resetSharedInstance drops it.
class SharedSyncManager final : public ZYRFlightRecordSyncController::SyncManager {
public:
    void startUploadThread(const std::vector<std::string>& fileList, long timePeriod) override {
        ZYRUpDownLoadFileManager::sharedInstance()->startUploadThread(fileList, timePeriod);
    }
    int progressPercent() const override { return ZYRUpDownLoadFileManager::sharedInstance()->progressPercent(); }
    void stopThread() override { ZYRUpDownLoadFileManager::sharedInstance()->stopThread(); }
    void resetSharedInstance() override { ZYRUpDownLoadFileManager::resetSharedInstance(); }
};

// Does nothing when the view is gone, so callers need not test each outlet themselves.
template <class T>
void setHidden(const std::weak_ptr<T>& view, bool hidden) {
    if (auto v = view.lock()) v->setHidden(hidden);
}

}  // namespace

std::shared_ptr<ZYRFlightRecordSyncController::SyncManager> ZYRFlightRecordSyncController::sharedSyncManager() {
    return std::make_shared<SharedSyncManager>();
}

ZYRFlightRecordSyncController::ZYRFlightRecordSyncController(ZYRFlightRecordSyncHost& host)
    : host_(host), manager_(sharedSyncManager()) {
    registerZYRWidgetClasses();
    initWithDefaultNib();
}

ZYRFlightRecordSyncController::~ZYRFlightRecordSyncController() {
    // Both timers hold a plain pointer to this controller, so they must be stopped before it goes.
    updataSyncThreadStop();
    if (endWaitTimer_) endWaitTimer_->invalidate();
    if (syncMaskView_ && maskTap_) syncMaskView_->removeGestureRecognizer(maskTap_.get());
    // The panel's views go with it: their actions call this controller.
    for (const auto& v : {syncMaskView_, syncSettingView_})
        if (v) v->removeFromSuperview();
    if (isViewLoaded()) view()->removeFromSuperview();
}

void ZYRFlightRecordSyncController::setSyncManager(std::shared_ptr<SyncManager> manager) {
    // A null manager brings back the shared one, so manager_ can be used without a test elsewhere.
    manager_ = manager ? std::move(manager) : sharedSyncManager();
}

// The strings are the keys by which views and actions are connected, so odd spellings such as
// "sucessLabel" or "clickEmtpyCache:" must change on both sides or not at all. The actions capture
// this controller, which is why the destructor takes the panel's views down.
void ZYRFlightRecordSyncController::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("syncButton", syncButton_);
    outlets.outlet("syncSettingButton", syncSettingButton_);
    outlets.outlet("syncSettingView", syncSettingView_);
    outlets.outlet("syncSettingLabel", syncSettingLabel_);
    outlets.outlet("syncSegmentControl", syncSegmentControl_);
    outlets.outlet("emptyCacheButton", emptyCacheButton_);
    outlets.outlet("syncMaskView", syncMaskView_);
    outlets.outlet("syncViewBg", syncViewBg_);
    outlets.outlet("syncProgressLabel", syncProgressLabel_);
    outlets.outlet("syncProgressView", syncProgressView_);
    outlets.outlet("cancelLabel", cancelLabel_);
    outlets.outlet("errorLabel", errorLabel_);
    outlets.outlet("sucessLabel", sucessLabel_);
    outlets.outlet("retryLabel", retryLabel_);
    outlets.outlet("okLabel", okLabel_);
    outlets.outlet("syncButtonsDivider", syncButtonsDivider_);
    outlets.outlet("retryButton", retryButton_);
    outlets.outlet("emptyCacheView", emptyCacheView_);
    outlets.outlet("cacheFavouriteButton", cacheFavouriteButton_);
    outlets.outlet("emtpyAllRecords", emtpyAllRecords_);
    outlets.outlet("emtpyCancel", emtpyCancel_);
    outlets.action("uploadClicked:", [this](ui::Control&, const ui::Event*) { uploadClicked(); });
    outlets.action("retryClicked:", [this](ui::Control&, const ui::Event*) { retryClicked(); });
    outlets.action("clickSyncSettingEvent:", [this](ui::Control&, const ui::Event*) { clickSyncSettingEvent(); });
    outlets.action("changeRecordKeepPeriod:", [this](ui::Control& c, const ui::Event*) {
        // The chosen segment is read from the sender itself; a sender of another kind is ignored.
        if (auto* segments = dynamic_cast<ui::SegmentedControl*>(&c)) changeRecordKeepPeriod(segments->selectedSegmentIndex());
    });
    outlets.action("clickEmtpyCache:", [this](ui::Control&, const ui::Event*) { clickEmtpyCache(); });
    outlets.action("clickCacheFavouriteEmpty:", [this](ui::Control&, const ui::Event*) { clickCacheFavouriteEmpty(); });
    outlets.action("clickEmtpyAllCache:", [this](ui::Control&, const ui::Event*) { clickEmtpyAllCache(); });
    outlets.action("clickCancelEmpty:", [this](ui::Control&, const ui::Event*) { clickCancelEmpty(); });
}

void ZYRFlightRecordSyncController::viewDidLoad() {
    ZYRViewController::viewDidLoad();
    // A controller's view comes at the screen's size: the bar is as large as its buttons.
    double barWidth = 0, barHeight = 0;
    for (const auto& b : {syncButton_.lock(), syncSettingButton_.lock()})
        if (b) {
            // The furthest right and lower edges win: buttons ending at 40 and 90 give a bar 90
            // wide. With no buttons the view keeps its frame.
            barWidth = std::max(barWidth, b->frame().maxX());
            barHeight = std::max(barHeight, b->frame().maxY());
        }
    if (barWidth > 0 && barHeight > 0) view()->setFrame({0, 0, barWidth, barHeight});
    // The mask and the settings panel live over the list, not inside the bar.
    for (const auto& v : {syncMaskView_, syncSettingView_})
        if (v) {
            // The members share ownership, so both views outlive their removal from the bar. The
            // settings panel gets its new parent in placeSettingViewIfNeeded, the mask is handed
            // out by maskView.
            v->removeFromSuperview();
            v->setHidden(true);
        }
    if (syncMaskView_) {
        maskTap_ = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) { clickSyncMaskButton(); });
        syncMaskView_->addGestureRecognizer(maskTap_);
    }
    // The stored values must be loaded before the segment control below takes its selection from
    // the model.
    model_.loadFRInfoFromDisk();
    if (auto c = syncSegmentControl_.lock()) {
        c->setTitleFont(ui::Font::named("AvantGardeCE-Book", 11));
        c->setSelectedSegmentIndex(model_.syncSegmentCount());
    }
    showSyncValue();
    if (auto l = errorLabel_.lock()) l->setText("");

    auto& center = fnd::NotificationCenter::defaultCenter();
    using Failure = ZYRFlightRecordSyncModel::Failure;
    const std::pair<const char*, Failure> failures[] = {{kSyncDeleteErrorNotification, Failure::Delete},
                                                        {kSyncUploadErrorNotification, Failure::Upload},
                                                        {kSyncDownLoadErrorNotification, Failure::Download}};
    // The handlers change phase_, the model and labels, so they are asked for on the main queue,
    // whichever thread posts. Each one copies its failure kind, because the array ends with this
    // method.
    for (const auto& [name, kind] : failures)
        syncTokens_.push_back(center.addObserver(
            name, [this, kind = kind](const fnd::Notification&) { failure(kind); }, fnd::Delivery::MainQueue));
    syncTokens_.push_back(center.addObserver(
        kSyncSuccessNotification, [this](const fnd::Notification&) { finishSync(); }, fnd::Delivery::MainQueue));
}

std::shared_ptr<ui::View> ZYRFlightRecordSyncController::maskView() const {
    // The outlets are empty until the view is loaded, so even this const getter has to load it
    // first.
    const_cast<ZYRFlightRecordSyncController*>(this)->loadViewIfNeeded();
    return syncMaskView_;
}

std::shared_ptr<ui::View> ZYRFlightRecordSyncController::syncSettingView() const {
    const_cast<ZYRFlightRecordSyncController*>(this)->loadViewIfNeeded();
    return syncSettingView_;
}

// ---------------------------------------------------------------- a run

void ZYRFlightRecordSyncController::uploadClicked() {
    analytics::logEvent(kFlightRecordSyncEventName);
    hideSyncSettingView();
    startIfReachable();
}

void ZYRFlightRecordSyncController::retryClicked() { startIfReachable(); }

void ZYRFlightRecordSyncController::startIfReachable() {
    // A run whose end has not come yet (its mask tapped away) is shown again,
    // not doubled: the manager would ignore the start and the old run's end
    // would close the new one.
    if (phase_ != Phase::Idle) {
        showMask(true);
        return;
    }
    // The test comes before anything of the run is touched: without a network the model, the mask
    // and phase_ stay as they were.
    if (!net::Reachability::shared().isReachable()) {
        auto alert = ZYRInfoAlertView::initWithTitle(
            ui::localizedString(ZYRFlightRecordSyncModel::kNoNetworkTitleKey),
            ui::localizedString(ZYRFlightRecordSyncModel::kNoNetworkContentKey), std::weak_ptr<ZYRAlertViewDelegate>(),
            {ui::localizedString(ZYRFlightRecordSyncModel::kOkKey)});
        if (alert) alert->show();
        return;
    }
    runSync();
}

void ZYRFlightRecordSyncController::runSync() {
    host_.syncCheckAccountToken();
    // The model starts afresh before its values are shown, so the mask does not open with the
    // progress and error of the previous run.
    model_.beginRun();
    showSyncValue();
    if (auto l = errorLabel_.lock()) l->setText("");
    showMask(true);
    updateSyncFlag();
    updataSyncThreadStart();
    const auto files = ZYRFlightRecordSyncModel::syncFileList(host_.syncShownRecords());
    // The period stamp is made once per run and must exist before the start. finishSync uses the
    // same stamp to pick the expired records.
    model_.generatePeriodTimeStamp();
    // Set before the manager starts, because failure and finishSync drop whatever arrives in
    // another phase.
    phase_ = Phase::Running;
    manager_->startUploadThread(files, model_.syncPeriodTimeStamp());
}

void ZYRFlightRecordSyncController::failure(ZYRFlightRecordSyncModel::Failure kind) {
    // A notification that comes after the run has ended or the screen was left does not add to the
    // error text.
    if (phase_ != Phase::Running) return;
    model_.addFailure(kind);
    if (auto l = errorLabel_.lock()) l->setText(model_.errorText());
}

void ZYRFlightRecordSyncController::finishSync() {
    // Only the end of the run this panel started (not a second end, not one before a start).
    if (phase_ != Phase::Running) return;
    // Leaving Running first makes a second success notification fall out at the test above, so
    // files are not removed twice.
    phase_ = Phase::Ending;
    // One failure in the run keeps all records on the device, and so does a period stamp of zero
    // or less.
    if (!model_.hasFailures() && model_.syncPeriodTimeStamp() > 0) {
        const auto now = static_cast<std::int64_t>(fnd::Clock::current().wallNow());
        removeRecordFiles(
            ZYRFlightRecordSyncModel::expiredRecords(host_.syncShownRecords(), now, model_.syncPeriodTimeStamp()));
    }
    // The list is read again after the removal, so it no longer offers records whose files have
    // just gone.
    host_.syncReloadRecords();
    endWaitStep();
}

// finishSync makes the first step at once; after that a one-shot timer brings each further step a
// second later, until the model reports that the wait is over. The timer is kept in a member so
// that leaving the screen can stop it.
void ZYRFlightRecordSyncController::endWaitStep() {
    endWaitTimer_.reset();
    if (!model_.endWaitStep()) {
        completeRun();
        return;
    }
    showSyncValue();
    endWaitTimer_ = fnd::Timer::scheduled(kEndWaitInterval, false, [this](fnd::Timer&) { endWaitStep(); });
}

void ZYRFlightRecordSyncController::completeRun() {
    // The model settles the run's flag here, so this must come before the flag is read for the
    // mask and for updateSyncFlag.
    model_.finishRun();
    if (model_.syncFlag() == ZYRFlightRecordSyncModel::kSyncSucceeded) hideMask();
    updataSyncThreadStop();
    updateSyncFlag();
    // From here on a retry starts a new run; before it, startIfReachable would merely show the
    // mask again.
    phase_ = Phase::Idle;
}

void ZYRFlightRecordSyncController::updateSyncFlag() {
    const auto shown = ZYRFlightRecordSyncModel::maskElements(model_.syncFlag());
    // A flag for which the model names no elements leaves the mask as it was.
    if (!shown) return;
    setHidden(cancelLabel_, !shown->cancelShown);
    if (auto b = retryButton_.lock()) {
        b->setHidden(!shown->retryShown);
        // The retry button follows its own value, while both labels and the divider share another,
        // so the labels can show without a button to press.
        b->setEnabled(shown->retryShown);
    }
    setHidden(retryLabel_, !shown->retryOkShown);
    setHidden(okLabel_, !shown->retryOkShown);
    setHidden(syncButtonsDivider_, !shown->retryOkShown);
    setHidden(sucessLabel_, !shown->successShown);
}

void ZYRFlightRecordSyncController::updataSyncThreadStart() {
    // Stopping first keeps a single polling timer; a forgotten one would go on firing with nothing
    // left to invalidate it.
    updataSyncThreadStop();
    updateSyncTimer_ = fnd::Timer::scheduled(kSyncValueInterval, true, [this](fnd::Timer&) { updateSyncValue(); });
}

void ZYRFlightRecordSyncController::updateSyncValue() {
    // The percentage is polled ten times a second, but the label and bar are redrawn only when the
    // model answers that they should be.
    if (model_.updateSyncValue(manager_->progressPercent())) showSyncValue();
}

void ZYRFlightRecordSyncController::updataSyncThreadStop() {
    // May be called with no timer running, as the destructor and leaveWithBackButton do after a
    // run has already ended.
    if (updateSyncTimer_) updateSyncTimer_->invalidate();
    updateSyncTimer_.reset();
}

void ZYRFlightRecordSyncController::showSyncValue() {
    if (auto l = syncProgressLabel_.lock()) l->setText(model_.progressText());
    if (auto p = syncProgressView_.lock()) p->setProgress(model_.progressFraction(), true);
}

// ---------------------------------------------------------------- the mask

void ZYRFlightRecordSyncController::clickSyncMaskButton() {
    // A tap on the mask has three meanings, and the order decides. An open emptying panel is
    // cancelled first, a running upload is stopped next, and otherwise the mask just closes.
    if (auto empty = emptyCacheView_.lock(); empty && !empty->isHidden()) {
        clickCancelEmpty();
        return;
    }
    if (model_.syncFlag() == ZYRFlightRecordSyncModel::kSyncRunning) {
        updataSyncThreadStop();
        // This asks the thread to stop but leaves phase_ at Running until the success notification
        // arrives. Until then startIfReachable shows this run again instead of starting another.
        manager_->stopThread();
        if (model_.cancelRunning()) hideMask();
        showSyncValue();
        return;
    }
    hideMask();
}

void ZYRFlightRecordSyncController::showMask(bool syncPanel) {
    if (!syncMaskView_) return;
    // The frame is taken from the parent at each showing, so the mask fits even if the parent has
    // changed size since.
    if (auto parent = syncMaskView_->superview()) syncMaskView_->setFrame(parent->bounds());
    // The two panels share the mask and exclude each other: true shows the sync panel, false the
    // emptying choices.
    setHidden(syncViewBg_, !syncPanel);
    setHidden(emptyCacheView_, syncPanel);
    syncMaskView_->setHidden(false);
}

void ZYRFlightRecordSyncController::hideMask() {
    if (syncMaskView_) syncMaskView_->setHidden(true);
}

// ---------------------------------------------------------------- keep period

void ZYRFlightRecordSyncController::clickSyncSettingEvent() {
    isSyncSettingViewhidden_ = !isSyncSettingViewhidden_;
    // The panel is placed when first opened, because viewDidLoad took it out of the bar and a
    // parent over the list is needed to hold it.
    if (!isSyncSettingViewhidden_) placeSettingViewIfNeeded();
    if (syncSettingView_) syncSettingView_->setHidden(isSyncSettingViewhidden_);
}

void ZYRFlightRecordSyncController::hideSyncSettingView() {
    if (isSyncSettingViewhidden_) return;
    // The flag and the view must change together, or the next click on the settings button would
    // do the opposite of what is seen.
    isSyncSettingViewhidden_ = true;
    if (syncSettingView_) syncSettingView_->setHidden(true);
}

void ZYRFlightRecordSyncController::placeSettingViewIfNeeded() {
    // A superview means the panel was placed before, so its position is worked out once and then
    // kept.
    if (!syncSettingView_ || syncSettingView_->superview()) return;
    const auto& bar = view();
    std::shared_ptr<ui::View> parent = syncMaskView_ ? syncMaskView_->superview() : nullptr;
    // Without the mask's parent the loop climbs from the bar and ends with the topmost ancestor. A
    // bar that is in no view yet gives none, and the next opening tries again.
    if (!parent)
        for (auto v = bar->superview(); v; v = v->superview()) parent = v;
    if (!parent) return;
    // Right-aligned under the bar, below the mask.
    const ui::Rect barFrame = bar->convertRectTo(bar->bounds(), parent.get());
    const ui::Rect own = syncSettingView_->frame();
    // The right edges meet: a bar at x 200 that is 90 wide and a panel 150 wide give x 200 + 90 -
    // 150 = 140.
    syncSettingView_->setFrame({barFrame.x() + barFrame.width() - own.width(), barFrame.y() + barFrame.height(),
                                own.width(), own.height()});
    // Going in below the mask lets the mask cover the panel when a run is shown.
    if (syncMaskView_ && syncMaskView_->superview() == parent)
        parent->insertSubviewBelow(syncSettingView_, syncMaskView_.get());
    else
        parent->addSubview(syncSettingView_);
}

void ZYRFlightRecordSyncController::changeRecordKeepPeriod(int selectedSegment) {
    // Only the model is told here; leaveWithBackButton is where this controller asks it to save to
    // disk.
    model_.setSyncSegmentCount(selectedSegment);
}

void ZYRFlightRecordSyncController::leaveWithBackButton() {
    updataSyncThreadStop();
    manager_->resetSharedInstance();
    model_.saveFRInfoToDisk();
    // The screen is left: the stopped run's end no longer removes or reloads anything.
    if (endWaitTimer_) endWaitTimer_->invalidate();
    endWaitTimer_.reset();
    phase_ = Phase::Idle;
    hideMask();
}

// ---------------------------------------------------------------- emptying

void ZYRFlightRecordSyncController::clickEmtpyCache() {
    // Not while a run still reads and writes the files.
    showMask(phase_ != Phase::Idle);
}

void ZYRFlightRecordSyncController::clickCacheFavouriteEmpty() { emptyRecords(true); }

void ZYRFlightRecordSyncController::clickEmtpyAllCache() { emptyRecords(false); }

void ZYRFlightRecordSyncController::emptyRecords(bool keepFavourites) {
    // clickEmtpyCache already shows the sync panel during a run, and this test also holds back a
    // call that comes another way.
    if (phase_ != Phase::Idle) return;
    host_.syncShowLoading(true);
    // The names are gathered in full before the first file is removed, so the removal does not
    // disturb a list still being walked.
    removeRecordFiles(ZYRFlightRecordSyncModel::recordsToEmpty(host_.syncShownRecords(), keepFavourites));
    host_.syncReloadRecords();
    host_.syncShowLoading(false);
    clickCancelEmpty();
}

void ZYRFlightRecordSyncController::clickCancelEmpty() {
    hideMask();
    // Hiding the mask alone would not do: clickSyncMaskButton asks this view whether the emptying
    // panel is open, and would take the next tap for a cancel.
    setHidden(emptyCacheView_, true);
    hideSyncSettingView();
}

void ZYRFlightRecordSyncController::removeRecordFiles(const std::vector<std::string>& detailFileNames) {
    if (detailFileNames.empty()) return;
    const auto reader = host_.syncReader();
    // Without a reader no file is removed, and the callers go on to reload the list all the same.
    if (!reader) return;
    for (const auto& name : detailFileNames) reader->removeFlightRecordInDocumentFolder(name);
}
