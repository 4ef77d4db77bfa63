/*
 * Shows a wrapped text centred on a stretchable background and can cross-fade from the previous
 * text to the new one. initView() builds the background and two labels. Both setIntro() methods
 * store the text, let fitText() size the label and the background's height, then give the
 * background's middle the label's width. The second label carries the old text while it fades out.
 */
#include "ZYRWidget/ZYRStretchIntroView.h"

#include <algorithm>
#include <cmath>

#include "ui/Image.h"
#include "ZYRWidget/ZYRPopAnimation.h"
#include "ZYRWidget/ZYRUIKit.h"
#include "ZYRWidget/ZYRUIKitText.h"

void ZYRStretchIntroView::initView() {
    setUserInteractionEnabled(false);
    stretchBgView_ = ZYRStretchView::initWithLeftImage(ui::Image::named("common_intro_left_bg"),
                                                       ui::Image::named("common_intro_middle_bg"),
                                                       ui::Image::named("common_intro_right_bg"));
    addSubview(stretchBgView_);
    stretchBgView_->setCenter(pointInCenter(*this));
    // The height of the background's own images, which fitText() uses as its lower limit.
    baseHeight_ = stretchBgView_->frame().height();
    double base = 17;  // the label's default point size
    // 17 points on an iPad, 12 elsewhere.
    double size = UIDeviceZYRUIKit::currentScreen() == ZYRScreenTypeIPad ? base : base - 5;
    auto make = [&] {
        auto l = std::make_shared<ZYRLabel>(frame());
        l->setBackgroundColor(ui::Color::clear());
        l->setTextColor(ui::Color::white());
        l->setTextAlignment(ui::TextAlignment::Center);
        l->setLineBreakMode(ui::LineBreakMode::WordWrap);
        l->setNumberOfLines(0);
        l->setFont(ui::Font::boldSystemFont(size));
        return l;
    };
    introLabel_ = make();
    addSubview(introLabel_);
    introLabel_->setCenter(stretchBgView_->center());
    animationLabel_ = make();
    animationLabel_->setHidden(true);
    addSubview(animationLabel_);
    animationLabel_->setCenter(stretchBgView_->center());
    direction_ = 0;
}

void ZYRStretchIntroView::setFrame(const ui::Rect& f) {
    ZYRView::setFrame(f);
    // The subviews do not exist before initView() has made them.
    if (!stretchBgView_) return;
    stretchBgView_->setFrame(f);
    baseHeight_ = f.height();
    introLabel_->setFrame(f);
    // The frames copied from f carry this view's own origin; centring replaces it with a place
    // inside the view.
    stretchBgView_->setCenter(pointInCenter(*this));
    introLabel_->setCenter(stretchBgView_->center());
}

void ZYRStretchIntroView::fitText(ZYRLabel& label) {
    autoAdaptiveToText(label, maxTextWidth_);
    // Half a line's margin about the text; never lower than the background's own height.
    const double height = std::max(baseHeight_, label.frame().height() + label.font().lineHeight() / 2);
    const ui::Rect bg = stretchBgView_->frame();
    if (std::abs(bg.height() - height) < 0.5) return;
    // Moving the top by half the difference keeps the vertical middle in place: going from y 10
    // and height 40 to height 60 gives y = 10 + (40 - 60) / 2 = 0, and the middle stays at 30.
    stretchBgView_->setFrame({bg.x(), bg.y() + (bg.height() - height) / 2, bg.width(), height});
}

void ZYRStretchIntroView::setIntro(const std::string& intro) {
    intro_ = intro;
    introLabel_->setText(intro);
    // Must come before setMiddleWidth(), which needs the fitted label's width and keeps the height
    // that the background gets here.
    fitText(*introLabel_);
    stretchBgView_->setMiddleWidth(float(introLabel_->frame().width()), 0.0f, 0, direction_);
    // With a direction other than 0 the background's centre has moved, so the label has to follow
    // it.
    introLabel_->setCenter(stretchBgView_->center());
}

void ZYRStretchIntroView::setIntro(const std::string& intro, double d) {
    // Saved before intro_ is overwritten, because the fading label shows it.
    std::string previous = intro_;
    intro_ = intro;
    introLabel_->setText(intro);
    fitText(*introLabel_);
    stretchBgView_->setMiddleWidth(float(introLabel_->frame().width()), float(d), 0, direction_);
    if (d < 0) return;
    animationLabel_->setText(previous);
    animationLabel_->setTextColor(introLabel_->textColor());
    autoAdaptiveToText(*animationLabel_, maxTextWidth_);
    animationLabel_->setHidden(false);
    animationLabel_->setAlpha(1);
    if (direction_ == 0) {
        introLabel_->setCenter(stretchBgView_->center());
        animationLabel_->setCenter(stretchBgView_->center());
    } else if (direction_ == 1 || direction_ == 2) {
        ui::Rect a = animationLabel_->frame();
        // The old text keeps its own size but starts at the new label's corner, the point from
        // which the new label glides to the background's centre.
        animationLabel_->setFrame({introLabel_->frame().origin, a.size});
    }
    introLabel_->setAlpha(0);
    introLabel_->addAnimation(zyrBasicAnimation("alpha", std::nullopt, 1.0, d), "pop_alpha");
    introLabel_->addAnimation(zyrBasicAnimation("center", std::nullopt, stretchBgView_->center(), d), "pop_center");
    auto fade = zyrBasicAnimation("alpha", std::nullopt, 0.0, d);
    // A strong pointer here could close a ring of label, animation and completion that keeps
    // itself alive.
    std::weak_ptr<ZYRLabel> weak = animationLabel_;
    fade->completion = [weak](bool finished) {
        // A fade that was cut short must not hide a label that a later change is using again.
        if (auto l = weak.lock(); l && finished) l->setHidden(true);
    };
    animationLabel_->addAnimation(fade, "pop_alpha");
}
