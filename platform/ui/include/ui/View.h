#pragma once
// Views: a rectangle of the tree, backed by a layer; layout passes, drawing
// through the canvas, hit testing, gesture recognizers, block animations.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/Animation.h"
#include "ui/Color.h"
#include "ui/Event.h"
#include "ui/Geometry.h"
#include "ui/Layer.h"

namespace ui {

class Canvas;
class GestureRecognizer;
class LayoutConstraint;
class LayoutPropertyTable;
class ViewController;
class Window;

enum class ContentMode {
    ScaleToFill = 0, ScaleAspectFit = 1, ScaleAspectFill = 2, Redraw = 3, Center = 4, Top = 5, Bottom = 6,
    Left = 7, Right = 8, TopLeft = 9, TopRight = 10, BottomLeft = 11, BottomRight = 12,
};

enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    FlexibleLeftMargin = 1,
    FlexibleWidth = 2,
    FlexibleRightMargin = 4,
    FlexibleTopMargin = 8,
    FlexibleHeight = 16,
    FlexibleBottomMargin = 32,
};

// Options of block animations (the platform's bit values).
enum AnimationOptions : unsigned {
    AnimationLayoutSubviews = 1u << 0,
    AnimationAllowUserInteraction = 1u << 1,
    AnimationBeginFromCurrentState = 1u << 2,
    AnimationRepeat = 1u << 3,
    AnimationAutoreverse = 1u << 4,
    AnimationOverrideInheritedDuration = 1u << 5,
    AnimationOverrideInheritedCurve = 1u << 6,
    AnimationAllowAnimatedContent = 1u << 7,
    AnimationShowHideTransitionViews = 1u << 8,
    AnimationCurveEaseInOut = 0u << 16,
    AnimationCurveEaseIn = 1u << 16,
    AnimationCurveEaseOut = 2u << 16,
    AnimationCurveLinear = 3u << 16,
    // The keyboard's curve (7).
    AnimationCurveKeyboard = 7u << 16,
    AnimationTransitionNone = 0u << 20,
    AnimationTransitionFlipFromLeft = 1u << 20,
    AnimationTransitionFlipFromRight = 2u << 20,
    AnimationTransitionCurlUp = 3u << 20,
    AnimationTransitionCurlDown = 4u << 20,
    AnimationTransitionCrossDissolve = 5u << 20,
    AnimationTransitionFlipFromTop = 6u << 20,
    AnimationTransitionFlipFromBottom = 7u << 20,
};

TimingFunction timingForAnimationOptions(unsigned options);

// The target of View::systemLayoutSizeFittingSize for the smallest size.
inline constexpr Size kLayoutFittingCompressedSize{0, 0};

class View : public Responder, public LayerDelegate {
public:
    View();
    explicit View(const Rect& frame);
    // Subclasses with their own layer class pass it here.
    explicit View(std::shared_ptr<Layer> layer);
    ~View() override;

    template <class T = View, class... Args>
    static std::shared_ptr<T> make(Args&&... args) {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }
    std::shared_ptr<View> self() { return std::static_pointer_cast<View>(shared_from_this()); }
    // A name for the class (tests, debugging, find-by-class).
    virtual std::string className() const { return "View"; }
    // The properties layout files may set on this class (LayoutProperties.h).
    static const LayoutPropertyTable& layoutProperties();

    // ---- Geometry (model values)
    Rect frame() const;
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return layer_->bounds(); }
    virtual void setBounds(const Rect& bounds);
    Point center() const { return layer_->position(); }
    virtual void setCenter(Point c);
    AffineTransform transform() const { return layer_->affineTransform(); }
    virtual void setTransform(const AffineTransform& t);
    const std::shared_ptr<Layer>& layer() const { return layer_; }

    // ---- Appearance
    double alpha() const { return layer_->opacity(); }
    virtual void setAlpha(double a);
    bool isHidden() const { return layer_->isHidden(); }
    virtual void setHidden(bool h);
    std::optional<Color> backgroundColor() const { return background_; }
    virtual void setBackgroundColor(std::optional<Color> c);
    bool clipsToBounds() const { return layer_->masksToBounds(); }
    void setClipsToBounds(bool c) { layer_->setMasksToBounds(c); }
    bool isOpaque() const { return layer_->isOpaque(); }
    void setOpaque(bool o) { layer_->setOpaque(o); }
    ContentMode contentMode() const { return contentMode_; }
    virtual void setContentMode(ContentMode m);
    // Inherited from the superview when not set.
    Color tintColor() const;
    void setTintColor(std::optional<Color> c);
    virtual void tintColorDidChange() {}
    double contentScaleFactor() const;

    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    bool isUserInteractionEnabled() const { return userInteraction_; }
    void setUserInteractionEnabled(bool e) { userInteraction_ = e; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool e) { exclusiveTouch_ = e; }
    bool isMultipleTouchEnabled() const { return multipleTouch_; }
    void setMultipleTouchEnabled(bool e) { multipleTouch_ = e; }
    unsigned autoresizingMask() const { return autoresizing_; }
    void setAutoresizingMask(unsigned m) { autoresizing_ = m; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool a) { autoresizesSubviews_ = a; }
    // The "text" a view tree dump shows for a view without a text of its own
    // control (a web view: its address); none by default.
    virtual std::optional<std::string> dumpedText() const { return std::nullopt; }
    const std::string& accessibilityIdentifier() const { return accessibilityId_; }
    void setAccessibilityIdentifier(std::string id) { accessibilityId_ = std::move(id); }

    // ---- Tree
    // Views may build their subviews in their constructors: the child's link
    // to its parent is the raw pointer, set at once and cleared when either
    // side goes; superview() is null until the parent is owned by a shared_ptr.
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    std::shared_ptr<View> superview() const;
    View* superviewPtr() const { return superviewRaw_; }
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    void exchangeSubviews(std::size_t a, std::size_t b);
    // -1 when not a direct subview.
    int indexOfSubview(const View* view) const;
    // Depth-first, the receiver included.
    std::shared_ptr<View> viewWithTag(int tag);
    std::vector<std::shared_ptr<View>> findAll(const std::function<bool(const View&)>& pred);
    template <class T>
    std::shared_ptr<T> findFirst() {
        for (auto& v : findAll([](const View& x) { return dynamic_cast<const T*>(&x) != nullptr; }))
            return std::static_pointer_cast<T>(v);
        return nullptr;
    }
    bool isDescendantOf(const View* ancestor) const;
    Window* window() const;
    // The controller whose view this is (next responder), if any.
    ViewController* viewController() const { return controller_; }

    // Hooks.
    virtual void willMoveToSuperview(View* newSuperview) { (void)newSuperview; }
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window* newWindow) { (void)newWindow; }
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View* subview) { (void)subview; }
    virtual void willRemoveSubview(View* subview) { (void)subview; }

    // ---- Layout
    virtual void layoutSubviews();
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();
    // (-1, -1): none.
    virtual Size intrinsicContentSize() const { return {-1, -1}; }
    void invalidateIntrinsicContentSize() { setNeedsLayout(); }

    // Equality constraints, solved in the owner's layout pass.
    void addConstraint(const std::shared_ptr<LayoutConstraint>& c);
    void addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& cs);
    void removeConstraint(const LayoutConstraint* c);
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }
    bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool t) { translatesMask_ = t; }
    // The smallest size that satisfies the constraints on the subviews, each
    // sized by its constraints or else by its content: a multi-line label is
    // measured at the width its constraints give it, a subview laid out by
    // constraints of its own by its own fitting size. A positive target length
    // is kept; a zero width is the view's own width when it has one (the width
    // its labels wrap at). A length no constraint ties to this view's far edge
    // is 0. Frames are not changed.
    Size systemLayoutSizeFittingSize(Size targetSize) const;

    // ---- Drawing
    // Views that draw override drawRect; it is called through the layer's
    // display with the canvas clipped to the dirty rect.
    virtual void drawRect(Canvas& canvas, const Rect& rect);
    virtual bool drawsContent() const { return false; }
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const Rect& r);

    // ---- Coordinates and hit testing (model geometry)
    Point convertPointTo(Point p, const View* to) const;    // to nullptr: window
    Point convertPointFrom(Point p, const View* from) const;
    Rect convertRectTo(const Rect& r, const View* to) const;
    Rect convertRectFrom(const Rect& r, const View* from) const;
    virtual std::shared_ptr<View> hitTest(Point p, const Event* event);
    virtual bool pointInside(Point p, const Event* event) const;

    // ---- Gestures
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g);
    void removeGestureRecognizer(const GestureRecognizer* g);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
    // Return false to keep a recognizer from beginning.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }

    // ---- Block animations
    using AnimationsBlock = std::function<void()>;
    using CompletionBlock = std::function<void(bool finished)>;
    static void animate(double duration, AnimationsBlock animations, CompletionBlock completion = {});
    static void animate(double duration, double delay, unsigned options, AnimationsBlock animations,
                        CompletionBlock completion = {});
    // A spring with the platform's damping ratio (0..1) and initial velocity.
    static void animateWithSpring(double duration, double delay, double dampingRatio, double velocity,
                                  unsigned options, AnimationsBlock animations, CompletionBlock completion = {});
    // A transition of one view's content (options carry the transition kind).
    static void transition(const std::shared_ptr<View>& view, double duration, unsigned options,
                           AnimationsBlock animations, CompletionBlock completion = {});
    // Replaces `from` by `to` in from's superview with a transition.
    static void transition(const std::shared_ptr<View>& from, const std::shared_ptr<View>& to, double duration,
                           unsigned options, CompletionBlock completion = {});
    static void performWithoutAnimation(const AnimationsBlock& block);
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);
    // True inside an animations block.
    static bool isInAnimationBlock();

    // Keyed animation on the view's layer with view-level key paths:
    // "alpha", "frame", "center", "bounds", "bounds.size", "backgroundColor",
    // "transform" (affine as Transform3D), "transform.scale" (Size) …
    void addAnimation(const std::shared_ptr<PropertyAnimation>& a, const std::string& key);
    void removeAnimation(const std::string& key);
    std::shared_ptr<Animation> animationForKey(const std::string& key) const;

    // ---- Responder
    Responder* nextResponder() const override;
    Window* responderWindow() const override { return window(); }

    // ---- Snapshot
    std::shared_ptr<Image> snapshot(double scale = 0);

    // LayerDelegate
    void drawLayer(Layer& layer, Canvas& canvas) override;
    bool layerWantsDrawing(const Layer&) const override { return drawsContent(); }
    void layoutSublayersOfLayer(Layer& layer) override;

protected:
    // Autoresizing of subviews when the bounds size changes.
    virtual void resizeSubviews(Size oldSize);

private:
    friend class Layer;
    friend class ViewController;
    friend class Window;
    void init();
    void setWindowRecursive(Window* w);
    void boundsSizeChanged(Size old);
    void solveConstraints();

    std::shared_ptr<Layer> layer_;
    std::vector<std::shared_ptr<View>> subviews_;
    View* superviewRaw_ = nullptr;
    Window* window_ = nullptr;
    ViewController* controller_ = nullptr;
    std::optional<Color> background_;
    std::optional<Color> tint_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    int tag_ = 0;
    bool userInteraction_ = true;
    bool exclusiveTouch_ = false;
    bool multipleTouch_ = false;
    bool needsLayout_ = false;
    bool autoresizesSubviews_ = true;
    bool translatesMask_ = true;
    bool inLayout_ = false;
    unsigned autoresizing_ = AutoresizingNone;
    std::string accessibilityId_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
};

using ViewPtr = std::shared_ptr<View>;

}  // namespace ui
