// The animation engine: timing, springs, decay, key frames, the driver.
#include "ui/Animation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "LayerInternal.h"
#include "fnd/RunLoop.h"
#include "ui/Layer.h"
#include "ui/View.h"

namespace ui {

// ---------------------------------------------------------------- timing

std::optional<TimingFunction> TimingFunction::named(const std::string& n) {
    // Short names and the Core Animation constant names are both accepted, and matching is
    // case-sensitive. Unknown names give nullopt, so the caller chooses the fallback.
    if (n == "linear" || n == "kCAMediaTimingFunctionLinear") return linear();
    if (n == "easeIn" || n == "kCAMediaTimingFunctionEaseIn") return easeIn();
    if (n == "easeOut" || n == "kCAMediaTimingFunctionEaseOut") return easeOut();
    if (n == "easeInEaseOut" || n == "kCAMediaTimingFunctionEaseInEaseOut") return easeInEaseOut();
    if (n == "default" || n == "kCAMediaTimingFunctionDefault") return defaultCurve();
    return std::nullopt;
}

// Maps elapsed fraction x to progress along a cubic Bezier from (0, 0) to (1, 1). The curve is
// given by a parameter t, so the method first solves bx(t) = x and then returns by(t). The result
// may leave 0..1 if the control points do.
double TimingFunction::evaluate(double x) const {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    // With both control points on the diagonal, x and y are the same polynomial in t, so y equals
    // x and no solving is needed.
    if (c1x_ == c1y_ && c2x_ == c2y_) return x;  // linear
    auto bx = [&](double t) { double u = 1 - t; return 3 * u * u * t * c1x_ + 3 * u * t * t * c2x_ + t * t * t; };
    auto by = [&](double t) { double u = 1 - t; return 3 * u * u * t * c1y_ + 3 * u * t * t * c2y_ + t * t * t; };
    auto dbx = [&](double t) {
        double u = 1 - t;
        return 3 * u * u * c1x_ + 6 * u * t * (c2x_ - c1x_) + 3 * t * t * (1 - c2x_);
    };
    // Newton's method usually converges within a few steps. x is a good first guess because bx
    // runs from 0 to 1 as t does.
    double t = x;
    for (int i = 0; i < 8; ++i) {
        double err = bx(t) - x;
        if (std::abs(err) < 1e-7) return by(t);
        double d = dbx(t);
        // A nearly flat curve would make err / d huge and throw t far away, so the search changes
        // to bisection.
        if (std::abs(d) < 1e-6) break;
        t -= err / d;
    }
    double lo = 0, hi = 1;
    // Newton may have left t outside 0..1, so bisection starts afresh. It relies on bx rising with
    // t, which holds for control x values within 0..1, and forty halvings narrow the interval to
    // about 1e-12.
    t = x;
    for (int i = 0; i < 40; ++i) {
        double v = bx(t);
        if (std::abs(v - x) < 1e-7) break;
        if (v < x) lo = t; else hi = t;
        t = (lo + hi) / 2;
    }
    return by(t);
}

// ---------------------------------------------------------------- animations

double Animation::activeDuration() const {
    double d = duration;
    // A spring or decay with no duration of its own runs for as long as its physics takes.
    // passDuration applies the same rule, and the two must agree for phase to work.
    if (auto s = dynamic_cast<const SpringAnimation*>(this); s && d <= 0) d = s->settlingDuration();
    if (auto dc = dynamic_cast<const DecayAnimation*>(this); dc && d <= 0) d = dc->decayDuration();
    double cycle = d * (autoreverses ? 2 : 1);
    // repeatDuration takes precedence over repeatCount and may cut a cycle short.
    if (repeatDuration > 0) return repeatDuration;
    if (std::isinf(repeatCount)) return std::numeric_limits<double>::infinity();
    // Counts below 1 are raised to 1, so an unset count of 0 still plays once.
    return cycle * std::max(1.0, double(repeatCount));
}

std::shared_ptr<BasicAnimation> BasicAnimation::make(std::string keyPath, std::optional<AnimValue> from,
                                                     std::optional<AnimValue> to, double duration,
                                                     TimingFunction timing) {
    auto a = std::make_shared<BasicAnimation>();
    a->keyPath = std::move(keyPath);
    a->fromValue = std::move(from);
    a->toValue = std::move(to);
    a->duration = duration;
    a->timing = timing;
    return a;
}

namespace {
// Damping ratio and natural frequency in radians per second, the two numbers that fix the shape of
// the motion.
struct SpringParams {
    double zeta, omega;
};
SpringParams springParams(const SpringAnimation& s) {
    // Mass and stiffness of zero or less are replaced by defaults, which keeps the square roots
    // and divisions defined. Mass 1, stiffness 100 and damping 10 give omega 10 and zeta 0.5.
    double m = s.mass > 0 ? s.mass : 1;
    double k = s.stiffness > 0 ? s.stiffness : 100;
    double omega = std::sqrt(k / m);
    double zeta = s.damping / (2 * std::sqrt(k * m));
    return {std::max(zeta, 0.0), omega};
}
}  // namespace

// Closed-form solution of the damped spring, with 0 as the start and 1 as the target. It depends
// on t alone and keeps no state between frames, so dropped frames do not change the path. The
// value passes 1 when the spring overshoots.
double SpringAnimation::positionAt(double t) const {
    // Displacement x = position - 1: x(0) = -1, x'(0) = initialVelocity.
    auto [z, w] = springParams(*this);
    double v0 = initialVelocity;
    // Below 1 the spring oscillates at the reduced frequency wd. B is chosen so that the slope at
    // t = 0 equals initialVelocity.
    if (z < 1) {
        double wd = w * std::sqrt(1 - z * z);
        double B = (v0 - z * w) / wd;
        return 1 + std::exp(-z * w * t) * (-std::cos(wd * t) + B * std::sin(wd * t));
    }
    // Critical damping needs its own formula, because wd above and s below would both be 0 and end
    // up as divisors.
    if (z == 1) return 1 + (-1 + (v0 - w) * t) * std::exp(-w * t);
    double s = w * std::sqrt(z * z - 1);
    double r1 = -z * w + s, r2 = -z * w - s;
    // c1 and c2 solve the start conditions c1 + c2 = -1 and c1 * r1 + c2 * r2 = v0.
    double c2 = (v0 + r1) / (r2 - r1);
    double c1 = -1 - c2;
    return 1 + c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
}

double SpringAnimation::settlingDuration() const {
    // The scan below takes 10,000 steps, and this method is called several times per frame, so the
    // result is kept with its four inputs. Changing one of them makes the comparison fail and
    // forces a new scan.
    if (settling_ && settling_->mass == mass && settling_->stiffness == stiffness && settling_->damping == damping &&
        settling_->initialVelocity == initialVelocity)
        return settling_->duration;
    // First time after which the spring stays within 0.1 % of its target.
    double last = 0;
    // The scan must run to the end: an oscillating spring crosses its target many times, so the
    // first close value does not mean it has settled. An undamped spring gets the limit of 10
    // seconds.
    for (double t = 0; t < 10; t += 0.001)
        if (std::abs(positionAt(t) - 1) > 0.001) last = t;
    double d = std::min(10.0, last + 0.001);
    settling_ = Settling{mass, stiffness, damping, initialVelocity, d};
    return d;
}

void SpringAnimation::setBounciness(double bounciness, double springSpeed) {
    // Our scales: bounciness 0 is critically damped, 20 very bouncy; speed
    // sets the natural frequency.
    double b = std::clamp(bounciness, 0.0, 20.0), s = std::clamp(springSpeed, 0.0, 20.0);
    // Bounciness 10 and speed 10 give zeta 0.575 and omega 15, hence stiffness 225 and damping
    // 17.25.
    double zeta = std::clamp(1.0 - b / 20.0 * 0.85, 0.12, 1.0);
    double omega = 6.0 + s * 0.9;
    mass = 1;
    stiffness = omega * omega;
    // With mass 1 this inverts springParams: omega = sqrt(stiffness) and zeta = damping / (2 *
    // omega).
    damping = 2 * zeta * omega;
}

std::shared_ptr<SpringAnimation> SpringAnimation::make(std::string keyPath, std::optional<AnimValue> from,
                                                       AnimValue to, double bounciness, double springSpeed) {
    auto a = std::make_shared<SpringAnimation>();
    a->keyPath = std::move(keyPath);
    a->fromValue = std::move(from);
    a->toValue = std::move(to);
    a->setBounciness(bounciness, springSpeed);
    a->duration = 0;  // settling time
    return a;
}

double decayPosition(double v, double rate, double t) {
    if (rate <= 0 || rate >= 1) return v * t;
    double k = 1000 * std::log(rate);  // per second, negative
    return v * (std::exp(k * t) - 1) / k;
}
double decayVelocity(double v, double rate, double t) {
    if (rate <= 0 || rate >= 1) return v;
    return v * std::exp(1000 * std::log(rate) * t);
}
// Solves |v| * exp(k * t) = threshold for t. With v = 1000, rate 0.998 and threshold 0.5 this is
// about 3.8 seconds. A start at or below the threshold takes no time, and neither does a rate that
// does not decay.
double decayTimeToStop(double v, double rate, double threshold) {
    if (rate <= 0 || rate >= 1 || std::abs(v) <= threshold) return 0;
    return std::log(threshold / std::abs(v)) / (1000 * std::log(rate));
}

// Speed without direction. Rects, colours and matrices give 0, which the decay code treats as no
// motion.
static double magnitude(const AnimValue& v) {
    if (auto d = std::get_if<double>(&v)) return std::abs(*d);
    if (auto p = std::get_if<Point>(&v)) return std::hypot(p->x, p->y);
    if (auto s = std::get_if<Size>(&v)) return std::hypot(s->width, s->height);
    return 0;
}

// Colours and matrices are returned unscaled, which is why the cubic key frames restrict
// themselves to numbers, points and sizes.
static AnimValue scaleValue(const AnimValue& v, double k) {
    if (auto d = std::get_if<double>(&v)) return *d * k;
    if (auto p = std::get_if<Point>(&v)) return Point{p->x * k, p->y * k};
    if (auto s = std::get_if<Size>(&v)) return Size{s->width * k, s->height * k};
    if (auto r = std::get_if<Rect>(&v)) return Rect{r->x() * k, r->y() * k, r->width() * k, r->height() * k};
    return v;
}

// The decay ends when the speed has fallen to 0.5 units per second, since an exponential does not
// reach zero.
double DecayAnimation::decayDuration() const { return decayTimeToStop(magnitude(velocity), deceleration, 0.5); }

AnimValue DecayAnimation::toValueFrom(const AnimValue& from) const {
    double t = decayDuration();
    double m = magnitude(velocity);
    // Without a speed there is no direction, and dist / m below would divide by zero.
    if (m == 0) return from;
    double dist = decayPosition(m, deceleration, t);
    // The distance is computed for the speed alone and then laid along the velocity. For velocity
    // (300, 400) m is 500, so x receives 0.6 and y 0.8 of the distance.
    return addValues(from, scaleValue(velocity, dist / m));
}

std::shared_ptr<Animation> BasicAnimation::clone() const { return std::make_shared<BasicAnimation>(*this); }
std::shared_ptr<Animation> SpringAnimation::clone() const { return std::make_shared<SpringAnimation>(*this); }
std::shared_ptr<Animation> KeyframeAnimation::clone() const { return std::make_shared<KeyframeAnimation>(*this); }
std::shared_ptr<Animation> DecayAnimation::clone() const { return std::make_shared<DecayAnimation>(*this); }
std::shared_ptr<Animation> Transition::clone() const { return std::make_shared<Transition>(*this); }

std::shared_ptr<Animation> AnimationGroup::clone() const {
    auto g = std::make_shared<AnimationGroup>(*this);
    // Copying the group copies just the pointers, so the children are cloned too; otherwise a
    // change to the copy's children would show in the original. The cast holds because clone
    // returns the child's own type.
    for (auto& a : g->animations) a = std::static_pointer_cast<PropertyAnimation>(a->clone());
    return g;
}

std::shared_ptr<Transition> Transition::make(TransitionType type, TransitionSubtype subtype, double duration,
                                             TimingFunction timing) {
    auto t = std::make_shared<Transition>();
    t->type = type;
    t->subtype = subtype;
    t->duration = duration;
    t->timing = timing;
    return t;
}

std::optional<TransitionType> Transition::typeNamed(const std::string& n) {
    if (n == "fade" || n == "kCATransitionFade") return TransitionType::Fade;
    if (n == "push" || n == "kCATransitionPush") return TransitionType::Push;
    if (n == "moveIn" || n == "kCATransitionMoveIn") return TransitionType::MoveIn;
    if (n == "reveal" || n == "kCATransitionReveal") return TransitionType::Reveal;
    // Both flip names select the flip from the left; the subtype is looked up separately in
    // subtypeNamed.
    if (n == "flip" || n == "oglFlip") return TransitionType::FlipFromLeft;
    if (n == "pageCurl") return TransitionType::PageCurl;
    if (n == "pageUnCurl") return TransitionType::PageUnCurl;
    if (n == "cameraIrisHollowOpen") return TransitionType::CameraIrisOpen;
    if (n == "cameraIrisHollowClose") return TransitionType::CameraIrisClose;
    return std::nullopt;
}

TransitionSubtype Transition::subtypeNamed(const std::string& n) {
    if (n == "fromLeft" || n == "kCATransitionFromLeft") return TransitionSubtype::FromLeft;
    if (n == "fromRight" || n == "kCATransitionFromRight") return TransitionSubtype::FromRight;
    if (n == "fromTop" || n == "kCATransitionFromTop") return TransitionSubtype::FromTop;
    if (n == "fromBottom" || n == "kCATransitionFromBottom") return TransitionSubtype::FromBottom;
    // An unknown direction is reported as None, unlike typeNamed, which returns nullopt for an
    // unknown type.
    return TransitionSubtype::None;
}

// ---------------------------------------------------------------- transactions

namespace {
// Settings of one open transaction. The defaults here apply to a nested one too, apart from
// disable.
struct TransactionFrame {
    bool disable = false;
    double duration = 0.25;
    TimingFunction timing = TimingFunction::defaultCurve();
    std::function<void()> completion;
};
// Stack of open transactions with the innermost at the back. The setters and getters below look at
// that one alone; without an open transaction the setters do nothing.
std::vector<TransactionFrame>& transactions() {
    static std::vector<TransactionFrame> t;
    return t;
}
}  // namespace

void Transaction::begin() {
    TransactionFrame f;
    // A nested transaction inherits the disabled state, so code inside cannot turn actions back on
    // by accident. Duration, timing and completion start from the defaults.
    if (!transactions().empty()) f.disable = transactions().back().disable;
    transactions().push_back(std::move(f));
}
void Transaction::commit() {
    if (transactions().empty()) return;
    // The frame is popped before its completion is posted, and the block runs from the main run
    // loop rather than inside commit. A commit without a matching begin is ignored.
    auto f = std::move(transactions().back());
    transactions().pop_back();
    if (f.completion) fnd::RunLoop::main().perform(std::move(f.completion));
}
void Transaction::setDisableActions(bool d) {
    if (!transactions().empty()) transactions().back().disable = d;
}
bool Transaction::disableActions() { return !transactions().empty() && transactions().back().disable; }
void Transaction::setAnimationDuration(double s) {
    if (!transactions().empty()) transactions().back().duration = s;
}
double Transaction::animationDuration() {
    // 0.25 repeats the default of TransactionFrame; keep the two equal.
    return transactions().empty() ? 0.25 : transactions().back().duration;
}
void Transaction::setAnimationTiming(TimingFunction t) {
    if (!transactions().empty()) transactions().back().timing = t;
}
void Transaction::setCompletionBlock(std::function<void()> b) {
    if (!transactions().empty()) transactions().back().completion = std::move(b);
}

// ---------------------------------------------------------------- the engine

namespace {

// Shared state of the driver. Layers are held weakly so that an animation does not keep a layer
// alive, and the timer exists just while some layer needs frames.
struct Engine {
    std::vector<std::weak_ptr<Layer>> layers;
    std::shared_ptr<fnd::Timer> timer;
    double interval = 1.0 / 60.0;
    bool ticking = false;
};
Engine& engine() {
    static Engine e;
    return e;
}

bool fillsForwards(const Animation& a) { return a.fillMode == FillMode::Forwards || a.fillMode == FillMode::Both; }
bool fillsBackwards(const Animation& a) { return a.fillMode == FillMode::Backwards || a.fillMode == FillMode::Both; }

// Length of one forward pass, without reversal or repeats. Springs and decays with no duration
// supply their own.
double passDuration(const Animation& a) {
    double d = a.duration;
    if (auto s = dynamic_cast<const SpringAnimation*>(&a); s && d <= 0) d = s->settlingDuration();
    if (auto dc = dynamic_cast<const DecayAnimation*>(&a); dc && d <= 0) d = dc->decayDuration();
    return d;
}

// Fraction through the current pass and the pass index at local time t (seconds).
void phase(const Animation& a, double t, double& frac, double& cycleIndex, bool& done) {
    double d = passDuration(a);
    double active = a.activeDuration();
    done = t >= active;
    // Without a length there is nothing to divide by, so the animation jumps to its end. With
    // autoreverses the end is the start value, hence 0.
    if (d <= 0) { frac = a.autoreverses ? 0 : 1; cycleIndex = 0; return; }
    double cycle = d * (a.autoreverses ? 2 : 1);
    double tt = std::min(t, active);
    // With d = 0.3 and autoreverses a cycle lasts 0.6. At t = 0.5 u is 0.5, past d, so the way
    // back has begun and frac is 1 - 0.2 / 0.3 = 0.33.
    double ci = std::floor(tt / cycle);
    double u = tt - ci * cycle;
    // At the very end t / cycle is a whole number, which would read as the start of another cycle.
    // Stepping back one cycle gives the final value instead: two passes of 0.3 end with ci 1 and
    // frac 1, not ci 2 and frac 0.
    if (done && u < 1e-9 && ci > 0) { ci -= 1; u = cycle; }
    cycleIndex = ci;
    if (a.autoreverses && u > d) frac = 1 - (u - d) / d;
    else frac = std::min(1.0, u / d);
}

AnimValue keyframeValue(const KeyframeAnimation& k, double frac) {
    // A path takes precedence over values. It is followed by arc length, so equal fractions cover
    // equal distances.
    if (k.path) {
        double len = k.path->length();
        return k.path->pointAtLength(len * frac);
    }
    const auto& vs = k.values;
    if (vs.empty()) return 0.0;
    if (vs.size() == 1) return vs[0];
    std::size_t n = vs.size();
    std::vector<double> times = k.keyTimes;
    bool paced = k.calculationMode == CalculationMode::Paced || k.calculationMode == CalculationMode::CubicPaced;
    // Key times count only if there is one for each value; otherwise the values are spread evenly.
    // Paced modes ignore them.
    if (paced || times.size() != n) {
        times.assign(n, 0);
        if (paced) {
            double total = 0;
            std::vector<double> acc(n, 0);
            for (std::size_t i = 1; i < n; ++i) { total += valueDistance(vs[i - 1], vs[i]); acc[i] = total; }
            // Times proportional to the distance travelled give constant speed. Values 0, 10 and
            // 40 get times 0, 0.25 and 1. If all values are equal the total is 0, and even spacing
            // avoids the division.
            for (std::size_t i = 0; i < n; ++i) times[i] = total > 0 ? acc[i] / total : double(i) / (n - 1);
        } else {
            for (std::size_t i = 0; i < n; ++i) times[i] = double(i) / (n - 1);
        }
    }
    if (k.calculationMode == CalculationMode::Discrete) {
        // Holds a value until the next key time is reached. With times 0, 0.5 and 1 the last value
        // appears just at frac 1.
        std::size_t i = 0;
        while (i + 1 < n && frac >= times[i + 1]) ++i;
        return vs[i];
    }
    // Finds the segment containing frac. Stopping at n - 2 keeps i + 1 a valid index, even if the
    // eased fraction is above 1.
    std::size_t i = 0;
    while (i + 2 < n && frac > times[i + 1]) ++i;
    double span = times[i + 1] - times[i];
    // Two equal key times make an empty segment, which counts as finished so that the value jumps
    // without dividing by zero.
    double local = span > 0 ? std::clamp((frac - times[i]) / span, 0.0, 1.0) : 1.0;
    // Easing of this one segment, applied on top of the easing of the whole animation done by
    // sampleProperty.
    if (i < k.timingFunctions.size()) local = k.timingFunctions[i].evaluate(local);
    if (k.calculationMode == CalculationMode::Cubic || k.calculationMode == CalculationMode::CubicPaced) {
        // Catmull-Rom through the neighbours.
        const AnimValue& p0 = vs[i > 0 ? i - 1 : i];
        const AnimValue& p1 = vs[i];
        const AnimValue& p2 = vs[i + 1];
        const AnimValue& p3 = vs[i + 2 < n ? i + 2 : i + 1];
        double t = local, t2 = t * t, t3 = t2 * t;
        auto comb = [&](const AnimValue& a, double w) { return scaleValue(a, w); };
        if (std::holds_alternative<double>(p1) || std::holds_alternative<Point>(p1) || std::holds_alternative<Size>(p1)) {
            // Computes 0.5 * (2 p1 + (p2 - p0) t + (2 p0 - 5 p1 + 4 p2 - p3) t2 + (-p0 + 3 p1 - 3
            // p2 + p3) t3). At t = 0 this is p1 and at t = 1 it is p2, so neighbouring segments
            // join. Other types fall through to the straight blend.
            AnimValue r = comb(p1, 2);
            r = addValues(r, comb(subtractValues(p2, p0), t));
            r = addValues(r, comb(addValues(addValues(comb(p0, 2), comb(p1, -5)), addValues(comb(p2, 4), comb(p3, -1))), t2));
            r = addValues(r, comb(addValues(addValues(comb(p0, -1), comb(p1, 3)), addValues(comb(p2, -3), p3)), t3));
            return comb(r, 0.5);
        }
    }
    return interpolate(vs[i], vs[i + 1], local);
}

// Value of a property animation at its local time t (seconds since it began).
bool sampleProperty(const PropertyAnimation& a, const RunningAnimation::Resolved& r, double t, AnimValue& out,
                    bool& done) {
    // The return value says whether there is something to show, and done whether the time is over.
    // The two are independent: a finished animation may still supply a value.
    done = false;
    if (t < 0) {
        // Before its start an animation shows its first value just if it fills backwards.
        if (!fillsBackwards(a)) return false;
        t = 0;
    }
    double frac, ci;
    // speed and timeOffset act on local time here, so phase and the durations know nothing of
    // them. Speed 2 reaches the end of a 1 second animation after 0.5 seconds.
    phase(a, t * a.speed + a.timeOffset, frac, ci, done);
    if (done && !fillsForwards(a) && a.removedOnCompletion) {
        // The end value still counts for model-writing animations.
        if (!a.writesModel) return false;
    }
    if (auto k = dynamic_cast<const KeyframeAnimation*>(&a)) {
        // frac is eased over the whole animation first; keyframeValue then picks the segment and
        // may ease again within it.
        out = keyframeValue(*k, a.timing.evaluate(frac));
        return true;
    }
    if (auto dc = dynamic_cast<const DecayAnimation*>(&a)) {
        double d = passDuration(a);
        double m = magnitude(dc->velocity);
        AnimValue from = r.from.value_or(0.0);
        if (m == 0) { out = from; return true; }
        // Easing is not used, since the decay formula supplies its own slowing. frac * d turns the
        // fraction back into seconds.
        double dist = decayPosition(m, dc->deceleration, frac * d);
        out = addValues(from, scaleValue(dc->velocity, dist / m));
        return true;
    }
    if (!r.from || !r.to) return false;
    double eased;
    if (auto s = dynamic_cast<const SpringAnimation*>(&a)) {
        double d = passDuration(a);
        // frac * d is the time into the spring's motion. At the end the spring may still be 0.1 %
        // away, so the target is used exactly. An autoreversed spring ends back at its start and
        // is sampled as usual.
        eased = (done && !a.autoreverses) ? 1.0 : s->positionAt(frac * d);
    } else {
        eased = a.timing.evaluate(frac);
    }
    out = interpolate(*r.from, *r.to, eased);
    // Later passes continue from where the previous one ended. From 0 to 10 in the third pass (ci
    // 2), halfway through, the value is 5 + 2 * 10 = 25.
    if (a.cumulative && ci > 0 && !a.autoreverses) out = addValues(out, scaleValue(subtractValues(*r.to, *r.from), ci));
    return true;
}

}  // namespace

// Samples one member of a running animation. member indexes ra.resolved, which addAnimation fills
// with one entry per child of a group, in the same order, or with a single entry for a property
// animation.
bool anim::sample(const RunningAnimation& ra, std::size_t member, fnd::Micros now, AnimValue& out, bool& done) {
    const Animation& a = *ra.anim;
    double t = fnd::microsToSeconds(now - ra.beginAt);
    if (auto g = dynamic_cast<const AnimationGroup*>(&a)) {
        double gt, gfrac, gci;
        phase(a, std::max(0.0, t), gfrac, gci, done);
        if (t < 0 && !fillsBackwards(a)) return false;
        if (done && !fillsForwards(a) && a.removedOnCompletion) return false;
        (void)gfrac; (void)gci;
        gt = std::clamp(t, 0.0, passDuration(a));
        if (member >= g->animations.size()) return false;
        const auto& child = *g->animations[member];
        bool childDone;
        // The child's clock starts at its own beginTime within the group; a negative time means it
        // has not begun. Its done flag is dropped, because the group alone decides when the whole
        // ends.
        return sampleProperty(child, ra.resolved[member], gt - child.beginTime, out, childDone);
    }
    auto pa = dynamic_cast<const PropertyAnimation*>(&a);
    // Animations without a property, such as transitions, report done but no value.
    if (!pa || member >= ra.resolved.size()) {
        double frac, ci;
        phase(a, std::max(0.0, t), frac, ci, done);
        return false;
    }
    return sampleProperty(*pa, ra.resolved[member], t, out, done);
}

// Eased progress of one pass. It is 0 until the transition begins, and a transition without length
// counts as complete.
double anim::transitionProgress(const RunningAnimation& ra, fnd::Micros now) {
    const Animation& a = *ra.anim;
    double t = fnd::microsToSeconds(now - ra.beginAt);
    if (t <= 0) return 0;
    double d = passDuration(a);
    if (d <= 0) return 1;
    return a.timing.evaluate(std::min(1.0, t / d));
}

void anim::deferCompletion(const std::shared_ptr<Animation>& a, bool finished) {
    if (!a || !a->completion) return;
    // The callback is copied, so it stays valid if the animation is changed or released before the
    // run loop gets to it.
    auto c = a->completion;
    fnd::RunLoop::main().perform([c, finished] { c(finished); });
}

namespace {

// Brings one layer's presentation to `now`; collects animations that ended.
void refreshLayer(Layer& layer, fnd::Micros now, std::vector<std::pair<std::shared_ptr<Animation>, bool>>& ended,
                  bool& active) {
    auto& in = layer.internal();
    // The presentation is rebuilt from the model at each refresh, so an ended animation leaves
    // nothing behind. Animations are applied in list order, and the later one wins on a shared key
    // path.
    LayerProps pres = layer.model();
    std::vector<std::pair<std::string, AnimValue>> modelWrites;
    for (auto it = in.animations.begin(); it != in.animations.end();) {
        RunningAnimation& ra = *it;
        const Animation& a = *ra.anim;
        bool done = false;
        // started makes onStart fire once. It is posted to the run loop, so it cannot change the
        // animation list during this loop.
        if (!ra.started && now >= ra.beginAt) {
            ra.started = true;
            if (a.onStart) {
                auto cb = a.onStart;
                fnd::RunLoop::main().perform(cb);
            }
        }
        if (dynamic_cast<const Transition*>(&a)) {
            double t = fnd::microsToSeconds(now - ra.beginAt);
            done = t >= a.activeDuration();
        } else {
            std::size_t members = ra.resolved.size();
            for (std::size_t m = 0; m < members; ++m) {
                AnimValue v;
                bool d = false;
                const auto* pa = dynamic_cast<const PropertyAnimation*>(&a);
                // In a group the additive and writesModel settings are taken from the child, not
                // from the group.
                if (auto g = dynamic_cast<const AnimationGroup*>(&a)) pa = g->animations[m].get();
                bool have = anim::sample(ra, m, now, v, d);
                // Taken over before the check for a value, since an animation that ended without
                // filling forwards has none but must still be removed.
                done = d;
                if (!have) continue;
                const std::string& kp = ra.resolved[m].keyPath;
                if (pa && pa->additive) {
                    // An additive value is an offset: with a model value of 100 and a sample of
                    // -20, the layer shows 80.
                    if (auto base = anim::read(layer.model(), kp)) v = addValues(*base, v);
                }
                if (pa && pa->writesModel) modelWrites.push_back({kp, v});
                if (done && pa && pa->writesModel && a.removedOnCompletion && !fillsForwards(a)) {
                    anim::apply(pres, kp, v);
                    continue;
                }
                anim::apply(pres, kp, v);
            }
            // An empty group has nothing to sample, so the clock alone decides when it ends.
            if (members == 0) {
                double t = fnd::microsToSeconds(now - ra.beginAt);
                done = t >= a.activeDuration();
            }
        }
        if (done) {
            // A frozen animation stays in the list and is seen as done again at later refreshes;
            // the flag keeps its completion from being reported twice. The caller runs the
            // callbacks, after this loop.
            if (!ra.completionRun) {
                ra.completionRun = true;
                ended.push_back({ra.anim, true});
            }
            // Staying in the list takes both: removedOnCompletion off and a forward fill.
            if (a.removedOnCompletion || !fillsForwards(a)) {
                it = in.animations.erase(it);
                continue;
            }
            ra.ended = true;  // frozen: no more ticks needed
        } else {
            // Animations that have not begun yet count as active too, so the driver keeps ticking
            // until their start.
            active = true;
        }
        ++it;
    }
    if (!modelWrites.empty()) {
        // Model writes wait until the loop above has finished with the list. in.applying is set
        // just around them and must be cleared again afterwards.
        in.applying = true;
        for (auto& [kp, v] : modelWrites) layer.setValueForKeyPath(kp, v);
        in.applying = false;
        // pres was built on the old model and is now stale, so it starts over from the written
        // one.
        pres = layer.model();
        // Re-apply what other animations show on top of the written model.
        for (auto& ra : in.animations) {
            if (dynamic_cast<const Transition*>(ra.anim.get())) continue;
            for (std::size_t m = 0; m < ra.resolved.size(); ++m) {
                const auto* pa = dynamic_cast<const PropertyAnimation*>(ra.anim.get());
                if (auto g = dynamic_cast<const AnimationGroup*>(ra.anim.get())) pa = g->animations[m].get();
                // Writers are skipped because their value is already in the model.
                if (pa && pa->writesModel) continue;
                AnimValue v;
                bool d;
                if (anim::sample(ra, m, now, v, d)) {
                    if (pa && pa->additive)
                        if (auto base = anim::read(layer.model(), ra.resolved[m].keyPath)) v = addValues(*base, v);
                    anim::apply(pres, ra.resolved[m].keyPath, v);
                }
            }
        }
    }
    layer.mutablePresentation() = pres;
    // With no animation left, the layer goes back to showing its model.
    layer.setHasPresentation(!in.animations.empty());
    layer.setNeedsComposite();
}

// Keeps one repeating timer on the main run loop. The interval is read at creation, so a changed
// frame interval takes effect with the next timer.
void ensureDriver() {
    auto& e = engine();
    if (e.timer && e.timer->isValid()) return;
    e.timer = fnd::Timer::scheduledOn(fnd::RunLoop::main(), e.interval, true, [](fnd::Timer&) { Animator::tick(); },
                                      true);
}

}  // namespace

void anim::track(Layer& layer) {
    auto& in = layer.internal();
    // The flag keeps a layer from being listed twice. weak_from_this needs the layer to be owned
    // by a shared_ptr; otherwise the entry is empty and tick skips it.
    if (!in.inAnimatorList) {
        in.inAnimatorList = true;
        engine().layers.push_back(layer.weak_from_this());
    }
    ensureDriver();
}

void Animator::tick() {
    auto& e = engine();
    // Guards against a nested call, which would work on the layer list while it is being rebuilt.
    if (e.ticking) return;
    e.ticking = true;
    // One time for all layers keeps animations that began together in step.
    fnd::Micros now = fnd::Clock::current().now();
    std::vector<std::pair<std::shared_ptr<Animation>, bool>> ended;
    bool active = false;
    // A refresh can write to a model and so cause further layers to be tracked. Looping over a
    // copy keeps the iteration valid while e.layers grows.
    auto list = e.layers;
    std::vector<std::weak_ptr<Layer>> keep;
    for (auto& w : list) {
        auto layer = w.lock();
        if (!layer) continue;
        bool layerActive = false;
        refreshLayer(*layer, now, ended, layerActive);
        active = active || layerActive;
        if (layerActive) keep.push_back(w);
        else layer->internal().inAnimatorList = false;
    }
    // Layers added while ticking stay listed.
    for (std::size_t i = list.size(); i < e.layers.size(); ++i) keep.push_back(e.layers[i]);
    e.layers = std::move(keep);
    // The timer stops with the last layer, and track starts a new one when needed.
    if (e.layers.empty() && e.timer) {
        e.timer->invalidate();
        e.timer.reset();
    }
    e.ticking = false;
    // Completions run last, with the list settled and ticking cleared, so a callback may add or
    // remove animations.
    for (auto& [a, fin] : ended)
        if (a->completion) a->completion(fin);
}

bool Animator::hasRunningAnimations() { return !engine().layers.empty(); }
// Frozen animations are not counted; those waiting for their start are.
std::size_t Animator::runningCount() {
    std::size_t n = 0;
    for (auto& w : engine().layers)
        if (auto l = w.lock())
            for (auto& ra : l->internal().animations)
                if (!ra.ended) ++n;
    return n;
}
// Drops animations without calling their completions, and open transactions along with their
// completion blocks. The cleared flags allow the layers to be tracked again.
void Animator::reset() {
    auto& e = engine();
    for (auto& w : e.layers)
        if (auto l = w.lock()) {
            l->internal().animations.clear();
            l->internal().inAnimatorList = false;
            l->setHasPresentation(false);
        }
    e.layers.clear();
    if (e.timer) e.timer->invalidate();
    e.timer.reset();
    transactions().clear();
}
// Zero and negative intervals fall back to 60 frames per second.
void Animator::setFrameInterval(double s) { engine().interval = s > 0 ? s : 1.0 / 60.0; }

// ---------------------------------------------------------------- layer API

void Layer::addAnimation(const std::shared_ptr<Animation>& animation, const std::string& key0) {
    if (!animation) return;
    static int counter = 0;
    // Animations added without a key each get one of their own, so they do not replace one
    // another.
    std::string key = key0.empty() ? "__anim" + std::to_string(++counter) : key0;
    fnd::Micros now = fnd::Clock::current().now();
    // Bring the presentation up to now so missing ends start from what is shown.
    if (internal_->inAnimatorList) {
        std::vector<std::pair<std::shared_ptr<Animation>, bool>> ended;
        bool active = false;
        refreshLayer(*this, now, ended, active);
        // Callbacks are posted rather than run here, because they could change the animation list
        // while this method is working on it.
        for (auto& [a, fin] : ended) anim::deferCompletion(a, fin);
    }
    RunningAnimation ra;
    ra.key = key;
    ra.anim = animation;
    ra.addedAt = now;
    // beginTime is a delay from this call: 0.5 starts half a second from now.
    ra.beginAt = now + fnd::secondsToMicros(animation->beginTime);
    auto resolve = [&](const PropertyAnimation& pa) {
        RunningAnimation::Resolved r;
        r.keyPath = pa.keyPath;
        // Both ends are fixed when the animation is added, not when it begins. A missing start
        // comes from what is shown and a missing end from the model, so an animation without
        // values runs from the screen to the model.
        auto current = anim::read(presentation(), pa.keyPath);
        auto modelValue = anim::read(model_, pa.keyPath);
        if (auto b = dynamic_cast<const BasicAnimation*>(&pa)) {
            if (b->fromValue) r.from = b->fromValue;
            else if (b->byValue && b->toValue) r.from = subtractValues(*b->toValue, *b->byValue);
            else if (!pa.additive) r.from = current;
            else r.from = AnimValue(0.0);
            if (b->toValue) r.to = b->toValue;
            else if (b->byValue && r.from) r.to = addValues(*r.from, *b->byValue);
            else r.to = modelValue;
        } else if (auto d = dynamic_cast<const DecayAnimation*>(&pa)) {
            r.from = d->fromValue ? d->fromValue : current;
            if (r.from) r.to = d->toValueFrom(*r.from);
        }
        return r;
    };
    if (auto g = dynamic_cast<const AnimationGroup*>(animation.get())) {
        for (auto& child : g->animations) ra.resolved.push_back(resolve(*child));
    } else if (auto pa = dynamic_cast<const PropertyAnimation*>(animation.get())) {
        ra.resolved.push_back(resolve(*pa));
    } else if (dynamic_cast<const Transition*>(animation.get())) {
        // The picture before the change that follows.
        ra.snapshot = renderToImage(0, true);
    }
    std::shared_ptr<Animation> replaced;
    for (auto it = internal_->animations.begin(); it != internal_->animations.end(); ++it) {
        if (it->key == key) {
            // An animation replaced under the same key reports false, unless it had already
            // reported its end. The new one was resolved before this point, so a missing start
            // continues from the value the old one was showing.
            if (!it->completionRun) replaced = it->anim;
            internal_->animations.erase(it);
            break;
        }
    }
    internal_->animations.push_back(std::move(ra));
    anim::track(*this);
    {
        // A second refresh shows the new animation's first value at once instead of at the next
        // tick. An animation without length ends here.
        std::vector<std::pair<std::shared_ptr<Animation>, bool>> ended;
        bool active = false;
        refreshLayer(*this, now, ended, active);
        for (auto& [a, fin] : ended) anim::deferCompletion(a, fin);
    }
    if (replaced) anim::deferCompletion(replaced, false);
}

void Layer::removeAnimation(const std::string& key) {
    for (auto it = internal_->animations.begin(); it != internal_->animations.end(); ++it) {
        if (it->key != key) continue;
        // Animation and flag are saved first, since erasing invalidates the iterator. An unknown
        // key changes nothing.
        auto a = it->anim;
        bool run = it->completionRun;
        internal_->animations.erase(it);
        // Model-writing animations leave the model where they were (already written).
        std::vector<std::pair<std::shared_ptr<Animation>, bool>> ended;
        bool active = false;
        // Without the removed animation the presentation falls back to the model and whatever else
        // is running.
        refreshLayer(*this, fnd::Clock::current().now(), ended, active);
        for (auto& [x, fin] : ended) anim::deferCompletion(x, fin);
        if (!run) anim::deferCompletion(a, false);
        return;
    }
}

void Layer::removeAllAnimations() {
    // The list is taken out before callbacks are posted. The explicit clear is needed because a
    // moved-from vector has no guaranteed content.
    auto list = std::move(internal_->animations);
    internal_->animations.clear();
    setHasPresentation(false);
    setNeedsComposite();
    for (auto& ra : list)
        if (!ra.completionRun) anim::deferCompletion(ra.anim, false);
}

// Returns the object in use, not a copy, or null for an unknown key.
std::shared_ptr<Animation> Layer::animationForKey(const std::string& key) const {
    for (auto& ra : internal_->animations)
        if (ra.key == key) return ra.anim;
    return nullptr;
}

// Keys come in the order in which the animations are applied; replacing an animation moves its key
// to the end.
std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (auto& ra : internal_->animations) keys.push_back(ra.key);
    return keys;
}

}  // namespace ui

namespace ui::anim {
void refresh(Layer& layer) {
    // A layer with frozen animations is off the driver's list but still has a presentation to
    // rebuild, so both conditions are checked.
    if (!layer.internal().inAnimatorList && layer.internal().animations.empty()) return;
    std::vector<std::pair<std::shared_ptr<Animation>, bool>> ended;
    bool active = false;
    refreshLayer(layer, fnd::Clock::current().now(), ended, active);
    for (auto& [a, fin] : ended) deferCompletion(a, fin);
}
}  // namespace ui::anim
