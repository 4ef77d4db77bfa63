#pragma once
// The on-screen control channel: the flight screen's camera, gimbal and
// go-home buttons write into one 10-byte control record that a 0.05 s timer
// sends to the ground radio while it changes or awaits the radio's answer;
// each command group is held for 6 ticks, then cleared. Also sets the home
// point. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fnd/Observation.h"
#include "protocol/commands/ZYRControlSetRecords.h"
#include "protocol/product/ZYRLogic.h"

namespace fnd {
class SingletonRegistry;
class Timer;
}
class ZYRSpecialControllPack;

class ZYRFPVLogic : public ZYRLogic {
public:
    static std::shared_ptr<ZYRFPVLogic> sharedInstance();
    ~ZYRFPVLogic() override;

    // Ticks a command written now stays in the record.
    static constexpr int kControlHoldTicks = 6;
    static constexpr double kControlTimerInterval = 0.05;
    // Home point sources.
    static constexpr unsigned kHomepointSourceAircraft = 0;
    static constexpr unsigned kHomepointSourceRC = 2;

    // The record as it stands (its check byte is the one of the last send).
    ControllStatusData controllStatus() const { return controllStatus_; }

    int takePhotoType() const { return takePhotoType_; }
    void setTakePhotoType(int t) { takePhotoType_ = t; }
    std::uint8_t takePhotoNum() const { return takePhotoNum_; }
    void setTakePhotoNum(std::uint8_t n) { takePhotoNum_ = n; }
    std::uint8_t takePhotoInterval() const { return takePhotoInterval_; }
    void setTakePhotoInterval(std::uint8_t seconds) { takePhotoInterval_ = seconds; }
    bool isNeedControllStatusAck() const { return isNeedControllStatusAck_; }
    int cameraControlResetCount() const { return cameraControlResetCount_; }
    int gimbalControlResetCount() const { return gimbalControlResetCount_; }
    int flightControlResetCount() const { return flightControlResetCount_; }

    // Camera: the words 32 × type + 16, 12, 4, 16, 3 and 1.
    void takePhoto();
    void startVideo();
    void stopVideo();
    void stopTimeLapse();
    void enterPlayback();
    void exitPlayback();
    // Any word: data 0, or the data given; the camera hold re-armed.
    void setupCameraControl(unsigned word);
    void setupCameraControl(unsigned word, std::uint16_t data);

    // Gimbal: 4 × mode + 2 (mode 0 free, 1 FPV, 2 follow); re-centre 1.
    void setupGimbalMode(unsigned mode);
    void resetGimbal();

    // Flight: go home 2, stop going home 3 (idle 1).
    void gohome();
    void stopGohome();

    void resetCameraControl();  // word 0; the camera data stays
    void resetGimbalControl();
    void resetFlightControl();
    void resetAllBtn();  // the three, reserved and check byte 0, no ack pending

    // The next tick sends the record, and every tick until it is answered.
    void sendNeedControllStatus();

    void startTimer();
    void stopTimer();
    bool isTimerRunning() const { return timer_ != nullptr; }
    void fpvTimerAction();
    void sendSpecialControllPack();
    // XOR of the record's bytes 0 to 8.
    std::uint8_t calculChecksum() const;

    // Source 0: the aircraft's position; 2: the remote controller's last GPS
    // record (none yet: nothing is sent, "home_point_set_rc_failed" shows and
    // the completion gets false); any other source does nothing. The
    // completion runs on the main queue, not at all when the send is cancelled.
    void setupHomepoint(unsigned source, std::function<void(bool)> completion = {});

private:
    friend class fnd::SingletonRegistry;
    ZYRFPVLogic();

    ControllStatusData controllStatus_{};
    int takePhotoType_ = 1;
    std::uint8_t takePhotoNum_ = 3;
    std::uint8_t takePhotoInterval_ = 5;
    bool isNeedControllStatusAck_ = false;
    int cameraControlResetCount_ = 0;
    int gimbalControlResetCount_ = 0;
    int flightControlResetCount_ = 0;
    std::shared_ptr<fnd::Timer> timer_;
    std::shared_ptr<ZYRSpecialControllPack> pack_;
    std::vector<fnd::Observation> observations_;
};
