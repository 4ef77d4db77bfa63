#pragma once
// Plain diagnostic lines to the console (stderr), as the links, the packet
// engine and the video pipeline write them. Not the log centre.

#include <string_view>

#include "fnd/Format.h"

namespace fnd {

void consoleWrite(std::string_view line);
// Tests silence the console; ZYR_CONSOLE=1 turns it back on.
void setConsoleEnabled(bool enabled);
bool consoleEnabled();

template <class... Args>
void consoleLog(std::string_view fmt, Args&&... args) {
    if (consoleEnabled()) consoleWrite(fnd::format(fmt, std::forward<Args>(args)...));
}

}  // namespace fnd
