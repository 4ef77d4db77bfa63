/*
 * Takes the control records sent to the emulated ground radio and acts on what changed since the
 * previous one. A record passes the length and checksum tests, is compared with the last accepted
 * record under mutex_, and only after that lock is released do its effects reach the aircraft
 * model, the camera part and the go-home handler, with the reply last. The counters, the last
 * record and the flight command list share that mutex. Camera questions and commands not known
 * here are forwarded to camera_.
 */
#include "tools/emulator/protocol/EmulatorControlRecord.h"

#include <algorithm>

#include "fnd/Format.h"
#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/commands/ZYRControlSetRecords.h"
#include "protocol/commands/ZYRRecordBits.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorCamera.h"
#include "tools/emulator/protocol/EmulatorFlight.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"

namespace emulator {

const char* const kControlRecordHelp =
    "  ack off|on          whether the ground radio answers the control records (default on)\n"
    "  control             the last control record received, in hex, and how many were received\n";

namespace {

constexpr std::uint8_t kCtlControlSet = 1;
constexpr std::uint8_t kCtlControlID = 1;
// The division gives the number of photos an empty card holds; changing either size without
// kInitialPhotos stops the build.
static_assert(EmulatorCamera::kCardMegabytes / EmulatorCamera::kPhotoMegabytes == EmulatorControlRecord::kInitialPhotos);

}  // namespace

// The default go-home handler keeps a reference to the device, so the device must outlive its use.
// It is set before the request handler is registered, when no record can arrive yet, and so needs
// no lock.
std::shared_ptr<EmulatorControlRecord> EmulatorControlRecord::install(EmulatorProtocolDevice& device,
                                                                      std::shared_ptr<EmulatorParameterTable> table) {
    std::shared_ptr<EmulatorControlRecord> control(new EmulatorControlRecord(device, std::move(table)));
    control->goHome_ = [&device](bool goHome) {
        if (goHome) device.flight().goHome();
        else device.flight().stopGoHome();
    };
    // The device's handler holds only a weak pointer, so it does not keep this object alive: once
    // the last owner lets go, lock() gives null and the request counts as not handled.
    std::weak_ptr<EmulatorControlRecord> weak = control;
    device.addRequestHandler([weak](const EmulatorProtocolDevice::Request& request, EmulatorProtocolDevice& d) {
        if (request.ext.cmdSet != kCtlControlSet || request.ext.cmdID != kCtlControlID ||
            request.ext.receiverType() != kGroundRadio)
            return false;
        auto self = weak.lock();
        if (!self) return false;
        // The reply sends the record's own body back; take() decides whether it is called.
        return self->take(request.body, [&] { d.answerWith(request, 0, request.body); });
    });
    return control;
}

// table_ copies the pointer and camera_ is given the moved original. Members are initialised in
// the order of their declaration, so table_ has to stay declared before camera_, or it would copy
// an emptied pointer.
EmulatorControlRecord::EmulatorControlRecord(EmulatorProtocolDevice& device, std::shared_ptr<EmulatorParameterTable> table)
    : device_(device), table_(table), camera_(EmulatorCamera::install(device, std::move(table))) {}

// Replaces the handler made by install(). An empty function is allowed: take() then notes the
// flight command but calls nothing.
void EmulatorControlRecord::setGoHomeHandler(std::function<void(bool)> handler) {
    std::lock_guard lock(mutex_);
    goHome_ = std::move(handler);
}

// Returns true for damaged records too, since they were addressed here. Such a record is counted
// as dropped, gets no reply and does not replace last_, so the next good one is still compared
// with the last good one.
bool EmulatorControlRecord::take(const fnd::Data& body, const std::function<void()>& reply) {
    if (body.size() != kRecordLength) {
        std::lock_guard lock(mutex_);
        ++dropped_;
        return true;
    }
    const ControllStatusData record = zyrRecordFromBytes<ControllStatusData>(body.bytes(), body.size());
    if (record.computeChecksum() != record.checksum) {
        std::lock_guard lock(mutex_);
        ++dropped_;
        return true;
    }
    // The previous record tells a new command from a resend of the same one.
    ControllStatusData before = ControllStatusData::idle();
    bool answer;
    bool recentre = false;
    std::optional<unsigned> workMode;
    std::optional<bool> goHome;
    std::optional<std::pair<std::uint32_t, std::uint16_t>> cameraWord;
    std::function<void(bool)> goHomeHandler;
    {
        std::lock_guard lock(mutex_);
        // The old record must be read before last_ is overwritten on the next line. The very first
        // record is compared with the idle one.
        if (last_) before = zyrRecordFromBytes<ControllStatusData>(last_->bytes(), last_->size());
        last_ = body;
        ++records_;
        answer = acknowledging_;
        // A new word, or the same word with new data (a playback selection, say).
        if (record.cameraCommand != before.cameraCommand ||
            (record.cameraCommand != 0 && record.cameraData != before.cameraData)) {
            // Copies first: the record is packed, and a pair would bind its fields by reference.
            const std::uint32_t command = record.cameraCommand;
            const std::uint16_t data = record.cameraData;
            // Going back to word 0 is a change and is passed on, but new data under a standing
            // word 0 is not: 7 with data 5 after 7 with data 3 is sent on, 0 with 5 after 0 with 3
            // is ignored.
            cameraWord = std::pair{command, data};
        }
        // Mode commands are 2, 6, 10 and so on, four apart: 2 gives mode 0, 6 gives 1, 14 gives 3,
        // while 3 matches nothing. The test for at least 2 keeps the subtraction from going below
        // zero. gimbalMode_ keeps the full quotient, but the model gets only its low two bits, so
        // 18 is kept as 4 and pushed as 0.
        if (record.gimbalCommand != before.gimbalCommand) {
            if (record.gimbalCommand == kControllGimbalRecentre) recentre = true;
            else if (record.gimbalCommand >= 2 && (record.gimbalCommand - 2) % 4 == 0)
                workMode = gimbalMode_ = (record.gimbalCommand - 2u) / 4u;
        }
        // Each change is listed, a return to neutral included, and the oldest entry falls out past
        // kFlightCommandsKept. A go-home command repeated over ten records therefore starts
        // go-home once.
        if (record.flightCommand != before.flightCommand) {
            flightCommands_.push_back(record.flightCommand);
            if (flightCommands_.size() > kFlightCommandsKept) flightCommands_.pop_front();
            if (record.flightCommand == kControllFlightGoHome) goHome = true;
            else if (record.flightCommand == kControllFlightStopGoHome) goHome = false;
        }
        // Copied under the lock so that it can be called after release, even if setGoHomeHandler
        // swaps it meanwhile.
        goHomeHandler = goHome_;
    }
    // The device's and the table's own locks are taken after this one is let go.
    if (recentre) device_.updateModel([](AircraftModel& m) {
        m.gimbalPitch = 0;
        m.gimbalYaw = 0;
    });
    // The gimbal's push reports the mode it was asked for.
    if (workMode) device_.updateModel([&](AircraftModel& m) { m.gimbalDrive.workMode = static_cast<std::uint8_t>(*workMode & 3u); });
    if (cameraWord) camera_->takeWord(cameraWord->first, cameraWord->second);
    if (goHome && goHomeHandler) goHomeHandler(*goHome);
    // With acknowledging off the record has still taken full effect and only the answer is left
    // out. Replying last means the calls above have returned before the answer goes out.
    if (answer) reply();
    return true;
}

void EmulatorControlRecord::setAcknowledging(bool on) {
    std::lock_guard lock(mutex_);
    acknowledging_ = on;
}

bool EmulatorControlRecord::isAcknowledging() const {
    std::lock_guard lock(mutex_);
    return acknowledging_;
}

std::optional<fnd::Data> EmulatorControlRecord::lastRecord() const {
    std::lock_guard lock(mutex_);
    return last_;
}

std::size_t EmulatorControlRecord::recordCount() const {
    std::lock_guard lock(mutex_);
    return records_;
}

std::size_t EmulatorControlRecord::droppedCount() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

// These forward to camera_ without taking mutex_. workMode() is the camera's mode, not the one
// that gimbalMode() reports.
std::uint8_t EmulatorControlRecord::workMode() const { return camera_->workMode(); }
void EmulatorControlRecord::setWorkMode(std::uint8_t mode) { camera_->setWorkMode(mode); }
std::uint32_t EmulatorControlRecord::remainingPhotos() const { return camera_->remainingPhotos(); }
void EmulatorControlRecord::refillCard() { camera_->refillCard(); }
std::uint32_t EmulatorControlRecord::photosTaken() const { return camera_->photosTaken(); }
bool EmulatorControlRecord::isRecording() const { return camera_->isRecording(); }

// Holds nullopt until a record brings a mode command; recentring does not change it.
std::optional<unsigned> EmulatorControlRecord::gimbalMode() const {
    std::lock_guard lock(mutex_);
    return gimbalMode_;
}

std::optional<std::string> EmulatorControlRecord::perform(std::string_view command) {
    if (auto a = commandArguments(command, "ack")) {
        const auto w = commandWords(*a);
        if (w.size() != 1 || (w[0] != "on" && w[0] != "off")) return std::string("emulator: ack needs off or on");
        setAcknowledging(w[0] == "on");
        return fnd::format("emulator: ack %@", std::string(w[0]));
    }
    if (auto a = commandArguments(command, "control")) {
        if (!commandWords(*a).empty()) return std::string("emulator: control takes no arguments");
        // One lock covers the record and both counters, so the line shows them at the same moment.
        // The ack branch above must not hold it, because setAcknowledging locks the mutex itself.
        // "Received" counts accepted records only.
        std::lock_guard lock(mutex_);
        return fnd::format("emulator: control %@, %llu received, %llu dropped",
                           last_ ? last_->toHex(true) : std::string("none"),
                           static_cast<unsigned long long>(records_), static_cast<unsigned long long>(dropped_));
    }
    return camera_->perform(command);
}

// A copy, oldest first.
std::vector<std::uint8_t> EmulatorControlRecord::flightCommands() const {
    std::lock_guard lock(mutex_);
    return {flightCommands_.begin(), flightCommands_.end()};
}

void EmulatorControlRecord::addState(fnd::Dictionary& state) const {
    // The camera adds its part before mutex_ is taken, so its code never runs under this object's
    // lock, as in take().
    camera_->addState(state);
    std::lock_guard lock(mutex_);
    fnd::Array flightCommandList;
    for (auto byte : flightCommands_) flightCommandList.emplace_back(static_cast<int>(byte));
    state.set("gimbalMode", gimbalMode_ ? fnd::Value(static_cast<int>(*gimbalMode_)) : fnd::Value());
    state.set("control", fnd::Dictionary{{"records", static_cast<long long>(records_)},
                                         {"dropped", static_cast<long long>(dropped_)},
                                         {"ack", acknowledging_},
                                         {"flightCommands", flightCommandList},
                                         {"last", last_ ? fnd::Value(last_->toHex(true)) : fnd::Value()}});
}

std::string EmulatorControlRecord::help() const { return std::string(kControlRecordHelp) + camera_->help(); }

}  // namespace emulator
