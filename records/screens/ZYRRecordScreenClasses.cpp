/*
 * Registers the record list and the replay controller in the shared class registry, under the same
 * strings their className() methods return.
 */
#include "records/screens/ZYRRecordScreenClasses.h"

#include "records/screens/ZYRFlightRecordDetailViewController.h"
#include "records/screens/ZYRFlightRecordViewController.h"
#include "ui/ClassRegistry.h"

void ZYRRegisterRecordScreenClasses() {
    auto& r = ui::ClassRegistry::shared();
    r.registerControllerClass<ZYRFlightRecordViewController>("ZYRFlightRecordViewController");
    r.registerControllerClass<ZYRFlightRecordDetailViewController>("ZYRFlightRecordDetailViewController");
}
