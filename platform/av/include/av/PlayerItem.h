#pragma once
// What a player plays or an export writes: a composition with its video
// composition and audio mix, as one value.

#include <memory>

#include "av/AudioMix.h"
#include "av/Composition.h"
#include "av/VideoComposition.h"

namespace av {

struct PlayerItem {
    std::shared_ptr<const MutableComposition> asset;
    std::shared_ptr<const MutableVideoComposition> videoComposition;  // none: the first video track as it is
    std::shared_ptr<const AudioMix> audioMix;                         // none: every track at its level
};

}  // namespace av
