/*
 * Turns the touches of a view into six kinds of gesture, each built on GestureRecognizer by
 * overriding its touch callbacks and reset(). Long press, pan, pinch and rotation declare
 * themselves continuous; tap and swipe keep the base's discrete behaviour. Tap and long press also
 * own a timer, as they depend on time passing as well as on touches. The public counts and
 * durations are settings on each recognizer, while the static constants hold for the whole type.
 */
#pragma once
// The concrete recognizers: tap, long press, pan, pinch, rotation, swipe.

#include <memory>

#include "ui/GestureRecognizer.h"

namespace fnd { class Timer; }

namespace ui {

// Reports once, on recognition. Taps and touches are counted apart: a double tap with one finger
// needs 2 and 1.
class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    ~TapGestureRecognizer() override;
    std::string className() const override { return "TapGestureRecognizer"; }
    int numberOfTapsRequired = 1;
    int numberOfTouchesRequired = 1;
    // Movement allowed during a tap, and the time allowed between taps.
    static constexpr double kAllowableMovement = 10;
    static constexpr double kMaximumTapInterval = 0.35;
    // Longer than the default minimumPressDuration of a long press: a press of 0.6 lies within
    // both limits, so a view with both may need requireGestureRecognizerToFail to order them.
    static constexpr double kMaximumPressDuration = 0.75;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    void fail();
    void arm(double seconds);
    int taps_ = 0;
    int maxTouches_ = 0;
    Point start_;
    // A shared_ptr can hold the forward-declared Timer, so users of this header need not include
    // the timer's own.
    std::shared_ptr<fnd::Timer> timer_;
};

// Being continuous, it can report Began, Changed and Ended, where a tap reports only its
// recognition.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGestureRecognizer() override;
    std::string className() const override { return "LongPressGestureRecognizer"; }
    double minimumPressDuration = 0.5;
    // Same default as the tap's kAllowableMovement, but adjustable for each recognizer.
    double allowableMovement = 10;
    int numberOfTouchesRequired = 1;
    int numberOfTapsRequired = 0;
    bool isContinuous() const override { return true; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    Point start_;
    std::shared_ptr<fnd::Timer> timer_;
};

// Positions are kept in window coordinates and a view is named only when reading. A view that the
// pan itself moves therefore does not shift the stored points.
class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    std::string className() const override { return "PanGestureRecognizer"; }
    int minimumNumberOfTouches = 1;
    // 1 << 20 is 1,048,576 touches, in effect no upper limit.
    int maximumNumberOfTouches = 1 << 20;
    // Distance before a pan begins.
    static constexpr double kHysteresis = 10;
    bool isContinuous() const override { return true; }

    // Translation in the coordinates of `view` since the pan began.
    Point translationInView(const View* view) const;
    // Setting {0, 0} after each report makes the next reading give just the movement since then.
    void setTranslation(Point t, const View* view);
    // Points per second, in `view`'s coordinates.
    Point velocityInView(const View* view) const;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

protected:
    // Subclasses (edge pans, axis-bound pans) may refuse to begin.
    virtual bool shouldBeginWithTranslation(Point windowTranslation) const;

private:
    Point centroidInWindow() const;
    void sample(double t);
    Point startWindow_;     // centroid at the start (window coordinates)
    Point offsetWindow_;    // translation already reported (setTranslation)
    Point lastCentroid_;
    Point velocity_;        // window points per second
    double lastTime_ = 0;
    // Kept beside the last centroid, which jumps when the number of touches changes: a finger at x
    // 200 joining one at x 100 moves it to 150 though no finger moved.
    std::size_t lastCount_ = 0;
};

// Has no touchesCancelled of its own, so a cancelled pinch runs the base class's handling; the
// same holds for rotation.
class PinchGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    std::string className() const override { return "PinchGestureRecognizer"; }
    bool isContinuous() const override { return true; }
    double scale() const { return scale_; }
    void setScale(double s);
    double velocity() const { return velocity_; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    double spread() const;
    // A scale is a ratio, so its values rest at 1, meaning no change.
    double startSpread_ = 0, scale_ = 1, base_ = 1, velocity_ = 0, lastTime_ = 0, lastScale_ = 1;
};

class RotationGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    std::string className() const override { return "RotationGestureRecognizer"; }
    bool isContinuous() const override { return true; }
    double rotation() const { return rotation_; }  // radians, clockwise positive
    void setRotation(double r);
    double velocity() const { return velocity_; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    double angle() const;
    // A rotation is a sum of angles, so its values rest at 0 where the pinch's rest at 1.
    double startAngle_ = 0, rotation_ = 0, base_ = 0, velocity_ = 0, lastTime_ = 0, lastRotation_ = 0;
};

// Powers of two, so directions can be joined with |: right and left together are 1 | 2 = 3.
enum SwipeDirection : unsigned {
    SwipeDirectionRight = 1,
    SwipeDirectionLeft = 2,
    SwipeDirectionUp = 4,
    SwipeDirectionDown = 8,
};

class SwipeGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    std::string className() const override { return "SwipeGestureRecognizer"; }
    // Unsigned instead of the enum type, so that it can hold such a combination without a cast.
    unsigned direction = SwipeDirectionRight;
    int numberOfTouchesRequired = 1;
    static constexpr double kMinimumDistance = 50;
    // Together with the minimum distance this sets a pace: 50 points within 0.5 is an average of
    // at least 100 per second.
    static constexpr double kMaximumDuration = 0.5;
    // Off-axis travel allowed, as a fraction of the on-axis travel.
    static constexpr double kMaximumDeviation = 0.6;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    bool check(bool final, double now);
    Point start_;
    // Swipe keeps a start time and no timer, so elapsed time can be judged only when something
    // calls in with the current time.
    double startTime_ = 0;
};

}  // namespace ui
