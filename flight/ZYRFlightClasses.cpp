/*
 * Fills the shared class registry with the views and controllers that layouts and storyboards
 * create by name. The one function first runs the registration of the widget, aircraft, remote
 * panel, camera and map groups, then adds the flight screen's own classes to the same registry. A
 * static flag makes later calls return at once. It has to run before a layout naming one of these
 * classes is loaded.
 */
#include "flight/ZYRFlightClasses.h"

#include "flightkit/ZYRDynamicHomePointAlertView.h"
#include "flightkit/ZYRFlightTipsView.h"
#include "flightkit/ZYRFlyLimitStateView.h"
#include "flightkit/ZYRNewbieAlertView.h"
#include "flightkit/ZYRTakeoffAlertView.h"
#include "ZYRWidget/ZYRWidgetClasses.h"
#include "aircraft/ZYRAircraftClasses.h"
#include "aircraft/gimbal/ZYRGimbalScaleView.h"
#include "aircraft/battery/ZYRSmartElectricityView.h"
#include "camera/ZYRCameraClasses.h"
#include "camera/bar/ZYRCameraOsdView.h"
#include "flight/AttitudeBall.h"
#include "flightkit/ZYRExpandedView.h"
#include "flightkit/ZYRFPVMutexView.h"
#include "flightkit/ZYROsdParamSettingView.h"
#include "flightkit/ZYRSignalView.h"
#include "flight/ZYRAttitudeBallYawDrawView.h"
#include "flight/ZYRAttitudeRadarScaleView.h"
#include "flight/ZYRAttitudeView.h"
#include "flight/ZYRAttitudeVisionView.h"
#include "flight/ZYRExtraMenuBarView.h"
#include "flight/ZYRFPVContentController.h"
#include "flight/ZYRMainController.h"
#include "flight/ZYRMapWidgetView.h"
#include "map/ZYRGSController.h"
#include "flight/ZYROsdTopBarSettingView.h"
#include "flight/ZYROsdTopBarView.h"
#include "flight/ZYROsdTopBarSettingAboutView.h"
#include "flight/ZYRFPVController.h"
#include "flight/ZYRFPVInteractionView.h"
#include "flight/ZYRFPVPitchView.h"
#include "flight/ZYRNoImageView.h"
#include "flight/ZYRPreviewController.h"
#include "map/ZYRAircraftView.h"
#include "map/ZYRMapClasses.h"
#include "remotepanels/ZYRRemotePanelClasses.h"
#include "ui/ClassRegistry.h"

void ZYRRegisterFlightClasses() {
    static bool done = false;
    if (done) return;
    // Set before the work starts, so that a group function calling back into this one would return
    // at once instead of recursing.
    done = true;
    // The shared groups go first; the flight screen's layouts can contain their views as well as
    // the ones registered below.
    registerZYRWidgetClasses();
    ZYRRegisterAircraftClasses();
    ZYRRegisterRemotePanelClasses();
    ZYRRegisterCameraClasses();
    ZYRRegisterMapClasses();
    [[maybe_unused]] auto& r = ui::ClassRegistry::shared();
    // One line per view class that a layout names.
    r.registerClass<ZYRTakeoffAlertView>("ZYRTakeoffAlertView");
    // The string is what a layout has to spell exactly, while the template argument is what gets
    // built. The compiler doesn't compare the two, so renaming a class means changing both here
    // and the layouts that use the name.
    r.registerClass<ZYRDynamicHomePointAlertView>("ZYRDynamicHomePointAlertView");
    r.registerClass<ZYRNewbieAlertView>("ZYRNewbieAlertView");
    r.registerClass<ZYRFlightTipsView>("ZYRFlightTipsView");
    r.registerClass<ZYRFlyLimitStateView>("ZYRFlyLimitStateView");
    r.registerClass<ZYROsdTopBarView>("ZYROsdTopBarView");
    r.registerClass<ZYROsdTopBarSettingView>("ZYROsdTopBarSettingView");
    // This key comes from a constant instead of a literal, so code using the constant and the
    // registry can't drift apart.
    r.registerClass<ZYROsdTopBarSettingAboutView>(kZYROsdTopBarSettingAboutView);
    r.registerClass<ZYRSignalView>("ZYRSignalView");
    r.registerClass<ZYRSmartElectricityView>("ZYRSmartElectricityView");
    r.registerClass<ZYRFPVMutexView>("ZYRFPVMutexView");
    r.registerClass<ZYROsdParamSettingView>("ZYROsdParamSettingView");
    r.registerClass<ZYRExpandedView>("ZYRExpandedView");
    r.registerClass<ZYRExtraMenuBarView>("ZYRExtraMenuBarView");
    r.registerClass<AttitudeBall>("AttitudeBall");
    r.registerClass<ZYRAircraftView>("ZYRAircraftView");
    r.registerClass<ZYRAttitudeBallYawDrawView>("ZYRAttitudeBallYawDrawView");
    r.registerClass<ZYRAttitudeRadarScaleView>("ZYRAttitudeRadarScaleView");
    r.registerClass<ZYRAttitudeView>("ZYRAttitudeView");
    r.registerClass<ZYRAttitudeVisionView>("ZYRAttitudeVisionView");
    r.registerClass<ZYRCameraOsdView>("ZYRCameraOsdView");
    r.registerClass<ZYRGimbalScaleView>("ZYRGimbalScaleView");
    // The container: the map widget, the container and its two contents (storyboards "Main_*").
    r.registerClass<ZYRMapWidgetView>("ZYRMapWidgetView");
    // Controllers are registered through a call of their own, apart from views; a new controller
    // belongs with registerControllerClass, not registerClass.
    r.registerControllerClass<ZYRMainController>("ZYRMainController");
    r.registerControllerClass<ZYRFPVContentController>("ZYRFPVContentController");
    r.registerControllerClass<ZYRGSContentController>("ZYRGSContentController");
    // The live view: the no-signal notice, the touch layer, the pitch indicator.
    r.registerClass<ZYRNoImageView>("ZYRNoImageView");
    r.registerClass<ZYRFPVInteractionView>("ZYRFPVInteractionView");
    r.registerClass<ZYRFPVPitchView>("ZYRFPVPitchView");
    r.registerControllerClass<ZYRPreviewController>("ZYRPreviewController");
    // The live-view screen's places of its child screens.
    r.registerClass<ZYRFPVChildContainerView>("ZYRFPVChildContainerView");
}
