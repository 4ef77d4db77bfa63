/*
 * Hands waveform pictures, and the request to update and remove them for a UUID, to
 * IVEWaveformObserver observers, passing start time, height and scale through without converting
 * or checking them.
 */
#include "VEKernel/Messenger/VEWaveformMessenger.h"

void VEWaveformMessenger::displayWaveformWithImage(const std::shared_ptr<ui::Image>& image, float startTime,
                                                   float imageHeight, std::int32_t imageScale,
                                                   const std::string& UUID) {
    relay<IVEWaveformObserver>([&](IVEWaveformObserver& o) {
        o.displayWaveformWithImage(image, startTime, imageHeight, imageScale, UUID);
    });
}

void VEWaveformMessenger::updateAndRemoveWaveforUUID(const std::string& UUID) {
    relay<IVEWaveformObserver>([&](IVEWaveformObserver& o) { o.updateAndRemoveWaveforUUID(UUID); });
}
