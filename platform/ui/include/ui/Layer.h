#pragma once
// Layers: the composited tree under every view. Model values are what code
// sets; presentation values are what is on screen (model + running animations).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/Animation.h"
#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/Image.h"
#include "ui/Path.h"

namespace ui {

class Canvas;
class View;

enum class ContentsGravity { Resize, ResizeAspect, ResizeAspectFill, Center, Top, Bottom, Left, Right,
                             TopLeft, TopRight, BottomLeft, BottomRight };

// Every animatable value of a layer.
struct LayerProps {
    Rect bounds;
    Point position;
    Point anchorPoint{0.5, 0.5};
    double zPosition = 0;
    Transform3D transform;
    Transform3D sublayerTransform;
    double opacity = 1;
    bool hidden = false;
    bool masksToBounds = false;
    bool doubleSided = true;
    Color backgroundColor = Color::clear();
    double cornerRadius = 0;
    double borderWidth = 0;
    Color borderColor = Color::black();
    Color shadowColor = Color::black();
    double shadowOpacity = 0;
    Size shadowOffset{0, -3};
    double shadowRadius = 3;
    Rect contentsRect{0, 0, 1, 1};    // unit rect of the contents shown
    Rect contentsCenter{0, 0, 1, 1};  // unit rect stretched; the rest keeps its size
    // Shape layers.
    Color fillColor = Color::black();
    Color strokeColor = Color::clear();
    double lineWidth = 1;
    double strokeStart = 0;
    double strokeEnd = 1;
    double lineDashPhase = 0;
};

class LayerDelegate {
public:
    virtual ~LayerDelegate() = default;
    // Draws the layer's contents (called by display()).
    virtual void drawLayer(Layer& layer, Canvas& canvas) = 0;
    // Return false to draw nothing (no cached contents).
    virtual bool layerWantsDrawing(const Layer&) const { return true; }
    virtual void layoutSublayersOfLayer(Layer&) {}
};

class Layer : public std::enable_shared_from_this<Layer> {
public:
    Layer();
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    static std::shared_ptr<Layer> make() { return std::make_shared<Layer>(); }

    // ---- Geometry
    Rect bounds() const { return model_.bounds; }
    void setBounds(const Rect& r);
    Point position() const { return model_.position; }
    void setPosition(Point p);
    Point anchorPoint() const { return model_.anchorPoint; }
    void setAnchorPoint(Point p);
    double zPosition() const { return model_.zPosition; }
    void setZPosition(double z);
    const Transform3D& transform() const { return model_.transform; }
    void setTransform(const Transform3D& t);
    AffineTransform affineTransform() const { return model_.transform.toAffine(); }
    void setAffineTransform(const AffineTransform& t) { setTransform(Transform3D::fromAffine(t)); }
    const Transform3D& sublayerTransform() const { return model_.sublayerTransform; }
    void setSublayerTransform(const Transform3D& t);
    // The frame: the bounding box of the transformed bounds in the superlayer.
    Rect frame() const;
    void setFrame(const Rect& r);

    // ---- Appearance
    double opacity() const { return model_.opacity; }
    void setOpacity(double o);
    bool isHidden() const { return model_.hidden; }
    void setHidden(bool h);
    bool masksToBounds() const { return model_.masksToBounds; }
    void setMasksToBounds(bool m);
    bool isDoubleSided() const { return model_.doubleSided; }
    void setDoubleSided(bool d);
    Color backgroundColor() const { return model_.backgroundColor; }
    void setBackgroundColor(Color c);
    double cornerRadius() const { return model_.cornerRadius; }
    void setCornerRadius(double r);
    double borderWidth() const { return model_.borderWidth; }
    void setBorderWidth(double w);
    Color borderColor() const { return model_.borderColor; }
    void setBorderColor(Color c);
    Color shadowColor() const { return model_.shadowColor; }
    void setShadowColor(Color c);
    double shadowOpacity() const { return model_.shadowOpacity; }
    void setShadowOpacity(double o);
    Size shadowOffset() const { return model_.shadowOffset; }
    void setShadowOffset(Size s);
    double shadowRadius() const { return model_.shadowRadius; }
    void setShadowRadius(double r);
    const std::optional<Path>& shadowPath() const { return shadowPath_; }
    void setShadowPath(std::optional<Path> p);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool o) { opaque_ = o; }
    bool shouldRasterize() const { return rasterize_; }
    void setShouldRasterize(bool r);

    // ---- Contents
    const std::shared_ptr<Image>& contents() const { return contents_; }
    // Outside renderers (video, 3D scenes) set a new image per frame.
    void setContents(std::shared_ptr<Image> image);
    // A new image that differs from the one shown only inside `changed` (in
    // the bounds' coordinates, what the changed pixels reach once drawn): the
    // next frame redraws that part when nothing else of the layer changed.
    void setContents(std::shared_ptr<Image> image, const Rect& changed);
    ContentsGravity contentsGravity() const { return gravity_; }
    void setContentsGravity(ContentsGravity g);
    Rect contentsRect() const { return model_.contentsRect; }
    void setContentsRect(const Rect& r);
    Rect contentsCenter() const { return model_.contentsCenter; }
    void setContentsCenter(const Rect& r);
    // Scale of drawn contents (0: the scale the layer is rendered at).
    double contentsScale() const { return contentsScale_; }
    void setContentsScale(double s);

    // Drawn contents: display() asks the delegate (or drawInCanvas) to draw
    // into a cached bitmap of the bounds' size.
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const Rect& r);
    bool needsDisplay() const { return needsDisplay_; }
    void displayIfNeeded();
    virtual void display();
    virtual void drawInCanvas(Canvas& canvas);
    void setDelegate(LayerDelegate* d) { delegate_ = d; }  // not owned (the view owns its layer)
    LayerDelegate* delegate() const { return delegate_; }
    // Redraw on bounds change (views with drawRect set it).
    bool needsDisplayOnBoundsChange() const { return displayOnBoundsChange_; }
    void setNeedsDisplayOnBoundsChange(bool b) { displayOnBoundsChange_ = b; }
    // Whether display() draws at all (false: no contents bitmap). Layer
    // subclasses that draw in drawInCanvas return true.
    virtual bool drawsContent() const;

    // ---- Tree
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }
    void addSublayer(const std::shared_ptr<Layer>& layer);
    void insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index);
    void insertSublayerBelow(const std::shared_ptr<Layer>& layer, const Layer* sibling);
    void insertSublayerAbove(const std::shared_ptr<Layer>& layer, const Layer* sibling);
    void replaceSublayer(const Layer* old, const std::shared_ptr<Layer>& with);
    void removeFromSuperlayer();
    void removeAllSublayers();
    std::shared_ptr<Layer> mask() const { return mask_; }
    void setMask(std::shared_ptr<Layer> mask);
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    std::shared_ptr<Layer> sublayerNamed(const std::string& name) const;
    bool isDescendantOf(const Layer* ancestor) const;
    Layer* rootLayer();
    // The view whose backing layer this is, if any.
    View* owningView() const { return view_; }

    // ---- Layout
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    virtual void layoutSublayers();

    // ---- Coordinates and hit testing (presentation values when `presentation`)
    // Maps a point in this layer's coordinates to `other`'s (nullptr: the root's).
    Point convertPointTo(Point p, const Layer* other) const;
    Point convertPointFrom(Point p, const Layer* other) const;
    Rect convertRectTo(const Rect& r, const Layer* other) const;
    Rect convertRectFrom(const Rect& r, const Layer* other) const;
    // The local-to-superlayer projection.
    Projection localToParent(bool presentation = false) const;
    // Local-to-root projection.
    Projection localToRoot(bool presentation = false) const;
    virtual bool containsPoint(Point local) const;
    // Deepest layer (front-most first) containing a point in the superlayer's coordinates.
    std::shared_ptr<Layer> hitTest(Point inSuperlayer);

    // ---- Animations
    void addAnimation(const std::shared_ptr<Animation>& animation, const std::string& key);
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    std::shared_ptr<Animation> animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    // Presentation values: the model with running animations applied.
    const LayerProps& presentation() const { return presentation_ ? *presentation_ : model_; }
    const LayerProps& model() const { return model_; }
    // A property by key path ("position.x", "transform.rotation.z", "bounds.size", "frame" …).
    std::optional<AnimValue> valueForKeyPath(const std::string& keyPath, bool presentation = false) const;
    bool setValueForKeyPath(const std::string& keyPath, const AnimValue& value);
    static bool isAnimatableKeyPath(const std::string& keyPath);
    // Implicit animations (layers not backing a view, in a transaction that
    // allows actions). Off by default: set per layer.
    bool implicitAnimations() const { return implicit_; }
    void setImplicitAnimations(bool on) { implicit_ = on; }

    // ---- Compositing
    // Marks the layer's screen area to be redrawn.
    void setNeedsComposite();
    // Renders this layer and its sublayers into an image of its bounds at a scale.
    std::shared_ptr<Image> renderToImage(double scale = 0, bool presentation = true);

    // Internal state shared with the compositor and the animator.
    struct Internal;
    Internal& internal() { return *internal_; }
    // Made from the model when first asked for; without one (no animation
    // runs) the presentation is the model.
    LayerProps& mutablePresentation() {
        if (!presentation_) presentation_ = std::make_unique<LayerProps>(model_);
        return *presentation_;
    }
    void setHasPresentation(bool h) {
        if (!h) presentation_.reset();
    }
    bool hasPresentation() const { return presentation_ != nullptr; }
    // Called by setters: records implicit animations and damage.
    void willChange(const char* keyPath);
    void didChange(const char* keyPath, bool geometry);
    LayerProps& mutableModel() { return model_; }

protected:
    // Subclasses draw themselves here (shape and gradient layers).
    virtual void renderContent(Canvas& canvas, const LayerProps& values);
    virtual bool hasOwnContent() const { return false; }
    friend class Compositor;
    friend struct LayerRenderer;

private:
    friend class View;
    LayerProps model_;
    // Only while animations run: most layers never have one (648 bytes each).
    std::unique_ptr<LayerProps> presentation_;
    std::optional<Path> shadowPath_;
    std::shared_ptr<Image> contents_;
    ContentsGravity gravity_ = ContentsGravity::Resize;
    double contentsScale_ = 0;  // 0: the scale it is rendered at
    bool opaque_ = false;
    bool rasterize_ = false;
    bool needsDisplay_ = false;
    bool needsLayout_ = false;
    bool displayOnBoundsChange_ = false;
    bool implicit_ = false;
    LayerDelegate* delegate_ = nullptr;
    View* view_ = nullptr;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    std::weak_ptr<Layer> superlayer_;
    std::shared_ptr<Layer> mask_;
    Layer* maskOwner_ = nullptr;
    std::string name_;
    std::unique_ptr<Internal> internal_;
};

enum class ShapeFillRule { NonZero, EvenOdd };

class ShapeLayer : public Layer {
public:
    static std::shared_ptr<ShapeLayer> make() { return std::make_shared<ShapeLayer>(); }
    const std::optional<Path>& path() const { return path_; }
    void setPath(std::optional<Path> p);
    Color fillColor() const { return model().fillColor; }
    void setFillColor(Color c);
    Color strokeColor() const { return model().strokeColor; }
    void setStrokeColor(Color c);
    double lineWidth() const { return model().lineWidth; }
    void setLineWidth(double w);
    double strokeStart() const { return model().strokeStart; }
    void setStrokeStart(double s);
    double strokeEnd() const { return model().strokeEnd; }
    void setStrokeEnd(double e);
    ShapeFillRule fillRule() const { return fillRule_; }
    void setFillRule(ShapeFillRule r);
    // "butt", "round", "square" and "miter", "round", "bevel".
    void setLineCap(const std::string& cap);
    void setLineJoin(const std::string& join);
    void setLineDashPattern(std::vector<double> pattern);
    const std::vector<double>& lineDashPattern() const { return dash_; }
    bool containsPoint(Point local) const override;

protected:
    void renderContent(Canvas& canvas, const LayerProps& values) override;
    bool hasOwnContent() const override { return path_.has_value(); }

private:
    std::optional<Path> path_;
    ShapeFillRule fillRule_ = ShapeFillRule::NonZero;
    std::string cap_ = "butt", join_ = "miter";
    std::vector<double> dash_;
};

class GradientLayer : public Layer {
public:
    enum class Type { Axial, Radial };
    static std::shared_ptr<GradientLayer> make() { return std::make_shared<GradientLayer>(); }
    const std::vector<Color>& colors() const { return colors_; }
    void setColors(std::vector<Color> c);
    const std::vector<double>& locations() const { return locations_; }
    void setLocations(std::vector<double> l);
    // Unit coordinates of the bounds; default top-centre to bottom-centre.
    Point startPoint() const { return start_; }
    void setStartPoint(Point p);
    Point endPoint() const { return end_; }
    void setEndPoint(Point p);
    Type type() const { return type_; }
    void setType(Type t);

protected:
    void renderContent(Canvas& canvas, const LayerProps& values) override;
    bool hasOwnContent() const override { return !colors_.empty(); }

private:
    std::vector<Color> colors_;
    std::vector<double> locations_;
    Point start_{0.5, 0}, end_{0.5, 1};
    Type type_ = Type::Axial;
};

}  // namespace ui
