/*
 * Plays the aircraft's end of the command link. Bytes from the application are cut into checked
 * frames; a request is logged, shown to observers, offered to handlers and otherwise given a
 * default reply, which the rule set for its command may alter, delay or drop. While pushing is on,
 * a run-loop timer steps the aircraft model and sends it out as telemetry records. One mutex
 * guards the shared state; registered callbacks are copied under it and called after it is
 * released, so they can call the device again. Timers hold only a weak pointer to alive_, and do
 * nothing once the device is gone.
 */
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fnd/Clock.h"
#include "fnd/Console.h"
#include "fnd/Format.h"

#include "protocol/commands/ZYRCameraRecords.h"
#include "protocol/commands/ZYRCenterRecords.h"
#include "protocol/commands/ZYRCommands.h"
#include "protocol/commands/ZYRCommonRecords.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/commands/ZYRRCRecords.h"
#include "tools/emulator/protocol/EmulatorFlight.h"
#include "tools/emulator/protocol/EmulatorModuleStatus.h"

using namespace zyr::pack;

namespace emulator {

namespace {

constexpr double kPushInterval = 0.1;  // the display record's 10 Hz
constexpr unsigned kSlowPushEvery = 10;  // 1 Hz records
constexpr unsigned kCameraPushEvery = 2;  // the camera's 5 Hz: a shot's capture state shows
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
// Metres, so a distance in metres divided by it is an angle in radians.
constexpr double kEarthRadius = 6378137.0;
constexpr std::size_t kDroppedRequestsKept = 32;  // resends come within seconds: a few suffice

// Device types of the senders.
constexpr std::uint8_t kCamera = 1, kApp = 2, kMC = 3, kGimbal = 4, kCenter = 5, kRC = 6;

// The view points into the record, which therefore has to outlive it. The bytes go out exactly as
// they lie in memory, so T's layout must be the wire layout.
template <class T>
fnd::ByteView viewOf(const T& record) {
    return {reinterpret_cast<const std::uint8_t*>(&record), sizeof(T)};
}

// Rounds to the nearest tenth and limits before the cast, since converting an out-of-range double
// to an integer is undefined: 12.34 gives 123, 4000.0 gives 32767 instead of 40000.
std::int16_t tenths(double v) {
    const double t = std::round(v * 10.0);
    return static_cast<std::int16_t>(std::clamp(t, -32768.0, 32767.0));
}

}  // namespace

// Takes the module's exact name or its type number in decimal; other text gives none.
std::optional<std::uint8_t> emulatorModuleType(std::string_view text) {
    for (const auto& m : kEmulatorModules)
        if (text == m.name || text == std::to_string(m.type)) return m.type;
    return std::nullopt;
}

const char* emulatorModuleName(std::uint8_t type) {
    for (const auto& m : kEmulatorModules)
        if (m.type == type) return m.name;
    return "unknown";
}

// Advances the model by dt seconds. Distance over radius is an angle: 10 m/s north for 0.1 s is 1
// m, about 0.000009 degrees. A degree of longitude shrinks with the cosine of the latitude, hence
// the extra factor in the next statement.
void AircraftModel::step(double dt) {
    latitude += speedNorth * dt / kEarthRadius / kDegToRad;
    longitude += speedEast * dt / (kEarthRadius * std::cos(latitude * kDegToRad)) / kDegToRad;
    // Down is positive, so a descent lowers the height, and the ground stops it: from 0.1 m at 2
    // m/s down, a step of 0.1 s gives 0 and not -0.1.
    height = std::max(0.0, height - speedDown * dt);
    EmulatorGimbal::step(*this, dt);
    if (motorsOn) {
        flightSeconds += dt;
        batteryCurrent = -12000;
        // About 20 minutes from full to empty; the fraction is carried over,
        // since one step's share is far below a whole percent.
        static constexpr double kPercentPerSecond = 100.0 / 1200.0;
        // One step of 0.1 s drains about 0.0083 percent, so a whole percent goes after 120 steps,
        // or 12 s.
        batteryDrained += kPercentPerSecond * dt;
        // A loop and not a single test, so that a long dt can take several percent at once.
        while (batteryDrained >= 1.0 - 1e-9 && batteryPercent > 0) {  // sums of tenths fall just short
            --batteryPercent;
            batteryDrained -= 1.0;
        }
        // An empty battery must not go on collecting drain, or a later refill of batteryPercent
        // would lose all of it in the next step.
        if (batteryPercent <= 0) batteryDrained = 0;
        // Linear in the charge: 15800 at 100 percent, 14500 at 50 and 13200 at 0. With the motors
        // off the last value stays.
        batteryVoltage = 13200 + batteryPercent * 26;
    } else {
        batteryCurrent = 0;
    }
}

// alive_ holds a small cell with this pointer. Timers lock a weak copy of it before they touch the
// device. The gimbal is installed in the body, when the members it may register with already
// exist.
EmulatorProtocolDevice::EmulatorProtocolDevice()
    : alive_(std::make_shared<EmulatorProtocolDevice*>(this)), flight_(std::make_unique<EmulatorFlight>(*this)),
      telemetry_(std::make_unique<EmulatorTelemetry>(*this)) {
    EmulatorGimbal::install(*this);
}

// The push timer goes first; resetting alive_ then turns the delayed replies and repeating work
// still scheduled into no-ops.
EmulatorProtocolDevice::~EmulatorProtocolDevice() {
    stopPushing();
    alive_.reset();
}

// The link is not owned: detach() has to come before it is destroyed. While one is attached,
// send() prefers it to the function given to setOutput().
void EmulatorProtocolDevice::attach(EmulatorLink* link) {
    std::lock_guard lock(mutex_);
    link_ = link;
}

void EmulatorProtocolDevice::detach() {
    stopPushing();
    std::lock_guard lock(mutex_);
    link_ = nullptr;
}

void EmulatorProtocolDevice::linkUp() { startPushing(); }
void EmulatorProtocolDevice::linkDown() { stopPushing(); }

void EmulatorProtocolDevice::setOutput(std::function<void(const fnd::Data&)> output) {
    std::lock_guard lock(mutex_);
    output_ = std::move(output);
}

// Affects timers scheduled from now on; a push timer already running stays on the loop it was
// started on.
void EmulatorProtocolDevice::setRunLoop(std::shared_ptr<fnd::RunLoop> loop) {
    std::lock_guard lock(mutex_);
    loop_ = std::move(loop);
}

// Takes the mutex, so code that needs both must call this before locking, as startPushing() does.
std::shared_ptr<fnd::RunLoop> EmulatorProtocolDevice::loop() const {
    std::lock_guard lock(mutex_);
    return loop_ ? loop_ : fnd::RunLoop::mainShared();
}

// ---- rules ------------------------------------------------------------------

void EmulatorProtocolDevice::setResult(std::uint8_t cmdSet, std::uint8_t cmdID, std::uint8_t result) {
    std::lock_guard lock(mutex_);
    // The index creates an empty rule when there is none, and each setter changes only its own
    // part, so a result, a delay, a drop count and a body can be combined for one command.
    rules_[{cmdSet, cmdID}].result = result;
}

void EmulatorProtocolDevice::setReplyDelay(std::uint8_t cmdSet, std::uint8_t cmdID, double seconds) {
    std::lock_guard lock(mutex_);
    rules_[{cmdSet, cmdID}].delay = seconds;
}

// A positive count loses that many different requests, a negative one loses every request, and 0
// stops further drops. Requests already lost stay lost when resent, since answerWith() remembers
// them in the rule.
void EmulatorProtocolDevice::dropReplies(std::uint8_t cmdSet, std::uint8_t cmdID, int count) {
    std::lock_guard lock(mutex_);
    rules_[{cmdSet, cmdID}].drop = count;
}

void EmulatorProtocolDevice::setReplyBody(std::uint8_t cmdSet, std::uint8_t cmdID, fnd::Data body) {
    std::lock_guard lock(mutex_);
    Rule& r = rules_[{cmdSet, cmdID}];
    // A flag of its own, so that an empty body can be forced too.
    r.hasBody = true;
    r.body = std::move(body);
}

// These run in the order added and before the single handler of setRequestHandler(); clearRules()
// leaves them in place.
void EmulatorProtocolDevice::addRequestHandler(RequestHandler handler) {
    std::lock_guard lock(mutex_);
    extraHandlers_.push_back(std::move(handler));
}

void EmulatorProtocolDevice::setRequestHandler(RequestHandler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

// Observers see a request before the handlers do and cannot take it; they also see those sent to a
// module that is off.
void EmulatorProtocolDevice::addRequestObserver(std::function<void(const Request&)> observer) {
    std::lock_guard lock(mutex_);
    observers_.push_back(std::move(observer));
}

// Erasing the rule also forgets which requests it dropped, so a resend of one of them is answered
// again.
void EmulatorProtocolDevice::clearRule(std::uint8_t cmdSet, std::uint8_t cmdID) {
    std::lock_guard lock(mutex_);
    rules_.erase({cmdSet, cmdID});
}

// For example "result 3, delay 0.5 s, drop 2"; empty when there is no rule or it changes nothing.
std::string EmulatorProtocolDevice::ruleText(std::uint8_t cmdSet, std::uint8_t cmdID) const {
    std::lock_guard lock(mutex_);
    auto it = rules_.find({cmdSet, cmdID});
    if (it == rules_.end()) return {};
    std::string out;
    auto add = [&out](const std::string& part) { out += (out.empty() ? "" : ", ") + part; };
    const Rule& r = it->second;
    if (r.result) add("result " + std::to_string(*r.result));
    if (r.delay > 0) add(fnd::format("delay %.3g s", r.delay));
    if (r.drop < 0) add("drop all");
    else if (r.drop > 0) add("drop " + std::to_string(r.drop));
    if (r.hasBody) add("body " + std::to_string(r.body.size()) + " bytes");
    return out;
}

void EmulatorProtocolDevice::setVersionHardware(std::uint8_t deviceType, std::string text) {
    std::lock_guard lock(mutex_);
    versionHardware_[deviceType] = std::move(text);
}

std::string EmulatorProtocolDevice::versionHardware(std::uint8_t deviceType) const {
    std::lock_guard lock(mutex_);
    auto it = versionHardware_.find(deviceType);
    // defaultReplyBody() builds the same fallback; the two must stay alike for this to report what
    // the version reply carries.
    return it != versionHardware_.end() ? it->second : "EMU-" + std::to_string(deviceType);
}

void EmulatorProtocolDevice::clearRules() {
    std::lock_guard lock(mutex_);
    rules_.clear();
    handler_ = nullptr;
}

void EmulatorProtocolDevice::setModuleOn(std::uint8_t deviceType, bool on) {
    std::lock_guard lock(mutex_);
    // Ends a reboot under way: its timer then finds no entry, so a module switched off during a
    // reboot stays off.
    reboots_.erase(deviceType);
    if (on) modulesOff_.erase(deviceType);
    else modulesOff_.insert(deviceType);
}

bool EmulatorProtocolDevice::isModuleOn(std::uint8_t deviceType) const {
    std::lock_guard lock(mutex_);
    return modulesOff_.count(deviceType) == 0;
}

void EmulatorProtocolDevice::rebootModule(std::uint8_t deviceType, double seconds) {
    unsigned number;
    {
        std::lock_guard lock(mutex_);
        // The number tells this reboot from a later one of the same module. Rebooted for 5 s and
        // again 3 s later, the first timer finds a newer number and leaves, and the module comes
        // back 8 s after the start.
        number = ++rebootNumber_;
        reboots_[deviceType] = number;
        modulesOff_.insert(deviceType);
    }
    // Called outside the lock, because after() takes the mutex through loop().
    after(seconds, [this, deviceType, number] {
        std::lock_guard lock(mutex_);
        auto it = reboots_.find(deviceType);
        if (it == reboots_.end() || it->second != number) return;  // ended or rebooted again since
        reboots_.erase(it);
        modulesOff_.erase(deviceType);
    });
}

bool EmulatorProtocolDevice::isRebooting(std::uint8_t deviceType) const {
    std::lock_guard lock(mutex_);
    return reboots_.count(deviceType) != 0;
}

std::vector<std::uint8_t> EmulatorProtocolDevice::modulesOff() const {
    std::lock_guard lock(mutex_);
    return {modulesOff_.begin(), modulesOff_.end()};
}

std::vector<EmulatorProtocolDevice::Request> EmulatorProtocolDevice::requests() const {
    std::lock_guard lock(mutex_);
    return {requests_.begin(), requests_.end()};
}

// Counts on past the length of the request log, so it can exceed what requests() returns.
std::size_t EmulatorProtocolDevice::requestCount(std::uint8_t cmdSet, std::uint8_t cmdID) const {
    std::lock_guard lock(mutex_);
    auto it = requestCounts_.find({cmdSet, cmdID});
    return it == requestCounts_.end() ? 0 : it->second;
}

std::size_t EmulatorProtocolDevice::badFrameCount() const {
    std::lock_guard lock(mutex_);
    return badFrames_;
}

// Bad frames keep their count.
void EmulatorProtocolDevice::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
    requestCounts_.clear();
}

// ---- receiving --------------------------------------------------------------

void EmulatorProtocolDevice::commandBytesFromApp(fnd::ByteView bytes) {
    // Cut frames as the application does: SOF, CRC-8, length, CRC-16.
    std::vector<fnd::Data> frames;
    {
        std::lock_guard lock(mutex_);
        // What is left of an incomplete frame stays here between calls, so a frame split over
        // several deliveries is joined again.
        input_.append(bytes);
        std::size_t pos = 0;
        const std::uint8_t* b = input_.bytes();
        const std::size_t n = input_.size();
        while (pos < n) {
            // Bytes ahead of the next start byte are skipped; with no start byte left, the whole
            // rest is dropped.
            const void* sof = std::memchr(b + pos, kPackSOF, n - pos);
            if (!sof) {
                pos = n;
                break;
            }
            pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(sof) - b);
            // Leaves pos on the start byte, so the cut-off header is kept for the next call.
            if (n - pos < static_cast<std::size_t>(kPackHeaderSize)) break;
            // 0 means the header was refused. The start byte was then damaged or merely data, so
            // the search goes on one byte later.
            const int length = frameLengthOfHeader(b + pos);
            if (length == 0) {
                ++badFrames_;
                pos += 1;
                continue;
            }
            if (n - pos < static_cast<std::size_t>(length)) break;
            if (packet_crc16_check(b + pos, static_cast<std::size_t>(length), kPackCRC16Seed) != 0) {
                ++badFrames_;
                // Only 4 bytes are passed and not the claimed length, so an intact frame that
                // starts within the damaged one's span is still found.
                pos += 4;
                continue;
            }
            frames.emplace_back(b + pos, static_cast<std::size_t>(length));
            pos += static_cast<std::size_t>(length);
        }
        input_.erase(0, std::min(pos, n));
    }
    // The frames are copies and the lock is released by now, since handleFrame() takes it again
    // and calls handlers.
    for (const fnd::Data& f : frames) handleFrame(f.bytes(), static_cast<int>(f.size()));
}

void EmulatorProtocolDevice::handleFrame(const std::uint8_t* frame, int length) {
    // The version is in the upper six bits of the word after the start byte: 0x040D >> 10 is 1.
    // The minimum length keeps the header copy inside the frame and the body length from going
    // negative.
    if (readU16(frame + 1) >> 10 != 1 || length < kPackMinLengthV1) return;  // the app sends version 1 only
    Request request;
    std::memcpy(&request.ext, frame + kPackHeaderSize, sizeof request.ext);
    const int bodyStart = kPackHeaderSize + kPackExtHeaderSize;
    if (request.ext.isResponse()) {  // the app's answer to a device request
        // The 2 taken off are the CRC-16 at the end. Answers go to the listeners only and enter
        // neither the request log nor the counts.
        heardResponse(request.ext, fnd::ByteView(frame + bodyStart, static_cast<std::size_t>(length - bodyStart - 2)));
        return;
    }
    request.body = fnd::Data(frame + bodyStart, static_cast<std::size_t>(length - bodyStart - 2));
    request.frame = fnd::Data(frame, static_cast<std::size_t>(length));
    RequestHandler handler;
    std::vector<RequestHandler> extra;
    std::vector<std::function<void(const Request&)>> observers;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        if (requests_.size() > kRequestLogLength) requests_.pop_front();
        ++requestCounts_[{request.ext.cmdSet, request.ext.cmdID}];
        observers = observers_;
    }
    for (const auto& o : observers) o(request);
    {
        // Locked anew after the observers, so a module switched off or a handler added by one of
        // them already counts for this request.
        std::lock_guard lock(mutex_);
        // A module that is off answers nothing, by rule or by handler.
        if (modulesOff_.count(static_cast<std::uint8_t>(request.ext.receiverType()))) return;
        handler = handler_;
        extra = extraHandlers_;
    }
    // The first handler to return true ends the matter: no default reply follows, so it must have
    // answered itself if an answer is wanted.
    for (const auto& h : extra)
        if (h(request, *this)) return;
    if (handler && handler(request, *this)) return;
    if (request.ext.isNeedRes() == 0) return;  // streamed commands want no reply
    answer(request);
}

// Commands without a pack class are taken to carry a result byte.
bool EmulatorProtocolDevice::replyHasResult(std::uint8_t cmdSet, std::uint8_t cmdID) const {
    if (ZYRPackPtr p = ZYRCommands::createPack(cmdSet, cmdID)) return p->hasResult();
    return true;
}

fnd::Data EmulatorProtocolDevice::defaultReplyBody(const Request& request) const {
    if (request.ext.cmdSet == 0 && request.ext.cmdID == 1) {
        // Version of the asked module: hardware text, loader and firmware.
        VersionInfo v{};
        std::string hw = "EMU-" + std::to_string(request.ext.receiverType());
        {
            std::lock_guard lock(mutex_);
            auto it = versionHardware_.find(static_cast<std::uint8_t>(request.ext.receiverType()));
            if (it != versionHardware_.end()) hw = it->second;
        }
        // At most one byte less than the field is copied; the zeroed record then keeps the text
        // terminated.
        std::memcpy(v.hardwareVersion, hw.data(), std::min(hw.size(), sizeof v.hardwareVersion - 1));
        const std::uint8_t loader[4] = {0, 0, 1, 1};
        const std::uint8_t firmware[4] = {0, 2, 0, 1};
        std::memcpy(v.loaderVersion, loader, 4);
        std::memcpy(v.firmwareVersion, firmware, 4);
        const fnd::ByteView view = viewOf(v);
        return fnd::Data(view);
    }
    if (ZYRPackPtr p = ZYRCommands::createPack(request.ext.cmdSet, request.ext.cmdID)) {
        // Other commands get a body of the length their pack expects, or none when that length is
        // not known.
        const int n = p->responseBodyLength();
        if (n > 0) return fnd::Data(static_cast<std::size_t>(n));
    }
    return {};
}

void EmulatorProtocolDevice::answer(const Request& request) { answerWith(request, 0, defaultReplyBody(request)); }

// Applies the command's rule to a reply and returns the result code it carries, or none when the
// request is dropped. With a delay it returns at once and the frame follows later.
std::optional<std::uint8_t> EmulatorProtocolDevice::answerWith(const Request& request, std::uint8_t result,
                                                               fnd::Data body) {
    Rule rule;
    {
        std::lock_guard lock(mutex_);
        auto it = rules_.find({request.ext.cmdSet, request.ext.cmdID});
        if (it != rules_.end()) {
            Rule& r = it->second;
            const std::pair<std::uint8_t, std::uint16_t> key{request.ext.sender, request.ext.seqNum()};
            // A resend carries the same sender and sequence number. With a drop count of 1,
            // request 7 is lost and the count falls to 0, yet a resend of 7 is still lost, while
            // request 8 is answered.
            if (std::find(r.dropped.begin(), r.dropped.end(), key) != r.dropped.end()) return std::nullopt;
            if (r.drop != 0) {
                if (r.drop > 0) --r.drop;
                r.dropped.push_back(key);
                if (r.dropped.size() > kDroppedRequestsKept) r.dropped.pop_front();
                return std::nullopt;
            }
            // Copied so that the rest runs without the lock, and send() can take it.
            rule = r;
        }
    }
    // The rule wins over whatever body and result the caller passed.
    if (rule.hasBody) body = rule.body;
    if (rule.result) result = static_cast<std::uint8_t>(*rule.result);
    fnd::Data frame = replyFrame(request, result, body.view());
    if (rule.delay <= 0) {
        send(frame);
        return result;
    }
    // The frame is already built, so later rule changes do not touch it; send() still checks at
    // that time whether the module is on.
    after(rule.delay, [this, frame] { send(frame); });
    return result;
}

void EmulatorProtocolDevice::after(double seconds, std::function<void()> work) {
    std::weak_ptr<EmulatorProtocolDevice*> alive = alive_;
    fnd::Timer::scheduledOn(*loop(), seconds, false, [alive, work = std::move(work)](fnd::Timer&) {
        if (auto self = alive.lock()) work();
    });
}

// Once the device is gone work is no longer called, but the timer itself repeats until its holder
// invalidates it.
std::shared_ptr<fnd::Timer> EmulatorProtocolDevice::every(double seconds, std::function<void()> work) {
    std::weak_ptr<EmulatorProtocolDevice*> alive = alive_;
    return fnd::Timer::scheduledOn(*loop(), seconds, true, [alive, work = std::move(work)](fnd::Timer&) {
        if (auto self = alive.lock()) work();
    });
}

// Swaps sender and receiver and keeps the command and sequence number, by which the application
// can match the reply to its request.
fnd::Data EmulatorProtocolDevice::replyFrame(const Request& request, std::uint8_t result, fnd::ByteView body) const {
    PackExtHeader ext = request.ext;
    ext.sender = request.ext.receiver;
    ext.receiver = request.ext.sender;
    // Sets the reply bit 0x80 and keeps only bit 0x10 of the request: 0x50 becomes 0x90, 0x40
    // becomes 0x80.
    ext.cmdType = static_cast<std::uint8_t>((request.ext.cmdType & 0x10) | 0x80);
    const bool withResult = replyHasResult(ext.cmdSet, ext.cmdID);
    return encodeFrame(ext, withResult ? &result : nullptr, body);
}

// Lays out header, extended header, optional result byte (null for none), body and CRC-16. Too
// long a body gives an empty frame, which send() ignores.
fnd::Data EmulatorProtocolDevice::encodeFrame(const PackExtHeader& ext, const std::uint8_t* result, fnd::ByteView body) {
    const int length = kPackMinLengthV1 + (result ? 1 : 0) + static_cast<int>(body.size());
    if (length > kPackMaxLength) return {};
    PackHeader h;
    h.setVersion(1);
    h.setLength(length);
    // Has to follow the version and length, which the header's checksum covers.
    h.updateCRC();
    fnd::Data f;
    f.reserve(static_cast<std::size_t>(length));
    f.append(&h, sizeof h);
    f.append(&ext, sizeof ext);
    if (result) f.append(*result);
    f.append(body);
    // Runs over everything appended so far, the header included, and is then stored low byte
    // first.
    const std::uint16_t crc = packet_crc16(f.bytes(), f.size(), kPackCRC16Seed);
    f.append(static_cast<std::uint8_t>(crc & 0xFF));
    f.append(static_cast<std::uint8_t>(crc >> 8));
    return f;
}

void EmulatorProtocolDevice::send(const fnd::Data& frame) {
    if (frame.empty()) return;
    EmulatorLink* link;
    std::function<void(const fnd::Data&)> output;
    {
        std::lock_guard lock(mutex_);
        // Nothing leaves a module that is off, whenever it was queued.
        if (frame.size() > static_cast<std::size_t>(kPackHeaderSize) &&
            modulesOff_.count(static_cast<std::uint8_t>(PackDevice::type(frame[kPackHeaderSize]))))
            return;
        link = link_;
        output = output_;
    }
    // Outside the lock, so a receiver may call back into the device while it takes the frame.
    if (link) {
        link->sendCommandBytes(frame.view());
    } else if (output) {
        output(frame);
    }
}

void EmulatorProtocolDevice::addResponseListener(std::function<void(const PackExtHeader&)> listener) {
    std::lock_guard lock(mutex_);
    responseListeners_.push_back(std::move(listener));
}

void EmulatorProtocolDevice::addResponseListener(std::function<void(const PackExtHeader&, fnd::ByteView)> listener) {
    std::lock_guard lock(mutex_);
    responseBodyListeners_.push_back(std::move(listener));
}

// Header-only listeners hear an answer before those that also take the body. The body is a view
// into the received frame, so a listener that needs it later must copy it.
void EmulatorProtocolDevice::heardResponse(const PackExtHeader& ext, fnd::ByteView body) {
    std::vector<std::function<void(const PackExtHeader&)>> listeners;
    std::vector<std::function<void(const PackExtHeader&, fnd::ByteView)>> bodyListeners;
    {
        std::lock_guard lock(mutex_);
        listeners = responseListeners_;
        bodyListeners = responseBodyListeners_;
    }
    for (const auto& l : listeners) l(ext);
    for (const auto& l : bodyListeners) l(ext, body);
}

// The senders share one sequence counter. The number is returned so that a caller who asks for a
// reply can recognise it among the answers heard; it comes back even if send() drops the frame.
std::uint16_t EmulatorProtocolDevice::sendFrame(std::uint8_t senderType, std::uint8_t cmdSet, std::uint8_t cmdID,
                                                fnd::ByteView body, bool needsReply) {
    PackExtHeader ext;
    ext.sender = PackDevice::make(senderType, 0);
    ext.receiver = PackDevice::make(kApp, 0);
    {
        std::lock_guard lock(mutex_);
        ext.setSeqNum(pushSeq_++);
    }
    ext.setIsNeedRes(needsReply ? 2 : 0);
    ext.cmdSet = cmdSet;
    ext.cmdID = cmdID;
    send(encodeFrame(ext, nullptr, body));
    return ext.seqNum();
}

// ---- pushes -----------------------------------------------------------------

void EmulatorProtocolDevice::startPushing() {
    auto runLoop = loop();
    std::lock_guard lock(mutex_);
    // A second start keeps the running timer; two of them would step the model twice as fast and
    // double the pushes.
    if (pushTimer_ && pushTimer_->isValid()) return;
    std::weak_ptr<EmulatorProtocolDevice*> alive = alive_;
    pushTimer_ = fnd::Timer::scheduledOn(*runLoop, kPushInterval, true, [alive](fnd::Timer&) {
        if (auto self = alive.lock()) (*self)->pushTick();
    });
}

void EmulatorProtocolDevice::stopPushing() {
    std::shared_ptr<fnd::Timer> timer;
    {
        std::lock_guard lock(mutex_);
        // Moved out under the lock and invalidated outside it. The member is then null, so
        // stopping twice does no harm.
        timer = std::move(pushTimer_);
    }
    if (timer) timer->invalidate();
}

bool EmulatorProtocolDevice::isPushing() const {
    std::lock_guard lock(mutex_);
    return pushTimer_ && pushTimer_->isValid();
}

AircraftModel EmulatorProtocolDevice::model() const {
    std::lock_guard lock(mutex_);
    return model_;
}

// The change runs with the mutex held, so it should touch only the model and not call the device.
void EmulatorProtocolDevice::updateModel(const std::function<void(AircraftModel&)>& change) {
    std::lock_guard lock(mutex_);
    change(model_);
}

// The function runs after the telemetry has filled the record, so what it writes stands.
void EmulatorProtocolDevice::setCameraStatus(std::function<void(ZYRCameraPushStatusInfoStruct&)> fill) {
    std::lock_guard lock(mutex_);
    cameraStatus_ = std::move(fill);
}

void EmulatorProtocolDevice::setCameraCapture(std::function<void(CaptureParamInfo&)> fill) {
    std::lock_guard lock(mutex_);
    cameraCapture_ = std::move(fill);
}

void EmulatorProtocolDevice::setRcChannels(std::function<void(RcParamData&)> fill) {
    std::lock_guard lock(mutex_);
    rcChannels_ = std::move(fill);
}

void EmulatorProtocolDevice::setBatteryInfo(
    std::function<void(const AircraftModel&, ZYRCenterPushBatteryCommonInfoStruct&)> fill) {
    std::lock_guard lock(mutex_);
    batteryInfo_ = std::move(fill);
}

// Control sets the motion, the step carries it out, and only then are the records sent, so they
// show the state after the move. The step is the nominal 0.1 s, not measured time: a late timer
// slows the model.
void EmulatorProtocolDevice::pushTick() {
    telemetry_->tick(kPushInterval);
    {
        std::lock_guard lock(mutex_);
        flight_->control(model_, kPushInterval);
        model_.step(kPushInterval);
        ++tick_;
    }
    pushAll();
}

void EmulatorProtocolDevice::pushAll() {
    AircraftModel m;
    bool slow;
    bool cameraRound;
    unsigned tick;
    std::function<void(ZYRCameraPushStatusInfoStruct&)> fillCameraStatus;
    std::function<void(CaptureParamInfo&)> fillCameraCapture;
    std::function<void(RcParamData&)> fillRcChannels;
    std::function<void(const AircraftModel&, ZYRCenterPushBatteryCommonInfoStruct&)> fillBattery;
    {
        std::lock_guard lock(mutex_);
        // One copy serves the whole round, so its records describe the same moment even if the
        // model changes meanwhile.
        m = model_;
        model_.telemetry.rcWheelMoved = false;  // one push carries it
        fillCameraStatus = cameraStatus_;
        fillCameraCapture = cameraCapture_;
        fillRcChannels = rcChannels_;
        fillBattery = batteryInfo_;
        tick = tick_;
        // The slow records go out with the first round and then once a second.
        slow = (tick_ == 0) || ((tick_ - 1) % kSlowPushEvery == 0);
        // Ticks 1, 3, 5 and so on carry the camera records, ticks 1, 11, 21 the slow ones. Tick 0
        // is a push before the timer has fired, which sends both.
        cameraRound = (tick_ == 0) || ((tick_ - 1) % kCameraPushEvery == 0);
    }

    ZYROsdStruct osd{};
    // The model keeps degrees; the record carries radians.
    osd.longitude = m.longitude * kDegToRad;
    osd.latitude = m.latitude * kDegToRad;
    osd.barometerHeight = tenths(m.height);
    osd.speedX = tenths(m.speedNorth);
    osd.speedY = tenths(m.speedEast);
    osd.speedZ = tenths(m.speedDown);
    osd.pitch = tenths(m.pitch);
    osd.roll = tenths(m.roll);
    osd.yaw = tenths(m.yaw);
    osd.setMode(static_cast<std::uint8_t>(m.flightMode));
    osd.setIsMotorUp(m.motorsOn);
    // The low seven bits hold the reason and the top bit the failure: reason 5 with a failed
    // takeoff gives 0x85.
    osd.takeoffByte = static_cast<std::uint8_t>((m.takeoffFailReason & 0x7F) | (m.isTakeoffFail ? 0x80 : 0));
    osd.setGroundOrSky(m.height > 0.5 ? 2 : 0);
    osd.lastFlightTime = static_cast<std::uint16_t>(m.flightSeconds * 10.0);
    EmulatorTelemetry::fillOsd(m, osd);
    sendFrame(kMC, 3, 67, viewOf(osd));

    GimbalData gimbal{};
    gimbal.pitchAngleValue = tenths(m.gimbalPitch);
    gimbal.rollAngleValue = tenths(m.gimbalRoll);
    gimbal.yawAngleValue = tenths(m.gimbalYaw);
    EmulatorTelemetry::fillGimbal(m, gimbal);
    // Comes after the telemetry, so the gimbal's own state has the last word in the record.
    EmulatorGimbal::fill(m, gimbal);
    sendFrame(kGimbal, 4, 5, viewOf(gimbal));

    RcParamData rc{};
    for (int i = 0; i < 4; ++i) rc.channels[i] = m.rcChannels[i];
    EmulatorTelemetry::fillRc(m, fnd::Clock::monotonicNow(), rc);
    // Runs last, so an installed channel source overrides the model's sticks.
    if (fillRcChannels) fillRcChannels(rc);
    sendFrame(kRC, 6, 5, viewOf(rc));
    telemetry_->push(m, tick);

    if (cameraRound) {
        ZYRCameraPushStatusInfoStruct cameraStatus;
        // Zeroes the padding too, since viewOf() sends the record's raw memory.
        std::memset(static_cast<void*>(&cameraStatus), 0, sizeof cameraStatus);
        EmulatorTelemetry::fillCameraStatus(m, cameraStatus);
        if (fillCameraStatus) fillCameraStatus(cameraStatus);
        sendFrame(kCamera, 2, 128, viewOf(cameraStatus));
        CaptureParamInfo capture;
        std::memset(static_cast<void*>(&capture), 0, sizeof capture);
        // Without a source the capture record still goes out, as zeros.
        if (fillCameraCapture) fillCameraCapture(capture);
        sendFrame(kCamera, 2, 129, viewOf(capture));
    }

    if (!slow) return;
    if (auto gps = EmulatorFlight::pilotRecord(m)) sendFrame(kRC, 6, 27, gps->view());
    OsdHomeData home{};
    home.longitude = m.homeLongitude * kDegToRad;
    home.latitude = m.homeLatitude * kDegToRad;
    // Limited before it is narrowed to 16 bits: 70000 goes out as 65535 instead of wrapping to
    // 4464.
    home.goHomeHeight = static_cast<std::uint16_t>(std::clamp(std::lround(m.goHomeHeight), 0L, 65535L));
    home.setRecordCount(m.homeRecorded);
    EmulatorTelemetry::fillHome(m, home);
    sendFrame(kMC, 3, 68, viewOf(home));

    ZYRCenterPushBatteryCommonInfoStruct battery{};
    battery.relativeVolume = static_cast<std::uint8_t>(m.batteryPercent);
    battery.currentVoltage = static_cast<std::uint16_t>(m.batteryVoltage);
    battery.fullCapacity = static_cast<std::uint16_t>(m.fullCapacity);
    // Multiplied before dividing: 5000 at 37 percent gives 1850, whereas in whole numbers 37 / 100
    // would already be 0.
    battery.currentCapacity = static_cast<std::uint16_t>(m.fullCapacity * m.batteryPercent / 100);
    battery.batteryLife = 100;
    battery.current = static_cast<std::int16_t>(std::clamp(m.batteryCurrent, -32768, 32767));
    // Each cell shows a quarter of the pack: 15800 gives 3950.
    for (auto& cell : battery.singleBatterys) cell = static_cast<std::uint16_t>(m.batteryVoltage / 4);
    battery.temperature = static_cast<std::uint16_t>(m.batteryTemperature);
    if (fillBattery) fillBattery(m, battery);
    sendFrame(kCenter, 5, 6, viewOf(battery));

    // Each module's status word, so the application hears from every one.
    for (std::uint8_t type : kStatusPushTypes) {
        const std::uint32_t commonStatus = EmulatorModuleStatus::word(m, type);
        // Sent under the module's own type, so send() holds it back while that module is off.
        sendFrame(type, 0, 241, viewOf(commonStatus));
    }
}

}  // namespace emulator
