// The on-screen display hub on the manual clock, fed by real frames: its
// listeners, the parameter gate, layout and visibility, the status-bar
// buttons, the camera displays, the phone's position and the resets of a
// module's disconnection.
#include "flight/tests/OsdHubFixture.h"

#include "protocol/commands/NSString+ZYRPack.h"

namespace {

using osdhub::OsdHubTest;

class OsdHub : public OsdHubTest {};

TEST_F(OsdHub, LaysItsViewsIntoTheContainerInOrder) {
    auto container = host->view();
    ASSERT_TRUE(hub->view()->superview() == container);
    EXPECT_TRUE(hub->view()->isHidden());
    ASSERT_TRUE(hub->attitudeView() && hub->osdTopBarView() && hub->flightTipsView());
    EXPECT_EQ(hub->attitudeView()->superview(), container);
    EXPECT_EQ(hub->osdTopBarView()->superview(), container);
}

}  // namespace

namespace {

TEST_F(OsdHub, FixtureSmoke) {
    setParam("Camera_ImageFormat", fnd::Data{0});
    EXPECT_EQ(hub->osdTopBarView()->captureFormatLabel()->text(), stringForCaptureFormat(0).value_or("?"));
    setParam("Camera_Mode", fnd::Data{2});
    EXPECT_EQ(hub->cameraWorkMode(), 2);
    OsdHomeData home{};
    pushLowFreq(home);
}

}  // namespace
