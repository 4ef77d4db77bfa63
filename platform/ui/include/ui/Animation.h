#pragma once
// Keyed animations of layer properties. Time comes from fnd::Clock; a driver
// timer on the main run loop ticks at ~60 Hz only while animations run.
//
// An animation added under a key replaces the running one of that key; the
// replaced animation's completion gets finished = false.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/Path.h"

namespace ui {

class Layer;

// A property value: scalars, points, sizes, rects, colours, transforms.
using AnimValue = std::variant<double, Point, Size, Rect, Color, Transform3D>;

AnimValue interpolate(const AnimValue& from, const AnimValue& to, double t);
AnimValue addValues(const AnimValue& a, const AnimValue& b);
AnimValue subtractValues(const AnimValue& a, const AnimValue& b);  // a - b
double valueDistance(const AnimValue& a, const AnimValue& b);

// Cubic Bézier timing from (0,0) to (1,1).
class TimingFunction {
public:
    constexpr TimingFunction(double c1x = 0, double c1y = 0, double c2x = 1, double c2y = 1)
        : c1x_(c1x), c1y_(c1y), c2x_(c2x), c2y_(c2y) {}
    static TimingFunction linear() { return {0, 0, 1, 1}; }
    static TimingFunction easeIn() { return {0.42, 0, 1, 1}; }
    static TimingFunction easeOut() { return {0, 0, 0.58, 1}; }
    static TimingFunction easeInEaseOut() { return {0.42, 0, 0.58, 1}; }
    static TimingFunction defaultCurve() { return {0.25, 0.1, 0.25, 1}; }
    // "linear", "easeIn", "easeOut", "easeInEaseOut", "default"; nullopt otherwise.
    static std::optional<TimingFunction> named(const std::string& name);
    double evaluate(double t) const;
    bool operator==(const TimingFunction&) const = default;

private:
    double c1x_, c1y_, c2x_, c2y_;
};

enum class FillMode { Removed, Forwards, Backwards, Both };

// The clones are out of line (Animation.cpp), which also gives each class's
// vtable one home instead of one per unit that makes an animation.
class Animation {
public:
    using Completion = std::function<void(bool finished)>;
    virtual ~Animation() = default;

    // Seconds after the time the animation is added (0: at once).
    double beginTime = 0;
    double duration = 0.25;
    double speed = 1;
    double timeOffset = 0;
    float repeatCount = 0;     // 0: once; infinity: forever
    double repeatDuration = 0;
    bool autoreverses = false;
    FillMode fillMode = FillMode::Removed;
    bool removedOnCompletion = true;
    TimingFunction timing = TimingFunction::linear();
    Completion completion;
    std::function<void()> onStart;

    // The active length (all repeats, reversals), infinity for forever.
    double activeDuration() const;
    virtual std::shared_ptr<Animation> clone() const = 0;
};

class PropertyAnimation : public Animation {
public:
    std::string keyPath;
    // Value added to the model value instead of replacing it.
    bool additive = false;
    // Each repeat builds on the end of the previous one.
    bool cumulative = false;
    // The model takes the animated value as it goes (property-animation
    // style): it keeps the value where the animation stopped when removed or
    // replaced, and the end value when it finishes.
    bool writesModel = false;
};

// from/to/by as the platform defines them: missing ends come from the
// presentation value when added.
class BasicAnimation : public PropertyAnimation {
public:
    static std::shared_ptr<BasicAnimation> make(std::string keyPath, std::optional<AnimValue> from,
                                                std::optional<AnimValue> to, double duration,
                                                TimingFunction timing = TimingFunction::defaultCurve());
    std::optional<AnimValue> fromValue;
    std::optional<AnimValue> toValue;
    std::optional<AnimValue> byValue;
    std::shared_ptr<Animation> clone() const override;
};

// A damped spring (mass, stiffness, damping, initial velocity in units of the
// whole distance per second). Its duration is its settling time unless set.
class SpringAnimation : public BasicAnimation {
public:
    SpringAnimation() { duration = 0; }
    double mass = 1;
    double stiffness = 100;
    double damping = 10;
    double initialVelocity = 0;
    // Settling time of the spring (used when duration is 0, the default).
    double settlingDuration() const;
    // The kit's scales: bounciness 0..20, speed 0..20 (defaults 4 and 12).
    void setBounciness(double bounciness, double springSpeed);
    // Position (0..1 and overshoot) at time t seconds.
    double positionAt(double t) const;
    static std::shared_ptr<SpringAnimation> make(std::string keyPath, std::optional<AnimValue> from, AnimValue to,
                                                 double bounciness = 4, double springSpeed = 12);
    std::shared_ptr<Animation> clone() const override;

private:
    // The settling time is sampled several times a frame; it is a scan of
    // 10,000 points, so it is kept for the parameters it was found for.
    struct Settling {
        double mass, stiffness, damping, initialVelocity, duration;
    };
    mutable std::optional<Settling> settling_;
};

enum class CalculationMode { Linear, Discrete, Paced, Cubic, CubicPaced };
enum class RotationMode { None, Auto, AutoReverse };

class KeyframeAnimation : public PropertyAnimation {
public:
    std::vector<AnimValue> values;
    std::vector<double> keyTimes;                  // 0..1, one per value; empty: evenly spaced
    std::vector<TimingFunction> timingFunctions;   // one per segment
    // For point properties: the values follow this path instead.
    std::optional<Path> path;
    CalculationMode calculationMode = CalculationMode::Linear;
    RotationMode rotationMode = RotationMode::None;
    std::shared_ptr<Animation> clone() const override;
};

// A value that starts at a velocity and slows down exponentially: the same
// integrator as the scroll view's deceleration.
class DecayAnimation : public PropertyAnimation {
public:
    DecayAnimation() { duration = 0; }
    std::optional<AnimValue> fromValue;
    AnimValue velocity = 0.0;      // units per second
    double deceleration = 0.998;  // rate per millisecond
    // End value and duration follow from velocity and deceleration.
    AnimValue toValueFrom(const AnimValue& from) const;
    double decayDuration() const;
    std::shared_ptr<Animation> clone() const override;
};

// Decay integrator: position after `t` seconds from velocity v (per second)
// at rate r per millisecond, and the time until |velocity| < threshold.
double decayPosition(double v, double rate, double t);
double decayVelocity(double v, double rate, double t);
double decayTimeToStop(double v, double rate, double threshold = 0.5);

class AnimationGroup : public Animation {
public:
    std::vector<std::shared_ptr<PropertyAnimation>> animations;
    std::shared_ptr<Animation> clone() const override;
};

enum class TransitionType { Fade, Push, MoveIn, Reveal, FlipFromLeft, FlipFromRight, PageCurl, PageUnCurl,
                            CameraIrisOpen, CameraIrisClose };
enum class TransitionSubtype { None, FromLeft, FromRight, FromTop, FromBottom };

// Cross-fades, pushes, moves in, reveals or flips from a snapshot of the
// layer taken when the transition is added to its live content.
class Transition : public Animation {
public:
    TransitionType type = TransitionType::Fade;
    TransitionSubtype subtype = TransitionSubtype::None;
    static std::shared_ptr<Transition> make(TransitionType type, TransitionSubtype subtype, double duration,
                                            TimingFunction timing = TimingFunction::easeInEaseOut());
    // The platform's names: "fade", "push", "moveIn", "reveal", "flip"/"oglFlip",
    // "pageCurl", "pageUnCurl", "cameraIrisHollowOpen", "cameraIrisHollowClose";
    // subtypes "fromLeft", "fromRight", "fromTop", "fromBottom".
    static std::optional<TransitionType> typeNamed(const std::string& name);
    static TransitionSubtype subtypeNamed(const std::string& name);
    std::shared_ptr<Animation> clone() const override;
};

// Groups property changes. Inside a transaction with actions disabled,
// layer changes never animate implicitly.
class Transaction {
public:
    static void begin();
    static void commit();
    static void setDisableActions(bool disable);
    static bool disableActions();
    static void setAnimationDuration(double seconds);
    static double animationDuration();
    static void setAnimationTiming(TimingFunction timing);
    // Runs when every animation added inside the transaction has ended.
    static void setCompletionBlock(std::function<void()> block);

    // RAII: begin in the constructor, commit in the destructor.
    class Scope {
    public:
        explicit Scope(bool disableActions = true) {
            begin();
            setDisableActions(disableActions);
        }
        ~Scope() { commit(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};

// The engine: ticks every running animation to the clock's now and applies
// presentation values.
class Animator {
public:
    // Brings every presentation value to the clock's now; runs completions
    // of animations that ended. Called by the driver timer and before drawing.
    static void tick();
    static bool hasRunningAnimations();
    static std::size_t runningCount();
    // Drops every animation without completions (test reset).
    static void reset();
    // Driver interval (default 1/60 s).
    static void setFrameInterval(double seconds);
};

}  // namespace ui
