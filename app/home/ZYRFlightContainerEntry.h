#pragma once
// What the home screen asks of the flight screen's container. The home screen
// makes the container from its "Main_*" storyboard by class name (the flight
// screen lies above the app shell, so the home screen cannot include it) and
// reaches it through this interface, which the container adopts.

#include <functional>

class ZYRFlightContainerEntry {
public:
    virtual ~ZYRFlightContainerEntry() = default;
    // Run when the pilot asks for the album from the flight screen.
    virtual void setShowAlbumBlock(std::function<void()> block) = 0;
    // 0: the live view full screen; 1: the ground station full screen (no animation).
    virtual void switchToType(unsigned type) = 0;
};
