/*
 * Plays the aircraft's camera for the emulator: it answers camera requests, acts on the control
 * words for shutter, recording and playback, fills the status and capture pushes, and obeys the
 * "camera ..." console commands. install hooks one instance into the device; settings live in the
 * shared parameter table, while running state sits in members under mutex_. Recording, storing and
 * time-lapse have no timers: they are kept as deadlines, and advance brings them up to the clock
 * before the state is used. Locks go in one order, the device's and the table's before mutex_, so
 * table writes, replies and playback hooks happen with mutex_ released.
 */
#include "tools/emulator/protocol/EmulatorCamera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fnd/Format.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/commands/ZYRControlSetRecords.h"
#include "protocol/params/ZYRParamNames.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"

namespace emulator {

// The ranges and formulas in this text are written out by hand, so a change to the limits in
// perform or performExposure, or to the automatic exposure functions, has to be repeated here.
const char* const kCameraHelp =
    "  camera busy on|off  capture disabled (status bit 18); camera storing on|off the storing bit (19)\n"
    "  camera proportion N the image proportion the capture push shows (0-255)\n"
    "  camera record-time S  the seconds of the running recording\n"
    "  camera sensor-error on|off, camera heat on|off, camera upgrade-error N (0-3)  the camera's fault bits\n"
    "  camera light L      the scene's brightness (0-20, 12 at start) the automatic exposure picks from:\n"
    "                      ISO 100 x 2^(12-L) within 100-3200, EV one lower for each step below 7,\n"
    "                      shutter 1/(125 x 2^(L-12)) within 1/125-1/8000 (chosen in S and M)\n"
    "  camera exposure 1|2|4|6  the exposure mode (P, S, M, SCN) as the camera's own dial sets it\n"
    "  camera bounds LOW HIGH|off  the shutter bounds of mode 2 (1/N or 1/N.D a fraction, N or N.D seconds:\n"
    "                      camera bounds 1/8000 1/25)\n"
    "  camera rc-menu N    the remote controller's dial menu the capture push shows (0-255)\n"
    "  camera clock set|unset  the camera's clock bit (unset at start; the date command sets it)\n";

namespace {

constexpr std::uint8_t kCamSet = 2;
constexpr std::uint8_t kCamType = 1;
constexpr std::uint8_t kCamSetDate = 84;
constexpr std::uint8_t kCamSetMode = 16;
constexpr std::uint8_t kCamSetFocusMode = 36;
// The result byte setModeRequest sends back for a mode it does not accept; 0 means accepted.
constexpr std::uint8_t kRefused = 1;
constexpr std::uint8_t kCamSetImageSize = 18;
constexpr std::uint8_t kCamSetQuickView = 78;
constexpr std::uint8_t kCamGetQuickView = 79;
constexpr std::uint8_t kCamSetSpotArea = 50;
constexpr std::uint8_t kCamGetSpotArea = 51;
constexpr const char* kCamModeParam = kParam_Camera_Mode;
constexpr const char* kCamImageSizeParam = kParam_Camera_ImageSize;
constexpr const char* kCamExposureParam = kParam_Camera_ExposureMode;
constexpr const char* kCamISOParam = kParam_Camera_ISO;
constexpr const char* kCamEVParam = kParam_Camera_ExposureCompensation;
constexpr const char* kCamMeteringParam = kParam_Camera_Metering;
constexpr const char* kCamShutterParam = kParam_Camera_ShutterSpeed;
constexpr std::uint8_t kExposureManual = 4;
constexpr std::uint8_t kExposureShutterPriority = 2;
// 3 and 5 are not in the list, so performExposure turns them down although they lie inside its
// number range.
constexpr std::uint8_t kExposureModes[] = {1, 2, 4, 6};
constexpr int kLightISOTop = 7;  // at this brightness ISO reaches its top
constexpr std::uint32_t kISOBottom = 100, kISOTop = 3200;
// Three codes make one EV step around the zero code 16, so the limits 7 and 25 stand for -3 and +3
// EV (16 - 9 and 16 + 9).
constexpr std::uint8_t kEVZero = 16, kEVLowest = 7, kEVHighest = 25, kEVCodesPerStep = 3;
// The fraction flag is bit 15 of a shutter record. The largest denominator, 8000 (0x1F40), stays
// below it, so flag and value can be joined with a plain OR.
constexpr std::uint32_t kShutterSlowest = 125, kShutterFastest = 8000, kShutterFraction = 0x8000;
constexpr std::size_t kRcMenuOffset = 7;
constexpr std::size_t kRealOsdOffset = 38;
// Each bound is a three-byte shutter record, so the upper one follows directly (49 + 3 = 52) and
// ends just before the field at 55.
constexpr std::size_t kLowerBoundOffset = 49, kUpperBoundOffset = 52;

// Where each parameter goes in the capture push: the record's offset, the
// first byte of the parameter taken and how many.
struct CaptureField {
    // The name the value is looked up by in the parameter table.
    const char* param;
    // Counted in bytes from the start of CaptureParamInfo; offset + length has to stay inside that
    // record.
    std::size_t offset;
    std::size_t from;
    // fillCapture copies the field when the table's value holds at least from + length bytes, and
    // otherwise leaves the push's bytes as they were.
    std::size_t length;
};
// The shutter row reads: skip the parameter's byte 0 and copy its bytes 1 to 3 to bytes 2 to 4 of
// the push, which needs a value of four bytes or more. A new row has to match the record's layout,
// since the offsets are plain numbers.
constexpr CaptureField kCaptureFields[] = {
    {kCamShutterParam, 2, 1, 3},  // the parameter's first byte is its value flag
    {kCamISOParam, 5, 0, 1},
    {kCamEVParam, 6, 0, 1},
    {kCamImageSizeParam, 9, 0, 2},
    {kParam_Camera_ImageQuality, 11, 0, 1},
    {kParam_Camera_ImageFormat, 12, 0, 1},
    {kParam_Camera_VideoFormat, 13, 0, 5},
    {kParam_Camera_VideoQuality, 18, 0, 1},
    {kCamExposureParam, 20, 0, 2},
    {kCamMeteringParam, 22, 0, 1},
    {kParam_Camera_WhiteBalance, 23, 0, 2},
    {kParam_Camera_Sharpe, 27, 0, 1},
    {kParam_Camera_Contrast, 28, 0, 1},
    {kParam_Camera_Saturation, 29, 0, 1},
    {kParam_Camera_DigitalFilter, 31, 0, 1},
    {kParam_Camera_NTSCPAL, 55, 0, 1},
    {kParam_Camera_AELock, 56, 0, 1},
};

constexpr std::uint32_t kCamWordSinglePhoto = controllPhotoWord(1);
constexpr std::uint32_t kCamWordBurstPhotos = controllPhotoWord(kControllPhotoTypeBurst);
constexpr std::uint32_t kCamWordBracketPhotos = controllPhotoWord(kControllPhotoTypeBracket);
constexpr std::uint32_t kCamWordTimedPhotos = controllPhotoWord(kControllPhotoTypeTimed);
constexpr int kCamPhotoTypes = 7;  // photo words for t = 0 ... 6 (0 is the time-lapse stop)

fnd::Micros after(fnd::Micros t, double seconds) { return t + fnd::secondsToMicros(seconds); }

// A card takes files when it is there and normal or merely slow.
bool cardUsable(const AircraftModel& m) {
    // Presence and state come from the aircraft's telemetry, not from the card object given to
    // setCard. Free space is checked separately, by the callers or by shoot.
    return m.telemetry.sdCard && (m.telemetry.sdCardState == 0 || m.telemetry.sdCardState == EmulatorCamera::kCardSlow);
}

// Writes the low 24 bits, lowest byte first, whatever the host's byte order. 1/8000 is the record
// 0x009F40 and goes out as 40 9F 00.
void putRecord(std::uint8_t* at, std::uint32_t record) {
    for (int i = 0; i < 3; ++i) at[i] = static_cast<std::uint8_t>(record >> (8 * i));
}

// Other words, capitals included, give an empty result, which perform turns into a usage message.
std::optional<bool> onOff(std::string_view word) {
    if (word == "on") return true;
    if (word == "off") return false;
    return std::nullopt;
}

}  // namespace

// The callbacks left with the device hold weak pointers, so the returned shared_ptr decides how
// long the camera lives. Once it is gone, requests are passed on unhandled and the pushes stay as
// the device built them. The shared ownership is also what lets setModeRequest use weak_from_this.
std::shared_ptr<EmulatorCamera> EmulatorCamera::install(EmulatorProtocolDevice& device,
                                                        std::shared_ptr<EmulatorParameterTable> table) {
    std::shared_ptr<EmulatorCamera> camera(new EmulatorCamera(device, std::move(table)));
    std::weak_ptr<EmulatorCamera> weak = camera;
    device.addRequestHandler([weak](const EmulatorProtocolDevice::Request& request, EmulatorProtocolDevice& d) {
        // Returning false passes the request on, so commands for other sets or receivers are
        // untouched by the camera.
        if (request.ext.cmdSet != kCamSet || request.ext.receiverType() != kCamType) return false;
        auto self = weak.lock();
        if (!self) return false;
        if (request.ext.cmdID == kCamSetDate) {
            std::lock_guard lock(self->mutex_);
            // The clock counts as set and the request is counted even when the body is too short
            // to hold a date; lastDate_ then keeps its earlier text.
            self->clockSet_ = true;
            ++self->dateSets_;
            if (request.body.size() >= sizeof(CameraDateParam)) {
                CameraDateParam date;
                // Copied rather than cast, because the body's bytes need not be aligned for the
                // struct.
                std::memcpy(&date, request.body.bytes(), sizeof date);
                self->lastDate_ = fnd::format("%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(date.year),
                                              static_cast<int>(date.month), static_cast<int>(date.day),
                                              static_cast<int>(date.hour), static_cast<int>(date.minute),
                                              static_cast<int>(date.second));
            }
            return false;  // the device answers it
        }
        if (request.ext.cmdID == kCamSetFocusMode) {
            // An empty body leaves the mode unset or at its last value; focusMode_ stays empty
            // until the first byte arrives, and addState then shows no value.
            if (!request.body.empty()) {
                std::lock_guard lock(self->mutex_);
                self->focusMode_ = request.body.bytes()[0];
            }
            return false;  // the device answers it, under its reply rules
        }
        if (request.ext.cmdID == kCamSetMode) {
            self->setModeRequest(request, d);
            return true;
        }
        // An empty fnd::Data is still an answer, a success without payload; only a missing
        // optional leaves the request to the device. answer has released mutex_ by the time the
        // reply is sent.
        auto body = self->answer(request.ext.cmdID, request.body);
        if (!body) return false;
        d.answerWith(request, 0, *body);
        return true;
    });
    device.setCameraStatus([weak](ZYRCameraPushStatusInfoStruct& status) {
        if (auto self = weak.lock()) self->fillStatus(status);
    });
    device.setCameraCapture([weak](CaptureParamInfo& capture) {
        if (auto self = weak.lock()) self->fillCapture(capture);
    });
    return camera;
}

EmulatorCamera::EmulatorCamera(EmulatorProtocolDevice& device, std::shared_ptr<EmulatorParameterTable> table)
    : device_(device), table_(std::move(table)) {}

// Decides first, replies second and changes the mode last, so that a reply which was refused or
// dropped on the way leaves the camera as it was. mutex_ is not held across the reply, because the
// device's lock comes before it.
void EmulatorCamera::setModeRequest(const EmulatorProtocolDevice::Request& request, EmulatorProtocolDevice& device) {
    // -1 stands for an empty body; it matches none of the modes below and so is refused.
    const int mode = request.body.empty() ? -1 : request.body.bytes()[0];
    bool accepted;
    {
        std::lock_guard lock(mutex_);
        // Lets a recording whose saving time has just run out count as finished; without it the
        // request would be refused on stale state.
        advance(fnd::Clock::monotonicNow());
        accepted = (mode == kWorkModeCapture || mode == kWorkModeVideo || mode == kWorkModePlayback ||
                    mode == kWorkModeDownload) &&
                   recording_ == 0;
    }
    // With no reply wanted, the decision itself stands in for the result that was carried. An
    // empty optional from answerWith also compares unequal to 0, so a dropped reply ends here too.
    std::optional<std::uint8_t> carried = accepted ? 0 : kRefused;
    if (request.ext.isNeedRes() != 0) carried = device.answerWith(request, accepted ? 0 : kRefused, {});
    // A reply the rules refuse or drop changes nothing.
    if (!accepted || carried != 0) return;
    if (mode != kWorkModeDownload) {
        setWorkMode(static_cast<std::uint8_t>(mode));
        return;
    }
    // The download mode shows after a while (or never); a later write wins.
    unsigned write;
    std::optional<double> delay;
    {
        std::lock_guard lock(mutex_);
        // Taking a new number makes every earlier download switch still waiting out of date, even
        // when this one has no delay set and never shows. The callback compares its copy with
        // modeWrites_, which later mode changes raise as well.
        write = ++modeWrites_;
        delay = downloadModeDelay_;
    }
    if (!delay) return;
    if (*delay <= 0) {
        setWorkMode(kWorkModeDownload);
        return;
    }
    // A weak pointer again, so a waiting switch does not keep the camera alive.
    std::weak_ptr<EmulatorCamera> weak = weak_from_this();
    device_.after(*delay, [weak, write] {
        auto self = weak.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->mutex_);
            if (self->modeWrites_ != write) return;
        }
        // Called after the inner block has ended, since setWorkMode locks mutex_ itself.
        self->setWorkMode(kWorkModeDownload);
    });
}

// Gives the reply's payload, or nothing when the command is unknown or its body too short. The
// image size is handled before mutex_ is taken, because it goes through the table.
std::optional<fnd::Data> EmulatorCamera::answer(std::uint8_t cmdID, const fnd::Data& body) {
    if (cmdID == kCamSetImageSize) {
        // The size is taken, the proportion stays the sensor's (`camera proportion N`).
        if (body.size() < 2 || !table_) return std::nullopt;
        fnd::Data value = table_->value(kCamImageSizeParam).value_or(fnd::Data{0, 0});
        // A missing or short value becomes two zero bytes, so both byte 0 (the size) and byte 1
        // (the proportion) exist before one is written.
        if (value.size() < 2) value = fnd::Data{0, 0};
        value.mutableBytes()[0] = body.bytes()[0];
        table_->setValue(kCamImageSizeParam, value);
        return fnd::Data{};
    }
    std::lock_guard lock(mutex_);
    switch (cmdID) {
        case kCamSetQuickView:
            if (body.size() < 1) return std::nullopt;
            quickView_ = body.bytes()[0];
            return fnd::Data{};
        case kCamGetQuickView: return fnd::Data{quickView_};
        case kCamSetSpotArea:
            if (body.size() < 1) return std::nullopt;
            spotArea_ = body.bytes()[0];
            return fnd::Data{};
        case kCamGetSpotArea: return fnd::Data{spotArea_, 0, 0};
        default: return std::nullopt;
    }
}

// Works in two parts: under mutex_ it decides and changes the state, then, with the lock released,
// it writes the table and calls the hooks. What the second part needs is copied into locals first.
// A word that does not fit the present state is dropped without a sign.
void EmulatorCamera::takeWord(std::uint32_t word, std::uint16_t data) {
    const AircraftModel m = device_.model();  // the device's lock before the camera's
    const bool cardTakes = cardUsable(m);
    std::optional<std::uint8_t> newWorkMode;
    std::uint8_t oldWorkMode;
    PlaybackHooks hooks;
    bool playbackWord = false;
    {
        std::lock_guard lock(mutex_);
        const fnd::Micros now = fnd::Clock::monotonicNow();
        advance(now);
        oldWorkMode = workMode_;
        hooks = hooks_;
        // In playback the words other than 0, enter and exit go to the hook instead of the camera,
        // so a photo word there takes no picture.
        playbackWord = workMode_ == kWorkModePlayback && word != 0 && word != kControllWordEnterPlayback &&
                       word != kControllWordExitPlayback;
        // Idle means the last shot's time is over; storing may still be going on. advance has to
        // run first, as it can end a recording or take a time-lapse shot that moves captureUntil_.
        const bool idle = workMode_ != kWorkModePlayback && !busy_ && recording_ == 0 && now >= captureUntil_;
        // Room for one photo is asked for recordings as well.
        const bool card = cardTakes && freeMegabytes_ >= kPhotoMegabytes;
        if (playbackWord) {
            // The playback's words: nothing of the capture's.
        } else if (word == kControllWordStopTimeLapse) {
            timeLapse_ = false;
        } else if (word == kCamWordTimedPhotos && (data & 0xFF00) == kControllTimedShotsData) {
            if (idle && card && !timeLapse_) {
                timeLapse_ = true;
                // The low byte of data is the interval in seconds, with 0 raised to 1. An interval
                // of 0 would never move the next shot's time, and advance would shoot until the
                // card is full.
                timeLapseInterval_ = std::max(1, data & 0xFF);
                // The first picture is taken at once and the next one is due a full interval
                // later.
                shoot(now, 1);
                nextTimeLapseShot_ = after(now, timeLapseInterval_);
            }
        } else if (word >= 16 && (word - 16) % 32 == 0 && (word - 16) / 32 < kCamPhotoTypes) {
            std::uint32_t shots = 1;
            // Burst and bracket carry their count in the low byte of data, 0 counting as one; the
            // other types take a single picture.
            if (word == kCamWordBurstPhotos || word == kCamWordBracketPhotos)
                shots = std::max<std::uint32_t>(1, data & 0xFF);
            if (idle && card && !timeLapse_) shoot(now, shots);
        } else if (word == kControllWordStartVideo) {
            if (idle && card && (workMode_ == kWorkModeCapture || workMode_ == kWorkModeVideo)) {
                // recording_ runs 1 starting, 2 running, 3 saving and back to 0. advance makes the
                // steps 1 to 2 and 3 to 0 when recordingChange_ is reached.
                recording_ = 1;
                recordingChange_ = after(now, kRecordStartSeconds);
                recordOffset_ = 0;
            }
        } else if (word == kControllWordStopVideo) {
            // A stop during the start goes straight to saving. A repeated stop finds state 3 and
            // is ignored, so it does not put off the end of the saving.
            if (recording_ == 1 || recording_ == 2) {
                recording_ = 3;
                recordingChange_ = after(now, kRecordSaveSeconds);
            }
        } else if (word == kControllWordEnterPlayback) {
            // Entering playback cuts a recording off at once, without the saving stage.
            recording_ = 0;
            timeLapse_ = false;
            workMode_ = kWorkModePlayback;
            newWorkMode = workMode_;
            // Outdates a download switch that is still waiting, which would otherwise pull the
            // camera out of playback later.
            ++modeWrites_;
        } else if (word == kControllWordExitPlayback) {
            workMode_ = kWorkModeCapture;
            newWorkMode = workMode_;
            ++modeWrites_;
        }
    }
    // The table is written even when the mode was already the same, but the hook hears real
    // changes only. Both run without mutex_, so a hook may call locking methods such as workMode.
    if (newWorkMode && table_) table_->setValue(kCamModeParam, fnd::Data{*newWorkMode});
    if (newWorkMode && *newWorkMode != oldWorkMode && hooks.workModeChanged) hooks.workModeChanged(oldWorkMode, *newWorkMode);
    if (playbackWord && hooks.word) hooks.word(word, data);
}

// Takes up to `shots` pictures starting at `now`, which can lie in the past when advance catches
// up. The caller holds mutex_ and has checked the mode. False means that not even one photo fitted
// and nothing changed.
bool EmulatorCamera::shoot(fnd::Micros now, std::uint32_t shots) {
    // A series is cut to what fits: with room for 3 photos, a burst of 5 takes 3. This also keeps
    // the unsigned subtraction below from wrapping.
    shots = std::min(shots, freeMegabytes_ / kPhotoMegabytes);
    if (shots == 0) return false;
    freeMegabytes_ -= shots * kPhotoMegabytes;
    photosTaken_ += shots;
    captureUntil_ = after(now, kShotSeconds * shots);
    // Storing begins when the last picture is done, so the two periods follow each other and do
    // not overlap.
    storeUntil_ = after(captureUntil_, kStoreSeconds);
    return true;
}

void EmulatorCamera::remoteShutter() {
    const bool cardTakes = cardUsable(device_.model());  // the device's lock before the camera's
    std::lock_guard lock(mutex_);
    const fnd::Micros now = fnd::Clock::monotonicNow();
    advance(now);
    // Stricter than the photo words of takeWord: it asks for the capture mode itself, not merely
    // any mode but playback. Free space is left to shoot.
    if (workMode_ == kWorkModeCapture && !busy_ && recording_ == 0 && !timeLapse_ && now >= captureUntil_ && cardTakes)
        shoot(now, 1);
}

// Brings the recording and time-lapse state up to `now`; the caller holds mutex_. Deadlines are
// counted from the previous deadline, not from the call, so the result does not depend on how
// often it is called.
void EmulatorCamera::advance(fnd::Micros now) {
    if ((recording_ == 1 || recording_ == 3) && now >= recordingChange_) {
        // Taking the deadline as the start keeps the seconds right after a late call: a start due
        // at 1.0 s and noticed at 4.0 s already shows 3 s of recording.
        if (recording_ == 1) recordingSince_ = recordingChange_;
        recording_ = recording_ == 1 ? 2 : 0;
    }
    // A late push takes the shots it missed, each at its own time.
    while (timeLapse_ && now >= nextTimeLapseShot_) {
        if (!shoot(nextTimeLapseShot_, 1)) timeLapse_ = false;
        nextTimeLapseShot_ = after(nextTimeLapseShot_, timeLapseInterval_);
    }
}

// Writes the camera's part of the status push. As it calls advance, the regular push also drives
// the time-lapse and the recording stages.
void EmulatorCamera::fillStatus(ZYRCameraPushStatusInfoStruct& status) {
    std::lock_guard lock(mutex_);
    const fnd::Micros now = fnd::Clock::monotonicNow();
    advance(now);
    const bool capturing = now < captureUntil_;
    // The storing bit follows a shot once capturing is over, or stays on as long as `camera
    // storing on` holds it.
    const bool storingNow = storing_ || (!capturing && now < storeUntil_);
    // recordOffset_ holds the seconds given by `camera record-time`. The starting and saving
    // stages show 0.
    const double recordSeconds = recording_ == 2 ? fnd::microsToSeconds(now - recordingSince_) + recordOffset_ : 0;
    status.setStateBits(2, 1, clockSet_ ? 1 : 0);
    status.setStateBits(3, 3, capturing ? 1 : 0);
    status.setStateBits(6, 2, recording_);
    status.setStateBits(8, 1, sensorError_ ? 1 : 0);
    status.setStateBits(15, 2, upgradeError_);
    status.setStateBits(17, 1, heat_ ? 1 : 0);
    status.setStateBits(18, 1, busy_ ? 1 : 0);
    status.setStateBits(19, 1, storingNow ? 1 : 0);
    status.setStateBits(20, 1, timeLapse_ ? 1 : 0);
    status.workMode = workMode_;
    status.sdCardTotalCapacity = kCardMegabytes;
    status.sdCardRemainCapacity = freeMegabytes_;
    status.remainPhotoNum = freeMegabytes_ / kPhotoMegabytes;
    status.remainVideoTimer = freeMegabytes_ / kVideoMegabytesPerSecond;
    status.quickView.bits = quickView_;
    // The clamp keeps long times at 65535 instead of wrapping in the 16-bit field; the record-time
    // command alone can start the count at that value.
    status.recordTime = static_cast<std::uint16_t>(std::clamp(recordSeconds, 0.0, 65535.0));
}

// Copies the table's settings into the push, then works out the exposure really in use: the chosen
// values where the mode leaves them to the pilot, values derived from light_ elsewhere.
void EmulatorCamera::fillCapture(CaptureParamInfo& capture) const {
    if (!table_) return;
    auto* bytes = reinterpret_cast<std::uint8_t*>(&capture);
    for (const auto& field : kCaptureFields) {
        const auto value = table_->value(field.param);
        if (!value || value->size() < field.from + field.length) continue;
        std::memcpy(bytes + field.offset, value->bytes() + field.from, field.length);
    }
    // The table's before the camera's lock.
    const std::uint8_t mode = exposureMode().first;
    const std::uint8_t isoCode = tableByte(kCamISOParam, 0);
    const std::uint8_t evCode = tableByte(kCamEVParam, kEVZero);
    const auto chosenShutter = table_->value(kCamShutterParam);
    std::lock_guard lock(mutex_);
    bytes[kRcMenuOffset] = rcMenu_;
    CaptureRealOsd real{};
    // A manual ISO code without a fixed value, such as 0, falls back to the automatic ISO even in
    // manual mode.
    const bool manual = mode == kExposureManual && isoOfCode(isoCode) != 0;
    real.iso = manual ? isoOfCode(isoCode) : automaticISO(light_);
    real.exposureCompensation = mode == kExposureManual ? evCode : automaticEV(light_, evCode);
    const bool shutterChosen = mode == kExposureManual || mode == kExposureShutterPriority;
    // Byte 0 of the parameter is its value flag, hence the + 1 and the four bytes needed. If the
    // chosen shutter is missing or short, the field stays zero from real{}.
    if (shutterChosen && chosenShutter && chosenShutter->size() >= 4)
        std::memcpy(&real.shutterSpeed, chosenShutter->bytes() + 1, sizeof real.shutterSpeed);
    else if (!shutterChosen)
        putRecord(reinterpret_cast<std::uint8_t*>(&real.shutterSpeed), automaticShutter(light_));
    std::memcpy(bytes + kRealOsdOffset, &real, sizeof real);
    // Outside shutter priority the bounds are remembered but not written into the push.
    if (mode == kExposureShutterPriority && bounds_) {
        putRecord(bytes + kLowerBoundOffset, bounds_->first);
        putRecord(bytes + kUpperBoundOffset, bounds_->second);
    }
}

std::pair<std::uint8_t, std::uint8_t> EmulatorCamera::exposureMode() const {
    const auto value = table_ ? table_->value(kCamExposureParam) : std::nullopt;
    // Without a table or a full two-byte value, mode 1 with scene 0 is assumed.
    if (!value || value->size() < 2) return {1, 0};
    return {value->bytes()[0], value->bytes()[1]};
}

std::uint8_t EmulatorCamera::tableByte(const char* name, std::uint8_t fallback) const {
    const auto value = table_ ? table_->value(name) : std::nullopt;
    return value && !value->empty() ? value->bytes()[0] : fallback;
}

// Doubles for each step of light below the start value 12: light 9 gives 100 << 3 = 800, light 7
// and darker give 3200. The clamp also keeps the shift from going negative in bright scenes.
std::uint32_t EmulatorCamera::automaticISO(int light) {
    const int steps = std::clamp(kLightStart - light, 0, 5);  // 100 ... 3200
    return std::clamp<std::uint32_t>(kISOBottom << steps, kISOBottom, kISOTop);
}

// Starts from the chosen code and goes down once ISO can rise no further. Light 5 with code 16
// gives 16 - 3 x 2 = 10; light 0 would give -5 and is held at 7. The sum is done in int so that it
// can go below zero before the clamp.
std::uint8_t EmulatorCamera::automaticEV(int light, std::uint8_t chosenEV) {
    const int under = std::max(0, kLightISOTop - light);
    return static_cast<std::uint8_t>(std::clamp<int>(chosenEV - kEVCodesPerStep * under, kEVLowest, kEVHighest));
}

// The bright side of automaticISO: light 15 gives 125 << 3 = 1000, that is 1/1000, and from light
// 18 on it stays at 1/8000. At 12 and below it is 1/125, where ISO takes over.
std::uint32_t EmulatorCamera::automaticShutter(int light) {
    const int steps = std::clamp(light - kLightStart, 0, 6);  // 1/125 ... 1/8000
    return std::min<std::uint32_t>(kShutterSlowest << steps, kShutterFastest) | kShutterFraction;
}

// Codes 1 to 7 mean 100 to 6400, so code 4 is 800. 0 is returned for other codes and tells
// fillCapture to use the automatic ISO.
std::uint32_t EmulatorCamera::isoOfCode(std::uint8_t code) {
    if (code < 1 || code > 7) return 0;
    return kISOBottom << (code - 1);
}

// Builds a shutter record: whole part in bits 0-14, fraction flag in bit 15, decimal part in bits
// 16-23. "1/12.5" becomes 0x05800C, and "1/8000" becomes 0x009F40.
std::optional<std::uint32_t> EmulatorCamera::shutterOf(std::string_view text) {
    const bool fraction = text.starts_with("1/");
    if (fraction) text.remove_prefix(2);
    const auto point = text.find('.');
    const auto value = commandInteger(text.substr(0, point), 0, 0x7FFF);
    const auto decimal = point == std::string_view::npos ? std::optional<long long>(0)
                                                         : commandInteger(text.substr(point + 1), 0, 255);
    // Zero as a whole is refused, but "0.5" passes because its decimal part is not zero.
    if (!value || !decimal || (*value == 0 && *decimal == 0)) return std::nullopt;
    return static_cast<std::uint32_t>(*value) | (fraction ? kShutterFraction : 0u) |
           (static_cast<std::uint32_t>(*decimal) << 16);
}

// The reverse of shutterOf: 0x05800C reads "1/12.5" again. A zero decimal part is left out, so
// "25.0" comes back as "25".
std::string EmulatorCamera::shutterText(std::uint32_t record) {
    const unsigned value = record & 0x7FFF, decimal = (record >> 16) & 0xFF;
    std::string text = (record & kShutterFraction) ? "1/" : "";
    text += std::to_string(value);
    if (decimal != 0) text += "." + std::to_string(decimal);
    return text;
}

std::uint8_t EmulatorCamera::workMode() const {
    std::lock_guard lock(mutex_);
    return workMode_;
}

// The common way into a mode for accepted requests and the delayed download. Leaving capture, or
// switching to video, drops a recording and the time-lapse at once; a switch to the capture mode
// leaves both alone.
void EmulatorCamera::setWorkMode(std::uint8_t mode) {
    std::uint8_t from;
    PlaybackHooks hooks;
    {
        std::lock_guard lock(mutex_);
        from = workMode_;
        workMode_ = mode;
        ++modeWrites_;
        if (mode != kWorkModeCapture) {
            recording_ = 0;
            timeLapse_ = false;
        }
        // Copied under the lock and called after it, so setPlaybackHooks may replace the hooks
        // meanwhile without disturbing this call.
        hooks = hooks_;
    }
    if (table_) table_->setValue(kCamModeParam, fnd::Data{mode});
    if (from != mode && hooks.workModeChanged) hooks.workModeChanged(from, mode);
}

void EmulatorCamera::setPlaybackHooks(PlaybackHooks hooks) {
    std::lock_guard lock(mutex_);
    hooks_ = std::move(hooks);
}

// An empty value means the download mode is accepted but never shows; 0 or less shows it at once.
// A switch already waiting keeps the delay it started with.
void EmulatorCamera::setDownloadModeDelay(std::optional<double> seconds) {
    std::lock_guard lock(mutex_);
    downloadModeDelay_ = seconds;
}

std::optional<double> EmulatorCamera::downloadModeDelay() const {
    std::lock_guard lock(mutex_);
    return downloadModeDelay_;
}

void EmulatorCamera::setCard(std::shared_ptr<EmulatorCard> card) {
    std::lock_guard lock(mutex_);
    card_ = std::move(card);
}

std::shared_ptr<EmulatorCard> EmulatorCamera::card() const {
    std::lock_guard lock(mutex_);
    return card_;
}

std::uint32_t EmulatorCamera::remainingPhotos() const {
    std::lock_guard lock(mutex_);
    return freeMegabytes_ / kPhotoMegabytes;
}

std::uint32_t EmulatorCamera::freeMegabytes() const {
    std::lock_guard lock(mutex_);
    return freeMegabytes_;
}

void EmulatorCamera::setFreeMegabytes(std::uint32_t megabytes) {
    std::lock_guard lock(mutex_);
    // Never above the card's capacity, which fillStatus reports as the total.
    freeMegabytes_ = std::min(megabytes, kCardMegabytes);
}

void EmulatorCamera::refillCard() { setFreeMegabytes(kCardMegabytes); }

std::uint32_t EmulatorCamera::photosTaken() const {
    std::lock_guard lock(mutex_);
    return photosTaken_;
}

bool EmulatorCamera::isRecording() const { return recordingState() != 0; }

std::uint8_t EmulatorCamera::recordingState() const {
    std::lock_guard lock(mutex_);
    advance(fnd::Clock::monotonicNow());
    return recording_;
}

std::uint8_t EmulatorCamera::captureState() const {
    std::lock_guard lock(mutex_);
    return fnd::Clock::monotonicNow() < captureUntil_ ? 1 : 0;
}

bool EmulatorCamera::isTimeLapse() const {
    std::lock_guard lock(mutex_);
    return timeLapse_;
}

std::uint8_t EmulatorCamera::proportion() const {
    if (!table_) return 0;
    const auto value = table_->value(kCamImageSizeParam);
    return value && value->size() >= 2 ? value->bytes()[1] : 0;
}

// Changes byte 1 and keeps the size in byte 0. A missing or short value is first replaced by size
// 4, proportion 0.
void EmulatorCamera::setProportion(std::uint8_t proportion) {
    if (!table_) return;
    fnd::Data value = table_->value(kCamImageSizeParam).value_or(fnd::Data{4, 0});
    if (value.size() < 2) value = fnd::Data{4, 0};
    value.mutableBytes()[1] = proportion;
    table_->setValue(kCamImageSizeParam, value);
}

// Nothing is returned when the text is not a camera command, so that others can try it. A camera
// command gets a text back in each case, the usage line when no branch took it.
std::optional<std::string> EmulatorCamera::perform(std::string_view command) {
    auto a = commandArguments(command, "camera");
    if (!a) return std::nullopt;
    const auto w = commandWords(*a);
    const auto word = [&](std::size_t i) { return i < w.size() ? w[i] : std::string_view(); };
    const std::string what(word(0));
    // The check for an empty list matters: subspan(1) is not allowed on an empty span.
    if (!w.empty())
        if (auto answer = performExposure(what, std::span<const std::string_view>(w).subspan(1))) return answer;
    if (w.size() == 2) {
        if (what == "busy" || what == "storing" || what == "sensor-error" || what == "heat") {
            const auto on = onOff(w[1]);
            if (!on) return fnd::format("emulator: camera %@ needs on or off", what);
            std::lock_guard lock(mutex_);
            // One reference serves four flags; heat_ can be the last choice because the condition
            // above lets no other word in.
            bool& bit = what == "busy" ? busy_ : what == "storing" ? storing_ : what == "sensor-error" ? sensorError_ : heat_;
            bit = *on;
            return fnd::format("emulator: camera %@ %@", what, std::string(w[1]));
        }
        if (what == "proportion") {
            const auto n = commandInteger(w[1], 0, 255);
            if (!n) return std::string("emulator: camera proportion needs N (0-255)");
            // Checked here because setProportion does nothing without a table, and the reply would
            // then report a change that was not made.
            if (!table_) return std::string("emulator: the camera has no parameter table");
            setProportion(static_cast<std::uint8_t>(*n));
            return fnd::format("emulator: camera proportion %lld", *n);
        }
        if (what == "record-time") {
            const auto s = commandInteger(w[1], 0, 65535);
            if (!s) return std::string("emulator: camera record-time needs S (0-65535)");
            std::lock_guard lock(mutex_);
            // A recording whose start delay is over has to count as running before the state is
            // tested.
            advance(fnd::Clock::monotonicNow());
            if (recording_ != 2) return std::string("emulator: the camera is not recording");
            // Restarts the elapsed time at zero and puts S in front of it: after `camera
            // record-time 3600` the push shows 3605 five seconds later. The next recording starts
            // with the offset cleared.
            recordingSince_ = fnd::Clock::monotonicNow();
            recordOffset_ = static_cast<double>(*s);
            return fnd::format("emulator: camera record time %lld s", *s);
        }
        if (what == "upgrade-error") {
            const auto n = commandInteger(w[1], 0, 3);
            if (!n) return std::string("emulator: camera upgrade-error needs N (0-3)");
            std::lock_guard lock(mutex_);
            upgradeError_ = static_cast<std::uint8_t>(*n);
            return fnd::format("emulator: camera upgrade error %lld", *n);
        }
    }
    return std::string(
        "emulator: camera needs busy|storing|sensor-error|heat on|off, proportion N, record-time S, upgrade-error N, "
        "light L, exposure M, bounds LOW HIGH|off, rc-menu N or clock set|unset");
}

// Handles the commands that shape the exposure and the push; an empty result means the word is not
// one of them and perform goes on looking. A known word with wrong arguments returns its own usage
// text.
std::optional<std::string> EmulatorCamera::performExposure(const std::string& what,
                                                           std::span<const std::string_view> args) {
    if (what == "light") {
        const auto l = args.size() == 1 ? commandInteger(args[0], 0, kLightMax) : std::nullopt;
        if (!l) return fnd::format("emulator: camera light needs L (0-%d)", kLightMax);
        std::lock_guard lock(mutex_);
        light_ = static_cast<int>(*l);
        return fnd::format("emulator: camera light %lld (automatic ISO %u)", *l, automaticISO(light_));
    }
    if (what == "exposure") {
        const auto m = args.size() == 1 ? commandInteger(args[0], 0, 255) : std::nullopt;
        if (!m || std::find(std::begin(kExposureModes), std::end(kExposureModes), *m) == std::end(kExposureModes))
            return std::string("emulator: camera exposure needs 1, 2, 4 or 6 (P, S, M, SCN)");
        if (!table_) return std::string("emulator: the camera has no parameter table");
        // Only the mode byte changes; the scene byte is read back and written again with it.
        table_->setValue(kCamExposureParam, fnd::Data{static_cast<std::uint8_t>(*m), exposureMode().second});
        return fnd::format("emulator: camera exposure mode %lld", *m);
    }
    if (what == "rc-menu") {
        const auto n = args.size() == 1 ? commandInteger(args[0], 0, 255) : std::nullopt;
        if (!n) return std::string("emulator: camera rc-menu needs N (0-255)");
        std::lock_guard lock(mutex_);
        rcMenu_ = static_cast<std::uint8_t>(*n);
        return fnd::format("emulator: camera rc-menu %lld", *n);
    }
    if (what == "clock") {
        if (args.size() != 1 || (args[0] != "set" && args[0] != "unset"))
            return std::string("emulator: camera clock needs set or unset");
        std::lock_guard lock(mutex_);
        clockSet_ = args[0] == "set";
        return fnd::format("emulator: camera clock %@", clockSet_ ? "set" : "unset");
    }
    if (what == "bounds") {
        if (args.size() == 1 && args[0] == "off") {
            std::lock_guard lock(mutex_);
            bounds_.reset();
            return std::string("emulator: camera bounds off");
        }
        // Both bounds have to parse before bounds_ is touched, so a bad one leaves the old pair in
        // force.
        const auto low = args.size() == 2 ? shutterOf(args[0]) : std::nullopt;
        const auto high = args.size() == 2 ? shutterOf(args[1]) : std::nullopt;
        if (!low || !high) return std::string("emulator: camera bounds needs LOW HIGH (1/N[.D] or N[.D] seconds) or off");
        std::lock_guard lock(mutex_);
        bounds_ = std::pair{*low, *high};
        return fnd::format("emulator: camera bounds %@ %@", shutterText(*low), shutterText(*high));
    }
    return std::nullopt;
}

// Adds a "camera" entry to the emulator's state. The values from the table are collected first,
// the rest is read under one lock so that it belongs to a single moment.
void EmulatorCamera::addState(fnd::Dictionary& state) const {
    // The table's lock before the camera's.
    const std::uint8_t proportionNow = proportion();
    const auto [exposure, scene] = exposureMode();
    const int metering = tableByte(kCamMeteringParam, 0);
    std::lock_guard lock(mutex_);
    const fnd::Micros now = fnd::Clock::monotonicNow();
    advance(now);
    const double recordSeconds = recording_ == 2 ? fnd::microsToSeconds(now - recordingSince_) + recordOffset_ : 0;
    state.set("camera", fnd::Dictionary{{"mode", static_cast<int>(workMode_)},
                                        {"photos", static_cast<long long>(freeMegabytes_ / kPhotoMegabytes)},
                                        {"photosTaken", static_cast<long long>(photosTaken_)},
                                        {"recording", recording_ != 0},
                                        {"recordingState", static_cast<int>(recording_)},
                                        {"recordSeconds", static_cast<long long>(std::floor(recordSeconds))},
                                        {"capturing", now < captureUntil_},
                                        {"timeLapse", timeLapse_},
                                        {"busy", busy_},
                                        {"storing", storing_ || (now >= captureUntil_ && now < storeUntil_)},
                                        {"clockSet", clockSet_},
                                        {"sensorError", sensorError_},
                                        {"heat", heat_},
                                        {"upgradeError", static_cast<int>(upgradeError_)},
                                        {"freeMB", static_cast<long long>(freeMegabytes_)},
                                        {"proportion", static_cast<int>(proportionNow)},
                                        {"quickView", static_cast<int>(quickView_)},
                                        {"spotArea", static_cast<int>(spotArea_)},
                                        {"exposureMode", static_cast<int>(exposure)},
                                        {"sceneMode", static_cast<int>(scene)},
                                        {"metering", metering},
                                        {"light", light_},
                                        {"rcMenu", static_cast<int>(rcMenu_)},
                                        {"bounds", bounds_ ? fnd::Value(shutterText(bounds_->first) + " " +
                                                                        shutterText(bounds_->second))
                                                           : fnd::Value("off")},
                                        {"focusMode", focusMode_ ? fnd::Value(static_cast<int>(*focusMode_)) : fnd::Value()},
                                        {"dateSets", static_cast<long long>(dateSets_)},
                                        {"date", lastDate_.empty() ? fnd::Value() : fnd::Value(lastDate_)}});
}

std::string EmulatorCamera::help() const { return kCameraHelp; }

}  // namespace emulator
