/*
 * Feeds made-up aircraft statuses, motor commands and gear states to the simulator scene and
 * checks the poses, visibility and animation weights that come out. The fixture builds the scene,
 * hangs it in a layer and opens that; a status is handed over first and its effect is read after a
 * frame has been stepped. Time moves only when a test advances the manual clock, so delays and
 * animations are measured in whole frames. The last test leaves the fixture aside and drives the
 * layer that hosts the scene, from before it has one until it is ended.
 */
#include <gtest/gtest.h>

#include <memory>

#include "fnd/Clock.h"
#include "fnd/RunLoop.h"
#include "map/simulator/ZYRFlySimulatorWorldLayer.h"
#include "map/simulator/ZYRFlySimulatorWorldScene.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "scene/Animation.h"
#include "scene/Layer.h"

// The simulator scene's poses, frame by frame on the manual clock (no pixels).
namespace {

class SimulatorWorldScene : public ::testing::Test {
protected:
    // The scene is read only after its background work is done, since the tests look at its nodes
    // straight away, some before the first frame.
    void SetUp() override {
        scene_ = std::make_shared<ZYRFlySimulatorWorldScene>();
        layer_ = std::make_shared<scene::Layer>(scene_);
        layer_->scheduleUpdate();
        layer_->open();
        scene_->waitForBackgroundWork();
    }

    // One status: position (x, height, z) and attitude in degrees.
    void status(float x, float height, float z, float yaw = 0, int gimbalYaw = 0, int mode = 1, float pitch = 0,
                float roll = 0) {
        // The braces zero the array, so entries a test does not name are 0 and not leftovers. The
        // gimbal yaw travels beside the array, as an integer in tenths of a degree: 450 means 45
        // degrees.
        ZYRSimulatorStatusValues v{};
        v[SimulatorStatusRoll] = roll;
        v[SimulatorStatusPitch] = pitch;
        v[SimulatorStatusYaw] = yaw;
        v[SimulatorStatusX] = x;
        v[SimulatorStatusY] = height;
        v[SimulatorStatusZ] = z;
        scene_->updateSceneDronePosition(v, gimbalYaw, 0, mode);
    }
    // Frames of 1/30 s: the clock moves (timers of the main queue fire) and
    // the scene steps.
    void frames(int n) {
        // The clock goes first, so a timer that falls due acts before the scene steps in the same
        // frame. The step is rounded up on purpose of the sums below: 30 frames make 1,000,020
        // microseconds, just past a second, while 29 stay short of it.
        for (int i = 0; i < n; ++i) {
            clock_->advance(33'334);
            layer_->update(0.033334);
        }
    }
    float weight(unsigned track) { return scene_->droneNode()->animation()->blendingWeight(track); }
    // The order follows the gear's cycle: standing down, lowering, standing up, raising. A settled
    // or moving gear has weight 1 on one track and 0 on the other three.
    void expectGearWeights(float down, float upToDown, float up, float downToUp) {
        EXPECT_FLOAT_EQ(weight(scene_->trackDown()), down);
        EXPECT_FLOAT_EQ(weight(scene_->trackUpToDown()), upToDown);
        EXPECT_FLOAT_EQ(weight(scene_->trackUp()), up);
        EXPECT_FLOAT_EQ(weight(scene_->trackDownToUp()), downToUp);
    }
    float gimbalYaw() { return scene_->gimbal()->rotation().y; }
    // The receiver is one instance for the whole process, so its yaw outlives a test. Read it only
    // after the same test has sent a status.
    float sharedYaw() { return ZYRFlightRecordReceiverBinary::sharedInstance()->simulatorYawAngleOppositeDrone(); }

    // Declared first and therefore destroyed last: the scene and the layer still have the manual
    // clock while they go away.
    fnd::ScopedManualClock clock_;
    std::shared_ptr<ZYRFlySimulatorWorldScene> scene_;
    std::shared_ptr<scene::Layer> layer_;
};

void expectAt(scene::Vec3 got, scene::Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-4);
    EXPECT_NEAR(got.y, want.y, 1e-4);
    EXPECT_NEAR(got.z, want.z, 1e-4);
}

TEST_F(SimulatorWorldScene, TheAircraftStandsOnThePadAndFollowsTheStatus) {
    expectAt(scene_->droneNode()->location(), {13, -2, 0});  // before any frame
    expectAt(scene_->droneNodeShadow()->location(), {13, -2, 0});
    frames(1);
    expectAt(scene_->droneNode()->location(), {13, -2, 0});
    expectAt(scene_->droneNode()->rotation(), {0, 90, 0});
    EXPECT_EQ(scene_->camWorld()->target(), scene_->droneNode());
    EXPECT_EQ(scene_->ground()->opacity(), 0);
    EXPECT_TRUE(scene_->droneNodeShadow()->shouldCastShadowsWhenInvisible());
    EXPECT_FALSE(scene_->droneNodeShadow()->visible());
    // Four tracks, all without weight, and no track 0.
    EXPECT_FALSE(scene_->droneNode()->animation()->hasTrack(0));
    expectGearWeights(0, 0, 0, 0);

    // A status of zeros is the pad itself. Positions are offsets from (13, -2, 0) and the yaw is
    // an offset from 90, so nothing may move here.
    status(0, 0, 0);
    frames(1);
    expectAt(scene_->droneNode()->location(), {13, -2, 0});
    expectAt(scene_->droneNode()->rotation(), {0, 90, 0});

    // Traced: x 13 + 2 = 15, height -2 + 10 = 8, z 0 - 3 = -3, yaw 90 + 30 = 120. Pitch and roll
    // pass unchanged. The ground follows in x and z only and keeps its height of -2.4.
    status(2, 10, -3, 30, 0, 1, 5, -4);
    frames(1);
    expectAt(scene_->droneNode()->location(), {15, 8, -3});
    expectAt(scene_->droneNode()->rotation(), {5, 120, -4});
    expectAt(scene_->droneNodeShadow()->location(), {15, 8, -3});
    expectAt(scene_->ground()->location(), {15, -2.4f, -3});
    // The camera stays where it is and looks at the aircraft.
    expectAt(scene_->camWorld()->location(), {11, -1, 0});
    expectAt(scene_->camWorld()->targetLocation(), {15, 8, -3});
}

TEST_F(SimulatorWorldScene, PropellersShowBladesNearTheGroundAndTheCameraAndDiscsElsewhere) {
    EXPECT_EQ(scene_->fanState(), 2);
    scene_->sceneMotorUp();
    struct Case {
        const char* what;
        float x, height, z;
        int fanState;
    };
    // The rows run in order, each from the state the one before left. They alternate between discs
    // (1) and blades (2), so every row has to cause a switch. The scene height is the status
    // height less 2: 0.1 gives -1.9.
    const Case cases[] = {
        {"aloft over the pad: (13, 1, 0)", 0, 3, 0, 1},
        {"close to the camera: (0, -1, 0)", -13, 1, 0, 2},
        {"aloft again", 0, 3, 0, 1},
        {"just above the ground: (13, -1.9, 0)", 0, 0.1f, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        status(c.x, c.height, c.z);
        frames(1);
        EXPECT_EQ(scene_->fanState(), c.fanState);
        const bool discs = c.fanState == 1;
        for (int n = 1; n <= 4; ++n) {
            EXPECT_EQ(scene_->fan(n)->visible(), !discs);
            EXPECT_EQ(scene_->wingFast(n)->visible(), discs);
            EXPECT_EQ(scene_->wingFastBack(n)->visible(), discs);
            // The invisible shadow casters follow the blades, so a propeller shown as a disc casts
            // no blade shadow.
            EXPECT_EQ(scene_->fanShadow(n)->shouldCastShadowsWhenInvisible(), !discs);
        }
    }
    // The planes follow their propellers, turned to face up and down.
    const scene::Vec3 fan = scene_->fan(1)->location(), turn = scene_->fan(1)->rotation();
    expectAt(scene_->wingFast(1)->location(), fan);
    EXPECT_NEAR(scene_->wingFast(1)->rotation().x, turn.x - 90, 1e-4);
    EXPECT_NEAR(scene_->wingFastBack(1)->rotation().x, turn.x + 90, 1e-4);
    expectAt(scene_->fanFlatShadow(1)->location(), {fan.x, fan.y - 0.05f, fan.z});
}

TEST_F(SimulatorWorldScene, GimbalYawIsTruncatedToWholeDegreesAndSharedInModesOneAndTwo) {
    struct Case {
        int gimbalYaw, mode;
        float yaw;
    };
    // Tenths are cut towards zero, not rounded: 19 gives 1, -15 gives -1 and -1234 gives -123. The
    // aircraft's own yaw of 40 must not show up in the result.
    const Case cases[] = {{15, 1, 1}, {-15, 1, -1}, {19, 2, 1}, {-1234, 1, -123}};
    for (const Case& c : cases) {
        status(0, 0, 0, 40, c.gimbalYaw, c.mode, 10, 0);
        frames(1);
        EXPECT_FLOAT_EQ(gimbalYaw(), c.yaw) << c.gimbalYaw;
        EXPECT_FLOAT_EQ(sharedYaw(), c.yaw) << c.gimbalYaw;
    }
    // Mode 2 keeps the gimbal level in roll; mode 3 leaves it alone.
    status(0, 0, 0, 0, 0, 2, 0, 8);
    frames(1);
    EXPECT_FLOAT_EQ(scene_->gimbal()->rotation().z, 0);
    const scene::Vec3 before = scene_->gimbal()->rotation();
    // 900 would be 90 degrees in the other modes, so an unchanged rotation shows that the value
    // was not applied.
    status(0, 0, 0, 0, 900, 3);
    frames(1);
    expectAt(scene_->gimbal()->rotation(), before);
}

TEST_F(SimulatorWorldScene, ModeZeroTurnsTheShortWayAndStopsAt330) {
    status(0, 0, 0, 0, 1700, 0);
    frames(1);
    EXPECT_FLOAT_EQ(gimbalYaw(), 170);
    // 170 to -175 is a 15-degree turn, not 345 back.
    status(0, 0, 0, 0, -1750, 0);
    frames(1);
    EXPECT_FLOAT_EQ(sharedYaw(), -175);  // stored before the unwrapping
    EXPECT_FLOAT_EQ(gimbalYaw(), 185);
    // -175 + 360 = 185. The added turn is kept and goes on top of the following values too.
    EXPECT_FLOAT_EQ(scene_->gimbalCompensatoryYawNotFollow(), 360);
    // On round to 330 and no further.
    for (int g : {-1350, -900, -500, -200}) {
        status(0, 0, 0, 0, g, 0);
        frames(1);
    }
    EXPECT_FLOAT_EQ(gimbalYaw(), 330);
    // The other way round, to -330.
    scene_->sceneResetSimulatorGimbal();
    for (int g : {0, -1000, -2000, -3000, -3400}) {
        status(0, 0, 0, 0, g, 0);
        frames(1);
    }
    EXPECT_FLOAT_EQ(gimbalYaw(), -330);

    // Entering mode 1 re-centres the gimbal: v becomes g.
    status(0, 0, 0, 25, 450, 1);
    frames(1);
    EXPECT_FLOAT_EQ(gimbalYaw(), 45);
    EXPECT_FLOAT_EQ(scene_->gimbalCompensatoryYawOther(), 0);
    // The aircraft's yaw of 25 has replaced the whole turns collected in mode 0.
    EXPECT_FLOAT_EQ(scene_->gimbalCompensatoryYawNotFollow(), 25);
}

TEST_F(SimulatorWorldScene, RepeatedMotorUpsStartTheLoopsOnce) {
    scene_->sceneMotorUp();
    scene_->sceneMotorUp();
    scene_->sceneMotorUp();
    EXPECT_TRUE(scene_->motorUp());
    EXPECT_EQ(scene_->droneNode()->runningActionCount(), 2u);
    expectGearWeights(1, 0, 0, 0);
    frames(60);
    EXPECT_EQ(scene_->droneNode()->runningActionCount(), 2u);  // they loop
    scene_->sceneMotorDown();
    EXPECT_FALSE(scene_->motorUp());
    EXPECT_EQ(scene_->droneNode()->runningActionCount(), 0u);
    EXPECT_EQ(scene_->fanState(), 2);
}

TEST_F(SimulatorWorldScene, GearPushesAnimateUnlessAnAnimationRuns) {
    // States 1 and 3 are the resting ones, down and up. They set their weights at once, without a
    // frame or the lock; 4 (raising) and 2 (lowering) start an animation.
    scene_->updateSceneTripodState(3);
    EXPECT_EQ(scene_->tripodState(), 3);
    expectGearWeights(0, 0, 1, 0);
    scene_->updateSceneTripodState(1);
    expectGearWeights(1, 0, 0, 0);

    scene_->updateSceneTripodState(4);
    EXPECT_EQ(scene_->tripodState(), 4);
    EXPECT_TRUE(scene_->tripodLock());
    frames(1);
    expectGearWeights(0, 0, 0, 1);
    // Lowering while it raises: the state only.
    scene_->updateSceneTripodState(2);
    EXPECT_EQ(scene_->tripodState(), 2);
    EXPECT_EQ(scene_->droneNode()->runningActionCount(), 1u);
    scene_->updateSceneTripodState(7);  // not a state: nothing
    EXPECT_EQ(scene_->tripodState(), 2);
    // With the frame above this makes 61, about 2.03 s, and the track stands near its middle, so
    // the whole movement takes about four seconds. The 62 frames that follow bring it to 123, or
    // 4.1 s, just past the end.
    frames(60);
    EXPECT_NEAR(scene_->droneNode()->animation()->trackPosition(scene_->trackDownToUp()), 0.5, 0.02);
    frames(62);
    // The finished raise writes its own end state over the 2 that was set while it ran.
    EXPECT_EQ(scene_->tripodState(), 3);
    EXPECT_FALSE(scene_->tripodLock());
    expectGearWeights(0, 0, 1, 0);
    // The arms are up.
    EXPECT_NEAR(scene_->droneNode()->getNodeNamed("leftWing")->rotation().z, 40, 0.5);

    scene_->updateSceneTripodState(2);
    frames(123);
    EXPECT_EQ(scene_->tripodState(), 1);
    expectGearWeights(1, 0, 0, 0);
    EXPECT_NEAR(scene_->droneNode()->getNodeNamed("leftWing")->rotation().z, 0, 0.5);
}

TEST_F(SimulatorWorldScene, StoppingTheMotorsDuringAGearAnimationEndsItAsItsLastStepWould) {
    struct Case {
        int push, endState;
        float down, up;
    };
    for (const Case& c : {Case{4, 3, 0, 1}, Case{2, 1, 1, 0}}) {
        SCOPED_TRACE(c.push);
        scene_->sceneMotorUp();
        scene_->updateSceneTripodState(c.push);
        frames(30);
        // Without a running animation the stop below would have nothing to cut short, and the
        // checks after it would prove nothing.
        ASSERT_TRUE(scene_->tripodLock());
        scene_->sceneMotorDown();
        // Stopping the motors removes the node's actions, the gear's among them, so the lock has
        // to be released by the stop itself. Left set, it would reduce the next push to a change
        // of state.
        EXPECT_FALSE(scene_->tripodLock());
        EXPECT_EQ(scene_->tripodState(), c.endState);
        expectGearWeights(c.down, 0, c.up, 0);
        // The gear animates again.
        const int next = c.push == 4 ? 2 : 4;
        scene_->updateSceneTripodState(next);
        EXPECT_TRUE(scene_->tripodLock());
        frames(123);
        EXPECT_FALSE(scene_->tripodLock());
        EXPECT_EQ(scene_->tripodState(), next == 4 ? 3 : 1);
    }
}

TEST_F(SimulatorWorldScene, TheCameraMovesToTheStartASecondAfterItIsPut) {
    // Any place other than the start, so that the next check shows the camera was really put
    // there.
    scene_->camWorld()->setLocation({4, 4, 4});
    scene_->moveCamAtStart();
    expectAt(scene_->camWorld()->location(), {11, -1, 0});
    // 29 frames are about 0.97 s, before the delay is over. After 45 the camera is on its way, and
    // after 65, about 2.17 s, it has arrived.
    frames(29);
    expectAt(scene_->camWorld()->location(), {11, -1, 0});
    frames(16);
    EXPECT_LT(scene_->camWorld()->location().x, 11);
    EXPECT_GT(scene_->camWorld()->location().x, 0);
    frames(20);
    expectAt(scene_->camWorld()->location(), {0, 0, 0});
}

TEST(SimulatorWorldLayer, ForwardsToItsSceneAndEndsTheDirector) {
    fnd::ScopedManualClock clock;
    ZYRFlySimulatorWorldLayer layer;
    EXPECT_EQ(layer.worldScene(), nullptr);
    layer.layerMotorUp();  // before the scene: nothing
    auto area = std::make_shared<ui::View>();
    area->setFrame({0, 0, 160, 90});
    layer.runInView(area);
    auto s = layer.worldScene();
    ASSERT_TRUE(s);
    EXPECT_TRUE(layer.isAnimating());
    ASSERT_EQ(area->subviews().size(), 1u);
    EXPECT_EQ(area->subviews()[0]->frame(), ui::Rect(0, 0, 160, 90));
    layer.layerMotorUp();
    EXPECT_TRUE(s->motorUp());
    layer.updateLayerTripodState(3);
    EXPECT_EQ(s->tripodState(), 3);
    layer.layerMotorDown();
    EXPECT_FALSE(s->motorUp());
    // A stop can be undone by a start. After end() the view is gone from its parent and a start
    // has no effect.
    layer.stopAnimation();
    EXPECT_FALSE(layer.isAnimating());
    layer.startAnimation();
    EXPECT_TRUE(layer.isAnimating());
    layer.end();
    EXPECT_FALSE(layer.isAnimating());
    EXPECT_TRUE(area->subviews().empty());
    layer.startAnimation();  // ended for good
    EXPECT_FALSE(layer.isAnimating());
}

}  // namespace
