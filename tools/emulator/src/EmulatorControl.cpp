/*
 * Console commands that change how the played device answers and that show what it was asked:
 * versions, reply rules, tracing, parameters and recorded requests. perform picks the handler by
 * the first word; each handler checks its words, acts on the device, the version store or the
 * parameter table, and returns an answer line, with bad input answered by an error text. Tracing
 * works apart from this path: an observer registered with the device prints matching requests as
 * they are reported. It shares its settings with the trace command through one locked object.
 * addState adds the versions, request counts and traced commands to the state line.
 */
#include "tools/emulator/src/EmulatorControl.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "fnd/Clock.h"
#include "fnd/Console.h"
#include "fnd/Format.h"
#include "fnd/PropertyList.h"
#include "tools/emulator/params/EmulatorParameterTable.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"
#include "tools/emulator/protocol/EmulatorVersions.h"

namespace emulator {

// Each line is indented and the last one ends with a newline, as this text is appended as it
// stands below the emulator's own command list.
const char* const kControlHelp =
    "  version MODULE[:INDEX] FIRMWARE [LOADER]  set a module's versions (AA.BB.CC.DD; modules camera, mc,\n"
    "                      gimbal, center, air-encoder, air-radio, battery, esc:0-3, ground-encoder,\n"
    "                      ground-radio, air-converter, ground-converter, vision:0-1, air-fpga,\n"
    "                      ground-fpga, rc, or the type number)\n"
    "  version MODULE[:INDEX] mute|unmute  stop or resume its version answers (requests still recorded)\n"
    "  reply SET ID result N|delay S|drop N|drop all|normal  how requests of that command are answered\n"
    "                      (drop N: the next N requests, each with its resends of the same sequence number)\n"
    "  trace SET ID | trace off  print each request of that command with its body in hex and the time\n"
    "  param NAME [VALUE]  read or set a parameter by full name (VALUE: an integer, 0x… hex integer,\n"
    "                      or a number with a point for float parameters)\n"
    "  requests [SET ID] [N]  the last N requests received (default 16, at most 64), of one command or any,\n"
    "                      oldest first, as a JSON list: command \"SET,ID\", receiver \"TYPE:INDEX\", body in hex\n";

namespace {

// Accepts a value only when the whole text is a number within min and max, so "12x", an
// overflowing number and an empty text all give nullopt. "0x1F" is read as 31; a bare "0x" is too
// short for the prefix test, is read as decimal, stops at the x and is refused. from_chars takes
// no leading plus sign, and takes a minus only for signed types.
template <class T>
std::optional<T> numberOf(std::string_view text, T min, T max) {
    T v{};
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max) return std::nullopt;
    return v;
}

std::string shown(std::string_view word) { return fnd::printable(word.substr(0, 40)); }

// Time of day in UTC. Rounding to whole milliseconds comes before the split, so the seconds and
// the fraction agree: 1.9996 s becomes 2000 ms and prints as second 02 with .000, where rounding
// the fraction alone would give 1000.
std::string wallTime() {
    const long long millis = std::llround(fnd::Clock::current().wallNow() * 1000.0);
    const auto seconds = static_cast<std::time_t>(millis / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    return fnd::format("%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis % 1000));
}

}  // namespace

// Settings shared by the trace command and the request observer. The mutex guards both the command
// set and the output function.
struct EmulatorControl::Trace {
    std::mutex mutex;
    std::set<std::pair<std::uint8_t, std::uint8_t>> commands;
    std::function<void(const std::string&)> output;
};

EmulatorControl::EmulatorControl(EmulatorProtocolDevice& device, std::shared_ptr<EmulatorVersions> versions,
                                 std::shared_ptr<EmulatorParameterTable> table)
    : device_(device), versions_(std::move(versions)), table_(std::move(table)), trace_(std::make_shared<Trace>()) {
    // The observer is not removed from the device here, so it holds only a weak reference and does
    // nothing once this object and its Trace are gone. Capturing this or a shared_ptr instead
    // would leave a dangling pointer or keep the Trace alive as long as the observer.
    std::weak_ptr<Trace> weak = trace_;
    device_.addRequestObserver([weak](const EmulatorProtocolDevice::Request& r) {
        auto t = weak.lock();
        if (!t) return;
        std::function<void(const std::string&)> out;
        {
            std::lock_guard lock(t->mutex);
            if (!t->commands.count({r.ext.cmdSet, r.ext.cmdID})) return;
            // The output is copied under the lock and called after it is released. std::mutex is
            // not recursive, so an output function that calls setTraceOutput or the trace command
            // would otherwise block itself.
            out = t->output;
        }
        const std::string line =
            fnd::format("emulator: trace %@ (%d,%d) seq %d from %d:%d to %d:%d body [%@]", wallTime(),
                        static_cast<int>(r.ext.cmdSet), static_cast<int>(r.ext.cmdID), static_cast<int>(r.ext.seqNum()),
                        r.ext.senderType(), r.ext.senderSeq(), r.ext.receiverType(), r.ext.receiverSeq(),
                        r.body.toHex(true));
        if (out) out(line);
        else fnd::consoleWrite(line);
    });
}

// An empty function sends the trace lines back to the console.
void EmulatorControl::setTraceOutput(std::function<void(const std::string&)> output) {
    std::lock_guard lock(trace_->mutex);
    trace_->output = std::move(output);
}

std::string EmulatorControl::help() const { return kControlHelp; }

// nullopt means the line belongs to someone else, and the caller goes on looking; a wrong use of
// one of these five commands still returns a text, so it is not reported as an unknown command.
std::optional<std::string> EmulatorControl::perform(std::string_view command) {
    if (auto a = commandArguments(command, "version")) return version(*a);
    if (auto a = commandArguments(command, "reply")) return reply(*a);
    if (auto a = commandArguments(command, "trace")) return trace(*a);
    if (auto a = commandArguments(command, "param")) return param(*a);
    if (auto a = commandArguments(command, "requests")) return requests(*a);
    return std::nullopt;
}

std::string EmulatorControl::version(std::string_view arguments) {
    const auto w = commandWords(arguments);
    if (w.size() < 2 || w.size() > 3)
        return "emulator: version needs MODULE[:INDEX] FIRMWARE [LOADER] or MODULE[:INDEX] mute|unmute";
    const auto module = EmulatorVersions::moduleOf(w[0]);
    if (!module) return fnd::format("emulator: unknown module \"%@\" for version", shown(w[0]));
    const auto [type, index] = *module;
    // The index is printed even when it was not typed, so the answer shows which one was used.
    // When there is no colon, find returns npos and the whole word is kept.
    const std::string name = fnd::format("%@:%d", w[0].substr(0, w[0].find(':')), static_cast<int>(index));
    if (w.size() == 2 && (w[1] == "mute" || w[1] == "unmute")) {
        versions_->setMuted(type, index, w[1] == "mute");
        return fnd::format("emulator: version %@ %@", name, w[1] == "mute" ? "muted" : "answering");
    }
    // Type 1 has its own firmware encoding, and the same flag must go to encode and decode or the
    // answer would not show the version that was typed. The loader version uses the plain form for
    // every module.
    const bool camera = type == 1;
    const auto firmware = EmulatorVersions::encode(w[1], camera);
    if (!firmware) return fnd::format("emulator: bad version \"%@\" (AA.BB.CC.DD)", shown(w[1]));
    // Both versions are parsed before either is stored, so a bad loader leaves the firmware
    // unchanged too.
    std::optional<std::uint32_t> loader;
    if (w.size() == 3) {
        loader = EmulatorVersions::encode(w[2], false);
        if (!loader) return fnd::format("emulator: bad version \"%@\" (AA.BB.CC.DD)", shown(w[2]));
    }
    versions_->setFirmware(type, index, *firmware);
    if (loader) versions_->setLoader(type, index, *loader);
    std::string line = fnd::format("emulator: version %@ firmware %@", name, EmulatorVersions::decode(*firmware, camera));
    if (loader) line += " loader " + EmulatorVersions::decode(*loader, false);
    // For type 14 the highest byte of the firmware number is shown as the product byte: 0x05010203
    // gives 5.
    if (type == 14) line += fnd::format(" (product byte %d)", static_cast<int>(*firmware >> 24));
    return line;
}

// Sets or clears the rule for one command, named by its set and id, each 0 to 255. "normal" is the
// one form with three words; the others need exactly four, which the second branch enforces before
// w[3] is read.
std::string EmulatorControl::reply(std::string_view arguments) {
    const auto w = commandWords(arguments);
    const char* usage = "emulator: reply needs SET ID result N|delay S|drop N|drop all|normal";
    if (w.size() < 3) return usage;
    const auto set = numberOf<int>(w[0], 0, 255);
    const auto id = numberOf<int>(w[1], 0, 255);
    if (!set || !id) return usage;
    const auto s = static_cast<std::uint8_t>(*set);
    const auto i = static_cast<std::uint8_t>(*id);
    if (w[2] == "normal" && w.size() == 3) {
        device_.clearRule(s, i);
    } else if (w.size() != 4) {
        return usage;
    } else if (w[2] == "result") {
        const auto n = numberOf<int>(w[3], 0, 255);
        if (!n) return "emulator: reply result needs 0-255";
        device_.setResult(s, i, static_cast<std::uint8_t>(*n));
    } else if (w[2] == "delay") {
        const double seconds = fnd::doubleValue(w[3]);
        // Only a plain number of seconds up to an hour.
        if (w[3].find_first_not_of("0123456789.") != std::string_view::npos || !(seconds >= 0) || seconds > 3600)
            return "emulator: reply delay needs seconds (0-3600)";
        device_.setReplyDelay(s, i, seconds);
    } else if (w[2] == "drop") {
        // "all" is passed on as -1, a value that cannot be typed as a count because the accepted
        // range starts at 0.
        const auto n = w[3] == "all" ? std::optional<int>(-1) : numberOf<int>(w[3], 0, 1000000);
        if (!n) return "emulator: reply drop needs a count or all";
        device_.dropReplies(s, i, *n);
    } else {
        return usage;
    }
    // The answer is read back from the device, so it shows the rule as stored, including any part
    // set by an earlier reply command.
    const std::string rule = device_.ruleText(s, i);
    return fnd::format("emulator: reply (%d,%d): %@", *set, *id, rule.empty() ? std::string("normal") : rule);
}

std::string EmulatorControl::trace(std::string_view arguments) {
    const auto w = commandWords(arguments);
    // Held to the end of the method, since both the clear and the insert change the set the
    // observer reads.
    std::lock_guard lock(trace_->mutex);
    if (w.size() == 1 && w[0] == "off") {
        trace_->commands.clear();
        return "emulator: trace off";
    }
    const auto set = w.size() == 2 ? numberOf<int>(w[0], 0, 255) : std::nullopt;
    const auto id = w.size() == 2 ? numberOf<int>(w[1], 0, 255) : std::nullopt;
    if (!set || !id) return "emulator: trace needs SET ID or off";
    // Commands add up: each call traces one more pair, repeating a pair changes nothing, and "off"
    // drops them all at once.
    trace_->commands.insert({static_cast<std::uint8_t>(*set), static_cast<std::uint8_t>(*id)});
    return fnd::format("emulator: tracing (%d,%d)", *set, *id);
}

std::string EmulatorControl::param(std::string_view arguments) {
    const auto w = commandWords(arguments);
    if (w.empty() || w.size() > 2) return "emulator: param needs NAME [VALUE]";
    if (!table_) return "emulator: no parameter table";
    const std::string name(w[0]);
    // The current value is fetched first for two reasons: it proves that the name exists, and its
    // length fixes how many bytes a new value is given.
    auto bytes = table_->value(name);
    if (!bytes) return fnd::format("emulator: unknown parameter \"%@\"", shown(w[0]));
    if (w.size() == 2) {
        const std::size_t n = bytes->size();
        fnd::Data value(n);
        // Hex is ruled out before looking for a point or exponent, because e is also a hex digit:
        // "0x1e" is the integer 30, not a float.
        const bool hex = w[1].size() > 1 && w[1][0] == '0' && (w[1][1] == 'x' || w[1][1] == 'X');
        const bool point = !hex && w[1].find_first_of(".eE") != std::string_view::npos;
        // The way the value is written picks the encoding. "1.5" for a 4-byte parameter is stored
        // as a float, while "5" is stored as the integer 5 even if the parameter holds floats, so
        // type "5.0" there. With other sizes a value with a point goes to the integer branch and
        // is refused.
        if (point && (n == 4 || n == 8)) {
            const double d = fnd::doubleValue(w[1]);
            if (w[1].find_first_not_of("+-0123456789.eE") != std::string_view::npos || !std::isfinite(d))
                return fnd::format("emulator: bad value \"%@\"", shown(w[1]));
            if (n == 4) {
                const float f = static_cast<float>(d);
                std::memcpy(value.mutableBytes(), &f, 4);
            } else {
                std::memcpy(value.mutableBytes(), &d, 8);
            }
        } else {
            const auto v = numberOf<long long>(w[1], -(1LL << 62), (1LL << 62));
            // Tried only when the signed reading fails, which makes room for values above 2^62 up
            // to the full 64 bits.
            const auto u = v ? std::nullopt : numberOf<unsigned long long>(w[1], 0, ~0ULL);
            if (!v && !u) return fnd::format("emulator: bad value \"%@\"", shown(w[1]));
            const auto raw = v ? static_cast<unsigned long long>(*v) : *u;
            // Lowest byte first. A negative number is sign-extended to 64 bits before the split,
            // so its low bytes are right at any width: -2 in two bytes becomes FE FF.
            for (std::size_t i = 0; i < n && i < 8; ++i) value[i] = static_cast<std::uint8_t>(raw >> (8 * i));
        }
        table_->setValue(name, value);
        // Read again so that the answer shows what the table now holds, not what was typed.
        bytes = table_->value(name);
    }
    // The bytes are joined lowest first into an unsigned number: 2C 01 gives 300, and FE FF gives
    // 65534 even if -2 was typed. For a float parameter this is its bit pattern, not its value.
    unsigned long long number = 0;
    for (std::size_t i = 0; i < bytes->size() && i < 8; ++i)
        number |= static_cast<unsigned long long>((*bytes)[i]) << (8 * i);
    return fnd::format("emulator: param %@ = %llu (bytes %@)", name, number, bytes->toHex(true));
}

std::string EmulatorControl::requests(std::string_view arguments) {
    const auto w = commandWords(arguments);
    const char* usage = "emulator: requests needs [SET ID] [N] (N 1-64)";
    if (w.size() > 3) return usage;
    std::optional<std::pair<int, int>> only;
    // The number of words tells the forms apart: one is N, two are SET ID, three are SET ID N. A
    // lone number is therefore a count and never a set.
    if (w.size() >= 2) {
        const auto set = numberOf<int>(w[0], 0, 255);
        const auto id = numberOf<int>(w[1], 0, 255);
        if (!set || !id) return usage;
        only = std::pair(*set, *id);
    }
    std::size_t count = kListedRequests;
    if (w.size() == 1 || w.size() == 3) {
        const auto n = numberOf<int>(w.back(), 1, static_cast<int>(kMostListedRequests));
        if (!n) return usage;
        count = static_cast<std::size_t>(*n);
    }
    // Kept in a local for the whole method, because listed holds pointers into it.
    const auto all = device_.requests();
    std::vector<const EmulatorProtocolDevice::Request*> listed;
    // Walks from the newest request back so that the limit keeps the latest matches, and the loop
    // below reverses them again. With A, B, C, D recorded and a count of 2, this collects D, C and
    // the output reads C, D.
    for (auto it = all.rbegin(); it != all.rend() && listed.size() < count; ++it)
        if (!only || (it->ext.cmdSet == only->first && it->ext.cmdID == only->second)) listed.push_back(&*it);
    fnd::Array out;
    for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
        const auto& r = **it;
        // Long bodies are cut to keep the line readable, and the full size is added so that a cut
        // body cannot be mistaken for a short one.
        const std::size_t shown = std::min(r.body.size(), kListedBodyBytes);
        std::string body = fnd::Data(r.body.bytes(), shown).toHex(true);
        if (shown < r.body.size()) body += fnd::format(" ... (%zu bytes)", r.body.size());
        out.emplace_back(fnd::Dictionary{
            {"command", fnd::format("%d,%d", static_cast<int>(r.ext.cmdSet), static_cast<int>(r.ext.cmdID))},
            {"to", fnd::format("%d:%d", r.ext.receiverType(), r.ext.receiverSeq())},
            {"body", body}});
    }
    return "emulator: requests " + fnd::json::serialize(fnd::Value(std::move(out)));
}

void EmulatorControl::addState(fnd::Dictionary& state) const {
    const std::uint8_t product = table_ ? table_->groundRadioProductCode() : 1;
    fnd::Array versions = versions_->stateValue(product);
    // Each module's count of version requests, by its type and index.
    const auto requests = device_.requests();
    std::size_t total = 0;
    // Set 0, id 1 is what counts as a version request here. The total takes in every receiver, so
    // it can exceed the sum of the per-module counts below, which cover only the listed modules.
    for (const auto& r : requests) total += r.ext.cmdSet == 0 && r.ext.cmdID == 1;
    // Entries are paired with kVersionModules by position, so stateValue must list the modules in
    // that same order, or the counts land on the wrong ones. The double bound keeps the index
    // inside both lists if their lengths differ.
    for (std::size_t i = 0; i < versions.size() && i < std::size(kVersionModules); ++i) {
        fnd::Value& v = versions[i];
        const int type = kVersionModules[i].type, index = kVersionModules[i].index;
        std::size_t n = 0;
        for (const auto& r : requests)
            n += r.ext.cmdSet == 0 && r.ext.cmdID == 1 && r.ext.receiverType() == type && r.ext.receiverSeq() == index;
        fnd::Dictionary d = v.dictionary();
        d.set("requests", static_cast<long long>(n));
        v = fnd::Value(std::move(d));
    }
    state.set("versions", std::move(versions));
    state.set("versionRequests", static_cast<long long>(total));
    fnd::Array traced;
    {
        std::lock_guard lock(trace_->mutex);
        // The set is ordered by number, so the list comes out sorted by set and then id, not in
        // the order the traces were added.
        for (const auto& [s, i] : trace_->commands) traced.push_back(fnd::format("%d,%d", static_cast<int>(s), static_cast<int>(i)));
    }
    state.set("traced", std::move(traced));
}

}  // namespace emulator
