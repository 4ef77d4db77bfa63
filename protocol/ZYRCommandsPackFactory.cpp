#include "protocol/ZYRPackFactory.h"

// With the command sets in the build, the command table defines
// ZYRCommandsPackFactory() itself; without them no frame of version 1 is typed.
#ifndef ZYR_HAVE_COMMANDS
std::shared_ptr<ZYRPackFactory> ZYRCommandsPackFactory() { return nullptr; }
#endif
