/*
 * Ties one simulator scene to the engine's shared director and passes the screen's calls through
 * to it. runInView builds the scene and the layer around it and then stores the director, and that
 * stored pointer tells the other methods that the layer has been run. Calls meant for the scene
 * are dropped until the scene exists. end sets a final flag, after which neither runInView nor
 * startAnimation has any effect.
 */
#include "map/simulator/ZYRFlySimulatorWorldLayer.h"

#include "map/simulator/ZYRFlySimulatorWorldScene.h"
#include "scene/Director.h"
#include "scene/Layer.h"
#include "ui/View.h"

namespace {

// The engine's layer: per-frame updates from its start, and no touches once
// open (the simulator's scene takes no touches or gestures).
class WorldEngineLayer : public scene::Layer {
public:
    explicit WorldEngineLayer(scene::ScenePtr s) : scene::Layer(std::move(s)) { scheduleUpdate(); }

protected:
    void onOpen() override { setTouchEnabled(false); }
};

// The single-precision 1/30 s the simulator asks of the director.
constexpr float kSimulatorFrameInterval = 1.0f / 30.0f;

}  // namespace

// The director stays null until runInView has prepared the view, so it doubles as the test for
// "has been run". The ended flag goes to true once and is not cleared again.
struct ZYRFlySimulatorWorldLayer::Engine {
    std::shared_ptr<scene::Director> director;
    std::shared_ptr<WorldEngineLayer> layer;
    std::shared_ptr<ZYRFlySimulatorWorldScene> scene;
    bool ended = false;
};

ZYRFlySimulatorWorldLayer::ZYRFlySimulatorWorldLayer() : engine_(std::make_unique<Engine>()) {}

ZYRFlySimulatorWorldLayer::~ZYRFlySimulatorWorldLayer() {
    // Called from a destructor, end resolves to this class's own version and not to a derived
    // override. Without a director there is nothing to release.
    if (engine_->director && !engine_->ended) end();
}

void ZYRFlySimulatorWorldLayer::runInView(const std::shared_ptr<ui::View>& simulatorView) {
    // A second call, or a call after end, does nothing, so the scene and the layer are made at
    // most once.
    if (engine_->director || engine_->ended) return;
    auto director = scene::Director::sharedDirector();
    director->setAnimationInterval(kSimulatorFrameInterval);
    director->setSamplesPerPixel(1);
    director->setDisplayStats(true);
    auto view = director->glView();
    if (view) {
        view->setDrawableScale(0);  // the screen's full resolution
        if (simulatorView) {
            const ui::Rect bounds = simulatorView->bounds();
            view->setFrame({0, 0, bounds.size.width, bounds.size.height});
            simulatorView->addSubview(view);
        }
        view->setOpaque(false);
    }
    engine_->scene = std::make_shared<ZYRFlySimulatorWorldScene>();
    engine_->layer = std::make_shared<WorldEngineLayer>(engine_->scene);
    if (simulatorView) engine_->layer->setContentSize(simulatorView->bounds().size.width, simulatorView->bounds().size.height);
    engine_->director = director;
    director->runLayer(engine_->layer);
    director->startAnimation();
}

void ZYRFlySimulatorWorldLayer::stopAnimation() {
    if (engine_->director) engine_->director->stopAnimation();
}

void ZYRFlySimulatorWorldLayer::startAnimation() {
    if (engine_->director && !engine_->ended) engine_->director->startAnimation();
}

void ZYRFlySimulatorWorldLayer::end() {
    if (engine_->ended) return;
    // Set before the director check, so ending a layer that has not been run yet also bars a later
    // runInView.
    engine_->ended = true;
    if (!engine_->director) return;
    // The shared director may run a newer simulator's layer by now.
    if (engine_->director->runningLayer() == engine_->layer) {
        engine_->director->end();
        if (auto view = engine_->director->glView()) view->removeFromSuperview();
    }
}

// False before runInView and after end, even while the shared director draws frames for another
// layer.
bool ZYRFlySimulatorWorldLayer::isAnimating() const {
    return engine_->director && !engine_->ended && !engine_->director->isPaused();
}

void ZYRFlySimulatorWorldLayer::updateLayerDronePosition(const ZYRSimulatorStatusValues& status,
                                                         int gimbalYawOppositeDrone, int gimbalPitch,
                                                         int gimbalWorkType) {
    if (engine_->scene) engine_->scene->updateSceneDronePosition(status, gimbalYawOppositeDrone, gimbalPitch, gimbalWorkType);
}

void ZYRFlySimulatorWorldLayer::updateLayerTripodState(int state) {
    if (engine_->scene) engine_->scene->updateSceneTripodState(state);
}

void ZYRFlySimulatorWorldLayer::layerMotorUp() {
    if (engine_->scene) engine_->scene->sceneMotorUp();
}

void ZYRFlySimulatorWorldLayer::layerMotorDown() {
    if (engine_->scene) engine_->scene->sceneMotorDown();
}

void ZYRFlySimulatorWorldLayer::layerMoveCamAtStart() {
    if (engine_->scene) engine_->scene->moveCamAtStart();
}

void ZYRFlySimulatorWorldLayer::layerResetSimulatorGimbal() {
    if (engine_->scene) engine_->scene->sceneResetSimulatorGimbal();
}

std::shared_ptr<ZYRFlySimulatorWorldScene> ZYRFlySimulatorWorldLayer::worldScene() const { return engine_->scene; }
