#pragma once
// The aircraft's flight state as the telemetry pushes give it, in named units,
// and the names of its fields for the change events of ZYRFlightStateModel.

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "protocol/commands/ZYRCenterRecords.h"
#include "protocol/commands/ZYRGimbalRecords.h"
#include "protocol/commands/ZYRMCRecords.h"
#include "protocol/commands/ZYROFDMRecords.h"

enum class ZYRFlightField : unsigned {
    BatteryPercent,
    Height,
    HorizontalSpeed,
    VerticalSpeed,
    Attitude,
    Satellites,
    FlightMode,
    MotorsOn,
    InAir,
    Position,
    HomePoint,
    RCSignal,
    RadioSignal,
    DistanceToHome,
    Energy,
    BatteryWarning,
    Vision,
    RCBattery,
    RCPosition,
    Connected,
    FlightControllerConnected,
    OsdVersion,
    // A push of each kind came, and its record (ZYRFlightState::records) is the
    // new one: marked on every push, changed or not, and when the record goes
    // with its module, so that rules acting on each push (the aircraft repeats
    // its state) hear them.
    OsdPush,
    HomePush,
    EnergyPush,
    SmartBatteryPush,
    LandingGearPush,
    GimbalPush,
    FlightControllerStatusPush,
    SignalPush,
    RCBatteryPush,
};

// A set of fields.
class ZYRFlightFields {
public:
    constexpr ZYRFlightFields() = default;
    constexpr ZYRFlightFields(std::initializer_list<ZYRFlightField> fields) {
        for (ZYRFlightField f : fields) insert(f);
    }
    constexpr void insert(ZYRFlightField f) { bits_ |= bit(f); }
    constexpr void insert(ZYRFlightFields fields) { bits_ |= fields.bits_; }
    constexpr void erase(ZYRFlightFields fields) { bits_ &= ~fields.bits_; }
    constexpr bool contains(ZYRFlightField f) const { return (bits_ & bit(f)) != 0; }
    // Whether any of `fields` is in the set.
    constexpr bool containsAny(ZYRFlightFields fields) const { return (bits_ & fields.bits_) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr std::uint64_t bits() const { return bits_; }
    friend constexpr bool operator==(ZYRFlightFields, ZYRFlightFields) = default;

private:
    static constexpr std::uint64_t bit(ZYRFlightField f) { return std::uint64_t{1} << static_cast<unsigned>(f); }
    std::uint64_t bits_ = 0;
};

struct ZYRFlightState {
    struct Attitude {
        float pitch = 0, roll = 0, yaw = 0;  // degrees
        friend bool operator==(const Attitude&, const Attitude&) = default;
    };
    struct Coordinate {
        double latitude = 0, longitude = 0;  // degrees
        friend bool operator==(const Coordinate&, const Coordinate&) = default;
    };
    struct HomePoint {
        bool recorded = false;  // the flight controller has recorded one
        Coordinate coordinate;
        float altitude = 0;  // metres
        friend bool operator==(const HomePoint&, const HomePoint&) = default;
    };
    // The flight controller's estimate from the energy push.
    struct Energy {
        unsigned remainingFlightTime = 0;  // seconds
        float landLevel = 0, goHomeLevel = 0;  // the charge (0..1) landing and going home need
        friend bool operator==(const Energy&, const Energy&) = default;
    };
    // The downward positioning of the OSD record.
    struct Vision {
        bool used = false;  // the ultrasonic height is in use
        float height = 0;   // metres above the ground
        friend bool operator==(const Vision&, const Vision&) = default;
    };
    // The last record of each push as it came; empty before the first one and
    // after its module went away. Rules that read bits the fields do not name
    // take them from here.
    struct Records {
        std::optional<ZYROsdStruct> osd;
        std::optional<OsdHomeData> home;
        std::optional<PushedBatteryData> energy;
        std::optional<ZYRCenterPushBatteryCommonInfoStruct> smartBattery;
        std::optional<TripodStateData> landingGear;
        std::optional<GimbalData> gimbal;
        std::optional<std::uint32_t> flightControllerStatus;  // the flight controller's common status word
        std::optional<RadioSignalByte> signal;                // the last radio signal push (either link)
    };

    // The fields some push has set; the others hold their defaults.
    ZYRFlightFields known;

    // By the OSD version (batteryPercentByOsdVersion): unknown while the
    // version is, and until the push it names has come.
    int batteryPercent = 0;
    float height = 0;           // metres above the take-off point (barometer)
    float horizontalSpeed = 0;  // m/s
    float verticalSpeed = 0;    // m/s, climbing positive
    Attitude attitude;
    int satellites = 0;
    int flightMode = 0;  // the OSD record's mode (ZYRMCPack's checks read it)
    bool motorsOn = false;
    bool inAir = false;       // motors on and not on the ground (ZYRMCPack::checkIsFlight)
    Coordinate position;      // as the OSD record carries it: (0, 0) before a fix
    HomePoint homePoint;
    int rcSignalPercent = 0;     // the remote controller's link
    int radioSignalPercent = 0;  // the video link
    // Metres between the aircraft and the home point, as the instruments show
    // it: from the last position with a fix to the last recorded home point.
    float distanceToHome = 0;
    Energy energy;
    int batteryWarning = 0;  // the OSD record's level: 0 none, 1 low, 2 serious
    Vision vision;
    int rcBatteryPercent = 0;
    Coordinate rcPosition;  // the remote controller's, from a push that passes its GPS check
    bool connected = false;                  // the link to the aircraft: the ground radio's module is connected
    bool flightControllerConnected = false;  // the flight controller's module
    // The flight controller's OSD version (its hideVersion, -1 unknown) as the
    // product manager had it at the last push: the version-gated rules read it.
    int osdVersion = -1;

    // What the distance is measured between (kept over pushes without them).
    std::optional<Coordinate> lastFix;
    std::optional<Coordinate> lastRecordedHome;

    Records records;
};
