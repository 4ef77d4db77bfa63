// The flight status rules of the on-screen display hub: the OSD push, the
// low-frequency push, the landing gear, the flight controller's sensor word
// and the fly-limit state.
#include "flight/ZYROsdController.h"

void ZYROsdController::onOsdPush(const ZYROsdStruct& r) { (void)r; }
void ZYROsdController::onLowFreqOsdPush(const OsdHomeData& h) { (void)h; }
void ZYROsdController::onTripodState(const TripodStateData& t) { (void)t; }
void ZYROsdController::onCommonPushStatus(uint32_t word, uint8_t senderType) {
    (void)word;
    (void)senderType;
}
void ZYROsdController::updateFlightLimitState() {}
int ZYROsdController::osdVersion() const { return -1; }
