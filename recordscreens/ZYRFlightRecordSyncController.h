#pragma once
// The record list's sync panel: the sync bar (sync, keep-period settings,
// empty cache), the mask over the list with the run's progress, failures and
// outcome, and the keep period ("ZYRFlightRecordInfo"/"syncPeriod"). The
// list screen places its views and answers ZYRFlightRecordSyncHost.

#include <memory>
#include <string>
#include <vector>

#include "ZYRWidget/ZYRViewController.h"
#include "fnd/Observation.h"
#include "recordscreens/ZYRFlightRecordSyncHost.h"
#include "recordscreens/ZYRFlightRecordSyncModel.h"

namespace fnd {
class Timer;
}
namespace ui {
class Button;
class Label;
class ProgressView;
class SegmentedControl;
class TapGestureRecognizer;
}  // namespace ui

class ZYRFlightRecordSyncController : public ZYRViewController {
public:
    // What the panel uses of the sync manager; the real one by default, a
    // fake in tests (a run without a network).
    class SyncManager {
    public:
        virtual ~SyncManager() = default;
        virtual void startUploadThread(const std::vector<std::string>& fileList, long timePeriod) = 0;
        virtual int progressPercent() const = 0;
        virtual void stopThread() = 0;
        virtual void resetSharedInstance() = 0;
    };
    // ZYRUpDownLoadFileManager::sharedInstance(), asked anew at every call.
    static std::shared_ptr<SyncManager> sharedSyncManager();

    explicit ZYRFlightRecordSyncController(ZYRFlightRecordSyncHost& host);
    ~ZYRFlightRecordSyncController() override;
    std::string className() const override { return "ZYRFlightRecordSyncController"; }
    void registerOutlets(ui::OutletRegistry& outlets) override;
    void viewDidLoad() override;

    // None restores the real one.
    void setSyncManager(std::shared_ptr<SyncManager> manager);

    // The controller's view is the sync bar; the mask covers the list screen
    // (the list screen adds it over everything, hidden until a run). The
    // settings panel drops below the bar: the list screen places it (and
    // sets its border); one it has not placed goes into the mask's superview,
    // under the bar, when it is first shown.
    std::shared_ptr<ui::View> syncBarView() { return view(); }
    std::shared_ptr<ui::View> maskView() const;
    std::shared_ptr<ui::View> syncSettingView() const;

    void hideSyncSettingView();
    bool isSyncSettingViewhidden() const { return isSyncSettingViewhidden_; }
    // The back button: stop the progress timer, reset the sync manager, save the keep period.
    void leaveWithBackButton();

    // ---- Actions (the layout's; public for the list screen's scripts and tests)
    void uploadClicked();
    void retryClicked();
    void clickSyncMaskButton();
    void clickSyncSettingEvent();
    void changeRecordKeepPeriod(int selectedSegment);
    void clickEmtpyCache();
    void clickCacheFavouriteEmpty();
    void clickEmtpyAllCache();
    void clickCancelEmpty();

    const ZYRFlightRecordSyncModel& model() const { return model_; }
    // A run is on: started and its end not yet through.
    bool isSyncRunActive() const { return phase_ != Phase::Idle; }

private:
    enum class Phase { Idle, Running, Ending };
    void startIfReachable();
    void runSync();
    void finishSync();
    void endWaitStep();
    void completeRun();
    void failure(ZYRFlightRecordSyncModel::Failure kind);
    void updateSyncFlag();
    void updataSyncThreadStart();
    void updateSyncValue();
    void updataSyncThreadStop();
    void showSyncValue();
    void showMask(bool syncPanel);
    void hideMask();
    void placeSettingViewIfNeeded();
    void removeRecordFiles(const std::vector<std::string>& detailFileNames);
    void emptyRecords(bool keepFavourites);

    ZYRFlightRecordSyncHost& host_;
    std::shared_ptr<SyncManager> manager_;
    ZYRFlightRecordSyncModel model_;
    Phase phase_ = Phase::Idle;
    bool isSyncSettingViewhidden_ = true;
    std::shared_ptr<fnd::Timer> updateSyncTimer_;
    std::shared_ptr<fnd::Timer> endWaitTimer_;
    std::vector<fnd::Observation> syncTokens_;
    std::shared_ptr<ui::TapGestureRecognizer> maskTap_;

    // Detached from the bar at load and handed to the list screen: held here.
    std::shared_ptr<ui::View> syncSettingView_, syncMaskView_;
    std::weak_ptr<ui::Button> syncButton_, syncSettingButton_, emptyCacheButton_, retryButton_;
    std::weak_ptr<ui::Button> cacheFavouriteButton_, emtpyAllRecords_, emtpyCancel_;
    std::weak_ptr<ui::Label> syncSettingLabel_, syncProgressLabel_, cancelLabel_, errorLabel_, sucessLabel_;
    std::weak_ptr<ui::Label> retryLabel_, okLabel_;
    std::weak_ptr<ui::SegmentedControl> syncSegmentControl_;
    std::weak_ptr<ui::ProgressView> syncProgressView_;
    std::weak_ptr<ui::View> syncViewBg_, emptyCacheView_, syncButtonsDivider_;
};
