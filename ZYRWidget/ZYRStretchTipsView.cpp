/*
 * Shows a short localized text on a background that is as wide as the text needs. create() runs
 * commonInit(), which has to come before setContent() because that writes to the label and the
 * background made there. show() chains two animations: the end of the fade-in adds the fade-out,
 * and the end of the fade-out hides the view.
 */
#include "ZYRWidget/ZYRStretchTipsView.h"

#include <cmath>

#include "ui/Image.h"
#include "ui/Strings.h"
#include "ZYRWidget/ZYRPopAnimation.h"

std::shared_ptr<ZYRStretchTipsView> ZYRStretchTipsView::create(const ui::Rect& frame) {
    auto v = std::make_shared<ZYRStretchTipsView>(frame);
    v->commonInit();
    return v;
}

void ZYRStretchTipsView::commonInit() {
    setUserInteractionEnabled(false);
    auto img = ui::Image::named("gs_stretch_tips_bg");
    if (img) img = img->resizable({0, 10, 0, 10});
    backgroundImageView_ = std::make_shared<ZYRImageView>(img);
    backgroundImageView_->setAutoresizingMask(255);
    ui::Rect f = frame();
    // The caller's frame gives the position and the image gives the size; this comes before the
    // label is made, since the label takes its frame from bounds().
    setFrame({f.origin, backgroundImageView_->frame().size});
    addSubview(backgroundImageView_);
    tipsLabel_ = std::make_shared<ZYRLabel>(bounds());
    addSubview(tipsLabel_);
    tipsLabel_->setTextColor(ui::Color::white());
    tipsLabel_->setFont(ui::Font::boldSystemFont(15));
    tipsLabel_->setBackgroundColor(ui::Color::clear());
}

void ZYRStretchTipsView::setContent(const std::string& key) {
    tipsLabel_->setText(ui::localizedString(key, ""));
    double h = tipsLabel_->bounds().height();
    double w = tipsLabel_->font().boundingSize(tipsLabel_->text(), {0, h}).width;
    ui::Rect f = frame();
    // The 40 is room beside the text: a text 100 wide gives a view 140 wide, with the label
    // starting at x = 20.
    setFrame({f.x(), f.y() + f.height() - h, w + 40, h});
    tipsLabel_->setFrame({20, 0, w + 40, h});
    backgroundImageView_->setFrame({0, 0, w + 40, h});
}

void ZYRStretchTipsView::show() {
    if (isHidden()) setHidden(false);
    // A hint shown again starts over: the pending fade-out of the last show goes.
    removeAnimation("hidden_key");
    removeAnimation(kZYRPopKeyAlpha);
    setAlpha(0);
    std::weak_ptr<ui::View> weak = self();
    animateAlphaTo(*this, 1.0f, 0.5f, [weak](bool finished) {
        auto v = weak.lock();
        // A fade-in that was cut short adds no fade-out, so an interrupted show does not hide the
        // next one.
        if (!finished || !v) return;
        auto out = zyrBasicAnimation("alpha", std::nullopt, 0.0, 0.5);
        out->beginTime = 2.0;
        out->completion = [weak](bool done) {
            if (auto view = weak.lock(); view && done) view->setHidden(true);
        };
        v->addAnimation(out, "hidden_key");
    });
}
