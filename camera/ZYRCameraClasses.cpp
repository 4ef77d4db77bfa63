/*
 * Enters the camera views in the shared class registry under string names, so that a view class
 * can be looked up by the name a layout gives. The widget, aircraft and map groups go in first,
 * through their own functions. The static flag lets the body run once; later calls return at once.
 * A new camera view that a layout names needs an include and a line here, with the string spelled
 * exactly as in the layout.
 */
#include "camera/ZYRCameraClasses.h"

#include "ZYRWidget/ZYRWidgetClasses.h"
#include "aircraft/ZYRAircraftClasses.h"
#include "camera/advanced/ZYRCameraAdvancedMoreExtraColorView.h"
#include "camera/advanced/ZYRCameraAdvancedMoreExtraPhotoStyleView.h"
#include "camera/advanced/ZYRCameraAdvancedMoreExtraView.h"
#include "camera/advanced/ZYRCameraAdvancedMoreExtraViewCell.h"
#include "camera/advanced/ZYRCameraAdvancedMoreExtraWhiteBalanceView.h"
#include "camera/advanced/ZYRCameraAdvancedMoreView.h"
#include "camera/advanced/ZYRCameraAdvancedView.h"
#include "camera/advanced/ZYRCameraFNMoreView.h"
#include "camera/advanced/ZYRCameraFNView.h"
#include "camera/bar/ZYRCameraCaptureSettingView.h"
#include "camera/bar/ZYRCameraControlSwitch.h"
#include "camera/bar/ZYRCameraControllView.h"
#include "camera/bar/ZYRCameraOsdView.h"
#include "camera/bar/ZYRGridView.h"
#include "camera/settings/ZYRCameraSettingView.h"
#include "map/ZYRMapClasses.h"
#include "ui/ClassRegistry.h"

void ZYRRegisterCameraClasses() {
    static bool done = false;
    if (done) return;
    // Set before the nested registrations, so that a call coming back here from one of them
    // returns at once instead of recursing.
    done = true;
    registerZYRWidgetClasses();
    // The left bar's gimbal and home-point groups.
    ZYRRegisterAircraftClasses();
    ZYRRegisterMapClasses();
    auto& r = ui::ClassRegistry::shared();
    // The template argument and the string have to name the same class: the compiler checks the
    // first but not the second, so a misspelt string would show only when the name is looked up.
    r.registerClass<ZYRCameraAdvancedMoreExtraColorView>("ZYRCameraAdvancedMoreExtraColorView");
    r.registerClass<ZYRCameraAdvancedMoreExtraPhotoStyleView>("ZYRCameraAdvancedMoreExtraPhotoStyleView");
    r.registerClass<ZYRCameraAdvancedMoreExtraView>("ZYRCameraAdvancedMoreExtraView");
    r.registerClass<ZYRCameraAdvancedMoreExtraViewCell>("ZYRCameraAdvancedMoreExtraViewCell");
    r.registerClass<ZYRCameraAdvancedMoreExtraWhiteBalanceView>("ZYRCameraAdvancedMoreExtraWhiteBalanceView");
    r.registerClass<ZYRCameraAdvancedMoreView>("ZYRCameraAdvancedMoreView");
    r.registerClass<ZYRCameraAdvancedView>("ZYRCameraAdvancedView");
    r.registerClass<ZYRCameraFNMoreView>("ZYRCameraFNMoreView");
    r.registerClass<ZYRCameraFNView>("ZYRCameraFNView");
    r.registerClass<ZYRCameraCaptureSettingView>("ZYRCameraCaptureSettingView");
    r.registerClass<ZYRCameraControlSwitch>("ZYRCameraControlSwitch");
    r.registerClass<ZYRCameraControllView>("ZYRCameraControllView");
    r.registerClass<ZYRCameraOsdView>("ZYRCameraOsdView");
    r.registerClass<ZYRGridView>("ZYRGridView");
    r.registerClass<ZYRCameraSettingView>("ZYRCameraSettingView");
}
