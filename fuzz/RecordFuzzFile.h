#pragma once
// The record file the record fuzz targets write each input to: one name in
// a container of the process's own (a temporary folder).
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fnd/Container.h"
#include "records/FlightRecordFile.h"

inline constexpr const char* kFuzzRecordName = "2015-06-01_[10-00-00]";

inline const std::string& fuzzRecordPath() {
    static const std::string path = [] {
        std::string dir = "/tmp/fuzz-record-XXXXXX";
        if (!mkdtemp(dir.data())) std::abort();
        fnd::container::setHome(dir);
        return flightRecordPath(kFuzzRecordName);
    }();
    return path;
}
