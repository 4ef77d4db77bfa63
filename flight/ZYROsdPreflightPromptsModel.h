#pragma once
// What the pre-flight prompts decide, without a view: when the check list
// opens by itself and when it marks the IMU ready (two application-wide
// flags: the warm-up one, which the flight controller's going sets, and the
// first look), the beginner alert once per connection, and the compass
// calibration's step.

#include <optional>

#include "protocol/commands/ZYRMCRecords.h"

class ZYROsdPreflightPromptsModel {
public:
    // The two flags of the automatic check-list opening, shared by every
    // flight screen for the life of the application.
    static bool sCheckListWarmUp;
    static bool sCheckListFirstLook;

    // What an OSD push does to the check list, in this order.
    struct CheckList {
        bool show = false;       // motors off while the IMU warms up (once until it is warm)
        bool markReady = false;  // the IMU is warm
        bool showFirst = false;  // the first look with the motors off
    };
    CheckList takeOsd(const ZYROsdStruct& r);
    // The beginner alert shows now: beginner mode with a home point, not in an
    // attitude mode, once per connection of the flight controller.
    bool takeHome(const OsdHomeData& h);
    // The compass calibration's alert: closed, or at a step; Keep shows the step it shows.
    enum class Compass { Close, First, Second, Failed, Keep };
    static Compass compassStep(const OsdHomeData& h);
    // The flight controller went away.
    void reset();

    bool alreadyShowNoviceTips() const { return alreadyShowNoviceTips_; }
    const std::optional<ZYROsdStruct>& lastOsd() const { return lastOsd_; }

private:
    std::optional<ZYROsdStruct> lastOsd_;
    bool alreadyShowNoviceTips_ = false;
};
