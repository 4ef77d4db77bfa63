/*
 * Stores the clip list; outside state 0 the call changes nothing.
 */
#include "media/ZYRPlayBackVE.h"

void ZYRPlayBackVE::startPlaybackVESession(std::vector<std::string> clips) {
    if (state_ != 0) return;
    pullClips_ = std::move(clips);
}
