/*
 * Carries out card formatting, the camera's parameter reset and module reboots when the
 * application requests them. install() registers take(), which runs the last two at once and puts
 * the format on two timers: answerFormat() replies and marks the card as formatting, endFormat()
 * restores it. Each action depends on answeredWell(), so the reply comes before the effect. mutex_
 * guards the counters and formatting_, and is not held while the device, table or camera is
 * called.
 */
#include "tools/emulator/protocol/EmulatorMaintenance.h"

#include "protocol/params/ZYRParamNames.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorControlRecord.h"

namespace emulator {

const char* const kMaintenanceHelp =
    "  (answered, no command) the card format (2,114) 1 s late, then formatting 2 s (reply 2 114 result N|drop N\n"
    "                      refuses or loses the answer); the camera's defaults (2,120); the flight controller's\n"
    "                      reset by name (3,250); a reboot (0,11) silences its module 5 s; state: format, resets, reboots\n";

namespace {

constexpr std::uint8_t kMaintCommonSet = 0, kMaintCameraSet = 2;
constexpr std::uint8_t kMaintFormatID = 114, kMaintLoadParamsID = 120, kMaintRebootID = 11;
constexpr std::uint8_t kMaintRefused = 1;
constexpr std::uint8_t kMaintLoadDefaults = 0;
constexpr std::uint8_t kMaintNoDevice = 0, kMaintApp = 2;  // no module to reboot
constexpr const char* kMaintCameraModeParam = kParam_Camera_Mode;

// The device's answer, under its rules; whether it went out as a success.
bool answeredWell(EmulatorProtocolDevice& device, const EmulatorProtocolDevice::Request& request, std::uint8_t result) {
    // With no reply wanted, the result alone decides.
    if (request.ext.isNeedRes() == 0) return result == 0;
    const auto sent = device.answerWith(request, result, {});
    // Both must be 0. If the device's rules send 0 in place of a refusal of 1, the application
    // reads success but the action still does not run.
    return sent && *sent == 0 && result == 0;
}

}  // namespace

std::shared_ptr<EmulatorMaintenance> EmulatorMaintenance::install(EmulatorProtocolDevice& device,
                                                                  std::shared_ptr<EmulatorParameterTable> table,
                                                                  std::shared_ptr<EmulatorControlRecord> camera) {
    std::shared_ptr<EmulatorMaintenance> m(new EmulatorMaintenance(device, std::move(table), std::move(camera)));
    // A weak pointer, so the device's handler does not keep this object alive.
    std::weak_ptr<EmulatorMaintenance> weak = m;
    device.addRequestHandler([weak](const Request& request, EmulatorProtocolDevice&) {
        auto self = weak.lock();
        return self && self->take(request);
    });
    return m;
}

EmulatorMaintenance::EmulatorMaintenance(EmulatorProtocolDevice& device, std::shared_ptr<EmulatorParameterTable> table,
                                         std::shared_ptr<EmulatorControlRecord> camera)
    : device_(device), table_(std::move(table)), camera_(std::move(camera)) {}

// On the link's thread; the format's answer comes later, on the device's loop.
bool EmulatorMaintenance::take(const Request& request) {
    const auto set = request.ext.cmdSet, id = request.ext.cmdID;
    if (set == kMaintCameraSet && id == kMaintFormatID) {
        {
            // Counted on arrival, so requests that are later refused, dropped or joined to a
            // running format are included.
            std::lock_guard lock(mutex_);
            ++formatRequests_;
        }
        std::weak_ptr<EmulatorMaintenance> weak = weak_from_this();
        // The request is captured by value because it is used a second later, when the caller's
        // reference may be gone.
        device_.after(kFormatAnswerSeconds, [weak, request] {
            if (auto self = weak.lock()) self->answerFormat(request);
        });
        return true;
    }
    if (set == kMaintCameraSet && id == kMaintLoadParamsID) return loadCameraDefaults(request);
    if (set == kMaintCommonSet && id == kMaintRebootID) return reboot(request);
    return false;
}

bool EmulatorMaintenance::loadCameraDefaults(const Request& request) {
    // The body must be exactly one byte of 0; an empty or longer body is refused with 1.
    const bool defaults = request.body.size() == 1 && request.body[0] == kMaintLoadDefaults;
    if (!answeredWell(device_, request, defaults ? 0 : kMaintRefused)) return true;
    {
        std::lock_guard lock(mutex_);
        ++cameraResets_;
    }
    // Without a table the request is still answered and counted.
    if (!table_) return true;
    table_->resetToDefaults(kMaintCameraSet);
    // Read after the reset, so the camera gets the default mode. A missing or empty value leaves
    // its mode alone.
    const auto mode = table_->value(kMaintCameraModeParam);
    if (camera_ && mode && !mode->empty()) camera_->setWorkMode((*mode)[0]);
    return true;
}

bool EmulatorMaintenance::reboot(const Request& request) {
    const auto type = static_cast<std::uint8_t>(request.ext.receiverType());
    // The answer stands first in the condition, so receivers 0 and 2 are answered too, though
    // nothing is rebooted or counted for them.
    if (!answeredWell(device_, request, 0) || type == kMaintNoDevice || type == kMaintApp) return true;
    {
        std::lock_guard lock(mutex_);
        ++reboots_[type];
    }
    // Comes after the answer, since the reboot silences the module that gives it.
    device_.rebootModule(type, kRebootSeconds);
    return true;
}

void EmulatorMaintenance::answerFormat(const Request& request) {
    if (!device_.isModuleOn(static_cast<std::uint8_t>(request.ext.receiverType()))) return;  // rebooting meanwhile
    // The card is looked up when the answer is due, not when the request came: a card removed
    // within that second gives a refusal.
    const bool card = device_.model().telemetry.sdCard;
    if (!answeredWell(device_, request, card ? 0 : kMaintRefused)) return;
    {
        std::lock_guard lock(mutex_);
        // The joining request has had its success but starts no second timer. Requests at 0 s and
        // 1.5 s are answered at 1 s and 2.5 s; the format runs from 1 s to 3 s, leaving two
        // requests and one format.
        if (formatting_) return;  // a resend of the running format, or a second tap
        formatting_ = true;
        ++formats_;
    }
    device_.updateModel([](AircraftModel& m) { m.telemetry.sdCardState = kCardFormatting; });
    std::weak_ptr<EmulatorMaintenance> weak = weak_from_this();
    device_.after(kFormatSeconds, [weak] {
        if (auto self = weak.lock()) self->endFormat();
    });
}

// formatting_ is cleared last. Were it cleared first, a new format could set the card state to 5
// in between and have it overwritten with 0 here.
void EmulatorMaintenance::endFormat() {
    device_.updateModel([](AircraftModel& m) { m.telemetry.sdCardState = 0; });
    if (camera_) camera_->refillCard();
    std::lock_guard lock(mutex_);
    formatting_ = false;
}

std::size_t EmulatorMaintenance::formatCount() const {
    std::lock_guard lock(mutex_);
    return formats_;
}

bool EmulatorMaintenance::isFormatting() const {
    std::lock_guard lock(mutex_);
    return formatting_;
}

// Takes no stdin command; the class is a command extension for its help text and its part of the
// state.
std::optional<std::string> EmulatorMaintenance::perform(std::string_view command) {
    (void)command;
    return std::nullopt;
}

std::size_t EmulatorMaintenance::cameraResetCount() const {
    std::lock_guard lock(mutex_);
    return cameraResets_;
}

std::size_t EmulatorMaintenance::rebootCount(std::uint8_t deviceType) const {
    std::lock_guard lock(mutex_);
    // Looks up without inserting, so asking about a type that was not rebooted gives 0 and adds no
    // entry to the state.
    auto it = reboots_.find(deviceType);
    return it == reboots_.end() ? 0 : it->second;
}

std::string EmulatorMaintenance::help() const { return kMaintenanceHelp; }

void EmulatorMaintenance::addState(fnd::Dictionary& state) const {
    // The table's lock is taken before this object's, never inside it.
    long long mcResets = 0, mcLast = 0;
    if (table_) {
        mcResets = static_cast<long long>(table_->hashResetCount());
        mcLast = static_cast<long long>(table_->lastHashReset().size());
    }
    std::lock_guard lock(mutex_);
    state.set("format", fnd::Dictionary{{"requests", static_cast<long long>(formatRequests_)},
                                        {"formats", static_cast<long long>(formats_)},
                                        {"formatting", formatting_}});
    state.set("resets", fnd::Dictionary{{"camera", static_cast<long long>(cameraResets_)},
                                        {"mc", mcResets},
                                        {"mcLast", mcLast}});
    fnd::Dictionary reboots;
    // Keys are the device types as decimal text; a type appears after its first reboot.
    for (const auto& [type, n] : reboots_) reboots.set(std::to_string(type), static_cast<long long>(n));
    state.set("reboots", std::move(reboots));
}

}  // namespace emulator
