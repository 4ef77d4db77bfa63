#pragma once
// The application-wide camera logic, without a view: the three status edges
// (photo taken, recording started, recording stopped) as notifications, the
// image-proportion loop that keeps the camera's proportion matched to the
// screen class, the quick-view duration and the spot-metering area as device
// values bound to their packets, the video-caption and centre-metering
// commands, and the metering type the flight screen chose. Created by its
// first caller. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "ZYRMidware/ZYRData.h"
#include "ZYRMidware/ZYRDataMembers.h"
#include "fnd/Observation.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/frame/ZYRBasePack.h"
#include "protocol/product/ZYRLogic.h"
#include "records/ZYRFlightRecordNotifications.h"

namespace fnd {
class SingletonRegistry;
class Timer;
}  // namespace fnd

// The resend interval of the set-image-size command while the proportion is wrong.
inline constexpr double kCameraFormatInterval = 0.7;
// The longest quick-view duration the camera's 7 bits carry.
inline constexpr std::int64_t kCameraQuickViewMaxSeconds = 127;

class ZYRCameraLogic : public ZYRLogic {
public:
    static std::shared_ptr<ZYRCameraLogic> sharedInstance();
    ~ZYRCameraLogic() override;

    // Seconds, 0 = off; bound to the quick-view get (79) and set (78) packets.
    const std::shared_ptr<ZYRData>& quickViewTime() const { return quickViewTime_; }
    // The spot-metering area: read as the 3 reply bytes, written as a byte block whose first byte is the area.
    const std::shared_ptr<ZYRData>& areaNumber() const { return areaNumber_; }

    // Writes the quick-view duration, limited to 0...127 s; no completion.
    void setQuickViewTime(std::int64_t seconds);
    // Centre metering (metering type 0); the result is not looked at.
    void setCameraCenterMeteringType();
    // Body 128 for on, 0 for off; the completion gets the reply (or null) and the packet state.
    void setCameraVideoCaption(bool on, ZYRPackCompletion completion);

    // The camera bar's recording hooks; the logic keeps no file-name listener.
    void realTimeCheckPushedVideoFileName() {}
    void removeRealTimeCheckPushedVideoFileName() {}

    std::int32_t currentMeteringType() const { return currentMeteringType_; }
    void setCurrentMeteringType(std::int32_t type) { currentMeteringType_ = type; }

    // The status push: the three edges against the previous push (the first one kept posts nothing).
    void handleStatusPush(const ZYRCameraPushStatusInfoStruct& status);
    // The capture push: under a master remote controller, starts or stops the image-size loop.
    void handleCaptureParamPush(const CaptureParamInfo& param);

    // The image-size loop: starts it (sending at once) unless it runs.
    void needSetCaptureFormat();
    // One tick: stops under a slave remote controller, else sends the wanted proportion.
    void setCaptureFormatAction();
    // Stops a running loop; the kept status goes with it.
    void stopSetCaptureFormat();
    bool isSettingCaptureFormat() const { return adjustCameraFormatTimer_ != nullptr; }
    // 0 on the tablet screen class, 1 on every other.
    static std::uint8_t wantedProportion();

    // Forgets the kept status, so that the next push counts as the first.
    void forgetLastStatus() { lastStatus_.reset(); }

private:
    friend class fnd::SingletonRegistry;
    ZYRCameraLogic();
    void bindQuickViewTime();
    void bindAreaNumber();

    ZYRDataMembers members_{"ZYRCameraLogic"};
    std::shared_ptr<ZYRData> quickViewTime_;
    std::shared_ptr<ZYRData> areaNumber_;
    // The writer of the logic's own writes (a value needs a living target).
    std::shared_ptr<int> writeTarget_ = std::make_shared<int>(0);
    std::int32_t currentMeteringType_ = 0;
    std::optional<ZYRCameraPushStatusInfoStruct> lastStatus_;
    std::shared_ptr<fnd::Timer> adjustCameraFormatTimer_;
    fnd::Observation captureListener_;
    fnd::Observation statusListener_;
    fnd::Observation brokenObserver_;
};
