/*
 * Checks that the shared flight state is one instance that starts with the simulator off, zero
 * readings and no phone location, returns what its setters stored, and is back at those initial
 * values once the test application has been reset.
 */
#include "records/ZYRFlightRecordReceiverBinary.h"

#include <gtest/gtest.h>

#include "fnd/testing/Testing.h"

namespace {

class SharedFlightState : public fnd::testing::AppTest {};

TEST_F(SharedFlightState, StartsQuietAndKeepsWhatIsSet) {
    auto state = ZYRFlightRecordReceiverBinary::sharedInstance();
    EXPECT_EQ(state, ZYRFlightRecordReceiverBinary::sharedInstance());
    EXPECT_FALSE(state->simulatorIsOn());
    EXPECT_EQ(state->simulatorHeight(), 0.0f);
    EXPECT_EQ(state->simulatorYawAngleOppositeDrone(), 0.0f);
    EXPECT_FALSE(state->rcLocation());  // none until the phone reports one
    EXPECT_FALSE(state->everyMotor());
    EXPECT_FALSE(state->motorflag());
    EXPECT_EQ(state->recordLineCount(), 0);

    state->setSimulatorIsOn(true);
    state->setSimulatorHeight(12.5f);
    state->setSimulatorYawAngleOppositeDrone(-30.0f);
    geo::Location phone;
    phone.coordinate = {22.54, 113.95};
    state->setRcLocation(phone);
    // Stops the test here if the location is empty, because the next lines dereference it.
    ASSERT_TRUE(state->rcLocation());
    EXPECT_DOUBLE_EQ(state->rcLocation()->coordinate.latitude, 22.54);
    EXPECT_DOUBLE_EQ(state->rcLocation()->coordinate.longitude, 113.95);
    EXPECT_TRUE(state->simulatorIsOn());
    EXPECT_EQ(state->simulatorHeight(), 12.5f);

    // Never saved: a new process (a fresh registry) starts from the initial values.
    fnd::testing::resetApplication();
    // Fetched again because `state` was obtained before the reset and could not show what the new
    // registry starts with.
    auto fresh = ZYRFlightRecordReceiverBinary::sharedInstance();
    EXPECT_FALSE(fresh->simulatorIsOn());
    EXPECT_FALSE(fresh->rcLocation());
}

}  // namespace
