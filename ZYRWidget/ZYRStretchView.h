#pragma once
// A three-slice image view (two fixed caps and a middle that stretches),
// horizontal or vertical, whose middle length can be animated while the
// centre, the left edge or the right edge stays in place.

#include <memory>

#include "ui/Image.h"
#include "ZYRWidget/ZYRImageView.h"
#include "ZYRWidget/ZYRView.h"

class ZYRStretchView : public ZYRView {
public:
    ZYRStretchView() = default;
    explicit ZYRStretchView(const ui::Rect& frame) : ZYRView(frame) {}
    // initWithFrame: three empty slices.
    static std::shared_ptr<ZYRStretchView> create(const ui::Rect& frame = {});
    static std::shared_ptr<ZYRStretchView> initWithLeftImage(ui::ImagePtr left, ui::ImagePtr middle,
                                                             ui::ImagePtr right);
    static std::shared_ptr<ZYRStretchView> initWithTopImage(ui::ImagePtr top, ui::ImagePtr middle,
                                                            ui::ImagePtr bottom);
    std::string className() const override { return "ZYRStretchView"; }

    bool isHorizontal() const { return isHorizontal_; }
    void setIsHorizontal(bool h);
    void setFrame(const ui::Rect& frame) override;
    // direction 0 keeps the centre, 1 the right (bottom) edge, else the left (top);
    // cap option bit 0 hides the first cap, bit 1 the second.
    void setMiddleWidth(float width, float duration, unsigned options, unsigned direction, unsigned capOption);
    void setMiddleWidth(float width, double duration);
    void setMiddleWidth(float width, float duration, unsigned options, unsigned direction);

    const std::shared_ptr<ZYRImageView>& leftView() const { return leftView_; }
    const std::shared_ptr<ZYRImageView>& middleView() const { return middleView_; }
    const std::shared_ptr<ZYRImageView>& rightView() const { return rightView_; }

    // The slices (the factories call it once the view is owned).
    void initSlices(ui::ImagePtr first, ui::ImagePtr middle, ui::ImagePtr second);

private:
    void layoutSlices(const ui::Size& size);
    std::shared_ptr<ZYRImageView> leftView_, middleView_, rightView_;
    bool isHorizontal_ = true;
};
