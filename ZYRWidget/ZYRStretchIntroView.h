#pragma once
// The explanation balloon: a text on a three-slice balloon that resizes to
// each new text and cross-fades from the old text to the new one.

#include <memory>
#include <string>

#include "ZYRWidget/ZYRLabel.h"
#include "ZYRWidget/ZYRStretchView.h"

class ZYRStretchIntroView : public ZYRView {
public:
    ZYRStretchIntroView() { initView(); }
    explicit ZYRStretchIntroView(const ui::Rect& frame) : ZYRView(frame) { initView(); }
    std::string className() const override { return "ZYRStretchIntroView"; }
    void setFrame(const ui::Rect& frame) override;
    void setIntro(const std::string& intro);
    void setIntro(const std::string& intro, double duration);
    // The text wraps at this width (300 unless told); a wrapped text makes the balloon taller.
    double maxTextWidth() const { return maxTextWidth_; }
    void setMaxTextWidth(double width) { maxTextWidth_ = width; }
    const std::string& intro() const { return intro_; }
    unsigned direction() const { return direction_; }
    void setDirection(unsigned d) { direction_ = d; }
    const std::shared_ptr<ZYRStretchView>& stretchBgView() const { return stretchBgView_; }
    const std::shared_ptr<ZYRLabel>& introLabel() const { return introLabel_; }
    const std::shared_ptr<ZYRLabel>& animationLabel() const { return animationLabel_; }

private:
    void initView();
    // The label sized to the text, the background tall enough for its lines.
    void fitText(ZYRLabel& label);
    std::shared_ptr<ZYRStretchView> stretchBgView_;
    std::shared_ptr<ZYRLabel> introLabel_, animationLabel_;
    std::string intro_;
    unsigned direction_ = 0;
    double maxTextWidth_ = 300;
    double baseHeight_ = 0;
};
