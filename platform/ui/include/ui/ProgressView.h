/*
 * Draws a thin bar whose filled part follows a stored progress value, either at once or over a
 * short animated run. The style, tint and image setters only store their value and request a
 * redraw, so the look is settled later in drawRect. A change of progress goes through the
 * two-argument setProgress, and the animation fields and the timer hold the state of a run.
 */
#pragma once
// A horizontal progress bar (0..1): tint colours or track and progress images.

#include "ui/Image.h"
#include "ui/View.h"

namespace fnd { class Timer; }

namespace ui {

enum class ProgressViewStyle { Default = 0, Bar = 1 };

class ProgressView : public View {
public:
    static constexpr double kHeight = 2;
    explicit ProgressView(ProgressViewStyle style = ProgressViewStyle::Default);
    ~ProgressView() override;
    std::string className() const override { return "ProgressView"; }
    static const LayoutPropertyTable& layoutProperties();

    ProgressViewStyle style() const { return style_; }
    void setStyle(ProgressViewStyle s) { style_ = s; setNeedsDisplay(); }
    // The stored value, not the drawn one: while an animated change runs, displayedProgress() can
    // differ from it.
    double progress() const { return progress_; }
    // Clamped to 0..1; animated, the bar moves there in 0.25 s.
    void setProgress(double p) { setProgress(p, false); }
    void setProgress(double p, bool animated);
    // The fraction drawn now (follows an animated change).
    double displayedProgress() const;
    std::optional<Color> progressTintColor() const { return progressTint_; }
    void setProgressTintColor(std::optional<Color> c) { progressTint_ = c; setNeedsDisplay(); }
    std::optional<Color> trackTintColor() const { return trackTint_; }
    void setTrackTintColor(std::optional<Color> c) { trackTint_ = c; setNeedsDisplay(); }
    const ImagePtr& progressImage() const { return progressImage_; }
    void setProgressImage(ImagePtr i) { progressImage_ = std::move(i); setNeedsDisplay(); }
    const ImagePtr& trackImage() const { return trackImage_; }
    void setTrackImage(ImagePtr i) { trackImage_ = std::move(i); setNeedsDisplay(); }

    Size sizeThatFits(Size size) const override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool drawsContent() const override { return true; }

private:
    ProgressViewStyle style_;
    double progress_ = 0;
    double animFrom_ = 0;
    long long animStart_ = 0;
    bool animating_ = false;
    // An empty optional means no tint is set, which is not the same as a set but transparent
    // colour.
    std::optional<Color> progressTint_, trackTint_;
    ImagePtr progressImage_, trackImage_;
    std::shared_ptr<fnd::Timer> timer_;
    void tick();
};

}  // namespace ui
