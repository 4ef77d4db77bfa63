/*
 * Builds the simulator's world and poses it once a frame from the last status handed in. Status
 * calls store values and adjust the gimbal offsets, while updateBeforeTransform moves the
 * aircraft, its separate shadow model, the propellers and the gimbal. Landing gear runs on its own
 * path: blending weights choose which part of the model's animation shows, and a lock keeps new
 * gear states from disturbing a running sequence. initializeScene must have filled the nodes, and
 * onOpen the animation tracks, before motor and gear calls can show anything.
 */
#include "map/simulator/ZYRFlySimulatorWorldScene.h"

#include <cmath>
#include <string>

#include "dispatch/Dispatch.h"
#include "fnd/Console.h"
#include "records/ZYRFlightRecordReceiverBinary.h"
#include "scene/Actions.h"

namespace {

// Height of the field lines, the pad and the fake ground. At status height 0 the aircraft's origin
// is at y = -2, which is 0.4 above it.
constexpr float kGroundY = -2.4f;
constexpr double kGearAnimationSeconds = 4.0;
constexpr double kGearCrossFadeSeconds = 0.001;

scene::ModelNodePtr loadModel(const char* file) {
    std::string error;
    if (auto model = scene::ModelNode::named(file, &error)) return model;
    // A scene without the file still runs, with nothing to show for it.
    fnd::consoleLog("ZYRFlySimulatorWorldScene: %s: %s", file, error);
    return std::make_shared<scene::ModelNode>(file);
}

// The named node of a model, or a stand-in outside the tree when the model
// lacks it (so the posing goes on).
scene::NodePtr part(const scene::NodePtr& model, const std::string& name) {
    if (auto node = model->getNodeNamed(name)) return node;
    fnd::consoleLog("ZYRFlySimulatorWorldScene: no node \"%s\" in %s", name, model->name());
    return scene::Node::nodeNamed(name);
}

void setColors(scene::Node& node, scene::Color diffuse, scene::Color emission) {
    scene::forEachMesh(node, [&](scene::MeshNode& m) {
        m.setDiffuseColor(diffuse);
        m.setEmissionColor(emission);
    });
}

scene::Vec3 plus(scene::Vec3 v, float dx, float dy, float dz) { return {v.x + dx, v.y + dy, v.z + dz}; }

}  // namespace

ZYRFlySimulatorWorldScene::ZYRFlySimulatorWorldScene() = default;
ZYRFlySimulatorWorldScene::~ZYRFlySimulatorWorldScene() = default;

// The order matters here: the aircraft model comes before its parts, the parts before the
// propeller planes that take their positions and parent arms from them, and the closing
// replaceImageWithFan needs all the propeller arrays filled.
void ZYRFlySimulatorWorldScene::initializeScene() {
    tmpFlyStatus_.fill(0);
    // No real work mode equals -1, so the first status counts as a mode change and sets the yaw
    // offset.
    gimbalWorkType_ = -1;
    gimbalCompensatoryYawNotFollow_ = gimbalCompensatoryYawOther_ = compensatoryAngle_ = lastYawOpposite_ = 0;
    // Neither 1 (discs) nor 2 (blades), so the first replace call is not skipped as already done.
    fanState_ = 3;

    setBackdropColor({1, 1, 0, 1});

    camWorld_ = std::make_shared<scene::Camera>("CameraWorld");
    camWorld_->setLocation({11, -1, 0});
    camWorld_->setFieldOfView(camWorld_->fieldOfView() * 2.5f);
    addChild(camWorld_);
    setActiveCamera(camWorld_);

    sky_ = loadModel("skyBoxFinal.glb");
    sky_->setLocation({0, 0, 0});
    setColors(*sky_, {1, 1, 1, 1}, {1, 1, 1, 1});
    sky_->setUniformScale(3.9f);
    sky_->setRotation({0, 90, 0});
    scene::forEachMesh(*sky_, [](scene::MeshNode& m) { m.setShininess(100); });
    sky_->setDrawingOrder(1);
    addChild(sky_);

    struct Line {
        const char* name;
        float width, height, turn, x, z;
    };
    // The sides lie 10 from the pad's centre at (13, 0). The crosswise pair is 19.7 long and runs
    // from x = 3.15 to 22.85, so it starts at the inner edge of whitePlane3 and ends inside the
    // wider whitePlane1. The 20.3 long pair reaches z = ±10.15, the outer edges of the crosswise
    // pair, which closes the corners.
    const Line lines[] = {{"whitePlane1", 0.6f, 20.3f, 0, 23, 0},
                          {"whitePlane2", 0.3f, 19.7f, 90, 13, 10},
                          {"whitePlane3", 0.3f, 20.3f, 0, 3, 0},
                          {"whitePlane4", 0.3f, 19.7f, 90, 13, -10}};
    for (const Line& l : lines) {
        auto plane = scene::PlaneNode::rectangle(l.name, l.width, l.height);
        plane->setDiffuseColor({1, 1, 1, 1});
        plane->setRotation({-90, l.turn, 0});
        plane->setLocation({l.x, kGroundY, l.z});
        addChild(plane);
    }
    auto pad = scene::PlaneNode::disk("centerPlane", 2, 4, 48);
    pad->setDiffuseColor({1, 1, 0, 1});
    pad->setRotation({-90, 0, 0});
    pad->setLocation({13, kGroundY, 0});
    addChild(pad);

    auto lamp = std::make_shared<scene::Light>("LampSky");
    lamp->setLocation({-1, 10, 2});
    lamp->setDirectionalOnly(true);
    lamp->setShadowIntensityFactor(0.45f);
    addChild(lamp);

    droneNode_ = loadModel("droneFin6.glb");
    droneNode_->setDrawingOrder(3);
    droneNode_->setOpacity(255);
    droneNode_->setVisible(true);
    // Where the first status (all zero) puts it.
    droneNode_->setLocation({13, -2, 0});
    droneNode_->setRotation({0, 90, 0});
    addChild(droneNode_);
    gimbal_ = part(droneNode_, "gimbal");
    camera_ = part(droneNode_, "camera");
    droneBody_ = part(droneNode_, "doneBody");
    // Index i holds the node numbered i + 1; the shadow and disc arrays below use the same shift,
    // so one index addresses the same propeller in all of them.
    for (int i = 0; i < 4; ++i) fans_[std::size_t(i)] = part(droneNode_, "fan" + std::to_string(i + 1));
    leftConnection_ = part(droneNode_, "leftConnection");
    rightConnection_ = part(droneNode_, "rightConnection");
    leftWing14_ = part(droneNode_, "leftWing");
    rightWing23_ = part(droneNode_, "rightWing");
    camWorld_->setTarget(droneNode_);

    droneNodeShadow_ = loadModel("droneShadowTest2.glb");
    droneNodeShadow_->setDrawingOrder(3);
    droneNodeShadow_->setVisible(false);
    droneNodeShadow_->setCastsShadows(true);
    droneNodeShadow_->setLocation(droneNode_->location());
    droneNodeShadow_->setRotation(droneNode_->rotation());
    addChild(droneNodeShadow_);
    droneBodyShadow_ = part(droneNode_, "shadowDroneBody");
    droneBodyShadow_->setCastsShadows(true);
    droneBodyShadow_->setShadowLagFactor(5);
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i + 1);
        fanShadows_[std::size_t(i)] = part(droneNodeShadow_, "shadowFan" + n);
        fanFlatShadows_[std::size_t(i)] = part(droneNodeShadow_, "shadowFanFlat" + n);
    }
    leftConnectionShadow_ = part(droneNodeShadow_, "shadowLeftConnection");
    rightConnectionShadow_ = part(droneNodeShadow_, "shadowRightConnection");
    leftWingShadow14_ = part(droneNodeShadow_, "shadowLeftWing");
    rightWingShadow23_ = part(droneNodeShadow_, "shadowRightWing");

    // Propeller planes: blade pictures facing up, blurred discs facing
    // down, on the arm that carries each propeller (left 1 and 4).
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i + 1);
        const scene::NodePtr& wing = (i == 0 || i == 3) ? leftWing14_ : rightWing23_;
        const scene::Vec3 at = fans_[std::size_t(i)]->location();
        auto fast = scene::PlaneNode::rectangle("wingFast" + n, 0.55f, 0.55f, scene::Texture::named("fan" + n + ".png"),
                                                {0, 0, 1, 1});
        fast->setRotation({-90, 0, 0});
        fast->setLocation(at);
        fast->setDrawingOrder(0);
        fast->setNormalsFlipped(true);
        wing->addChild(fast);
        wingFast_[std::size_t(i)] = fast;
        auto back = scene::PlaneNode::rectangle("wingFastBack" + n, 0.55f, 0.55f,
                                                scene::Texture::named("fan" + n + "b.png"), {0, 0, 1, 1});
        back->setRotation({90, 0, 0});
        back->setLocation(at);
        back->setDrawingOrder(0);
        back->setNormalsFlipped(false);
        wing->addChild(back);
        wingFastBack_[std::size_t(i)] = back;
    }

    auto ground = scene::PlaneNode::rectangle("fakeGround", 5, 5);
    ground->setRotation({-90, 0, 0});
    ground->setLocation({0, kGroundY, 0});
    addChild(ground);
    ground_ = ground;

    tripodState_ = 1;
    motorUp_ = false;
    gimbalYaw_ = gimbalPitch_ = 0;
    tripodLock_ = false;
    gearSequence_ = GearSequence::None;
    setOpacity(255);
    // GPU buffers and shaders are made on the first frame, in the
    // director's context.
    replaceImageWithFan();
}

void ZYRFlySimulatorWorldScene::onOpen() {
    auto shadow = droneNodeShadow_;
    // The lambda holds its own shared pointer, so the shadow node stays alive until the background
    // work has run, even if the scene is gone by then.
    runInBackground([shadow] { shadow->setShouldCastShadowsWhenInvisible(true); });
    motorUp_ = false;
    // A model without an animation leaves the four track ids at 0, and setGearWeights then returns
    // without doing anything.
    if (scene::Animation* a = droneNode_->animation()) {
        // The model's animation is cut into four stretches of 120 frames: 1-120 raising, 121-240
        // up, 241-360 lowering, 361-480 down. Their weights start at 0, so none of them shapes the
        // model until a motor or gear call gives one a weight.
        down_ = a->addTrack(361, 480);
        upToDown_ = a->addTrack(241, 360);
        up_ = a->addTrack(121, 240);
        downToUp_ = a->addTrack(1, 120);
        for (unsigned t : a->tracks()) a->setBlendingWeight(t, 0);
        a->removeTrack(0);
    }
    replaceImageWithFan();
    ground_->setOpacity(0);
    sky_->setOpacity(255);
    camWorld_->setTarget(droneNode_);
}

// Several pushes between two frames simply overwrite each other, and the next frame poses the
// latest one.
void ZYRFlySimulatorWorldScene::updateSceneDronePosition(const ZYRSimulatorStatusValues& status,
                                                         int gimbalYawOppositeDrone, int gimbalPitch,
                                                         int gimbalWorkType) {
    // Stored before the mode check, because sceneResetSimulatorGimbal reads the yaw from here.
    tmpFlyStatus_ = status;
    gimbalYaw_ = gimbalYawOppositeDrone;
    gimbalPitch_ = gimbalPitch;
    if (gimbalWorkType != gimbalWorkType_) {
        // Keeps the drawn angle from jumping when mode 0 takes over. With an Other offset of 15
        // and an aircraft yaw of 40 this gives 55; a gimbal yaw of 10 degrees then yields 10 - 40
        // + 55 = 25 in mode 0, the same as 10 + 15 in mode 2.
        gimbalCompensatoryYawNotFollow_ = status[SimulatorStatusYaw] + gimbalCompensatoryYawOther_;
        gimbalWorkType_ = gimbalWorkType;
        // Mode 1 starts with no offset, so the drawn yaw is the pushed one.
        if (gimbalWorkType == 1) sceneResetSimulatorGimbal();
    }
}

void ZYRFlySimulatorWorldScene::updateBeforeTransform(double /*seconds*/) {
    const auto& t = tmpFlyStatus_;
    const float x = t[SimulatorStatusX], y = t[SimulatorStatusY], z = t[SimulatorStatusZ];
    const float roll = t[SimulatorStatusRoll], pitch = t[SimulatorStatusPitch], yaw = t[SimulatorStatusYaw];

    // The shift by (13, -2, 0) puts the status origin over the centre of the pad.
    droneNode_->setLocation({x + 13, y - 2, z});
    droneNode_->setRotation({pitch, yaw + 90, roll});
    ground_->setLocation({x + 13, kGroundY, z});
    droneNodeShadow_->setLocation(droneNode_->location());

    if (motorUp_) {
        const scene::Vec3 at = droneNode_->location();
        // A box around the origin, where moveCamAtStart leaves the world camera. Within it the
        // real blades are shown even in flight.
        const bool nearCamera = at.x > -5 && at.x < 5 && at.z > -3 && at.z < 3 && at.y < 0;
        // A status height of 0.1 gives y = -1.9 and shows blades; a height of 1 gives y = -1 and
        // shows discs, unless the aircraft is near the camera. With the motors off this choice is
        // skipped, since sceneMotorDown has already put the blades back.
        if (at.y <= -1.8f || nearCamera)
            replaceImageWithFan();
        else
            replaceFanWithImage();
    }

    // The shadow is a model of its own and does not follow the aircraft by itself, so its moving
    // parts are copied across each frame, after the aircraft has been placed.
    droneNodeShadow_->setRotation(droneNode_->rotation());
    leftConnectionShadow_->setLocation(leftConnection_->location());
    leftConnectionShadow_->setRotation(leftConnection_->rotation());
    rightConnectionShadow_->setLocation(rightConnection_->location());
    rightConnectionShadow_->setRotation(rightConnection_->rotation());
    leftWingShadow14_->setLocation(plus(leftWing14_->location(), 0, 0.05f, 0));
    leftWingShadow14_->setRotation(leftWing14_->rotation());
    rightWingShadow23_->setLocation(plus(rightWing23_->location(), 0, 0.05f, 0));
    rightWingShadow23_->setRotation(rightWing23_->rotation());
    for (std::size_t i = 0; i < 4; ++i) {
        const scene::Vec3 at = fans_[i]->location(), turn = fans_[i]->rotation();
        fanShadows_[i]->setLocation(at);
        fanShadows_[i]->setRotation(turn);
        fanFlatShadows_[i]->setLocation(plus(at, 0, -0.05f, 0));
        // The discs take over the blades' turn, while the fixed -90 and +90 about x keep one
        // picture facing up and the other down.
        wingFast_[i]->setRotation(plus(turn, -90, 0, 0));
        wingFast_[i]->setLocation(at);
        wingFastBack_[i]->setRotation(plus(turn, 90, 0, 0));
        wingFastBack_[i]->setLocation(at);
    }

    poseGimbal(yaw, pitch, roll);
    // Integer division turns tenths into whole degrees and cuts toward zero: -259 becomes -25.
    camera_->setRotation({float(gimbalPitch_ / 10), 0, 0});
    // The world camera stays where it was put and turns to the aircraft
    // (its target is the aircraft model).
}

// Turns the gimbal to its yaw v and tilts it against the aircraft's pitch p and roll r. Mode 0
// holds a heading while the aircraft turns beneath it; modes 1 and 2 turn with the aircraft.
void ZYRFlySimulatorWorldScene::poseGimbal(float yaw, float p, float r) {
    const int g = gimbalYaw_ / 10;
    auto shared = ZYRFlightRecordReceiverBinary::sharedInstance();
    auto rotate = [&](float v, bool withRoll) {
        compensatoryAngle_ = float(double(v) * M_PI / 180.0);
        const float s = std::sin(compensatoryAngle_), c = std::cos(compensatoryAngle_);
        // Splits the counter-tilt over the gimbal's own axes, which are turned by v. With p = 10
        // and r = 5, v = 0 gives (-10, 0, -5) and v = 90 gives (-5, 90, -10). Without roll the
        // third angle is 0.
        gimbal_->setRotation({-p * c - r * s, v, withRoll ? -r * c - p * s : 0.0f});
    };
    switch (gimbalWorkType_) {
    case 0: {
        // A lambda, because each correction below changes the offset and v has to be worked out
        // afresh from it.
        auto value = [&] { return float(g) - yaw + gimbalCompensatoryYawNotFollow_; };
        float v = value();
        shared->setSimulatorYawAngleOppositeDrone(v);
        // Keep turning the short way round, and never past ±330.
        if (v - lastYawOpposite_ > 200)
            gimbalCompensatoryYawNotFollow_ -= 360;
        else if (v - lastYawOpposite_ < -200)
            gimbalCompensatoryYawNotFollow_ += 360;
        v = value();
        // The limit is put into the offset and not just into v. With gimbal yaw 0, offset 0 and
        // aircraft yaw -340, v is 340 and the offset becomes -10, giving 330. When the aircraft
        // turns back to -339, v leaves the stop at once and is 329.
        if (v > 330) gimbalCompensatoryYawNotFollow_ = 330 - float(g) + yaw;
        v = value();
        if (v < -330) gimbalCompensatoryYawNotFollow_ = -330 - float(g) + yaw;
        v = value();
        rotate(v, true);
        // Hands the current angle to the other modes: gimbal yaw plus this offset equals v, so a
        // change to mode 2 continues from the same angle.
        gimbalCompensatoryYawOther_ = gimbalCompensatoryYawNotFollow_ - yaw;
        lastYawOpposite_ = v;
        break;
    }
    case 1:
    case 2: {
        // The aircraft's yaw is absent from the sum, so the gimbal keeps its angle to the aircraft
        // when the aircraft turns. Mode 2 differs from mode 1 by leaving the roll axis at 0.
        const float v = float(g) + gimbalCompensatoryYawOther_;
        shared->setSimulatorYawAngleOppositeDrone(v);
        rotate(v, gimbalWorkType_ == 1);
        break;
    }
    default:
        break;  // mode 3, or no status yet: the gimbal stays as it is
    }
}

void ZYRFlySimulatorWorldScene::replaceImageWithFan() {
    // updateBeforeTransform may ask for the same look on each frame, so a repeat returns before
    // touching any node.
    if (fanState_ == 2) return;
    fanState_ = 2;
    for (std::size_t i = 0; i < 4; ++i) {
        fans_[i]->setVisible(true);
        wingFast_[i]->setVisible(false);
        wingFastBack_[i]->setVisible(false);
        // The blade shadows come from nodes of the shadow model, which is itself set invisible, so
        // casting has to be switched on for invisible nodes.
        fanShadows_[i]->setShouldCastShadowsWhenInvisible(true);
        fanFlatShadows_[i]->setShouldCastShadowsWhenInvisible(false);
    }
}

void ZYRFlySimulatorWorldScene::replaceFanWithImage() {
    if (fanState_ == 1) return;
    fanState_ = 1;
    for (std::size_t i = 0; i < 4; ++i) {
        wingFast_[i]->setVisible(true);
        wingFastBack_[i]->setVisible(true);
        fans_[i]->setVisible(false);
        fanShadows_[i]->setShouldCastShadowsWhenInvisible(false);
        fanFlatShadows_[i]->setShouldCastShadowsWhenInvisible(false);
    }
}

// Callers give one track the weight 1 and the others 0, so a single gear pose shows.
void ZYRFlySimulatorWorldScene::setGearWeights(float down, float upToDown, float up, float downToUp) {
    scene::Animation* a = droneNode_->animation();
    if (!a) return;
    a->setBlendingWeight(down_, down);
    a->setBlendingWeight(upToDown_, upToDown);
    a->setBlendingWeight(up_, up);
    a->setBlendingWeight(downToUp_, downToUp);
}

void ZYRFlySimulatorWorldScene::sceneMotorUp() {
    if (motorUp_) return;
    tripodState_ = 1;
    if (scene::Animation* a = droneNode_->animation()) {
        for (unsigned t = 0; t <= 4; ++t) a->setBlendingWeight(t, 0);
        a->setBlendingWeight(down_, 1);
    }
    // Both resting tracks loop from here on, so a later change between gear down and gear up needs
    // new weights and no new action. sceneMotorDown ends both loops.
    droneNode_->runAction(scene::RepeatForever::make(scene::AnimateTrack::make(down_, kGearAnimationSeconds)));
    droneNode_->runAction(scene::RepeatForever::make(scene::AnimateTrack::make(up_, kGearAnimationSeconds)));
    motorUp_ = true;
}

void ZYRFlySimulatorWorldScene::sceneMotorDown() {
    if (!motorUp_) return;
    droneNode_->stopAllActions();
    // Stopping the actions also stops a running gear sequence before its
    // last step: end it here as that step would, or the lock stays set and
    // the gear never moves again.
    if (gearSequence_ == GearSequence::Lowering) {
        setGearWeights(1, 0, 0, 0);
        droneStartsDown();
    } else if (gearSequence_ == GearSequence::Raising) {
        setGearWeights(0, 0, 1, 0);
        droneStartsUp();
    }
    // With this flag off the per-frame choice between blades and discs no longer runs, so the
    // blades have to be restored here or the discs would stay on a stopped aircraft.
    motorUp_ = false;
    replaceImageWithFan();
}

// Puts the camera back at its start point, waits one second and then glides to the origin in
// another, arriving about two seconds after the call. The delayed step holds the camera weakly and
// does nothing once it is gone.
void ZYRFlySimulatorWorldScene::moveCamAtStart() {
    camWorld_->setLocation({11, -1, 0});
    std::weak_ptr<scene::Camera> weak = camWorld_;
    dispatch::afterMain(1.0, [weak] {
        if (auto cam = weak.lock()) cam->runAction(scene::MoveTo::make(1.0, {0, 0, 0}));
    });
}

void ZYRFlySimulatorWorldScene::sceneResetSimulatorGimbal() {
    // With this offset the aircraft's yaw cancels out in mode 0: for a gimbal yaw of 10 and an
    // aircraft yaw of 70 the angle is 10 - 70 + 70 = 10. The other modes reach the same 10 through
    // the zeroed Other offset.
    gimbalCompensatoryYawNotFollow_ = tmpFlyStatus_[SimulatorStatusYaw];
    lastYawOpposite_ = 0;
    gimbalCompensatoryYawOther_ = 0;
}

// Ends a lowering, either as the last step of the sequence or from sceneMotorDown. It leaves the
// weights alone: the sequence has already faded to the down track, and sceneMotorDown sets them
// just before the call.
void ZYRFlySimulatorWorldScene::droneStartsDown() {
    tripodLock_ = false;
    gearSequence_ = GearSequence::None;
    tripodState_ = 1;
}

void ZYRFlySimulatorWorldScene::droneStartsUp() {
    tripodLock_ = false;
    gearSequence_ = GearSequence::None;
    tripodState_ = 3;
}

// States 1 and 3 set a resting pose at once, while 2 and 4 play the movement toward it. While a
// sequence holds the lock, a new state is recorded but neither changes the weights nor starts a
// second sequence. Values outside 1 to 4 are ignored.
void ZYRFlySimulatorWorldScene::updateSceneTripodState(int state) {
    switch (state) {
    case 1:
        tripodState_ = 1;
        if (!tripodLock_) setGearWeights(1, 0, 0, 0);
        break;
    case 3:
        tripodState_ = 3;
        if (!tripodLock_) setGearWeights(0, 0, 1, 0);
        break;
    case 2:
        tripodState_ = 2;
        if (!tripodLock_) runGearSequence(GearSequence::Lowering, up_, upToDown_, down_);
        break;
    case 4:
        tripodState_ = 4;
        if (!tripodLock_) runGearSequence(GearSequence::Raising, down_, downToUp_, up_);
        break;
    default:
        break;
    }
}

// From the track `from` through `via` to `to`, then the end's callback; locked meanwhile.
void ZYRFlySimulatorWorldScene::runGearSequence(GearSequence sequence, unsigned from, unsigned via, unsigned to) {
    // Callbacks hold the scene weakly: a sequence may outlive it.
    std::weak_ptr<ZYRFlySimulatorWorldScene> weak =
        std::static_pointer_cast<ZYRFlySimulatorWorldScene>(shared_from_this());
    // Taken before the action starts and released by its last step, or by sceneMotorDown when it
    // stops the action early. Any new way of stopping the aircraft's actions must release it too.
    tripodLock_ = true;
    gearSequence_ = sequence;
    droneNode_->runAction(scene::Sequence::make({
        scene::CrossFadeTracks::make(from, via, kGearCrossFadeSeconds),
        scene::AnimateTrack::make(via, kGearAnimationSeconds),
        scene::CrossFadeTracks::make(via, to, kGearCrossFadeSeconds),
        scene::CallFunc::make([weak, sequence] {
            auto s = weak.lock();
            if (!s) return;
            if (sequence == GearSequence::Lowering) s->droneStartsDown();
            else s->droneStartsUp();
        }),
    }));
}
