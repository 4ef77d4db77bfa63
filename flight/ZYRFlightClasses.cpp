#include "flight/ZYRFlightClasses.h"

#include "ZYRWidget/ZYRWidgetClasses.h"
#include "flight/kit/ZYRExpandedView.h"
#include "flight/kit/ZYRFPVMutexView.h"
#include "flight/kit/ZYROsdParamSettingView.h"
#include "aircraft/ZYRGimbalScaleView.h"
#include "camera/ZYRCameraClasses.h"
#include "camera/ZYRCameraOsdView.h"
#include "flight/AttitudeBall.h"
#include "flight/ZYRAttitudeBallYawDrawView.h"
#include "flight/ZYRAttitudeRadarScaleView.h"
#include "flight/ZYRAttitudeView.h"
#include "flight/ZYRAttitudeVisionView.h"
#include "map/ZYRAircraftView.h"
#include "ui/ClassRegistry.h"

void ZYRRegisterFlightClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    registerZYRWidgetClasses();
    ZYRRegisterCameraClasses();
    [[maybe_unused]] auto& r = ui::ClassRegistry::shared();
    // One line per view class that a layout names.
    r.registerClass<ZYRFPVMutexView>("ZYRFPVMutexView");
    r.registerClass<ZYROsdParamSettingView>("ZYROsdParamSettingView");
    r.registerClass<ZYRExpandedView>("ZYRExpandedView");
    r.registerClass<AttitudeBall>("AttitudeBall");
    r.registerClass<ZYRAircraftView>("ZYRAircraftView");
    r.registerClass<ZYRAttitudeBallYawDrawView>("ZYRAttitudeBallYawDrawView");
    r.registerClass<ZYRAttitudeRadarScaleView>("ZYRAttitudeRadarScaleView");
    r.registerClass<ZYRAttitudeView>("ZYRAttitudeView");
    r.registerClass<ZYRAttitudeVisionView>("ZYRAttitudeVisionView");
    r.registerClass<ZYRCameraOsdView>("ZYRCameraOsdView");
    r.registerClass<ZYRGimbalScaleView>("ZYRGimbalScaleView");
}
