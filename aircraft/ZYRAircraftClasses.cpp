#include "aircraft/ZYRAircraftClasses.h"

#include "aircraft/ZYRAircraftBatteryNewView.h"
#include "aircraft/ZYRCheckListView.h"
#include "aircraft/ZYRCompassAdjustAlertView.h"
#include "aircraft/ZYRGimbalControlView.h"
#include "aircraft/ZYRGimbalRollAdjustView.h"
#include "aircraft/ZYRIOCSettingView.h"
#include "aircraft/ZYRMCSettingView.h"
#include "ui/ClassRegistry.h"

void ZYRRegisterAircraftClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = ui::ClassRegistry::shared();
    r.registerClass<ZYRGimbalControlView>("ZYRGimbalControlView");
    r.registerClass<ZYRGimbalRollAdjustView>("ZYRGimbalRollAdjustView");
    r.registerClass<ZYRAircraftBatteryNewView>("ZYRAircraftBatteryNewView");
    r.registerClass<ZYRCheckListView>("ZYRCheckListView");
    r.registerClass<ZYRCompassAdjustAlertView>("ZYRCompassAdjustAlertView");
    r.registerClass<ZYRIOCSettingView>("ZYRIOCSettingView");
    r.registerClass<ZYRMCSettingView>("ZYRMCSettingView");
}
