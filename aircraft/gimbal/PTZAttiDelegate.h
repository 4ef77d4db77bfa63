#pragma once
// What an attitude controller tells its owner: its loops' starts and ends
// and the attitude the gimbal acknowledged. Called on the thread that
// started or stopped the loop, or the one that handed in the acknowledgement.

#include "aircraft/gimbal/GimbalControlParameter.h"

class GimbalController;

class PTZAttiDelegate {
public:
    virtual ~PTZAttiDelegate() = default;
    virtual void attiControllerDidStartVelocityControl(GimbalController& controller) { (void)controller; }
    virtual void attiControllerDidEndVelocityControl(GimbalController& controller) { (void)controller; }
    virtual void attiControllerDidStartSensorControl(GimbalController& controller) { (void)controller; }
    virtual void attiControllerDidEndSensorControl(GimbalController& controller) { (void)controller; }
    virtual void attiControllerDidUpdateAttitude(GimbalController& controller, GimbalAttitude attitude) {
        (void)controller;
        (void)attitude;
    }
};
