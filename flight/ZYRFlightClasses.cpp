#include "flight/ZYRFlightClasses.h"

#include "ZYRWidget/ZYRWidgetClasses.h"
#include "ui/ClassRegistry.h"

void ZYRRegisterFlightClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    registerZYRWidgetClasses();
    [[maybe_unused]] auto& r = ui::ClassRegistry::shared();
    // One line per view class that a layout names.
}
