/*
 * Completes two simulator requests after the base initialisation: the ping gets no retries and a
 * 1.0 s interval, the parameter request a body byte of 1.
 */
#include "protocol/commands/ZYRSimulatorCommands.h"

void ZYRSimulatorPingPack::initRequest() {
    ZYRCommandPack::initRequest();
    setRetryTime(0);
    setRetryInterval(1.0);
}

void ZYRSimulatorRequestMCParamsPack::initRequest() {
    ZYRCommandPack::initRequest();
    setU8At(0, 1);
}
