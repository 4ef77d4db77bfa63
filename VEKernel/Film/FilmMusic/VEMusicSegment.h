#pragma once
// A segment of the music track: a part of a song.

#include <cstdint>
#include <memory>
#include <string>

#include "VEKernel/Film/VEFilmSegment.h"

class VEMusicSegment : public VEFilmSegment {
public:
    // The base copy plus volume, song name, URL, peak and silence; the
    // observer, `fetching` and `isMoving` unset.
    std::shared_ptr<VEFilmSegment> copy() const override;

    // Any object; carried over by a split.
    std::weak_ptr<void> observer() const { return observer_; }
    void setObserver(std::weak_ptr<void> v) { observer_ = std::move(v); }
    const std::string& URL() const { return URL_; }
    void setURL(std::string v) { URL_ = std::move(v); }
    double volume() const { return volume_; }
    void setVolume(double v) { volume_ = v; }
    bool fetching() const { return fetching_; }
    void setFetching(bool v) { fetching_ = v; }
    const std::string& songName() const { return songName_; }
    void setSongName(std::string v) { songName_ = std::move(v); }
    std::int32_t sampleMax() const { return sampleMax_; }
    void setSampleMax(std::int32_t v) { sampleMax_ = v; }
    bool isSilent() const { return isSilent_; }
    void setIsSilent(bool v) { isSilent_ = v; }
    bool isMoving() const { return isMoving_; }
    void setIsMoving(bool v) { isMoving_ = v; }

private:
    std::weak_ptr<void> observer_;
    std::string URL_;
    double volume_ = 0;
    bool fetching_ = false;
    std::string songName_;
    std::int32_t sampleMax_ = 0;
    bool isSilent_ = false;
    bool isMoving_ = false;
};
