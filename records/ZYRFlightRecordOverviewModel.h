#pragma once
// The flight totals of one aircraft (entry 0 of the reader's list: of all).

#include <cstdint>
#include <optional>
#include <string>

struct ZYRFlightRecordOverviewModel {
    std::optional<std::string> aircraftName;  // entry 0: the account's display name
    std::optional<std::string> boardNum;      // the key of the entry
    std::int8_t droneType = 0;
    long totalTime = 0;  // 0.1 s
    float totalDistance = 0;
    int flightTimes = 0;
    double longitude = 0, latitude = 0;  // degrees
    std::optional<std::string> subThoroughfare, thoroughfare, locality, administrativeArea;
    std::int64_t lastTimeStamp = 0;
    int version = 0;
};
