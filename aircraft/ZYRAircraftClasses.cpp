#include "aircraft/ZYRAircraftClasses.h"

#include "aircraft/battery/ZYRAircraftBatteryDetailCell.h"
#include "aircraft/battery/ZYRAircraftBatteryDetailView.h"
#include "aircraft/battery/ZYRAircraftBatteryHistoryView.h"
#include "aircraft/battery/ZYRAircraftBatteryNewView.h"
#include "aircraft/battery/ZYRBatteryVoltageGroupView.h"
#include "aircraft/battery/ZYRSingleBatteryVoltageView.h"
#include "aircraft/checklist/ZYRCheckListView.h"
#include "aircraft/checklist/ZYRCompassAdjustAlertView.h"
#include "aircraft/gimbal/ZYRGimbalControlView.h"
#include "aircraft/gimbal/ZYRGimbalExpandedView.h"
#include "aircraft/gimbal/ZYRGimbalRollAdjustView.h"
#include "aircraft/flightcontroller/ZYRIOCSettingView.h"
#include "aircraft/flightcontroller/ZYRMCFailsafeSettingView.h"
#include "aircraft/flightcontroller/ZYRMCGainSettingView.h"
#include "aircraft/flightcontroller/ZYRMCSensorSettingView.h"
#include "aircraft/flightcontroller/ZYRMCAdvanceSettingView.h"
#include "aircraft/flightcontroller/ZYRMCSettingView.h"
#include "ui/ClassRegistry.h"

void ZYRRegisterAircraftClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = ui::ClassRegistry::shared();
    r.registerClass<ZYRGimbalControlView>("ZYRGimbalControlView");
    r.registerClass<ZYRGimbalExpandedView>("ZYRGimbalExpandedView");
    r.registerClass<ZYRGimbalRollAdjustView>("ZYRGimbalRollAdjustView");
    r.registerClass<ZYRAircraftBatteryNewView>("ZYRAircraftBatteryNewView");
    r.registerClass<ZYRAircraftBatteryHistoryView>("ZYRAircraftBatteryHistoryView");
    r.registerClass<ZYRAircraftBatteryDetailCell>(kZYRAircraftBatteryDetailCell);
    r.registerClass<ZYRAircraftBatteryDetailView>("ZYRAircraftBatteryDetailView");
    r.registerClass<ZYRBatteryVoltageGroupView>("ZYRBatteryVoltageGroupView");
    r.registerClass<ZYRSingleBatteryVoltageView>("ZYRSingleBatteryVoltageView");
    r.registerClass<ZYRCheckListView>("ZYRCheckListView");
    r.registerClass<ZYRCompassAdjustAlertView>("ZYRCompassAdjustAlertView");
    r.registerClass<ZYRIOCSettingView>("ZYRIOCSettingView");
    r.registerClass<ZYRMCSettingView>("ZYRMCSettingView");
    // The settings panel's pages, made ready to be pushed.
    r.registerClass<ZYRMCGainSettingView>("ZYRMCGainSettingView", [] { return ZYRMCGainSettingView::create(); });
    r.registerClass<ZYRMCFailsafeSettingView>("ZYRMCFailsafeSettingView",
                                              [] { return ZYRMCFailsafeSettingView::create(); });
    r.registerClass<ZYRMCSensorSettingView>("ZYRMCSensorSettingView", [] { return ZYRMCSensorSettingView::create(); });
    r.registerClass<ZYRMCAdvanceSettingView>("ZYRMCAdvanceSettingView");
}
