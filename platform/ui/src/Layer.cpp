/*
 * Keeps a tree of layers whose model values change through setters, and turns a change into a
 * possible implicit animation plus a damage record for the next composite. An animatable setter
 * runs willChange, writes the model and then runs didChange: the first saves the value on show,
 * the second compares it with the new one and attaches the animation. Damage climbs to the root
 * through superlayers and mask owners, dropping rasterized copies on the way. Layout requests
 * climb too, so that the pass down enters just the branches that wait. Geometry is built as
 * projections from layer to parent to root, and shape and gradient layers draw from the values
 * handed to them.
 */
#include "ui/Layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "LayerInternal.h"
#include "fnd/Clock.h"
#include "ui/Canvas.h"
#include "ui/Compositor.h"
#include "ui/Screen.h"
#include "ui/View.h"

namespace ui {

// Told the root of a tree after damage or a removal; null means nobody listens. It runs on each
// setNeedsComposite, even for a layer that is already queued, so it has to bear repeated calls.
void (*g_rootDamaged)(Layer& root) = nullptr;
// Asked for the animation of a change to a view's layer, with the key path and the old value.
// Without the hook, or when it returns null, the new value shows at once.
std::shared_ptr<PropertyAnimation> (*g_implicitAction)(Layer&, const std::string&, const AnimValue&) = nullptr;

Layer::Layer() : internal_(std::make_unique<Internal>()) {}

// Sublayers and the mask can outlive this layer through other owners. maskOwner_ is a plain
// pointer and would dangle if it were not cleared here.
Layer::~Layer() {
    for (auto& s : sublayers_) s->superlayer_.reset();
    if (mask_) mask_->maskOwner_ = nullptr;
}

// ---------------------------------------------------------------- change tracking

void Layer::willChange(const char* keyPath) {
    // A change that was announced but never finished must not be paired with this one.
    internal_->pending.reset();
    if (internal_->applying) return;
    // A layer with a view leaves the decision to the hook; implicit_ and the transaction's setting
    // count for layers without a view.
    bool viewBlock = view_ != nullptr && g_implicitAction != nullptr;
    bool standalone = view_ == nullptr && implicit_ && !Transaction::disableActions();
    if (!viewBlock && !standalone) return;
    if (!isAnimatableKeyPath(keyPath)) return;
    // The old value comes from the presentation, so a change made in the middle of an animation
    // starts from where the layer is seen, not from the former model value.
    if (auto old = anim::read(presentation(), keyPath))
        internal_->pending = std::make_unique<Internal::PendingChange>(Internal::PendingChange{std::move(*old), keyPath});
}

void Layer::didChange(const char* keyPath, bool geometry) {
    (void)geometry;
    // Its own placement does not change what it rasterized.
    static const char* placement[] = {"position", "transform", "opacity", "anchorPoint", "zPosition", "hidden"};
    // A change outside this list drops the layer's own raster. Placement changes still drop the
    // ancestors' rasters, through setNeedsComposite below.
    bool place = false;
    for (const char* k : placement) place = place || std::strcmp(k, keyPath) == 0;
    if (!place) internal_->raster.reset();
    if (internal_->pending && internal_->pending->keyPath == keyPath) {
        // The old value is moved out before the hook runs, because a setter called from inside it
        // would reset the pending change.
        AnimValue old = std::move(internal_->pending->old);
        internal_->pending.reset();
        std::shared_ptr<PropertyAnimation> a;
        if (view_ && g_implicitAction) {
            a = g_implicitAction(*this, keyPath, old);
        } else if (!view_ && implicit_ && !Transaction::disableActions()) {
            // Just the start value is passed, no end value, and the transaction supplies the
            // duration.
            auto b = BasicAnimation::make(keyPath, old, std::nullopt, Transaction::animationDuration(),
                                          TimingFunction::defaultCurve());
            a = b;
        }
        if (a) {
            // The model already holds the new value here. If the layer is already seen at that
            // value, the distance is about 0 and no animation is added.
            auto now = anim::read(model_, keyPath);
            if (now && valueDistance(old, *now) > 1e-12) addAnimation(a, keyPath);
        }
    }
    // Brings an existing presentation copy in line with the new model value and with an animation
    // added just above.
    if (presentation_ && !internal_->applying) anim::refresh(*this);
    setNeedsComposite();
}

namespace {
// The ancestors of a layer that waits for its layout lead the layout pass to it.
void markLayoutAbove(const Layer& l) {
    // The climb goes up to the top even past ancestors that are already marked. It follows
    // superlayers, not mask owners.
    for (auto up = l.superlayer(); up; up = up->superlayer()) up->internal().layoutBelow = true;
}
}  // namespace

namespace {
// The common path of the simple setters. An equal value returns before any tracking, so it starts
// no animation and causes no damage. Callers clamp first, so setting opacity 1.5 on a layer at 1
// compares 1 with 1 and does nothing. The order matters: willChange must read the old value before
// the write, and didChange reads the new one after it.
template <class T>
void setProp(Layer& l, const char* key, T LayerProps::*field, const T& v, bool geometry = false) {
    if (l.model().*field == v) return;
    l.willChange(key);
    l.mutableModel().*field = v;
    l.didChange(key, geometry);
}
}  // namespace

// Marks the whole layer as changed; setContents with a rect narrows that again afterwards.
void Layer::setNeedsComposite() {
    internal_->changed = true;
    internal_->partDamaged = false;
    Layer* root = this;
    for (;;) {
        Layer* up = root->superlayer_.lock().get();
        // The top of a mask's tree has no superlayer, so the climb goes on at the layer it masks.
        if (!up && root->maskOwner_) up = root->maskOwner_;
        if (!up) break;
        // What an ancestor rasterized includes this layer.
        up->internal_->raster.reset();
        up->internal_->belowChanged = true;
        root = up;
    }
    // The flag keeps a layer from being queued again until it is cleared. The list holds weak
    // references, so queueing does not keep a layer alive.
    if (!internal_->damaged) {
        internal_->damaged = true;
        root->internal_->damageList.push_back(weak_from_this());
    }
    if (g_rootDamaged) g_rootDamaged(*root);
}

// ---------------------------------------------------------------- geometry

void Layer::setBounds(const Rect& r) {
    Size old = model_.bounds.size;
    if (model_.bounds == r) return;
    willChange("bounds");
    model_.bounds = r;
    didChange("bounds", true);
    // A new origin alone, say from (0, 0) to (0, 20) at the same size, moves the content without a
    // redraw or a layout. A new size asks for layout and tells the view, which gets the old size.
    if (old != r.size) {
        if (displayOnBoundsChange_ || drawsContent()) setNeedsDisplay();
        setNeedsLayout();
        if (view_) view_->boundsSizeChanged(old);
    }
}
void Layer::setPosition(Point p) { setProp(*this, "position", &LayerProps::position, p, true); }
void Layer::setAnchorPoint(Point p) { setProp(*this, "anchorPoint", &LayerProps::anchorPoint, p, true); }
void Layer::setZPosition(double z) {
    setProp(*this, "zPosition", &LayerProps::zPosition, z, true);
    // A new z can change the order among siblings (hitTest sorts by it), so the superlayer is
    // marked as well.
    if (auto s = superlayer()) s->setNeedsComposite();
}
void Layer::setTransform(const Transform3D& t) { setProp(*this, "transform", &LayerProps::transform, t, true); }
void Layer::setSublayerTransform(const Transform3D& t) {
    setProp(*this, "sublayerTransform", &LayerProps::sublayerTransform, t, true);
    // This transform is part of each sublayer's localToParent, so they all move on screen although
    // none of their own values changed.
    for (auto& s : sublayers_) s->setNeedsComposite();
}

// Derived, not stored: the anchor point is moved to the origin, the transform applied, and the
// result moved to the position. With bounds (0, 0, 100, 50), anchor (0.5, 0.5) and position (60,
// 40) the offset is -50 + 60 = 10 and -25 + 40 = 15, so the frame is (10, 15, 100, 50).
Rect Layer::frame() const {
    // In the superlayer's own coordinates: its sublayer transform is not part of the frame.
    const LayerProps& p = model_;
    const double ox = -p.bounds.x() - p.anchorPoint.x * p.bounds.width();
    const double oy = -p.bounds.y() - p.anchorPoint.y * p.bounds.height();
    if (p.transform.isIdentity()) {
        // An offset only: the sums of the matrices below.
        Projection r;
        r.m31 = ox + p.position.x;
        r.m32 = oy + p.position.y;
        return r.mapRect(p.bounds);
    }
    Transform3D m = Transform3D::translation(ox, oy, 0);
    m = m.concat(p.transform);
    m = m.concat(Transform3D::translation(p.position.x, p.position.y, 0));
    return Projection::fromTransform(m).mapRect(p.bounds);
}

void Layer::setFrame(const Rect& r0) {
    Rect r = r0.standardized();
    if (model_.transform.isIdentity()) {
        // Puts the anchor point where it falls inside the new frame. For frame (10, 20, 100, 40)
        // and anchor (0.5, 0.5) the position becomes (60, 40). The bounds keep their origin, so a
        // scrolled layer stays scrolled.
        setPosition({r.x() + r.width() * model_.anchorPoint.x, r.y() + r.height() * model_.anchorPoint.y});
        setBounds({model_.bounds.origin, r.size});
        return;
    }
    // With a transform the frame moves the centre; the size is set only
    // through an untransformed frame (as the platform leaves it undefined).
    Rect current = frame();
    setPosition({model_.position.x + (r.midX() - current.midX()), model_.position.y + (r.midY() - current.midY())});
}

// ---------------------------------------------------------------- appearance

void Layer::setOpacity(double o) { setProp(*this, "opacity", &LayerProps::opacity, std::clamp(o, 0.0, 1.0)); }
void Layer::setHidden(bool h) { setProp(*this, "hidden", &LayerProps::hidden, h, true); }
void Layer::setMasksToBounds(bool m) { setProp(*this, "masksToBounds", &LayerProps::masksToBounds, m, true); }
void Layer::setDoubleSided(bool d) { setProp(*this, "doubleSided", &LayerProps::doubleSided, d); }
void Layer::setBackgroundColor(Color c) { setProp(*this, "backgroundColor", &LayerProps::backgroundColor, c); }
void Layer::setCornerRadius(double r) { setProp(*this, "cornerRadius", &LayerProps::cornerRadius, std::max(0.0, r)); }
void Layer::setBorderWidth(double w) { setProp(*this, "borderWidth", &LayerProps::borderWidth, std::max(0.0, w), true); }
void Layer::setBorderColor(Color c) { setProp(*this, "borderColor", &LayerProps::borderColor, c); }
void Layer::setShadowColor(Color c) { setProp(*this, "shadowColor", &LayerProps::shadowColor, c); }
void Layer::setShadowOpacity(double o) {
    setProp(*this, "shadowOpacity", &LayerProps::shadowOpacity, std::clamp(o, 0.0, 1.0), true);
}
void Layer::setShadowOffset(Size s) { setProp(*this, "shadowOffset", &LayerProps::shadowOffset, s, true); }
void Layer::setShadowRadius(double r) { setProp(*this, "shadowRadius", &LayerProps::shadowRadius, std::max(0.0, r), true); }
void Layer::setShadowPath(std::optional<Path> p) {
    // The shadow path is not one of the LayerProps, so it skips willChange and didChange: it gets
    // no implicit animation, and the kept shadow must be dropped by hand.
    shadowPath_ = std::move(p);
    internal_->forgetShadow();
    setNeedsComposite();
}
void Layer::setShouldRasterize(bool r) {
    rasterize_ = r;
    setNeedsComposite();
}

// ---------------------------------------------------------------- contents

void Layer::setContents(std::shared_ptr<Image> image) {
    // Handing in the same image again still drops the raster and repaints, so pixels changed in
    // place show up. Null over null needs no repaint.
    if (contents_ == image) {
        internal_->raster.reset();
        if (image) setNeedsComposite();
        return;
    }
    contents_ = std::move(image);
    internal_->raster.reset();
    setNeedsComposite();
}
void Layer::setContents(std::shared_ptr<Image> image, const Rect& changed) {
    auto& in = *internal_;
    // The earlier damage is read before setContents, because setNeedsComposite clears partDamaged
    // there.
    const bool whole = in.damaged && !in.partDamaged;
    const bool part = in.damaged && in.partDamaged;
    const Rect before = in.damagedPart;
    setContents(std::move(image));
    // Damage to the whole layer is never narrowed to a part, and a null rect counts as the whole
    // image. Otherwise parts add up: (0, 0, 10, 10) waiting and (20, 0, 10, 10) new give (0, 0,
    // 30, 10).
    if (whole || changed.isNull()) return;
    in.partDamaged = true;
    in.damagedPart = part ? before.united(changed) : changed;
}

void Layer::setContentsGravity(ContentsGravity g) {
    gravity_ = g;
    setNeedsComposite();
}
void Layer::setContentsRect(const Rect& r) { setProp(*this, "contentsRect", &LayerProps::contentsRect, r); }
void Layer::setContentsCenter(const Rect& r) { setProp(*this, "contentsCenter", &LayerProps::contentsCenter, r); }
void Layer::setContentsScale(double s) {
    if (contentsScale_ == s) return;
    contentsScale_ = s;
    if (drawsContent()) setNeedsDisplay();
}

bool Layer::drawsContent() const { return delegate_ && delegate_->layerWantsDrawing(*this); }

void Layer::setNeedsDisplay() {
    // Drawing waits for displayIfNeeded, so several requests before it cost one redraw.
    needsDisplay_ = true;
    setNeedsComposite();
}
// The rect is ignored; the whole layer is drawn again.
void Layer::setNeedsDisplayInRect(const Rect&) { setNeedsDisplay(); }

void Layer::displayIfNeeded() {
    if (!needsDisplay_) return;
    // Cleared before drawing, so a request made while drawing stays set for the next call.
    needsDisplay_ = false;
    display();
}

// Draws the layer's own content into a new backing image. A layer that no longer draws, or has no
// area, loses its old backing instead of showing stale pixels.
void Layer::display() {
    if (!drawsContent()) {
        internal_->backing.reset();
        return;
    }
    Size size = model_.bounds.size;
    if (size.width <= 0 || size.height <= 0) {
        internal_->backing.reset();
        return;
    }
    // The layer's own scale wins, then the one in renderScale, then the main screen's. With
    // contentsScale 0 and renderScale 2 it draws at 2.
    double scale = contentsScale_ > 0 ? contentsScale_
                   : internal_->renderScale > 0 ? internal_->renderScale : Screen::main().scale();
    ImageContext ctx(size, scale, false);
    // Drawing is in the bounds' coordinates.
    ctx.canvas().translate(-model_.bounds.x(), -model_.bounds.y());
    drawInCanvas(ctx.canvas());
    internal_->backing = ctx.takeImage();
    internal_->backingScale = scale;
    internal_->backingSize = size;
    // setNeedsComposite drops the rasters of the ancestors, not this layer's own, which still
    // holds the old drawing.
    internal_->raster.reset();
    setNeedsComposite();
}

void Layer::drawInCanvas(Canvas& canvas) {
    if (delegate_) delegate_->drawLayer(*this, canvas);
}

// A plain layer has nothing to add here; shape and gradient layers supply their own version.
void Layer::renderContent(Canvas&, const LayerProps&) {}

// ---------------------------------------------------------------- tree

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) { insertSublayer(layer, sublayers_.size()); }

// `index` counts positions in the list as it stands before the call. Null, the layer itself and
// any of its ancestors are refused, since an ancestor as sublayer would close a cycle and the
// climbs to the root would never end.
void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index) {
    if (!layer || layer.get() == this || isDescendantOf(layer.get())) return;
    // The argument may refer to an element of a sublayer list that is erased from below, so a
    // reference of its own is held.
    auto keep = layer;
    if (auto old = layer->superlayer()) {
        if (old.get() == this) {
            auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
            std::size_t cur = std::size_t(it - sublayers_.begin());
            sublayers_.erase(it);
            // Erasing an earlier entry shifts the later ones down. Moving A to 2 in [A, B, C]
            // leaves [B, C], the index becomes 1, and the result is [B, A, C]: A still lands
            // before C.
            if (index > cur) --index;
            index = std::min(index, sublayers_.size());
            sublayers_.insert(sublayers_.begin() + std::ptrdiff_t(index), keep);
            keep->internal_->damaged = false;
            keep->setNeedsComposite();
            return;
        }
        layer->removeFromSuperlayer();
    }
    // An index past the end means on top.
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + std::ptrdiff_t(index), keep);
    keep->superlayer_ = weak_from_this();
    // Fresh in this tree: queue it on this root even if it was queued elsewhere.
    std::vector<Layer*> stack{keep.get()};
    while (!stack.empty()) {
        Layer* l = stack.back();
        stack.pop_back();
        // A flag left set would stop setNeedsComposite from queueing these layers on the new root,
        // and rects measured in another tree would make a later removal repaint the wrong area.
        l->internal_->damaged = false;
        l->internal_->subtreeRect = Rect::null();
        l->internal_->ownRect = Rect::null();
        l->internal_->strips.clear();
        for (auto& s : l->sublayers_) stack.push_back(s.get());
    }
    // Layout requests made while the subtree was detached stopped at its old top, so they are
    // passed on to the new ancestors here.
    if (keep->needsLayout_ || keep->internal_->layoutBelow) markLayoutAbove(*keep);
    keep->setNeedsComposite();
}

void Layer::insertSublayerBelow(const std::shared_ptr<Layer>& layer, const Layer* sibling) {
    for (std::size_t i = 0; i < sublayers_.size(); ++i)
        if (sublayers_[i].get() == sibling) return insertSublayer(layer, i);
    // An unknown sibling puts the layer at the very bottom; insertSublayerAbove puts it on top in
    // that case.
    insertSublayer(layer, 0);
}

void Layer::insertSublayerAbove(const std::shared_ptr<Layer>& layer, const Layer* sibling) {
    for (std::size_t i = 0; i < sublayers_.size(); ++i)
        if (sublayers_[i].get() == sibling) return insertSublayer(layer, i + 1);
    addSublayer(layer);
}

// Does nothing when `old` is not a sublayer here, so `with` is not inserted either. With a null
// `with` the old layer is just removed.
void Layer::replaceSublayer(const Layer* old, const std::shared_ptr<Layer>& with) {
    for (std::size_t i = 0; i < sublayers_.size(); ++i)
        if (sublayers_[i].get() == old) {
            auto keep = sublayers_[i];
            // Removed first, so that index i is the gap it left.
            keep->removeFromSuperlayer();
            insertSublayer(with, i);
            return;
        }
}

// Needs the layer to be owned by a shared_ptr, for shared_from_this. The root is looked up and the
// old area recorded there while the link to the parent still stands.
void Layer::removeFromSuperlayer() {
    auto parent = superlayer();
    if (!parent) return;
    // Its pixels of the last frame must be repainted.
    Layer* root = parent.get();
    for (;;) {
        Layer* up = root->superlayer_.lock().get();
        if (!up && root->maskOwner_) up = root->maskOwner_;
        if (!up) break;
        root = up;
    }
    // Only what a frame measured can hold pixels: trees built off the window record nothing.
    if (!internal_->subtreeRect.isNull())
        root->internal_->removedLayers.push_back({weak_from_this(), fnd::Clock::current().now()});
    // The old area is recorded either as strips or as the one subtree rect, not both.
    if (!internal_->strips.empty()) {
        auto& rs = root->internal_->removedStrips;
        rs.insert(rs.end(), internal_->strips.begin(), internal_->strips.end());
    } else {
        root->internal_->removedDamage = root->internal_->removedDamage.united(internal_->subtreeRect);
    }
    for (Layer* up = parent.get(); up; up = up->superlayer_.lock().get()) {
        up->internal_->raster.reset();
        up->internal_->belowChanged = true;
    }
    parent->internal_->changed = true;
    // The parent's list may hold the last reference; without this one the erase would destroy the
    // layer while its members are still in use.
    auto keep = shared_from_this();
    auto& subs = parent->sublayers_;
    subs.erase(std::remove(subs.begin(), subs.end(), keep), subs.end());
    superlayer_.reset();
    internal_->damaged = false;
    if (g_rootDamaged) g_rootDamaged(*root);
}

void Layer::removeAllSublayers() {
    // A copy, because each removal erases from sublayers_.
    auto subs = sublayers_;
    for (auto& s : subs) s->removeFromSuperlayer();
}

void Layer::setMask(std::shared_ptr<Layer> m) {
    // The old mask's plain back pointer is cleared before the reference to it is dropped. Setting
    // the same mask again works, since the pointer is set anew below.
    if (mask_) mask_->maskOwner_ = nullptr;
    mask_ = std::move(m);
    if (mask_) {
        // A layer serves as a mask or as a sublayer, not both, so it leaves its superlayer first.
        mask_->removeFromSuperlayer();
        mask_->maskOwner_ = this;
    }
    setNeedsComposite();
}

std::shared_ptr<Layer> Layer::sublayerNamed(const std::string& n) const {
    for (auto& s : sublayers_)
        if (s->name_ == n) return s;
    return nullptr;
}

// Strict: a layer is not its own descendant, which is why insertSublayer tests for itself
// separately.
bool Layer::isDescendantOf(const Layer* ancestor) const {
    for (auto p = superlayer(); p; p = p->superlayer())
        if (p.get() == ancestor) return true;
    return false;
}

// Stops at the top of the superlayer chain. Inside a mask that is the mask's top layer, whereas
// the climb for damage goes on to the mask's owner.
Layer* Layer::rootLayer() {
    Layer* root = this;
    for (;;) {
        Layer* up = root->superlayer_.lock().get();
        if (!up) break;
        root = up;
    }
    return root;
}

// ---------------------------------------------------------------- layout

void Layer::setNeedsLayout() {
    needsLayout_ = true;
    markLayoutAbove(*this);
    setNeedsComposite();
}

void Layer::layoutIfNeeded() {
    if (needsLayout_) {
        // Cleared first, so a request made during layoutSublayers is kept. This layer goes before
        // its sublayers: if it resizes one, that marks layoutBelow here and the same pass goes on
        // to it.
        needsLayout_ = false;
        layoutSublayers();
    }
    // Subtrees where nothing waits are not walked (a frame lays out a tree of hundreds of layers).
    if (!internal_->layoutBelow) return;
    // Cleared before the descent, so marks set while sublayers lay out remain for a later pass.
    internal_->layoutBelow = false;
    // A copy, because layout may add or remove sublayers.
    auto subs = sublayers_;
    for (auto& s : subs) s->layoutIfNeeded();
}

void Layer::layoutSublayers() {
    if (delegate_) delegate_->layoutSublayersOfLayer(*this);
}

// ---------------------------------------------------------------- coordinates

Projection Layer::localToParent(bool pres) const {
    // Presentation or model values are used throughout, for this layer and its superlayer alike;
    // mixing them would misplace a layer during an animation.
    const LayerProps& p = pres ? presentation() : model_;
    const double ox = -p.bounds.x() - p.anchorPoint.x * p.bounds.width();
    const double oy = -p.bounds.y() - p.anchorPoint.y * p.bounds.height();
    const auto parent = superlayer();
    const LayerProps* pp = parent ? (pres ? &parent->presentation() : &parent->model_) : nullptr;
    if (p.transform.isIdentity() && (!pp || pp->sublayerTransform.isIdentity())) {
        // Most layers are only offset: the sums the matrices below would make, without them (every frame
        // places every layer).
        Projection r;
        r.m31 = ox + p.position.x;
        r.m32 = oy + p.position.y;
        return r;
    }
    Transform3D m = Transform3D::translation(ox, oy, 0);
    if (!p.transform.isIdentity()) m = m.concat(p.transform);
    // The z offset follows the layer's own transform, so it reaches the flat result only through a
    // sublayer transform, such as a perspective. That is why the shortcut above can leave it out.
    m = m.concat(Transform3D::translation(p.position.x, p.position.y, p.zPosition));
    if (pp && !pp->sublayerTransform.isIdentity()) {
        // The sublayer transform acts around the superlayer's anchor point within its bounds:
        // (100, 50) for bounds (0, 0, 200, 100) and anchor (0.5, 0.5).
        double ax = pp->bounds.x() + pp->anchorPoint.x * pp->bounds.width();
        double ay = pp->bounds.y() + pp->anchorPoint.y * pp->bounds.height();
        m = m.concat(Transform3D::translation(-ax, -ay, 0))
                .concat(pp->sublayerTransform)
                .concat(Transform3D::translation(ax, ay, 0));
    }
    return Projection::fromTransform(m);
}

// Maps into the root's own bounds space. Called on the root itself it would still return the
// root's placement, so the conversions below test superlayer() first and use the identity there.
Projection Layer::localToRoot(bool pres) const {
    Projection m = localToParent(pres);
    for (auto p = superlayer(); p; p = p->superlayer()) {
        if (!p->superlayer()) break;  // the root's own placement is not part of its space
        m = m.concat(p->localToParent(pres));
    }
    return m;
}

// Goes up to the root and down into `other`; a null `other` means the root's space. Model values
// are used, so running animations do not count. Both layers are taken to share a root, which is
// not checked. If `other` cannot be inverted, for example when scaled to zero, the point stays in
// root space.
Point Layer::convertPointTo(Point p, const Layer* other) const {
    Point r;
    Projection toRoot = superlayer() ? localToRoot(false) : Projection();
    if (!toRoot.map(p, r)) r = p;
    if (!other) return r;
    Projection otherToRoot = other->superlayer() ? other->localToRoot(false) : Projection();
    Projection inv;
    if (!otherToRoot.invert(inv)) return r;
    Point out;
    if (!inv.map(r, out)) return r;
    return out;
}

// The reverse way: from `other` up to the root, then down into this layer, with the same fallback
// to root space.
Point Layer::convertPointFrom(Point p, const Layer* other) const {
    Point r = p;
    if (other) r = other->convertPointTo(p, nullptr);
    Projection toRoot = superlayer() ? localToRoot(false) : Projection();
    Projection inv;
    if (!toRoot.invert(inv)) return r;
    Point out;
    if (!inv.map(r, out)) return r;
    return out;
}

// Maps the four corners and returns the rect around them, which grows under rotation: a 10 by 10
// square turned by 45 degrees gives about 14.1 by 14.1.
Rect Layer::convertRectTo(const Rect& r, const Layer* other) const {
    Rect s = r.standardized();
    Point c[4] = {{s.minX(), s.minY()}, {s.maxX(), s.minY()}, {s.maxX(), s.maxY()}, {s.minX(), s.maxY()}};
    Rect out = Rect::null();
    for (auto& p : c) out = out.united({convertPointTo(p, other), {0, 0}});
    return out;
}

Rect Layer::convertRectFrom(const Rect& r, const Layer* other) const {
    Rect s = r.standardized();
    Point c[4] = {{s.minX(), s.minY()}, {s.maxX(), s.minY()}, {s.maxX(), s.maxY()}, {s.minX(), s.maxY()}};
    Rect out = Rect::null();
    for (auto& p : c) out = out.united({convertPointFrom(p, other), {0, 0}});
    return out;
}

bool Layer::containsPoint(Point local) const { return model_.bounds.contains(local); }

// Takes the point in the superlayer's space and returns the topmost layer hit, or null. A hidden
// or fully transparent layer shuts out its whole subtree, as does a transform without an inverse.
std::shared_ptr<Layer> Layer::hitTest(Point inSuper) {
    if (model_.hidden || model_.opacity <= 0) return nullptr;
    Projection inv;
    if (!localToParent(false).invert(inv)) return nullptr;
    Point local;
    if (!inv.map(inSuper, local)) return nullptr;
    // Without masking, a sublayer that sticks out of these bounds can still be hit.
    if (model_.masksToBounds && !model_.bounds.contains(local)) return nullptr;
    std::vector<std::shared_ptr<Layer>> order = sublayers_;
    // Stable, so equal z keeps the list order. A, B, C with z 0, 1, 0 sort to A, C, B and are
    // tried from the end: B, C, A.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a->model_.zPosition < b->model_.zPosition; });
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (auto h = (*it)->hitTest(local)) return h;
    // Tested last, so sublayers win over the layer that holds them.
    if (containsPoint(local)) return shared_from_this();
    return nullptr;
}

// ---------------------------------------------------------------- key paths

std::optional<AnimValue> Layer::valueForKeyPath(const std::string& k, bool pres) const {
    return anim::read(pres ? presentation() : model_, k);
}

// Applies the value to a copy, then sends each field that differs through its setter, so the usual
// tracking and side effects take place. Change tracking thus sees the setter's own key path rather
// than `k`. A path or value that cannot be applied returns false and leaves the model untouched.
bool Layer::setValueForKeyPath(const std::string& k, const AnimValue& v) {
    LayerProps p = model_;
    if (!anim::apply(p, k, v)) return false;
    if (p.bounds != model_.bounds) setBounds(p.bounds);
    if (p.position != model_.position) setPosition(p.position);
    if (p.anchorPoint != model_.anchorPoint) setAnchorPoint(p.anchorPoint);
    if (p.zPosition != model_.zPosition) setZPosition(p.zPosition);
    if (p.transform != model_.transform) setTransform(p.transform);
    if (p.sublayerTransform != model_.sublayerTransform) setSublayerTransform(p.sublayerTransform);
    if (p.opacity != model_.opacity) setOpacity(p.opacity);
    if (p.hidden != model_.hidden) setHidden(p.hidden);
    if (p.backgroundColor != model_.backgroundColor) {
        // Views keep their own background value in step.
        if (view_) view_->setBackgroundColor(p.backgroundColor);
        else setBackgroundColor(p.backgroundColor);
    }
    if (p.cornerRadius != model_.cornerRadius) setCornerRadius(p.cornerRadius);
    if (p.borderWidth != model_.borderWidth) setBorderWidth(p.borderWidth);
    if (p.borderColor != model_.borderColor) setBorderColor(p.borderColor);
    if (p.shadowColor != model_.shadowColor) setShadowColor(p.shadowColor);
    if (p.shadowOpacity != model_.shadowOpacity) setShadowOpacity(p.shadowOpacity);
    if (p.shadowOffset != model_.shadowOffset) setShadowOffset(p.shadowOffset);
    if (p.shadowRadius != model_.shadowRadius) setShadowRadius(p.shadowRadius);
    if (p.contentsRect != model_.contentsRect) setContentsRect(p.contentsRect);
    if (p.contentsCenter != model_.contentsCenter) setContentsCenter(p.contentsCenter);
    // Shape values.
    if (p.fillColor != model_.fillColor || p.strokeColor != model_.strokeColor || p.lineWidth != model_.lineWidth ||
        p.strokeStart != model_.strokeStart || p.strokeEnd != model_.strokeEnd ||
        p.lineDashPhase != model_.lineDashPhase) {
        // The setters for these belong to ShapeLayer, so the fields are written here directly,
        // between the same two tracking calls and under the caller's key path.
        willChange(k.c_str());
        model_.fillColor = p.fillColor;
        model_.strokeColor = p.strokeColor;
        model_.lineWidth = p.lineWidth;
        model_.strokeStart = p.strokeStart;
        model_.strokeEnd = p.strokeEnd;
        model_.lineDashPhase = p.lineDashPhase;
        didChange(k.c_str(), false);
    }
    return true;
}

// Probes a default set of values: what can be read can be animated, except `hidden`, which
// switches at once.
bool Layer::isAnimatableKeyPath(const std::string& k) {
    LayerProps p;
    return anim::read(p, k).has_value() && k != "hidden";
}

std::shared_ptr<Image> Layer::renderToImage(double scale, bool pres) {
    return Compositor::renderLayer(*this, scale, pres);
}

// ---------------------------------------------------------------- shape layer

namespace {
// What a rasterized shape layer drew is stale: drop it and redraw.
void shapeLayerContentChanged(ShapeLayer& l) {
    // For values kept outside LayerProps, which do not pass through didChange, where the raster
    // would otherwise be dropped.
    l.internal().raster.reset();
    l.setNeedsComposite();
}
}  // namespace

void ShapeLayer::setPath(std::optional<Path> p) {
    path_ = std::move(p);
    internal().forgetShadow();
    shapeLayerContentChanged(*this);
}
void ShapeLayer::setFillColor(Color c) { setProp(*this, "fillColor", &LayerProps::fillColor, c); }
void ShapeLayer::setStrokeColor(Color c) { setProp(*this, "strokeColor", &LayerProps::strokeColor, c); }
void ShapeLayer::setLineWidth(double w) { setProp(*this, "lineWidth", &LayerProps::lineWidth, std::max(0.0, w), true); }
void ShapeLayer::setStrokeStart(double s) { setProp(*this, "strokeStart", &LayerProps::strokeStart, std::clamp(s, 0.0, 1.0)); }
void ShapeLayer::setStrokeEnd(double e) { setProp(*this, "strokeEnd", &LayerProps::strokeEnd, std::clamp(e, 0.0, 1.0)); }
void ShapeLayer::setFillRule(ShapeFillRule r) {
    fillRule_ = r;
    shapeLayerContentChanged(*this);
}
void ShapeLayer::setLineCap(const std::string& c) {
    cap_ = c;
    shapeLayerContentChanged(*this);
}
void ShapeLayer::setLineJoin(const std::string& j) {
    join_ = j;
    shapeLayerContentChanged(*this);
}
void ShapeLayer::setLineDashPattern(std::vector<double> p) {
    dash_ = std::move(p);
    shapeLayerContentChanged(*this);
}

// A path that is not empty decides alone, by its fill rule; the bounds and the stroke's width do
// not count.
bool ShapeLayer::containsPoint(Point local) const {
    if (path_ && !path_->isEmpty())
        return path_->contains(local, fillRule_ == ShapeFillRule::EvenOdd ? FillRule::EvenOdd : FillRule::NonZero);
    return Layer::containsPoint(local);
}

// The part of a path between two fractions of its total length, as straight pieces. For two joined
// segments of 10 each, trimmed from 0.25 to 0.75, a is 5 and b is 15: the first keeps its second
// half (t 0.5 to 1), the second its first half (t 0 to 0.5).
static Path trimPath(const Path& p, double start, double end) {
    double len = p.length();
    double a = start * len, b = end * len, pos = 0;
    Path out;
    for (const auto& poly : p.flattened(0.2)) {
        // Each subpath starts closed, so no line is drawn across the gap between two of them.
        bool open = false;
        for (std::size_t i = 1; i < poly.size(); ++i) {
            Point p0 = poly[i - 1], p1 = poly[i];
            double l = std::hypot(p1.x - p0.x, p1.y - p0.y);
            double s0 = pos, s1 = pos + l;
            pos = s1;
            // Also skips segments of zero length, which would divide by zero below. After a skip
            // the next kept piece begins with a moveTo.
            if (l <= 0 || s1 < a || s0 > b) { open = false; continue; }
            double t0 = std::clamp((a - s0) / l, 0.0, 1.0), t1 = std::clamp((b - s0) / l, 0.0, 1.0);
            Point q0{p0.x + (p1.x - p0.x) * t0, p0.y + (p1.y - p0.y) * t0};
            Point q1{p0.x + (p1.x - p0.x) * t1, p0.y + (p1.y - p0.y) * t1};
            if (!open) { out.moveTo(q0); open = true; }
            out.lineTo(q1);
        }
    }
    return out;
}

// Colours, width and stroke range come from `v`, so the caller decides which values are drawn. The
// path, caps, joins and dash pattern are the layer's own. The fill goes first and the stroke on
// top of it.
void ShapeLayer::renderContent(Canvas& c, const LayerProps& v) {
    if (!path_) return;
    FillRule rule = fillRule_ == ShapeFillRule::EvenOdd ? FillRule::EvenOdd : FillRule::NonZero;
    if (!v.fillColor.isClear()) {
        c.setFillColor(v.fillColor);
        c.fillPath(*path_, rule);
    }
    if (!v.strokeColor.isClear() && v.lineWidth > 0 && v.strokeEnd > v.strokeStart) {
        c.setStrokeColor(v.strokeColor);
        c.setLineWidth(v.lineWidth);
        // Names other than those tested fall back to butt caps, and to miter joins below.
        c.setLineCap(cap_ == "round" ? LineCap::Round : cap_ == "square" ? LineCap::Square : LineCap::Butt);
        c.setLineJoin(join_ == "round" ? LineJoin::Round : join_ == "bevel" ? LineJoin::Bevel : LineJoin::Miter);
        c.setLineDash(v.lineDashPhase, dash_);
        // Trimming flattens curves, so a stroke over the full range uses the path as it is.
        if (v.strokeStart > 0 || v.strokeEnd < 1) c.strokePath(trimPath(*path_, v.strokeStart, v.strokeEnd));
        else c.strokePath(*path_);
    }
}

// ---------------------------------------------------------------- gradient layer

void GradientLayer::setColors(std::vector<Color> c) {
    // The gradient's values are not part of LayerProps: a change shows at once, without an
    // implicit animation.
    colors_ = std::move(c);
    setNeedsComposite();
}
void GradientLayer::setLocations(std::vector<double> l) {
    locations_ = std::move(l);
    setNeedsComposite();
}
void GradientLayer::setStartPoint(Point p) {
    start_ = p;
    setNeedsComposite();
}
void GradientLayer::setEndPoint(Point p) {
    end_ = p;
    setNeedsComposite();
}
void GradientLayer::setType(Type t) {
    type_ = t;
    setNeedsComposite();
}

void GradientLayer::renderContent(Canvas& c, const LayerProps& v) {
    if (colors_.empty()) return;
    // Locations are used only when there is one for each colour; otherwise an empty list is
    // passed.
    Gradient g = Gradient::make(colors_, locations_.size() == colors_.size() ? locations_ : std::vector<double>{});
    const Rect& b = v.bounds;
    // Start and end are fractions of the bounds. In bounds (0, 0, 200, 100), start (0.5, 0) and
    // end (0.5, 1) give (100, 0) and (100, 100).
    Point s{b.x() + start_.x * b.width(), b.y() + start_.y * b.height()};
    Point e{b.x() + end_.x * b.width(), b.y() + end_.y * b.height()};
    c.save();
    // The gradient is painted on beyond its end points, so the clip is what keeps it inside the
    // bounds.
    c.clipToRect(b);
    if (type_ == Type::Radial) {
        // The circle is centred on the start point and reaches to the end point, a radius of 100
        // for the points above. It begins at radius 0, so there is nothing before the start to
        // paint.
        double r = std::hypot((e.x - s.x), (e.y - s.y));
        c.drawRadialGradient(g, s, 0, s, r, DrawsAfterEndLocation);
    } else {
        c.drawLinearGradient(g, s, e, DrawsBeforeStartLocation | DrawsAfterEndLocation);
    }
    c.restore();
}

}  // namespace ui
