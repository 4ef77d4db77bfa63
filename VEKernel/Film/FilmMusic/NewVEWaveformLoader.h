#pragma once
// Stands between the music displayer and the waveform messenger. It draws
// no waveform pictures and sends nothing to the messenger; its three
// collections stay empty, and only a removal touches them.

#include <map>
#include <memory>
#include <string>

#include "av/Time.h"

class VEMusicSegment;
class VEWaveformMessenger;

class NewVEWaveformLoader {
public:
    // Virtual so that a test can count what the displayer asks.
    virtual ~NewVEWaveformLoader() = default;

    // Answers YES.
    virtual bool fetchWaveformWithSegment(const std::shared_ptr<VEMusicSegment>& segment);
    virtual void updateWaveformWithSegment(const std::shared_ptr<VEMusicSegment>& segment);
    virtual void removeSegmentWithUUID(const std::string& UUID);

    const std::shared_ptr<VEWaveformMessenger>& messenger() const { return messenger_; }
    void setMessenger(std::shared_ptr<VEWaveformMessenger> v) { messenger_ = std::move(v); }

    // By segment UUID: the last window drawn, the picture makers, the
    // pending drawing commands.
    const std::map<std::string, av::TimeRange>& latestTimeRanges() const { return latestTimeRanges_; }
    const std::map<std::string, std::shared_ptr<void>>& cacheForGenerator() const { return cacheForGenerator_; }
    const std::map<std::string, std::shared_ptr<void>>& dictionaryForCommand() const { return dictionaryForCommand_; }

private:
    std::map<std::string, av::TimeRange> latestTimeRanges_;
    std::map<std::string, std::shared_ptr<void>> cacheForGenerator_;
    std::map<std::string, std::shared_ptr<void>> dictionaryForCommand_;
    std::shared_ptr<VEWaveformMessenger> messenger_;
};
