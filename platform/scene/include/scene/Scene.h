#pragma once
// A scene: the root of a node tree with a backdrop, a camera, lights and
// planar shadows on the ground plane. Subclasses build their nodes in the
// initialisation hook and pose them in the update hook, which runs after the
// actions and animations of the frame and before the transforms.

#include <functional>
#include <memory>
#include <string>

#include "dispatch/Dispatch.h"
#include "scene/Camera.h"
#include "scene/Node.h"

namespace scene {

class Renderer;

class Scene : public Node {
public:
    // The ground plane shadows fall on (y of the world).
    static constexpr float kShadowGroundY = -2.4f;
    static constexpr const char* kBackgroundLoaderLabel = "com.zyr.scene.loader";

    Scene();
    ~Scene() override;

    // Runs the initialisation hook once (the layer that takes the scene
    // calls it).
    void setUp();
    // Runs the open hook; the director opens the scene it starts running.
    void open();
    bool isOpen() const { return open_; }

    // Steps actions, applies animations, runs the update hook and computes
    // the transforms.
    void update(double seconds);

    // Draws into the bound framebuffer of the current context (false
    // without one). Shadows need a stencil buffer; without one they are
    // drawn unmasked.
    bool draw(int widthPixels, int heightPixels);
    // GL objects of the scene and its nodes, released in the current context.
    void releaseGL();

    Color backdropColor() const { return backdrop_; }
    void setBackdropColor(Color c) { backdrop_ = c; }

    const CameraPtr& activeCamera() const { return camera_; }
    void setActiveCamera(CameraPtr camera) { camera_ = std::move(camera); }

    // The background loader: one named serial queue per scene.
    void runInBackground(dispatch::Work work);
    // Returns once the work queued so far has run (tests, teardown).
    void waitForBackgroundWork();

    // Counts of the last draw (tests and statistics).
    struct DrawStats {
        int meshes = 0;
        int shadows = 0;
    };
    DrawStats lastDrawStats() const { return stats_; }

protected:
    virtual void initializeScene() {}
    virtual void onOpen() {}
    virtual void updateBeforeTransform(double /*seconds*/) {}

private:
    Color backdrop_{0, 0, 0, 1};
    CameraPtr camera_;
    bool setUp_ = false, open_ = false;
    dispatch::QueuePtr loader_;
    std::unique_ptr<Renderer> renderer_;
    DrawStats stats_;
};
using ScenePtr = std::shared_ptr<Scene>;

}  // namespace scene
