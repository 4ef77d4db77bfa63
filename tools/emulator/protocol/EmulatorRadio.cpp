/*
 * Plays the ground radio's channel power reports for the application under test. A request turns
 * the reports on or off, and while they are on a chain of one-shot device timers builds a 32-byte
 * body and sends it, each tick arming the next. Levels come from a small noise model that typed
 * commands can override channel by channel. The switch, the overrides and the model's seed share
 * one mutex, which is released before calling into the device or the parameter table.
 */
#include "tools/emulator/protocol/EmulatorRadio.h"

#include <algorithm>
#include <cmath>

#include "fnd/Format.h"
#include "protocol/params/ZYRParamNames.h"
#include "tools/emulator/params/EmulatorParameterTable.h"

namespace emulator {

const char* const kRadioHelp =
    "  radio-noise CH DBM  the ground radio hears DBM (-128..127) on channel CH (0..31) in its power\n"
    "                      pushes (9,10), which run twice a second between a (9,9) with body 0 and one\n"
    "                      with body 1; radio-noise CH off | clear: back to the noise model (state: radio)\n";

namespace {

constexpr std::uint8_t kRadioSet = 9, kRadioPowerRequest = 9, kRadioPowerPush = 10;
constexpr std::uint8_t kPushesOn = 0, kPushesOff = 1;

}  // namespace

std::shared_ptr<EmulatorRadio> EmulatorRadio::install(EmulatorProtocolDevice& device,
                                                      std::shared_ptr<EmulatorParameterTable> table) {
    std::shared_ptr<EmulatorRadio> r(new EmulatorRadio(device, std::move(table)));
    std::weak_ptr<EmulatorRadio> weak = r;
    // The device keeps this handler, so it holds only a weak pointer; once the radio is gone it
    // returns false and the request passes on.
    device.addRequestHandler([weak](const Request& request, EmulatorProtocolDevice&) {
        auto self = weak.lock();
        return self && self->take(request);
    });
    return r;
}

bool EmulatorRadio::take(const Request& request) {
    if (request.ext.cmdSet != kRadioSet || request.ext.cmdID != kRadioPowerRequest) return false;
    const std::optional<std::uint8_t> code =
        request.body.empty() ? std::nullopt : std::optional<std::uint8_t>(request.body[0]);
    // An empty body leaves the code as nullopt, which equals neither value, so it is refused with
    // result 1 just as a body of 2 is.
    const bool known = code == kPushesOn || code == kPushesOff;
    // Acted on only when the answer leaves (or none is asked for).
    const bool answered = request.ext.isNeedRes() == 0 || device_.answerWith(request, known ? 0 : 1, {}).has_value();
    if (known && answered) setPushing(*code == kPushesOn);
    // True even for a refused or dropped request, since this command was dealt with here.
    return true;
}

void EmulatorRadio::setPushing(bool on) {
    bool start = false;
    {
        std::lock_guard lock(mutex_);
        // Turning off only clears the flag; the pending tick sees it and ends the chain. Off and
        // on again before that tick simply continues the old chain.
        pushing_ = on;
        // One tick chain at a time: on again while it runs keeps it.
        if (on && !ticking_) start = ticking_ = true;
    }
    if (!start) return;
    std::weak_ptr<EmulatorRadio> weak = weak_from_this();
    device_.after(kPushInterval, [weak] {
        if (auto self = weak.lock()) self->tick();
    });
}

void EmulatorRadio::tick() {
    {
        std::lock_guard lock(mutex_);
        // The flag is tested and ticking_ cleared under one lock, so a concurrent switch-on either
        // keeps this chain or starts a new one.
        if (!pushing_) {
            ticking_ = false;
            return;
        }
    }
    const fnd::Data body = nextPowers();
    device_.sendFrame(kGroundRadio, kRadioSet, kRadioPowerPush, body.view());
    std::weak_ptr<EmulatorRadio> weak = weak_from_this();
    device_.after(kPushInterval, [weak] {
        if (auto self = weak.lock()) self->tick();
    });
}

int EmulatorRadio::channelInUse() const {
    // Without a table, a value or any bytes in it, channel 0 counts as in use.
    const auto bytes = table_ ? table_->value(kParam_OFDM_Channel) : std::nullopt;
    return bytes && !bytes->empty() ? (*bytes)[0] : 0;
}

fnd::Data EmulatorRadio::nextPowers() {
    const int inUse = channelInUse();
    std::lock_guard lock(mutex_);
    ++pushCount_;
    fnd::Data body(kChannels);
    for (int c = 0; c < kChannels; ++c) {
        // A small deterministic jitter of -2..+2 dBm.
        noiseSeed_ = noiseSeed_ * 1103515245u + 12345u;
        // The remainder is cast to int before subtracting, as unsigned 0 - 2 would wrap. From seed
        // 1 the first step gives 16838 after the shift, remainder 3, jitter +1: channel 0 reads
        // -57 if in use, else -94.
        const int jitter = static_cast<int>((noiseSeed_ >> 16) % 5) - 2;
        const auto set = noise_.find(c);
        // An override is sent exactly, without jitter. The seed has advanced anyway, so overriding
        // one channel leaves the others' sequence unchanged.
        const int dbm = set != noise_.end() ? set->second : (c == inUse ? kChannelInUse : kNoiseFloor) + jitter;
        // Two's complement byte: -95 goes out as 0xA1.
        body[std::size_t(c)] = static_cast<std::uint8_t>(static_cast<std::int8_t>(std::clamp(dbm, -128, 127)));
    }
    return body;
}

bool EmulatorRadio::isPushing() const {
    std::lock_guard lock(mutex_);
    return pushing_;
}

std::optional<std::string> EmulatorRadio::perform(std::string_view command) {
    auto a = commandArguments(command, "radio-noise");
    if (!a) return std::nullopt;
    const auto w = commandWords(*a);
    if (w.size() == 1 && w[0] == "clear") {
        std::lock_guard lock(mutex_);
        noise_.clear();
        return std::string("emulator: radio noise from the model on every channel");
    }
    const char* const usage = "emulator: radio-noise needs CH (0..31) and DBM (-128..127), CH off, or clear";
    if (w.size() != 2) return std::string(usage);
    const long long channel = commandInteger(w[0], 0, kChannels - 1).value_or(-1);
    if (channel < 0) return std::string(usage);
    if (w[1] == "off") {
        std::lock_guard lock(mutex_);
        noise_.erase(static_cast<int>(channel));
        return fnd::format("emulator: radio noise on channel %lld from the model", channel);
    }
    // Unreadable text becomes 1000, which the range test below rejects; the floor comparison turns
    // away fractions such as -60.5.
    const double dbm = commandDecimal(w[1]).value_or(1000.0);
    if (dbm != std::floor(dbm) || dbm < -128 || dbm > 127) return std::string(usage);
    {
        std::lock_guard lock(mutex_);
        noise_[static_cast<int>(channel)] = static_cast<int>(dbm);
    }
    return fnd::format("emulator: radio noise on channel %lld at %d dBm", channel, static_cast<int>(dbm));
}

void EmulatorRadio::addState(fnd::Dictionary& state) const {
    const int inUse = channelInUse();
    fnd::Array conf;
    if (table_)
        for (std::uint8_t b : table_->radioConf()) conf.push_back(static_cast<int>(b));
    std::lock_guard lock(mutex_);
    fnd::Dictionary noise;
    for (const auto& [c, dbm] : noise_) noise.set(std::to_string(c), dbm);
    state.set("radio", fnd::Dictionary{{"powerPushes", pushing_},
                                       {"powerPushCount", static_cast<long long>(pushCount_)},
                                       {"channelInUse", inUse},
                                       {"noise", noise},
                                       {"conf", conf}});
}

std::string EmulatorRadio::help() const { return kRadioHelp; }

}  // namespace emulator
