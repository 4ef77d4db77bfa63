/*
 * Registers the page's labels as outlets and then gives each one its localized text; the outlets
 * have to be connected before viewDidInit runs, because it reaches the labels through them.
 */
#include "map/simulator/ZYRFlySimulatorRCTipsView.h"

#include <utility>

#include "ui/Strings.h"

void ZYRFlySimulatorRCTipsView::registerOutlets(ui::OutletRegistry& outlets) {
    outlets.outlet("gimbalDial", gimbalDial_);
    outlets.outlet("recording", recording_);
    outlets.outlet("flightModeSwitch", flightModeSwitch_);
    outlets.outlet("cameraSettingDial", cameraSettingDial_);
    outlets.outlet("shutter", shutter_);
    outlets.outlet("playBack", playBack_);
    outlets.outlet("FAP", FAP_);
}

void ZYRFlySimulatorRCTipsView::viewDidInit() {
    // The keys don't all follow the outlet names: FAP_ takes "manual_flightMode".
    const std::pair<const std::weak_ptr<ui::Label>*, const char*> labels[] = {
        {&gimbalDial_, "manual_gimbalDial"}, {&recording_, "manual_recording"},
        {&flightModeSwitch_, "manual_flightModeSwitch"}, {&cameraSettingDial_, "manual_cameraSettingDial"},
        {&shutter_, "manual_shutter"}, {&playBack_, "manual_playback"}, {&FAP_, "manual_flightMode"},
    };
    for (const auto& [label, key] : labels) {
        // A label that is not connected, or already gone, is skipped.
        if (auto l = label->lock()) l->setText(ui::localizedString(key));
    }
}
