#pragma once
// The flight controller's built-in flight simulator: heartbeat, aircraft
// type, start and stop of the simulated flight, and its pushes.

#include <cstdint>
#include <memory>

#include "protocol/commands/ZYRCommandPack.h"
#include "protocol/commands/ZYRSimulatorPack.h"
#include "protocol/commands/ZYRSimulatorRecords.h"

// Heartbeat both ways; as a request: no retry, 1.0 s, zero body.
class ZYRSimulatorPingPack : public ZYRCommandPack<ZYRSimulatorPack, SimulatorPingBody, SimulatorPingBody> {
    ZYR_COMMAND(ZYRSimulatorPingPack, ZYRSimulatorPack, 1)
public:
    void initRequest() override;
    // 1 until the first exchange succeeded.
    void setFirstPing(bool first) { setU8At(1, first ? 1 : 0); }
};

// Body byte 1; the reply's byte 0 is the aircraft type.
class ZYRSimulatorRequestMCParamsPack : public ZYRCommandPack<ZYRSimulatorPack, std::uint8_t, std::uint8_t> {
    ZYR_COMMAND(ZYRSimulatorRequestMCParamsPack, ZYRSimulatorPack, 2)
public:
    void initRequest() override;
    std::uint8_t aircraftType() const { return u8At(0); }
};

// From the device: the aircraft type.
class ZYRSimulatorResponseMCParamsPack : public ZYRCommandPack<ZYRSimulatorPack, ZYRNoBody, std::uint8_t> {
    ZYR_COMMAND(ZYRSimulatorResponseMCParamsPack, ZYRSimulatorPack, 3)
public:
    std::uint8_t aircraftType() const { return u8At(0); }
};

// Start and stop of the simulated flight; from the device, byte 0 of the
// 24-byte reply is the simulator state (5 motors stopped, 3 ready).
class ZYRSimulatorFlightParamsPack : public ZYRCommandPack<ZYRSimulatorPack, SimulatorFlightParams, SimulatorFlightParamsReply> {
    ZYR_COMMAND(ZYRSimulatorFlightParamsPack, ZYRSimulatorPack, 4)
public:
    void request_startSimlulatorFlight() { setU8At(0, 0); }
    void request_endSimlulatorFlight() { setU8At(0, 2); }
    void request_pauseSimlulatorFlight() {}
    void request_realRC() { edit([](SimulatorFlightParams& p) { p.setUseRealRC(true); }); }
    void request_virtualRC() { edit([](SimulatorFlightParams& p) { p.setUseRealRC(false); }); }
    void request_modeSourceFromMC() { edit([](SimulatorFlightParams& p) { p.setModeFromMobile(false); }); }
    void request_modeSourceFromMobilePC() { edit([](SimulatorFlightParams& p) { p.setModeFromMobile(true); }); }
    void request_setFreq(std::uint8_t frequency) { edit([=](SimulatorFlightParams& p) { p.pushFrequency = frequency; }); }
    void request_setGPSNum(std::uint8_t count) { edit([=](SimulatorFlightParams& p) { p.simGpsNum = count; }); }
    void request_setStartLocation(double value, double longitude, double latitude) {
        edit([=](SimulatorFlightParams& p) {
            p.startValue = value;
            p.startLongitude = longitude;
            p.startLatitude = latitude;
        });
    }
    void request_receiveAllStatusData() { edit([](SimulatorFlightParams& p) { p.statusSelection |= kSimulatorAllStatusSelection; }); }
    void request_receiveLeastStatusData() {
        edit([](SimulatorFlightParams& p) {
            p.statusSelection = (p.statusSelection & ~kSimulatorAllStatusSelection) | kSimulatorLeastStatusSelection;
        });
    }
    std::uint8_t simulatorState() const { return u8At(0); }

private:
    template <class F>
    void edit(F&& change) {
        if (SimulatorFlightParams* p = requestBody()) change(*p);
    }
};

// Eight u16 channel values.
class ZYRSimulatorRCPushChannelParamsPack : public ZYRCommandPack<ZYRSimulatorPack, SimulatorRCChannels> {
    ZYR_COMMAND(ZYRSimulatorRCPushChannelParamsPack, ZYRSimulatorPack, 5)
};

// SimulatorFlightStatus: a status byte, the motor byte, one f32 per selected field.
class ZYRSimulatorFlightStatusPushParamsPack : public ZYRCommandPack<ZYRSimulatorPack, ZYRNoBody, ZYRNoBody, ZYRCommandVariable> {
    ZYR_COMMAND(ZYRSimulatorFlightStatusPushParamsPack, ZYRSimulatorPack, 6)
public:
    SimulatorFlightStatus status(std::uint32_t selection) const {
        return SimulatorFlightStatus::read(body(), static_cast<std::size_t>(bodyLength() > 0 ? bodyLength() : 0), selection);
    }
};
