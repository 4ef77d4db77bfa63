/*
 * Serves two requests of command set 3, the parameter reset and the SD-mode switch, and a stdin
 * command that picks how the switch behaves. install() hangs take() on the device; take() answers
 * first and acts only if the answer went out as a success, through the table or switchSDMode().
 * mutex_ guards the mode and the counters and is released before the device or the table is
 * called.
 */
#include "tools/emulator/protocol/EmulatorMCSettings.h"

#include "fnd/Format.h"
#include "tools/emulator/params/EmulatorParameterTable.h"

namespace emulator {

namespace {

constexpr std::uint8_t kSettingsMC = 3, kSettingsReset = 243, kSettingsSDMode = 57;

const char* const kMCSettingsHelp =
    "  sd-mode stay|leave  whether the flight controller answers the SD-mode switch and stays on the link,\n"
    "                      or goes silent for 30 s (leave, the default)\n";

}  // namespace

std::shared_ptr<EmulatorMCSettings> EmulatorMCSettings::install(EmulatorProtocolDevice& device,
                                                                std::shared_ptr<EmulatorParameterTable> table) {
    std::shared_ptr<EmulatorMCSettings> s(new EmulatorMCSettings(device, std::move(table)));
    std::weak_ptr<EmulatorMCSettings> weak = s;
    // The handler holds a weak pointer: once the object is gone it returns false and leaves the
    // request untaken.
    device.addRequestHandler([weak](const Request& request, EmulatorProtocolDevice&) {
        auto self = weak.lock();
        return self && self->take(request);
    });
    return s;
}

bool EmulatorMCSettings::take(const Request& request) {
    if (request.ext.cmdSet != kSettingsMC) return false;
    const std::uint8_t id = request.ext.cmdID;
    if (id != kSettingsReset && id != kSettingsSDMode) return false;
    const bool wantsReply = request.ext.isNeedRes() != 0;
    // A request that wants no reply counts as answered with 0, so it still takes effect.
    const auto sent = wantsReply ? device_.answerWith(request, 0, {}) : std::optional<std::uint8_t>(0);
    // The aircraft acts only on a request it answered with success.
    if (!sent || *sent != 0) return true;
    if (id == kSettingsReset) {
        // The reset comes before the count, so whoever sees resetCount() rise finds the table
        // already reset.
        if (table_) table_->resetToDefaults(kSettingsMC);
        std::lock_guard lock(mutex_);
        ++resets_;
    } else {
        switchSDMode();
    }
    return true;
}

void EmulatorMCSettings::switchSDMode() {
    unsigned silence = 0;
    {
        std::lock_guard lock(mutex_);
        ++sdSwitches_;
        // The switch is counted in both modes. stay_ is read here only, so `sd-mode stay` during a
        // silence does not shorten it.
        if (stay_) return;
        // Numbers this silence so that an old timer can tell it was replaced. Say the module is
        // turned on by hand at 10 s and switched again at 12 s: the first timer fires at 30 s,
        // finds 1 against 2 and does nothing; the second ends the silence at 42 s.
        silence = ++silence_;
    }
    // take() has sent the answer by now; going silent comes after it.
    device_.setModuleOn(kMCType, false);
    std::weak_ptr<EmulatorMCSettings> weak = weak_from_this();
    device_.after(kSDModeSilenceSeconds, [weak, silence] {
        auto self = weak.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->mutex_);
            if (silence != self->silence_) return;  // a newer switch counts from its own start
        }
        self->device_.setModuleOn(kMCType, true);
    });
}

std::optional<std::string> EmulatorMCSettings::perform(std::string_view command) {
    auto a = commandArguments(command, "sd-mode");
    if (!a) return std::nullopt;
    const auto w = commandWords(*a);
    // Exactly one word is accepted, and a refused command leaves the mode unchanged.
    if (w.size() != 1 || (w[0] != "stay" && w[0] != "leave")) return "emulator: sd-mode needs stay|leave";
    std::lock_guard lock(mutex_);
    stay_ = w[0] == "stay";
    return fnd::format("emulator: the SD-mode switch %@", stay_ ? "stays on the link" : "leaves the link");
}

bool EmulatorMCSettings::staysInSDMode() const {
    std::lock_guard lock(mutex_);
    return stay_;
}
std::size_t EmulatorMCSettings::resetCount() const {
    std::lock_guard lock(mutex_);
    return resets_;
}
std::size_t EmulatorMCSettings::sdSwitchCount() const {
    std::lock_guard lock(mutex_);
    return sdSwitches_;
}

std::string EmulatorMCSettings::help() const { return kMCSettingsHelp; }

void EmulatorMCSettings::addState(fnd::Dictionary& state) const {
    std::lock_guard lock(mutex_);
    state.set("mcSettings", fnd::Dictionary{{"sdMode", stay_ ? "stay" : "leave"},
                                            {"resets", static_cast<int>(resets_)},
                                            {"sdSwitches", static_cast<int>(sdSwitches_)}});
}

}  // namespace emulator
