#pragma once
// The top bar's warning states and colours, and what the tips centre renders
// into: the flight screen's display (the hub) and its top bar. The two
// interfaces keep the tips centre below the screens that implement them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The 32-bit set of warning states the tips centre keeps (priority order in
// ZYRTipsManager).
enum TopbarWarningState : uint32_t {
    TopbarWarningDisconnect = 0x1,
    TopbarWarningNoSignal = 0x2,
    TopbarWarningAtti = 0x4,
    TopbarWarningSafeFlyNonGPS = 0x8,
    TopbarWarningRCWeakSignal = 0x10,
    TopbarWarningRadioWeakSignal = 0x20,
    TopbarWarningLowBattery = 0x40,
    TopbarWarningRCLowBattery = 0x80,
    TopbarWarningSeriousLowBattery = 0x100,
    TopbarWarningCompassError = 0x200,
    TopbarWarningAircraftWarmingUp = 0x400,
    TopbarWarningGoHomeFailed = 0x800,
    TopbarWarningGoingHome = 0x1000,
    TopbarWarningLanding = 0x2000,
    TopbarWarningSeriousLowVoltage = 0x4000,
    TopbarWarningSmartLowBattery = 0x8000,
    TopbarWarningFailsafe = 0x10000,
    TopbarWarningBatteryBroken = 0x20000,
    TopbarWarningBatteryOverCurrent = 0x40000,
    TopbarWarningBatteryOverTemperature = 0x80000,
    TopbarWarningBatteryLowTemperature = 0x100000,
    TopbarWarningFirmwareNoMatch = 0x200000,
    TopbarWarningMCReadSDMode = 0x400000,
    TopbarWarningIMUNeedCalibration = 0x800000,
    TopbarWarningMCDataError = 0x1000000,
};

// Bits to set and bits to clear; a bit in neither stays as it is. The flight
// screen's rules answer with these (ZYRTipsManager::applyTopbarBits).
struct ZYRTopbarBits {
    uint32_t set = 0;
    uint32_t clear = 0;

    // Decides one bit: set when `on`, else cleared.
    ZYRTopbarBits& assign(uint32_t bit, bool on) {
        (on ? set : clear) |= bit;
        (on ? clear : set) &= ~bit;
        return *this;
    }
    ZYRTopbarBits& setBit(uint32_t bit) { return assign(bit, true); }
    ZYRTopbarBits& clearBit(uint32_t bit) { return assign(bit, false); }
    bool operator==(const ZYRTopbarBits&) const = default;
};

// The colour state of the warning line.
enum TopbarWarningColor : uint32_t {
    TopbarWarningColorRed = 1,
    TopbarWarningColorGreen = 2,
    TopbarWarningColorYellow = 3,
    TopbarWarningColorGray = 4,
};

// The warning line of the top status bar (ZYROsdTopBarView implements it).
// A text that is absent (nil) shows as an empty line.
class ZYRTopbarWarningDisplay {
public:
    virtual ~ZYRTopbarWarningDisplay();
    virtual void updateOsdWarningWithText(const std::optional<std::string>& text,
                                          const std::optional<std::string>& secondText, uint32_t warningState,
                                          bool blink) = 0;
    // The short form, without a second text.
    void updateOsdWarningWithText(const std::optional<std::string>& text, uint32_t warningState, bool blink) {
        updateOsdWarningWithText(text, std::nullopt, warningState, blink);
    }
};

// The flight screen's on-screen display as the tips centre reaches it
// (the hub's status bar implements it): its top bar, absent until it is built.
class ZYRTopbarWarningHost {
public:
    virtual ~ZYRTopbarWarningHost();
    virtual std::shared_ptr<ZYRTopbarWarningDisplay> osdTopBarView() const = 0;
};
