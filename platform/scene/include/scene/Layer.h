#pragma once
// A 3D layer: the owner of a scene that the director runs. It steps the
// scene once a frame when asked for per-frame updates.

#include <memory>

#include "scene/Scene.h"

namespace scene {

class Layer {
public:
    // Sets the scene up (its initialisation hook).
    explicit Layer(ScenePtr scene);
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    const ScenePtr& scene() const { return scene_; }

    void scheduleUpdate() { updates_ = true; }
    void unscheduleUpdate() { updates_ = false; }
    bool updatesScheduled() const { return updates_; }

    bool touchEnabled() const { return touchEnabled_; }
    void setTouchEnabled(bool on) { touchEnabled_ = on; }

    double contentWidth() const { return width_; }
    double contentHeight() const { return height_; }
    void setContentSize(double width, double height) { width_ = width; height_ = height; }

    // The director calls these: open once when it starts running the
    // layer (the open hook, then the scene's), update every frame.
    void open();
    void update(double seconds);

protected:
    virtual void onOpen() {}

private:
    ScenePtr scene_;
    bool updates_ = false;
    bool touchEnabled_ = true;
    bool opened_ = false;
    double width_ = 0, height_ = 0;
};
using LayerPtr = std::shared_ptr<Layer>;

}  // namespace scene
