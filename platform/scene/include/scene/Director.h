#pragma once
// The director: the GL view controller that runs a layer's scene. Its view
// has a stencil buffer (the scene's shadows) and one sample per pixel; each
// frame of its loop (1/30 s by default, on fnd::Clock) steps the layer and
// draws the scene. The application shares one (sharedDirector).

#include <cstdint>
#include <memory>

#include "scene/GLViewController.h"
#include "scene/Layer.h"

namespace ui {
class Label;
}

namespace scene {

class Director : public GLViewController {
public:
    static std::shared_ptr<Director> sharedDirector();
    Director();
    ~Director() override;
    std::string className() const override { return "Director"; }

    void loadView() override;

    // Seconds between frames; the loop runs at the nearest whole rate.
    double animationInterval() const { return 1.0 / framesPerSecond(); }
    void setAnimationInterval(double seconds);
    // Samples per pixel: the drawable has one, whatever is asked.
    int samplesPerPixel() const { return 1; }
    void setSamplesPerPixel(int /*samples*/) {}

    // The frame statistics, shown in the view's bottom-left corner when on
    // (renewed once a second): frames drawn, the rate over the last whole
    // second, and the last frame's update-and-draw time.
    struct Statistics {
        std::uint64_t frames = 0;
        double framesPerSecond = 0;
        double lastFrameMilliseconds = 0;
    };
    bool displayStats() const { return displayStats_; }
    void setDisplayStats(bool on) { displayStats_ = on; }
    Statistics statistics() const { return stats_; }

    // Runs the layer from the next frame on; it opens when first run.
    void runLayer(LayerPtr layer);
    const LayerPtr& runningLayer() const { return layer_; }

    void startAnimation() { setPaused(false); }
    void stopAnimation() { setPaused(true); }
    // Stops the loop and releases the GL state of the scene and the view
    // (the layer is let go); a new layer can be run afterwards.
    void end();

    void update() override;
    void drawInRect(const ui::Rect& rect) override;

private:
    void showStatistics();

    LayerPtr layer_;
    std::shared_ptr<ui::Label> statsLabel_;
    double shownRate_ = -1;
    bool displayStats_ = false;
    Statistics stats_;
    std::int64_t frameStart_ = 0, secondStart_ = -1;
    std::uint64_t framesThisSecond_ = 0;
};

}  // namespace scene
