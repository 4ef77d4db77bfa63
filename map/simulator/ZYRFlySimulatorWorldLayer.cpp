#include "map/simulator/ZYRFlySimulatorWorldLayer.h"

// Stands in until the scene graph comes: no director, no scene; it keeps
// only whether the frame loop would run.

struct ZYRFlySimulatorWorldLayer::Engine {
    bool running = false;
    bool ended = false;
};

ZYRFlySimulatorWorldLayer::ZYRFlySimulatorWorldLayer() : engine_(std::make_unique<Engine>()) {}
ZYRFlySimulatorWorldLayer::~ZYRFlySimulatorWorldLayer() = default;

void ZYRFlySimulatorWorldLayer::runInView(const std::shared_ptr<ui::View>&) { engine_->running = !engine_->ended; }
void ZYRFlySimulatorWorldLayer::stopAnimation() { engine_->running = false; }
void ZYRFlySimulatorWorldLayer::startAnimation() { engine_->running = !engine_->ended; }
void ZYRFlySimulatorWorldLayer::end() {
    engine_->running = false;
    engine_->ended = true;
}
bool ZYRFlySimulatorWorldLayer::isAnimating() const { return engine_->running; }

void ZYRFlySimulatorWorldLayer::updateLayerDronePosition(const ZYRSimulatorStatusValues&, int, int, int) {}
void ZYRFlySimulatorWorldLayer::updateLayerTripodState(int) {}
void ZYRFlySimulatorWorldLayer::layerMotorUp() {}
void ZYRFlySimulatorWorldLayer::layerMotorDown() {}
void ZYRFlySimulatorWorldLayer::layerMoveCamAtStart() {}
void ZYRFlySimulatorWorldLayer::layerResetSimulatorGimbal() {}

std::shared_ptr<ZYRFlySimulatorWorldScene> ZYRFlySimulatorWorldLayer::worldScene() const { return nullptr; }
