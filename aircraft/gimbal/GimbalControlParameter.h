#pragma once
// The control record of one gimbal axis, passed by value between the
// attitude controllers and their hooks, and the attitude their delegate is
// told of.

#include <cstdint>

struct GimbalControlParameter {
    std::int8_t ptzControlValid = 0;    // 1: the axis is commanded
    std::int32_t ptzAngle = 0;          // speed mode: the speed; angle mode: 0…900 (0.1 degree)
    std::int32_t ptzDirection = 0;      // speed mode: 0 or 1
    std::int32_t ptzControlMode = 0;    // 0 speed, 1 angle
    bool operator==(const GimbalControlParameter&) const = default;
};

// An angle or reference that has no value yet.
inline constexpr std::int32_t kGimbalNoValue = -999;

struct GimbalAttitude {
    std::int32_t pitch = 0, roll = 0, yaw = 0;
    bool operator==(const GimbalAttitude&) const = default;
};
