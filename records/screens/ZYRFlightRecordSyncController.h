#pragma once
// The record list's sync panel: the sync bar (sync, keep-period settings,
// empty cache), the mask over the list with the run's progress, failures and
// outcome, and the keep period ("ZYRFlightRecordInfo"/"syncPeriod"). The
// list screen places its two views and answers ZYRFlightRecordSyncHost.

#include <memory>

#include "ZYRWidget/ZYRViewController.h"
#include "records/screens/ZYRFlightRecordSyncHost.h"

class ZYRFlightRecordSyncController : public ZYRViewController {
public:
    explicit ZYRFlightRecordSyncController(ZYRFlightRecordSyncHost& host);
    ~ZYRFlightRecordSyncController() override;
    std::string className() const override { return "ZYRFlightRecordSyncController"; }

    // The controller's view is the sync bar; the mask covers the list screen
    // (the list screen adds it over everything, hidden until a run).
    std::shared_ptr<ui::View> syncBarView() { return view(); }
    std::shared_ptr<ui::View> maskView() const;

    void hideSyncSettingView();
    // The back button: stop the progress timer, reset the sync manager, save the keep period.
    void leaveWithBackButton();

private:
    ZYRFlightRecordSyncHost& host_;
};
