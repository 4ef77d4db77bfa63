/*
 * Runs the base comparison, then replays its three records to the waveform loader: created
 * segments are fetched, updated ones updated, removed ones dropped by UUID. It calls
 * displayWithManager() rather than the base displayWithTimeRange(), which would empty the records
 * before the loader saw them.
 */
#include "VEKernel/Displayer/VEMusicDisplayer.h"

#include <memory>

#include "VEKernel/Film/FilmMusic/NewVEWaveformLoader.h"
#include "VEKernel/Film/FilmMusic/VEMusicSegment.h"
#include "VEKernel/Messenger/VEWaveformMessenger.h"

VEMusicDisplayer::VEMusicDisplayer(const std::shared_ptr<VEFilmSegmentManager>& manager,
                                   const std::shared_ptr<VEVideoMessenger>& messenger)
    : VEDisplayer(manager, messenger), waveformLoader_(std::make_shared<NewVEWaveformLoader>()) {}

VEMusicDisplayer::~VEMusicDisplayer() = default;

void VEMusicDisplayer::displayWithTimeRange(const av::TimeRange& range) {
    displayWithManager(manager(), messenger(), range);
    if (waveformLoader_) {
        // Handed over before any fetch, and again on each pass, since the messenger is held weakly
        // and may have been replaced.
        waveformLoader_->setMessenger(WaveformMessenger());
        for (const auto& [uuid, segment] : createObjects()) {
            waveformLoader_->fetchWaveformWithSegment(std::dynamic_pointer_cast<VEMusicSegment>(segment));
        }
        for (const auto& [uuid, segment] : updateObjects()) {
            waveformLoader_->updateWaveformWithSegment(std::dynamic_pointer_cast<VEMusicSegment>(segment));
        }
        for (const auto& [uuid, segment] : removeObjects()) waveformLoader_->removeSegmentWithUUID(uuid);
    }
    clearAnnouncements();
}
