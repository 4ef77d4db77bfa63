#include "flight/ZYRFlightClasses.h"

#include "ZYRWidget/ZYRWidgetClasses.h"
#include "flight/kit/ZYRExpandedView.h"
#include "flight/kit/ZYRFPVMutexView.h"
#include "flight/kit/ZYROsdParamSettingView.h"
#include "ui/ClassRegistry.h"

void ZYRRegisterFlightClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    registerZYRWidgetClasses();
    [[maybe_unused]] auto& r = ui::ClassRegistry::shared();
    // One line per view class that a layout names.
    r.registerClass<ZYRFPVMutexView>("ZYRFPVMutexView");
    r.registerClass<ZYROsdParamSettingView>("ZYROsdParamSettingView");
    r.registerClass<ZYRExpandedView>("ZYRExpandedView");
}
