#pragma once
// Draws a layer tree into a persistent bitmap (software, deterministic),
// redrawing only the damaged region when it can.

#include <cstdint>
#include <memory>

#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/Image.h"

namespace ui {

class Layer;

struct RenderStats {
    int layersVisited = 0;
    int layersDrawn = 0;
    Rect redrawnRect;      // points, null when nothing was drawn
    double redrawnArea = 0;  // points²
    bool fullRedraw = false;
    double aboveBlendedArea = 0;  // points² of what lies above a live picture blended over it
};

class Compositor {
public:
    Compositor();
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // Brings the bitmap up to date with the tree under `root` (its bounds
    // give the size) at `scale`; a size or scale change redraws everything.
    // Returns what was drawn.
    RenderStats render(Layer& root, double scale);
    // Forces a full redraw on the next render.
    void invalidate();
    // The bitmap as an image (a copy).
    std::shared_ptr<Image> image() const;
    Color background() const { return background_; }
    void setBackground(Color c) { background_ = c; invalidate(); }
    // Partial redraw on (default) or always full.
    void setPartialRedraw(bool on) { partial_ = on; }
    const RenderStats& lastStats() const { return stats_; }

    // One-off rendering of a tree into a new image (snapshots).
    static std::shared_ptr<Image> renderLayer(Layer& layer, double scale, bool presentation = true);

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
    Color background_ = Color::black();
    bool partial_ = true;
    RenderStats stats_;
};

}  // namespace ui
