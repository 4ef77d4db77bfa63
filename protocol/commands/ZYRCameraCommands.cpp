/*
 * Builds the setting requests that need more than one number: a fixed size code, a derived flag,
 * retry settings or the clock. Each factory fills a packed record or value and hands it to a
 * shared helper, which returns the finished pack.
 */
#include "protocol/commands/ZYRCameraCommands.h"

#include "fnd/Date.h"
#include "fnd/DateFormatter.h"

std::shared_ptr<ZYRCameraSetImageSizePack> ZYRCameraSetImageSizePack::packWithProportionType(std::uint8_t proportion) {
    return zyrPackWithRecord<ZYRCameraSetImageSizePack>(CameraImageSize{4, proportion});
}

std::shared_ptr<ZYRCameraSetExposureModePack> ZYRCameraSetExposureModePack::packWithExposureMode(std::uint8_t exposureMode,
                                                                                                 std::uint8_t sceneMode) {
    return zyrPackWithRecord<ZYRCameraSetExposureModePack>(CameraExposureMode{exposureMode, sceneMode});
}

std::shared_ptr<ZYRCameraSetShutterSpeedPack> ZYRCameraSetShutterSpeedPack::packWithShutterSpeed(const ShutterSpeedValue& speed) {
    // The flag is derived here so that it cannot disagree with the record. Value 0 with decimal 5
    // gives 1. Value 0 with decimal 0 gives 0 even when the fraction bit is set, because hasValue
    // ignores that bit.
    return zyrPackWithRecord<ZYRCameraSetShutterSpeedPack>(
        CameraShutterSpeedSetting{static_cast<std::uint8_t>(speed.hasValue() ? 1 : 0), speed});
}

std::shared_ptr<ZYRCameraSetSpotMeteringAreaPack> ZYRCameraSetSpotMeteringAreaPack::packWithType(std::uint32_t type) {
    auto p = zyrPackWithValue<ZYRCameraSetSpotMeteringAreaPack>(type);
    // The retry settings are made on this pack alone, after it is built, so other commands keep
    // theirs.
    p->setRetryInterval(0.5);
    p->setRetryTime(2);
    return p;
}

std::shared_ptr<ZYRCameraSetDateParamPack> ZYRCameraSetDateParamPack::packWithTypeOfCurrentDate() {
    // One clock reading supplies all six fields; separate readings could straddle a minute or
    // midnight and mix two moments.
    const fnd::DateComponents c = fnd::localComponents(fnd::Date::now());
    CameraDateParam d{static_cast<std::uint16_t>(c.year), static_cast<std::uint8_t>(c.month),
                      static_cast<std::uint8_t>(c.day),   static_cast<std::uint8_t>(c.hour),
                      static_cast<std::uint8_t>(c.minute), static_cast<std::uint8_t>(c.second)};
    return packWithType(d);
}
