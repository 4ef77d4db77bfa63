/*
 * Declares two pure callbacks that both carry a UUID: one brings a waveform image with its start
 * time, height and scale, the other the UUID alone.
 */
#pragma once
// Observer of the waveform messenger.

#include <cstdint>
#include <memory>
#include <string>

#include "VEKernel/Messenger/IVEObserver.h"

namespace ui { class Image; }

class IVEWaveformObserver : public virtual IVEObserver {
public:
    virtual void displayWaveformWithImage(const std::shared_ptr<ui::Image>& image, float startTime, float imageHeight,
                                          std::int32_t imageScale, const std::string& UUID) = 0;
    virtual void updateAndRemoveWaveforUUID(const std::string& UUID) = 0;
};
