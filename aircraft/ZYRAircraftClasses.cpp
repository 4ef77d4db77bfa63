/*
 * Ties class names to the types behind them, so that a layout or a page that asks for a view or
 * table cell by its name gets the right object. A single function fills the shared registry: views
 * under literal names, most cells under the constants from their headers, and three settings pages
 * with their own creating function. It hands the remote panel group to that group's registering
 * function. It has to run before the first layout that names one of these classes is loaded, and
 * further calls do nothing.
 */
#include "aircraft/ZYRAircraftClasses.h"

#include "aircraft/battery/ZYRAircraftBatteryDetailCell.h"
#include "aircraft/battery/ZYRAircraftBatteryDetailView.h"
#include "aircraft/battery/ZYRAircraftBatteryHistoryView.h"
#include "aircraft/battery/ZYRAircraftBatteryNewView.h"
#include "aircraft/battery/ZYRBatteryVoltageGroupView.h"
#include "aircraft/battery/ZYRSingleBatteryVoltageView.h"
#include "aircraft/checklist/ZYRCalibrateButtonCell.h"
#include "aircraft/checklist/ZYRCheckListCell.h"
#include "aircraft/checklist/ZYRCheckListCompassCell.h"
#include "aircraft/checklist/ZYRCheckListSDCardCell.h"
#include "aircraft/checklist/ZYRCheckListSelfCheckingCell.h"
#include "aircraft/checklist/ZYRCheckListSelfTestCell.h"
#include "aircraft/checklist/ZYRCheckListSimpleCell.h"
#include "aircraft/checklist/ZYRCheckListView.h"
#include "aircraft/checklist/ZYRCheckStatusListCell.h"
#include "aircraft/checklist/ZYRCheckStatusListView.h"
#include "aircraft/checklist/ZYRIMUCheckCell.h"
#include "aircraft/checklist/ZYRSelfTestView.h"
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
#include "remotepanels/ZYRRemotePanelClasses.h"
#include "ui/ClassRegistry.h"

void ZYRRegisterAircraftClasses() {
    // The flag is set before the registrations begin, so a call that comes back here while they
    // run returns at once instead of starting over. It is a plain bool without a lock, so calls
    // belong on one thread.
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = ui::ClassRegistry::shared();
    r.registerClass<ZYRGimbalControlView>("ZYRGimbalControlView");
    r.registerClass<ZYRGimbalExpandedView>("ZYRGimbalExpandedView");
    r.registerClass<ZYRGimbalRollAdjustView>("ZYRGimbalRollAdjustView");
    r.registerClass<ZYRAircraftBatteryNewView>("ZYRAircraftBatteryNewView");
    r.registerClass<ZYRAircraftBatteryHistoryView>("ZYRAircraftBatteryHistoryView");
    // The name comes from a constant because it is used elsewhere too: the cell's className and
    // the history table's rows use this same one, so the three cannot drift apart. A literal here
    // would have to be kept equal by hand.
    r.registerClass<ZYRAircraftBatteryDetailCell>(kZYRAircraftBatteryDetailCell);
    r.registerClass<ZYRAircraftBatteryDetailView>("ZYRAircraftBatteryDetailView");
    r.registerClass<ZYRBatteryVoltageGroupView>("ZYRBatteryVoltageGroupView");
    r.registerClass<ZYRSingleBatteryVoltageView>("ZYRSingleBatteryVoltageView");
    r.registerClass<ZYRCheckListView>("ZYRCheckListView");
    r.registerClass<ZYRCompassAdjustAlertView>("ZYRCompassAdjustAlertView");
    r.registerClass<ZYRCheckListSimpleCell>(kZYRCheckListSimpleCell);
    r.registerClass<ZYRCheckListCompassCell>(kZYRCheckListCompassCell);
    r.registerClass<ZYRCheckListSDCardCell>(kZYRCheckListSDCardCell);
    r.registerClass<ZYRCheckListSelfCheckingCell>(kZYRCheckListSelfCheckingCell);
    r.registerClass<ZYRCheckListSelfTestCell>(kZYRCheckListSelfTestCell);
    r.registerClass<ZYRCheckListCell>(kZYRCheckListCell);
    r.registerClass<ZYRCalibrateButtonCell>(kZYRCalibrateButtonCell);
    r.registerClass<ZYRIMUCheckCell>(kZYRIMUCheckCell);
    r.registerClass<ZYRCheckStatusListCell>("ZYRCheckStatusListCell");
    r.registerClass<ZYRSelfTestView>("ZYRSelfTestView");
    r.registerClass<ZYRCheckStatusListView>("ZYRCheckStatusListView");
    // The check list's stick-mode pages.
    ZYRRegisterRemotePanelClasses();
    r.registerClass<ZYRIOCSettingView>("ZYRIOCSettingView");
    r.registerClass<ZYRMCSettingView>("ZYRMCSettingView");
    // The settings panel's pages, made ready to be pushed.
    r.registerClass<ZYRMCGainSettingView>("ZYRMCGainSettingView", [] { return ZYRMCGainSettingView::create(); });
    // The lambda replaces the registry's default way of making the object, so a page asked for by
    // name comes from the class's own create.
    r.registerClass<ZYRMCFailsafeSettingView>("ZYRMCFailsafeSettingView",
                                              [] { return ZYRMCFailsafeSettingView::create(); });
    r.registerClass<ZYRMCSensorSettingView>("ZYRMCSensorSettingView", [] { return ZYRMCSensorSettingView::create(); });
    // Registered by type alone, without a create function, unlike the three pages above it.
    r.registerClass<ZYRMCAdvanceSettingView>("ZYRMCAdvanceSettingView");
}
