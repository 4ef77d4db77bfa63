#pragma once
// The aircraft's flight state as the telemetry pushes give it, in named units,
// and the names of its fields for the change events of ZYRFlightStateModel.

#include <cstdint>
#include <initializer_list>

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
};

// A set of fields.
class ZYRFlightFields {
public:
    constexpr ZYRFlightFields() = default;
    constexpr ZYRFlightFields(std::initializer_list<ZYRFlightField> fields) {
        for (ZYRFlightField f : fields) insert(f);
    }
    constexpr void insert(ZYRFlightField f) { bits_ |= bit(f); }
    constexpr bool contains(ZYRFlightField f) const { return (bits_ & bit(f)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr std::uint32_t bits() const { return bits_; }
    friend constexpr bool operator==(ZYRFlightFields, ZYRFlightFields) = default;

private:
    static constexpr std::uint32_t bit(ZYRFlightField f) { return std::uint32_t{1} << static_cast<unsigned>(f); }
    std::uint32_t bits_ = 0;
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
};
