#include "camera/ZYRCameraClasses.h"

#include "ZYRWidget/ZYRWidgetClasses.h"
#include "camera/advanced/ZYRCameraAdvancedView.h"
#include "camera/bar/ZYRCameraCaptureSettingView.h"
#include "camera/bar/ZYRCameraControlSwitch.h"
#include "camera/bar/ZYRCameraControllView.h"
#include "camera/bar/ZYRCameraOsdView.h"
#include "camera/bar/ZYRGridView.h"
#include "ui/ClassRegistry.h"

void ZYRRegisterCameraClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    registerZYRWidgetClasses();
    auto& r = ui::ClassRegistry::shared();
    r.registerClass<ZYRCameraAdvancedView>("ZYRCameraAdvancedView");
    r.registerClass<ZYRCameraCaptureSettingView>("ZYRCameraCaptureSettingView");
    r.registerClass<ZYRCameraControlSwitch>("ZYRCameraControlSwitch");
    r.registerClass<ZYRCameraControllView>("ZYRCameraControllView");
    r.registerClass<ZYRCameraOsdView>("ZYRCameraOsdView");
    r.registerClass<ZYRGridView>("ZYRGridView");
}
