#include "tools/emulator/protocol/EmulatorCamera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fnd/Format.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/commands/ZYRControlSetRecords.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"

namespace emulator {

const char* const kCameraHelp =
    "  camera busy on|off  capture disabled (status bit 18); camera storing on|off the storing bit (19)\n"
    "  camera proportion N the image proportion the capture push shows (0-255)\n"
    "  camera record-time S  the seconds of the running recording\n"
    "  camera sensor-error on|off, camera heat on|off, camera upgrade-error N (0-3)  the camera's fault bits\n";

namespace {

constexpr std::uint8_t kCamSet = 2;
constexpr std::uint8_t kCamType = 1;
constexpr std::uint8_t kCamSetDate = 84;
constexpr std::uint8_t kCamSetImageSize = 18;
constexpr std::uint8_t kCamSetQuickView = 78;
constexpr std::uint8_t kCamGetQuickView = 79;
constexpr std::uint8_t kCamSetSpotArea = 50;
constexpr std::uint8_t kCamGetSpotArea = 51;
constexpr const char* kCamModeParam = "Camera_Mode";
constexpr const char* kCamImageSizeParam = "Camera_ImageSize";

// Where each parameter goes in the capture push: the record's offset, the
// first byte of the parameter taken and how many.
struct CaptureField {
    const char* param;
    std::size_t offset;
    std::size_t from;
    std::size_t length;
};
constexpr CaptureField kCaptureFields[] = {
    {"Camera_ShutterSpeed", 2, 1, 3},  // the parameter's first byte is its value flag
    {"Camera_ISO", 5, 0, 1},
    {"Camera_ExposureCompensation", 6, 0, 1},
    {kCamImageSizeParam, 9, 0, 2},
    {"Camera_ImageQuality", 11, 0, 1},
    {"Camera_ImageFormat", 12, 0, 1},
    {"Camera_VideoFormat", 13, 0, 5},
    {"Camera_VideoQuality", 18, 0, 1},
    {"Camera_ExposureMode", 20, 0, 2},
    {"Camera_Metering", 22, 0, 1},
    {"Camera_WhiteBalance", 23, 0, 2},
    {"Camera_Sharpe", 27, 0, 1},
    {"Camera_Contrast", 28, 0, 1},
    {"Camera_Saturation", 29, 0, 1},
    {"Camera_DigitalFilter", 31, 0, 1},
    {"Camera_NTSCPAL", 55, 0, 1},
    {"Camera_AELock", 56, 0, 1},
};

constexpr std::uint32_t kCamWordSinglePhoto = controllPhotoWord(1);
constexpr std::uint32_t kCamWordBurstPhotos = controllPhotoWord(kControllPhotoTypeBurst);
constexpr std::uint32_t kCamWordBracketPhotos = controllPhotoWord(kControllPhotoTypeBracket);
constexpr std::uint32_t kCamWordTimedPhotos = controllPhotoWord(kControllPhotoTypeTimed);
constexpr int kCamPhotoTypes = 7;  // photo words for t = 0 ... 6 (0 is the time-lapse stop)

fnd::Micros after(fnd::Micros t, double seconds) { return t + fnd::secondsToMicros(seconds); }

// A card takes files when it is there and normal or merely slow.
bool cardUsable(const AircraftModel& m) {
    return m.telemetry.sdCard && (m.telemetry.sdCardState == 0 || m.telemetry.sdCardState == EmulatorCamera::kCardSlow);
}

std::optional<bool> onOff(std::string_view word) {
    if (word == "on") return true;
    if (word == "off") return false;
    return std::nullopt;
}

}  // namespace

std::shared_ptr<EmulatorCamera> EmulatorCamera::install(EmulatorProtocolDevice& device,
                                                        std::shared_ptr<EmulatorParameterTable> table) {
    std::shared_ptr<EmulatorCamera> camera(new EmulatorCamera(device, std::move(table)));
    std::weak_ptr<EmulatorCamera> weak = camera;
    device.addRequestHandler([weak](const EmulatorProtocolDevice::Request& request, EmulatorProtocolDevice& d) {
        if (request.ext.cmdSet != kCamSet || request.ext.receiverType() != kCamType) return false;
        auto self = weak.lock();
        if (!self) return false;
        if (request.ext.cmdID == kCamSetDate) {
            std::lock_guard lock(self->mutex_);
            self->clockSet_ = true;
            return false;  // the table answers it
        }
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

std::optional<fnd::Data> EmulatorCamera::answer(std::uint8_t cmdID, const fnd::Data& body) {
    if (cmdID == kCamSetImageSize) {
        // The size is taken, the proportion stays the sensor's (`camera proportion N`).
        if (body.size() < 2 || !table_) return std::nullopt;
        fnd::Data value = table_->value(kCamImageSizeParam).value_or(fnd::Data{0, 0});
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

void EmulatorCamera::takeWord(std::uint32_t word, std::uint16_t data) {
    const AircraftModel m = device_.model();  // the device's lock before the camera's
    const bool cardTakes = cardUsable(m);
    std::optional<std::uint8_t> newWorkMode;
    {
        std::lock_guard lock(mutex_);
        const fnd::Micros now = fnd::Clock::monotonicNow();
        advance(now);
        const bool idle = workMode_ != kWorkModePlayback && !busy_ && recording_ == 0 && now >= captureUntil_;
        const bool card = cardTakes && freeMegabytes_ >= kPhotoMegabytes;
        if (word == kControllWordStopTimeLapse) {
            timeLapse_ = false;
        } else if (word == kCamWordTimedPhotos && (data & 0xFF00) == kControllTimedShotsData) {
            if (idle && card && !timeLapse_) {
                timeLapse_ = true;
                timeLapseInterval_ = std::max(1, data & 0xFF);
                shoot(now, 1);
                nextTimeLapseShot_ = after(now, timeLapseInterval_);
            }
        } else if (word >= 16 && (word - 16) % 32 == 0 && (word - 16) / 32 < kCamPhotoTypes) {
            std::uint32_t shots = 1;
            if (word == kCamWordBurstPhotos || word == kCamWordBracketPhotos)
                shots = std::max<std::uint32_t>(1, data & 0xFF);
            if (idle && card && !timeLapse_) shoot(now, shots);
        } else if (word == kControllWordStartVideo) {
            if (idle && card && workMode_ == kWorkModeCapture) {
                recording_ = 1;
                recordingChange_ = after(now, kRecordStartSeconds);
                recordOffset_ = 0;
            }
        } else if (word == kControllWordStopVideo) {
            if (recording_ == 1 || recording_ == 2) {
                recording_ = 3;
                recordingChange_ = after(now, kRecordSaveSeconds);
            }
        } else if (word == kControllWordEnterPlayback) {
            recording_ = 0;
            timeLapse_ = false;
            workMode_ = kWorkModePlayback;
            newWorkMode = workMode_;
        } else if (word == kControllWordExitPlayback) {
            workMode_ = kWorkModeCapture;
            newWorkMode = workMode_;
        }
    }
    if (newWorkMode && table_) table_->setValue(kCamModeParam, fnd::Data{*newWorkMode});
}

bool EmulatorCamera::shoot(fnd::Micros now, std::uint32_t shots) {
    shots = std::min(shots, freeMegabytes_ / kPhotoMegabytes);
    if (shots == 0) return false;
    freeMegabytes_ -= shots * kPhotoMegabytes;
    photosTaken_ += shots;
    captureUntil_ = after(now, kShotSeconds * shots);
    storeUntil_ = after(captureUntil_, kStoreSeconds);
    return true;
}

void EmulatorCamera::advance(fnd::Micros now) {
    if ((recording_ == 1 || recording_ == 3) && now >= recordingChange_) {
        if (recording_ == 1) recordingSince_ = recordingChange_;
        recording_ = recording_ == 1 ? 2 : 0;
    }
    // A late push takes the shots it missed, each at its own time.
    while (timeLapse_ && now >= nextTimeLapseShot_) {
        if (!shoot(nextTimeLapseShot_, 1)) timeLapse_ = false;
        nextTimeLapseShot_ = after(nextTimeLapseShot_, timeLapseInterval_);
    }
}

void EmulatorCamera::fillStatus(ZYRCameraPushStatusInfoStruct& status) {
    std::lock_guard lock(mutex_);
    const fnd::Micros now = fnd::Clock::monotonicNow();
    advance(now);
    const bool capturing = now < captureUntil_;
    const bool storingNow = storing_ || (!capturing && now < storeUntil_);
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
    status.recordTime = static_cast<std::uint16_t>(std::clamp(recordSeconds, 0.0, 65535.0));
}

void EmulatorCamera::fillCapture(CaptureParamInfo& capture) const {
    if (!table_) return;
    auto* bytes = reinterpret_cast<std::uint8_t*>(&capture);
    for (const auto& field : kCaptureFields) {
        const auto value = table_->value(field.param);
        if (!value || value->size() < field.from + field.length) continue;
        std::memcpy(bytes + field.offset, value->bytes() + field.from, field.length);
    }
}

std::uint8_t EmulatorCamera::workMode() const {
    std::lock_guard lock(mutex_);
    return workMode_;
}

void EmulatorCamera::setWorkMode(std::uint8_t mode) {
    {
        std::lock_guard lock(mutex_);
        workMode_ = mode;
        if (mode != kWorkModeCapture) {
            recording_ = 0;
            timeLapse_ = false;
        }
    }
    if (table_) table_->setValue(kCamModeParam, fnd::Data{mode});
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

void EmulatorCamera::setProportion(std::uint8_t proportion) {
    if (!table_) return;
    fnd::Data value = table_->value(kCamImageSizeParam).value_or(fnd::Data{4, 0});
    if (value.size() < 2) value = fnd::Data{4, 0};
    value.mutableBytes()[1] = proportion;
    table_->setValue(kCamImageSizeParam, value);
}

std::optional<std::string> EmulatorCamera::perform(std::string_view command) {
    auto a = commandArguments(command, "camera");
    if (!a) return std::nullopt;
    const auto w = commandWords(*a);
    const auto word = [&](std::size_t i) { return i < w.size() ? w[i] : std::string_view(); };
    const std::string what(word(0));
    if (w.size() == 2) {
        if (what == "busy" || what == "storing" || what == "sensor-error" || what == "heat") {
            const auto on = onOff(w[1]);
            if (!on) return fnd::format("emulator: camera %@ needs on or off", what);
            std::lock_guard lock(mutex_);
            bool& bit = what == "busy" ? busy_ : what == "storing" ? storing_ : what == "sensor-error" ? sensorError_ : heat_;
            bit = *on;
            return fnd::format("emulator: camera %@ %@", what, std::string(w[1]));
        }
        if (what == "proportion") {
            const auto n = commandInteger(w[1], 0, 255);
            if (!n) return std::string("emulator: camera proportion needs N (0-255)");
            if (!table_) return std::string("emulator: the camera has no parameter table");
            setProportion(static_cast<std::uint8_t>(*n));
            return fnd::format("emulator: camera proportion %lld", *n);
        }
        if (what == "record-time") {
            const auto s = commandInteger(w[1], 0, 65535);
            if (!s) return std::string("emulator: camera record-time needs S (0-65535)");
            std::lock_guard lock(mutex_);
            advance(fnd::Clock::monotonicNow());
            if (recording_ != 2) return std::string("emulator: the camera is not recording");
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
        "emulator: camera needs busy|storing|sensor-error|heat on|off, proportion N, record-time S or upgrade-error N");
}

void EmulatorCamera::addState(fnd::Dictionary& state) const {
    const std::uint8_t proportionNow = proportion();  // the table's lock before the camera's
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
                                        {"spotArea", static_cast<int>(spotArea_)}});
}

std::string EmulatorCamera::help() const { return kCameraHelp; }

}  // namespace emulator
