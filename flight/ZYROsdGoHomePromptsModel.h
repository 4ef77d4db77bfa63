#pragma once
// What the go-home prompts decide, without a view: when the video-lost
// countdown starts and stops, what each of its seconds does, and whether
// the flight controller's low-battery count asks for its alert. It keeps the
// last OSD and energy records since its creation or the flight controller's
// going (reset).

#include <optional>

#include "protocol/commands/ZYRMCRecords.h"

class ZYROsdGoHomePromptsModel {
public:
    // The countdown's length and the count at which its alert shows.
    static constexpr unsigned kCountdownSeconds = 10;
    static constexpr unsigned kAlertSeconds = 5;

    enum class PictureAction { None, StartCountdown, StopCountdown };
    // The live picture's event (0 lost, 1 back): lost with the motors up and
    // not going home starts the countdown; back stops it unless its alert shows.
    static PictureAction pictureEvent(unsigned event, const ZYROsdStruct* osd, bool countdownAlertShowing);

    // One second of the countdown.
    struct Tick {
        bool stopOnly = false;    // nothing left to count: it only stops
        unsigned count = 0;       // the seconds left after this one
        bool showAlert = false;   // the alert shows now (with its voice)
        bool needsAlert = false;  // from here on it stops when its alert is not the one shown
        bool goHome = false;      // the last second: go home
    };
    void startCountdown() { count_ = kCountdownSeconds; }
    Tick tick();
    unsigned count() const { return count_; }

    void takeOsd(const ZYROsdStruct& r) { lastOsd_ = r; }
    void takeEnergy(const PushedBatteryData& r) { lastEnergy_ = r; }
    void reset();
    // The flight controller's count while it counts down to going home for the battery; none otherwise.
    std::optional<unsigned> lowBatteryCount() const;

    const std::optional<ZYROsdStruct>& lastOsd() const { return lastOsd_; }
    const std::optional<PushedBatteryData>& lastEnergy() const { return lastEnergy_; }

private:
    unsigned count_ = 0;
    std::optional<ZYROsdStruct> lastOsd_;
    std::optional<PushedBatteryData> lastEnergy_;
};
