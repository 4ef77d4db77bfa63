#include "map/ZYRMapClasses.h"

#include "map/ZYRCustomsMapView.h"
#include "map/ZYRHomePointExpandedView.h"
#include "ui/ClassRegistry.h"

void ZYRRegisterMapClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    ui::ClassRegistry::shared().registerClass<ZYRHomePointExpandedView>("ZYRHomePointExpandedView");
    ui::ClassRegistry::shared().registerClass<ZYRCustomsMapView>("ZYRCustomsMapView");
}
