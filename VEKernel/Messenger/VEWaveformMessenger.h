#pragma once
// Waveform pictures of the music segments. Nothing in the engine sends
// these: the waveform loader draws no pictures.

#include <cstdint>
#include <memory>
#include <string>

#include "VEKernel/Messenger/IVEWaveformObserver.h"
#include "VEKernel/Messenger/VEObserverManager.h"

class VEWaveformMessenger : public VEObserverManager {
public:
    void displayWaveformWithImage(const std::shared_ptr<ui::Image>& image, float startTime, float imageHeight,
                                  std::int32_t imageScale, const std::string& UUID);
    void updateAndRemoveWaveforUUID(const std::string& UUID);
};
