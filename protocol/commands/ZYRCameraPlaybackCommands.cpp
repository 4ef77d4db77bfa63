/*
 * Converts a zoom factor into a playback request that asks for no answer.
 */
#include "protocol/commands/ZYRCameraPlaybackCommands.h"

std::shared_ptr<ZYRCameraPlaybackScaleControlPack> ZYRCameraPlaybackScaleControlPack::packForScale(float scale) {
    auto p = ZYRBasePack::createRequest<ZYRCameraPlaybackScaleControlPack>();
    // Compute in float as the sender does: 0.999 gives 99, 1.5 gives 150.
    const float hundredths = scale * 100.0f;
    // The limits are tested before the cast, because converting an out-of-range float to an
    // integer is undefined. A scale of -1 gives 0; 700 gives 65535, not a wrapped 70000.
    p->setZoomRatio(hundredths <= 0.0f ? 0 : hundredths >= 65535.0f ? 65535 : static_cast<std::uint16_t>(hundredths));
    p->extHeader()->setIsNeedRes(0);
    return p;
}
