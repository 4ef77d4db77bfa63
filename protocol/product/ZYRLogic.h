#pragma once
// The empty base of the application's logic singletons (flight controller,
// gimbal, remote controller, radio, playback).

class ZYRLogic {
public:
    virtual ~ZYRLogic() = default;

protected:
    ZYRLogic() = default;
    ZYRLogic(const ZYRLogic&) = delete;
    ZYRLogic& operator=(const ZYRLogic&) = delete;
};
