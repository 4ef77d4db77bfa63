#pragma once
// Who holds a local TCP port's connection: the processes with an
// established connection to 127.0.0.1:port, read from /proc. Lets the
// emulator say which peer keeps the application's one-client USB port.

#include <string>
#include <sys/types.h>
#include <vector>

namespace emulator {

struct PortHolder {
    pid_t pid = 0;
    std::string name;  // its command name
};

// Every process, as far as /proc lets us see, with a connection to the
// port other than the socket ownFd (-1: none excluded).
std::vector<PortHolder> localHoldersOf(int port, int ownFd);
// "pid 4242 (zyr-emulator)", several joined by ", "; "an unknown peer" when none is seen.
std::string describeHolders(const std::vector<PortHolder>& holders);

}  // namespace emulator
