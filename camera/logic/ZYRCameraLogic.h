#pragma once
// The application-wide camera logic, without a view. So far what the flight
// screen calls: the quick-view duration and the spot-metering area as device
// values bound to their packets, the video-caption and centre-metering
// commands, the metering type the flight screen chose, and the three status
// edges (photo taken, recording started, recording stopped) as notifications.
// Created on first use. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "ZYRMidware/ZYRData.h"
#include "fnd/Observation.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/frame/ZYRBasePack.h"
#include "protocol/product/ZYRLogic.h"

namespace fnd {
class SingletonRegistry;
}

inline constexpr const char* kPhotoShootNotification = "kPhotoShootNotification";
inline constexpr const char* kVideoStartNotification = "kVideoStartNotification";
inline constexpr const char* kVideoStopNotification = "kVideoStopNotification";

class ZYRCameraLogic : public ZYRLogic {
public:
    static std::shared_ptr<ZYRCameraLogic> sharedInstance();
    ~ZYRCameraLogic() override;

    // Seconds, 0 = off; bound to the quick-view get (79) and set (78) packets.
    const std::shared_ptr<ZYRData>& quickViewTime() const { return quickViewTime_; }
    // The spot-metering area: read as the 3 reply bytes, written as a byte block whose first byte is the area.
    const std::shared_ptr<ZYRData>& areaNumber() const { return areaNumber_; }

    // Writes the quick-view duration (modulo 128 on the wire); no completion.
    void setQuickViewTime(std::int64_t seconds);
    // Centre metering (metering type 0); the result is not looked at.
    void setCameraCenterMeteringType();
    // Body 128 for on, 0 for off; the completion gets the reply (or null) and the packet state.
    void setCameraVideoCaption(bool on, ZYRPackCompletion completion);

    std::int32_t currentMeteringType() const { return currentMeteringType_; }
    void setCurrentMeteringType(std::int32_t type) { currentMeteringType_ = type; }

    // The status push: the three edges against the previous push (the first one after creation posts nothing).
    void handleStatusPush(const ZYRCameraPushStatusInfoStruct& status);
    // Forgets the kept status, so that the next push counts as the first.
    void forgetLastStatus() { lastStatus_.reset(); }

private:
    friend class fnd::SingletonRegistry;
    ZYRCameraLogic();
    void bindQuickViewTime();
    void bindAreaNumber();

    std::shared_ptr<ZYRData> quickViewTime_;
    std::shared_ptr<ZYRData> areaNumber_;
    // The writer of the logic's own writes (a value needs a living target).
    std::shared_ptr<int> writeTarget_ = std::make_shared<int>(0);
    std::int32_t currentMeteringType_ = 0;
    std::optional<ZYRCameraPushStatusInfoStruct> lastStatus_;
    fnd::Observation statusListener_;
    fnd::Observation brokenObserver_;
};
