#pragma once
// What the recording observers of the displayer tests share: the calls in
// order, and how many came off the main thread.

#include <string>
#include <utility>
#include <vector>

#include "fnd/RunLoop.h"

class VECallLog {
public:
    using Log = std::vector<std::string>;

    // The calls so far, emptied.
    Log take() { return std::exchange(calls, {}); }

    Log calls;
    int offMain = 0;

protected:
    void note(std::string call) {
        if (!fnd::RunLoop::isMainThread()) ++offMain;
        calls.push_back(std::move(call));
    }
};
