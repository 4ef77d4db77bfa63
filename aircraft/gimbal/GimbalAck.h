#pragma once
// The gimbal's acknowledgement as the attitude controllers' and pads'
// handlers take it. Nothing in the system builds one yet: whoever reads the
// gimbal's answers hands it to those handlers.

#include <cstdint>
#include <optional>

#include "fnd/Data.h"

struct GimbalAck {
    std::int32_t cmd = 0;              // command id
    std::int32_t ccode = 0;            // completion code, 0 success
    std::optional<fnd::Data> data;     // none: no data
    std::int32_t len = 0;              // the data's length as the gimbal gives it
};
