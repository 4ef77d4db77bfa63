#include "tools/emulator/protocol/EmulatorMaintenance.h"

#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorControlRecord.h"

namespace emulator {

namespace {

constexpr std::uint8_t kMaintCameraSet = 2;
constexpr std::uint8_t kMaintFormatID = 114;
constexpr std::uint8_t kMaintRefused = 1;

}  // namespace

std::shared_ptr<EmulatorMaintenance> EmulatorMaintenance::install(EmulatorProtocolDevice& device,
                                                                  std::shared_ptr<EmulatorParameterTable> table,
                                                                  std::shared_ptr<EmulatorControlRecord> camera) {
    std::shared_ptr<EmulatorMaintenance> m(new EmulatorMaintenance(device, std::move(table), std::move(camera)));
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

// On the link's thread; the answers and their acts run on the device's loop.
bool EmulatorMaintenance::take(const Request& request) {
    const auto set = request.ext.cmdSet, id = request.ext.cmdID;
    if (set == kMaintCameraSet && id == kMaintFormatID) {
        {
            std::lock_guard lock(mutex_);
            ++formatRequests_;
        }
        std::weak_ptr<EmulatorMaintenance> weak = weak_from_this();
        device_.after(kFormatAnswerSeconds, [weak, request] {
            if (auto self = weak.lock()) self->answerFormat(request);
        });
        return true;
    }
    return false;
}

void EmulatorMaintenance::answerFormat(const Request& request) {
    if (!device_.isModuleOn(static_cast<std::uint8_t>(request.ext.receiverType()))) return;  // rebooting meanwhile
    const bool card = device_.model().telemetry.sdCard;
    const auto sent = device_.answerWith(request, card ? 0 : kMaintRefused, {});
    if (!sent || *sent != 0 || !card) return;
    {
        std::lock_guard lock(mutex_);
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

std::optional<std::string> EmulatorMaintenance::perform(std::string_view command) {
    (void)command;
    return std::nullopt;
}

void EmulatorMaintenance::addState(fnd::Dictionary& state) const {
    std::lock_guard lock(mutex_);
    state.set("format", fnd::Dictionary{{"requests", static_cast<long long>(formatRequests_)},
                                        {"formats", static_cast<long long>(formats_)},
                                        {"formatting", formatting_}});
}

}  // namespace emulator
