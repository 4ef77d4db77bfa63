/*
 * Puts the shared widgets, the weather view and the home screen's own three views into the class
 * registry; the flag is set before the nested registrations, so a repeated call returns at once.
 */
#include "app/home/ZYRHomeClasses.h"

#include "ZYRWidget/ZYRWidgetClasses.h"
#include "app/ZYRAppViewClasses.h"
#include "app/home/ZYRSignalLightView.h"
#include "app/home/ZYRStatusTableViewCell.h"
#include "app/home/ZYRStatusView.h"
#include "ui/ClassRegistry.h"

void ZYRRegisterHomeClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    registerZYRWidgetClasses();
    registerZYRAppViewClasses();  // the weather widget
    auto& r = ui::ClassRegistry::shared();
    r.registerClass<ZYRSignalLightView>("ZYRSignalLightView");
    r.registerClass<ZYRStatusView>("ZYRStatusView");
    r.registerClass<ZYRStatusTableViewCell>("ZYRStatusTableViewCell");
}
