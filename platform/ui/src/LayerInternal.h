#pragma once
// State of a layer shared by the animator and the compositor.

#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "fnd/Clock.h"
#include "ui/Layer.h"

namespace ui {

struct RunningAnimation {
    std::string key;
    std::shared_ptr<Animation> anim;
    fnd::Micros addedAt = 0;
    fnd::Micros beginAt = 0;     // absolute start of the active time
    bool started = false;
    bool ended = false;          // reached its end (frozen when filling forwards)
    bool completionRun = false;
    // Resolved values of a basic animation (one per member of a group).
    struct Resolved {
        std::string keyPath;
        std::optional<AnimValue> from, to;
    };
    std::vector<Resolved> resolved;
    // Transitions: the picture before the change.
    std::shared_ptr<Image> snapshot;
};

struct Layer::Internal {
    std::vector<RunningAnimation> animations;
    bool inAnimatorList = false;
    // Drawn contents (display()) and their scale.
    std::shared_ptr<Image> backing;
    double backingScale = 0;
    Size backingSize;
    // Compositor bookkeeping, in root points.
    Rect ownRect = Rect::null();       // last frame: own pixels (with shadow)
    Rect subtreeRect = Rect::null();   // last frame: own + sublayers (clipped)
    bool damaged = false;              // queued in the root's damage list
    // Changed since the compositor last measured it: itself (its subtree is measured again), or
    // something below it (only the changed paths are walked).
    bool changed = true, belowChanged = true;
    // A layer below this one waits for its layout: the layout pass walks down here.
    bool layoutBelow = false;
    // Damaged only in a part of the bounds (contents changed there); whole once anything else changes.
    bool partDamaged = false;
    Rect damagedPart = Rect::null();  // bounds' coordinates
    Rect nextPart = Rect::null();     // this frame, in root points
    Rect nextOwn = Rect::null(), nextSub = Rect::null();  // this frame, before commit
    // A finer cover of the subtree's pixels than subtreeRect when it has a
    // long rotated layer (a line at an angle); empty: subtreeRect is the cover.
    std::vector<Rect> strips, nextStrips;
    // Roots: layers changed since the last frame, and area of removed layers.
    std::vector<std::weak_ptr<Layer>> damageList;
    Rect removedDamage = Rect::null();
    std::vector<Rect> removedStrips;  // removed subtrees that had strips
    // Subtrees taken off this root after a frame drew them, and when: kept
    // off, they give back their pixels as a hidden subtree does.
    struct Removed {
        std::weak_ptr<Layer> layer;
        fnd::Micros since = 0;
    };
    std::vector<Removed> removedLayers;
    bool fullDamage = false;
    // Rasterized subtree (shouldRasterize), in local points.
    std::shared_ptr<Image> raster;
    Rect rasterArea;
    double rasterScale = 0;
    // Contents shown stretched, resampled once onto the device pixels they cover (`stretchedBox`),
    // for that image, source rect and device rect; `shown` is what was drawn last.
    struct Stretch {
        qint64 image = 0;
        QRectF source, target;  // the target within the box, in device pixels
        QSize box;
        bool operator==(const Stretch&) const = default;
    };
    // What is kept of drawing a layer shown stretched or with a shadow: made
    // for those layers only (most layers draw neither).
    struct DrawnCaches {
        QImage stretched;
        Stretch stretchedFor, shown;
        QImage shadowImage;
        std::string shadowKey;
        QPointF shadowOrigin;
    };
    std::unique_ptr<DrawnCaches> drawn;
    DrawnCaches& drawnCaches() {
        if (!drawn) drawn = std::make_unique<DrawnCaches>();
        return *drawn;
    }
    void forgetShadow() {
        if (drawn) drawn->shadowKey.clear();
    }
    // Set while the animator writes values (no implicit animations, no recursion).
    bool applying = false;
    // Old presentation value of the property being changed (implicit
    // animations; only while a change may animate).
    struct PendingChange {
        AnimValue old;
        std::string keyPath;
    };
    std::unique_ptr<PendingChange> pending;
    // Scale of the last render (drawn contents follow it).
    double renderScale = 0;
    // Hidden since (clock time; -1 while shown), and whether its subtree gave back its pixels since.
    fnd::Micros hiddenSince = -1;
    bool hiddenReleased = false;
};

// Called when a root layer has new damage (the window schedules a frame).
extern void (*g_rootDamaged)(Layer& root);
// Implicit animation hooks (views' animation blocks).
struct ImplicitContext;
// Returns the animation to add for a change of `keyPath` on `layer` (from the
// old presentation value), or null when the change is not animated.
extern std::shared_ptr<PropertyAnimation> (*g_implicitAction)(Layer& layer, const std::string& keyPath,
                                                              const AnimValue& oldValue);

namespace anim {
// Key-path access on a set of layer values.
bool apply(LayerProps& props, const std::string& keyPath, const AnimValue& value);
std::optional<AnimValue> read(const LayerProps& props, const std::string& keyPath);
// Adds a layer to the animator's list and starts the driver.
void track(Layer& layer);
// Current animated value of a running animation at `now`; false before it
// starts without a backwards fill or after it ends without a forwards fill.
bool sample(const RunningAnimation& ra, std::size_t member, fnd::Micros now, AnimValue& out, bool& done);
// Progress of a transition (0..1) at now.
double transitionProgress(const RunningAnimation& ra, fnd::Micros now);
// Brings a layer's presentation values to now (after a model change).
void refresh(Layer& layer);
// Queues a completion to run on the main run loop.
void deferCompletion(const std::shared_ptr<Animation>& a, bool finished);
}  // namespace anim

}  // namespace ui
