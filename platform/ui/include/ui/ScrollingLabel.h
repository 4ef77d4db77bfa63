#pragma once
// A one-line label that scrolls text too long for its width continuously to
// the left, a second copy following after a gap, with faded edges; text that
// fits is drawn as a plain label. The scrolling is a layer animation inside
// the label's own bounds (clipped), so a frame redraws only the label's area.

#include <memory>
#include <string>

#include "ui/Label.h"

namespace ui {

class Layer;
class GradientLayer;

class ScrollingLabel : public Label {
public:
    ScrollingLabel();
    explicit ScrollingLabel(const Rect& frame);
    std::string className() const override { return "ScrollingLabel"; }
    static const LayoutPropertyTable& layoutProperties();

    // Seconds one pass (the text and the gap) takes; 8 by default.
    double scrollDuration() const { return scrollDuration_; }
    void setScrollDuration(double seconds);
    // Width of the faded edges in points; 25 by default.
    double fadeLength() const { return fadeLength_; }
    void setFadeLength(double points);
    // Points between the end of the text and its following copy.
    double gap() const { return gap_; }
    void setGap(double points);

    // Whether the text is scrolling now (it does not fit the width).
    bool isScrolling() const { return scrolling_; }
    // The horizontal offset of the first copy at the clock's now (0 when not scrolling).
    double currentOffset() const;
    // The moving layer (tests, benchmarks); null while not scrolling.
    std::shared_ptr<Layer> scrollLayer() const;

    void drawRect(Canvas& canvas, const Rect& rect) override;

protected:
    void contentChanged() override;

private:
    void restart();
    void stop();

    double scrollDuration_ = 8.0;
    double fadeLength_ = 25.0;
    double gap_ = 40.0;
    bool scrolling_ = false;
    std::string shownKey_;  // what the running scroll was built from
    std::shared_ptr<Layer> strip_;
    std::shared_ptr<GradientLayer> fade_;
};

using ScrollingLabelPtr = std::shared_ptr<ScrollingLabel>;

}  // namespace ui
