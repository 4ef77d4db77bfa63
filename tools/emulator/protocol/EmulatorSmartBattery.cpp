/*
 * Plays the battery: it keeps cell voltages, identity, state words and the self-discharge delay,
 * and gives them out in three ways. The device calls it to fill the battery push, hands it the
 * history and self-discharge requests, and asks it for its part of the state report. Console
 * commands change the values, which then show in the next push or answer. What is kept here is
 * guarded by mutex_, while temperature and pinned energy belong to the aircraft model and go
 * through its update. The methods call the device only with mutex_ released, so the two locks are
 * not nested from this side.
 */
#include "tools/emulator/protocol/EmulatorSmartBattery.h"

#include <algorithm>
#include <charconv>

#include "fnd/Format.h"
#include "protocol/commands/ZYRCenterRecords.h"

namespace emulator {

namespace {

constexpr std::uint8_t kSbCenter = 5, kSbHistory = 8, kSbDischarge = 9;
constexpr std::uint8_t kSbProductWithSixCells = 1;

std::optional<long long> sbInteger(std::string_view word, long long min, long long max) {
    return commandInteger(word, min, max);
}

// One word as a 32-bit hexadecimal word, with or without 0x.
std::optional<std::uint32_t> sbHex(std::string_view word) {
    // Both spellings give the same word, and bare digits are hexadecimal too: 10 and 0x10 are both
    // 16. The prefix is added where it is absent, so commandInteger() does not take the digits for
    // decimal.
    const bool prefixed = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const auto v = commandInteger(prefixed ? std::string(word) : "0x" + std::string(word), 0, 0xFFFFFFFFLL);
    if (!v) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

// The arguments as exactly `n` words.
std::optional<std::vector<std::string_view>> sbWords(std::string_view arguments, std::size_t n) {
    // Extra words are refused as well as missing ones, so a mistyped command changes nothing.
    auto w = commandWords(arguments);
    if (w.size() != n) return std::nullopt;
    return w;
}

}  // namespace

const char* const kSmartBatteryHelp =
    "  battery-cell I MV   cell I's voltage (1-6, 0-5000 mV; default a quarter of the model's four-cell voltage);\n"
    "                      the push's voltage is the cells' sum\n"
    "  battery-temp T      the battery's temperature in 0.1 K (0-65535)\n"
    "  battery-connect N   its connection state (0 normal, 1 not recognised, 2 connection fault)\n"
    "  battery-serial N, battery-date YYYY-MM-DD, battery-life P (0-100), battery-cycles N\n"
    "  battery-fault HEX   the battery push's state word\n"
    "  battery-history I HEX  stored state I (1-31) of the history the application asks for (5,8)\n"
    "  battery-discharge D the self-discharge delay in days (5,9) as the battery changes it (0-255)\n"
    "  energy TIME LAND HOME | energy model  the energy record's remaining time (s) and landing and go-home\n"
    "                      reserves (%) pinned, or worked out from the flight again\n";

// Both callbacks hold weak pointers, so the device does not keep the battery alive. Without it,
// requests are left untaken and the push keeps the values it came with.
std::shared_ptr<EmulatorSmartBattery> EmulatorSmartBattery::install(EmulatorProtocolDevice& device) {
    std::shared_ptr<EmulatorSmartBattery> b(new EmulatorSmartBattery(device));
    std::weak_ptr<EmulatorSmartBattery> weak = b;
    device.addRequestHandler([weak](const Request& request, EmulatorProtocolDevice&) {
        auto self = weak.lock();
        return self && self->take(request);
    });
    device.setBatteryInfo([weak](const AircraftModel& m, ZYRCenterPushBatteryCommonInfoStruct& battery) {
        if (auto self = weak.lock()) self->fill(m, battery);
    });
    return b;
}

// 15200 mV gives 3800 for each cell. The clamp comes before the cast, so a negative or very large
// model voltage cannot wrap in 16 bits.
std::uint16_t EmulatorSmartBattery::modelCell(const AircraftModel& m) {
    return static_cast<std::uint16_t>(std::clamp(m.batteryVoltage / 4, 0, 5000));
}

// The divisor in modelCell() stays four for either product: with six cells the pack's voltage
// rises, not the number of parts it is split into.
std::size_t EmulatorSmartBattery::cellCount(const AircraftModel& m) {
    return m.telemetry.product == kSbProductWithSixCells ? kCells : 4;
}

// Packs the date into 16 bits: years since 1980 from bit 9, the month in bits 5-8, the day in bits
// 0-4. 2015-06-20 gives 35 << 9 | 6 << 5 | 20 = 18132. Seven bits for the year are what limits it
// to 2107.
std::optional<std::uint16_t> EmulatorSmartBattery::packedDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    // Reads one field at a fixed place. The end pointer must reach the field's end, since
    // from_chars() stops at the first character that is not a digit and would accept the 20 of
    // "20x5".
    auto part = [&](std::size_t at, std::size_t n, int min, int max) -> std::optional<int> {
        int v = 0;
        const auto r = std::from_chars(text.data() + at, text.data() + at + n, v);
        if (r.ec != std::errc() || r.ptr != text.data() + at + n || v < min || v > max) return std::nullopt;
        return v;
    };
    const auto y = part(0, 4, 1980, 2107), mo = part(5, 2, 1, 12), d = part(8, 2, 1, 31);
    if (!y || !mo || !d) return std::nullopt;
    return static_cast<std::uint16_t>(((*y - 1980) << 9) | (*mo << 5) | *d);
}

// Uses the model handed in and does not ask the device for it. Fields not set here stay as the
// caller left them.
void EmulatorSmartBattery::fill(const AircraftModel& m, ZYRCenterPushBatteryCommonInfoStruct& battery) const {
    const std::size_t n = cellCount(m);
    std::lock_guard lock(mutex_);
    // The model's voltage is a four-cell pack's; the pack's voltage is its cells' sum.
    unsigned total = 0;
    // The loop covers all six places, so those the product lacks are pushed as 0. At 15200 mV six
    // cells give 22800 in total; with cell 1 set to 3000 it is 22000. A value set for cell 5 or 6
    // is kept with a four-cell product, but does not count.
    for (std::size_t i = 0; i < kCells; ++i) {
        battery.singleBatterys[i] = i < n ? cells_[i].value_or(modelCell(m)) : 0;
        total += battery.singleBatterys[i];
    }
    battery.currentVoltage = static_cast<std::uint16_t>(std::min(total, 65535u));
    battery.serialNum = serial_;
    battery.productDate = date_;
    battery.batteryLife = life_;
    battery.batteryCircleTime = cycles_;
    battery.state.word = fault_;
    battery.connectState = connect_;
}

// The result says whether the request was taken, not whether it was answered: true also covers a
// body too short to answer.
bool EmulatorSmartBattery::take(const Request& request) {
    if (request.ext.cmdSet != kSbCenter) return false;
    if (request.ext.cmdID == kSbHistory) {
        BatteryHistoryInfo h{};
        {
            std::lock_guard lock(mutex_);
            for (std::size_t i = 0; i < kHistoryStates; ++i) h.states[i].word = history_[i];
            // Counted before the answer is sent, so a request whose answer is dropped counts too.
            ++historyRequests_;
        }
        // The struct's bytes go out as they lie in memory, so its layout is the wire layout. It
        // was filled under the lock, and sending needs only this copy.
        device_.answerWith(request, 0, fnd::Data(reinterpret_cast<const std::uint8_t*>(&h), sizeof h));
        return true;
    }
    if (request.ext.cmdID != kSbDischarge) return false;
    if (request.body.size() < 2) return true;  // no answer, as the battery gives none
    // A first byte of 1 writes the second byte; any other value reads. The second byte must be
    // present for a read as well.
    const bool write = request.body[0] == 1;
    std::uint8_t days = 0;
    {
        std::lock_guard lock(mutex_);
        // A write is answered with the new value, a read with the stored one.
        days = write ? request.body[1] : dischargeDays_;
    }
    // A write is kept only when its answer leaves: a dropped one changes nothing.
    const auto sent = device_.answerWith(request, 0, fnd::Data{days});
    // The new delay is stored only if the answer was sent and its result is 0; with any other
    // result a later read gives the old value.
    if (write && sent && *sent == 0) {
        std::lock_guard lock(mutex_);
        dischargeDays_ = days;
    }
    return true;
}

// Tries the commands in turn; the first whose name fits gives the reply. Values are checked before
// the lock is taken or the model changed, so a refused command leaves everything as it was.
std::optional<std::string> EmulatorSmartBattery::perform(std::string_view command) {
    if (auto a = commandArguments(command, "battery-cell")) {
        const auto w = sbWords(*a, 2);
        // A wrong number of words leaves w empty, which makes both values empty too, so one test
        // below covers every kind of bad argument.
        const auto i = w ? sbInteger((*w)[0], 1, kCells) : std::nullopt;
        const auto mv = w ? sbInteger((*w)[1], 0, 5000) : std::nullopt;
        if (!i || !mv) return "emulator: battery-cell needs I (1-6) and MV (0-5000)";
        std::lock_guard lock(mutex_);
        // Cells are numbered from 1 for the user and from 0 here. A stored value, 0 included,
        // takes the place of the model's voltage for that cell.
        cells_[*i - 1] = static_cast<std::uint16_t>(*mv);
        return fnd::format("emulator: battery cell %lld at %lld mV", *i, *mv);
    }
    if (auto a = commandArguments(command, "battery-temp")) {
        const auto w = sbWords(*a, 1);
        const auto t = w ? sbInteger((*w)[0], 0, 65535) : std::nullopt;
        if (!t) return "emulator: battery-temp needs T in 0.1 K (0-65535)";
        // The temperature lives in the aircraft model, so mutex_ is not needed here.
        device_.updateModel([&](AircraftModel& m) { m.batteryTemperature = static_cast<int>(*t); });
        return fnd::format("emulator: battery temperature %lld (0.1 K)", *t);
    }
    // One row for each command that takes a single number. The largest value allowed must fit the
    // member it is stored in, because the casts below do not check.
    struct Field {
        const char* name;
        long long max;
        const char* what;
    };
    static const Field fields[] = {{"battery-connect", 255, "connection state"}, {"battery-serial", 65535, "serial"},
                                   {"battery-life", 100, "life"},          {"battery-cycles", 65535, "charge cycles"},
                                   {"battery-discharge", 255, "self-discharge days"}};
    for (const auto& f : fields) {
        auto a = commandArguments(command, f.name);
        if (!a) continue;
        const auto w = sbWords(*a, 1);
        const auto n = w ? sbInteger((*w)[0], 0, f.max) : std::nullopt;
        if (!n) return fnd::format("emulator: %@ needs N (0-%lld)", f.name, f.max);
        std::lock_guard lock(mutex_);
        // Made a string so that the comparisons below look at the text and not at the pointers.
        const std::string name = f.name;
        // The last branch takes whatever the others do not name, at present battery-discharge. A
        // new row in the table needs a branch of its own, or its number ends up in dischargeDays_.
        if (name == "battery-connect") connect_ = static_cast<std::uint8_t>(*n);
        else if (name == "battery-serial") serial_ = static_cast<std::uint16_t>(*n);
        else if (name == "battery-life") life_ = static_cast<std::uint8_t>(*n);
        else if (name == "battery-cycles") cycles_ = static_cast<std::uint16_t>(*n);
        else dischargeDays_ = static_cast<std::uint8_t>(*n);
        // The discharge delay set here is the one that requests read and write, so the later of
        // the two wins.
        return fnd::format("emulator: battery %@ %lld", f.what, *n);
    }
    if (auto a = commandArguments(command, "battery-date")) {
        const auto w = sbWords(*a, 1);
        const auto d = w ? packedDate((*w)[0]) : std::nullopt;
        if (!d) return "emulator: battery-date needs YYYY-MM-DD (1980-2107)";
        std::lock_guard lock(mutex_);
        // Kept in packed form, as the push carries it; the reply repeats the date as typed.
        date_ = *d;
        return fnd::format("emulator: battery production date %@", std::string((*w)[0]));
    }
    if (auto a = commandArguments(command, "battery-fault")) {
        const auto w = sbWords(*a, 1);
        const auto v = w ? sbHex((*w)[0]) : std::nullopt;
        if (!v) return "emulator: battery-fault needs a HEX word";
        std::lock_guard lock(mutex_);
        // Replaces the whole word, so bits set earlier do not add up; 0 clears them all.
        fault_ = *v;
        return fnd::format("emulator: battery state word 0x%x", *v);
    }
    if (auto a = commandArguments(command, "battery-history")) {
        const auto w = sbWords(*a, 2);
        const auto i = w ? sbInteger((*w)[0], 1, kHistoryStates) : std::nullopt;
        const auto v = w ? sbHex((*w)[1]) : std::nullopt;
        if (!i || !v) return "emulator: battery-history needs I (1-31) and a HEX word";
        std::lock_guard lock(mutex_);
        // State 1 is stored at index 0. The history request sends all the states together, the
        // changed one among them.
        history_[*i - 1] = *v;
        return fnd::format("emulator: battery history state %lld 0x%x", *i, *v);
    }
    if (auto a = commandArguments(command, "energy")) {
        const auto w = commandWords(*a);
        if (w.size() == 1 && w[0] == "model") {
            // Only the flag is cleared; the pinned numbers stay in the model, and the next pinning
            // overwrites them.
            device_.updateModel([](AircraftModel& m) { m.telemetry.energyPinned = false; });
            return "emulator: energy from the flight";
        }
        // Each value tests the word count before it reads its word, so a short command does not
        // index past the end.
        const auto t = w.size() == 3 ? sbInteger(w[0], 0, 65535) : std::nullopt;
        const auto land = w.size() == 3 ? sbInteger(w[1], 0, 100) : std::nullopt;
        const auto home = w.size() == 3 ? sbInteger(w[2], 0, 100) : std::nullopt;
        if (!t || !land || !home) return "emulator: energy needs TIME (0-65535 s) LAND HOME (0-100 %) or model";
        // The flag and its three numbers change in one update, so no reader of the model sees the
        // flag with old numbers.
        device_.updateModel([&](AircraftModel& m) {
            auto& tel = m.telemetry;
            tel.energyPinned = true;
            tel.pinnedFlyTime = static_cast<std::uint16_t>(*t);
            tel.pinnedLand = static_cast<std::uint16_t>(*land);
            tel.pinnedHome = static_cast<std::uint16_t>(*home);
        });
        return fnd::format("emulator: energy %lld s, land %lld %%, home %lld %%", *t, *land, *home);
    }
    // Not a battery command: nullopt sets this apart from a command that was known but refused,
    // which returns a text.
    return std::nullopt;
}

void EmulatorSmartBattery::addState(fnd::Dictionary& state) const {
    // The model is copied before mutex_ is taken, because reading it uses the device's own lock.
    const AircraftModel m = device_.model();
    const std::size_t n = cellCount(m);
    std::lock_guard lock(mutex_);
    fnd::Array cells, history;
    // Lists just the cells the product has, four or six, whereas the push fills the remaining
    // places with zeros. The values follow the same rule as in fill(), so both show the same
    // voltages.
    for (std::size_t i = 0; i < n; ++i)
        cells.push_back(static_cast<long long>(cells_[i].value_or(modelCell(m))));
    for (auto h : history_) history.push_back(static_cast<long long>(h));
    // The date is reported as the packed number, not as text: 18132 stands for 2015-06-20.
    state.set("smartBattery", fnd::Dictionary{{"cells", cells},
                                              {"serial", static_cast<long long>(serial_)},
                                              {"date", static_cast<long long>(date_)},
                                              {"life", static_cast<long long>(life_)},
                                              {"cycles", static_cast<long long>(cycles_)},
                                              {"fault", static_cast<long long>(fault_)},
                                              {"connect", static_cast<long long>(connect_)},
                                              {"dischargeDays", static_cast<long long>(dischargeDays_)},
                                              {"history", history},
                                              {"historyRequests", static_cast<long long>(historyRequests_)},
                                              {"energyPinned", m.telemetry.energyPinned}});
}

std::string EmulatorSmartBattery::help() const { return kSmartBatteryHelp; }

}  // namespace emulator
