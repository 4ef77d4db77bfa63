/*
 * Plays the remote controller of an emulated device: it answers command-set 6 requests from its
 * own state, and typed commands change that state. The device's callbacks come in through
 * `install`: `take` claims and answers requests, `observe` traces reads, `heardAnswer` prints the
 * app's reply to a gimbal request and `fillChannels` completes each channel push. `perform` edits
 * the same fields from text, and `addState` reports them. One mutex guards those fields and is
 * released before calls into the device, while the role and the sticks live in the device's model
 * instead. Pairing and calibration finish through delayed callbacks, each carrying a run number so
 * that a later start or cancel makes it void.
 */
#include "tools/emulator/protocol/EmulatorRemote.h"

#include <algorithm>
#include <cstring>

#include "fnd/Console.h"
#include "fnd/Format.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "protocol/commands/ZYRRecordBits.h"
#include "tools/emulator/src/TraceLines.h"

namespace emulator {

namespace {

// The set number filters incoming traffic; the type is used only when this side sends a frame
// itself, in `gimbalRequest`.
constexpr std::uint8_t kRCSet = 6, kRCType = 6;
constexpr std::size_t kNameBytes = 6;

// The seven reads of the application's link-up, by command.
const char* readName(std::uint8_t id) {
    // A null result means the command is not traced, so an id added here also starts to appear in
    // the log.
    switch (id) {
        case 18: return "function";
        case 7: return "role";
        case 9: return "name";
        case 11: return "password";
        case 16: return "search mode";
        case 13: return "linked master";
        case 46: return "custom functions";
        default: return nullptr;
    }
}

// The text ends at the first zero byte or at the end of the field, so a name that fills all six
// bytes needs no terminator.
std::string nameText(const fnd::Data& bytes) {
    const auto* p = reinterpret_cast<const char*>(bytes.bytes());
    return zyrLenientUtf8(p, strnlen(p, bytes.size()));
}

// The result has six bytes whatever the length of the text; anything longer is cut at the byte
// count, even inside a multi-byte character.
fnd::Data nameBytes(std::string_view text) {
    fnd::Data out(kNameBytes);
    std::memcpy(out.mutableBytes(), text.data(), std::min(text.size(), kNameBytes));
    return out;
}

// Appends ten bytes, the id with its lowest byte first and then the fixed-size name: id 0x01020304
// goes out as 04 03 02 01. The list answers build their entries on this.
void appendIdentity(fnd::Data& out, std::uint32_t id, std::string_view name) {
    for (int i = 0; i < 4; ++i) out.append(static_cast<std::uint8_t>(id >> (8 * i)));
    out.append(nameBytes(name).view());
}

// "ID:NAME:SIGNAL[:RIGHTS],…" (none: empty); nullopt for anything else.
std::optional<std::vector<EmulatorRemote::Controller>> controllersOf(std::string_view text, bool withRights) {
    // An empty text gives an empty list, just as "none" does.
    std::vector<EmulatorRemote::Controller> list;
    if (text == "none") return list;
    while (!text.empty()) {
        // Without a further comma the entry runs to the end of the text. For "1:A:5,2:B:6" the
        // first pass takes "1:A:5" and leaves "2:B:6". A single trailing comma is accepted, but an
        // empty entry between two commas fails the part count below.
        const auto comma = std::min(text.find(','), text.size());
        std::string_view entry = text.substr(0, comma);
        text.remove_prefix(std::min(comma + 1, text.size()));
        std::vector<std::string_view> parts;
        while (true) {
            const auto colon = entry.find(':');
            // On the last part `colon` is npos, and substr then takes all that remains.
            parts.push_back(entry.substr(0, colon));
            if (colon == std::string_view::npos) break;
            entry.remove_prefix(colon + 1);
        }
        // The count must match exactly, so a name cannot contain a colon and rights are refused
        // where they are not expected.
        if (parts.size() != (withRights ? 4u : 3u)) return std::nullopt;
        const auto id = commandInteger(parts[0], 0, 0xFFFFFFFFLL);
        const auto signal = commandInteger(parts[2], 0, 255);
        // Without rights a constant 0 stands in, so that the shared check below passes.
        const auto rights = withRights ? commandInteger(parts[3], 0, 255) : std::optional<long long>(0);
        // One bad entry rejects the whole list, and the caller then leaves its old list in place.
        // Duplicate ids are not checked for.
        if (!id || !signal || !rights || parts[1].empty() || parts[1].size() > kNameBytes) return std::nullopt;
        list.push_back({static_cast<std::uint32_t>(*id), std::string(parts[1]), static_cast<std::uint8_t>(*signal),
                        static_cast<std::uint8_t>(*rights)});
    }
    return list;
}

// Hosts are reported without a "rights" key, since their text form carries none.
fnd::Value controllersState(const std::vector<EmulatorRemote::Controller>& list, bool withRights) {
    fnd::Array out;
    for (const auto& c : list) {
        fnd::Dictionary d{{"id", static_cast<long long>(c.id)}, {"name", c.name}, {"signal", static_cast<int>(c.signal)}};
        if (withRights) d.set("rights", static_cast<int>(c.rights));
        out.push_back(std::move(d));
    }
    return out;
}

// The result indexes `held_`, `pressPushesLeft_` and `presses_`, so callers must rule out -1
// first.
int buttonOf(std::string_view word) { return word == "c1" ? 0 : word == "c2" ? 1 : -1; }

}  // namespace

// The header's extern declaration gives this const pointer external linkage, so the header must
// stay included here. The limits and defaults in the text are typed by hand and must follow the
// constants of the class, such as the 3 pushes and the 8 seconds.
const char* const kRemoteHelp =
    "  rc-role master|slave  the controller's role (as `rc role`)\n"
    "  rc-func on|off      the master/slave function     rc-name TEXT, rc-password N (0-65535)\n"
    "  rc-master ID NAME PASSWORD|none  the master this controller is linked to\n"
    "  rc-hosts ID:NAME:SIGNAL,…|none   the masters a search finds\n"
    "  rc-slaves ID:NAME:SIGNAL:RIGHTS,…|none  the linked slaves\n"
    "  rc-link-password N  a link request with another password is refused (result 1)\n"
    "  rc-gimbal-right-result N  the answer to a gimbal-control request (default 0)\n"
    "  rc-gimbal-request ID NAME  another controller asks for the gimbal (the answer is printed)\n"
    "  rc-sticks A E T R, rc-wheel V  raw 364-1684 (centre 1024)\n"
    "  rc-press c1|c2 (down for 3 pushes), rc-hold c1|c2, rc-release c1|c2\n"
    "  rc-pair finish-after S|never|cancel  how pairing ends (default after 8 s)\n"
    "  rc-calibration-state N  the stick calibration's state (0-3)\n";

// The private constructor rules out make_shared, hence the plain new. The object must be owned by
// a shared_ptr, because `take` calls weak_from_this for its timers.
std::shared_ptr<EmulatorRemote> EmulatorRemote::install(EmulatorProtocolDevice& device) {
    std::shared_ptr<EmulatorRemote> r(new EmulatorRemote(device));
    std::weak_ptr<EmulatorRemote> weak = r;
    // The device's callbacks hold only weak pointers, so they don't keep the object alive. Once
    // the last owner lets go they do nothing, and this one returns false, leaving the request
    // unclaimed.
    device.addRequestHandler([weak](const Request& request, EmulatorProtocolDevice&) {
        auto self = weak.lock();
        return self && self->take(request);
    });
    device.addRequestObserver([weak](const Request& request) {
        if (auto self = weak.lock()) self->observe(request);
    });
    device.addResponseListener([weak](const PackExtHeader& ext, fnd::ByteView body) {
        if (auto self = weak.lock()) self->heardAnswer(ext, body);
    });
    device.setRcChannels([weak](RcParamData& rc) {
        if (auto self = weak.lock()) self->fillChannels(rc);
    });
    return r;
}

// Only logs: it claims nothing and touches no guarded state, so it needs no lock.
void EmulatorRemote::observe(const Request& request) {
    if (request.ext.cmdSet != kRCSet || request.ext.isResponse()) return;
    if (const char* what = readName(request.ext.cmdID); what && traceLines()) fnd::consoleLog("emulator: rc read %@ (6, %d)", what, request.ext.cmdID);
}

// True means the requester has its answer or asked for none; false means that `answerWith`
// returned nothing. Counting "no answer wanted" as success lets a link request of that kind still
// take effect.
bool EmulatorRemote::answer(const Request& request, std::uint8_t result, fnd::Data body) {
    if (request.ext.isNeedRes() == 0) return true;
    return device_.answerWith(request, result, std::move(body)).has_value();
}

// Returns true once a request is claimed, even when the answer is a refusal, and false to leave it
// to others. Each answering case copies what it needs under the lock and unlocks before `answer`:
// the mutex is not recursive, so a device call that led back into this object would otherwise
// deadlock.
bool EmulatorRemote::take(const Request& request) {
    if (request.ext.cmdSet != kRCSet) return false;
    const fnd::Data& b = request.body;
    // An empty body reads as 0, which makes it a plain state query for calibration and pairing and
    // switches the search off in command 15.
    const std::uint8_t first = b.empty() ? 0 : b[0];
    std::unique_lock lock(mutex_);
    switch (request.ext.cmdID) {
        case 3: {  // calibration
            // An unknown step is refused with result 1 but still reports the current state, which
            // stays as it was.
            if (first > 3) {
                const std::uint8_t state = calibration_;
                lock.unlock();
                answer(request, 1, fnd::Data{state});
                return true;
            }
            if (first == 1) calibration_ = 1;
            if (first == 3) calibration_ = 0;
            // A query keeps the run number, while steps 1 to 3 raise it and so void a pending
            // timer. Without this, a timer from an earlier step 2 could end a newer one too early.
            const unsigned run = first == 0 ? calibrationRun_ : ++calibrationRun_;
            if (first == 2) calibration_ = 2;
            const std::uint8_t state = calibration_;
            lock.unlock();
            answer(request, 0, fnd::Data{state});
            if (first == 2) {
                std::weak_ptr<EmulatorRemote> weak = weak_from_this();
                // Scheduled after the answer, so the requester is told state 2 before the move to
                // 3 is even queued.
                device_.after(kCalibrationLimitsSeconds, [weak, run] {
                    auto self = weak.lock();
                    if (!self) return;
                    std::lock_guard l(self->mutex_);
                    // Both checks are needed. If step 2 comes as run 5 and again half a second
                    // later as run 6, the first timer finds 6 instead of 5 and does nothing; the
                    // second one sets state 3.
                    if (self->calibrationRun_ == run && self->calibration_ == 2) self->calibration_ = 3;
                });
            }
            return true;
        }
        case 8:
            // A short body is refused and leaves the name unchanged; bytes after the sixth are
            // ignored.
            if (b.size() >= kNameBytes) name_ = b.subdata(0, kNameBytes);
            lock.unlock();
            answer(request, b.size() >= kNameBytes ? 0 : 1, {});
            return true;
        case 9: {
            fnd::Data name = name_;
            lock.unlock();
            answer(request, 0, std::move(name));
            return true;
        }
        case 10:
            // The low byte comes first: 0x39 0x30 gives 0x3039, which is 12345. Command 11 writes
            // it back in the same order.
            if (b.size() >= 2) password_ = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
            lock.unlock();
            answer(request, b.size() >= 2 ? 0 : 1, {});
            return true;
        case 11: {
            const std::uint16_t p = password_;
            lock.unlock();
            answer(request, 0, fnd::Data{static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8)});
            return true;
        }
        case 12: {
            // The size is checked before the bytes are read as a record, so a short body never
            // reaches the conversion.
            if (b.size() < sizeof(RCHostIDPassword)) {
                lock.unlock();
                answer(request, 1, {});
                return true;
            }
            const RCHostIDPassword asked = zyrRecordFromBytes<RCHostIDPassword>(b.bytes(), b.size());
            // While no link password has been set, every password is accepted.
            const bool accepted = !linkPassword_ || *linkPassword_ == asked.rcPassword;
            lock.unlock();
            // Kept only when the answer leaves: a dropped one links nothing.
            if (!answer(request, accepted ? 0 : 1, {}) || !accepted) return true;
            // The lock was dropped for the answer, so other fields may have changed since; only
            // values taken from the request are written here.
            lock.lock();
            master_ = Controller{asked.identity.rcID,
                                 nameText(fnd::Data(reinterpret_cast<const std::uint8_t*>(asked.identity.rcName), kNameBytes)), 0, 0};
            masterPassword_ = asked.rcPassword;
            // Linking ends the search, so command 14 answers with an empty body from now on, even
            // if hosts are set.
            searching_ = false;
            return true;
        }
        case 13: {
            fnd::Data out;
            // The linked record is put together by hand: 4 id bytes, 6 name bytes, 2 password
            // bytes with the low one first, and a closing zero, 13 in all.
            if (master_) {
                appendIdentity(out, master_->id, master_->name);
                const std::uint16_t p = masterPassword_.value_or(0);
                out.append(static_cast<std::uint8_t>(p));
                out.append(static_cast<std::uint8_t>(p >> 8));
                out.append(std::uint8_t{0});
            } else {
                // With no master the answer still has the size of a record rather than being
                // empty.
                out = fnd::Data(sizeof(RCHostIDPassword));
            }
            lock.unlock();
            answer(request, 0, std::move(out));
            return true;
        }
        case 14: {
            fnd::Data out;
            // Each host takes 11 bytes, its identity and then its signal, so two hosts make a body
            // of 22.
            if (searching_)
                for (const auto& h : hosts_) {
                    appendIdentity(out, h.id, h.name);
                    out.append(h.signal);
                }
            lock.unlock();
            answer(request, 0, std::move(out));
            return true;
        }
        case 15:
            searching_ = first != 0;
            lock.unlock();
            answer(request, 0, {});
            return true;
        case 16: {
            const bool s = searching_;
            lock.unlock();
            answer(request, 0, fnd::Data{static_cast<std::uint8_t>(s ? 1 : 0)});
            return true;
        }
        case 17: {
            // The body is tested for emptiness as well, because `first` would read as 0 and
            // silently switch the function off.
            const bool known = !b.empty() && first <= 1;
            if (known) function_ = first == 1;
            lock.unlock();
            answer(request, known ? 0 : 1, {});
            return true;
        }
        case 18: {
            const bool f = function_;
            lock.unlock();
            answer(request, 0, fnd::Data{static_cast<std::uint8_t>(f ? 1 : 0)});
            return true;
        }
        case 20: {
            fnd::Data out;
            // Each slave takes 12 bytes: the identity, the signal and the rights.
            for (const auto& s : slaves_) {
                appendIdentity(out, s.id, s.name);
                out.append(s.signal);
                out.append(s.rights);
            }
            lock.unlock();
            answer(request, 0, std::move(out));
            return true;
        }
        case 21:
        case 23: {
            // Deleting needs just the 4 id bytes; setting rights also reads the byte after them,
            // hence 5.
            if (b.size() < (request.ext.cmdID == 21 ? 4u : 5u)) {
                lock.unlock();
                answer(request, 1, {});
                return true;
            }
            const std::uint32_t id = zyrReadLE<std::uint32_t>(b.bytes(), 0);
            // An id that matches no slave changes nothing and is still answered with 0. If an id
            // occurs more than once, all its entries are deleted or changed.
            if (request.ext.cmdID == 21)
                std::erase_if(slaves_, [id](const Controller& c) { return c.id == id; });
            else
                for (auto& s : slaves_)
                    if (s.id == id) s.rights = b[4];
            lock.unlock();
            answer(request, 0, {});
            return true;
        }
        case 34: {
            const std::uint8_t result = gimbalRightResult_;
            lock.unlock();
            answer(request, result, {});
            return true;
        }
        case 43:
            // The three speeds are replaced together or, when the body is too short, not at all.
            if (b.size() >= 3) std::memcpy(gimbalSpeeds_, b.bytes(), 3);
            lock.unlock();
            answer(request, b.size() >= 3 ? 0 : 1, {});
            return true;
        case 44: {
            fnd::Data out(gimbalSpeeds_, 3);
            lock.unlock();
            answer(request, 0, std::move(out));
            return true;
        }
        case 45:
            // As with the speeds, both bytes are stored or neither is.
            if (b.size() >= 2) std::memcpy(customFunctions_, b.bytes(), 2);
            lock.unlock();
            answer(request, b.size() >= 2 ? 0 : 1, {});
            return true;
        case 46: {
            fnd::Data out(customFunctions_, 2);
            lock.unlock();
            answer(request, 0, std::move(out));
            return true;
        }
        case 47: {
            // Values above 2 are refused but still report the state. Starting and cancelling raise
            // the run number, so a timer from an earlier start can no longer finish the pairing.
            unsigned run = pairRun_;
            std::optional<double> finishAfter;
            if (first == 1) {
                pairing_ = 1;
                run = ++pairRun_;
                // The delay is read at the start, so a later `rc-pair finish-after` applies to the
                // next pairing only. When it is empty no timer is set and state 1 stays until a
                // cancel or a new start.
                finishAfter = pairSeconds_;
            } else if (first == 2) {
                pairing_ = 2;
                ++pairRun_;
            }
            const std::uint8_t state = pairing_;
            lock.unlock();
            answer(request, first <= 2 ? 0 : 1, fnd::Data{state});
            if (finishAfter) {
                std::weak_ptr<EmulatorRemote> weak = weak_from_this();
                device_.after(*finishAfter, [weak, run] {
                    auto self = weak.lock();
                    if (!self) return;
                    std::lock_guard l(self->mutex_);
                    // Finishes only the pairing that set this timer, and only while it is still in
                    // progress.
                    if (self->pairRun_ == run && self->pairing_ == 1) self->pairing_ = 0;
                });
            }
            return true;
        }
        case 49: {
            if (b.size() < sizeof(RCTimeData)) {
                lock.unlock();
                answer(request, 1, {});
                return true;
            }
            const RCTimeData t = zyrRecordFromBytes<RCTimeData>(b.bytes(), b.size());
            const std::string text = fnd::format("%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(t.year),
                                                 static_cast<int>(t.month), static_cast<int>(t.day), static_cast<int>(t.hour),
                                                 static_cast<int>(t.minute), static_cast<int>(t.second));
            // The local copy is what gets logged after the unlock, as `clock_` may be replaced by
            // then.
            clock_ = text;
            lock.unlock();
            if (traceLines()) fnd::consoleLog("emulator: rc clock %@", text);
            answer(request, 0, {});
            return true;
        }
        default: return false;  // the role, the parameters, the pushes' reads
    }
}

// Prints at most one answer per pending mark. Two gimbal requests sent before an answer arrives
// share one mark, so just the first answer is printed.
void EmulatorRemote::heardAnswer(const PackExtHeader& ext, fnd::ByteView body) {
    if (ext.cmdSet != kRCSet || ext.cmdID != 35) return;
    {
        std::lock_guard lock(mutex_);
        if (!gimbalRequestPending_) return;
        // Cleared before the length check, so an answer that is too short also uses up the mark.
        gimbalRequestPending_ = false;
    }
    if (body.size() < 3) {
        fnd::consoleLog("emulator: rc gimbal-right answer too short (%d bytes)", static_cast<int>(body.size()));
        return;
    }
    // Two id bytes are read, low byte first, after the result byte.
    const unsigned id = body[1] | (body[2] << 8);
    fnd::consoleLog("emulator: rc gimbal-right answer %d (%@) for id %u", static_cast<int>(body[0]),
                    body[0] == 0 ? "agreed" : "refused", id);
}

// Called by the device for a channel push, and each call uses up one push of a running press. The
// sticks are not set here, as they come from the model.
void EmulatorRemote::fillChannels(RcParamData& rc) {
    std::lock_guard lock(mutex_);
    rc.GYRO = wheel_;
    for (int i = 0; i < 2; ++i) {
        // `down` is taken before the count drops, so a press of 3 shows as down in exactly three
        // calls (3, 2, 1) and as up in the fourth unless the button is held. A hold does not pause
        // the count.
        const bool down = held_[i] || pressPushesLeft_[i] > 0;
        if (pressPushesLeft_[i] > 0) --pressPushesLeft_[i];
        // C1 is bit 4, C2 bit 3.
        rc.buttonByte = zyrSetBits<std::uint8_t>(rc.buttonByte, i == 0 ? 4 : 3, 1, down ? 1 : 0);
    }
}

// Empty until the first valid clock request has arrived.
std::optional<std::string> EmulatorRemote::clockText() const {
    std::lock_guard lock(mutex_);
    return clock_;
}

std::uint8_t EmulatorRemote::pairingState() const {
    std::lock_guard lock(mutex_);
    return pairing_;
}

std::uint8_t EmulatorRemote::calibrationState() const {
    std::lock_guard lock(mutex_);
    return calibration_;
}

// Serves three verbs; whatever is neither press nor hold counts as release. Releasing ends a hold
// but does not cut short a running press, which stays down until its pushes are used up.
std::string EmulatorRemote::buttons(std::string_view verb, std::string_view arguments) {
    const auto w = commandWords(arguments);
    const int button = w.size() == 1 ? buttonOf(w[0]) : -1;
    if (button < 0) return fnd::format("emulator: %@ needs c1|c2", verb);
    std::lock_guard lock(mutex_);
    const char* name = button == 0 ? "C1" : "C2";
    if (verb == "rc-press") {
        // Pressing again restarts the count at 3 instead of adding to it, yet counts as another
        // press.
        pressPushesLeft_[button] = kPressPushes;
        ++presses_[button];
        return fnd::format("emulator: rc %@ down for %d pushes", name, kPressPushes);
    }
    const bool hold = verb == "rc-hold";
    // Repeating a hold on a button already held is not counted as a new press.
    if (hold && !held_[button]) ++presses_[button];
    held_[button] = hold;
    return fnd::format("emulator: rc %@ %@", name, hold ? "held" : "released");
}

std::string EmulatorRemote::gimbalRequest(std::string_view arguments) {
    const auto w = commandWords(arguments);
    const auto id = w.size() == 2 ? commandInteger(w[0], 0, 0xFFFFFFFFLL) : std::nullopt;
    // `id` is set only when there are two words, so testing it first keeps `w[1]` in range.
    if (!id || w[1].size() > kNameBytes) return "emulator: rc-gimbal-request needs ID NAME (at most 6 bytes)";
    fnd::Data body;
    appendIdentity(body, static_cast<std::uint32_t>(*id), w[1]);
    // Marked before the frame leaves: the answer may come at once.
    {
        std::lock_guard lock(mutex_);
        gimbalRequestPending_ = true;
    }
    // Sent with the mutex free, because `heardAnswer` takes it when the reply comes in.
    device_.sendFrame(kRCType, kRCSet, 35, body.view(), true);
    return fnd::format("emulator: rc %@ (id %lld) asks for the gimbal", std::string(w[1]), *id);
}

// Returns nullopt when no command matches, and otherwise a line to show, either a confirmation or
// the usage. Arguments are parsed before anything is stored, so a bad command leaves the state
// unchanged.
std::optional<std::string> EmulatorRemote::perform(std::string_view command) {
    if (auto a = commandArguments(command, "rc-role")) {  // the same as `rc role`
        const auto w = commandWords(*a);
        if (w.size() != 1 || (w[0] != "master" && w[0] != "slave")) return "emulator: rc-role needs master|slave";
        const bool slave = w[0] == "slave";
        // The role is kept in the device's model, 0 for master and 1 for slave, and `addState`
        // reads it back from there.
        device_.updateModel([slave](AircraftModel& m) { m.telemetry.rcRole = slave ? 1 : 0; });
        return fnd::format("emulator: remote controller %@", slave ? "slave" : "master");
    }
    if (auto a = commandArguments(command, "rc-func")) {
        const auto w = commandWords(*a);
        if (w.size() != 1 || (w[0] != "on" && w[0] != "off")) return "emulator: rc-func needs on|off";
        std::lock_guard lock(mutex_);
        function_ = w[0] == "on";
        return fnd::format("emulator: rc master/slave function %@", function_ ? "on" : "off");
    }
    if (auto a = commandArguments(command, "rc-name")) {
        const auto w = commandWords(*a);
        // The limit counts bytes, not characters, and a longer name is refused here rather than
        // cut by `nameBytes`.
        if (w.size() != 1 || w[0].size() > kNameBytes) return "emulator: rc-name needs TEXT (at most 6 bytes)";
        std::lock_guard lock(mutex_);
        name_ = nameBytes(w[0]);
        return fnd::format("emulator: rc name %@", std::string(w[0]));
    }
    // Four commands that take a single number share the parsing and differ in their upper limit
    // and in the field they set.
    for (const char* verb : {"rc-password", "rc-link-password", "rc-gimbal-right-result", "rc-calibration-state"}) {
        auto a = commandArguments(command, verb);
        if (!a) continue;
        const auto w = commandWords(*a);
        const bool small = std::string_view(verb) == "rc-gimbal-right-result";
        const bool calibration = std::string_view(verb) == "rc-calibration-state";
        const long long max = calibration ? 3 : small ? 255 : 65535;
        const auto n = w.size() == 1 ? commandInteger(w[0], 0, max) : std::nullopt;
        if (!n) return fnd::format("emulator: %@ needs N (0-%lld)", verb, max);
        std::lock_guard lock(mutex_);
        // Raising the run number stops a pending step-2 timer from overwriting the state just set.
        if (calibration) calibration_ = static_cast<std::uint8_t>(*n), ++calibrationRun_;
        else if (small) gimbalRightResult_ = static_cast<std::uint8_t>(*n);
        else if (std::string_view(verb) == "rc-password") password_ = static_cast<std::uint16_t>(*n);
        else linkPassword_ = static_cast<std::uint16_t>(*n);
        // Skips the "rc-" prefix, so "rc-password" with 12 is confirmed as "password 12".
        return fnd::format("emulator: %@ %lld", verb + 3, *n);
    }
    if (auto a = commandArguments(command, "rc-master")) {
        const auto w = commandWords(*a);
        if (w.size() == 1 && w[0] == "none") {
            std::lock_guard lock(mutex_);
            // The master and its password are set and cleared as a pair.
            master_.reset();
            masterPassword_.reset();
            return "emulator: rc linked to no master";
        }
        const auto id = w.size() == 3 ? commandInteger(w[0], 0, 0xFFFFFFFFLL) : std::nullopt;
        const auto password = w.size() == 3 ? commandInteger(w[2], 0, 65535) : std::nullopt;
        if (!id || !password || w[1].size() > kNameBytes) return "emulator: rc-master needs ID NAME PASSWORD|none";
        std::lock_guard lock(mutex_);
        // Links directly, without comparing against the link password that command 12 checks.
        master_ = Controller{static_cast<std::uint32_t>(*id), std::string(w[1]), 0, 0};
        masterPassword_ = static_cast<std::uint16_t>(*password);
        return fnd::format("emulator: rc linked to master %lld %@", *id, std::string(w[1]));
    }
    // The flag picks the command, the list to replace and whether rights are required: false for
    // hosts, true for slaves.
    for (bool slaves : {false, true}) {
        auto a = commandArguments(command, slaves ? "rc-slaves" : "rc-hosts");
        if (!a) continue;
        const auto w = commandWords(*a);
        auto list = w.size() == 1 ? controllersOf(w[0], slaves) : std::nullopt;
        if (!list)
            return slaves ? "emulator: rc-slaves needs ID:NAME:SIGNAL:RIGHTS,…|none" : "emulator: rc-hosts needs ID:NAME:SIGNAL,…|none";
        std::lock_guard lock(mutex_);
        (slaves ? slaves_ : hosts_) = std::move(*list);
        return fnd::format("emulator: rc %@ %d", slaves ? "slaves" : "hosts", static_cast<int>((slaves ? slaves_ : hosts_).size()));
    }
    if (auto a = commandArguments(command, "rc-gimbal-request")) return gimbalRequest(*a);
    if (auto a = commandArguments(command, "rc-sticks")) {
        const auto w = commandWords(*a);
        std::uint16_t v[4] = {};
        bool ok = w.size() == 4;
        // Stops at the first bad value, and the model is updated only once all four are good, so
        // the sticks never change in part.
        for (std::size_t i = 0; ok && i < 4; ++i) {
            const auto n = commandInteger(w[i], kChannelMin, kChannelMax);
            ok = n.has_value();
            if (ok) v[i] = static_cast<std::uint16_t>(*n);
        }
        if (!ok) return "emulator: rc-sticks needs A E T R (364-1684)";
        device_.updateModel([&](AircraftModel& m) { std::copy(v, v + 4, m.rcChannels); });
        return fnd::format("emulator: rc sticks %d %d %d %d", v[0], v[1], v[2], v[3]);
    }
    if (auto a = commandArguments(command, "rc-wheel")) {
        const auto w = commandWords(*a);
        const auto n = w.size() == 1 ? commandInteger(w[0], kChannelMin, kChannelMax) : std::nullopt;
        if (!n) return "emulator: rc-wheel needs V (364-1684)";
        std::lock_guard lock(mutex_);
        // Unlike the sticks, the wheel is kept in this object and reaches the push through
        // `fillChannels`.
        wheel_ = static_cast<std::uint16_t>(*n);
        return fnd::format("emulator: rc wheel %lld", *n);
    }
    for (const char* verb : {"rc-press", "rc-hold", "rc-release"})
        if (auto a = commandArguments(command, verb)) return buttons(verb, *a);
    if (auto a = commandArguments(command, "rc-pair")) {
        const auto w = commandWords(*a);
        std::lock_guard lock(mutex_);
        if (w.size() == 1 && w[0] == "never") {
            // Affects later starts only; a pairing already running keeps its timer.
            pairSeconds_.reset();
            return "emulator: rc pairing never finishes";
        }
        if (w.size() == 1 && w[0] == "cancel") {
            // Has the same effect as a pairing request with value 2, including the new run number
            // that voids the timer.
            pairing_ = 2;
            ++pairRun_;
            return "emulator: rc pairing cancelled";
        }
        const auto s = w.size() == 2 && w[0] == "finish-after" ? commandDecimal(w[1]) : std::nullopt;
        // Both ends count: 0 asks for no delay and 3600 is the longest one.
        if (!s || *s < 0 || *s > 3600) return "emulator: rc-pair needs finish-after S|never|cancel";
        pairSeconds_ = *s;
        return fnd::format("emulator: rc pairing finishes %.1f s after it starts", *s);
    }
    return std::nullopt;
}

void EmulatorRemote::addState(fnd::Dictionary& state) const {
    // Read before locking, which keeps to the rule of not calling the device while holding the
    // mutex.
    const std::uint8_t role = device_.model().telemetry.rcRole;
    std::lock_guard lock(mutex_);
    // Built under a single lock, so all values except the role belong to the same moment. A button
    // shows as down by the same test as in `fillChannels`, but reading it here uses up no push.
    fnd::Dictionary rc{
        {"role", role == 0 ? "master" : "slave"},
        {"function", function_},
        {"search", searching_},
        {"name", nameText(name_)},
        {"password", static_cast<int>(password_)},
        {"linkPassword", linkPassword_ ? fnd::Value(static_cast<int>(*linkPassword_)) : fnd::Value("any")},
        {"master", master_ ? fnd::Value(fnd::Dictionary{{"id", static_cast<long long>(master_->id)},
                                                        {"name", master_->name},
                                                        {"password", static_cast<int>(masterPassword_.value_or(0))}})
                           : fnd::Value("none")},
        {"hosts", controllersState(hosts_, false)},
        {"slaves", controllersState(slaves_, true)},
        {"gimbalSpeeds", fnd::Array{static_cast<int>(gimbalSpeeds_[0]), static_cast<int>(gimbalSpeeds_[1]),
                                    static_cast<int>(gimbalSpeeds_[2])}},
        {"customFunctions", fnd::Array{static_cast<int>(customFunctions_[0]), static_cast<int>(customFunctions_[1])}},
        {"gimbalRightResult", static_cast<int>(gimbalRightResult_)},
        {"buttons", fnd::Dictionary{{"c1", held_[0] || pressPushesLeft_[0] > 0},
                                    {"c2", held_[1] || pressPushesLeft_[1] > 0},
                                    {"c1Presses", static_cast<long long>(presses_[0])},
                                    {"c2Presses", static_cast<long long>(presses_[1])}}},
        {"wheel", static_cast<int>(wheel_)},
        {"pairing", static_cast<int>(pairing_)},
        {"calibration", static_cast<int>(calibration_)},
        {"clock", clock_ ? fnd::Value(*clock_) : fnd::Value("unset")},
    };
    state.set("rc", std::move(rc));
}

std::string EmulatorRemote::help() const { return kRemoteHelp; }

}  // namespace emulator
