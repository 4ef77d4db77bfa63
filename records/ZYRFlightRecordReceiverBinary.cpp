#include "records/ZYRFlightRecordReceiverBinary.h"

#include "fnd/Singleton.h"
#include "fnd/ThreadCheck.h"

std::shared_ptr<ZYRFlightRecordReceiverBinary> ZYRFlightRecordReceiverBinary::sharedInstance() {
    return fnd::singleton<ZYRFlightRecordReceiverBinary>();
}

ZYRFlightRecordReceiverBinary::ZYRFlightRecordReceiverBinary() = default;

ZYRFlightRecordReceiverBinary::~ZYRFlightRecordReceiverBinary() = default;

void ZYRFlightRecordReceiverBinary::setSimulatorIsOn(bool on) {
    ZYR_ASSERT_MAIN_THREAD();
    simulatorIsOn_ = on;
}

void ZYRFlightRecordReceiverBinary::setSimulatorHeight(float metres) {
    ZYR_ASSERT_MAIN_THREAD();
    simulatorHeight_ = metres;
}

void ZYRFlightRecordReceiverBinary::setSimulatorSpeeds(float horizontal, float vertical) {
    ZYR_ASSERT_MAIN_THREAD();
    simulatorHorizontalSpeed_ = horizontal;
    simulatorVerticalSpeed_ = vertical;
}

void ZYRFlightRecordReceiverBinary::setSimulatorYawAngleOppositeDrone(float degrees) {
    ZYR_ASSERT_MAIN_THREAD();
    simulatorYawAngleOppositeDrone_ = degrees;
}

void ZYRFlightRecordReceiverBinary::setRcLocation(std::optional<geo::Location> location) {
    ZYR_ASSERT_MAIN_THREAD();
    rcLocation_ = std::move(location);
}
