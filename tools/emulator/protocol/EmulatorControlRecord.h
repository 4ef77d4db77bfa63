#pragma once
// The ground radio's side of the flight screen's control channel: the 10-byte
// control record (1, 1) addressed to the ground radio (type 14). A record
// whose check byte (byte 9) is not the XOR of bytes 0 to 8, or that is not 10
// bytes long, is dropped; every other one is answered with the same command
// from the ground radio echoing it, unless acknowledging is off. A command
// that differs from the one before (not a resend) is acted on:
//   camera word                      the camera model's (EmulatorCamera), once per
//                                    new word or new data with the same word
//   gimbal byte  4 × mode + 2        stores the mode (the gimbal push's work mode);
//                                    1 re-centres pitch and yaw
//   flight byte  2, 3                goes home, stops going home
// Standard input: `ack off|on`, `control` and the camera's commands; the
// `state` line gains the camera and gimbal fields and the record count.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fnd/Data.h"
#include "tools/emulator/src/EmulatorCommands.h"

namespace emulator {

class EmulatorProtocolDevice;
class EmulatorParameterTable;
class EmulatorCamera;

extern const char* const kControlRecordHelp;

class EmulatorControlRecord final : public EmulatorCommandExtension,
                                    public std::enable_shared_from_this<EmulatorControlRecord> {
public:
    static constexpr std::uint8_t kGroundRadio = 14;
    static constexpr std::size_t kRecordLength = 10;
    static constexpr std::uint32_t kInitialPhotos = 1000;  // a full card's, at the camera's size a photo
    static constexpr std::uint8_t kWorkModeCapture = 0;
    static constexpr std::uint8_t kWorkModePlayback = 2;

    // Takes the device's control records and installs the camera model.
    // `table` may be null (then no "Camera_Mode"). The device must outlive
    // the returned object's use.
    static std::shared_ptr<EmulatorControlRecord> install(EmulatorProtocolDevice& device,
                                                          std::shared_ptr<EmulatorParameterTable> table = nullptr);

    // What the flight byte asks of the aircraft (default: the device's
    // flight goes home or stops going home).
    void setGoHomeHandler(std::function<void(bool goHome)> handler);

    void setAcknowledging(bool on);
    bool isAcknowledging() const;
    // The last record taken (all 10 bytes), none before the first.
    std::optional<fnd::Data> lastRecord() const;
    std::size_t recordCount() const;   // records taken
    std::size_t droppedCount() const;  // records dropped (length or check byte)

    // The camera the camera words go to.
    EmulatorCamera& camera() const { return *camera_; }
    // The camera's, as before the camera model had them.
    std::uint8_t workMode() const;
    // The camera's work mode as `camera-mode N` sets it (also "Camera_Mode").
    void setWorkMode(std::uint8_t mode);
    std::uint32_t remainingPhotos() const;
    // A formatted card: the remaining count back to a full card's.
    void refillCard();
    std::uint32_t photosTaken() const;
    bool isRecording() const;
    std::optional<unsigned> gimbalMode() const;  // none until a mode was set
    // The flight bytes acted on, oldest first (the last kFlightCommandsKept).
    std::vector<std::uint8_t> flightCommands() const;
    static constexpr std::size_t kFlightCommandsKept = 16;

    std::optional<std::string> perform(std::string_view command) override;
    void addState(fnd::Dictionary& state) const override;
    std::string help() const override;

private:
    EmulatorControlRecord(EmulatorProtocolDevice& device, std::shared_ptr<EmulatorParameterTable> table);
    // The device's request handler: true when the request was a control record.
    bool take(const fnd::Data& body, const std::function<void()>& reply);

    EmulatorProtocolDevice& device_;
    std::shared_ptr<EmulatorParameterTable> table_;
    std::shared_ptr<EmulatorCamera> camera_;
    mutable std::mutex mutex_;
    std::function<void(bool)> goHome_;
    bool acknowledging_ = true;
    std::optional<fnd::Data> last_;
    std::size_t records_ = 0;
    std::size_t dropped_ = 0;
    std::optional<unsigned> gimbalMode_;
    std::deque<std::uint8_t> flightCommands_;
};

}  // namespace emulator
