#pragma once
// Payload records of the flight-controller command set: the telemetry
// pushes, the command bodies and the parameter and fly-limit records.
// Packed, little-endian; bit fields through accessors.

#include <cstdint>
#include <vector>

#include "protocol/commands/ZYRRecordBits.h"

#pragma pack(push, 1)

// On-screen-display push of the flight controller (and relayed by the ground radio).
struct ZYROsdStruct {
    double longitude;
    double latitude;
    std::int16_t barometerHeight;
    std::int16_t speedX;
    std::int16_t speedY;
    std::int16_t speedZ;
    std::int16_t pitch;
    std::int16_t roll;
    std::int16_t yaw;
    std::uint8_t modeByte;      // bits 0-6 mode, bit 7 failsafe
    std::uint8_t latestCmd;
    std::uint32_t stateWord;    // byte 32: the status bits
    std::uint8_t gpsNum;
    std::uint8_t flightActionReason;
    std::uint8_t takeoffByte;   // bits 0-6 takeoffFailReason, bit 7 isTakeoffFail
    std::uint8_t reserve;
    std::uint8_t powerPercentReserve;
    std::uint8_t visionHieght;
    std::uint16_t lastFlightTime;
    std::uint8_t startUpTimes;
    std::uint8_t batteryWarningByte;        // bits 0-6 value, bit 7 enable
    std::uint8_t seriousBatteryWarningByte; // bits 0-6 value, bit 7 enable
    std::uint8_t versionC;
    std::uint8_t droneType;

    std::uint8_t mode() const { return zyrGetBits<std::uint8_t>(modeByte, 0, 7); }
    void setMode(std::uint8_t m) { modeByte = zyrSetBits<std::uint8_t>(modeByte, 0, 7, m); }
    bool failsafe() const { return zyrGetBits<std::uint8_t>(modeByte, 7, 1) != 0; }
    void setFailsafe(bool on) { modeByte = zyrSetBits<std::uint8_t>(modeByte, 7, 1, on ? 1 : 0); }

    std::uint32_t stateBits(unsigned shift, unsigned width) const { return zyrGetBits<std::uint32_t>(stateWord, shift, width); }
    void setStateBits(unsigned shift, unsigned width, std::uint32_t v) { stateWord = zyrSetBits<std::uint32_t>(stateWord, shift, width, v); }
    bool canIOCWork() const { return stateBits(0, 1); }
    std::uint8_t groundOrSky() const { return static_cast<std::uint8_t>(stateBits(1, 2)); }
    void setGroundOrSky(std::uint8_t v) { setStateBits(1, 2, v); }
    bool isMotorUp() const { return stateBits(3, 1); }
    void setIsMotorUp(bool on) { setStateBits(3, 1, on ? 1 : 0); }
    bool isUltrasonicUsed() const { return stateBits(4, 1); }
    void setIsUltrasonicUsed(bool on) { setStateBits(4, 1, on ? 1 : 0); }
    std::uint8_t goHomeState() const { return static_cast<std::uint8_t>(stateBits(5, 3)); }
    bool isVisionUsed() const { return stateBits(8, 1); }
    void setIsVisionUsed(bool on) { setStateBits(8, 1, on ? 1 : 0); }
    std::uint8_t batteryWarning() const { return static_cast<std::uint8_t>(stateBits(9, 2)); }
    bool isHorseProtectOpen() const { return stateBits(11, 1); }
    bool isIMUHeatFinished() const { return stateBits(12, 1); }
    std::uint8_t modeChannel() const { return static_cast<std::uint8_t>(stateBits(13, 2)); }
    void setModeChannel(std::uint8_t v) { setStateBits(13, 2, v); }
    bool isGPSValid() const { return stateBits(15, 1); }
    bool isCompassError() const { return stateBits(16, 1); }
    std::uint32_t error() const { return stateBits(17, 15); }

    std::uint8_t takeoffFailReason() const { return zyrGetBits<std::uint8_t>(takeoffByte, 0, 7); }
    bool isTakeoffFail() const { return zyrGetBits<std::uint8_t>(takeoffByte, 7, 1) != 0; }
    std::uint8_t batteryWarningValueReserve() const { return zyrGetBits<std::uint8_t>(batteryWarningByte, 0, 7); }
    bool isBatteryWarningEnableReserve() const { return zyrGetBits<std::uint8_t>(batteryWarningByte, 7, 1) != 0; }
    std::uint8_t seriousBatteryWarningValueReserve() const { return zyrGetBits<std::uint8_t>(seriousBatteryWarningByte, 0, 7); }
    bool isSeriousBatteryWarningEnableReserve() const { return zyrGetBits<std::uint8_t>(seriousBatteryWarningByte, 7, 1) != 0; }
};
static_assert(sizeof(ZYROsdStruct) == 49);

// Low-frequency push: home point and configuration state.
struct OsdHomeData {
    double longitude;
    double latitude;
    float altitude;
    std::uint8_t flags0;   // byte 20
    std::uint8_t flags1;   // byte 21
    std::uint16_t goHomeHeight;
    std::int16_t iocCourseLockAngle;

    bool bit0(unsigned b) const { return zyrGetBits<std::uint8_t>(flags0, b, 1) != 0; }
    bool recordCount() const { return bit0(0); }
    void setRecordCount(bool on) { flags0 = zyrSetBits<std::uint8_t>(flags0, 0, 1, on ? 1 : 0); }
    bool goHomeMethod() const { return bit0(1); }
    bool goHomeHead() const { return bit0(2); }
    bool dynaimcHomePointOpen() const { return bit0(3); }
    bool isNearDistanceLimit() const { return bit0(4); }
    bool isNearHeightLimit() const { return bit0(5); }
    bool isMultipleModeOpen() const { return bit0(6); }
    bool reserve1() const { return bit0(7); }
    std::uint8_t compassState() const { return zyrGetBits<std::uint8_t>(flags1, 0, 2); }
    bool isCompassAdjust() const { return zyrGetBits<std::uint8_t>(flags1, 2, 1) != 0; }
    bool isBeginnerMode() const { return zyrGetBits<std::uint8_t>(flags1, 3, 1) != 0; }
    bool isIOCOpen() const { return zyrGetBits<std::uint8_t>(flags1, 4, 1) != 0; }
    std::uint8_t IOCMode() const { return zyrGetBits<std::uint8_t>(flags1, 5, 3); }
    void setIOCMode(std::uint8_t m) { flags1 = zyrSetBits<std::uint8_t>(flags1, 5, 3, m); }
};
static_assert(sizeof(OsdHomeData) == 26);

struct TripodStateData {
    std::uint8_t bits;
    bool isTripodProtectOn() const { return zyrGetBits<std::uint8_t>(bits, 0, 1) != 0; }
    std::uint8_t tripodState() const { return zyrGetBits<std::uint8_t>(bits, 1, 3); }
    std::uint8_t reserved() const { return zyrGetBits<std::uint8_t>(bits, 4, 4); }
};
static_assert(sizeof(TripodStateData) == 1);

// Energy push of the flight controller.
struct PushedBatteryData {
    std::uint16_t remainFlyTime;
    std::uint16_t needGohomeTime;
    std::uint16_t needLandTime;
    std::uint16_t gohomeElectricity;
    std::uint16_t landElectricity;
    float safeFlyRadius;
    float electricityConsumeSpeed;
    std::uint32_t smartBatteryState;
    std::uint8_t needGoHome;
    std::uint8_t cancelCount;
    std::uint16_t batteryVoltage;
    std::uint8_t powerPercent;
    std::uint8_t batteryWarningByte;
    std::uint8_t seriousBatteryWarningByte;

    // Bit 11: not fully charged on its first charge.
    bool isFirstChargeIncomplete() const { return zyrGetBits<std::uint32_t>(smartBatteryState, 11, 1) != 0; }
    std::uint8_t batteryWarningValue() const { return zyrGetBits<std::uint8_t>(batteryWarningByte, 0, 7); }
    bool isBatteryWarningEnable() const { return zyrGetBits<std::uint8_t>(batteryWarningByte, 7, 1) != 0; }
    std::uint8_t seriousBatteryWarningValue() const { return zyrGetBits<std::uint8_t>(seriousBatteryWarningByte, 0, 7); }
    bool isSeriousBatteryWarningEnable() const { return zyrGetBits<std::uint8_t>(seriousBatteryWarningByte, 7, 1) != 0; }
};
static_assert(sizeof(PushedBatteryData) == 29);

// The one-byte body of the function-control command.
enum FunctionControlNumber : std::uint8_t {
    FunctionControlTakeOff = 1,
    FunctionControlLanding = 2,
    FunctionControlSetHomePoint = 3,
    FunctionControlResetCourseLockAngle = 5,
    FunctionControlCompassCalibration = 9,
    FunctionControlTransformationOff = 10,
    FunctionControlTransformationOn = 11,
    FunctionControlCancelGoHome = 12,
    FunctionControlCancelTakeOff = 13,
    FunctionControlCancelLanding = 14,
    FunctionControlIOCOn = 19,
    FunctionControlIOCOff = 20,
    FunctionControlCompassWarningAnswer = 21,
    FunctionControlEnterTravelMode = 22,
    FunctionControlLeaveTravelMode = 23,
};

enum LimitType : std::uint8_t {
    LimitTypeMaxHeight = 1,
    LimitTypeMaxRadius = 2,
    LimitTypeMinHeight = 3,
};

struct LimitationBody {
    std::uint8_t limitType;
    std::uint16_t limitValue;
};
static_assert(sizeof(LimitationBody) == 3);

struct VoltageWarningBody {
    std::uint8_t warningType;
    std::uint8_t warningValue;
    std::uint8_t warningFunction;
};
static_assert(sizeof(VoltageWarningBody) == 3);

struct HomePointSetting {
    std::uint8_t source;
    double latitude;
    double longitude;
    std::uint8_t flagByte;
};
static_assert(sizeof(HomePointSetting) == 18);

// Reply of the system-state query (not read by the application).
struct MCSystemState {
    std::uint8_t field0;
    std::uint8_t field1;
    std::uint8_t field2;
    std::int32_t field3;
};
static_assert(sizeof(MCSystemState) == 7);

// Reply of the origin-GPS query (20 bytes; not read by the application).
struct MCAircraftOriginGPS {
    std::uint16_t field0;
    double value0;
    double value1;
    std::uint8_t tail[2];
};
static_assert(sizeof(MCAircraftOriginGPS) == 20);

struct MCAircraftName {
    char name[32];
};
static_assert(sizeof(MCAircraftName) == 32);

struct MCSNRData {
    std::uint8_t gps[32];
    std::uint8_t glonass[32];
};
static_assert(sizeof(MCSNRData) == 64);

// The first word of the subscribe request.
struct MCSubscribeWord {
    std::uint32_t word;

    std::uint8_t groupIndex() const { return static_cast<std::uint8_t>(word & 0xFF); }
    std::uint8_t frequency() const { return static_cast<std::uint8_t>((word >> 8) & 0xFF); }
    std::uint8_t groupTag() const { return static_cast<std::uint8_t>((word >> 16) & 0xFF); }
    std::uint8_t hashCount() const { return static_cast<std::uint8_t>(word >> 24); }

    // groupIndex | frequency << 8 | (10 * groupIndex & 0xFF) << 16 | hashCount << 24.
    static MCSubscribeWord make(std::uint32_t groupIndex, std::uint32_t frequency, std::uint32_t hashCount) {
        return MCSubscribeWord{groupIndex | (frequency << 8) | (((10 * groupIndex) & 0xFF) << 16) | (hashCount << 24)};
    }
};
static_assert(sizeof(MCSubscribeWord) == 4);

// Body of the set-fly-limit command.
struct FlightLimitSetting {
    double latitude;
    double longitude;
    std::uint16_t limitValue0;
    std::uint16_t limitValue1;
    std::uint16_t limitValue2;
    std::uint16_t limitValue3;
    std::uint8_t limitEnable;

    // What the ground station sends for a zone centred at the given degrees.
    static FlightLimitSetting forGroundStation(double latitudeDeg, double longitudeDeg) {
        return FlightLimitSetting{latitudeDeg, longitudeDeg, 0, 120, 0, 8000, 1};
    }
};
static_assert(sizeof(FlightLimitSetting) == 25);

struct FlightLimitReply {
    double latitude;
    double longitude;
    std::uint16_t value;
};
static_assert(sizeof(FlightLimitReply) == 18);

// The fly-limit push.
struct FlightLimitState {
    double latitude;
    double longitude;
    std::uint16_t innerRadius;
    std::uint16_t outerRadius;
    std::uint8_t type;
    std::uint8_t areaState;
    std::uint8_t actionState;
    std::uint8_t enable;
};
static_assert(sizeof(FlightLimitState) == 24);

#pragma pack(pop)

// One parameter of a hash reply or push: the hash, then the value bytes (as
// many as the parameter's length in the parameter list). Not a fixed record:
// a reader needs the parameter list to know where one ends.
struct MCHashParamRecord {
    std::uint32_t paramHash = 0;
    std::vector<std::uint8_t> value;

    static constexpr std::size_t kHashSize = 4;
    // Reads one record of `valueLength` value bytes at the start of a run;
    // false when the run is too short for it.
    static bool read(const std::uint8_t* bytes, std::size_t length, std::size_t valueLength, MCHashParamRecord& out) {
        if (!bytes || length < kHashSize + valueLength) return false;
        out.paramHash = zyrReadLE<std::uint32_t>(bytes);
        out.value.assign(bytes + kHashSize, bytes + kHashSize + valueLength);
        return true;
    }
    // The hash of a record at the start of a run (the run must hold 4 bytes).
    static std::uint32_t hashAt(const std::uint8_t* bytes) { return zyrReadLE<std::uint32_t>(bytes); }
};
