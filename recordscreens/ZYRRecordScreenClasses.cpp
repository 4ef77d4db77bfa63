/*
 * Registers the record map's classes through their own function, then the list and detail
 * controllers under the names by which the shared class registry will find them.
 */
#include "recordscreens/ZYRRecordScreenClasses.h"

#include "recordscreens/ZYRFlightRecordDetailViewController.h"
#include "recordscreens/ZYRFlightRecordMapView.h"
#include "recordscreens/ZYRFlightRecordViewController.h"
#include "ui/ClassRegistry.h"

void ZYRRegisterRecordScreenClasses() {
    ZYRRegisterRecordMapClasses();
    auto& r = ui::ClassRegistry::shared();
    r.registerControllerClass<ZYRFlightRecordViewController>("ZYRFlightRecordViewController");
    r.registerControllerClass<ZYRFlightRecordDetailViewController>("ZYRFlightRecordDetailViewController");
}
