#pragma once
// The music track's displayer: the base window comparison, then the
// waveform loader told which segments appeared, changed or vanished.

#include <memory>

#include "VEKernel/Displayer/VEDisplayer.h"

class NewVEWaveformLoader;
class VEWaveformMessenger;

class VEMusicDisplayer : public VEDisplayer {
public:
    VEMusicDisplayer(const std::shared_ptr<VEFilmSegmentManager>& manager,
                     const std::shared_ptr<VEVideoMessenger>& messenger);
    ~VEMusicDisplayer() override;

    void displayWithTimeRange(const av::TimeRange& range) override;

    const std::shared_ptr<NewVEWaveformLoader>& waveformLoader() const { return waveformLoader_; }
    // Tests put a counting loader in place of the one made here.
    void setWaveformLoader(std::shared_ptr<NewVEWaveformLoader> v) { waveformLoader_ = std::move(v); }
    std::shared_ptr<VEWaveformMessenger> WaveformMessenger() const { return WaveformMessenger_.lock(); }
    void setWaveformMessenger(const std::shared_ptr<VEWaveformMessenger>& v) { WaveformMessenger_ = v; }

private:
    std::shared_ptr<NewVEWaveformLoader> waveformLoader_;
    std::weak_ptr<VEWaveformMessenger> WaveformMessenger_;
};
