/*
 * Answers the displayer's waveform requests without acting on them; only a removal reaches the
 * three maps.
 */
#include "VEKernel/Film/FilmMusic/NewVEWaveformLoader.h"

bool NewVEWaveformLoader::fetchWaveformWithSegment(const std::shared_ptr<VEMusicSegment>&) {
    return true;
}

void NewVEWaveformLoader::updateWaveformWithSegment(const std::shared_ptr<VEMusicSegment>&) {}

// Erasing a UUID that has no entry changes nothing.
void NewVEWaveformLoader::removeSegmentWithUUID(const std::string& UUID) {
    latestTimeRanges_.erase(UUID);
    cacheForGenerator_.erase(UUID);
    dictionaryForCommand_.erase(UUID);
}
