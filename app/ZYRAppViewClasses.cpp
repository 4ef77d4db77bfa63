/*
 * Adds ZYRWeatherView to the shared class registry on the first call; later calls do nothing.
 */
#include "app/ZYRAppViewClasses.h"

#include "app/home/ZYRWeatherView.h"
#include "ui/ClassRegistry.h"

void registerZYRAppViewClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = ui::ClassRegistry::shared();
    r.registerClass<ZYRWeatherView>("ZYRWeatherView");
}
