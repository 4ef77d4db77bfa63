#pragma once
// What the flight status rules decide, without a view or the tips centre:
// from each OSD, low-frequency, landing-gear and status-word record and each
// fly-limit state, which top-bar warning bits to set and clear, which tips,
// voices and warnings a change brings. It keeps the previous record of each,
// so a rule on a change stays silent on the first record after its creation
// or after the flight controller went away (reset).

#include <cstdint>
#include <functional>
#include <optional>

#include "flightkit/ZYRTopbarWarningState.h"
#include "protocol/commands/ZYRMCRecords.h"

// The flight tips view's type and the voice of a busy mode.
struct ZYRModePrompt {
    int tipsType;       // kZYRFlightTipsType…: 0 take-off, 1 landing, 2 go-home
    const char* voice;  // spoken when the mode is new
};

// A tip (title key, no content) and, for the moving states, a voice.
struct ZYRTripodPrompt {
    const char* tip;
    const char* voice;  // null: none
};

enum class ZYRLimitReached { None, Distance, Height };

class ZYROsdFlightStatusModel {
public:
    // What an OSD push brings, in the order the controller applies it.
    struct OsdOutcome {
        ZYRTopbarBits flightStatus;          // satellites, attitude, go-home failed, going home, landing
        float tipsHeight = 0;                // the flight tips view's height
        std::optional<int> tipsType;         // a busy mode's tips type
        const char* modeVoice = nullptr;     // the voice of a busy mode new since the previous push
        std::optional<int> takeoffRefusal;   // the reason of a refusal that turned on
        std::optional<int> flightAction;     // the flight action of a new busy mode
        ZYRTopbarBits failsafe;              // failsafe, and the flight actions that only set
        bool attitudeNotReady = false;       // "atti_gps_not_ready"
        bool switchWithMultiModeOff = false; // "mc_switch_mode_with_mulit_off"
        ZYRTopbarBits sensors;               // IMU warming up, compass error
    };
    struct HomeOutcome {
        bool homePointVoice = false;
        ZYRLimitReached limit = ZYRLimitReached::None;
    };
    // What a fly-limit state brings to its bar.
    struct FlyLimitOutcome {
        const char* titleKey = nullptr;  // the bar shows with this title (a new area state 1-3)
        bool strict = false;             // area 3: no button, the bar lower
        bool collisionWarning = false;   // "flight_limit_action_collison"
        bool close = false;              // area 0
    };

    // `goingHomeShown`: the going-home bit is in the tips centre's state before
    // this push; `multiModeOff`: asked only when it matters (the parameter of
    // the multiple flight modes is valid and off).
    OsdOutcome takeOsd(const ZYROsdStruct& r, int osdVersion, bool goingHomeShown,
                       const std::function<bool()>& multiModeOff);
    HomeOutcome takeHome(const OsdHomeData& h, int osdVersion);
    // `firstFamily`: the product has the tips (the first family's landing gear).
    std::optional<ZYRTripodPrompt> takeLandingGear(const TripodStateData& t, bool firstFamily);
    // The flight controller's common status word: bits from version 4 only.
    static std::optional<ZYRTopbarBits> statusWordBits(std::uint32_t word, int osdVersion);
    FlyLimitOutcome takeFlyLimit(const FlightLimitState& now);
    // The flight controller went away.
    void reset();

    const std::optional<ZYROsdStruct>& lastOsd() const { return lastOsd_; }
    const std::optional<OsdHomeData>& lastHome() const { return lastHome_; }
    const std::optional<TripodStateData>& lastLandingGear() const { return lastLandingGear_; }
    const FlightLimitState& flightLimitState() const { return flightLimitState_; }

    // ---- The plain rules
    // The satellites are trusted from 6 to 49; fewer or implausibly many are not.
    static bool satellitesTrusted(unsigned gpsNum);
    // Satellites, attitude, go-home failed, going home, landing.
    static ZYRTopbarBits flightStatusBits(const ZYROsdStruct& r, bool goingHomeShown);
    // Failsafe, and from version 1 the flight actions 4 and 7 (which set only).
    static ZYRTopbarBits failsafeBits(const ZYROsdStruct& r, int osdVersion);
    static ZYRTopbarBits sensorBits(const ZYROsdStruct& r);
    // Metres above the take-off point: the vision height when ultrasonic, else the barometer.
    static double height(const ZYROsdStruct& r);
    // Take-off, landing and go-home modes; none for any other.
    static std::optional<ZYRModePrompt> modePrompt(unsigned mode);
    static ZYRTopbarBits commonStatusBits(std::uint32_t word);
    // The recorded home point moved (or was just recorded) since the previous push.
    static bool homePointUpdated(const OsdHomeData& previous, const OsdHomeData& now);
    // A limit newly reached; the distance wins over the height on the same push.
    static ZYRLimitReached limitReached(const OsdHomeData& previous, const OsdHomeData& now);
    static std::optional<ZYRTripodPrompt> tripodPrompt(unsigned tripodState);
    // The bar's title key for an area state 1, 2, 3; null for any other.
    static const char* flyLimitTitleKey(unsigned areaState);

private:
    std::optional<ZYROsdStruct> lastOsd_;
    std::optional<OsdHomeData> lastHome_;
    std::optional<TripodStateData> lastLandingGear_;
    FlightLimitState flightLimitState_{};
};
