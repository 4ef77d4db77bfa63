#pragma once
// The flight-record writer and the flight state several subsystems share:
// whether the simulator runs, the simulated height, speeds and gimbal heading,
// the phone's last position and the two motor flags (main thread, never saved).
//
// The writer hears the aircraft's pushes and the photo, video, tips and
// warning notifications, starts a record file when the motors start, closes
// it when they stop or the flight controller is lost (resuming that file
// when the motors run again in the air), and hands every frame through a
// 100-slot queue to its own thread, which alone writes the file.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fnd/Observation.h"
#include "geo/Location.h"
#include "protocol/commands/ZYRCenterRecords.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "records/FlightRecordFile.h"
#include "ui/Image.h"

namespace fnd {
class SingletonRegistry;
struct Notification;
}  // namespace fnd
class ZYRBasePack;
class ZYRFlightRecordWriterThread;

class ZYRFlightRecordReceiverBinary : public std::enable_shared_from_this<ZYRFlightRecordReceiverBinary> {
public:
    static constexpr int kDetailRecordQueueSize = 100;
    static constexpr double kPhotoSnapshotDelaySeconds = 2.0;
    static constexpr double kMomentPicJpegQuality = 0.3;

    static std::shared_ptr<ZYRFlightRecordReceiverBinary> sharedInstance();
    ~ZYRFlightRecordReceiverBinary();

    // The flight simulator runs: the writer opens and writes no record, and
    // the flight screens show simulated values.
    bool simulatorIsOn() const { return simulatorIsOn_; }
    void setSimulatorIsOn(bool on);
    float simulatorHeight() const { return simulatorHeight_; }  // metres
    void setSimulatorHeight(float metres);
    // The simulated aircraft's ground speed and climb rate (m/s, positive up).
    float simulatorHorizontalSpeed() const { return simulatorHorizontalSpeed_; }
    float simulatorVerticalSpeed() const { return simulatorVerticalSpeed_; }
    void setSimulatorSpeeds(float horizontal, float vertical);
    float simulatorYawAngleOppositeDrone() const { return simulatorYawAngleOppositeDrone_; }  // degrees
    void setSimulatorYawAngleOppositeDrone(float degrees);
    // The phone's last position; none until the phone has reported one.
    const std::optional<geo::Location>& rcLocation() const { return rcLocation_; }
    void setRcLocation(std::optional<geo::Location> location);

    // The motors-up bit of the latest telemetry packet, and the writer's own
    // flag that follows it while a record is open.
    bool everyMotor() const { return everyMotor_; }
    bool motorflag() const { return motorflag_; }
    // For the simulator's tests, which have no telemetry.
    void setEveryMotor(bool up) { everyMotor_ = up; }

    // The open record's running statistics (the writer's own).
    double longitude() const { return longitude_; }  // degrees
    double latitude() const { return latitude_; }
    float totalDistance() const { return static_cast<float>(track_.distance); }
    int endTime() const { return endTime_; }
    int maxHeight() const { return track_.maxHeight; }
    float maxHorizontalSpeed() const { return track_.maxHorizontalSpeed; }
    float maxVirticalSpeed() const { return track_.maxVerticalSpeed; }
    std::int64_t recordTimeStamp() const { return recordTimeStamp_; }
    std::int8_t droneType() const { return droneType_; }
    int recordLineCount() const { return recordLineCount_; }
    int captureNum() const { return captureNum_; }
    int videoTime() const { return videoTime_; }

    // ---- the writer --------------------------------------------------------
    static std::string getDetailFilePrefix() { return kFlightRecordFilePrefix; }
    // Phone time, whole seconds since 1970.
    static std::int64_t getNowTimeStamp();
    // Local "yyyy-MM-dd_[HH-mm-ss]".
    static std::string getDateFromTimeStamp(std::int64_t secondsSince1970);
    // Reads "MC_AircraftName" (32 bytes) from the flight controller.
    void getAircraftName();
    // 1, major, minor, patch of "CFBundleVersion" (1, 0, 0, 0 with fewer than three parts).
    void getAppVersion();
    const std::array<std::uint8_t, 4>& appVersion() const { return appVersion_; }

    // A record is open.
    bool detailFileOpen() const;
    // The writer thread still has a file to finish.
    bool detailQueueWrite() const;
    // Buffers queued for the writer thread now (a hint: it drains them meanwhile).
    int detailQueueCount() const;
    bool isWriteDetailThreadRunning() const;
    const std::string& fileWritePathDetail() const { return fileWritePathDetail_; }
    // A record interrupted by a flight-controller loss, to resume in the air.
    const std::optional<std::string>& errorFileName() const { return errorFileName_; }

    // A live-video snapshot for the open record's pictures (main thread).
    void setFlightRecordMomentPic(const ui::ImagePtr& image);
    const std::array<ui::ImagePtr, 4>& savedMomentPic() const { return savedMomentPic_; }

    // The telemetry listener's body (main thread): the motor machine, then
    // a telemetry and a custom-info frame while recording.
    void listenOSDpacket(const ZYRBasePack& pack);

private:
    friend class fnd::SingletonRegistry;
    ZYRFlightRecordReceiverBinary();

    template <class Record>
    void listenChanged(const ZYRBasePack& pack, Record& stored, FlightRecordFrameType type);
    void getPhotoShootEvent();
    void getVideoStartEvent();
    void getVideoEndEvent();
    void getShowTipsEvent(const fnd::Notification& note);
    void getShowWarningEvent(const fnd::Notification& note);
    void queueText(const fnd::Notification& note, FlightRecordFrameType type);
    void receiverDeviceConnection(const fnd::Notification& note);

    bool resumeRecord();
    void startRecord();
    // Queues the closing block; a link-loss close leaves the serial numbers
    // and the application version zero.
    void closeRecord(bool motorStop);
    void telemetryFrame();
    void initMomentPic();
    void resetGimbalCopy();
    void noteMomentPosition();
    void askSnapshot();
    bool pushStructIntoQueue(std::uint8_t type, const void* bytes, int size);
    // Hands the open file to a new writer thread.
    void startDetailThread(int fd);
    bool rcIsSlave() const;

    bool simulatorIsOn_ = false;
    float simulatorHeight_ = 0;
    float simulatorHorizontalSpeed_ = 0, simulatorVerticalSpeed_ = 0;
    float simulatorYawAngleOppositeDrone_ = 0;
    std::optional<geo::Location> rcLocation_;
    bool everyMotor_ = false;
    bool motorflag_ = false;

    // The last copy of each pushed record; they outlive a file.
    ZYROsdStruct osd_{};
    OsdHomeData home_{};
    GimbalData gimbal_{};
    RcParamData rc_{};
    TripodStateData tripod_{};
    ZYRCenterPushBatteryCommonInfoStruct battery_{};
    PushedBatteryData pushedBattery_{};
    CustomInfoData customInfo_{};
    bool cameraShootHappen_ = false;
    std::int8_t videoState_ = 0;

    std::int64_t recordTimeStamp_ = 0;
    double longitude_ = 0, latitude_ = 0;
    FlightRecordTrack track_;  // distance and maxima
    int startTime_ = 0, endTime_ = 0;
    int recordLineCount_ = 0;
    std::int8_t droneType_ = 0;
    int captureNum_ = 0, videoTime_ = 0, videoStartTime_ = 0;
    bool isVideoOn_ = false;

    std::array<ui::ImagePtr, 4> savedMomentPic_;
    std::array<bool, 4> momentPicSetFlag_{};
    std::array<double, 4> momentPicLongitude_{}, momentPicLatitude_{};
    double momentSavedLongitude_ = 0, momentSavedLatitude_ = 0;

    std::array<char, 32> aircraftName_{};
    std::array<char, 10> boardNum_{}, cameraSN_{}, rcSN_{}, batterySN_{};
    std::array<std::uint8_t, 4> appVersion_{1, 0, 0, 0};

    std::string fileWritePathDetail_;
    std::optional<std::string> errorFileName_;

    // The queue, the flags the writer thread shares and its thread object.
    std::shared_ptr<ZYRFlightRecordWriterThread> writer_;
    std::vector<fnd::Observation> observations_;
    fnd::Observation aircraftNameRead_;
};
