#pragma once
// The simulator's 3D layer: the simulator screen's one door to the scene and
// to the engine's director that runs it. It owns its scene and forwards the
// screen's calls to it. Main thread only.
//
// Construction is light: the director and the scene come with runInView, so
// a test can stand in for the scene by overriding the operations.

#include <array>
#include <memory>

#include "protocol/commands/ZYRSimulatorRecords.h"

namespace ui {
class View;
}
class ZYRFlySimulatorWorldScene;

// The 24 status values in the push's order, as the screen hands them on:
// roll, pitch and yaw in degrees; X the first horizontal axis, Y the height
// (up), Z the second horizontal axis; the other 18 unchanged.
using ZYRSimulatorStatusValues = std::array<float, SimulatorStatusFieldCount>;

class ZYRFlySimulatorWorldLayer {
public:
    ZYRFlySimulatorWorldLayer();
    virtual ~ZYRFlySimulatorWorldLayer();
    ZYRFlySimulatorWorldLayer(const ZYRFlySimulatorWorldLayer&) = delete;
    ZYRFlySimulatorWorldLayer& operator=(const ZYRFlySimulatorWorldLayer&) = delete;

    // ---- The director

    // Configures the shared director (a frame every 1/30 s, stencil, one
    // sample, frame statistics on, full resolution), puts its view into
    // `simulatorView` filling it (not opaque), runs this layer's scene and
    // gives the layer the view's size. Called once.
    virtual void runInView(const std::shared_ptr<ui::View>& simulatorView);
    // The frame loop stops (the application went to the background) ...
    virtual void stopAnimation();
    // ... and runs again.
    virtual void startAnimation();
    // Ends for good: the frame loop stops and the GL state is released.
    virtual void end();
    virtual bool isAnimating() const;

    // ---- What the screen hands to the scene

    // The latest status and the last gimbal push: the gimbal's yaw relative
    // to the aircraft and its pitch in tenths of a degree (already negated),
    // and its work mode 0-3.
    virtual void updateLayerDronePosition(const ZYRSimulatorStatusValues& status, int gimbalYawOppositeDrone,
                                          int gimbalPitch, int gimbalWorkType);
    // Landing gear: 1 down, 2 lowering, 3 up, 4 raising.
    virtual void updateLayerTripodState(int state);
    virtual void layerMotorUp();
    virtual void layerMotorDown();
    virtual void layerMoveCamAtStart();
    virtual void layerResetSimulatorGimbal();

    // The scene; none before runInView.
    virtual std::shared_ptr<ZYRFlySimulatorWorldScene> worldScene() const;

protected:
    // The engine's side (director, layer, scene), defined with the layer.
    struct Engine;
    std::unique_ptr<Engine> engine_;
};
