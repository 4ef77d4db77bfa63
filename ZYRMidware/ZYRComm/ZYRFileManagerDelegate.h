#pragma once
// Input of the replay stream (framed records of a recorded capture). Called
// on the thread that reads the recording.

#include <cstdint>

class ZYRFileManagerDelegate {
public:
    virtual ~ZYRFileManagerDelegate() = default;
    virtual void receiveFileData(const std::uint8_t* bytes, int length) = 0;
};
