#pragma once
// The emulated camera. State: the capture state, the recording state (0 idle,
// 1 starting, 2 recording, 3 saving) with its seconds, the time-lapse, the
// capture-disabled and storing bits, the clock-set bit (unset at start so the
// application's date sync shows; set by the date command, Camera 84), the
// sensor, heat and upgrade bits, a 15 000 MB card whose free count falls by
// kPhotoMegabytes per shot, and the image proportion (0 at start). Its status
// (2, 128) and capture-parameter (2, 129) pushes go out every 0.2 s; the
// capture push is built from the parameter table at the record's offsets, so
// a write shows in the next push, and carries the camera's own fields:
//   byte 7      the remote controller's dial menu (`camera rc-menu N`, 0 at start)
//   bytes 38-47 the real exposure: in the manual mode (4) the chosen ISO
//               code's speed (code c: 100 × 2^(c−1)) and the chosen EV code; in
//               every other mode what the camera picks from the scene's
//               brightness L (`camera light L`, 0-20, 12 at start):
//               ISO = 100 × 2^(12 − L) within 100…3200, and EV = the chosen
//               compensation less one EV (3 codes) for each step of L below 7
//               (ISO can rise no further), within the codes 7…25. The shutter:
//               the chosen one in modes 2 and 4, else 1/(125 × 2^(L − 12))
//               within 1/125…1/8000
//   bytes 49-54 the shutter bounds (`camera bounds LOW HIGH`) in mode 2 only
//
// The control record's camera words, acted on once per new word:
//   32 × t + 16   photos (the count in the data for bursts and AEB): the
//                 capture state for kShotSeconds a shot, then the storing bit
//   208 + 0xFF00 + interval in the data   a time-lapse, until word 16
//   12, 4         recording 1 → 2 (after kRecordStartSeconds); stop 3 → 0
//                 (after kRecordSaveSeconds), in photo or video mode
//   3, 1          enter playback (work mode 2), leave it (0)
//   any other     in playback (work mode 2), the playback's (EmulatorPlayback)
// Without a card, with a card fault (a state other than 0 or 9, slow), while
// busy, in playback or with a full card nothing starts.
// Requests: work mode set (16, "Camera_Mode": 0 or 1 capture, 2 playback, 6
// download, refused with result 1 while a recording runs or for another mode;
// the status push's work mode follows an accepted one, download mode after
// the download-mode delay, 0.5 s unless set, or never), set image size (18: the size byte kept, the proportion stays
// the sensor's, which `camera proportion N` sets, so the application's
// proportion loop runs until then), focus mode (36, kept), quick view set/get
// (78/79, the byte kept and answered), spot area set/get (50/51, kept; a
// 3-byte get). Metering (34, into "Camera_Metering"), the video caption (98),
// AE lock, ISO, EV and shutter (104, 42, 46, 40) are the table's.
// Standard input: `camera busy|storing|sensor-error|heat on|off`,
// `camera proportion N`, `camera record-time S`, `camera upgrade-error N`,
// `camera light L`, `camera exposure 1|2|4|6`, `camera bounds LOW HIGH|off`,
// `camera rc-menu N`, `camera clock set|unset`; `rc shutter` of the remote
// controller takes a photo in photo mode (remoteShutter).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <string>
#include <string_view>

#include "fnd/Clock.h"
#include "fnd/Data.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/src/EmulatorCommands.h"

struct ZYRCameraPushStatusInfoStruct;
struct CaptureParamInfo;

namespace emulator {

class EmulatorProtocolDevice;
class EmulatorParameterTable;
class EmulatorCard;

extern const char* const kCameraHelp;

class EmulatorCamera final : public EmulatorCommandExtension, public std::enable_shared_from_this<EmulatorCamera> {
public:
    static constexpr std::uint32_t kCardMegabytes = 15000;
    static constexpr std::uint32_t kPhotoMegabytes = 15;
    static constexpr std::uint32_t kVideoMegabytesPerSecond = 5;
    static constexpr double kShotSeconds = 0.4;
    static constexpr double kStoreSeconds = 0.6;
    static constexpr double kRecordStartSeconds = 0.4;
    static constexpr double kRecordSaveSeconds = 1.0;
    static constexpr std::uint8_t kWorkModeCapture = 0;
    static constexpr std::uint8_t kWorkModePlayback = 2;
    static constexpr std::uint8_t kWorkModeDownload = 6;
    static constexpr double kDownloadModeSeconds = 0.5;
    static constexpr std::uint8_t kCardSlow = 9;
    static constexpr std::uint8_t kWorkModeVideo = 1;
    static constexpr int kLightStart = 12;  // daylight: ISO 100
    static constexpr int kLightMax = 20;

    // Answers the camera's requests on `device` and fills its status and
    // capture pushes. `table` may be null (then an empty capture push and no
    // "Camera_Mode"). The device must outlive the returned object's use.
    static std::shared_ptr<EmulatorCamera> install(EmulatorProtocolDevice& device,
                                                   std::shared_ptr<EmulatorParameterTable> table = nullptr);

    // A new camera word of the control record, with its data.
    void takeWord(std::uint32_t word, std::uint16_t data);

    std::uint8_t workMode() const;
    void setWorkMode(std::uint8_t mode);

    // The playback side (EmulatorPlayback): the camera words while in
    // playback, and every change of the work mode (from, to); called without
    // the camera's lock.
    struct PlaybackHooks {
        std::function<void(std::uint32_t word, std::uint16_t data)> word;
        std::function<void(std::uint8_t from, std::uint8_t to)> workModeChanged;
    };
    void setPlaybackHooks(PlaybackHooks hooks);
    // How long after a download-mode write (6) the camera reports it; none: never.
    void setDownloadModeDelay(std::optional<double> seconds);
    std::optional<double> downloadModeDelay() const;
    // The card's files (null: none) the playback shows and `card empty` clears.
    void setCard(std::shared_ptr<EmulatorCard> card);
    std::shared_ptr<EmulatorCard> card() const;
    std::uint32_t remainingPhotos() const;
    std::uint32_t freeMegabytes() const;
    void setFreeMegabytes(std::uint32_t megabytes);
    // A formatted card: all of it free again.
    void refillCard();
    std::uint32_t photosTaken() const;
    bool isRecording() const;  // starting, recording or saving
    std::uint8_t recordingState() const;
    std::uint8_t captureState() const;
    bool isTimeLapse() const;
    // The proportion byte of "Camera_ImageSize" (0 without a table).
    std::uint8_t proportion() const;
    void setProportion(std::uint8_t proportion);
    // The remote controller's shutter button: one photo when the camera is
    // idle in photo mode with room on its card.
    void remoteShutter();

    // What the camera picks in its automatic modes (see above).
    static std::uint32_t automaticISO(int light);
    static std::uint8_t automaticEV(int light, std::uint8_t chosenEV);
    static std::uint32_t automaticShutter(int light);  // as shutterOf gives it
    // The speed of an ISO code of the parameter table; 0 for none.
    static std::uint32_t isoOfCode(std::uint8_t code);
    // A shutter as `camera bounds` takes it: "1/N" or "1/N.D" a fraction of a
    // second, "N" or "N.D" seconds (N 0-32767, D 0-255, not both 0), as the
    // 3-byte record in a number (bits 0-14 value, 15 fraction, 16-23 decimal).
    static std::optional<std::uint32_t> shutterOf(std::string_view text);
    static std::string shutterText(std::uint32_t record);

    void fillStatus(ZYRCameraPushStatusInfoStruct& status);
    void fillCapture(CaptureParamInfo& capture) const;

    std::optional<std::string> perform(std::string_view command) override;
    void addState(fnd::Dictionary& state) const override;
    std::string help() const override;

private:
    EmulatorCamera(EmulatorProtocolDevice& device, std::shared_ptr<EmulatorParameterTable> table);
    // Moves the timed states on to now; under the lock. The readers call it
    // too: time moves the camera whoever looks.
    void advance(fnd::Micros now);
    void advance(fnd::Micros now) const { const_cast<EmulatorCamera*>(this)->advance(now); }
    // Takes one shot now if the card has room; under the lock.
    bool shoot(fnd::Micros now, std::uint32_t shots);
    // The quick-view and spot-area requests; nullopt: not the camera's.
    std::optional<fnd::Data> answer(std::uint8_t cmdID, const fnd::Data& body);
    // Work mode set (16): answered here, refused while recording.
    void setModeRequest(const EmulatorProtocolDevice::Request& request, EmulatorProtocolDevice& device);
    // Sets the work mode, its parameter, and tells the playback; not under the lock.
    void changeWorkMode(std::uint8_t mode);
    // The exposure mode and scene of "Camera_ExposureMode" ({1, 0} without one).
    std::pair<std::uint8_t, std::uint8_t> exposureMode() const;
    std::uint8_t tableByte(const char* name, std::uint8_t fallback) const;
    std::optional<std::string> performExposure(const std::string& what, std::span<const std::string_view> args);

    EmulatorProtocolDevice& device_;
    std::shared_ptr<EmulatorParameterTable> table_;
    mutable std::mutex mutex_;
    std::uint8_t workMode_ = kWorkModeCapture;
    std::uint32_t freeMegabytes_ = kCardMegabytes;
    std::uint32_t photosTaken_ = 0;
    fnd::Micros captureUntil_ = 0;  // the capture state holds until then
    fnd::Micros storeUntil_ = 0;    // then the storing bit
    std::uint8_t recording_ = 0;
    fnd::Micros recordingChange_ = 0;  // when the starting or saving state ends
    fnd::Micros recordingSince_ = 0;   // when recording (state 2) began
    double recordOffset_ = 0;          // seconds set by `camera record-time`
    bool timeLapse_ = false;
    double timeLapseInterval_ = 0;
    fnd::Micros nextTimeLapseShot_ = 0;
    bool busy_ = false;
    bool storing_ = false;
    bool clockSet_ = false;
    bool sensorError_ = false;
    bool heat_ = false;
    std::uint8_t upgradeError_ = 0;
    std::uint8_t quickView_ = 0;
    std::uint8_t spotArea_ = 0;
    int light_ = kLightStart;
    std::uint8_t rcMenu_ = 0;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> bounds_;
    std::optional<std::uint8_t> focusMode_;
    std::size_t dateSets_ = 0;
    std::string lastDate_;
    PlaybackHooks hooks_;
    std::optional<double> downloadModeDelay_ = kDownloadModeSeconds;
    unsigned modeWrites_ = 0;  // a download mode still to come counts as the newest write
    std::shared_ptr<EmulatorCard> card_;
};

}  // namespace emulator
