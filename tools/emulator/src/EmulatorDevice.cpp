/*
 * Writes one console line per chunk received, giving its size and whether it came as command or
 * video bytes; the content is dropped.
 */
#include "tools/emulator/src/EmulatorDevice.h"

#include "fnd/Console.h"

namespace emulator {

void LoggingDevice::commandBytesFromApp(fnd::ByteView bytes) {
    fnd::consoleLog("emulator: %d command bytes from the app", static_cast<int>(bytes.size()));
}

void LoggingDevice::videoBytesFromApp(fnd::ByteView bytes) {
    fnd::consoleLog("emulator: %d video-link bytes from the app", static_cast<int>(bytes.size()));
}

}  // namespace emulator
