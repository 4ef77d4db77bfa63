#pragma once
// One field of the emulator's `state` line by its dotted path
// ("playback.zoom"), as JSON; "(no state)" when the line is not JSON.

#include <algorithm>
#include <string>

#include "fnd/PropertyList.h"
#include "fnd/Value.h"

namespace emulator::testing {

inline std::string stateField(const std::string& stateLine, const std::string& path) {
    auto state = fnd::json::parse(stateLine);
    if (!state) return "(no state)";
    fnd::Value v = *state;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto dot = std::min(path.find('.', start), path.size());
        v = fnd::Value(v[path.substr(start, dot - start)]);
        start = dot + 1;
    }
    return fnd::json::serialize(v);
}

}  // namespace emulator::testing
