/*
 * Gives the layout loader a name for each map view class that a layout may ask for, so it has to
 * run before the first layout that uses one of them is loaded.
 */
#include "map/ZYRMapClasses.h"

#include "map/ZYRCustomsMapView.h"
#include "map/ZYRHomePointExpandedView.h"
#include "map/ZYRMapView.h"
#include "map/groundstation/ZYRAnnotationCollectionViewCell.h"
#include "map/groundstation/ZYRDraggableOverlayView.h"
#include "map/groundstation/ZYRGSCompassButton.h"
#include "map/groundstation/ZYRGSControlsView.h"
#include "map/groundstation/ZYRGSLocateExpandedView.h"
#include "map/groundstation/ZYRHandPaintedView.h"
#include "ui/ClassRegistry.h"

void ZYRRegisterMapClasses() {
    // The flag lets later calls return at once. It is a plain bool, so calls must not overlap on
    // different threads.
    static bool done = false;
    if (done) return;
    done = true;
    // The string is what a layout is matched by; when a class is renamed, its string and the
    // layouts have to change together.
    ui::ClassRegistry::shared().registerClass<ZYRHomePointExpandedView>("ZYRHomePointExpandedView");
    ui::ClassRegistry::shared().registerClass<ZYRCustomsMapView>("ZYRCustomsMapView");
    ui::ClassRegistry::shared().registerClass<ZYRMapView>("ZYRMapView");
    ui::ClassRegistry::shared().registerClass<ZYRHandPaintedView>("ZYRHandPaintedView");
    ui::ClassRegistry::shared().registerClass<ZYRGSControlsViewLeft>("ZYRGSControlsViewLeft");
    ui::ClassRegistry::shared().registerClass<ZYRGSControlsViewRight>("ZYRGSControlsViewRight");
    ui::ClassRegistry::shared().registerClass<ZYRGSControlsViewBottom>("ZYRGSControlsViewBottom");
    ui::ClassRegistry::shared().registerClass<ZYRGSWidgetCompassView>("ZYRGSWidgetCompassView");
    ui::ClassRegistry::shared().registerClass<ZYRGSLocateExpandedView>("ZYRGSLocateExpandedView");
    ui::ClassRegistry::shared().registerClass<ZYRDraggableOverlayView>("ZYRDraggableOverlayView");
    // Takes its name from the shared constant, so the registration follows if the constant
    // changes.
    ui::ClassRegistry::shared().registerClass<ZYRAnnotationCollectionViewCell>(kZYRAnnotationCollectionViewCell);
    ui::ClassRegistry::shared().registerClass<ZYRGSCompassButton>("ZYRGSCompassButton");
}
