#pragma once
// The emulated devices behind the remote controller, as far as the packet
// protocol goes: decodes the application's frames with the application's own
// codec, answers requests the way the modules do (same sequence number,
// reply flag, result byte 0 unless told otherwise), can refuse, delay or
// drop replies on command, and pushes the records the modules push from a
// small aircraft model, on fnd::Clock timers of a run loop (the main one by
// default, so tests step it with the manual clock).
//
// Plugged into the link as an EmulatorDevice; without a link it is a plain
// bytes-in, bytes-out object (setOutput).

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fnd/Data.h"
#include "fnd/RunLoop.h"
#include "protocol/frame/PackFrame.h"
#include "tools/emulator/protocol/EmulatorGimbal.h"
#include "tools/emulator/protocol/EmulatorSimulator.h"
#include "tools/emulator/protocol/EmulatorTelemetry.h"
#include "tools/emulator/src/EmulatorDevice.h"

struct ZYRCameraPushStatusInfoStruct;
struct CaptureParamInfo;
struct RcParamData;
struct ZYRCenterPushBatteryCommonInfoStruct;

namespace emulator {

// Where the emulated aircraft is and how it does. Angles in degrees,
// heights in metres, speeds in m/s (north, east, down).
// The modules the emulator plays, by device type, with the names its
// `module` command takes.
struct EmulatorModule {
    const char* name;
    std::uint8_t type;
};
inline constexpr EmulatorModule kEmulatorModules[] = {
    {"camera", 1}, {"mc", 3},  {"gimbal", 4},         {"center", 5},       {"rc", 6},
    {"air-encoder", 8}, {"air-radio", 9}, {"battery", 11}, {"ground-encoder", 13}, {"ground-radio", 14},
};
inline constexpr std::uint8_t kMCType = 3;  // the flight controller
// A module by name or by type number ("mc", "3"); nullopt for neither.
std::optional<std::uint8_t> emulatorModuleType(std::string_view nameOrType);
const char* emulatorModuleName(std::uint8_t type);
// The modules that send the common status push (0, 241) once a second; the
// camera is heard from by its own status push.
inline constexpr std::uint8_t kStatusPushTypes[] = {3, 4, 5, 6, 8, 9, 11, 13, 14};

struct AircraftModel {
    double latitude = 22.5431;
    double longitude = 113.9468;
    double homeLatitude = 22.5431;
    double homeLongitude = 113.9468;
    bool homeRecorded = false;  // where the motors first start with enough satellites
    double goHomeHeight = 30;
    double height = 0;
    double speedNorth = 0, speedEast = 0, speedDown = 0;
    double pitch = 0, roll = 0, yaw = 0;
    double gimbalPitch = 0, gimbalRoll = 0, gimbalYaw = 0;
    AircraftGimbalDrive gimbalDrive;  // the gimbal's commands (EmulatorGimbal)
    AircraftSimulation sim;           // the flight controller's simulation mode (EmulatorSimulator)
    int gpsCount = 12;
    int flightMode = 6;       // GPS attitude
    bool motorsOn = false;
    bool isTakeoffFail = false;
    std::uint8_t takeoffFailReason = 0;
    // The remote controller's GPS (its push only while known).
    bool pilotKnown = true;
    double pilotLatitude = 22.5426;
    double pilotLongitude = 113.9468;
    int batteryPercent = 96;
    double batteryDrained = 0;    // percent short of the next whole step down
    int batteryVoltage = 15800;   // mV
    int fullCapacity = 4480;      // mAh
    int batteryCurrent = 0;       // mA, negative while discharging
    int batteryTemperature = 2981;  // 0.1 K
    double flightSeconds = 0;
    std::uint16_t rcChannels[4] = {1024, 1024, 1024, 1024};
    AircraftTelemetry telemetry;  // the flight screen's warnings and prompts
    // The common status word of each module but the flight controller (whose
    // word is telemetry.commonStatus); the ground encoder's starts healthy.
    std::map<std::uint8_t, std::uint32_t> moduleStatus{{13, (1u << 16) | (1u << 19)}};

    // Moves the model on by dt seconds: positions follow the speeds, the
    // battery drains while the motors run.
    void step(double dt);
};

class EmulatorFlight;

class EmulatorProtocolDevice : public EmulatorDevice {
public:
    EmulatorProtocolDevice();
    ~EmulatorProtocolDevice() override;

    // ---- EmulatorDevice ---------------------------------------------------
    void attach(EmulatorLink* link) override;
    void detach() override;
    void linkUp() override;    // starts the pushes
    void linkDown() override;  // stops them
    void commandBytesFromApp(fnd::ByteView bytes) override;

    // ---- bytes in, bytes out ----------------------------------------------
    // Receives what the device sends when no link is attached.
    void setOutput(std::function<void(const fnd::Data&)> output);
    // The run loop whose timers carry delayed replies and pushes.
    void setRunLoop(std::shared_ptr<fnd::RunLoop> loop);

    // ---- how requests are answered ---------------------------------------
    struct Request {
        PackExtHeader ext;
        fnd::Data body;
        fnd::Data frame;
    };
    // Replies to (set, id) carry this result byte (0 answers normally).
    void setResult(std::uint8_t cmdSet, std::uint8_t cmdID, std::uint8_t result);
    // Replies to (set, id) leave `seconds` after the request.
    void setReplyDelay(std::uint8_t cmdSet, std::uint8_t cmdID, double seconds);
    // The next `count` requests of (set, id) get no reply (-1: none ever).
    // A request counts once: the application's resends of a dropped request
    // (the same sender and sequence number) are dropped too.
    void dropReplies(std::uint8_t cmdSet, std::uint8_t cmdID, int count = -1);
    // The body of replies to (set, id) (default: zeros of the reply record).
    void setReplyBody(std::uint8_t cmdSet, std::uint8_t cmdID, fnd::Data body);
    // Custom answer: return true when the handler answered (or chose not to).
    using RequestHandler = std::function<bool(const Request& request, EmulatorProtocolDevice& device)>;
    void setRequestHandler(RequestHandler handler);
    // More handlers, asked in the order added before the one above (which
    // the parameter table takes); each may observe and return false.
    void addRequestHandler(RequestHandler handler);
    // Sees every request as it arrives, whoever answers it (or nobody).
    void addRequestObserver(std::function<void(const Request&)> observer);
    // Answers `request` with this result and body, under the rules of its
    // command: a set result or body wins, delay and drop apply. The result
    // the reply carries; nullopt when it was dropped.
    std::optional<std::uint8_t> answerWith(const Request& request, std::uint8_t result, fnd::Data body);
    // (set, id) answers normally again: no result, delay, drop or body rule.
    void clearRule(std::uint8_t cmdSet, std::uint8_t cmdID);
    // The rule of (set, id) as text ("result 5, delay 0.5 s"); empty: none.
    std::string ruleText(std::uint8_t cmdSet, std::uint8_t cmdID) const;
    // Sends the reply to a request with this result byte and body.
    void sendReply(const Request& request, std::uint8_t result, fnd::ByteView body) {
        send(replyFrame(request, result, body));
    }
    // The hardware text of a module's version reply (default "EMU-<type>");
    // the ground radio's (type 14) tells the application which product it is.
    void setVersionHardware(std::uint8_t deviceType, std::string text);
    std::string versionHardware(std::uint8_t deviceType) const;
    void clearRules();

    // ---- modules --------------------------------------------------------------
    // A module that is off sends nothing (pushes, replies) and answers
    // nothing; its requests are still recorded.
    void setModuleOn(std::uint8_t deviceType, bool on);
    bool isModuleOn(std::uint8_t deviceType) const;
    std::vector<std::uint8_t> modulesOff() const;
    // A reboot: the module is off for `seconds`, then on again. A reboot
    // meanwhile counts from its own start; `setModuleOn` ends it.
    void rebootModule(std::uint8_t deviceType, double seconds);
    bool isRebooting(std::uint8_t deviceType) const;

    // Runs `work` once, `seconds` from now, on the device's run loop; never
    // after the device is gone.
    void after(double seconds, std::function<void()> work);
    // Runs `work` every `seconds` on the device's run loop until the timer is
    // invalidated; never after the device is gone.
    std::shared_ptr<fnd::Timer> every(double seconds, std::function<void()> work);

    // The last kRequestLogLength requests (a long run keeps no more); the
    // counts cover every request since the last clear.
    static constexpr std::size_t kRequestLogLength = 4096;
    std::vector<Request> requests() const;
    std::size_t requestCount(std::uint8_t cmdSet, std::uint8_t cmdID) const;
    std::size_t badFrameCount() const;
    void clearRequests();

    // ---- pushes -------------------------------------------------------------
    void startPushing();
    void stopPushing();
    bool isPushing() const;
    // One round of every push now (without moving the model).
    void pushAll();
    AircraftModel model() const;
    void updateModel(const std::function<void(AircraftModel&)>& change);
    // Fills the camera status push (2, 128) before each send (default: zeros);
    // called without the device's lock.
    void setCameraStatus(std::function<void(ZYRCameraPushStatusInfoStruct&)> fill);
    // Fills the capture-parameter push (2, 129) likewise. Both go out every 0.2 s.
    void setCameraCapture(std::function<void(CaptureParamInfo&)> fill);
    // Fills the remote controller's channel push (6, 5) last, before each send;
    // called without the device's lock.
    void setRcChannels(std::function<void(RcParamData&)> fill);
    // Fills the smart battery's push (5, 6) after the model's charge, voltage,
    // current and temperature, once a second; called without the device's lock.
    void setBatteryInfo(std::function<void(const AircraftModel&, ZYRCenterPushBatteryCommonInfoStruct&)> fill);
    // The aircraft in the air: take-off, sticks, landing, going home, the home point.
    EmulatorFlight& flight() { return *flight_; }
    // The records and acts behind the flight screen's warnings and prompts.
    EmulatorTelemetry& telemetry() { return *telemetry_; }

    // ---- frames -------------------------------------------------------------
    // Sends a version-1 frame from `senderType` to the app; its sequence number.
    std::uint16_t sendFrame(std::uint8_t senderType, std::uint8_t cmdSet, std::uint8_t cmdID, fnd::ByteView body,
                            bool needsReply = false);
    // Hears the app's responses to device requests (their headers), on the thread the bytes came in on.
    void addResponseListener(std::function<void(const PackExtHeader& response)> listener);
    // The same with the answer's bytes after the header (its result byte first).
    void addResponseListener(std::function<void(const PackExtHeader& response, fnd::ByteView body)> listener);
    // The reply to a request, as the device builds it.
    fnd::Data replyFrame(const Request& request, std::uint8_t result, fnd::ByteView body) const;
    static fnd::Data encodeFrame(const PackExtHeader& ext, const std::uint8_t* result, fnd::ByteView body);

private:
    struct Rule {
        std::optional<int> result;
        double delay = 0;
        int drop = 0;  // -1 forever
        // The dropped requests (sender, sequence number), the latest few.
        std::deque<std::pair<std::uint8_t, std::uint16_t>> dropped;
        bool hasBody = false;
        fnd::Data body;
    };
    void handleFrame(const std::uint8_t* frame, int length);
    void heardResponse(const PackExtHeader& ext, fnd::ByteView body);
    void answer(const Request& request);
    void send(const fnd::Data& frame);
    void pushTick();
    fnd::Data defaultReplyBody(const Request& request) const;
    bool replyHasResult(std::uint8_t cmdSet, std::uint8_t cmdID) const;
    std::shared_ptr<fnd::RunLoop> loop() const;

    mutable std::mutex mutex_;
    EmulatorLink* link_ = nullptr;
    std::function<void(const fnd::Data&)> output_;
    std::shared_ptr<fnd::RunLoop> loop_;
    fnd::Data input_;
    std::map<std::pair<std::uint8_t, std::uint8_t>, Rule> rules_;
    RequestHandler handler_;
    std::vector<RequestHandler> extraHandlers_;
    std::vector<std::function<void(const Request&)>> observers_;
    std::map<std::uint8_t, std::string> versionHardware_;
    std::set<std::uint8_t> modulesOff_;
    std::map<std::uint8_t, unsigned> reboots_;  // the running reboot's number, by module
    unsigned rebootNumber_ = 0;
    std::deque<Request> requests_;
    std::map<std::pair<std::uint8_t, std::uint8_t>, std::size_t> requestCounts_;
    std::size_t badFrames_ = 0;
    AircraftModel model_;
    std::uint16_t pushSeq_ = 0;
    unsigned tick_ = 0;
    std::shared_ptr<fnd::Timer> pushTimer_;
    std::function<void(ZYRCameraPushStatusInfoStruct&)> cameraStatus_;
    std::function<void(CaptureParamInfo&)> cameraCapture_;
    std::function<void(const AircraftModel&, ZYRCenterPushBatteryCommonInfoStruct&)> batteryInfo_;
    // Keeps delayed replies from running after the device is gone.
    std::shared_ptr<EmulatorProtocolDevice*> alive_;
    std::vector<std::function<void(const PackExtHeader&)>> responseListeners_;
    std::vector<std::function<void(const PackExtHeader&, fnd::ByteView)>> responseBodyListeners_;
    std::function<void(RcParamData&)> rcChannels_;
    std::unique_ptr<EmulatorFlight> flight_;
    std::unique_ptr<EmulatorTelemetry> telemetry_;
};

}  // namespace emulator
