// The emulated aircraft takes typed lines and the application's home point
// bodies: any line must answer a line, any body a result, and no sequence
// of them may leave the model with a height below the ground or a value that
// is not a number. The input is lines; a line starting with "#" is sent as a
// home point body (its bytes after the "#") in a frame with a good check;
// "!gohome" and "!stop" are the ground radio's go-home and stop commands.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "tools/emulator/protocol/EmulatorFlight.h"
#include "tools/emulator/protocol/EmulatorProtocolDevice.h"

namespace {

void checkModel(const emulator::AircraftModel& m) {
    for (double v : {m.latitude, m.longitude, m.homeLatitude, m.homeLongitude, m.height, m.speedNorth, m.speedEast,
                     m.speedDown, m.pitch, m.roll, m.yaw, m.pilotLatitude, m.pilotLongitude})
        if (!std::isfinite(v)) std::abort();
    if (m.height < 0 || m.batteryPercent < 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto device = std::make_shared<emulator::EmulatorProtocolDevice>();
    std::size_t replies = 0;
    device->setOutput([&replies](const fnd::Data&) { ++replies; });
    emulator::EmulatorFlightCommands commands(device->flight());
    std::string_view input(reinterpret_cast<const char*>(data), size);
    int lines = 0;
    while (!input.empty() && lines++ < 64) {
        const auto end = std::min(input.find('\n'), input.size());
        const std::string_view line = input.substr(0, end);
        input.remove_prefix(std::min(end + 1, input.size()));
        if (!line.empty() && line[0] == '#') {
            PackExtHeader ext;
            ext.sender = PackDevice::make(2, 0);
            ext.receiver = PackDevice::make(3, 0);
            ext.setIsNeedRes(2);
            ext.cmdSet = 3;
            ext.cmdID = 49;
            const auto body = line.substr(1, 200);  // a frame holds no more
            const std::size_t before = replies;
            device->commandBytesFromApp(emulator::EmulatorProtocolDevice::encodeFrame(
                ext, nullptr, fnd::ByteView(reinterpret_cast<const std::uint8_t*>(body.data()), body.size())).view());
            if (replies != before + 1) std::abort();  // every request is answered once
        } else if (line == "!gohome") {
            device->flight().goHome();
        } else if (line == "!stop") {
            device->flight().stopGoHome();
        } else if (auto answer = commands.perform(line); answer && answer->empty()) {
            std::abort();  // a command of its own always says something
        }
        // A few model steps, as the device's push timer takes them.
        device->updateModel([&device](emulator::AircraftModel& m) {
            for (int i = 0; i < 20; ++i) {
                device->flight().control(m, 0.1);
                m.step(0.1);
            }
            checkModel(m);
        });
    }
    return 0;
}
