/*
 * Wraps a scene, a new one if none is given, which open() opens once and update() advances while
 * updates_ is set.
 */
#include "scene/Layer.h"

namespace scene {

Layer::Layer(ScenePtr scene) : scene_(std::move(scene)) {
    if (!scene_) scene_ = std::make_shared<Scene>();
    scene_->setUp();
}

Layer::~Layer() = default;

void Layer::open() {
    if (opened_) return;
    // Set first, so that an onOpen() calling open() again returns at once.
    opened_ = true;
    onOpen();
    scene_->open();
}

void Layer::update(double seconds) {
    if (updates_) scene_->update(seconds);
}

}  // namespace scene
