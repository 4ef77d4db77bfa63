/*
 * Declares a scene that takes its input at one pace and draws at another: the public calls record
 * status, motor and gear changes, and the protected overrides build the world, open it and pose it
 * on each frame. The motor flag, the propeller look and the gear lock link the two sides, so the
 * private helpers change them together with the nodes they describe. The scene must be owned by a
 * shared pointer, because a gear sequence takes a weak reference to it.
 */
#pragma once
// The simulator's 3D world: a sky box, the landing field with its yellow pad
// inside a white square, the aircraft with its landing gear, gimbal, camera,
// shadow and propellers (the model's blades or blurred discs). It keeps the
// last status handed in and poses everything once a frame, and writes the
// simulated gimbal yaw into the shared flight state. Main thread only.

#include <array>
#include <memory>

#include "map/simulator/ZYRFlySimulatorWorldLayer.h"
#include "scene/Camera.h"
#include "scene/ModelNode.h"
#include "scene/PlaneNode.h"
#include "scene/Scene.h"

class ZYRFlySimulatorWorldScene : public scene::Scene {
public:
    ZYRFlySimulatorWorldScene();
    ~ZYRFlySimulatorWorldScene() override;

    void updateSceneDronePosition(const ZYRSimulatorStatusValues& status, int gimbalYawOppositeDrone, int gimbalPitch,
                                  int gimbalWorkType);
    void updateSceneTripodState(int state);
    void sceneMotorUp();
    void sceneMotorDown();
    void moveCamAtStart();
    void sceneResetSimulatorGimbal();

    // What the scene shows (tests read it).
    const scene::ModelNodePtr& droneNode() const { return droneNode_; }
    const scene::ModelNodePtr& droneNodeShadow() const { return droneNodeShadow_; }
    const scene::CameraPtr& camWorld() const { return camWorld_; }
    const scene::NodePtr& gimbal() const { return gimbal_; }
    const scene::NodePtr& camera() const { return camera_; }
    const scene::NodePtr& ground() const { return ground_; }
    // The propeller getters count from 1 to 4. Any other number throws std::out_of_range; 0 does
    // so too, because 0 - 1 becomes a huge index.
    scene::NodePtr fan(int n) const { return fans_.at(std::size_t(n - 1)); }
    scene::NodePtr wingFast(int n) const { return wingFast_.at(std::size_t(n - 1)); }
    scene::NodePtr wingFastBack(int n) const { return wingFastBack_.at(std::size_t(n - 1)); }
    scene::NodePtr fanShadow(int n) const { return fanShadows_.at(std::size_t(n - 1)); }
    scene::NodePtr fanFlatShadow(int n) const { return fanFlatShadows_.at(std::size_t(n - 1)); }
    int tripodState() const { return tripodState_; }
    bool tripodLock() const { return tripodLock_; }
    bool motorUp() const { return motorUp_; }
    int fanState() const { return fanState_; }
    int gimbalWorkType() const { return gimbalWorkType_; }
    float gimbalCompensatoryYawNotFollow() const { return gimbalCompensatoryYawNotFollow_; }
    float gimbalCompensatoryYawOther() const { return gimbalCompensatoryYawOther_; }
    float compensatoryAngle() const { return compensatoryAngle_; }
    // The four track ids are 0 until onOpen finds an animation on the aircraft model.
    unsigned trackDown() const { return down_; }
    unsigned trackUpToDown() const { return upToDown_; }
    unsigned trackUp() const { return up_; }
    unsigned trackDownToUp() const { return downToUp_; }

protected:
    void initializeScene() override;
    void onOpen() override;
    void updateBeforeTransform(double seconds) override;

private:
    // Records which movement holds the gear lock, so that sceneMotorDown can finish the right one
    // when it cuts the sequence short.
    enum class GearSequence { None, Lowering, Raising };

    void replaceImageWithFan();
    void replaceFanWithImage();
    void setGearWeights(float down, float upToDown, float up, float downToUp);
    void runGearSequence(GearSequence sequence, unsigned from, unsigned via, unsigned to);
    void droneStartsDown();
    void droneStartsUp();
    void poseGimbal(float yaw, float pitch, float roll);

    ZYRSimulatorStatusValues tmpFlyStatus_{};
    // Gimbal yaw and pitch are held in tenths of a degree and divided by 10 when posed.
    int gimbalYaw_ = 0;
    int gimbalPitch_ = 0;
    int gimbalWorkType_ = -1;
    // Degrees added in mode 0, after the aircraft's yaw has been subtracted. It also absorbs full
    // turns and the ±330 limit.
    float gimbalCompensatoryYawNotFollow_ = 0;
    // Degrees added to the gimbal's yaw in modes 1 and 2. Mode 0 refreshes it on each frame.
    float gimbalCompensatoryYawOther_ = 0;
    // The last drawn gimbal yaw, in radians.
    float compensatoryAngle_ = 0;
    // The angle mode 0 drew last, in degrees; a step of more than 200 from it is taken as a wrap.
    float lastYawOpposite_ = 0;
    bool motorUp_ = false;
    // 1 shows the discs, 2 the blades, and 3 means that neither has been chosen yet.
    int fanState_ = 3;
    // 1 down, 2 lowering, 3 up, 4 raising.
    int tripodState_ = 1;
    bool tripodLock_ = false;
    GearSequence gearSequence_ = GearSequence::None;
    unsigned down_ = 0, upToDown_ = 0, up_ = 0, downToUp_ = 0;

    scene::CameraPtr camWorld_;
    scene::ModelNodePtr sky_;
    scene::ModelNodePtr droneNode_;
    scene::ModelNodePtr droneNodeShadow_;
    // Once initializeScene has run, these parts are not null: a name the model lacks is replaced
    // by a node outside the tree, so posing code needs no checks.
    scene::NodePtr gimbal_, camera_, droneBody_, droneBodyShadow_;
    scene::NodePtr leftConnection_, rightConnection_, leftWing14_, rightWing23_;
    scene::NodePtr leftConnectionShadow_, rightConnectionShadow_, leftWingShadow14_, rightWingShadow23_;
    std::array<scene::NodePtr, 4> fans_, fanShadows_, fanFlatShadows_, wingFast_, wingFastBack_;
    scene::NodePtr ground_;
};
