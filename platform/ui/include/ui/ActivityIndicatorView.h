/*
 * Declares a view that draws itself and keeps its own animation state: a running flag, the current
 * spoke, a start time and a shared timer. Starting and stopping are explicit calls, separate from
 * choosing the style or colour.
 */
#pragma once
// The spinning activity indicator: twelve fading spokes turned on the clock.

#include <memory>

#include "ui/View.h"

namespace fnd { class Timer; }

namespace ui {

enum class ActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };

class ActivityIndicatorView : public View {
public:
    static constexpr double kStepInterval = 1.0 / 12;  // one spoke per step, one turn per second

    explicit ActivityIndicatorView(ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White);
    ~ActivityIndicatorView() override;
    std::string className() const override { return "ActivityIndicatorView"; }
    static const LayoutPropertyTable& layoutProperties();

    ActivityIndicatorViewStyle style() const { return style_; }
    void setStyle(ActivityIndicatorViewStyle s);
    std::optional<Color> color() const { return color_; }
    // Passing nullopt clears the explicit colour; either way a redraw is requested here, so
    // callers needn't ask for one.
    void setColor(std::optional<Color> c) { color_ = c; setNeedsDisplay(); }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool h);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    // The spoke drawn brightest (0..11).
    int phase() const { return phase_; }

    Size sizeThatFits(Size size) const override;
    // Passes an empty size, so sizeThatFits must give a useful answer without relying on the space
    // offered.
    Size intrinsicContentSize() const override { return sizeThatFits({}); }
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool drawsContent() const override { return true; }

private:
    ActivityIndicatorViewStyle style_;
    std::optional<Color> color_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
    int phase_ = 0;
    long long startMicros_ = 0;
    // A shared_ptr can hold the forward-declared Timer, which keeps the timer's header out of this
    // one.
    std::shared_ptr<fnd::Timer> timer_;
};

}  // namespace ui
