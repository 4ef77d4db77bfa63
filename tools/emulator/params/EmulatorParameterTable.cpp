/*
 * Keeps an in-memory copy of the modules' parameters and answers command packets from it. A table
 * is filled from the property list first; a request then enters through answer, which picks a
 * handler by command set and falls back to a parameter's own get or set command. Hash commands go
 * through an index from name hash to position, while group subscriptions start repeating timers
 * that build a record packet and hand it to the push sink. The table's state sits behind one
 * recursive mutex, so a handler running under answer may call a public method that locks again.
 * installParameterTable connects this to a device and undoes a write whose reply the device did
 * not carry with result 0.
 */
#include "tools/emulator/params/EmulatorParameterTable.h"

#include <algorithm>
#include <cstring>

#include "fnd/Container.h"
#include "fnd/PropertyList.h"
#include "protocol/params/ZYRParamNames.h"
#include "tools/emulator/protocol/EmulatorFlight.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"

namespace emulator {

namespace {

// These numbers select the handler in answer and must agree with the ones setNumber gives the same
// sets, or a loaded parameter would be filed under a set its commands never reach.
constexpr std::uint8_t kSetCommon = 0;
constexpr std::uint8_t kSetMC = 3;
constexpr std::uint8_t kSetDM368 = 8;
constexpr std::uint8_t kSetOFDM = 9;
// The largest prime below 2^32, so a remainder always fits the u32 that nameHash returns.
constexpr std::uint32_t kHashModulus = 4294967291u;

// Turns a top-level key of the list into its command set number. A name not listed gives 0, the
// same as "Common".
std::uint8_t setNumber(const std::string& name) {
    static const std::map<std::string, std::uint8_t> sets = {
        {"Common", 0}, {"Special", 1}, {"Camera", 2}, {"MC", 3},    {"Gimbal", 4},
        {"Center", 5}, {"RC", 6},      {"DM368", 8},  {"OFDM", 9},  {"Simulator", 11}};
    auto it = sets.find(name);
    return it == sets.end() ? 0 : it->second;
}

// Reads four bytes low byte first: 2A 01 00 00 gives 298. With fewer than four bytes left it
// returns 0, which looks like a real zero, so callers that must tell them apart check the size
// themselves. The casts come before the shifts so that a high byte of 0x80 or more does not
// overflow a signed int.
std::uint32_t u32At(const fnd::Data& d, std::size_t o) {
    if (o + 4 > d.size()) return 0;
    return static_cast<std::uint32_t>(d[o]) | (static_cast<std::uint32_t>(d[o + 1]) << 8) |
           (static_cast<std::uint32_t>(d[o + 2]) << 16) | (static_cast<std::uint32_t>(d[o + 3]) << 24);
}

// The inverse of u32At: low byte first.
void appendU32(fnd::Data& d, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) d.append(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A plausible starting value: the list's default, else a few chosen ones.
fnd::Data initialValue(const std::string& name, int length, int type, const fnd::Value& def) {
    fnd::Data bytes(static_cast<std::size_t>(length));
    // Writes low byte first and stops at the parameter's length or at eight bytes, so 500 in two
    // bytes becomes F4 01 and in one byte only F4.
    auto putInt = [&](std::int64_t v) {
        for (int i = 0; i < length && i < 8; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    if (def.isNumber()) {
        // Only a four-byte type 8 is stored as a float, by its memory image. Other numbers,
        // including a type 8 of another length, are stored as integers.
        if (type == 8 && length == 4) {
            const float f = static_cast<float>(def.toDouble());
            std::memcpy(bytes.mutableBytes(), &f, 4);
        } else {
            putInt(def.toInt());
        }
    }
    // The named cases run after the list's default and overwrite it where both exist.
    if (name == kParam_MC_AircraftName) {
        const char n[] = "Emulated aircraft";
        // Copies the text without its terminating zero and cuts it to the parameter's length.
        std::memcpy(bytes.mutableBytes(), n, std::min<std::size_t>(sizeof n - 1, bytes.size()));
    } else if (name == kParam_Camera_ISO) {
        putInt(3);
    } else if (name == kParam_Camera_VideoFormat && length >= 2) {
        bytes[0] = 10;  // 1080P
        bytes[1] = 3;   // 30 frames per second
    } else if (name == kParam_Camera_ExposureMode) {
        putInt(1);  // automatic
    } else if (name == kParam_Camera_ShutterSpeed && length == 4) {
        bytes[0] = 1;  // a speed is given: 1/500 s (value 500, fraction flag)
        bytes[1] = 500 & 0xFF;
        // 500 is 0x01F4, so the low byte is F4 and the high byte 01; the flag in the top bit makes
        // the latter 81.
        bytes[2] = (500 >> 8) | 0x80;
    } else if (name == kParam_MC_g_real_imu_az_0 && length == 4) {
        const float g = -9.81f;
        std::memcpy(bytes.mutableBytes(), &g, 4);
    } else if (name == kParam_MC_IMU_Data_gyro_tempX_0 && length == 4) {
        const float t = 41.5f;
        std::memcpy(bytes.mutableBytes(), &t, 4);
    } else if (name == kParam_MC_imu_app_temp_cali_temp_ready_0) {
        putInt(1);
    } else if (name == kParam_MC_SeriousVoltageWarning) {
        putInt(10);  // the flight controller's own default, the list's lowest
    }
    return bytes;
}

}  // namespace

// The table has to be owned by a shared_ptr, because subscribe takes a weak pointer to it for its
// timers. A failed load still gives a table, with size() 0.
std::shared_ptr<EmulatorParameterTable> EmulatorParameterTable::create() {
    auto t = std::make_shared<EmulatorParameterTable>();
    t->load(fnd::bundle::pathForResource("ParamList", "plist"));
    return t;
}

EmulatorParameterTable::EmulatorParameterTable() = default;

EmulatorParameterTable::~EmulatorParameterTable() { stopSubscriptions(); }

// Reads the name as a base-256 number, first character highest, reduced at each step: "AB" gives
// 65 * 256 + 66 = 16706. The 64-bit accumulator is needed because a remainder times 256 can take
// 40 bits, and unsigned char keeps bytes above 127 from counting as negative.
std::uint32_t EmulatorParameterTable::nameHash(const std::string& shortName) {
    std::uint64_t h = 0;
    for (unsigned char c : shortName) h = (h * 256u + c) % kHashModulus;
    return static_cast<std::uint32_t>(h);
}

// Replaces the whole content. The old entries go before the path is checked, so a failed load
// leaves an empty table. Subscribed groups survive a reload because they keep hashes, not
// positions.
bool EmulatorParameterTable::load(const std::string& path) {
    std::lock_guard lock(mutex_);
    params_.clear();
    byHash_.clear();
    if (path.empty()) return false;
    auto root = fnd::plist::readFile(path);
    if (!root || !root->isDictionary()) return false;
    for (const auto& [set, entries] : root->dictionary()) {
        for (const auto& [shortName, def] : entries.dictionary()) {
            const auto& d = def.dictionary();
            // The length sizes the value buffer, so an entry without a numeric one is skipped.
            if (!d["length"].isNumber()) continue;
            Param p;
            // The full name carries the set, as in "MC_" plus the short name, and is what byName
            // compares. The hash below is taken from the short name alone.
            p.name = set + "_" + shortName;
            p.shortName = shortName;
            p.cmdSet = setNumber(set);
            // Clamped while still 64 bits wide, so a negative or huge length cannot turn into a
            // wild buffer size when narrowed.
            p.length = static_cast<int>(std::clamp<std::int64_t>(d["length"].toInt(), 0, 1000));
            p.type = static_cast<int>(d["type"].toInt());
            // An absent id stays -1, which no command byte from 0 to 255 can match. For hash
            // writes a negative setID also means the parameter is read-only.
            if (d["getID"].isNumber()) p.getID = static_cast<int>(d["getID"].toInt());
            if (d["setID"].isNumber()) p.setID = static_cast<int>(d["setID"].toInt());
            if (d["pushID"].isNumber()) p.pushID = static_cast<int>(d["pushID"].toInt());
            p.isParam = d["isParam"].toBool();
            p.defaults = initialValue(p.name, p.length, p.type, d["default"]);
            p.bytes = p.defaults;
            if (p.isParam) {
                p.hash = nameHash(shortName);
                // The size before push_back is the position this entry is about to take. Positions
                // stay valid while the vector grows, where pointers would not. If two names share
                // a hash, emplace keeps the first.
                byHash_.emplace(p.hash, params_.size());
            }
            params_.push_back(std::move(p));
        }
    }
    return !params_.empty();
}

std::size_t EmulatorParameterTable::size() const {
    std::lock_guard lock(mutex_);
    return params_.size();
}

// Takes effect for groups subscribed afterwards; timers already running stay on their loop.
void EmulatorParameterTable::setRunLoop(std::shared_ptr<fnd::RunLoop> loop) {
    std::lock_guard lock(mutex_);
    loop_ = std::move(loop);
}

// A push that has already taken its copy of the old sink may still call it after this returns.
void EmulatorParameterTable::setPushSink(PushSink sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
}

// Linear search; the caller holds mutex_. The pointer is good only until the next load, which
// rebuilds the vector.
EmulatorParameterTable::Param* EmulatorParameterTable::byName(const std::string& name) {
    for (auto& p : params_) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

const EmulatorParameterTable::Param* EmulatorParameterTable::byName(const std::string& name) const {
    return const_cast<EmulatorParameterTable*>(this)->byName(name);
}

// Finds the parameter whose own set or get id matches. Entries with isParam are passed over, as
// those are reached by hash.
EmulatorParameterTable::Param* EmulatorParameterTable::byCommand(std::uint8_t cmdSet, int id, bool set) {
    for (auto& p : params_) {
        if (p.cmdSet != cmdSet || p.isParam) continue;
        if ((set ? p.setID : p.getID) == id) return &p;
    }
    return nullptr;
}

std::optional<fnd::Data> EmulatorParameterTable::value(const std::string& fullName) const {
    std::lock_guard lock(mutex_);
    const Param* p = byName(fullName);
    if (!p) return std::nullopt;
    return p->bytes;
}

// Overwrites the leading bytes and keeps the parameter's length: one byte given to a four-byte
// value changes only the first, and surplus input is dropped. It does not look at writeResult, so
// it can restore a value whatever refusal is set.
bool EmulatorParameterTable::setValue(const std::string& fullName, const fnd::Data& bytes) {
    std::lock_guard lock(mutex_);
    Param* p = byName(fullName);
    if (!p) return false;
    const std::size_t n = std::min(bytes.size(), p->bytes.size());
    std::memcpy(p->bytes.mutableBytes(), bytes.bytes(), n);
    return true;
}

// Counts the parameters of the set, including those already at their default.
std::size_t EmulatorParameterTable::resetToDefaults(std::uint8_t cmdSet) {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (auto& p : params_) {
        if (p.cmdSet != cmdSet) continue;
        p.bytes = p.defaults;
        ++n;
    }
    return n;
}

std::vector<std::string> EmulatorParameterTable::resetHashesToDefaults(const fnd::Data& hashes) {
    // Locks a second time when answerMC calls this from inside answer, which works only because
    // the mutex is recursive.
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    // A body of 10 bytes gives two hashes and the last two bytes are ignored. A hash given twice
    // is listed twice.
    for (std::size_t o = 0; o + 4 <= hashes.size(); o += 4) {
        auto it = byHash_.find(u32At(hashes, o));
        if (it == byHash_.end()) continue;
        Param& p = params_[it->second];
        p.bytes = p.defaults;
        names.push_back(p.name);
    }
    return names;
}

std::size_t EmulatorParameterTable::hashResetCount() const {
    std::lock_guard lock(mutex_);
    return hashResets_;
}

std::vector<std::string> EmulatorParameterTable::lastHashReset() const {
    std::lock_guard lock(mutex_);
    return lastHashReset_;
}

void EmulatorParameterTable::setWriteResult(const std::string& fullName, std::uint8_t result) {
    std::lock_guard lock(mutex_);
    // An unknown name is ignored. The result is checked by a parameter's own set command and by
    // the hash, encoder and radio writes.
    if (Param* p = byName(fullName)) p->writeResult = result;
}

void EmulatorParameterTable::setGroundRadioProductCode(std::uint8_t code) {
    std::lock_guard lock(mutex_);
    productCode_ = code;
}

std::uint8_t EmulatorParameterTable::groundRadioProductCode() const {
    std::lock_guard lock(mutex_);
    return productCode_;
}

// Four hash bytes, then the value at its full length. There is no length field, so the receiver
// must know each parameter's size to find the next record.
fnd::Data EmulatorParameterTable::recordOf(const Param& p) const {
    fnd::Data r;
    appendU32(r, p.hash);
    r.append(p.bytes.view());
    return r;
}

std::optional<EmulatorParameterTable::Reply> EmulatorParameterTable::answer(std::uint8_t cmdSet, std::uint8_t cmdID,
                                                                            std::uint8_t receiverType,
                                                                            const fnd::Data& body) {
    // Held through the whole dispatch, so the handlers and the lookups they use may rely on the
    // lock. The Common and DM368 handlers have the final word for their sets, while MC and OFDM
    // commands that their handler declines go on to the lookup by own id below.
    std::lock_guard lock(mutex_);
    switch (cmdSet) {
        case kSetCommon: return answerCommon(cmdID, receiverType, body);
        case kSetMC:
            if (auto r = answerMC(cmdID, body)) return r;
            break;
        case kSetDM368: return answerDM368(cmdID, body);
        case kSetOFDM:
            if (auto r = answerOFDM(cmdID, body)) return r;
            break;
        default: break;
    }
    // A parameter's own get or set command.
    if (Param* p = byCommand(cmdSet, cmdID, true)) {
        if (p->writeResult != 0) return Reply{p->writeResult, {}, {}};
        // The old bytes must be captured before the copy below, since the device decides only
        // later whether the write stands.
        Reply reply{0, {}, std::pair{p->name, p->bytes}};
        const std::size_t n = std::min(body.size(), p->bytes.size());
        std::memcpy(p->bytes.mutableBytes(), body.bytes(), n);
        return reply;
    }
    if (Param* p = byCommand(cmdSet, cmdID, false)) return Reply{0, p->bytes};
    return std::nullopt;
}

std::optional<EmulatorParameterTable::Reply> EmulatorParameterTable::answerCommon(std::uint8_t cmdID,
                                                                                  std::uint8_t receiverType,
                                                                                  const fnd::Data& body) {
    (void)body;
    // The version query is the only common command served.
    if (cmdID != 1) return std::nullopt;
    // The 29-byte version record: type nibbles, hardware text, loader and
    // firmware versions (4 bytes each), a flags word.
    fnd::Data v(29);
    v[0] = static_cast<std::uint8_t>(receiverType & 0x0F);
    const std::string hw = "EMU-" + std::to_string(receiverType);
    // The text has bytes 1 to 16; the cap keeps it off the loader version that starts at 17.
    std::memcpy(v.mutableBytes() + 1, hw.data(), std::min<std::size_t>(hw.size(), 16));
    v[17] = 1;  // loader 1.0.0.1 (low byte first)
    v[20] = 1;
    v[21] = 3;  // firmware x.y.z.code
    v[22] = 2;
    v[23] = 1;
    v[24] = receiverType == 14 ? productCode_ : 1;
    // Receiver type 14 is the ground radio, whose last version byte carries the configurable
    // product code. Other receivers report 1.
    return Reply{0, v};
}

std::optional<EmulatorParameterTable::Reply> EmulatorParameterTable::answerMC(std::uint8_t cmdID, const fnd::Data& body) {
    switch (cmdID) {
        case 248: {  // read by hash: the known ones, in order
            fnd::Data reply;
            for (std::size_t o = 0; o + 4 <= body.size(); o += 4) {
                auto it = byHash_.find(u32At(body, o));
                // Unknown hashes are left out without an error, so records are matched by the hash
                // they carry and not by their place in the request.
                if (it != byHash_.end()) reply.append(recordOf(params_[it->second]).view());
            }
            return Reply{0, reply};
        }
        case 249: {  // write by hash
            auto it = byHash_.find(u32At(body, 0));
            // A body under four bytes would look up hash 0, so the size is tested too. This also
            // keeps body.size() - 4 below from wrapping around.
            if (it == byHash_.end() || body.size() < 4) return Reply{1, {}};
            Param& p = params_[it->second];
            // A configured refusal is returned as it is; a parameter without a set id gives 1.
            if (p.writeResult != 0 || p.setID < 0) return Reply{static_cast<std::uint8_t>(p.writeResult ? p.writeResult : 1), {}};
            const std::size_t n = std::min(body.size() - 4, p.bytes.size());
            std::memcpy(p.bytes.mutableBytes(), body.bytes() + 4, n);
            return Reply{0, {}};
        }
        case 250:  // back to the defaults
            lastHashReset_ = resetHashesToDefaults(body);
            // Counts requests, even one that matched no hash, while the list of names is replaced
            // each time.
            ++hashResets_;
            return Reply{0, {}};
        case 252: {  // subscribe a group
            if (body.size() < 4) return Reply{1, {}};
            // Byte 0 is the group, byte 1 the pushes per second and byte 3 the number of hashes;
            // byte 2 is not used. 02 0A 00 03 asks for group 2, ten times a second, with three
            // hashes.
            const std::uint32_t word = u32At(body, 0);
            std::vector<std::uint32_t> hashes;
            const std::size_t count = word >> 24;
            // The announced count is limited by what the body holds: a count of 3 in a 12-byte
            // body gives two hashes.
            for (std::size_t i = 0; i < count && 4 + 4 * i + 4 <= body.size(); ++i) hashes.push_back(u32At(body, 4 + 4 * i));
            subscribe(static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>((word >> 8) & 0xFF), std::move(hashes));
            return Reply{0, {}};
        }
        case 42: {  // function control: orientation control on (19) and off (20)
            const std::uint8_t f = body.empty() ? 0 : body[0];
            if (f == 19 || f == 20) {
                if (Param* p = byName(kParam_MC_IsIOCOpen)) p->bytes = fnd::Data{static_cast<std::uint8_t>(f == 19 ? 1 : 0)};
            }
            // The function number is echoed with result 0 even when it is neither 19 nor 20; an
            // empty body echoes 0.
            return Reply{0, fnd::Data{f}};
        }
        case 47: {  // voltage warning levels: type, value, function
            if (body.size() >= 2) {
                const char* name = body[0] == 2 ? kParam_MC_SeriousVoltageWarning : kParam_MC_VoltageWarning;
                // Only the low seven bits are the level: 0x94 stores 20.
                if (Param* p = byName(name)) p->bytes = fnd::Data{static_cast<std::uint8_t>(body[1] & 0x7F)};
            }
            return Reply{0, body};
        }
        case 48: {
            // An empty body asks for type 1. Any type but 2 reads the ordinary warning level, and
            // the type is sent back on both sides of it.
            const std::uint8_t type = body.empty() ? 1 : body[0];
            const Param* p = byName(type == 2 ? kParam_MC_SeriousVoltageWarning : kParam_MC_VoltageWarning);
            return Reply{0, fnd::Data{type, static_cast<std::uint8_t>(p && !p->bytes.empty() ? p->bytes[0] : 0), type}};
        }
        default: return std::nullopt;
    }
}

std::optional<EmulatorParameterTable::Reply> EmulatorParameterTable::answerDM368(std::uint8_t cmdID, const fnd::Data& body) {
    // Unlike byCommand, this matches by id without regard to isParam.
    auto byEncoderID = [&](std::uint8_t id, bool set) -> Param* {
        for (auto& p : params_) {
            if (p.cmdSet == kSetDM368 && (set ? p.setID : p.getID) == id) return &p;
        }
        return nullptr;
    };
    if (cmdID == 1) {  // entries { id, 1, value }
        // Entries are applied one at a time. The first unknown or refused one ends the request
        // with its result, and the entries before it stay written.
        for (std::size_t o = 0; o + 3 <= body.size(); o += 3) {
            Param* p = byEncoderID(body[o], true);
            if (!p) return Reply{1, {}};
            if (p->writeResult) return Reply{p->writeResult, {}};
            p->bytes = fnd::Data{body[o + 2]};
        }
        return Reply{0, {}};
    }
    if (cmdID == 2) {
        fnd::Data reply;
        for (std::uint8_t id : body) {
            // Repeats the { id, 1, value } layout of the write. Unknown ids are left out, and only
            // the first byte of a value is sent.
            if (const Param* p = byEncoderID(id, false)) {
                reply.append(id);
                reply.append(static_cast<std::uint8_t>(1));
                reply.append(p->bytes.empty() ? std::uint8_t{0} : p->bytes[0]);
            }
        }
        return Reply{0, reply};
    }
    return std::nullopt;
}

fnd::Data EmulatorParameterTable::radioConf() const {
    std::lock_guard lock(mutex_);
    return radioConfLocked();
}

// For callers that already hold mutex_, such as answerOFDM.
fnd::Data EmulatorParameterTable::radioConfLocked() const {
    auto byte = [&](const char* name) -> std::uint8_t {
        const Param* p = byName(name);
        return p && !p->bytes.empty() ? p->bytes[0] : 0;
    };
    // Starts from the stored record and fills in the three fields that live in the parameter
    // table, so positions 0, 2 and 9 of radioConf_ itself never show. Positions are the field
    // number minus one.
    fnd::Data conf = radioConf_;
    conf[0] = byte(kParam_OFDM_Channel);
    conf[2] = byte(kParam_OFDM_IsAuto);
    conf[9] = byte(kParam_OFDM_MCS);
    return conf;
}

std::optional<EmulatorParameterTable::Reply> EmulatorParameterTable::answerOFDM(std::uint8_t cmdID, const fnd::Data& body) {
    if (cmdID == 12) return Reply{0, radioConfLocked()};  // the radio configuration record
    if (cmdID == 13) {  // { field, value } pairs, fields 1..13: 1 channel, 3 automatic, 10 MCS are parameters
        for (std::size_t o = 0; o + 2 <= body.size(); o += 2) {
            const std::uint8_t field = body[o];
            // Fields count from 1, so this keeps field - 1 inside the 13-byte record; a pair
            // outside it is skipped and the next one still applies.
            if (field < 1 || field > radioConf_.size()) continue;
            const char* name = field == 1    ? kParam_OFDM_Channel
                               : field == 3  ? kParam_OFDM_IsAuto
                               : field == 10 ? kParam_OFDM_MCS
                                             : nullptr;
            // Fields without a parameter go straight to the record: { 12, 40 } sets position 11 to
            // 40.
            if (!name) {
                radioConf_[field - 1u] = body[o + 1];
                continue;
            }
            Param* p = byName(name);
            if (!p) continue;
            // Ends the request at the refused field, with the earlier pairs already applied.
            if (p->writeResult) return Reply{p->writeResult, {}};
            p->bytes = fnd::Data{body[o + 1]};
        }
        return Reply{0, {}};
    }
    return std::nullopt;
}

// ---- subscriptions ------------------------------------------------------------------

void EmulatorParameterTable::subscribe(std::uint8_t group, std::uint8_t frequency, std::vector<std::uint32_t> hashes) {
    // Runs with mutex_ held by answer. Subscribing a group again reuses its slot, and the old
    // timer has to be stopped or both would push.
    Group& g = groups_[group];
    if (g.timer) g.timer->invalidate();
    g.index = group;
    g.hashes = std::move(hashes);
    // The rate in pushes per second (at least one every two seconds).
    const double interval = frequency > 0 ? 1.0 / frequency : 2.0;
    // The table owns the timer through groups_, so a strong pointer in the callback would keep the
    // table alive. The callback carries the group number and looks it up again, as the group may
    // be gone by then.
    std::weak_ptr<EmulatorParameterTable> weak = weak_from_this();
    auto loop = loop_ ? loop_ : fnd::RunLoop::mainShared();
    g.timer = fnd::Timer::scheduledOn(*loop, interval, true, [weak, group](fnd::Timer&) {
        if (auto self = weak.lock()) self->pushGroup(group);
    });
}

// The body is the group number followed by one record per known hash, with the values as they are
// at the moment of the push.
void EmulatorParameterTable::pushGroup(std::uint8_t group) {
    PushSink sink;
    fnd::Data body{group};
    {
        std::lock_guard lock(mutex_);
        auto it = groups_.find(group);
        // A timer or a caller may arrive just after stopSubscriptions has cleared the groups.
        if (it == groups_.end()) return;
        for (std::uint32_t h : it->second.hashes) {
            auto p = byHash_.find(h);
            if (p != byHash_.end()) body.append(recordOf(params_[p->second]).view());
        }
        sink = sink_;
    }
    // Called after the lock is released, so a slow sink does not hold up other threads and one
    // that waits on another lock cannot deadlock with this one.
    if (sink) sink(3, kSetMC, 251, body);
}

void EmulatorParameterTable::pushSubscribedGroups() {
    std::vector<std::uint8_t> ids;
    {
        std::lock_guard lock(mutex_);
        // The numbers are collected first because pushGroup calls the sink without the lock, and
        // groups_ may change during that call.
        for (const auto& [id, g] : groups_) ids.push_back(id);
    }
    for (auto id : ids) pushGroup(id);
}

std::size_t EmulatorParameterTable::subscribedGroupCount() const {
    std::lock_guard lock(mutex_);
    return groups_.size();
}

void EmulatorParameterTable::stopSubscriptions() {
    std::lock_guard lock(mutex_);
    for (auto& [id, g] : groups_) {
        // Invalidated before the groups are dropped, so no timer goes on firing for a group that
        // no longer exists.
        if (g.timer) g.timer->invalidate();
    }
    groups_.clear();
}

// ---- the device seam ------------------------------------------------------------------

void installParameterTable(EmulatorProtocolDevice& device, const std::shared_ptr<EmulatorParameterTable>& table) {
    // The request handler and the lock check hold the table weakly. Once it is gone the handler
    // declines requests and the lock check reports unlocked.
    std::weak_ptr<EmulatorParameterTable> weak = table;
    device.setRequestHandler([weak](const EmulatorProtocolDevice::Request& request, EmulatorProtocolDevice& d) {
        auto t = weak.lock();
        if (!t) return false;
        auto reply = t->answer(request.ext.cmdSet, request.ext.cmdID, static_cast<std::uint8_t>(request.ext.receiverType()),
                               request.body);
        if (!reply) return false;
        // The device answers with this result and body under its own rules
        // (a result, delay or drop set by command still holds).
        if (request.ext.isNeedRes() == 0) return true;
        const auto carried = d.answerWith(request, reply->result, std::move(reply->body));
        // The write already happened inside answer, so a nonzero outcome puts the old bytes back.
        // Only a parameter's own set command fills before; the other writes are not undone here.
        if (reply->before && carried != 0) t->setValue(reply->before->first, reply->before->second);
        return true;
    });
    device.flight().setLockCheck([weak] {
        auto t = weak.lock();
        const auto lock = t ? t->value("MC_g_config.device.is_locked_0") : std::nullopt;
        // A missing or empty value counts as unlocked; otherwise a nonzero first byte means
        // locked.
        return lock && !lock->empty() && (*lock)[0] != 0;
    });
    device.telemetry().setParameterTable(table);
    EmulatorProtocolDevice* raw = &device;
    table->setPushSink([raw](std::uint8_t sender, std::uint8_t cmdSet, std::uint8_t cmdID, const fnd::Data& body) {
        raw->sendFrame(sender, cmdSet, cmdID, body);
    });
}

}  // namespace emulator
